#pragma once
// appsrc ! <element> ! appsink, fed by hand: samples with their caps go in, the
// buffers that come out are kept (with a reference) for inspection.
#include "OrvTestUtil.h"

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>

namespace orvtest {

class AppSrcHarness {
public:
    explicit AppSrcHarness(const QString& middle)
    {
        m_pipeline = Parse("appsrc name=src format=time ! " + middle + " ! appsink name=sink sync=false");
        if (!m_pipeline)
            return;
        m_src = GST_APP_SRC(Child(m_pipeline.get(), "src"));
        GstAppSink* sink = GST_APP_SINK(Child(m_pipeline.get(), "sink"));
        GstAppSinkCallbacks cb{};
        cb.new_sample = [](GstAppSink* s, gpointer self) {
            GstSample* sample = gst_app_sink_pull_sample(s);
            if (sample) {
                static_cast<AppSrcHarness*>(self)->m_out.push_back(gst_buffer_ref(gst_sample_get_buffer(sample)));
                gst_sample_unref(sample);
            }
            return GST_FLOW_OK;
        };
        gst_app_sink_set_callbacks(sink, &cb, this, nullptr);
    }
    ~AppSrcHarness()
    {
        m_pipeline.reset();
        for (GstBuffer* b : m_out)
            gst_buffer_unref(b);
    }
    AppSrcHarness(const AppSrcHarness&) = delete;
    AppSrcHarness& operator=(const AppSrcHarness&) = delete;

    bool ok() const { return m_pipeline != nullptr; }
    GstElement* Element(const char* name) const { return Child(m_pipeline.get(), name); }

    // Queues one sample; the caps go with it (a change is sent in band).
    GstBuffer* Push(const char* caps, const QByteArray& bytes, GstClockTime pts = GST_CLOCK_TIME_NONE)
    {
        GstBuffer* buf = gst_buffer_new_allocate(nullptr, gsize(bytes.size()), nullptr);
        if (!bytes.isEmpty())
            gst_buffer_fill(buf, 0, bytes.constData(), gsize(bytes.size()));
        GST_BUFFER_PTS(buf) = pts;
        PushBuffer(caps, buf);
        return buf;
    }
    void PushBuffer(const char* caps, GstBuffer* buf)
    {
        GstCaps* c = gst_caps_from_string(caps);
        GstSample* s = gst_sample_new(buf, c, nullptr, nullptr);
        gst_app_src_push_sample(m_src, s);
        gst_sample_unref(s);
        gst_caps_unref(c);
        gst_buffer_unref(buf);
    }
    // Ends the stream and runs; the error text, or empty on a clean end.
    QString Run()
    {
        gst_app_src_end_of_stream(m_src);
        return RunToEnd(m_pipeline.get());
    }
    const std::vector<GstBuffer*>& Out() const { return m_out; }
    static QByteArray Bytes(GstBuffer* b)
    {
        QByteArray out(qsizetype(gst_buffer_get_size(b)), '\0');
        gst_buffer_extract(b, 0, out.data(), gsize(out.size()));
        return out;
    }

private:
    Pipeline m_pipeline;
    GstAppSrc* m_src = nullptr;
    std::vector<GstBuffer*> m_out;
};

} // namespace orvtest
