#include "uThreadOpen.h"

#include "platform/uFileSystem.h"
#include "uCatalogueLog.h"
#include "uCleanPath.h"
#include "uBaseVideoFichiers.h"
#include "uExifPool.h"
#include "uFolderRead.h"
#include "uListStatements.h"
#include "uPlayList.h"
#include "uOrvFileBox.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <sqlite3.h>  // result codes

#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// Records are committed in small groups: one commit per file would cost a disk flush
// per file, and a kill loses at most this much work, which the next listing redoes.
constexpr qint64 kCommitEveryMs = 250;
// Unchanged files only mark their rows listed, which the next listing redoes in a
// moment: their groups can be larger, sparing a relisting most of its disk flushes.
constexpr qint64 kCommitMarksEveryMs = 2000;
// From this many entries in a folder, their rows are looked up with one read of the
// folder's part of the index rather than one search each.
constexpr size_t kLookUpTogetherFrom = 8;

// Steps that may wait for their turn while their Exif is read, per ExifTool process:
// enough to keep every process busy, few enough that the job stays close to the walk.
constexpr size_t kStepsPerProcess = 4;
// After a file that needed its Exif, the files of this many more steps are looked up
// ahead; a stretch of unchanged files ends the reading ahead, so a warm listing runs
// each lookup once.
constexpr int kReadAheadStretch = 16;
// Sub-folders read ahead on the folder reader's thread while the listing writes the
// records of the folder before them.
constexpr size_t kFoldersAhead = 4;

bool UnderSystemTree(const QString& path)
{
    for (const char* root : {"/proc", "/sys", "/dev", "/run"}) {
        const QLatin1String r(root);
        if (path == r || path.startsWith(r + u'/'))
            return true;
    }
    return false;
}

bool IsPseudoFsType(const QString& type)
{
    static const QStringList kPseudo = {"proc",     "sysfs",      "devtmpfs",  "devpts",   "cgroup",  "cgroup2",
                                        "debugfs",  "tracefs",    "securityfs", "pstore",  "bpf",     "configfs",
                                        "fusectl",  "mqueue",     "hugetlbfs", "autofs",   "binfmt_misc",
                                        "efivarfs", "rpc_pipefs", "nsfs"};
    return kPseudo.contains(type);
}

// The job's runner when no ExifTool is configured: the Exif columns stay empty.
class TNoExif : public TExifRunner {
public:
    bool Run(const QString&, QStringList&) override { return false; }
};

qint64 MonotonicMs()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed();
}

} // namespace

TThreadOpen::TThreadOpen(TOrvFileBox* box) : m_box(box)
{
    setObjectName(QStringLiteral("TThreadOpen"));
}

TThreadOpen::~TThreadOpen()
{
    Terminate();
    wait();
}

void TThreadOpen::Post(TListJob job)
{
    {
        std::lock_guard lock(m_lock);
        m_posted = std::move(job);
        m_hasJob = true;
    }
    m_wake.notify_one();
}

bool TThreadOpen::CancelPending()
{
    std::lock_guard lock(m_lock);
    const bool had = m_hasJob;
    m_hasJob = false;
    if (had && !m_running)
        m_idle.notify_all();
    return had;
}

bool TThreadOpen::Idle()
{
    std::lock_guard lock(m_lock);
    return !m_running && !m_hasJob;
}

bool TThreadOpen::WaitIdle(int ms)
{
    std::unique_lock lock(m_lock);
    return m_idle.wait_for(lock, std::chrono::milliseconds(ms), [this] { return !m_running && !m_hasJob; });
}

void TThreadOpen::RequestAbort()
{
    std::lock_guard lock(m_lock);
    Abort = true;
}

void TThreadOpen::Terminate()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        Abort = true;
    }
    m_wake.notify_one();
}

QString TThreadOpen::CurrentFolder() const
{
    std::lock_guard lock(m_folderLock);
    return m_folder;
}

