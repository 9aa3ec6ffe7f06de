#pragma once
// The build thread: turns the last requested file into a playback chain off the main
// thread, so the window stays responsive while a file opens.
//
// Threads. The loop runs here: it resets the build event, sends WM_BUILD_STARTING to
// the main window and waits for it (the main thread stops the graph), takes a copy of
// the requested path under the lock, runs the build (the graph manager's
// OpenMediaFile: GStreamer objects may be driven from this thread, and the graph
// manager marshals its own Qt side, the navigation reset, to the main thread), clears
// the copy and sends WM_BUILD_FINISHED, again waiting while the main thread takes the
// new graph over. Widgets, actions and Qt signals are touched only by the handlers of
// those two messages, on the main thread. The event is manual-reset and reset at the
// top of each round, so requests made during a build merge into one more build of
// the last requested path.
#include "platform/uMessages.h"

#include <QMutex>
#include <QString>
#include <QThread>
#include <QWaitCondition>
#include <atomic>
#include <functional>

// A manual-reset event: stays signalled until reset.
class TBuildEvent {
public:
    void Set();
    void Reset();
    // Waits until signalled (or the time is up, ms < 0: forever); true when signalled.
    bool Wait(int ms = -1);
    bool IsSet() const;

private:
    mutable QMutex m_mutex;
    QWaitCondition m_cond;
    bool m_set = false;
};

class TBuildThread : public QThread {
    Q_OBJECT
public:
    // target: the main window's message window; build: runs on this thread with the
    // working copy of the path and returns the result code.
    TBuildThread(HWND target, std::function<int(const QString& path)> build, QObject* parent = nullptr);
    ~TBuildThread() override;

    // The requested file (main thread). It stays set: every signal rebuilds it.
    void SetPath(const QString& path);
    QString Path() const;
    // The copy the running build works on; empty between builds.
    QString WorkingCopy() const;
    // A round runs: from its start message until its finish message was handled.
    bool Building() const;
    int Result() const { return m_result.load(); }
    // Builds done since the start (for tests and benchmarks).
    int Builds() const { return m_builds.load(); }

    // Wakes the loop for one more build.
    void Signal() { m_event.Set(); }
    TBuildEvent& Event() { return m_event; }

    // Requests the stop, wakes the loop and waits for it. pump runs on the waiting
    // (main) thread between short waits, so that a build blocked on the main thread
    // can finish; it may be empty when the main thread owes the build nothing.
    void Stop(const std::function<void()>& pump);
    // Waits until no build runs (pump as for Stop); false when the time ran out.
    bool WaitIdle(int ms, const std::function<void()>& pump);

protected:
    void run() override;

private:
    HWND m_target;
    std::function<int(const QString&)> m_build;
    mutable QMutex m_lock;
    QString m_path;  // written by the main thread, read under the lock
    QString m_copy;
    bool m_busy = false;  // a round runs, from its start message to its finish message
    std::atomic<int> m_result{0};
    std::atomic<int> m_builds{0};
    std::atomic<bool> m_stop{false};
    TBuildEvent m_event;
};
