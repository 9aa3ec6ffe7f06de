/*
 * Renders decoded video through an appsink whose caps are narrowed to the raw formats
 * videoconvert's sink template lists, with no caps features. The appsink's preroll and sample
 * callbacks pass each sample to Take, which keeps only the newest one and starts the converting
 * thread on first use. ConvertLoop takes that sample, waiting first for the presenter or for
 * kShowWait when paced, and Convert writes it into the single shared QImage under m_mutex. A flush
 * probe and ClearFrame bump m_generation, so a conversion begun before either is discarded. The
 * destructor stops the bin and detaches the callbacks and the probe before joining the thread.
 */
#include "uVideoSink.h"

#include "uOrvPackLog.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <chrono>

namespace {

// What the appsink accepts: the raw formats our converter reads, in system memory, so
// the decoder hands over its own frames and nothing converts them before we do.
GstCaps* AcceptedCaps()
{
    // Without videoconvert, these caps stay plain video/x-raw with no format field.
    GstCaps* caps = gst_caps_new_empty_simple("video/x-raw");
    GstElementFactory* factory = gst_element_factory_find("videoconvert");
    if (!factory)
        return caps;
    // Only the first sink template is read. Its first structure's format value, usually a list,
    // becomes the accepted formats, and the break ends the loop.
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
    // With max-buffers 1 and drop, the appsink's own queue holds at most the newest sample. With
    // enable-last-sample off, it keeps no extra reference to a shown sample.
    g_object_set(sink.get(), "caps", caps, "sync", TRUE, "max-buffers", 1, "drop", TRUE, "enable-last-sample", FALSE,
                 "qos", TRUE, nullptr);
    gst_caps_unref(caps);
    GstElement* bin = gst_bin_new(name.toUtf8().constData());
    gst_bin_add(GST_BIN(bin), sink.get());
    GstPad* target = gst_element_get_static_pad(sink.get(), "sink");
    // The ghost pad lets the bin link like a single sink element.
    gst_element_add_pad(bin, gst_ghost_pad_new("sink", target));
    gst_object_unref(target);
    *appsink = sink.get();
    return bin;
}

// How long a converted picture nobody paints (a hidden or covered presenter) holds the
// next sample back.
constexpr auto kShowWait = std::chrono::milliseconds(100);

GstElement* AppSinkOf(GstElement* bin)
{
    GstElement* found = nullptr;
    GstIterator* it = gst_bin_iterate_sinks(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    // The loop stops at the first sink that is an appsink. Each item is unset to drop the
    // iterator's reference.
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        GstElement* e = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_APP_SINK(e))
            found = e;
        g_value_unset(&item);
    }
    gst_iterator_free(it);
    return found;  // the bin keeps it alive
}

} // namespace

TVideoSink::TVideoSink(const QString& rendererName) : TMediaRenderer(TElementRef(), rendererName)
{
}

void TVideoSink::MakeSink()
{
    GstElement* appsink = nullptr;
    m_sink = TElementRef::Adopt(MakeVideoBin(RendererName(), &appsink));
    // If the bin could not be made, appsink stays null and no callbacks or probe are installed.
    if (!appsink)
        return;
    GstAppSinkCallbacks callbacks = {};
    callbacks.new_preroll = &TVideoSink::OnPreroll;
    callbacks.new_sample = &TVideoSink::OnSample;
    // this is passed with no destroy notify, so the object must outlive the callbacks; the
    // destructor clears them.
    gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &callbacks, this, nullptr);
    GstPad* pad = gst_element_get_static_pad(appsink, "sink");
    // The probe sees flush events only. Its id is kept so the destructor can remove it.
    m_flushProbe = gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_FLUSH, &TVideoSink::OnFlush, this, nullptr);
    gst_object_unref(pad);
}

