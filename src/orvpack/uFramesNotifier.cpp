/*
 * Counts the buffers that pass a GStreamer base-transform element, which hands each buffer on
 * unchanged, and exposes the count as the read-only "frames" property. The count is an atomic: the
 * streaming thread increments it in TransformIp, and GetProperty reads it from any thread. Start
 * sets it back to zero each time the element starts, and Stop logs the total. Class init installs
 * these callbacks, the property and the pads, and instance init constructs the atomic in place.
 */
#include "uFramesNotifier.h"

#include "uOrvTransform.h"

#include <atomic>
#include <new>

GST_DEBUG_CATEGORY_STATIC(orv_frames_notifier_debug);
#define GST_CAT_DEFAULT orv_frames_notifier_debug

enum {
    PROP_0,
    PROP_FRAMES,
};

struct TFramesNotifier {
    GstBaseTransform parent;
    std::atomic<guint64> frames;  // counted on the streaming thread, read from any; built in init
};

struct TFramesNotifierClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(TFramesNotifier, t_frames_notifier, GST_TYPE_BASE_TRANSFORM)

namespace {

// Instances of this type begin with the base transform, so the cast only changes the view of the
// same object.
TFramesNotifier* Self(gpointer object)
{
    return reinterpret_cast<TFramesNotifier*>(object);
}

gboolean Start(GstBaseTransform* t)
{
    // Reset at each start, so a restarted stream counts from zero again.
    Self(t)->frames = 0;
    return TRUE;
}

gboolean Stop(GstBaseTransform* t)
{
    GST_DEBUG_OBJECT(t, "%" G_GUINT64_FORMAT " frames passed", guint64(Self(t)->frames));
    return TRUE;
}

GstFlowReturn TransformIp(GstBaseTransform* t, GstBuffer* buf)
{
    // The pre-increment returns the new count, so the first buffer is logged as frame 1.
    const guint64 n = ++Self(t)->frames;
    GST_LOG_OBJECT(t, "frame %" G_GUINT64_FORMAT " counted, pts %" GST_TIME_FORMAT, n,
                   GST_TIME_ARGS(GST_BUFFER_PTS(buf)));
    return GST_FLOW_OK;
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    if (id == PROP_FRAMES)
        g_value_set_uint64(value, Self(object)->frames);
    else
        G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec);
}

} // namespace

static void t_frames_notifier_class_init(TFramesNotifierClass* klass)
{
    GObjectClass* oc = G_OBJECT_CLASS(klass);
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    GST_DEBUG_CATEGORY_INIT(orv_frames_notifier_debug, kFramesNotifierFactory, 0, "FramesNotifier de Orvalis");

    oc->get_property = GetProperty;
    g_object_class_install_property(
        oc, PROP_FRAMES,
        g_param_spec_uint64("frames", "Frames", "Samples passed since the stream started", 0, G_MAXUINT64, 0,
                            kOrvReadOnlyFlags));

    OrvAddAnyCapsPads(ec);
    gst_element_class_set_static_metadata(ec, "FramesNotifier de Orvalis", "Filter",
                                          "Passes every sample on unchanged", "Orvalis");
    bc->start = Start;
    bc->stop = Stop;
    bc->transform_ip = TransformIp;
    bc->passthrough_on_same_caps = TRUE;
}

static void t_frames_notifier_init(TFramesNotifier* self)
{
    // GObject allocates the instance without running C++ constructors, so placement new builds the
    // atomic before any callback uses it.
    new (&self->frames) std::atomic<guint64>(0);
    OrvInitPassThrough(GST_BASE_TRANSFORM(self));
}
