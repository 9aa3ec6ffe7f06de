#pragma once
// Copying probe for audio and video streams: every sample goes out in a buffer of
// its own, with the same caps, time stamps and flags.
#include <gst/base/gstbasetransform.h>

constexpr const char* kAVDummyFactory = "orvavdummy";

struct TAVDummy {
    GstBaseTransform parent;
};

struct TAVDummyClass {
    GstBaseTransformClass parent_class;
};

GType t_avdummy_get_type();
