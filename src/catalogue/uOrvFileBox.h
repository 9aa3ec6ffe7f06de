#pragma once
// TOrvFileBox: fills the catalogue and keeps the current list (the records with
// Listed = 1). Scans run on the TThreadOpen worker, which works on a copy of what it
// needs (TListJob) and reports through events raised on the main thread while it
// waits for each handler.
#include "actions/uScriptAction.h"
#include "actions/uWndComponent.h"
#include "uBase.h"
#include "uBaseSRFichiers.h"
#include "uBlocsView.h"
#include "uFileBoxDialogs.h"
#include "uFileBoxSource.h"
#include "uThreadOpen.h"

#include <QSet>
#include <QString>
#include <QStringList>
#include <any>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <mutex>
#include <vector>

template <class C>
class TActionTable;
class TThreadOpen;
class TExifRunner;
class TListStatements;
struct stat;

using TOpenEvent = std::function<void()>;
using TFolderFoundEvent = std::function<void(const QString& wfolder)>;
using TFileFoundEvent = std::function<void(TBaseSRFichier* sf)>;
using TTestExtensionEvent = std::function<bool(const QString& wLowerExtension)>;
using TBeforeListerEvent = std::function<bool(TBaseSRFichier* bf)>;
// Shows a file in the file manager, selected.
using TShowItemHandler = std::function<void(const QString& path)>;

// The extensions (lower case, dotted) listed when no setting says otherwise: the
// containers of phones, cameras, camcorders and the web, and action cameras' previews.
QStringList DefaultVideoExtensions();

class TOrvFileBox : public TOrvActionComponent {
    Q_OBJECT
public:
    explicit TOrvFileBox(QObject* owner = nullptr);
    ~TOrvFileBox() override;

    // ---- Published properties and events
    bool SelectionnerOuverts = false;
    QString PreferredFolder;
    QString PreferredPlayList;
    bool IncludeZip = false;
    QString UnzipFolder;
    QString Filter;
    QString InitialDir() const { return m_initialDir; }
    void SetInitialDir(const QString& dir);  // stored with a trailing '/'

    TOpenEvent OnOpenStart;
    TOpenEvent OnOpenEnd;
    TFolderFoundEvent OnOpenFolderFound;
    TFileFoundEvent OnOpenFileFound;
    TTestExtensionEvent OnOpenTestExtension;
    TBeforeListerEvent BeforeLister;
    TOpenEvent OnListCountChange;
    // Says why an action did nothing (no preferred folder, nothing to paste...).
    std::function<void(const QString& text)> OnStatusText;

    // ---- Injected parts
    TZipExtractor ZipExtractor;           // IncludeZip does nothing without it
    TShowItemHandler ShowItem;            // starts as ShowItemInFileManager
    std::function<QStringList()> Drives;  // "all drives"; starts as the local mount points
    void SetDialogs(TFileBoxDialogs* dialogs) { m_dialogs = dialogs; }  // not owned; null: Qt dialogs
    TFileBoxDialogs* Dialogs();

    // ---- Catalogue binding
    // Stops the running job first: the worker must never hold a connection being replaced.
    void SetConnection(sqlite3* db);
    sqlite3* Connection() const { return m_db.load(); }
    void SetTableName(const QString& name);
    QString TableName() const { return m_table; }
    void SetItemClass(TItemFactory factory);
    std::unique_ptr<TBaseSRFichier> NewItem() const;
    void SetBlocsView(TBlocsView* view);
    TBlocsView* BlocsView() const { return m_view; }
    TFileBoxSource& View() { return m_source; }
    QString SortText() const { return m_sort; }
    // Applies a sort text made of column names with ASC/DESC; anything else is
    // refused (false) and the sort stays.
    bool SetSortText(const QString& text);
    // The condition of caFiltrer: records whose caption contains this text.
    QString FilterText() const { return m_filterText; }
    bool Filtering() const;
    void BindView();

    // ---- Jobs (main thread). Each stops the running job first.
    void OpenFiles(const QStringList& paths);
    void OpenFolder(const QString& folder);
    void OpenPlayList(const QString& file);
    void OpenAll();
    void PasteFiles();  // reads the clipboard here, scans on the worker
    // F7 and F8: the preferred folder or playlist, or a word on why not.
    void OpenPreferredFolder();
    void OpenPreferredPlayList();
    // The paste job over these paths (a drop, the command line): files, folders with
    // their sub-folders, and playlists, which are read.
    void PastePaths(const QStringList& paths);
    // Runs the last job again (the same files, folder, playlist or paths), for a
    // setting that changes what a job lists; false when there is none since the list
    // was last emptied.
    bool ListAgain();
    void Stop();
    bool Busy() const;
    // Runs the event loop until the worker is idle or ms passed; true when idle.
    bool WaitForIdle(int ms);
    int SeenCount() const;    // entries seen by the current or last job
    int ListedCount() const;  // records listed by the current or last job
    QString CurrentFolder() const;

    // ---- Direct operations (main thread)
    void ClearList();
    void ClearSelected();
    void ClearBase();  // no question asked: the action's prepare asks
    void RecallFolder(const QString& folder);
    void ListByCaption(const QString& text);
    int Count();
    std::unique_ptr<TBaseSRFichier> RecordAt(int position);
    // The view position of the first listed record, in view order, whose number is in
    // numbers; -1 when none is listed.
    int FirstPositionOf(const QSet<int>& numbers);
    QStringList CaptionsOfSelection();
    QStringList CaptionsOfList();
    bool SavePlayList(const QString& file);
    void ParentFolder(int position);
    // Lists one file at once on the calling thread; true when it was listed.
    bool ListFileNow(const QString& path);

