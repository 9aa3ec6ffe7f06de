#include "uMediaStart.h"

#include "orvpack/uMediaPlatform.h"
#include "orvpack/uOrvElements.h"

#include <system_error>

namespace {

// The plugins of the elements the window makes as it is built, and of those every
// file's chain starts with. Loading a plugin is a library load: done here, on the
// start's own thread, it is off the window's way.
constexpr const char* kEarlyFactories[] = {
    "appsink", "autoaudiosink", "audioconvert", "audioresample", "volume", "fakesink",
    "filesrc", "parsebin", "decodebin", "queue", "videoconvert",
};

void StartMedia()
{
    if (!EnsureGstInit())
        return;
    RegisterOrvElements();
    for (const char* name : kEarlyFactories) {
        GstElementFactory* factory = gst_element_factory_find(name);
        if (!factory)
            continue;  // missing: the code that needs it says so
        if (GstPluginFeature* loaded = gst_plugin_feature_load(GST_PLUGIN_FEATURE(factory)))
            gst_object_unref(loaded);
        gst_object_unref(factory);
    }
}

} // namespace

void TMediaStart::Start()
{
    if (m_thread.joinable())
        return;
    try {
        m_thread = std::thread(StartMedia);
    } catch (const std::system_error&) {
        // No thread to spare: GStreamer starts when it is first needed instead.
    }
}

TMediaStart::~TMediaStart()
{
    if (m_thread.joinable())
        m_thread.join();
}
