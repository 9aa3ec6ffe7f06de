#pragma once
// GStreamer's start (reading its plugin registry) is the costliest single step of the
// program's start. It runs on a thread of its own while the window is being built;
// whoever needs GStreamer first simply waits for it (EnsureGstInit runs once).
#include <thread>

class TMediaStart {
public:
    TMediaStart();
    ~TMediaStart();  // waits for the start to end
    TMediaStart(const TMediaStart&) = delete;
    TMediaStart& operator=(const TMediaStart&) = delete;

private:
    std::thread m_thread;
};
