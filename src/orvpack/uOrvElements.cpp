/*
 * Keeps the table of the program's own elements and serves it three ways: as a span, as a one-time
 * registration with GStreamer, and as a lookup from identifier to factory name.
 */
#include "uOrvElements.h"

#include "uAVDummy.h"
#include "uAudioNotifier.h"
#include "uMediaPlatform.h"
#include "uFramesNotifier.h"
#include "uResampler.h"
#include "uVideoNotifier.h"

#include <gst/gst.h>

#include <mutex>

namespace {

const TOrvElement kElements[] = {
    {"{B5876E86-32D4-4CAD-B3B7-772BF0966F73}", kVideoNotifierFactory, t_video_notifier_get_type},
    {"{EEB59708-9EEF-4CBB-A5FA-F1B0C67F72FB}", kAudioNotifierFactory, t_audio_notifier_get_type},
    {"{83036780-D1E1-49D3-8CE7-77DA63D25D8F}", kAVDummyFactory, t_avdummy_get_type},
    {"{18BC11A5-B646-438D-A837-755D0EEDE20E}", kResamplerFactory, t_resampler_get_type},
    {"{5104DD25-61F8-458D-AD1D-FCCF8BA18B60}", kFramesNotifierFactory, t_frames_notifier_get_type},
};

} // namespace

std::span<const TOrvElement> OrvElements()
{
    return kElements;
}

bool RegisterOrvElements()
{
    static std::once_flag once;
    static bool ok = false;
    // ok is and-ed after each call, so every row is registered even when an earlier one fails; a
    // failed start leaves ok false for every later call.
    std::call_once(once, [] {
        // Waits for a start running on another thread rather than finding it unfinished.
        if (!EnsureGstInit())
            return;
        ok = true;
        // Rank none: auto-plugging must never pick one of ours on its own.
        for (const TOrvElement& e : kElements)
            ok = gst_element_register(nullptr, e.Factory, GST_RANK_NONE, e.Type()) && ok;
    });
    return ok;
}

QString FactoryForClsid(const QString& clsid)
{
    // Upper-casing lets a lower-case identifier match the table; the braces must still be there.
    const QString wanted = clsid.toUpper();
    for (const TOrvElement& e : kElements)
        if (wanted == QLatin1String(e.Clsid))
            return QString::fromLatin1(e.Factory);
    return {};
}
