/*
 * GStreamer base-transform element that copies each audio or video sample into a separate output
 * buffer. Caps are accepted only when they map to an audio or video media type, and input and
 * output caps must be equal. TransformSize asks for an output buffer at least as large as the
 * input; Transform copies the bytes and trims the output to the copied size. Passthrough and
 * in-place mode are switched off, in class init and in instance init, so that samples take the
 * copy path.
 */
#include "uAVDummy.h"

#include "uBufferMap.h"
#include "uCapsConverter.h"
#include "uOrvTransform.h"

#include <algorithm>
#include <cstring>

GST_DEBUG_CATEGORY_STATIC(orv_avdummy_debug);
#define GST_CAT_DEFAULT orv_avdummy_debug

// The instance adds no fields to its parent; the element has no state of its own.
struct TAVDummy {
    GstBaseTransform parent;
};

struct TAVDummyClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(TAVDummy, t_avdummy, GST_TYPE_BASE_TRANSFORM)

namespace {

// Caps that MediaTypeFromCaps cannot convert count as neither audio nor video.
bool IsAudioOrVideo(GstCaps* caps)
{
    TMediaType t;
    return MediaTypeFromCaps(caps, t) &&
           (t.majortype == mt::MEDIATYPE_Video || t.majortype == mt::MEDIATYPE_Audio);
}

gboolean AcceptCaps(GstBaseTransform* t, GstPadDirection dir, GstCaps* caps)
{
    if (!IsAudioOrVideo(caps)) {
        GST_DEBUG_OBJECT(t, "refused %" GST_PTR_FORMAT ": neither audio nor video", caps);
        return FALSE;
    }
    // The media-type check comes first; the parent's own caps check runs only for audio or video.
    return GST_BASE_TRANSFORM_CLASS(t_avdummy_parent_class)->accept_caps(t, dir, caps);
}

gboolean SetCaps(GstBaseTransform* t, GstCaps* incaps, GstCaps* outcaps)
{
    // Equal caps are required, because the element copies bytes and converts nothing.
    const bool ok = IsAudioOrVideo(incaps) && gst_caps_is_equal(incaps, outcaps);
    GST_DEBUG_OBJECT(t, "caps %s: %" GST_PTR_FORMAT, ok ? "set" : "refused", incaps);
    return ok;
}

// The output is the input size, but at least 1 byte: 4096 gives 4096, and 0 gives 1.
gboolean TransformSize(GstBaseTransform*, GstPadDirection, GstCaps*, gsize size, GstCaps*, gsize* othersize)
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
        // Checks the output size, since the output buffer comes from downstream allocation.
        if (dst.size() < src.size()) {
            GST_ELEMENT_ERROR(t, RESOURCE, NO_SPACE_LEFT, (nullptr), ("output buffer too small"));
            return GST_FLOW_ERROR;
        }
        // The copy is skipped for an empty sample.
        if (src.size() > 0)
            std::memcpy(dst.data(), src.data(), src.size());
        copied = src.size();
    }
    // The output is trimmed to the copied size, so the 1-byte buffer given to an empty input ends
    // with size 0.
    gst_buffer_set_size(out, gssize(copied));
    GST_LOG_OBJECT(t, "copied %" G_GSIZE_FORMAT " bytes", copied);
    return GST_FLOW_OK;
}

} // namespace

static void t_avdummy_class_init(TAVDummyClass* klass)
{
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    GST_DEBUG_CATEGORY_INIT(orv_avdummy_debug, kAVDummyFactory, 0, "Orvalis AVDummy");

    OrvAddAnyCapsPads(ec);
    gst_element_class_set_static_metadata(ec, "Orvalis AVDummy", "Filter", "Copies audio and video samples",
                                          "Orvalis");
    bc->accept_caps = AcceptCaps;
    bc->set_caps = SetCaps;
    bc->transform_size = TransformSize;
    bc->transform = Transform;
    // With this flag FALSE, equal caps do not switch the element to passthrough, so Transform
    // still runs.
    bc->passthrough_on_same_caps = FALSE;
}

static void t_avdummy_init(TAVDummy* self)
{
    // Not in place: each sample gets its own output buffer instead of being reused.
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), FALSE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), FALSE);
}
