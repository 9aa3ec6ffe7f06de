/*
 * Implements the manual-reset event and the build thread's loop, its stop and its idle wait. The
 * event is a flag and a wait condition under one mutex. The loop resets it at the top of each
 * round, so any signal made during a build wakes exactly one further round. Stop and WaitIdle poll
 * from the calling thread and run a pump between polls, because the loop's messages wait on the
 * main thread.
 */
#include "uBuildThread.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>

void TBuildEvent::Set()
{
    QMutexLocker lock(&m_mutex);
    m_set = true;
    m_cond.wakeAll();
}

void TBuildEvent::Reset()
{
    QMutexLocker lock(&m_mutex);
    m_set = false;
}

bool TBuildEvent::Wait(int ms)
{
    QMutexLocker lock(&m_mutex);
    // A negative ms waits forever. The loop checks m_set again after each wake-up, so a spurious
    // wake-up does not end the wait. On timeout, the flag is returned as it then stands.
    const QDeadlineTimer deadline = ms < 0 ? QDeadlineTimer(QDeadlineTimer::Forever) : QDeadlineTimer(ms);
    while (!m_set)
        if (!m_cond.wait(&m_mutex, deadline))
            break;
    return m_set;
}

bool TBuildEvent::IsSet() const
{
    QMutexLocker lock(&m_mutex);
    return m_set;
}

// ---------------------------------------------------------------------------

TBuildThread::TBuildThread(HWND target, std::function<int(const QString&)> build, QObject* parent)
    : QThread(parent), m_target(target), m_build(std::move(build))
{
    setObjectName(QStringLiteral("TBuildThread"));
    // The thread starts inside the constructor, which is why m_target and m_build are set in the
    // initialiser list before run can read them.
    start(QThread::TimeCriticalPriority);
}

TBuildThread::~TBuildThread()
{
    Stop({});
}

void TBuildThread::SetPath(const QString& path)
{
    QMutexLocker lock(&m_lock);
    m_path = path;
}

QString TBuildThread::Path() const
{
    QMutexLocker lock(&m_lock);
    return m_path;
}

QString TBuildThread::WorkingCopy() const
{
    QMutexLocker lock(&m_lock);
    return m_copy;
}

bool TBuildThread::Building() const
{
    QMutexLocker lock(&m_lock);
    return m_busy;
}

void TBuildThread::run()
{
    while (!m_stop.load()) {
        bool round = false;
        {
            QMutexLocker lock(&m_lock);
            m_event.Reset();
            // m_busy is set under the same lock as the reset, so WaitIdle never sees a moment with
            // no round and no pending signal between the two.
            round = m_busy = !m_path.isEmpty();
        }
        if (round) {
            TMessage starting;
            starting.Msg = WM_BUILD_STARTING;
            SendMessage(m_target, starting);
            QString copy;
            {
                QMutexLocker lock(&m_lock);
                m_copy = m_path;
                copy = m_copy;
            }
            // A clear between the request and now leaves nothing to build.
            const int result = copy.isEmpty() || m_stop.load() ? 4 : m_build(copy);
            m_result = result;
            {
                QMutexLocker lock(&m_lock);
                m_copy.clear();
            }
            ++m_builds;
            TMessage finished;
            finished.Msg = WM_BUILD_FINISHED;
            finished.WParam = result;
            SendMessage(m_target, finished);
            QMutexLocker lock(&m_lock);
            // Busy is cleared only after the finish message returns, so Building stays true while
            // the main thread takes the new graph over.
            m_busy = false;
        }
        if (m_stop.load())
            break;
        m_event.Wait();
    }
}

void TBuildThread::Stop(const std::function<void()>& pump)
{
    m_stop = true;
    m_event.Set();
    // The loop waits for the thread in 10 ms slices and runs the pump between them.
    while (!wait(QDeadlineTimer(10)))
        if (pump)
            pump();
}

bool TBuildThread::WaitIdle(int ms, const std::function<void()>& pump)
{
    QElapsedTimer t;
    t.start();
    // Idle: no round running and no request waiting for its round.
    const auto busy = [this] {
        QMutexLocker lock(&m_lock);
        // The thread counts as busy while a round runs, or while a signal is pending with a path
        // set, the thread still running and no stop requested.
        return m_busy || (m_event.IsSet() && !m_path.isEmpty() && !m_stop.load() && isRunning());
    };
    while (busy()) {
        if (t.elapsed() > ms)
            return false;
        if (pump)
            pump();
        QThread::msleep(2);
    }
    return true;
}
