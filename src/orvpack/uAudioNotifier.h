#pragma once
// In-place observer of an audio stream: describes its WAVEFORMATEX and posts the
// description (0x2404 with WParam 3, then 9) to its target.
#include "platform/uMessages.h"
#include "uAudioData.h"

#include <gst/base/gstbasetransform.h>

constexpr const char* kAudioNotifierFactory = "orvaudionotifier";

struct TAudioNotifierPrivate;

struct TAudioNotifier {
    GstBaseTransform parent;
    TAudioNotifierPrivate* d;  // owned, freed in finalize

    static TAudioNotifier* From(GstElement* element);

    // Also marks the filter active.
    void SetReporting(bool on);
    void SetReportTarget(HWND window);
    // Set by an audio source on a DV device: 32000 Hz counts as 12 bits.
    void SetDV(bool on);

    TAudioData CurrentAudioData() const;
    TAudioData RingSlot(int index) const;  // 1..48
    int RingIndex() const;
    int SegmentFirstRingIndex() const;  // 0 before any segment
};

struct TAudioNotifierClass {
    GstBaseTransformClass parent_class;
};

GType t_audio_notifier_get_type();
