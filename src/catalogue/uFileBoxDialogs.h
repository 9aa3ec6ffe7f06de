#pragma once
// The dialogs the file box's actions ask through, and the file manager it shows a
// file in.
#include <QString>
#include <QStringList>

// The dialogs of the prepare handlers; tests and headless callers put their own.
class TFileBoxDialogs {
public:
    virtual ~TFileBoxDialogs() = default;
    // filter: "Name (*.ext)|*.ext|..." pairs; false when cancelled.
    virtual bool OpenFiles(const QString& title, const QString& filter, const QString& initialDir,
                           QStringList& files) = 0;
    virtual bool OpenFile(const QString& title, const QString& filter, const QString& initialDir,
                          QString& file) = 0;
    virtual bool SaveFile(const QString& title, const QString& filter, const QString& initialDir,
                          QString& file) = 0;
    virtual bool ChooseFolder(const QString& title, const QString& initialDir, QString& folder) = 0;
    // A question answered with Yes or No.
    virtual bool Confirm(const QString& text) = 0;
};

// The platform dialogs (QFileDialog, QMessageBox).
class TQtFileBoxDialogs : public TFileBoxDialogs {
public:
    bool OpenFiles(const QString& title, const QString& filter, const QString& initialDir, QStringList& files) override;
    bool OpenFile(const QString& title, const QString& filter, const QString& initialDir, QString& file) override;
    bool SaveFile(const QString& title, const QString& filter, const QString& initialDir, QString& file) override;
    bool ChooseFolder(const QString& title, const QString& initialDir, QString& folder) override;
    bool Confirm(const QString& text) override;
};

// "Name (*.x)|*.x|..." as a QFileDialog filter text.
QString DialogFilterToQt(const QString& filter);

// The default of TOrvFileBox::ShowItem: the freedesktop file manager interface over
// D-Bus when available, else the folder opened by the desktop.
void ShowItemInFileManager(const QString& path);
