/*
 * Builds a bin that wraps decodebin behind a sink ghost pad and a src ghost pad with no target, so
 * the bin can be linked before any decoder exists. Per-bin settings live in a TDecoderState that
 * is attached to the bin under a data key and freed with it. Both signal handlers find that state
 * through the bin. autoplug-select applies the veto and, for video, the hardware family filter,
 * and it records the decoder being tried. pad-added points the src ghost pad at the first suitable
 * decoded pad.
 */
#include "uDecoderBin.h"

#include <mutex>

namespace {

const char* const kStateKey = "orv-decoder-state";

// Values of decodebin's autoplug-select answer.
constexpr gint kAutoplugTry = 0;
// SKIP makes decodebin move on to the next factory; TRY lets it try the one offered.
constexpr gint kAutoplugSkip = 2;

struct TDecoderState {
    TDecoderKind kind = TDecoderKind::Any;
    int hwAccel = 0;
    TVetoFunc veto;
    GstPad* ghostSrc = nullptr;  // owned by the bin
    // Guards chosen, which streaming threads write and the caller reads.
    std::mutex mutex;
    QString chosen;
};

TDecoderState* StateOf(GstElement* bin)
{
    return bin ? static_cast<TDecoderState*>(g_object_get_data(G_OBJECT(bin), kStateKey)) : nullptr;
}

bool IsHardware(GstElementFactory* f)
{
    const gchar* klass = gst_element_factory_get_metadata(f, GST_ELEMENT_METADATA_KLASS);
    // A factory counts as hardware when its klass metadata contains the word Hardware.
    return klass && strstr(klass, "Hardware");
}

bool IsDecoder(GstElementFactory* f)
{
    return gst_element_factory_list_is_type(f, GST_ELEMENT_FACTORY_TYPE_DECODER);
}

gint OnAutoplugSelect(GstElement*, GstPad*, GstCaps*, GstElementFactory* factory, gpointer data)
{
    // data is the outer bin, not decodebin, because the state is attached to the bin.
    TDecoderState* st = StateOf(static_cast<GstElement*>(data));
    if (!st)
        return kAutoplugTry;
    if (st->veto && st->veto(factory))
        return kAutoplugSkip;
    if (st->kind == TDecoderKind::Video && !HWAccelAllows(factory, st->hwAccel))
        return kAutoplugSkip;
    if (IsDecoder(factory)) {
        std::lock_guard lock(st->mutex);
        // Holds the decoder last offered and not skipped; if a later one is plugged, its name
        // replaces this one.
        st->chosen = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory)));
    }
    return kAutoplugTry;
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    TDecoderState* st = StateOf(static_cast<GstElement*>(data));
    if (!st || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    // A non-null target means a stream already goes out of the bin.
    TPadRef current = TPadRef::Adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(st->ghostSrc)));
    if (current)
        return;  // one stream out; a second decoded stream is not ours to show
    if (st->kind != TDecoderKind::Any) {
        const TMajorType m = PadMajorType(pad);
        const TMajorType want = st->kind == TDecoderKind::Video ? TMajorType::Video : TMajorType::Audio;
        // A pad whose major type cannot be told (Any) is still taken.
        if (m != want && m != TMajorType::Any)
            return;
    }
    gst_ghost_pad_set_target(GST_GHOST_PAD(st->ghostSrc), pad);
}

} // namespace

bool HWAccelAllows(GstElementFactory* factory, int hwAccel)
{
    // Null and software factories pass in every mode.
    if (!factory || !IsHardware(factory))
        return true;
    return InHWAccelFamily(QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(factory))), hwAccel);
}

bool InHWAccelFamily(const QByteArray& name, int hwAccel)
{
    switch (hwAccel) {
    case 1:
        return name.startsWith("nv");
    case 2:
        return name.startsWith("qsv") || name.startsWith("msdk");
    case 3:
    case 4:
        return name.startsWith("va");
    case 6:
        return name.startsWith("v4l2sl");
    default:
        // Modes 0, 5 and any unlisted value allow no hardware family.
        return false;  // software decoders only
    }
}

TElementRef MakeDecoderBin(const QString& name, TDecoderKind kind, int hwAccel, TVetoFunc veto)
{
    if (!EnsureGstInit())
        return {};
    GstElement* dec = gst_element_factory_make("decodebin", "autoplug");
    if (!dec)
        return {};
    TElementRef bin = TElementRef::Adopt(gst_bin_new(name.toUtf8().constData()));
    gst_bin_add(GST_BIN(bin.get()), dec);
    TPadRef decSink = TPadRef::Adopt(gst_element_get_static_pad(dec, "sink"));
    GstPad* sink = gst_ghost_pad_new("sink", decSink.get());
    GstPad* src = gst_ghost_pad_new_no_target("src", GST_PAD_SRC);
    gst_element_add_pad(bin.get(), sink);
    gst_element_add_pad(bin.get(), src);
    auto* st = new TDecoderState;
    st->kind = kind;
    st->hwAccel = hwAccel;
    st->veto = std::move(veto);
    st->ghostSrc = src;
    // The destroy callback frees the state together with the bin.
    g_object_set_data_full(G_OBJECT(bin.get()), kStateKey, st,
                           [](gpointer p) { delete static_cast<TDecoderState*>(p); });
    // Both handlers get the bin and look the state up through StateOf.
    g_signal_connect(dec, "autoplug-select", G_CALLBACK(OnAutoplugSelect), bin.get());
    g_signal_connect(dec, "pad-added", G_CALLBACK(OnPadAdded), bin.get());
    return bin;
}

bool IsDecoderBin(GstElement* element)
{
    return StateOf(element) != nullptr;
}

QString DecoderBinChosenFactory(GstElement* bin)
{
    TDecoderState* st = StateOf(bin);
    if (!st)
        return {};
    std::lock_guard lock(st->mutex);
    return st->chosen;
}
