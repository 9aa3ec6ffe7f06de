/*
 * Decides whether a source pin carries a stream that can be decoded. StreamDecodable reads the
 * pin's negotiated caps, or its queryable caps when none are set yet. Raw video or audio is
 * accepted outright. Anything else is offered to each registered decoder factory in turn, and
 * AcceptsStream checks whether one of the factory's sink templates intersects the caps.
 */
#include "uDecodable.h"


namespace {

bool AcceptsStream(GstElementFactory* f, GstCaps* caps)
{
    for (const GList* t = gst_element_factory_get_static_pad_templates(f); t; t = t->next) {
        auto* tmpl = static_cast<GstStaticPadTemplate*>(t->data);
        if (tmpl->direction != GST_PAD_SINK)
            continue;
        GstCaps* accepted = gst_static_pad_template_get_caps(tmpl);
        // A template that accepts ANY is not taken as a match, since it would fit every stream.
        const bool fits = !gst_caps_is_any(accepted) && gst_caps_can_intersect(accepted, caps);
        gst_caps_unref(accepted);
        if (fits)
            return true;
    }
    return false;
}

} // namespace

bool StreamDecodable(GstPad* pin)
{
    if (!pin)
        return false;
    GstCaps* caps = gst_pad_get_current_caps(pin);
    if (!caps)
        caps = gst_pad_query_caps(pin, nullptr);
    if (!caps)
        return false;
    bool decodable = true;
    // ANY or empty caps tell nothing about the format, so they count as not decodable.
    if (!gst_caps_is_any(caps) && !gst_caps_is_empty(caps)) {
        // Only the first structure of the caps decides between raw and encoded.
        const GstStructure* s = gst_caps_get_structure(caps, 0);
        const char* name = gst_structure_get_name(s);
        if (!g_str_equal(name, "video/x-raw") && !g_str_equal(name, "audio/x-raw")) {
            // Private decoders are loaded into the registry too, so this covers them.
            // Auto-plugging bins take anything and decide nothing: they do not count.
            GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_NONE);
            decodable = false;
            for (GList* l = all; l && !decodable; l = l->next)
                decodable = AcceptsStream(GST_ELEMENT_FACTORY(l->data), caps);
            gst_plugin_feature_list_free(all);
        }
    } else {
        decodable = false;
    }
    gst_caps_unref(caps);
    return decodable;
}