TVideoSink::~TVideoSink()
{
    if (m_sink) {
        // No callback may reach this object once it is gone.
        gst_element_set_state(m_sink.get(), GST_STATE_NULL);
        if (GstElement* appsink = AppSinkOf(m_sink.get())) {
            GstAppSinkCallbacks none = {};
            gst_app_sink_set_callbacks(GST_APP_SINK(appsink), &none, nullptr, nullptr);
            GstPad* pad = gst_element_get_static_pad(appsink, "sink");
            gst_pad_remove_probe(pad, m_flushProbe);
            gst_object_unref(pad);
        }
    }
    // Joined last. Any Take that still runs finds m_stop set and unrefs its sample.
    StopThread();
}

GstFlowReturn TVideoSink::OnPreroll(GstAppSink* sink, gpointer self)
{
    // Preroll samples are converted too, so a paused pipeline still shows a picture. A failed pull
    // still returns OK.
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

GstPadProbeReturn TVideoSink::OnFlush(GstPad*, GstPadProbeInfo* info, gpointer self)
{
    // A seek: what was decoded before it is never shown.
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_FLUSH_START)
        static_cast<TVideoSink*>(self)->DropPending();
    return GST_PAD_PROBE_OK;
}

void TVideoSink::Take(GstSample* sample)
{
    // Streaming thread: only hand the sample over; an older one still waiting is
    // dropped unconverted, nobody would see it.
    std::lock_guard lock(m_queueMutex);
    if (m_stop) {
        gst_sample_unref(sample);
        return;
    }
    m_heldTime = BufferStreamTime(gst_sample_get_buffer(sample), gst_sample_get_segment(sample));
    // The thread starts lazily. m_stop is checked first, so it is never restarted after
    // StopThread.
    if (!m_thread.joinable())
        m_thread = std::thread([this] { ConvertLoop(); });
    m_pending.reset(sample);
    // The serial is the count of samples received. If samples 5 and 6 both arrive before the
    // thread takes 5, sample 6 replaces it, and serial 5 is never converted.
    m_pendingSerial = ++m_received;
    m_wake.notify_one();
}

void TVideoSink::ConvertLoop()
{
    std::unique_lock lock(m_queueMutex);
    auto convertedAt = std::chrono::steady_clock::now();
    // Unpaced, this is always true. Paced, it turns true once the presenter reports the serial of
    // the last converted picture.
    const auto shown = [&] { return !m_paced || m_shownSerial >= m_serial.load(); };
    while (!m_stop) {
        if (!m_pending) {
            m_wake.wait(lock, [&] { return m_stop || m_pending; });
            continue;
        }
        // The picture before it is shown first, unless it waits for long.
        if (!shown()) {
            // Waits at most kShowWait after the previous conversion ended. Example: converted at
            // t, next sample at t+30 ms, nothing painted: conversion starts at t+100 ms. A timeout
            // still converts.
            m_wake.wait_until(lock, convertedAt + kShowWait, [&] { return m_stop || !m_pending || shown(); });
            if (m_stop || !m_pending)
                continue;
        }
        TSamplePtr sample = std::move(m_pending);
        const quint64 serial = m_pendingSerial;
        // The generation is read under the same lock as the sample, so a DropPending after this
        // point is caught in Convert.
        const quint64 generation = m_generation.load();
        // Unlocked while converting, so Take never waits for a conversion.
        lock.unlock();
        ConvertSample(sample.get(), serial, generation);
        sample.reset();
        convertedAt = std::chrono::steady_clock::now();
        lock.lock();
    }
}

void TVideoSink::ConvertSample(GstSample* sample, quint64 serial, quint64 generation)
{
    GstVideoInfo info;
    GstBuffer* buffer = gst_sample_get_buffer(sample);
    if (!buffer || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample))
        || !Convert(buffer, info, serial, generation))
        return;
    // The callback runs under m_callbackMutex, so SetFrameCallback cannot swap it mid-call.
    std::lock_guard lock(m_callbackMutex);
    if (m_callback)
        m_callback();
}

