#pragma once
// The description and frame records as GLib boxed types, so our elements hand them
// out as properties ("video-data", "audio-data", "frame-data") and through their
// "get-ring-slot" action signal. A boxed record is a heap copy freed with delete.
#include "uAudioData.h"
#include "uDVFrame.h"
#include "uVideoData.h"

#include <glib-object.h>

#include <memory>

GType orv_video_data_get_type();
GType orv_audio_data_get_type();
GType orv_dv_frame_data_get_type();

// A copy of a record property of an element; an empty record when it gives none.
template <typename T>
T GetRecordProperty(gpointer element, const char* name)
{
    T* boxed = nullptr;
    g_object_get(element, name, &boxed, nullptr);
    const std::unique_ptr<T> owned(boxed);
    return owned ? *owned : T{};
}

// A copy of slot index (1..48) of a notifier's report ring; empty outside the ring.
template <typename T>
T RingSlotRecord(gpointer notifier, int index)
{
    T* boxed = nullptr;
    g_signal_emit_by_name(notifier, "get-ring-slot", index, &boxed);
    const std::unique_ptr<T> owned(boxed);
    return owned ? *owned : T{};
}
