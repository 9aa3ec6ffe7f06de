#include "uAVDummy.h"

#include "uCapsConverter.h"
#include "uBufferMap.h"

#include <algorithm>
#include <cstring>

G_DEFINE_TYPE(TAVDummy, t_avdummy, GST_TYPE_BASE_TRANSFORM)

namespace {

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

bool IsAudioOrVideo(GstCaps* caps)
{
    TMediaType t;
    return MediaTypeFromCaps(caps, t) &&
           (t.majortype == mt::MEDIATYPE_Video || t.majortype == mt::MEDIATYPE_Audio);
}

gboolean AcceptCaps(GstBaseTransform* t, GstPadDirection dir, GstCaps* caps)
{
    return IsAudioOrVideo(caps) &&
           GST_BASE_TRANSFORM_CLASS(t_avdummy_parent_class)->accept_caps(t, dir, caps);
}

gboolean SetCaps(GstBaseTransform*, GstCaps* incaps, GstCaps* outcaps)
{
    return IsAudioOrVideo(incaps) && gst_caps_is_equal(incaps, outcaps);
}

gboolean TransformSize(GstBaseTransform*, GstPadDirection, GstCaps*, gsize size, GstCaps*,
                       gsize* othersize)
{
    *othersize = std::max<gsize>(size, 1);
    return TRUE;
}

GstFlowReturn Transform(GstBaseTransform* t, GstBuffer* in, GstBuffer* out)
{
    gsize copied = 0;
    {
        TBufferMap src(in, GST_MAP_READ);
        TBufferMap dst(out, GST_MAP_WRITE);
        if (!src.ok() || !dst.ok()) {
            GST_ELEMENT_ERROR(t, STREAM, FAILED, (nullptr), ("cannot map the sample"));
            return GST_FLOW_ERROR;
        }
        if (dst.size() < src.size()) {
            GST_ELEMENT_ERROR(t, RESOURCE, NO_SPACE_LEFT, (nullptr), ("output buffer too small"));
            return GST_FLOW_ERROR;
        }
        if (src.size() > 0)
            std::memcpy(dst.data(), src.data(), src.size());
        copied = src.size();
    }
    gst_buffer_set_size(out, gssize(copied));
    return GST_FLOW_OK;
}

} // namespace

static void t_avdummy_class_init(TAVDummyClass* klass)
{
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    gst_element_class_add_static_pad_template(ec, &sinkTemplate);
    gst_element_class_add_static_pad_template(ec, &srcTemplate);
    gst_element_class_set_static_metadata(ec, "Orvalis AVDummy", "Filter",
                                          "Copies audio and video samples", "Orvalis");
    bc->accept_caps = AcceptCaps;
    bc->set_caps = SetCaps;
    bc->transform_size = TransformSize;
    bc->transform = Transform;
    bc->passthrough_on_same_caps = FALSE;
}

static void t_avdummy_init(TAVDummy* self)
{
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), FALSE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), FALSE);
}