void TThreadOpen::run()
{
    for (;;) {
        {
            std::unique_lock lock(m_lock);
            const auto due = [this] { return m_stop || m_hasJob; };
            if (m_keptExif && !m_wake.wait_for(lock, std::chrono::milliseconds(ExifKeepMs()), due)) {
                lock.unlock();
                m_keptExif.reset();  // no job came for a while: the processes go
                continue;
            }
            m_wake.wait(lock, due);
            if (m_stop)
                break;
            m_job = std::move(m_posted);
            m_posted = TListJob{};
            m_hasJob = false;
            m_running = true;
            Abort = false;
        }
        RunJob();
        m_job = TListJob{};
        {
            std::lock_guard lock(m_lock);
            m_running = false;
        }
        m_idle.notify_all();
        emit JobEnded();
    }
    m_keptExif.reset();
    std::lock_guard lock(m_lock);
    m_running = false;
    m_idle.notify_all();
}

void TThreadOpen::RunJob()
{
    const QStringList& texts = m_job.Texts;
    Busy = true;
    Count = 0;
    Listed = 0;
    m_extensions.clear();
    m_extracted.clear();
    m_sameDevice = false;
    // Persistent ExifTools serve the whole job, one per core; each starts when the
    // listing first has a file for it, unless the last job left it running.
    if (m_job.ExifTool.isEmpty())
        m_keptExif.reset();
    else if (!m_keptExif || !m_keptExif->Serves(m_job.ExifTool, m_job.ExifTimeLimit, 0))
        m_keptExif = std::make_unique<TExifPool>(m_job.ExifTool, m_job.ExifTimeLimit, 0, &Abort);
    {
        TNoExif noExif;
        m_exif = m_keptExif ? static_cast<TExifRunner*>(m_keptExif.get()) : &noExif;
        m_pool = m_keptExif.get();
        // The first files are looked up ahead: on a new folder every process then
        // starts at once, and on a known one it costs a few lookups.
        m_readAhead = m_pool ? kReadAheadStretch : 0;
        TListStatements statements(m_job.Db, m_job.TableName, m_job.NewItem);
        m_statements = &statements;
        TFolderReadAhead folders;
        m_folders = &folders;
        m_box->RaiseOpenStart();
        try {
            switch (m_job.Kind) {
            case jkFiles:
                for (const QString& p : texts) {
                    if (Abort)
                        break;
                    Scan(p, false);
                }
                break;
            case jkFolder:
                if (!texts.isEmpty() && !texts.first().isEmpty()) {
                    QString folder = texts.first();
                    if (!folder.endsWith(u'/'))
                        folder += u'/';
                    Scan(folder + QStringLiteral("*.*"), true);
                }
                break;
            case jkPlayList:
                if (!texts.isEmpty())
                    ScanPlayList(texts.first());
                break;
            case jkAllDrives:
                // Each mounted file system is scanned on its own, never crossing into another.
                m_sameDevice = true;
                for (QString root : texts) {
                    if (Abort)
                        break;
                    if (!root.endsWith(u'/'))
                        root += u'/';
                    Scan(root + QStringLiteral("*.*"), true);
                }
                break;
            case jkPaste:
                for (const QString& p : texts) {
                    if (Abort)
                        break;
                    if (p.size() > 65530)
                        continue;
                    if (IsPlayList(p))
                        ScanPlayList(p);
                    else
                        Scan(p, true);
                }
                break;
            }
            FinishSteps();
        } catch (const std::exception& e) {
            // A failing step ends the job, never the worker.
            qCWarning(lcCatalogue) << "listing job ended by a failure in" << CurrentFolder() << ":" << e.what();
        } catch (...) {
            qCWarning(lcCatalogue) << "listing job ended by an unknown failure in" << CurrentFolder();
        }
        m_steps.clear();  // what an abort or a failure left is not listed
        CommitIfDue(true);
        m_exif = nullptr;
        m_pool = nullptr;
        m_statements = nullptr;
        m_folders = nullptr;
    }
    if (m_keptExif) {
        m_keptExif->Clear();
        // A stopped job may have left a process in the middle of a long file.
        if (Abort || ExifKeepMs() <= 0)
            m_keptExif.reset();
    }
    Abort = false;
    Busy = false;
    m_box->RaiseOpenEnd();
}

