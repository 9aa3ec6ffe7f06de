#pragma once
// GStreamer's start (reading its plugin registry, loading the first plugins) is the
// costliest single step of the program's start. Run beside the window's building, it
// slows it (library loads take turns), so it runs on a thread of its own once the
// window is painted; whoever needs GStreamer before simply starts it (EnsureGstInit
// runs once) or waits for it.
#include <thread>

class TMediaStart {
public:
    TMediaStart() = default;
    ~TMediaStart();  // waits for the start to end
    TMediaStart(const TMediaStart&) = delete;
    TMediaStart& operator=(const TMediaStart&) = delete;

    // Starts the thread; later calls do nothing.
    void Start();

private:
    std::thread m_thread;
};
