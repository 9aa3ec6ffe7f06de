#pragma once
// Several persistent ExifTools reading files side by side for a listing job. The
// listing announces the files it will need (Ahead) in its own order; free processes
// take them in that order, and the listing takes each text back (Run) when it reaches
// the file, so records are still written one by one in listing order.
#include "uExif.h"

#include <QThread>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <vector>

// Number of processes a pool starts: 0 (the default) means one per core.
int ExifProcesses();
void SetExifProcesses(int count);
// The number a pool asked for count processes really starts: at least 1, one per
// core for 0, never more than kMaxExifProcesses.
constexpr int kMaxExifProcesses = 8;
int ExifProcessCount(int count);
// How long a listing worker keeps its ExifTools for the next job once one ended; 0
// stops them with each job. Perl and ExifTool's modules take a tenth of a second or more
// to load, per process, which a user listing folder after folder would pay each time.
constexpr int kDefaultExifKeepMs = 60000;
int ExifKeepMs();
void SetExifKeepMs(int ms);

// Used from one thread (the listing worker); each process runs on a thread of its
// own, started with the first file it is given. Every file gets the text a lone
// TExifStayOpen would give it, failures included: a process that dies or runs out of
// time on a file is replaced, the file is read again by a fresh process, and it keeps
// its previous lines only when that fails too.
class TExifPool : public TExifRunner {
public:
    // Empty program: the configured ExifToolPath(). processes: as SetExifProcesses.
    // cancel: when it becomes true, Run stops waiting and keeps the lines.
    explicit TExifPool(const QString& program = QString(), int timeLimitMs = 0, int processes = 0,
                       const std::atomic_bool* cancel = nullptr);
    ~TExifPool() override;  // stops every process, at once for one in the middle of a file
    TExifPool(const TExifPool&) = delete;
    TExifPool& operator=(const TExifPool&) = delete;

    // Queues a read of file behind the others; returns its ticket.
    quint64 Ahead(const QString& file);
    // Forgets a queued read that will not be used (its result, if any, is dropped).
    void Drop(quint64 ticket);
    // Forgets every queued read, for a pool kept for another job; a read under way
    // finishes for nobody.
    void Clear();
    // Whether the pool is the one TExifPool(program, timeLimitMs, processes) would make now.
    bool Serves(const QString& program, int timeLimitMs, int processes) const;
    // The text of file: the oldest queued read of it, else a read made now, before the
    // queued ones. Returns true when a program is configured.
    bool Run(const QString& file, QStringList& lines) override;

    // Reads asked through Run since the pool was made.
    quint64 Runs() const { return m_runs; }
    // Reads queued or under way.
    int Pending() const;
    // Most processes the pool runs at once.
    int Capacity() const { return m_capacity; }
    // Process ids of the ExifTools running now.
    std::vector<qint64> ProcessIds() const;

private:
    struct TRead {
        quint64 ticket = 0;
        QString file;
        bool taken = false;
        bool done = false;
        bool ok = false;
        QStringList lines;
    };
    struct TWorker {
        std::unique_ptr<QThread> thread;
        std::atomic<qint64> pid{0};
    };
    // Starts one more process thread when reads wait and every thread is busy.
    void StartWorkerIfDue();
    void Work(TWorker* self);

    const QString m_program;
    const int m_timeLimit;
    const int m_capacity;
    const std::atomic_bool* m_cancel;
    mutable std::mutex m_lock;
    std::condition_variable m_wake;  // a read was queued, or the pool stops
    std::condition_variable m_done;  // a read finished
    std::deque<std::shared_ptr<TRead>> m_reads;  // in the order processes take them
    std::vector<std::unique_ptr<TWorker>> m_workers;
    int m_idle = 0;
    quint64 m_nextTicket = 0;
    quint64 m_runs = 0;
    std::atomic_bool m_stop{false};
};
