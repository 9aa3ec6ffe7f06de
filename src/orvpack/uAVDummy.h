#pragma once
// Copying probe for audio and video streams: every sample goes out in a buffer of
// its own, with the same caps, time stamps and flags. It has no settings.
#include <glib-object.h>

constexpr const char* kAVDummyFactory = "orvavdummy";

GType t_avdummy_get_type();
