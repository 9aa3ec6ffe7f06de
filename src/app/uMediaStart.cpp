#include "uMediaStart.h"

#include "orvpack/uMediaPlatform.h"

#include <system_error>

TMediaStart::TMediaStart()
{
    try {
        m_thread = std::thread([] { EnsureGstInit(); });
    } catch (const std::system_error&) {
        // No thread to spare: GStreamer starts when it is first needed instead.
    }
}

TMediaStart::~TMediaStart()
{
    if (m_thread.joinable())
        m_thread.join();
}