bool TThreadOpen::MayEnter(const QString& dir, const struct stat& parent, const struct stat& child) const
{
    if (UnderSystemTree(dir))
        return false;
    if (child.st_dev == parent.st_dev)
        return true;
    // A mount point: "all drives" scans each drive on its own and never crosses into
    // another; a folder scan enters any real file system mounted inside it (a USB
    // disk, a network share), never a pseudo one.
    if (m_sameDevice)
        return false;
    fsys::TMountInfo m;
    if (!fsys::MountOf(dir, m))
        return true;  // unknown: a folder the user asked for is walked
    return !IsPseudoFsType(m.fsType) && !UnderSystemTree(m.mountPoint.chopped(1));
}

int TThreadOpen::Scan(const QString& pattern, bool recursive)
{
    if (Abort)
        return 0;
    const qsizetype slash = pattern.lastIndexOf(u'/');
    const QString folder = pattern.left(slash + 1);
    const QString mask = pattern.mid(slash + 1);
    if (folder.isEmpty() || mask.isEmpty() || UnderSystemTree(folder.chopped(1)))
        return 0;

    // Names and their status first, then the work: the folder is not held open while
    // files are listed.
    const TFolderContents contents = m_folders ? m_folders->Take(folder, mask) : ReadFolderContents(folder, mask);
    if (!contents.isFolder)
        return 0;
    // A folder listed whole is reported even when empty: its "." matches, as the
    // first entry of any folder would.
    if (contents.entries.empty() && !(recursive && HasWildcards(mask) && WildcardMatch(mask, QStringLiteral("."))))
        return 0;
    {
        std::lock_guard lock(m_folderLock);
        m_folder = folder;
    }
    if (recursive)
        FolderFound(folder);

    // The sub-folders this scan enters, decided once, in order: the next few are read
    // ahead while the files before them are listed.
    struct TSubFolder {
        size_t entry;
        QString folder, mask;
    };
    std::vector<TSubFolder> subFolders;
    if (recursive)
        for (size_t i = 0; i < contents.entries.size(); ++i) {
            const TFolderEntry& e = contents.entries[i];
            if (e.seen && S_ISDIR(e.st.st_mode) && MayEnter(folder + e.name, contents.folderStat, e.st))
                subFolders.push_back({i, folder + e.name + u'/', e.name != mask ? mask : QStringLiteral("*.*")});
        }
    const auto askAhead = [&](size_t sub) {
        if (m_folders && sub < subFolders.size())
            m_folders->Ask(subFolders[sub].folder, subFolders[sub].mask);
    };
    for (size_t sub = 0; sub < kFoldersAhead; ++sub)
        askAhead(sub);
    size_t entered = 0;

    // Many names: their stored rows are looked up together.
    const bool together = m_statements && HasWildcards(mask) && contents.entries.size() >= kLookUpTogetherFrom;
    if (together)
        m_statements->EnterFolder(folder, contents.entries.size());
    int count = 0;
    for (size_t i = 0; i < contents.entries.size(); ++i) {
        const TFolderEntry& e = contents.entries[i];
        if (Abort)
            break;
        CommitIfDue(false);
        if (!e.seen)
            continue;  // vanished since the folder was read
        const QString path = folder + e.name;
        struct stat st = e.st;
        bool regular = S_ISREG(st.st_mode);
        if (S_ISDIR(st.st_mode)) {
            if (entered < subFolders.size() && subFolders[entered].entry == i) {
                askAhead(entered + kFoldersAhead);
                const TSubFolder& sub = subFolders[entered++];
                Scan(sub.folder + sub.mask, true);
            }
            continue;
        }
        if (S_ISLNK(st.st_mode)) {
            if (e.resolves && S_ISDIR(e.target.st_mode))
                continue;  // links to folders are not followed
            regular = e.resolves && S_ISREG(e.target.st_mode);
            st = e.target;  // a link lists as the file it names
        }
        ++count;
        ++Count;
        // Pipes, sockets and devices are seen but never opened.
        if (!regular)
            continue;
        const QString ext = ExtractFileExt(e.name).toLower();
        const bool zip = m_job.IncludeZip && ext == QLatin1String(".zip");
        if ((zip || Accepted(ext)) && !Abort)
            zip ? ListArchive(path) : ListFile(path, &st);
    }
    if (together)
        m_statements->LeaveFolder(folder);
    return count;
}

