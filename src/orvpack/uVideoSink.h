#pragma once
// Our video renderer: an appsink taking the decoder's own format. Each frame is
// converted once, in the streaming thread, to 32-bit BGRx straight into the one
// picture buffer the presenter paints (QImage::Format_RGB32, drawn without conversion);
// a single buffer instead of a pool of them keeps a 1080p picture at 8 MB. The
// presenter reads the picture under the same lock, so it never sees half a frame.
#include "uFrameConverter.h"
#include "uGrapheMan.h"
#include "uMediaRenderer.h"

#include <gst/video/video.h>

#include <QImage>
#include <QMutex>
#include <QSize>
#include <atomic>
#include <functional>

struct _GstAppSink;
using GstAppSink = _GstAppSink;

class TVideoSink : public TMediaRenderer {
public:
    explicit TVideoSink(const QString& rendererName);
    ~TVideoSink() override;

    // A copy of the newest frame (null before any). Any thread; not for painting.
    QImage LatestFrame() const;
    // Runs paint with the newest frame (null before any), the picture locked meanwhile.
    void PaintFrame(const std::function<void(const QImage&)>& paint) const;
    // Display aspect of the newest frame's pixels (pixel aspect ratio), 1 when square.
    double PixelAspect() const;
    // Native size of the connected picture; empty before the first frame.
    QSize NativeSize() const;
    // Serial number of the newest frame (0 before any).
    quint64 FrameSerial() const { return m_serial.load(); }

    // Called from the streaming thread when a new frame is there (it must only post).
    void SetFrameCallback(std::function<void()> callback);

    // Frames the presenter painted since the renderer was last attached.
    int FramesDrawn() const override { return m_drawn.load(); }
    void CountDrawn() { ++m_drawn; }
    void SetGraph(TGrapheMan* graph) override;
    // Forgets the newest frame (a new file starts with no picture).
    void ClearFrame();

private:
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self);
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
    void Take(GstSample* sample);
    bool Convert(GstBuffer* buffer, const GstVideoInfo& info);

    mutable QMutex m_mutex;
    QImage m_frame;
    // Streaming thread only.
    TFrameConverter m_converter;
    std::atomic<double> m_par{1.0};
    std::function<void()> m_callback;
    std::atomic<quint64> m_serial{0};
    std::atomic<int> m_drawn{0};
};
