/*
 * Reads files ahead of a listing on several persistent ExifTool processes, each on its own worker
 * thread, and hands each text back when the listing reaches that file. Ahead and Run put TRead
 * records in one deque guarded by m_lock. StartWorkerIfDue adds a worker when reads wait and no
 * worker is free. Each worker takes the first untaken record, runs its own TExifStayOpen outside
 * the lock and marks the record done. Run waits on m_done for its record, then removes it. The
 * destructor sets m_stop, which wakes idle workers and cancels a file under way, then joins every
 * thread.
 */
#include "uExifPool.h"

#include "uExifStayOpen.h"

#include <algorithm>
#include <chrono>

namespace {

// 0 asks for one process per core; ExifProcessCount turns it into a real number.
std::atomic_int g_processes{0};
std::atomic_int g_keepMs{kDefaultExifKeepMs};

// How often a waiting Run looks at the cancel flag.
constexpr std::chrono::milliseconds kCancelSlice(50);

} // namespace

int ExifProcesses()
{
    return g_processes;
}

void SetExifProcesses(int count)
{
    // A negative count becomes 0, which means one per core.
    g_processes = std::max(0, count);
}

int ExifKeepMs()
{
    return g_keepMs;
}

void SetExifKeepMs(int ms)
{
    g_keepMs = std::max(0, ms);
}

int ExifProcessCount(int count)
{
    // ExifTool is busy on the processor: more processes than cores only take turns.
    if (count <= 0)
        count = QThread::idealThreadCount();
    // Example: count 0 on a 12-core machine gives idealThreadCount 12, clamped to 8; count 3 stays
    // 3.
    return std::clamp(count, 1, kMaxExifProcesses);
}

// The settings are resolved once, here; Serves resolves its arguments the same way so a kept pool
// can be compared with the one a new job would make.
TExifPool::TExifPool(const QString& program, int timeLimitMs, int processes, const std::atomic_bool* cancel)
    : m_program(program.isEmpty() ? ExifToolPath() : program),
      m_timeLimit(timeLimitMs > 0 ? timeLimitMs : ExifTimeLimit()),
      m_capacity(ExifProcessCount(processes > 0 ? processes : ExifProcesses())),
      m_cancel(cancel)
{
}

TExifPool::~TExifPool()
{
    {
        std::lock_guard lock(m_lock);
        m_stop = true;
        // A worker in the middle of a file holds its own shared_ptr to the record, so its result
        // lands in a record nobody reads.
        m_reads.clear();
    }
    m_wake.notify_all();
    // A worker busy on a file ends quickly because its TExifStayOpen uses m_stop as its cancel
    // flag and kills its process.
    for (const auto& w : m_workers)
        w->thread->wait();
}

void TExifPool::StartWorkerIfDue()
{
    // Callers hold m_lock. Example: 3 untaken reads and 2 idle workers start one more thread,
    // unless m_capacity threads already exist.
    const auto waiting = std::count_if(m_reads.begin(), m_reads.end(), [](const auto& r) { return !r->taken; });
    if (waiting <= m_idle || static_cast<int>(m_workers.size()) >= m_capacity)
        return;
    auto worker = std::make_unique<TWorker>();
    TWorker* const self = worker.get();
    worker->thread.reset(QThread::create([this, self] { Work(self); }));
    worker->thread->setObjectName(QStringLiteral("ExifTool"));
    // Counting it idle before it starts keeps a second call made at once from starting another
    // thread for the same read.
    ++m_idle;  // free from now on: it takes the first waiting read once it runs
    m_workers.push_back(std::move(worker));
    self->thread->start();
}