bool TThreadOpen::Accepted(const QString& lowerExt)
{
    if (!m_job.TestExtension)
        return true;
    // The answer depends on the extension only; one question per extension and job.
    const auto it = m_extensions.constFind(lowerExt);
    if (it != m_extensions.constEnd())
        return *it;
    const bool ok = m_box->RaiseTestExtension(lowerExt);
    m_extensions.insert(lowerExt, ok);
    return ok;
}

void TThreadOpen::ListArchive(const QString& path)
{
    // Once per job: an archive kept inside the unzip folder would otherwise be found,
    // and extracted, again by the scan of that folder.
    if (!m_extracted.insert(path).second)
        return;
    if (!ExtractArchive(path))
        return;
    QString folder = m_job.UnzipFolder;
    if (!folder.endsWith(u'/'))
        folder += u'/';
    Scan(folder + QStringLiteral("*.*"), false);
}

bool TThreadOpen::ExtractArchive(const QString& archive)
{
    // Archives never go to the current folder: no folder, no extraction.
    if (!m_job.ZipExtractor || m_job.UnzipFolder.isEmpty())
        return false;
    QDir().mkpath(m_job.UnzipFolder);
    // What the archive gave up to a failing entry is listed all the same; the
    // extractor reports its own errors.
    try {
        m_job.ZipExtractor(archive, m_job.UnzipFolder);
    } catch (const std::exception& e) {
        qCWarning(lcCatalogue) << "extracting" << archive << "into" << m_job.UnzipFolder << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcCatalogue) << "extracting" << archive << "into" << m_job.UnzipFolder << "failed";
    }
    return true;
}

void TThreadOpen::ListFile(const QString& path, const struct stat* known)
{
    std::unique_ptr<TBaseSRFichier> rec = TOrvFileBox::CreateRecord(m_job.NewItem, path, known);
    if (!rec || rec->Caption.isEmpty())
        return;  // vanished
    Queue(TListStep{QString(), std::move(rec)});
}

void TThreadOpen::FolderFound(const QString& folder)
{
    Queue(TListStep{folder, nullptr});
}

void TThreadOpen::Queue(TListStep step)
{
    m_steps.push_back(std::move(step));
    if (m_readAhead > 0)
        ReadAhead(m_steps.back());
    while (!m_steps.empty() && !Abort) {
        const size_t window = m_readAhead > 0 ? kStepsPerProcess * static_cast<size_t>(m_pool->Capacity()) : 0;
        if (m_steps.size() <= window)
            break;
        TakeStep();
    }
}

void TThreadOpen::FinishSteps()
{
    while (!m_steps.empty() && !Abort)
        TakeStep();
}

void TThreadOpen::TakeStep()
{
    TListStep step = std::move(m_steps.front());
    m_steps.pop_front();
    if (!step.rec) {
        m_box->RaiseFolderFound(step.folder);
        return;
    }
    if (!m_pool) {
        ListNow(std::move(step.rec));
        return;
    }
    const quint64 runs = m_pool->Runs();
    const QString path = step.rec->Caption;
    ListNow(std::move(step.rec));
    if (step.read)
        m_pool->Drop(step.read);  // read for nothing: the file turned out unchanged
    if (m_pool->Runs() != runs) {
        // New or changed files come in runs: read the next ones ahead.
        m_readAhead = kReadAheadStretch;
        for (TListStep& s : m_steps)
            if (!s.looked)
                ReadAhead(s);
    } else if (m_readAhead > 0) {
        --m_readAhead;
    }
}

