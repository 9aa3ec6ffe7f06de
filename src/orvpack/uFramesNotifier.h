#pragma once
// Pass-through element the video manager keeps among its extra filters: accepts any
// stream and hands every sample on unchanged. It has no settings; it counts what
// passed.
//
// Properties:
//   frames  guint64, read-only: samples passed since the stream started
#include <glib-object.h>

constexpr const char* kFramesNotifierFactory = "orvframesnotifier";

GType t_frames_notifier_get_type();