void TExifPool::Work(TWorker* self)
{
    // The process belongs to this thread: it is started, read and stopped here.
    TExifStayOpen exif(m_program, m_timeLimit);
    exif.SetCancel(&m_stop);
    std::unique_lock lock(m_lock);
    for (;;) {
        std::shared_ptr<TRead> read;
        // The predicate also picks the read to take; m_stop is checked first, so stopping wins
        // even when reads wait.
        m_wake.wait(lock, [&] {
            if (m_stop)
                return true;
            const auto it = std::find_if(m_reads.begin(), m_reads.end(), [](const auto& r) { return !r->taken; });
            if (it != m_reads.end())
                read = *it;
            return read != nullptr;
        });
        if (m_stop)
            break;
        read->taken = true;
        --m_idle;
        lock.unlock();
        QStringList lines;
        // The lock is released for the whole file so Ahead, Run and other workers go on meanwhile.
        const bool ok = exif.Run(read->file, lines);
        // Read after the run, so ProcessIds lists a worker only once it has served a file, and
        // shows 0 when its process is gone.
        self->pid = exif.ProcessId();
        lock.lock();
        read->ok = ok;
        // Filled in even when Drop or Clear already removed the record from the deque.
        read->lines = std::move(lines);
        read->done = true;
        ++m_idle;
        m_done.notify_all();
    }
    lock.unlock();
    self->pid = 0;
}

quint64 TExifPool::Ahead(const QString& file)
{
    std::lock_guard lock(m_lock);
    auto read = std::make_shared<TRead>();
    read->ticket = ++m_nextTicket;
    read->file = file;
    m_reads.push_back(read);
    StartWorkerIfDue();
    m_wake.notify_one();
    return read->ticket;
}

// Removes the record whether or not a worker has taken it.
void TExifPool::Drop(quint64 ticket)
{
    std::lock_guard lock(m_lock);
    // A read under way finishes into its own record, which nobody looks at.
    const auto it = std::find_if(m_reads.begin(), m_reads.end(), [ticket](const auto& r) { return r->ticket == ticket; });
    if (it != m_reads.end())
        m_reads.erase(it);
}

void TExifPool::Clear()
{
    std::lock_guard lock(m_lock);
    m_reads.clear();
}

bool TExifPool::Serves(const QString& program, int timeLimitMs, int processes) const
{
    return m_program == (program.isEmpty() ? ExifToolPath() : program) &&
           m_timeLimit == (timeLimitMs > 0 ? timeLimitMs : ExifTimeLimit()) &&
           m_capacity == ExifProcessCount(processes > 0 ? processes : ExifProcesses());
}

bool TExifPool::Run(const QString& file, QStringList& lines)
{
    if (m_program.isEmpty())
        return false;
    std::unique_lock lock(m_lock);
    ++m_runs;
    std::shared_ptr<TRead> read;
    // Matches the first record of this file even when already taken, so an announced read under
    // way is waited for, not repeated.
    const auto queued = std::find_if(m_reads.begin(), m_reads.end(), [&file](const auto& r) { return r->file == file; });
    if (queued != m_reads.end()) {
        read = *queued;
    } else {
        // Not announced: it is needed now, so it goes before every waiting read.
        read = std::make_shared<TRead>();
        read->ticket = ++m_nextTicket;
        read->file = file;
        const auto firstWaiting = std::find_if(m_reads.begin(), m_reads.end(), [](const auto& r) { return !r->taken; });
        // Goes behind the reads already taken and ahead of every untaken one, so the next free
        // worker takes it.
        m_reads.insert(firstWaiting, read);
        m_wake.notify_one();
    }
    StartWorkerIfDue();
    // Removal by pointer, since Drop or Clear may already have removed the record.
    const auto forget = [this, &read] {
        const auto it = std::find(m_reads.begin(), m_reads.end(), read);
        if (it != m_reads.end())
            m_reads.erase(it);
    };
    while (!read->done) {
        if (m_cancel && *m_cancel) {
            forget();
            return true;  // nobody wants the text any more: the lines stay
        }
        // Nothing notifies when the cancel flag changes, so the wait is cut in slices to look at
        // it every 50 ms.
        m_done.wait_for(lock, kCancelSlice);
    }
    forget();
    // A read that printed nothing (failed, killed, vanished file) keeps the lines.
    if (!read->lines.isEmpty())
        lines = read->lines;
    return read->ok;
}

int TExifPool::Pending() const
{
    std::lock_guard lock(m_lock);
    // A finished record still in the deque is not counted; one dropped while under way is not
    // counted either.
    return static_cast<int>(std::count_if(m_reads.begin(), m_reads.end(), [](const auto& r) { return !r->done; }));
}

std::vector<qint64> TExifPool::ProcessIds() const
{
    std::lock_guard lock(m_lock);
    std::vector<qint64> ids;
    for (const auto& w : m_workers)
        if (const qint64 pid = w->pid)
            ids.push_back(pid);
    return ids;
}
