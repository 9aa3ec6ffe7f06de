#pragma once
// In-place observer of a compressed video stream: describes it, analyses DV frames
// and MPEG-2 sequence headers on the fly, and posts the description (0x2403) and the
// frame duration (0x2421, only on change) to its targets; when asked, finds the
// recordings of a DV stream and posts their boundaries (0x240D). Built on TOrvNotifier
// (uOrvNotifier.h), which keeps the input type and wakes it per sample.
//
// Properties besides the base's format-reporting and format-target (settings are
// read on the streaming thread, so they may change at any time):
//   duration-reporting     bool     post frame durations
//   duration-target        guint64  window handle the frame durations go to
//   dv-type1-naming        bool     interleaved DV is named "DV type 1" (DV device sources)
//   date-tolerance         int      ms, 2000
//   confirmation-interval  int      ms, 1000
//   video-data             TVideoData, read-only: the current description
//   frame-data             TDVframeData, read-only: the current frame record
//   ring-index             int, read-only: last ring slot written, 1..48 (0 before)
//   confirmation-frames    int, read-only: confirmation interval in frames
//   scene-detection        bool     run the scene detector (uSaut.h) on DV frames
//   scene-target           guint64  window handle the scene boundaries (0x240D) go to
//   scene-tag              gint64   posted in WParam with each boundary: which chain found it
//   max-scene-length       int      ms, 0 (no maximum): a scene this long ends
// Action signal: TVideoData* get-ring-slot(int index), a copy of slot 1..48.
#include <glib-object.h>

constexpr const char* kVideoNotifierFactory = "orvvideonotifier";

GType t_video_notifier_get_type();
