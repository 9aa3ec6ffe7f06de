#pragma once
// Pass-through element the video manager keeps among its extra filters: accepts any
// stream and hands every sample on unchanged.
#include <gst/base/gstbasetransform.h>

constexpr const char* kFramesNotifierFactory = "orvframesnotifier";

struct TFramesNotifier {
    GstBaseTransform parent;
};

struct TFramesNotifierClass {
    GstBaseTransformClass parent_class;
};

GType t_frames_notifier_get_type();
