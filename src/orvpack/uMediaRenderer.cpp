/*
 * Keeps a renderer's sink element and moves it between graph managers. Renderer() builds the
 * element lazily, once. SetGraph and the destructor first tell the old manager the renderer is
 * gone and take the element out of its graph, and SetGraph then adds it to the new graph under the
 * renderer's name. The headless variant wraps a fakesink whose handoff callbacks update atomic
 * counters, and SetGraph resets those counters when the graph really changes.
 */
#include "uMediaRenderer.h"

#include "uGrapheMan.h"

int64_t BufferStreamTime(GstBuffer* buffer, const GstSegment* segment)
{
    if (!buffer || !GST_BUFFER_PTS_IS_VALID(buffer))
        return -1;
    GstClockTime t = GST_BUFFER_PTS(buffer);
    // Only a time-format segment can map the stamp; otherwise, or when the mapping is invalid (a
    // stamp outside the segment), the raw PTS is converted as it is.
    if (segment && segment->format == GST_FORMAT_TIME) {
        const GstClockTime st = gst_segment_to_stream_time(segment, GST_FORMAT_TIME, t);
        if (GST_CLOCK_TIME_IS_VALID(st))
            t = st;
    }
    return ToMediaTime(gint64(t));
}

TMediaRenderer::TMediaRenderer(TElementRef sink, const QString& rendererName)
    : m_sink(std::move(sink)), m_name(rendererName)
{
}

TMediaRenderer::~TMediaRenderer()
{
    if (m_graph) {
        m_graph->RendererGone(this);
        if (m_sink)
            m_graph->Graph()->RemoveFilter(m_sink.get());
    }
}

GstElement* TMediaRenderer::Renderer() const
{
    // std::call_once keeps the build to a single run even when threads race on the first call; a
    // renderer given its sink in the constructor never runs MakeSink.
    std::call_once(m_once, [this] {
        if (!m_sink)
            const_cast<TMediaRenderer*>(this)->MakeSink();
    });
    return m_sink.get();
}

TPadRef TMediaRenderer::InputPin() const
{
    return PinAt(Renderer(), 0);
}

void TMediaRenderer::SetGraph(TGrapheMan* graph)
{
    if (graph == m_graph.data())
        return;
    if (m_graph) {
        m_graph->RendererGone(this);
        if (m_sink && m_graph->Graph()->Contains(m_sink.get()))
            m_graph->Graph()->RemoveFilter(m_sink.get());
    }
    m_graph = graph;
    // Calling Renderer() here also forces the lazy build, so a null sink is never added to a
    // graph.
    if (m_graph && Renderer())
        m_graph->Graph()->AddFilterUnique(m_sink.get(), m_name);
}

THeadlessRenderer::THeadlessRenderer(const QString& rendererName)
    : TMediaRenderer(TElementRef::Adopt(EnsureGstInit() ? gst_element_factory_make("fakesink", nullptr) : nullptr),
                     rendererName)
{
    if (!m_sink)
        return;
    // Clocked like a real renderer; unclocked playback turns sync off through the graph.
    g_object_set(m_sink.get(), "sync", TRUE, "signal-handoffs", TRUE, "enable-last-sample", FALSE, nullptr);
    g_signal_connect(m_sink.get(), "handoff", G_CALLBACK(&THeadlessRenderer::OnHandoff), this);
    g_signal_connect(m_sink.get(), "preroll-handoff", G_CALLBACK(&THeadlessRenderer::OnHandoff), this);
}

THeadlessRenderer::~THeadlessRenderer()
{
    if (m_sink)
        g_signal_handlers_disconnect_by_data(m_sink.get(), this);
}

void THeadlessRenderer::OnHandoff(GstElement*, GstBuffer* buffer, GstPad* pad, gpointer self)
{
    auto* r = static_cast<THeadlessRenderer*>(self);
    ++r->m_frames;
    const GstSegment* seg = nullptr;
    // The sticky segment is read for each buffer so times follow seeks; seg points into the event
    // and stays valid until the event is unreffed at the end.
    GstEvent* ev = gst_pad_get_sticky_event(pad, GST_EVENT_SEGMENT, 0);
    if (ev)
        gst_event_parse_segment(ev, &seg);
    if (const int64_t t = BufferStreamTime(buffer, seg); t >= 0)
        r->m_lastTime = t;
    if (ev)
        gst_event_unref(ev);
}

void THeadlessRenderer::SetGraph(TGrapheMan* graph)
{
    if (graph != Graph()) {
        m_frames = 0;
        m_lastTime = -1;
    }
    TMediaRenderer::SetGraph(graph);
}
