/*
 * Holds the helpers the program's transform elements share: any-caps pad templates, the in-place
 * pass-through start and a debug line per property set.
 */
#include "uOrvTransform.h"

namespace {

// Static templates, so one pair serves every element class that adds them.
GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

} // namespace

void OrvAddAnyCapsPads(GstElementClass* klass)
{
    gst_element_class_add_static_pad_template(klass, &sinkTemplate);
    gst_element_class_add_static_pad_template(klass, &srcTemplate);
}

void OrvInitPassThrough(GstBaseTransform* transform)
{
    gst_base_transform_set_in_place(transform, TRUE);
    gst_base_transform_set_passthrough(transform, TRUE);
}

void OrvLogPropertySet(GstDebugCategory* category, GObject* object, const GParamSpec* pspec,
                       const GValue* value)
{
    // Checked first so the value text is only built and freed when a debug line would be kept.
    if (gst_debug_category_get_threshold(category) < GST_LEVEL_DEBUG)
        return;
    gchar* text = g_strdup_value_contents(value);
    GST_CAT_DEBUG_OBJECT(category, object, "%s = %s", g_param_spec_get_name(const_cast<GParamSpec*>(pspec)), text);
    g_free(text);
}
