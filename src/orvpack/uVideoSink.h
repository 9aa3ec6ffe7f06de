#pragma once
// Our video renderer: videoconvert ! appsink, as one sink bin. Each decoded frame is
// converted once, in the streaming thread, to 32-bit BGRx, which QPainter draws
// directly (QImage::Format_RGB32 over the mapped buffer, no further copy); the newest
// frame is kept for the presenter, which is told on the main thread.
#include "uGrapheMan.h"
#include "uMediaRenderer.h"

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

    // The newest frame (shares the buffer; null before any). Any thread.
    QImage LatestFrame() const;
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

    mutable QMutex m_mutex;
    QImage m_frame;
    double m_par = 1.0;
    std::function<void()> m_callback;
    std::atomic<quint64> m_serial{0};
    std::atomic<int> m_drawn{0};
};