    // ---- Actions
    TWStringsAction* saFileNames = nullptr;
    TBooleanAction* baOpenlastFiles = nullptr;
    TWidestringAction* waActiveFile = nullptr;
    TWStringsAction* saOpenFiles = nullptr;
    TWidestringAction* waOpenFolder = nullptr;
    TWidestringAction* waRecallFolder = nullptr;
    TWidestringAction* waOpenPlayList = nullptr;
    TNopeAction* naOpenPreferredFolder = nullptr;
    TNopeAction* naOpenPreferredPlayList = nullptr;
    TNopeAction* naPasteFiles = nullptr;
    TNopeAction* naOpenAll = nullptr;
    TNopeAction* naVider = nullptr;
    TNopeAction* naClearSelected = nullptr;
    TNopeAction* naClearBase = nullptr;
    TNopeAction* naAbort = nullptr;
    TWidestringAction* waSavePlayList = nullptr;
    TNopeAction* naSavePreferredPlayList = nullptr;
    TIntegerAction* iaParentFolder = nullptr;
    TWidestringAction* waPreferredFolderName = nullptr;
    TWidestringAction* waPreferredPlayListName = nullptr;
    TWidestringAction* waSort = nullptr;
    TWidestringAction* waFiltre = nullptr;
    TCheckAction* caFiltrer = nullptr;

    void WndProc(TMessage& message) override;

    // ---- Used by the worker (any thread); none of these reads the box's settings
    bool AbortRequested() const;
    // A record made by newItem for path: Caption and FileModifyDate when the file
    // exists, else empty. known is the file's status when the caller already has it.
    static std::unique_ptr<TBaseSRFichier> CreateRecord(const TItemFactory& newItem, const QString& path,
                                                        const struct stat* known = nullptr);
    // Lists one record (find or insert, re-read when changed, mark listed); exif runs
    // ExifTool for new or changed files (null: a fresh process); askBeforeLister: raise
    // BeforeLister first. With the job's statements and rowPending given, an unchanged
    // file's row is read whole by those statements once marked listed; *rowPending
    // tells that this read failed and the record holds only its number, path and
    // dates. Returns true when the record is to be reported as listed.
    bool ListRecord(TBaseSRFichier* rec, TExifRunner* exif, bool askBeforeLister,
                    const std::atomic_bool* abort = nullptr, TListStatements* statements = nullptr,
                    bool* rowPending = nullptr);
    void RaiseOpenStart();
    void RaiseOpenEnd();
    // Hands the folder to the main thread without waiting for its handler, in order
    // with the records.
    void RaiseFolderFound(const QString& folder);
    // Hands a listed record to the main thread without waiting for its handler; the
    // worker only waits when the main thread has fallen far behind.
    // rowPending: only the row's number is known; the row is loaded for the handler.
    void RaiseFileFound(std::unique_ptr<TBaseSRFichier> rec, bool rowPending = false);
    bool RaiseTestExtension(const QString& lowerExt);
    bool RaiseBeforeLister(const TBaseSRFichier* rec);

private:
    void Status(const QString& text);
    static const TActionTable<TOrvFileBox>& ActionTable();
    // Reopens the last files and the active file, or forgets them.
    void OpenLastFiles(bool open);
    void StartJob(TJobKind kind, const QStringList& texts);
    TListJob MakeJob(TJobKind kind, const QStringList& texts) const;
    // The source of the last job, for ListAgain.
    std::optional<std::pair<TJobKind, QStringList>> m_lastSource;
    void Exec(const QString& sql, const QStringList& params = {});
    QString ListCondition() const;
    void DropFiles(QStringList& files, bool& continueDrop);
    void RaiseListCountChange();
    // Raises a worker event on the main thread and waits for its handler.
    qint64 Send(quint32 msg, std::any record = {});
    void HandleWorkerEvent(TMessage& message);

    std::atomic<sqlite3*> m_db{nullptr};
    QString m_table;
    TItemFactory m_itemFactory;
    TBlocsView* m_view = nullptr;
    TFileBoxSource m_source;
    QString m_sort = QStringLiteral("ListName ASC");
    QString m_filterText;
    QString m_initialDir;
    bool m_openLast = true;
    TFileBoxDialogs* m_dialogs = nullptr;
    std::unique_ptr<TQtFileBoxDialogs> m_qtDialogs;
    std::unique_ptr<TThreadOpen> m_worker;
    void DeliverFilesFound();
    void FlushFilesFound();

    int m_inWorkerEvent = 0;
    // Listed records on their way to OnOpenFileFound, and the folders on their way to
    // OnOpenFolderFound, in order.
    std::mutex m_foundLock;
    std::condition_variable m_foundRoom;
    struct TFoundRecord {
        std::unique_ptr<TBaseSRFichier> rec;  // none: a folder
        bool rowPending = false;
        QString folder;
    };
    // Queues an entry, waiting while the main thread is too far behind.
    void QueueFound(TFoundRecord found);
    std::deque<TFoundRecord> m_found;
    // Records the handlers are done with during a job, freed by the worker that made
    // them: freed on the main thread, they would contend with the worker's own
    // allocations for its memory, a lock taken thousands of times a second.
    std::vector<std::unique_ptr<TBaseSRFichier>> m_spent;
    bool m_foundPosted = false;
    std::chrono::steady_clock::time_point m_foundSince;  // first record not yet posted
    std::chrono::steady_clock::time_point m_foundLast;   // last record queued
    std::chrono::steady_clock::time_point m_foundPostedAt;  // last batch posted by QueueFound
    std::atomic_bool m_destroying{false};
};
