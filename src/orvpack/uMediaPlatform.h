#pragma once
// The media layer the other media units call: a filter graph is one GstPipeline,
// a filter an element, a pin a pad (sink pads first, so pin 0 of a transform is its
// input and pin 1 its output). Results are HRESULT-like codes; times are 100-ns units.
#include <gst/gst.h>

#include <QString>
#include <QStringList>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT VFW_E_NOT_CONNECTED = HRESULT(0x80040209u);
constexpr HRESULT VFW_E_CANNOT_CONNECT = HRESULT(0x80040217u);
constexpr HRESULT VFW_E_TIMEOUT = HRESULT(0x8004022Eu);
constexpr HRESULT VFW_E_UNSUPPORTED_STREAM = HRESULT(0x80040265u);
constexpr HRESULT VFW_S_DUPLICATE_NAME = 0x0004022D;
constexpr HRESULT VFW_S_STATE_INTERMEDIATE = 0x00040237;
inline bool Succeeded(HRESULT hr) { return hr >= 0; }
inline bool Failed(HRESULT hr) { return hr < 0; }

// Seeking capability bits, as the seeking interface reports them.
constexpr uint32_t AM_SEEKING_CanSeekAbsolute = 0x1;
constexpr uint32_t AM_SEEKING_CanSeekForwards = 0x2;
constexpr uint32_t AM_SEEKING_CanSeekBackwards = 0x4;
constexpr uint32_t AM_SEEKING_CanGetCurrentPos = 0x8;
constexpr uint32_t AM_SEEKING_CanGetDuration = 0x100;

// Media time: 100 ns. GStreamer time: 1 ns.
inline int64_t ToMediaTime(gint64 ns) { return ns / 100; }
inline gint64 ToGstTime(int64_t mt) { return mt * 100; }

// Makes sure GStreamer is initialised (once per process); false when it cannot be.
bool EnsureGstInit();

// Owning reference to a GstObject (element, pad, bus...). Floating references are sunk.
template <class T>
class TGstRef {
public:
    TGstRef() = default;
    // Takes over a reference the caller owns (transfer full, or a new floating object).
    static TGstRef Adopt(T* p)
    {
        TGstRef r;
        if (p && g_object_is_floating(p))
            gst_object_ref_sink(p);
        r.m_p = p;
        return r;
    }
    // Adds a reference of its own.
    static TGstRef Share(T* p)
    {
        TGstRef r;
        if (p)
            r.m_p = static_cast<T*>(gst_object_ref(p));
        return r;
    }
    TGstRef(const TGstRef& o) : m_p(o.m_p ? static_cast<T*>(gst_object_ref(o.m_p)) : nullptr) {}
    TGstRef(TGstRef&& o) noexcept : m_p(std::exchange(o.m_p, nullptr)) {}
    TGstRef& operator=(TGstRef o) noexcept
    {
        std::swap(m_p, o.m_p);
        return *this;
    }
    ~TGstRef() { reset(); }
    void reset()
    {
        if (m_p)
            gst_object_unref(std::exchange(m_p, nullptr));
    }
    T* get() const { return m_p; }
    T* operator->() const { return m_p; }
    explicit operator bool() const { return m_p != nullptr; }
    friend bool operator==(const TGstRef& a, const TGstRef& b) { return a.m_p == b.m_p; }

private:
    T* m_p = nullptr;
};

using TElementRef = TGstRef<GstElement>;
using TPadRef = TGstRef<GstPad>;

struct TCapsUnref {
    void operator()(GstCaps* c) const { gst_caps_unref(c); }
};
using TCapsPtr = std::unique_ptr<GstCaps, TCapsUnref>;

struct TMessageUnref {
    void operator()(GstMessage* m) const { gst_message_unref(m); }
};
using TGstMessagePtr = std::unique_ptr<GstMessage, TMessageUnref>;

struct TSampleUnref {
    void operator()(GstSample* s) const { gst_sample_unref(s); }
};
using TSamplePtr = std::unique_ptr<GstSample, TSampleUnref>;

enum class TFilterState { Stopped = 0, Paused = 1, Running = 2 };
enum class TPinDirection { Input, Output };
enum class TMajorType { Any, Video, Audio, Subtitle, Interleaved, Stream };

// Major type of a pad's caps (current caps, else what the pad can produce).
TMajorType PadMajorType(GstPad* pad);
TMajorType CapsMajorType(const GstCaps* caps);

QString ElementName(GstElement* e);

// Pins: sink pads first, then source pads, each group in the element's own order.
std::vector<TPadRef> EnumPins(GstElement* filter);
TPadRef PinAt(GstElement* filter, int index);  // empty when out of range
TPinDirection PinDirection(GstPad* pin);
TPadRef ConnectedTo(GstPad* pin);     // the peer pin, or empty
TElementRef PinFilter(GstPad* pin);   // the element that owns the pin
TCapsPtr ConnectionMediaType(GstPad* pin);  // current caps, or null when none

// ConnectDirect: out must be an output pin, in an input pin. No media type is forced.
HRESULT ConnectDirect(GstPad* out, GstPad* in);
// Breaks the pin's connection from whichever side.
HRESULT DisconnectPin(GstPad* pin);

// The filter graph: one pipeline, its state, seeking and end-of-stream reports.
class TFilterGraph {
public:
    explicit TFilterGraph(const QString& name = QStringLiteral("Filtergraph"));
    ~TFilterGraph();
    TFilterGraph(const TFilterGraph&) = delete;
    TFilterGraph& operator=(const TFilterGraph&) = delete;

