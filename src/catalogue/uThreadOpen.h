#pragma once
// The listing worker of the file box: waits for a job, runs it, waits again. A job is
// handed over through one slot guarded by a mutex and a condition variable, so a
// wake-up that arrives while the worker is still finishing is never lost, and the
// worker never takes a job before the previous one has ended (OnOpenEnd included).
#include <QHash>
#include <QString>
#include <QStringList>
#include <QThread>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <set>

class TOrvFileBox;
class TListStatements;
class TBaseSRFichier;
class TExifRunner;
struct stat;

enum TJobKind { jkFiles, jkFolder, jkPlayList, jkAllDrives, jkPaste };

class TThreadOpen : public QThread {
    Q_OBJECT
public:
    explicit TThreadOpen(TOrvFileBox* box);
    ~TThreadOpen() override;

    // Puts a job in the slot (replacing one not yet taken) and wakes the worker.
    void Post(TJobKind kind, const QStringList& texts);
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

protected:
    void run() override;

private:
    void RunJob(TJobKind kind, const QStringList& texts);
    int Scan(const QString& pattern, bool recursive);
    int ScanPlayList(const QString& file);
    // known: the file's status when the scan already has it (saves asking again).
    void ListFile(const QString& path, const struct stat* known = nullptr);
    void ListArchive(const QString& path);
    bool Accepted(const QString& lowerExt);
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
    TJobKind m_kind = jkFiles;
    QStringList m_texts;

    // Per job, worker thread only.
    bool m_sameDevice = false;         // all drives: never leave the scanned file system
    QHash<QString, bool> m_extensions;  // answers of OnOpenTestExtension
    std::set<QString> m_extracted;     // archives already extracted by this job
    TExifRunner* m_exif = nullptr;
    TListStatements* m_statements = nullptr;
    qint64 m_txStart = -1;             // ms clock of the open transaction, -1 when none
    mutable std::mutex m_folderLock;
    QString m_folder;
};
