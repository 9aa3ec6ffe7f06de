#include "uVideoSink.h"

#include "uOrvPackLog.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace {

// What the appsink accepts: the raw formats our converter reads, in system memory, so
// the decoder hands over its own frames and nothing converts them before we do.
GstCaps* AcceptedCaps()
{
    GstCaps* caps = gst_caps_new_empty_simple("video/x-raw");
    GstElementFactory* factory = gst_element_factory_find("videoconvert");
    if (!factory)
        return caps;
    for (const GList* l = gst_element_factory_get_static_pad_templates(factory); l; l = l->next) {
        auto* templ = static_cast<GstStaticPadTemplate*>(l->data);
        if (templ->direction != GST_PAD_SINK)
            continue;
        GstCaps* known = gst_static_pad_template_get_caps(templ);
        if (!gst_caps_is_empty(known))
            if (const GValue* formats = gst_structure_get_value(gst_caps_get_structure(known, 0), "format"))
                gst_caps_set_value(caps, "format", formats);
        gst_caps_unref(known);
        break;
    }
    gst_object_unref(factory);
    return caps;
}

GstElement* MakeVideoBin(const QString& name, GstElement** appsink)
{
    *appsink = nullptr;
    if (!EnsureGstInit())
        return nullptr;
    TElementRef sink = TElementRef::Adopt(gst_element_factory_make("appsink", nullptr));
    if (!sink) {
        qCWarning(lcOrvPack) << "video renderer" << name << ": appsink is missing";
        return nullptr;
    }
    GstCaps* caps = AcceptedCaps();
    g_object_set(sink.get(), "caps", caps, "sync", TRUE, "max-buffers", 1, "drop", TRUE, "enable-last-sample", FALSE,
                 "qos", TRUE, nullptr);
    gst_caps_unref(caps);
    GstElement* bin = gst_bin_new(name.toUtf8().constData());
    gst_bin_add(GST_BIN(bin), sink.get());
    GstPad* target = gst_element_get_static_pad(sink.get(), "sink");
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    *appsink = sink.get();
    return bin;
}

} // namespace

TVideoSink::TVideoSink(const QString& rendererName) : TMediaRenderer(TElementRef(), rendererName)
{
    GstElement* appsink = nullptr;
    m_sink = TElementRef::Adopt(MakeVideoBin(rendererName, &appsink));
    if (!appsink)
        return;
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &TVideoSink::OnPreroll;
    callbacks.new_sample = &TVideoSink::OnSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
}

TVideoSink::~TVideoSink()
{
    if (!m_sink)
        return;
    // No callback may reach this object once it is gone.
    gst_element_set_state(m_sink.get(), GST_STATE_NULL);
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(m_sink.get()));
    GValue item = G_VALUE_INIT;
    while (gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement* e = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_APP_SINK(e)) {
            GstAppSinkCallbacks none = {};
            gst_app_sink_set_callbacks(GST_APP_SINK(e), &none, nullptr, nullptr);
        }
        g_value_unset(&item);
    }
    gst_iterator_free(it);
}

GstFlowReturn TVideoSink::OnPreroll(GstAppSink* sink, gpointer self)
{
    if (GstSample* s = gst_app_sink_pull_preroll(sink))
        static_cast<TVideoSink*>(self)->Take(s);
    return GST_FLOW_OK;
}

GstFlowReturn TVideoSink::OnSample(GstAppSink* sink, gpointer self)
{
    if (GstSample* s = gst_app_sink_pull_sample(sink))
        static_cast<TVideoSink*>(self)->Take(s);
    return GST_FLOW_OK;
}

void TVideoSink::Take(GstSample* sample)
{
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    const bool ok = buffer && gst_video_info_from_caps(&info, gst_sample_get_caps(sample)) && Convert(buffer, info);
    gst_sample_unref(sample);
    if (!ok)
        return;
    std::function<void()> callback;
    {
        QMutexLocker lock(&m_mutex);
        callback = m_callback;
    }
    if (callback)
        callback();
}

bool TVideoSink::Convert(GstBuffer* buffer, const GstVideoInfo& info)
{
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (width <= 0 || height <= 0)
        return false;
    GstVideoFrame in;
    if (!gst_video_frame_map(&in, const_cast<GstVideoInfo*>(&info), buffer, GST_MAP_READ))
        return false;
    const double par = info.par_d > 0 && info.par_n > 0 ? double(info.par_n) / info.par_d : 1.0;
    bool converted = false;
    {
        // The one picture buffer: written here, read by the painter under the same lock.
        QMutexLocker lock(&m_mutex);
        if (m_frame.size() != QSize(width, height))
            m_frame = QImage(width, height, QImage::Format_RGB32);
        converted = m_converter.Convert(in, m_frame);
        if (converted) {
            m_par = par;
            ++m_serial;
        }
    }
    gst_video_frame_unmap(&in);
    return converted;
}

QImage TVideoSink::LatestFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame.copy();
}

void TVideoSink::PaintFrame(const std::function<void(const QImage&)>& paint) const
{
    QMutexLocker lock(&m_mutex);
    paint(m_frame);
}

double TVideoSink::PixelAspect() const
{
    return m_par.load();
}

QSize TVideoSink::NativeSize() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame.size();
}

void TVideoSink::SetFrameCallback(std::function<void()> callback)
{
    QMutexLocker lock(&m_mutex);
    m_callback = std::move(callback);
}

void TVideoSink::ClearFrame()
{
    QMutexLocker lock(&m_mutex);
    m_frame = QImage();
}

void TVideoSink::SetGraph(TGrapheMan* graph)
{
    if (graph != Graph())
        m_drawn = 0;
    TMediaRenderer::SetGraph(graph);
}
