#pragma once
// The graph manager: owns the one filter graph ("Filtergraph") in which a file plays,
// changes its state with a confirmed wait, reports state changes and the end of the
// stream, and assembles a file into a playback chain (OpenMediaFile).
#include "actions/uWndComponent.h"
#include "uMediaPlatform.h"

#include <QList>
#include <atomic>
#include <mutex>
#include <functional>
#include <memory>

class TGraphChunk;
class TMediaRenderer;
class TFilterRec;

enum TGrapheManState { gmStopped = 0, gmPaused = 1, gmPlaying = 2 };

using TStateEvent = std::function<void(TGrapheManState aGrapheManState)>;
using TBooleanEvent = std::function<void(bool isTrue)>;
using TGraphCompletedEvent = std::function<void()>;

// What the main window hands to OpenMediaFile: its three current records, its two
// observers (replaced at each reset), the renderers and the report targets.
struct TPlaybackChain {
    TFilterRec* Source = nullptr;
    TFilterRec* VideoDecoder = nullptr;
    TFilterRec* AudioDecoder = nullptr;
    TElementRef VideoNotifier;
    TElementRef AudioNotifier;
    TMediaRenderer* VideoRenderer = nullptr;
    TMediaRenderer* AudioRenderer = nullptr;
    HWND VideoFormatTarget = 0;  // the video manager's window
    HWND AudioFormatTarget = 0;  // the audio manager's window
    std::function<void()> PrepareVideoStream;  // the video manager's new-stream step
};

// Result codes of OpenMediaFile.
constexpr int kOpenVideoAudio = 1;
constexpr int kOpenVideoOnly = 2;
constexpr int kOpenAudioOnly = 3;
constexpr int kOpenFailed = 4;

class TGrapheMan : public TOrvActionComponent {
    Q_OBJECT
public:
    explicit TGrapheMan(QObject* owner = nullptr);
    ~TGrapheMan() override;

    // The pipeline is made at the first call, from any thread: a window that opens no
    // file never waits for GStreamer's start.
    TFilterGraph* Graph() const;
    // Whether Graph() was called yet (a reset of a graph never made has nothing to do).
    bool GraphMade() const { return m_graphMade.load(); }
    // Clocked playback, or unclocked: every frame shown as fast as the processor allows
    // without running ahead of the clock (the graph's EveryFrame); a graph not made yet
    // takes the choice when it is.
    void SetClocked(bool clocked);

    // Sources attached to this graph (not owned).
    QList<TGraphChunk*> VideoSources, AudioSources, SubtitleSources;

    bool StateCompleted = false;
    int WaitCount() const { return m_waitCount; }
    bool FastFlag() const { return m_fast; }

    bool GraphEdit() const { return m_graphEdit; }
    void SetGraphEdit(bool on);
    // Where the pipeline is written while GraphEdit is on.
    static QString DotFileName();

    TStateEvent OnStateChange;
    TBooleanEvent OnVitesseRapide;
    TGraphCompletedEvent OnGraphCompleted;

    virtual bool Play();
    virtual bool Pause();
    virtual bool Stop();
    // Pause and Stop without waiting for the state change to complete: for a chain
    // about to be rebuilt, or one whose preroll is known to hang. StateSettled tells
    // when it completes.
    bool PauseUnconfirmed();
    bool StopUnconfirmed();
    virtual void SetNormalRate();
    virtual void SetFastRate();
    virtual void SetFastFlag();

    // End of stream: raises OnGraphCompleted when the result is a success code.
    void GraphComplete(QObject* sender, HRESULT result, QObject* renderer);

    // Builds the chain for the file; 1 video and audio, 2 video only, 3 audio only, 4
    // failure (the graph is then reset). May run on the build thread.
    int OpenMediaFile(const QString& fileName, TPlaybackChain& chain);
    // Why the last OpenMediaFile failed, once and in plain French: what is missing
    // (a decoder for a named codec, a key for an encrypted stream), what GStreamer
    // reported, or the step that failed. GStreamer's own texts go to the log. Empty
    // after a success.
    QString LastError() const { return m_lastError; }
    // The streams the last OpenMediaFile left out and why, in the same words (a file
    // may play without them); empty when none was.
    QString LeftOutText() const { return m_leftOut; }
    void ResetPlaybackGraph(TPlaybackChain& chain);
    // Stream time of the frame the video renderer of the open file holds, -1 when
    // unknown or there is no video (see TMediaRenderer::HeldFrameTime).
    int64_t HeldVideoFrameTime() const;
    // A renderer leaves this graph (detached or destroyed): it is no longer asked.
    void RendererGone(TMediaRenderer* renderer);

    // Chain-editing helpers (pins in enumeration order: pin 0 input, pin 1 output).
    HRESULT InsertFilterAtPin(GstElement* filter, GstPad* pin, TPinDirection direction);
    bool IsUpstreamOf(GstElement* a, GstElement* b);
    bool RemoveFiltersBetween(GstElement* downstream, GstElement* upstream);
    bool ClearChainBetween(GstElement* downstream, GstElement* upstream);

    void WndProc(TMessage& message) override;

signals:
    // The graph's asynchronous state change (a preroll) completed or failed (main
    // thread; a late one from a graph reset since may come too: ask the graph).
    void StateSettled();

public:
    // How long the source may take to show its streams, and the state wait's bounds.
    static constexpr int kStatePollMs = 10;
    static constexpr int kStatePollMax = 200;
    static constexpr int kLoadWaitMs = kStatePollMax * 2 * kStatePollMs;

protected:
    // The navigation state after a file was opened (the navigation manager's).
    virtual void ResetNavigation() {}
    // Runs the state wait; the number of polls made is kept.
    void WaitForState();
    void DumpGraph();
    void ClearFastFlag() { m_fast = false; }
    // Counts the resets: what a chain posts carries the count it was built under.
    int Generation() const { return m_generation.load(); }

private:
    mutable std::once_flag m_graphOnce;
    mutable std::unique_ptr<TFilterGraph> m_graph;
    mutable std::atomic<bool> m_graphMade{false};
    mutable std::mutex m_clockLock;  // the choice and the graph's making, in one order
    bool m_clocked = true;
    HWND m_wnd = 0;
    int m_waitCount = 0;
    bool m_confirmState = true;  // whether a state change waits for its completion
    bool m_fast = false;
    bool m_graphEdit = false;
    std::atomic<int> m_generation{0};
    QString m_lastError;
    QString m_leftOut;
    // The video renderer of the chain built last (set on the build thread).
    std::atomic<TMediaRenderer*> m_videoRenderer{nullptr};
};

