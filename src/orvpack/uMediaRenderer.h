#pragma once
// How a renderer component attaches its sink element to a graph. The component keeps
// one sink element for its whole life; SetGraph moves it from graph to graph under the
// component's renderer name ("Orv VideoWindow", "Orv Audio Renderer").
#include "uMediaPlatform.h"

#include <QObject>
#include <QPointer>
#include <atomic>
#include <mutex>

class TGrapheMan;

// Stream time (100 ns) of a buffer in its segment: time stamps may carry the file's edit
// offset, positions are stream times. -1 without a time stamp; the time stamp itself
// when the segment does not place it.
int64_t BufferStreamTime(GstBuffer* buffer, const GstSegment* segment);

class TMediaRenderer {
public:
    TMediaRenderer(TElementRef sink, const QString& rendererName);
    virtual ~TMediaRenderer();
    TMediaRenderer(const TMediaRenderer&) = delete;
    TMediaRenderer& operator=(const TMediaRenderer&) = delete;

    // The sink element. A renderer that builds it in MakeSink builds it at the first
    // call (from any thread), so a window that opens no file never waits for
    // GStreamer's start; null when it cannot be built.
    GstElement* Renderer() const;
    QString RendererName() const { return m_name; }
    // First pin of the renderer (its input).
    TPadRef InputPin() const;

    // Detaches from the current graph (nothing when it is the same one), then adds the
    // renderer to the new graph; nullptr only detaches.
    virtual void SetGraph(TGrapheMan* graph);
    TGrapheMan* Graph() const { return m_graph; }

    // Frames the renderer has drawn since it was last attached.
    virtual int FramesDrawn() const = 0;
    // Stream time (100 ns) of the frame the renderer holds: the newest it was given,
    // which paused is the one shown. -1 when unknown (none yet, or a seek under way).
    virtual int64_t HeldFrameTime() const { return -1; }

protected:
    // Builds m_sink; runs once, at the first need of the element.
    virtual void MakeSink() {}
    TElementRef m_sink;

private:
    mutable std::once_flag m_once;
    QString m_name;
    QPointer<TGrapheMan> m_graph;
};

// The renderer of headless use (cinelune-cli, tests, benchmarks): a clocked fake sink
// that counts frames and remembers the time stamp of the last one.
class THeadlessRenderer : public TMediaRenderer {
public:
    explicit THeadlessRenderer(const QString& rendererName);
    ~THeadlessRenderer() override;
    int FramesDrawn() const override { return m_frames.load(); }
    // Stream time of the last frame, -1 before any.
    int64_t HeldFrameTime() const override { return m_lastTime.load(); }
    void SetGraph(TGrapheMan* graph) override;

private:
    static void OnHandoff(GstElement*, GstBuffer* buffer, GstPad*, gpointer self);
    std::atomic<int> m_frames{0};
    std::atomic<int64_t> m_lastTime{-1};
};
