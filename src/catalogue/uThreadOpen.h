#pragma once
// The listing worker of the file box: waits for a job, runs it, waits again. A job is
// handed over through one slot guarded by a mutex and a condition variable, so a
// wake-up that arrives while the worker is still finishing is never lost, and the
// worker never takes a job before the previous one has ended (OnOpenEnd included).
#include "platform/uSqlite.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

class TOrvFileBox;
class TListStatements;
class TBaseSRFichier;
class TExifRunner;
class TExifPool;
class TFolderReadAhead;
struct sqlite3;
struct stat;

// Extracts every entry of archive inside folder (never outside it); true on success.
using TZipExtractor = std::function<bool(const QString& archive, const QString& folder)>;
// Creates an empty record of the class the box lists.
using TItemFactory = std::function<std::unique_ptr<TBaseSRFichier>()>;

enum TJobKind { jkFiles, jkFolder, jkPlayList, jkAllDrives, jkPaste };

// Everything a job reads of the box, copied on the main thread when the job is
// posted: the worker never reads the box's fields, which the main thread may change
// while the job runs. Events go back through the box's messages.
struct TListJob {
    TJobKind Kind = jkFiles;
    QStringList Texts;
    sqlite3* Db = nullptr;  // the box stops the job before it replaces its connection
    QString TableName;
    TItemFactory NewItem;
    bool IncludeZip = false;
    QString UnzipFolder;
    TZipExtractor ZipExtractor;
    bool TestExtension = false;  // OnOpenTestExtension is set: ask the main thread
    bool BeforeLister = false;   // BeforeLister is set: ask the main thread
    QString ExifTool;            // the ExifTool program; empty: none
    int ExifTimeLimit = 0;
};

class TThreadOpen : public QThread {
    Q_OBJECT
public:
    explicit TThreadOpen(TOrvFileBox* box);
    ~TThreadOpen() override;

    // Puts a job in the slot (replacing one not yet taken) and wakes the worker.
    void Post(TListJob job);
    // Drops a job not yet taken; true when there was one.
    bool CancelPending();
    // No job running and none waiting.
    bool Idle();
    // Waits up to ms for Idle(); true when idle.
    bool WaitIdle(int ms);
    // Sets the abort flag under the slot lock: a job is taken (and its flag cleared)
    // either wholly before or wholly after, so the request is never lost.
    void RequestAbort();
    // Tells the worker to leave its loop once the current job ended, and wakes it.
    void Terminate();

    // Job state, read from any thread.
    std::atomic_bool Abort{false};
    std::atomic_bool Busy{false};
    std::atomic_int Count{0};   // entries seen by the current (or last) job
    std::atomic_int Listed{0};  // records listed by the current (or last) job
    QString CurrentFolder() const;

signals:
    // A job ended (emitted on the worker thread); Idle() tells whether another waits.
    void JobEnded();

protected:
    void run() override;

private:
    void RunJob();
    int Scan(const QString& pattern, bool recursive);
    int ScanPlayList(const QString& file);
    bool IsPlayList(const QString& path);
    // known: the file's status when the scan already has it (saves asking again).
    void ListFile(const QString& path, const struct stat* known = nullptr);
    void FolderFound(const QString& folder);

    // Steps of the job in listing order: a folder found (no record) or a file to list.
    // While files need their Exif read, steps wait in a short queue, their reads
    // already given to the pool's processes; they are still taken one by one, in
    // order, so records and events come as they would without the queue.
    struct TListStep {
        QString folder;
        std::unique_ptr<TBaseSRFichier> rec;
        quint64 read = 0;  // the Exif read queued for the file, 0 when none
        bool looked = false;  // whether a read ahead was considered
    };
    void Queue(TListStep step);
    void TakeStep();
    void FinishSteps();
    // Queues the Exif read of a step's file when the listing will need it.
    void ReadAhead(TListStep& step);
    void ListNow(std::unique_ptr<TBaseSRFichier> rec);
    void ListArchive(const QString& path);
    bool Accepted(const QString& lowerExt);
    bool ExtractArchive(const QString& archive);
    bool MayEnter(const QString& dir, const struct stat& parent, const struct stat& child) const;
    void CommitIfDue(bool force);
    void BeginIfNone();

    TOrvFileBox* m_box;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;
    std::condition_variable m_idle;
    bool m_hasJob = false;
    bool m_running = false;
    bool m_stop = false;
    TListJob m_posted;

    // Per job, worker thread only.
    TListJob m_job;
    bool m_sameDevice = false;         // all drives: never leave the scanned file system
    QHash<QString, bool> m_extensions;  // answers of OnOpenTestExtension
    std::set<QString> m_extracted;     // archives already extracted by this job
    TExifRunner* m_exif = nullptr;
    TExifPool* m_pool = nullptr;
    // Worker thread only: the ExifTools of the last job that needed them, kept for the
    // next one for ExifKeepMs() (a stopped job stops them at once).
    std::unique_ptr<TExifPool> m_keptExif;
    std::deque<TListStep> m_steps;
    int m_readAhead = 0;  // files still to read ahead since the last that needed its Exif
    TListStatements* m_statements = nullptr;
    TFolderReadAhead* m_folders = nullptr;
    std::optional<TSqlTransaction> m_tx;  // the job's open transaction, committed every so often
    qint64 m_txStart = -1;             // ms clock of the open transaction
    qint64 m_txChanges = 0;            // the connection's changes when it began
    qint64 m_txTouched = 0;            // the rows marked listed by then
    mutable std::mutex m_folderLock;
    QString m_folder;
};
