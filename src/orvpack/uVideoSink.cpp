#include "uVideoSink.h"

#include "uOrvPackLog.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

namespace {

// Keeps the sample mapped as long as a QImage shares its pixels.
struct TMappedFrame {
    GstSample* sample = nullptr;
    GstVideoFrame frame;
};

void ReleaseFrame(void* info)
{
    auto* m = static_cast<TMappedFrame*>(info);
    gst_video_frame_unmap(&m->frame);
    gst_sample_unref(m->sample);
    delete m;
}

GstElement* MakeVideoBin(const QString& name, GstElement** appsink)
{
    *appsink = nullptr;
    if (!EnsureGstInit())
        return nullptr;
    TElementRef convert = TElementRef::Adopt(gst_element_factory_make("videoconvert", nullptr));
    TElementRef sink = TElementRef::Adopt(gst_element_factory_make("appsink", nullptr));
    if (!convert || !sink) {
        qCWarning(lcOrvPack) << "video renderer" << name << ": videoconvert or appsink is missing";
        return nullptr;
    }
    // Conversion on every core: it is the one copy a frame gets after decoding.
    g_object_set(convert.get(), "n-threads", 0, nullptr);
    GstCaps* caps = gst_caps_from_string("video/x-raw, format=(string)BGRx");
    g_object_set(sink.get(), "caps", caps, "sync", TRUE, "max-buffers", 1, "drop", TRUE, "enable-last-sample", FALSE,
                 "qos", TRUE, nullptr);
    gst_caps_unref(caps);
    GstElement* bin = gst_bin_new(name.toUtf8().constData());
    gst_bin_add_many(GST_BIN(bin), convert.get(), sink.get(), nullptr);
    if (!gst_element_link(convert.get(), sink.get())) {
        gst_object_unref(gst_object_ref_sink(bin));
        return nullptr;
    }
    GstPad* target = gst_element_get_static_pad(convert.get(), "sink");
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
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))) {
        gst_sample_unref(sample);
        return;
    }
    auto* mapped = new TMappedFrame{sample, {}};
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) {
        gst_sample_unref(sample);
        delete mapped;
        return;
    }
    // The image borrows the mapped pixels; ReleaseFrame runs when its last copy goes.
    QImage image(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&mapped->frame, 0)),
                 GST_VIDEO_FRAME_WIDTH(&mapped->frame), GST_VIDEO_FRAME_HEIGHT(&mapped->frame),
                 GST_VIDEO_FRAME_PLANE_STRIDE(&mapped->frame, 0), QImage::Format_RGB32, &ReleaseFrame, mapped);
    const double par = info.par_d > 0 && info.par_n > 0 ? double(info.par_n) / info.par_d : 1.0;
    std::function<void()> callback;
    {
        QMutexLocker lock(&m_mutex);
        m_frame = std::move(image);
        m_par = par;
        callback = m_callback;
    }
    ++m_serial;
    if (callback)
        callback();
}

QImage TVideoSink::LatestFrame() const
{
    QMutexLocker lock(&m_mutex);
    return m_frame;
}

double TVideoSink::PixelAspect() const
{
    QMutexLocker lock(&m_mutex);
    return m_par;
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