bool TVideoSink::Convert(GstBuffer* buffer, const GstVideoInfo& info, quint64 serial, quint64 generation)
{
    const int width = GST_VIDEO_INFO_WIDTH(&info);
    const int height = GST_VIDEO_INFO_HEIGHT(&info);
    if (width <= 0 || height <= 0)
        return false;
    GstVideoFrame in;
    if (!gst_video_frame_map(&in, const_cast<GstVideoInfo*>(&info), buffer, GST_MAP_READ))
        return false;
    // Example: par 16/15 gives about 1.067. A zero or negative part gives 1.0.
    const double par = info.par_d > 0 && info.par_n > 0 ? double(info.par_n) / info.par_d : 1.0;
    bool converted = false;
    {
        // The one picture buffer: written here, read by the painter under the same lock.
        QMutexLocker lock(&m_mutex);
        // A frame from before a flush or a cleared picture is not shown.
        if (generation != m_generation.load()) {
            gst_video_frame_unmap(&in);
            return false;
        }
        // The image is reallocated only on a size change; otherwise it is overwritten in place.
        if (m_frame.size() != QSize(width, height))
            m_frame = QImage(width, height, QImage::Format_RGB32);
        converted = m_converter.Convert(in, m_frame);
        if (converted)
            ++m_converted;
        // Nor when the flush came while it was being converted.
        converted = converted && generation == m_generation.load();
        if (converted) {
            m_par = par;
            m_serial = serial;
        }
    }
    gst_video_frame_unmap(&in);
    return converted;
}

void TVideoSink::DropPending()
{
    TSamplePtr dropped;
    std::lock_guard lock(m_queueMutex);
    // Bumped under the queue lock, the same lock ConvertLoop reads it under.
    ++m_generation;
    m_heldTime = -1;
    // dropped is declared before the lock guard, so the sample is released after the mutex is
    // unlocked.
    dropped = std::move(m_pending);
}

void TVideoSink::StopThread()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_stop = true;
        // The pending sample is discarded so the loop does not convert it before exiting.
        m_pending.reset();
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

QImage TVideoSink::LatestFrame() const
{
    QMutexLocker lock(&m_mutex);
    // A deep copy, so the caller's image survives the next Convert.
    return m_frame.copy();
}

void TVideoSink::PaintFrame(const std::function<void(const QImage&, quint64)>& paint) const
{
    QMutexLocker lock(&m_mutex);
    // paint runs with m_mutex held, which blocks Convert. It must not call LatestFrame or
    // NativeSize, which lock the same mutex.
    paint(m_frame, m_serial.load());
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
    std::lock_guard lock(m_callbackMutex);
    m_callback = std::move(callback);
}

void TVideoSink::SetPacedByPresenter(bool on)
{
    {
        std::lock_guard lock(m_queueMutex);
        m_paced = on;
    }
    // Wakes a loop waiting on shown() when pacing changes.
    m_wake.notify_all();
}

void TVideoSink::CountDrawn(quint64 serial)
{
    ++m_drawn;
    PictureTaken(serial);
}

void TVideoSink::PictureTaken(quint64 serial)
{
    {
        std::lock_guard lock(m_queueMutex);
        // Older or repeated serials are ignored, so m_shownSerial only grows.
        if (serial <= m_shownSerial)
            return;
        m_shownSerial = serial;
    }
    m_wake.notify_all();
}

void TVideoSink::ClearFrame()
{
    // Dropping first bumps the generation, so a conversion in flight cannot refill the cleared
    // picture.
    DropPending();
    {
        QMutexLocker lock(&m_mutex);
        m_frame = QImage();
    }
    // Nothing is left to be shown: the next frame comes at once.
    PictureTaken(m_serial.load());
}

void TVideoSink::SetGraph(TGrapheMan* graph)
{
    // The drawn count resets only when the renderer is attached to a different graph.
    if (graph != Graph())
        m_drawn = 0;
    TMediaRenderer::SetGraph(graph);
}
