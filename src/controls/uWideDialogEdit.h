#pragma once
// Read-only path boxes with a browse button: TWideFileEdit opens a file dialog,
// TWideDirectoryEdit a folder browser. The dialogs are replaceable (tests, other
// front ends) through their runner functions.
#include <QFileDialog>
#include <QFrame>
#include <QString>
#include <functional>

class QLineEdit;
class QToolButton;

class TWideDialogEdit : public QFrame {
    Q_OBJECT
public:
    using TWideExecOpenDialogEvent = std::function<void(TWideDialogEdit* Sender, const QString& FileName)>;

    explicit TWideDialogEdit(QWidget* parent = nullptr);

    QString DialogTitle;
    QString ButtonHint() const;
    void SetButtonHint(const QString& hint);
    int ButtonWidth() const { return m_buttonWidth; }
    void SetButtonWidth(int w);
    bool HideSelection = true;
    TWideExecOpenDialogEvent OnAfterDialog, OnAbortDialog;

    QLineEdit* Edit() const { return m_edit; }
    QToolButton* Button() const { return m_button; }
    // The box's text.
    QString Text() const;

protected:
    void resizeEvent(QResizeEvent* e) override;
    void ShowText(const QString& text);
    virtual void ButtonClick() = 0;

private:
    void layoutChildren();

    QLineEdit* m_edit;
    QToolButton* m_button;
    int m_buttonWidth = 21;
};

// What the file edit hands its dialog.
struct TOpenDialogRequest {
    QString Title, InitialDir, FileName, Filter, DefaultExt;
    int FilterIndex = 1;
    QFileDialog::Options Options;
};

class TWideFileEdit : public TWideDialogEdit {
    Q_OBJECT
public:
    // True with the chosen file when accepted.
    using TOpenDialogRunner = std::function<bool(QWidget* parent, const TOpenDialogRequest& request, QString& chosen)>;

    explicit TWideFileEdit(QWidget* parent = nullptr);

    QString FileName() const { return m_fileName; }
    void SetFileName(const QString& name);
    QString InitialDir, Filter, DefaultExt;  // Filter: "Description|*.ext|..."
    int FilterIndex = 1;
    QFileDialog::Options DialogOptions;
    TOpenDialogRunner DialogRunner;

    // "Bases|*.db3|Tous|*.*" as the dialog's name filters.
    static QStringList NameFilters(const QString& filter);

    void ButtonClick() override;

private:
    QString m_fileName;
};

struct TFolderDialogRequest {
    QString Title, Root, Folder;
    bool CanCreateNew = false;
};

class TWideDirectoryEdit : public TWideDialogEdit {
    Q_OBJECT
public:
    using TFolderDialogRunner = std::function<bool(QWidget* parent, const TFolderDialogRequest& request, QString& chosen)>;

    explicit TWideDirectoryEdit(QWidget* parent = nullptr);

    QString Folder() const { return m_folder; }
    void SetFolder(const QString& folder);
    QString Root;
    bool CanCreateNew = false;
    TFolderDialogRunner DialogRunner;

    void ButtonClick() override;

private:
    QString m_folder;
};