    GstElement* Pipeline() const { return m_pipeline.get(); }
    QString Name() const;

    // Adds under the name; VFW_S_DUPLICATE_NAME when the name is taken (nothing added).
    HRESULT AddFilter(GstElement* filter, const QString& name);
    // Adds under the name, or name_1, name_2... when taken; the name used is returned.
    HRESULT AddFilterUnique(GstElement* filter, const QString& name, QString* usedName = nullptr);
    HRESULT RemoveFilter(GstElement* filter);
    bool Contains(GstElement* filter) const;
    std::vector<TElementRef> Filters() const;
    TElementRef FindFilterByName(const QString& name) const;
    void RemoveAll();

    // First unconnected output pin of the filter whose caps have the major type.
    HRESULT FindPin(GstElement* filter, TMajorType major, bool unconnectedOnly, int index, TPadRef& pin);

    // Opens a file in a source element built by MakeSourceBin: the source prerolls on
    // its own and exposes its streams as blocked pins; they flow at the next Pause/Run.
    // VFW_E_TIMEOUT when no stream came within waitMs, VFW_E_UNSUPPORTED_STREAM when
    // the source stopped reading without finding one, E_FAIL on other failures.
    HRESULT LoadFile(GstElement* source, const QString& fileName, int waitMs);

    // State changes; the result of Run/Pause/Stop is S_OK or S_FALSE (still changing).
    HRESULT Run();
    HRESULT Pause();
    HRESULT Stop();
    // S_OK with the state, VFW_S_STATE_INTERMEDIATE while a change is pending, E_FAIL.
    HRESULT GetState(int timeoutMs, TFilterState& state);
    TFilterState LogicalState() const { return m_logical; }

    // Seeking in media time (100 ns).
    HRESULT GetCapabilities(uint32_t& caps);
    bool IsUsingMediaTime() const { return true; }
    HRESULT GetDuration(int64_t& duration);
    HRESULT GetCurrentPosition(int64_t& position);
    HRESULT SetPositions(int64_t current);  // absolute start, no stop
    // One frame on from the picture the paused video renderer holds, by the renderer's
    // own step: the decoder goes on from the frame it has instead of decoding again
    // from the key frame. Only the video renderer moves; a later seek brings the other
    // streams back in line. S_OK once the step is done (the new frame follows as the
    // renderer prerolls); S_FALSE at the end of the stream (no frame after the one
    // held); E_FAIL without a paused video renderer or when the step does not end
    // within timeoutMs.
    HRESULT StepVideoFrame(int timeoutMs);
    // Steps the renderer has reported done: which way a frame step went.
    uint64_t StepsDone() const
    {
        std::lock_guard lock(m_mutex);
        return m_stepsDone;
    }
    // Stream time of the frame the video renderer holds (100 ns); E_FAIL without one.
    HRESULT GetVideoPosition(int64_t& position);
    HRESULT SetRate(double rate);
    double Rate() const { return m_rate; }

    // Clocked (sinks follow the clock) or unclocked playback.
    void SetSyncSource(bool clocked);
    bool Clocked() const { return m_clocked; }
    // Every frame shown: the sinks keep to the clock (so playback keeps its pace and
    // its place) but show late frames instead of dropping them, and the decoders skip
    // none; as fast as the processor allows, never faster than the clock.
    void SetEveryFrame(bool on);
    bool EveryFrame() const { return m_everyFrame; }

    // End of stream (S_OK) and errors (E_FAIL), called on a streaming thread.
    std::function<void(HRESULT result, const QString& text)> OnGraphEvent;
    // The pipeline finished an asynchronous state change (its preroll), or failed to
    // (streaming thread).
    std::function<void()> OnStateSettled;

    // GStreamer's reasons since the last ClearLastError: missing plugins, then the bus
    // errors in order with their debug texts; empty when none was posted.
    QString LastError() const;
    // The same reasons in plain French, said once, when an error was posted: the
    // missing plugins, else the first error (the later ones are its echoes). Empty
    // without an error, even with a missing plugin (a stream left out still plays).
    QString FailureText() const;
    void ClearLastError();
    // The pipeline as Graphviz text.
    QByteArray DotText() const;

private:
    HRESULT SetPipelineState(GstState target, TFilterState logical);
    void ReleasePrerolledSources();
    void ApplySync(GstElement* element);
    static GstBusSyncReply BusSync(GstBus* bus, GstMessage* msg, gpointer self);
    TElementRef VideoSink() const;

    TElementRef m_pipeline;
    TGstRef<GstBus> m_bus;
    TFilterState m_logical = TFilterState::Stopped;
    double m_rate = 1.0;
    bool m_clocked = true;
    bool m_everyFrame = false;
    std::atomic<int> m_errors{0};
    mutable std::mutex m_mutex;
    static constexpr qsizetype kMaxErrorTexts = 4;
    QStringList m_errorTexts;  // bus errors since ClearLastError, with their debug text
    QStringList m_missing;     // missing-plugin descriptions
    QStringList m_missingWords;  // the same, in plain words
    QString m_failure;           // the first bus error, in plain words
    std::vector<TElementRef> m_prerolled;  // sources waiting for the graph to start
    std::condition_variable m_stepChanged;
    uint64_t m_stepsDone = 0;  // step-done reports (under m_mutex)
    bool m_stepEnded = false;  // the last step ran into the end of the stream
};