void TThreadOpen::ReadAhead(TListStep& step)
{
    step.looked = true;
    if (!step.rec || !m_pool || !dynamic_cast<TBaseVideoFichier*>(step.rec.get()))
        return;
    // The decision the listing makes: a file not in the catalogue, or newer than its
    // row, is read. The probe leaves the step's record as the scan made it.
    std::unique_ptr<TBaseSRFichier> probe = m_job.NewItem();
    if (!probe)
        return;
    probe->Caption = step.rec->Caption;
    double stored = 0;
    if (m_statements && m_statements->Locate(probe.get(), &stored) && stored >= step.rec->FileModifyDate)
        return;
    step.read = m_pool->Ahead(step.rec->Caption);
}

void TThreadOpen::ListNow(std::unique_ptr<TBaseSRFichier> rec)
{
    BeginIfNone();
    bool rowPending = false;
    // An unchanged file of a folder read whole: its row as read with the folder, marked
    // listed. (A BeforeLister handler sees every file first: the long way then.)
    std::unique_ptr<TBaseSRFichier> stored;
    if (m_statements && !m_job.BeforeLister && !Abort)
        stored = m_statements->TakeUnchanged(rec->Caption, rec->FileModifyDate, NowOle());
    const bool taken = static_cast<bool>(stored);
    if (taken) {
        stored->Listed = true;
        rec = std::move(stored);
    }
    const bool listed =
        taken || m_box->ListRecord(rec.get(), m_exif, m_job.BeforeLister, &Abort, m_statements, &rowPending);
    CommitIfDue(false);
    if (listed) {
        ++Listed;
        m_box->RaiseFileFound(std::move(rec), rowPending);
    }
}

bool TThreadOpen::IsPlayList(const QString& path)
{
    // A pasted or dropped text file that is not a listed kind is read as a playlist.
    const QFileInfo info(path);
    const QString ext = u'.' + info.suffix().toLower();
    static const QStringList kinds{QStringLiteral(".txt"), QStringLiteral(".m3u"), QStringLiteral(".m3u8")};
    return kinds.contains(ext) && info.isFile() && !Accepted(ext);
}

int TThreadOpen::ScanPlayList(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray data = f.readAll();
    f.close();
    // Relative lines name files beside the playlist.
    int count = 0;
    for (const QString& entry : PlayListEntries(data, QFileInfo(file).absolutePath())) {
        if (Abort)
            break;
        count += Scan(entry, false);
    }
    return count;
}

void TThreadOpen::CommitIfDue(bool force)
{
    sqlite3* db = m_job.Db;
    if (!db || !m_tx)
        return;
    if (!force) {
        // Every change of the transaction a mark of an unchanged file: the longer delay.
        const bool marksOnly = m_statements
                               && SqlTotalChanges(db) - m_txChanges == m_statements->Touched() - m_txTouched;
        if (MonotonicMs() - m_txStart < (marksOnly ? kCommitMarksEveryMs : kCommitEveryMs))
            return;
    }
    // Another process reading the file can hold the commit back for a moment. A
    // commit still refused stays pending and is tried again at the next file; at the
    // end of the job it is given up (rolled back), never left open on a connection
    // that may be closed before the next job.
    int rc = SQLITE_OK;
    for (int attempt = 0; attempt < (force ? 500 : 25); ++attempt) {
        if (!m_tx->Open() || (rc = m_tx->Commit()) != SQLITE_BUSY)
            break;
        QThread::msleep(20);
    }
    if (!m_tx->Open())
        m_tx.reset();
    else if (force || rc != SQLITE_BUSY)
        qCWarning(lcCatalogue) << "listing: commit refused" << (force ? ", changes rolled back:" : ", kept pending:")
                               << SqlErrorText(db);
    if (force)
        m_tx.reset();
}

void TThreadOpen::BeginIfNone()
{
    sqlite3* db = m_job.Db;
    // SQLite ends a transaction by itself on a disk error: begin a new one then.
    if (m_tx && !m_tx->Open())
        m_tx.reset();
    if (db && !m_tx && !SqlInTransaction(db)) {
        m_tx.emplace(db);
        if (!m_tx->Began()) {
            m_tx.reset();
            return;
        }
        m_txStart = MonotonicMs();
        m_txChanges = SqlTotalChanges(db);
        m_txTouched = m_statements ? m_statements->Touched() : 0;
    }
}
