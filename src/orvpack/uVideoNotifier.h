#pragma once
// In-place observer of a compressed video stream: describes it, analyses DV frames
// and MPEG-2 sequence headers on the fly, and posts the description (0x2403) and the
// frame duration (0x2421, only on change) to its targets.
#include "platform/uMessages.h"
#include "uDVFrame.h"
#include "uVideoData.h"

#include <gst/base/gstbasetransform.h>

constexpr const char* kVideoNotifierFactory = "orvvideonotifier";
constexpr int kNotifierRingSize = 48;

struct TVideoNotifierPrivate;

struct TVideoNotifier {
    GstBaseTransform parent;
    TVideoNotifierPrivate* d;  // owned, freed in finalize

    // The checked cast; nullptr when the element is not a video notifier.
    static TVideoNotifier* From(GstElement* element);

    // Also marks the filter active: an inactive one passes samples without a look.
    void SetFormatReporting(bool on);
    void SetFormatTarget(HWND window);
    void SetDurationReporting(bool on);
    void SetDurationTarget(HWND window);
    void SetDVType1Naming(bool on);
    void SetDateTolerance(int ms);
    void SetConfirmationInterval(int ms);

    // Copies taken under the lock, safe from any thread.
    TVideoData CurrentVideoData() const;
    TDVframeData CurrentFrameData() const;
    TVideoData RingSlot(int index) const;  // 1..48
    int RingIndex() const;
    int ConfirmationFrames() const;
};

struct TVideoNotifierClass {
    GstBaseTransformClass parent_class;
};

GType t_video_notifier_get_type();
