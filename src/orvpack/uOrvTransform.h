#pragma once
// What the program's own transform elements share: the pads that take any caps, the
// pass-through set-up, the parameter flags of their properties and a debug line per
// property set. Each element still declares its own pads, properties and virtual
// methods in its class_init; these are only the pieces that are the same for all.
#include <gst/base/gstbasetransform.h>

// Read-write settings may change in any state; read-only values are copies.
constexpr GParamFlags kOrvSettingFlags =
    GParamFlags(G_PARAM_READWRITE | G_PARAM_STATIC_STRINGS | GST_PARAM_MUTABLE_PLAYING);
constexpr GParamFlags kOrvReadOnlyFlags = GParamFlags(G_PARAM_READABLE | G_PARAM_STATIC_STRINGS);

// An always "sink" and an always "src" pad template, both with any caps.
void OrvAddAnyCapsPads(GstElementClass* klass);

// In place and pass-through: a sample goes on as it came unless the element asks
// for a writable buffer later (gst_base_transform_set_passthrough(FALSE)).
void OrvInitPassThrough(GstBaseTransform* transform);

// Logs "name = value" in the element's category after a property was set.
void OrvLogPropertySet(GstDebugCategory* category, GObject* object, const GParamSpec* pspec,
                       const GValue* value);
