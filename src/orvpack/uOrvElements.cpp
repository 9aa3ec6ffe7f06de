#include "uOrvElements.h"

#include "uAVDummy.h"
#include "uAudioNotifier.h"
#include "uFramesNotifier.h"
#include "uResampler.h"
#include "uVideoNotifier.h"

#include <mutex>

bool RegisterOrvElements()
{
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        if (!gst_is_initialized())
            return;
        // Rank none: auto-plugging must never pick an observer on its own.
        ok = gst_element_register(nullptr, kVideoNotifierFactory, GST_RANK_NONE, t_video_notifier_get_type()) &&
             gst_element_register(nullptr, kAudioNotifierFactory, GST_RANK_NONE, t_audio_notifier_get_type()) &&
             gst_element_register(nullptr, kAVDummyFactory, GST_RANK_NONE, t_avdummy_get_type()) &&
             gst_element_register(nullptr, kResamplerFactory, GST_RANK_NONE, t_resampler_get_type()) &&
             gst_element_register(nullptr, kFramesNotifierFactory, GST_RANK_NONE, t_frames_notifier_get_type());
    });
    return ok;
}

QString FactoryForClsid(const QString& clsid)
{
    const QString c = clsid.toUpper();
    if (c == kClsidVideoNotifier) return QString::fromLatin1(kVideoNotifierFactory);
    if (c == kClsidAudioNotifier) return QString::fromLatin1(kAudioNotifierFactory);
    if (c == kClsidAVDummy) return QString::fromLatin1(kAVDummyFactory);
    if (c == kClsidResampler) return QString::fromLatin1(kResamplerFactory);
    if (c == kClsidFramesNotifier) return QString::fromLatin1(kFramesNotifierFactory);
    return {};
}
