#include "uFramesNotifier.h"

G_DEFINE_TYPE(TFramesNotifier, t_frames_notifier, GST_TYPE_BASE_TRANSFORM)

namespace {

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

GstFlowReturn TransformIp(GstBaseTransform*, GstBuffer*)
{
    return GST_FLOW_OK;
}

} // namespace

static void t_frames_notifier_class_init(TFramesNotifierClass* klass)
{
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    gst_element_class_add_static_pad_template(ec, &sinkTemplate);
    gst_element_class_add_static_pad_template(ec, &srcTemplate);
    gst_element_class_set_static_metadata(ec, "FramesNotifier de Orvalis", "Filter",
                                          "Passes every sample on unchanged", "Orvalis");
    bc->transform_ip = TransformIp;
    bc->passthrough_on_same_caps = TRUE;
}

static void t_frames_notifier_init(TFramesNotifier* self)
{
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}
