#pragma once
// Our video renderer: an appsink taking the decoder's own format. The streaming thread
// only keeps the newest sample; a thread of the renderer's own converts it, once, to
// 32-bit BGRx straight into the one picture buffer the presenter paints
// (QImage::Format_RGB32, drawn without conversion). When a presenter paces it, the next
// sample is converted only once the picture before it was shown, so frames coming
// faster than the screen shows them are dropped unconverted and the decoder never
// waits for a conversion. A single buffer instead of a pool of them keeps a 1080p
// picture at 8 MB; the presenter reads it under the same lock, so it never sees half a
// frame.
#include "uFrameConverter.h"
#include "uGrapheMan.h"
#include "uMediaRenderer.h"

#include <gst/video/video.h>

#include <QImage>
#include <QMutex>
#include <QSize>
#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

struct _GstAppSink;
using GstAppSink = _GstAppSink;

class TVideoSink : public TMediaRenderer {
public:
    explicit TVideoSink(const QString& rendererName);
    ~TVideoSink() override;

    // A copy of the newest frame (null before any). Any thread; not for painting.
    QImage LatestFrame() const;
    // Runs paint with the newest frame (null before any) and its serial number, the
    // picture locked meanwhile.
    void PaintFrame(const std::function<void(const QImage&, quint64)>& paint) const;
    // Display aspect of the newest frame's pixels (pixel aspect ratio), 1 when square.
    double PixelAspect() const;
    // Native size of the connected picture; empty before the first frame.
    QSize NativeSize() const;
    // Serial number of the newest converted frame: the number of samples the renderer
    // had received when that frame came (0 before any). Frames dropped unconverted
    // leave gaps.
    quint64 FrameSerial() const { return m_serial.load(); }
    // Frames converted since the renderer was made (at most one per sample).
    quint64 FramesConverted() const { return m_converted.load(); }
    // Samples the renderer received since it was made, converted or not.
    quint64 FramesReceived() const { return m_received.load(); }

    // Called from the converting thread when a new frame is there (it must only post).
    void SetFrameCallback(std::function<void()> callback);

    // With a presenter pacing the renderer, a sample is converted only once the
    // picture before it was shown (or given up: see PictureTaken), else after a short
    // wait, so a picture nobody paints never holds the newest frame back for long.
    void SetPacedByPresenter(bool on);
    // The picture of this serial number was painted: counted, and the next may come.
    void CountDrawn(quint64 serial);
    // The picture of this serial number will not be painted (no presenter shows it).
    void PictureTaken(quint64 serial);

    // Frames the presenter painted since the renderer was last attached.
    int FramesDrawn() const override { return m_drawn.load(); }
    int64_t HeldFrameTime() const override { return m_heldTime.load(); }
    void SetGraph(TGrapheMan* graph) override;
    // Forgets the newest frame (a new file starts with no picture).
    void ClearFrame();

protected:
    void MakeSink() override;

private:
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self);
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self);
    static GstPadProbeReturn OnFlush(GstPad* pad, GstPadProbeInfo* info, gpointer self);
    void Take(GstSample* sample);
    void ConvertLoop();
    void ConvertSample(GstSample* sample, quint64 serial, quint64 generation);
    bool Convert(GstBuffer* buffer, const GstVideoInfo& info, quint64 serial, quint64 generation);
    void DropPending();
    void StopThread();

    // The picture, its serial and pixel aspect: written by the converting thread,
    // read by the painter.
    mutable QMutex m_mutex;
    QImage m_frame;
    std::atomic<double> m_par{1.0};
    std::atomic<quint64> m_serial{0};
    std::atomic<quint64> m_converted{0};
    std::atomic<int> m_drawn{0};
    // Converting thread only.
    TFrameConverter m_converter;

    // The newest sample not yet converted and what the converting thread waits on.
    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    TSamplePtr m_pending;
    quint64 m_pendingSerial = 0;
    std::atomic<quint64> m_received{0};
    std::atomic<int64_t> m_heldTime{-1};  // stream time of the newest sample taken
    // Bumped by a flush or a cleared picture: a conversion begun before it is not shown.
    std::atomic<quint64> m_generation{0};
    bool m_paced = false;
    quint64 m_shownSerial = 0;  // the picture shown or given up last
    bool m_stop = false;
    std::thread m_thread;
    gulong m_flushProbe = 0;

    // Held while the callback runs, so none runs once it was replaced.
    std::mutex m_callbackMutex;
    std::function<void()> m_callback;
};
