#pragma once
// The document file manager: new, open, paste a file from the clipboard, save, save
// as, close, show in the file manager and ten recent files, with the bookkeeping around
// them (current name and state, modified flag, save prompts, suggested names, dragging
// the file out of its document control and dropping one onto it). The owner reads and
// writes the document in the events.
#include "actions/uScriptAction.h"
#include "actions/uWndComponent.h"

#include <QDateTime>
#include <QPoint>
#include <QPointer>
#include <array>
#include <functional>

template <class C>
class TActionTable;
class QMimeData;
class TDropFileSourceW;

enum TConfirmType { ctAlways, ctNever, ctAskif };
enum class TFichierState { None, New, Open };
// The answers to "save the changes?".
enum class TSaveAnswer { Save, Discard, Cancel };

using TEvent = std::function<void()>;
using TFileEvent = std::function<bool(const QString& awidestring)>;
using TCloseFileEvent = std::function<void(const QString& awidestring)>;
using TTestExtensionEvent = std::function<bool(const QString& lowerext, const QString& filename)>;

// What the manager asks the user; tests replace these.
struct TFichierManDialogs {
    // The file to open; false when cancelled.
    std::function<bool(const QString& title, const QString& initialDir, const QString& filter, QString& name)> OpenFile;
    // The save target, starting at the suggested name; false when cancelled.
    std::function<bool(const QString& title, const QString& defaultExt, const QString& filter, QString& name)> SaveFile;
    // A warning with Yes and No; true for Yes.
    std::function<bool(const QString& line1, const QString& line2)> AskYesNo;
    // Whether to save a modified document before it is replaced: Yes, No or Cancel.
    std::function<TSaveAnswer(const QString& line1, const QString& line2)> AskSave;
    // Tells why something failed.
    std::function<void(const QString& line1, const QString& line2)> ShowError;
    // A folder; false when cancelled.
    std::function<bool(const QString& title, QString& folder)> BrowseFolder;
    // Shows the file selected in the desktop's file manager.
    std::function<void(const QString& file)> ShowInFileManager;
    // Starts dragging the file out (blocks until the drop).
    std::function<void(const QString& file)> DragFile;
};

class TFichierMan : public TOrvActionComponent {
    Q_OBJECT
public:
    explicit TFichierMan(QObject* owner = nullptr);
    ~TFichierMan() override;

    static constexpr int kRecentCount = 10;

    TNopeAction* naNewFile = nullptr;
    TWidestringAction* waOpenFile = nullptr;
    TWidestringAction* waCurrentFileName = nullptr;
    TBooleanAction* baOpenLastFile = nullptr;
    TWidestringAction* waInitialDir = nullptr;
    TNopeAction* naPasteFile = nullptr;
    TNopeAction* naSaveFile = nullptr;
    TWidestringAction* waSaveFileAs = nullptr;
    TNopeAction* naCloseFile = nullptr;
    TNopeAction* naParentFolder = nullptr;
    TNopeAction *naRecent1 = nullptr, *naRecent2 = nullptr, *naRecent3 = nullptr, *naRecent4 = nullptr,
                *naRecent5 = nullptr, *naRecent6 = nullptr, *naRecent7 = nullptr, *naRecent8 = nullptr,
                *naRecent9 = nullptr, *naRecent10 = nullptr;
    TWidestringAction *waRecentFilename1 = nullptr, *waRecentFilename2 = nullptr, *waRecentFilename3 = nullptr,
                      *waRecentFilename4 = nullptr, *waRecentFilename5 = nullptr, *waRecentFilename6 = nullptr,
                      *waRecentFilename7 = nullptr, *waRecentFilename8 = nullptr, *waRecentFilename9 = nullptr,
                      *waRecentFilename10 = nullptr;
    // index 0..9
    TNopeAction* Recent(int index) const;
    TWidestringAction* RecentFilename(int index) const;

    TConfirmType DeleteExisting = ctAskif;
    bool ExistingOnly = false;
    QString DefaultExtension;
    QString NewFileName;

    QString Filter() const { return m_filter; }
    void SetFilter(const QString& filter);
    // The filter the dialogs get: the filter, then the entry for all files.
    QString DialogFilter() const { return m_dialogFilter; }
    int RecentLength() const { return m_recentLength; }
    void SetRecentLength(int length);
    QWidget* DragControl() const { return m_dragControl; }
    void SetDragControl(QWidget* control);

    TEvent OnNewFile;
    TFileEvent OnOpenFile, OnSaveFile, OnErrorOpenFile;
    TCloseFileEvent OnCloseFile;
    TTestExtensionEvent OnTestExtension;

    TFichierManDialogs Dialogs;

    QString CurrentFile() const { return m_current; }
    TFichierState State() const { return m_state; }
    bool Modified() const { return m_modified; }
    void SetModified(bool modified) { m_modified = modified; }
    QString InitialDir() const { return m_initialDir; }

    // The commands, as their actions apply them. Those that may fail or be cancelled
    // say whether they went through; a modified text is never given up unasked.
    // False when the user cancelled or the save failed.
    bool CloseFile();
    void NewFile();
    // By value: the name often is a recent entry's value, which opening moves.
    void OpenFile(QString name);
    bool SaveFile();
    bool SaveFileAs(QString name);
    void PasteFile();
    // Opens a recent file or a dropped one in place of the current document. By value:
    // saving first moves the recent entries.
    void OpenInstead(QString name);
    // Asks whether to save a modified document; true when it may be replaced (saved or
    // given up), false when the user cancelled or the save failed.
    bool QuerySave();
    // Whether OpenFile would open the file.
    bool CanOpen(const QString& name) const;
    void ParentFolder();
    bool ChooseSaveTarget(QString& name);

    // The name save-as suggests for the current file.
    QString SuggestedSaveName() const;
    // The caption of a recent entry: index, space, shortened folder, name.
    static QString RecentCaption(int index, const QString& path, int limit);
    // The first file named by clipboard data (text/uri-list or the file manager's
    // copied-files list); empty when none.
    static QString FirstClipboardFile(const QMimeData* data);
    // Writes the file whole or not at all.
    static bool WriteFileAtomically(const QString& name, const QByteArray& bytes, QString* error = nullptr);
    // Whether another program changed the current file since it was read or written.
    bool ChangedOnDisk() const;

    void WireActions() override;

    // Where a file drag out of the drag control may start (everywhere when unset).
    std::function<bool(const QPoint& pos)> DragStartArea;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static const TActionTable<TFichierMan>& ActionTable();
    void SetCurrentName(const QString& name);
    QString NewName() const;
    void PutRecentFirst(const QString& name);
    void RefreshRecent(int index);
    void RememberDiskState();
    void StartDrag();
    bool DropFiles(const QMimeData* data);

    QString m_current;
    TFichierState m_state = TFichierState::None;
    bool m_modified = false;
    QString m_initialDir;
    bool m_openLastFile = false;
    QString m_filter;
    QString m_dialogFilter = QStringLiteral("Tous fichiers (*.*)|*.*");
    int m_recentLength = 50;
    QPointer<QWidget> m_dragControl;
    QPoint m_downPoint;
    bool m_pressed = false;
    // What the current file looked like on disk when we last read or wrote it.
    QDateTime m_diskTime;
    qint64 m_diskSize = -1;
};
