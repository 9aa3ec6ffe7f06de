/*
 * Builds the audio output bin when the renderer first needs it and controls its level.
 * VolumeToHundredthsDb maps the 0..10000 scale onto hundredths of a decibel and HundredthsDbToGain
 * turns those into the volume element's linear gain. The level is kept in m_db even before the bin
 * exists and is applied when MakeSink creates the volume element. A pad probe counts the buffers
 * entering the bin, and when autoaudiosink is used, a fallback to a fake sink is logged once per
 * process.
 */
#include "uAudioRenderer.h"

#include "uOrvPackLog.h"

#include <algorithm>
#include <cmath>

int VolumeToHundredthsDb(int v)
{
    v = std::clamp(v, 0, 10000);
    // ln(10001) × 1085.73 ≈ 10000, so the top of the scale lands on 0; for example 5000 gives
    // round(ln 5001 × 1085.73) = 9248, which yields -752.
    return int(std::lround(std::log(double(v) + 1.0) * 1085.73)) - 10000;
}

double HundredthsDbToGain(int hundredthsDb)
{
    if (hundredthsDb <= -10000)
        return 0.0;
    // Divide by 100 for decibels and by 20 for amplitude: -752 gives 10^(-0.376) ≈ 0.42, and 0
    // gives a gain of 1.0.
    return std::pow(10.0, double(hundredthsDb) / 2000.0);
}

namespace {

GstElement* MakeAudioBin(const QString& name, GstElement* output, GstElement** volume)
{
    *volume = nullptr;
    if (!EnsureGstInit())
        return nullptr;
    // The given output is used as is; otherwise autoaudiosink is created. If any element is
    // missing, the refs drop and the function returns null.
    TElementRef out = TElementRef::Adopt(output ? output : gst_element_factory_make("autoaudiosink", nullptr));
    TElementRef convert = TElementRef::Adopt(gst_element_factory_make("audioconvert", nullptr));
    TElementRef resample = TElementRef::Adopt(gst_element_factory_make("audioresample", nullptr));
    TElementRef vol = TElementRef::Adopt(gst_element_factory_make("volume", nullptr));
    if (!out || !convert || !resample || !vol) {
        qCWarning(lcOrvPack) << "audio output" << name << ": an element of the chain is missing";
        return nullptr;
    }
    GstElement* bin = gst_bin_new(name.toUtf8().constData());
    gst_bin_add_many(GST_BIN(bin), convert.get(), resample.get(), vol.get(), out.get(), nullptr);
    if (!gst_element_link_many(convert.get(), resample.get(), vol.get(), out.get(), nullptr)) {
        qCWarning(lcOrvPack) << "audio output" << name << ": the chain does not link";
        // The new bin is floating; sinking and then unreffing it destroys it along with the
        // elements added to it.
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    // A ghost "sink" pad on audioconvert lets the graph link the bin like any single element.
    GstPad* target = gst_element_get_static_pad(convert.get(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    *volume = vol.get();
    return bin;
}

} // namespace

TAudioRenderer::TAudioRenderer(const QString& rendererName, GstElement* output)
    : TMediaRenderer(TElementRef(), rendererName), m_output(TElementRef::Adopt(output))
{
    // Stores the top of the scale (0 hundredths of a dB) before any bin exists; MakeSink applies
    // it.
    SetVolume(10000);
}

void TAudioRenderer::MakeSink()
{
    GstElement* const outputElement = m_output.get();
    // The bin takes its own reference to the output.
    m_sink = TElementRef::Adopt(MakeAudioBin(RendererName(), outputElement ? GST_ELEMENT(gst_object_ref(outputElement)) : nullptr,
                                              &m_volume));
    m_output = TElementRef();
    if (!m_sink)
        return;
    GstPad* pad = gst_element_get_static_pad(m_sink.get(), "sink");
    // The probe on the ghost sink pad counts every buffer entering the bin, which is what
    // FramesDrawn reports.
    m_probe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_BUFFER, &TAudioRenderer::CountBuffer, this, nullptr);
    gst_object_unref(pad);
    // Only when autoaudiosink is in use: the first sink the bin yields is it, and its children
    // appear when it picks a device.
    if (!outputElement) {
        // autoaudiosink picks its device when it starts; it falls back to a fake sink
        // when there is none, which is worth one line in the log.
        GstIterator* it = gst_bin_iterate_sinks(GST_BIN(m_sink.get()));
        GValue item = G_VALUE_INIT;
        if (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
            GstElement* sink = GST_ELEMENT(g_value_get_object(&item));
            if (GST_IS_BIN(sink))
                g_signal_connect(sink, "element-added", G_CALLBACK(&TAudioRenderer::OnOutputChild), nullptr);
            g_value_unset(&item);
        }
        gst_iterator_free(it);
    }
    // Applies the level stored by earlier SetVolume calls, which could not reach a volume element
    // before now.
    g_object_set(m_volume, "volume", HundredthsDbToGain(m_db.load()), nullptr);
}

TAudioRenderer::~TAudioRenderer()
{
    if (m_sink) {
        GstPad* pad = gst_element_get_static_pad(m_sink.get(), "sink");
        // The probe is removed so that CountBuffer cannot run on a destroyed renderer.
        if (m_probe)
            gst_pad_remove_probe(pad, m_probe);
        gst_object_unref(pad);
    }
}

GstPadProbeReturn TAudioRenderer::CountBuffer(GstPad*, GstPadProbeInfo*, gpointer self)
{
    ++static_cast<TAudioRenderer*>(self)->m_buffers;
    return GST_PAD_PROBE_OK;
}

void TAudioRenderer::OnOutputChild(GstBin*, GstElement* child, gpointer)
{
    GstElementFactory* f = gst_element_get_factory(child);
    const char* factory = f ? GST_OBJECT_NAME(f) : "";
    if (qstrcmp(factory, "fakesink") != 0 && qstrcmp(factory, "fakeaudiosink") != 0)
        return;
    // Static and shared by all renderers: the warning appears once per process.
    static std::atomic_flag said = ATOMIC_FLAG_INIT;
    if (!said.test_and_set())
        qCWarning(lcOrvPack) << "no audio device found: the sound is dropped, the picture plays on";
}

void TAudioRenderer::SetVolume(int v)
{
    const int db = VolumeToHundredthsDb(v);
    // The level is always stored, and reaches the element only once the bin exists.
    m_db = db;
    if (m_volume)
        g_object_set(m_volume, "volume", HundredthsDbToGain(db), nullptr);
}

double TAudioRenderer::Gain() const
{
    // Called for its side effect of building the sink, so that m_volume exists before it is read.
    Renderer();
    double g = 0;
    if (m_volume)
        g_object_get(m_volume, "volume", &g, nullptr);
    return g;
}

void TAudioRenderer::SetGraph(TGrapheMan* graph)
{
    // The counter restarts only when the graph actually changes, so that FramesDrawn counts
    // buffers since this graph was attached.
    if (graph != Graph())
        m_buffers = 0;
    TMediaRenderer::SetGraph(graph);
}
