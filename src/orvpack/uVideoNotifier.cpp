/*
 * A GStreamer transform element on the TOrvNotifier base that describes a video stream. The base
 * calls SetType with each media type and Observe with each sample; the element's stop and
 * end-of-stream handlers close the scene in progress. Settings are atomics set through properties.
 * The per-stream state is guarded by the base's lock and is read back through boxed properties and
 * the get-ring-slot action signal. From the samples the element refines a TVideoData: DV frames
 * are analysed, MPEG-2 and Flash headers supply sizes, and time stamps supply a frame length when
 * the caps lack one. It posts frame durations, formats and DV scene boundaries as bus messages to
 * target window handles.
 */
#include "uVideoNotifier.h"

#include "uBoxedRecords.h"
#include "uBusMessages.h"
#include "uBufferMap.h"
#include "uFlashVideoHeader.h"
#include "uFrameSpacing.h"
#include "uMpeg2Header.h"
#include "uOrvNotifier.h"
#include "uOrvTransform.h"
#include "uSaut.h"
#include "platform/uMessageIds.h"

#include <cmath>
#include <new>
#include <vector>

GST_DEBUG_CATEGORY_STATIC(orv_video_notifier_debug);
#define GST_CAT_DEFAULT orv_video_notifier_debug

// GObject property ids start at 1, so PROP_0 only holds the zero slot.
enum {
    PROP_0,
    PROP_DURATION_REPORTING,
    PROP_DURATION_TARGET,
    PROP_DV_TYPE1_NAMING,
    PROP_DATE_TOLERANCE,
    PROP_CONFIRMATION_INTERVAL,
    PROP_VIDEO_DATA,
    PROP_FRAME_DATA,
    PROP_FIRST_FRAME_DATA,
    PROP_RING_INDEX,
    PROP_CONFIRMATION_FRAMES,
    PROP_SCENE_DETECTION,
    PROP_SCENE_TARGET,
    PROP_SCENE_TAG,
    PROP_MAX_SCENE_LENGTH,
};

// Settings are atomics the owner writes from its thread while samples flow; the
// stream state after them is guarded by the base's lock.
struct TVideoNotifierState {
    std::atomic<bool> durationReporting{false};
    // Window handle that frame-duration messages go to.
    std::atomic<HWND> durationTarget{0};
    std::atomic<bool> dvType1Naming{false};
    std::atomic<int> dateToleranceMs{2000};
    std::atomic<int> confirmationMs{1000};
    std::atomic<bool> sceneDetection{false};
    std::atomic<HWND> sceneTarget{0};
    std::atomic<qint64> sceneTag{0};
    // 0 means scenes have no maximum length.
    std::atomic<int> maxSceneMs{0};

    TMediaType type;
    // The confirmation interval converted to frames at the first sample, using the frame rate
    // known then.
    int confirmationFrames = 0;
    // previous is a copy of current taken before each sample's analysis, so a change made by that
    // sample can be detected.
    TVideoData current, previous;
    TDVframeData frame, previousFrame;
    TDVframeData first;  // the record of the stream's first frame
    // Holds a copy of current for each sample while format reporting is on.
    TReportRing<TVideoData> ring;
    TDVTexts texts;
    // The last frame duration posted, so a duration is posted only when it changes.
    int64_t lastDuration = 0;
    TSaut saut;
    // A frame length read off the time stamps, for streams whose caps carry no rate.
    std::vector<int64_t> stamps;
    // The frame length estimated from time stamps, or 0 when no estimate is in use.
    int64_t stampedFrame = 0;
    // The run length at which the last estimate was made. Estimation stops once this reaches 16.
    size_t stampedFrom = 0;

    // Clears only the stream state. The atomic settings survive, so property values outlast stream
    // resets.
    void Reset()
    {
        ResetDVframeData(frame);
        // With -1 here, the first observed sample is numbered 0 and is copied into first.
        frame.FrameNumber = -1;
        previousFrame = frame;
        first = frame;
        current = previous = TVideoData{};
        ring.Clear();
        confirmationFrames = 0;
        lastDuration = 0;
        type = TMediaType{};
        saut.Reset();
        stamps.clear();
        stampedFrame = 0;
        stampedFrom = 0;
    }
};

struct TVideoNotifier {
    // The parent comes first, which is what makes the reinterpret_cast in Self valid.
    TOrvNotifier parent;
    TVideoNotifierState s;  // built in init, destroyed in finalize
};

struct TVideoNotifierClass {
    TOrvNotifierClass parent_class;
};

// Also defines t_video_notifier_parent_class, which the stop, sink_event and finalize overrides
// chain to.
G_DEFINE_TYPE(TVideoNotifier, t_video_notifier, t_orv_notifier_get_type())

namespace {

TVideoNotifier* Self(gpointer object)
{
    return reinterpret_cast<TVideoNotifier*>(object);
}

TOrvNotifierState& Base(TVideoNotifier* self)
{
    return self->parent.n;
}

// Only dvsd and dvcp count. cdvc and dsvd are named as DV but are not analysed as DV frames.
bool IsDVSubtype(const TMediaType& t)
{
    if (!IsFourCCGuid(t.subtype))
        return false;
    const QString f = FourCCText(t.subtype.Data1).toLower();
    return f == QLatin1String("dvsd") || f == QLatin1String("dvcp");
}

// With the lock held.
void Report(TVideoNotifier* self)
{
    TVideoNotifierState& s = self->s;
    // The duration travels in the first message parameter as its low 32 bits.
    if (s.durationReporting && s.current.AvgTimePerFrame != s.lastDuration) {
        s.lastDuration = s.current.AvgTimePerFrame;
        PostBusMessage(GST_ELEMENT(self), s.durationTarget, WM_ORV_FRAMEDURATION, qint64(uint32_t(s.lastDuration)), 0);
        GST_DEBUG_OBJECT(self, "posted frame duration %" G_GINT64_FORMAT " to window %" G_GUINT64_FORMAT,
                         s.lastDuration, guint64(s.durationTarget));
    }
    // The format is posted on every call while reporting is on, with the whole description as its
    // payload.
    if (Base(self).formatReporting) {
        const HWND target = Base(self).formatTarget;
        PostBusMessage(GST_ELEMENT(self), target, WM_ORV_VIDEOFORMAT, 0, 0, s.current);
        GST_DEBUG_OBJECT(self, "posted video format \"%s\" %s to window %" G_GUINT64_FORMAT,
                         qUtf8Printable(s.current.FormatText), qUtf8Printable(s.current.SizeText), guint64(target));
    }
}

void ResetStream(TOrvNotifier* base)
{
    Self(base)->s.Reset();
}

// Base hook for each media type. When the caps carry a time per frame, any time-stamp estimate is
// dropped. Otherwise an earlier estimate is kept in place of the missing value. When
// BuildVideoData fails, Valid is false and the other fields keep their older values.
gboolean SetType(TOrvNotifier* base, const TMediaType& type)
{
    TVideoNotifier* self = Self(base);
    TVideoNotifierState& s = self->s;
    s.type = type;
    if (BuildVideoData(type, s.current)) {
        if (s.current.AvgTimePerFrame > 0) {
            s.stampedFrame = 0;
        } else if (s.stampedFrame > 0) {
            s.current.AvgTimePerFrame = s.stampedFrame;
            s.current.FrameRate = 10000000.0 / double(s.stampedFrame);
        }
        GST_DEBUG_OBJECT(self, "format detected: \"%s\" %s, %" G_GINT64_FORMAT " per frame",
                         qUtf8Printable(s.current.FormatText), qUtf8Printable(s.current.SizeText),
                         s.current.AvgTimePerFrame);
        if (Base(self).formatReporting)
            Report(self);
    }
    // DV frames may be repaired in place, so only they need a writable buffer.
    const bool dv = IsDVSubtype(type) || type.formattype == mt::FORMAT_DvInfo;
    if (dv)
        GST_DEBUG_OBJECT(self, "DV stream: frames are analysed and repaired in place");
    // The result tells the base whether this stream needs writable buffers.
    return dv;
}

// Runs analyse on the sample's bytes, or on a copy when the buffer is shared: a
// repair of a shared buffer could not travel on anyway.
template <typename Analyse>
void AnalyseBytes(GstBuffer* buf, Analyse analyse)
{
    // Repairs made on the copy are thrown away, but the description that analyse fills is still
    // updated.
    const bool writable = gst_buffer_is_writable(buf);
    TBufferMap map(buf, writable ? GST_MAP_READWRITE : GST_MAP_READ);
    if (!map.ok())
        return;
    if (writable) {
        analyse(map.data(), map.size());
        return;
    }
    QByteArray copy(reinterpret_cast<const char*>(map.data()), qsizetype(map.size()));
    analyse(reinterpret_cast<uint8_t*>(copy.data()), size_t(copy.size()));
}

// True when the sample was analysed as a DV frame.
bool Analyse(TVideoNotifier* self, GstBuffer* buf)
{
    TVideoNotifierState& s = self->s;
    const TMediaType& type = s.type;
    // Exactly one branch runs, and only the two DV branches return true. That result is what gates
    // scene detection in Observe.
    if (type.formattype == mt::FORMAT_MPEG2Video && type.subtype == mt::MEDIASUBTYPE_MPEG2_VIDEO) {
        TBufferMap map(buf, GST_MAP_READ);
        if (map.ok() && ReadMpeg2SequenceHeader(map.data(), map.size(), s.current))
            GST_LOG_OBJECT(self, "sequence header: %s", qUtf8Printable(s.current.SizeText));
    } else if ((type.formattype == mt::FORMAT_VideoInfo || type.formattype == mt::FORMAT_VideoInfo2) &&
               IsDVSubtype(type)) {
        const gsize size = gst_buffer_get_size(buf);
        // Only sizes equal to a whole 625-line or 525-line frame are analysed. Any other size
        // leaves the description as it was.
        if (size != kDVFrame625 && size != kDVFrame525) {
            GST_LOG_OBJECT(self, "%" G_GSIZE_FORMAT " bytes: not a whole DV frame, not analysed", size);
            return false;
        }
        AnalyseBytes(buf, [&](uint8_t* data, size_t n) { AnalyseDVType2(data, n, s.texts, s.frame, s.current); });
        return true;
    } else if (IsFourCCGuid(type.subtype) && FourCCText(type.subtype.Data1) == QLatin1String("FLAS")
               && s.current.Width == 0) {
        // Flash video without metadata: the size is in the picture header only.
        TBufferMap map(buf, GST_MAP_READ);
        if (map.ok() && ReadFlashVideoHeader(map.data(), map.size(), s.current))
            GST_LOG_OBJECT(self, "flash video picture header: %s", qUtf8Printable(s.current.SizeText));
    } else if (type.formattype == mt::FORMAT_DvInfo) {
        // The name is set once per stream. BuildVideoData has no DvInfo rule, so this branch sets
        // Valid itself.
        if (s.current.SubtypeName.isEmpty())
            s.current.SubtypeName = s.dvType1Naming ? QStringLiteral("DV type 1") : VideoSubtypeName(type);
        AnalyseBytes(buf, [&](uint8_t* data, size_t n) { AnalyseDVType1(data, n, s.texts, s.frame, s.current); });
        s.current.Valid = true;
        return true;
    }
    return false;
}

// With the lock held.
void PostScenes(TVideoNotifier* self, const std::vector<TSceneReport>& reports)
{
    TVideoNotifierState& s = self->s;
    for (const TSceneReport& r : reports) {
        // Each report carries the scene tag and 1 for an end or 0 for a start, with the frame
        // record as its payload.
        PostBusMessage(GST_ELEMENT(self), s.sceneTarget, WM_ORV_SCENE, s.sceneTag, r.End ? 1 : 0, r.Frame);
        GST_DEBUG_OBJECT(self, "posted scene %s: frames %d..%d, reason %d", r.End ? "end" : "start",
                         r.Frame.SceneStart, r.Frame.SceneEnd, int(r.Frame.SceneReason));
    }
}

// The sample's position in frames (stream time / frame duration): the numbering of
// the navigation's scene list, which seeks leave intact. Samples without a time
// stamp are counted.
int64_t FramePosition(TVideoNotifier* self, GstBuffer* buf)
{
    const TVideoNotifierState& s = self->s;
    const int64_t f = s.current.AvgTimePerFrame;
    const GstClockTime pts = GST_BUFFER_PTS(buf);
    // Without a frame duration or a time stamp, the running sample count is used instead.
    if (f <= 0 || !GST_CLOCK_TIME_IS_VALID(pts))
        return s.frame.FrameNumber;
    const GstSegment& segment = GST_BASE_TRANSFORM(self)->segment;
    guint64 time = pts;
    // Segment conversion gives the same stream time after a seek. If the conversion fails, the raw
    // stamp is kept.
    if (segment.format == GST_FORMAT_TIME) {
        const guint64 st = gst_segment_to_stream_time(&segment, GST_FORMAT_TIME, pts);
        if (GST_CLOCK_TIME_IS_VALID(st))
            time = st;
    }
    // The stamp is in nanoseconds and f is in 100 ns units. For example, 2 s with f = 400000 gives
    // 2e9 / 4e7 = 50.
    return std::llround(double(time) / (100.0 * double(f)));
}

// Scenes are a matter of DV recordings: other streams carry no recording date.
void DetectScene(TVideoNotifier* self, GstBuffer* buf)
{
    TVideoNotifierState& s = self->s;
    // The settings are copied on every frame, so a property change takes effect from the next
    // sample.
    s.saut.DateToleranceMs = s.dateToleranceMs;
    s.saut.ConfirmationFrames = s.confirmationFrames;
    const int maxMs = s.maxSceneMs;
    // For example, 60000 ms at 25 fps gives a limit of 1500 frames. 0 means no limit.
    s.saut.MaxSceneFrames = maxMs > 0 ? int(std::lround(maxMs * s.current.FrameRate / 1000.0)) : 0;
    const std::vector<TSceneReport> reports = s.saut.Frame(s.frame, s.current, FramePosition(self, buf));
    // For each report that starts a scene, the current frame's earliest date is replaced by the
    // one in that report.
    for (const TSceneReport& r : reports)
        if (!r.End)
            s.frame.EarliestDate = r.Frame.EarliestDate;
    PostScenes(self, reports);
}

// With the lock held: stop or end of stream ends the scene in progress.
void EndScene(TVideoNotifier* self)
{
    // When detection is off, nothing is posted and the detector is cleared.
    if (self->s.sceneDetection)
        PostScenes(self, self->s.saut.End());
    else
        self->s.saut.Reset();
}

// Streams whose caps carry no frame rate (or one no video has): the length of a frame
// is read off the presentation stamps of the samples, which come in decode order. A
// discontinuity (a seek) starts a new run; the length is refined at 4, 8 and 16 samples
// of a run, fewer telling too little with B-frames.
bool EstimateFrameDuration(TVideoNotifier* self, GstBuffer* buf)
{
    constexpr size_t kSamples = 16;
    TVideoNotifierState& s = self->s;
    // Skipped when the caps gave a rate and no estimate is in use, or once an estimate has been
    // made from 16 samples.
    if ((s.current.AvgTimePerFrame > 0 && s.stampedFrame == 0) || s.stampedFrom >= kSamples)
        return false;
    const GstClockTime pts = GST_BUFFER_PTS(buf);
    if (!GST_CLOCK_TIME_IS_VALID(pts))
        return false;
    if (GST_BUFFER_FLAG_IS_SET(buf, GST_BUFFER_FLAG_DISCONT))
        s.stamps.clear();
    s.stamps.push_back(int64_t(pts));
    const size_t n = s.stamps.size();
    // Estimates are made at run lengths 4, 8 and 16, the powers of two. Because stampedFrom
    // survives a discontinuity, a run restarted after an estimate at 8 is not used again until it
    // reaches 16.
    if (n < 4 || (n & (n - 1)) != 0 || n <= s.stampedFrom)
        return false;
    const TFrameRate rate = RateOfSpacing(FrameSpacing(s.stamps));
    if (rate.num <= 0)
        return false;
    // num/den is taken as frames per second, rounded to 100 ns. For example, 30000/1001 gives
    // (10010000000 + 15000) / 30000 = 333667.
    const int64_t frame = (int64_t(10000000) * rate.den + rate.num / 2) / rate.num;
    s.stampedFrom = n;
    // The result is true only when the estimate changed, so Observe reports only then.
    if (frame == s.stampedFrame)
        return false;
    s.stampedFrame = frame;
    s.current.AvgTimePerFrame = frame;
    s.current.FrameRate = 10000000.0 / double(frame);
    GST_DEBUG_OBJECT(self, "no frame rate in the caps: %" G_GINT64_FORMAT " per frame from %zu time stamps", frame, n);
    return true;
}

// Base hook for each sample.
void Observe(TOrvNotifier* base, GstBuffer* buf, gboolean first)
{
    TVideoNotifier* self = Self(base);
    TVideoNotifierState& s = self->s;
    if (first) {
        Report(self);
        // For example, 1000 ms at 25 fps gives 25 frames. This is not recomputed if a later
        // estimate changes the rate.
        s.confirmationFrames = int(std::lround(s.confirmationMs * s.current.FrameRate / 1000.0));
    }
    if (EstimateFrameDuration(self, buf))
        Report(self);
    // The snapshots are taken before Analyse changes current and frame.
    s.previousFrame = s.frame;
    s.previous = s.current;
    const bool dv = Analyse(self, buf);
    if (Base(self).formatReporting)
        s.ring.Push(s.current);
    s.frame.FrameNumber = s.previousFrame.FrameNumber + 1;
    if (s.frame.FrameNumber == 0)
        s.first = s.frame;
    // EarliestDate keeps the smallest positive recording date seen.
    if (s.frame.HasDate && s.frame.RecordingDate > 0 &&
        (s.frame.EarliestDate <= 0 || s.frame.RecordingDate < s.frame.EarliestDate))
        s.frame.EarliestDate = s.frame.RecordingDate;
    if (dv && s.sceneDetection)
        DetectScene(self, buf);
    GST_LOG_OBJECT(self, "frame %d, %" G_GSIZE_FORMAT " bytes, ring slot %d", s.frame.FrameNumber,
                   gst_buffer_get_size(buf), s.ring.Index());
    // A format message is also posted whenever this sample changed something a viewer sees.
    if (Base(self).formatReporting && VideoDataDiffers(s.current, s.previous)) {
        GST_DEBUG_OBJECT(self, "format changed at frame %d", s.frame.FrameNumber);
        Report(self);
    }
}

TVideoData* GetRingSlot(TVideoNotifier* self, gint index)
{
    // The lock stops the slot from being overwritten while it is copied. The signal's caller
    // receives the heap copy as a boxed return value.
    std::lock_guard g(Base(self).lock);
    return new TVideoData(self->s.ring.Slot(index));
}

// No lock is taken because every writable property is an atomic.
void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    TVideoNotifierState& s = Self(object)->s;
    switch (id) {
    case PROP_DURATION_REPORTING: s.durationReporting = g_value_get_boolean(value); break;
    case PROP_DURATION_TARGET: s.durationTarget = HWND(g_value_get_uint64(value)); break;
    case PROP_DV_TYPE1_NAMING: s.dvType1Naming = g_value_get_boolean(value); break;
    case PROP_DATE_TOLERANCE: s.dateToleranceMs = g_value_get_int(value); break;
    case PROP_CONFIRMATION_INTERVAL: s.confirmationMs = g_value_get_int(value); break;
    case PROP_SCENE_DETECTION: s.sceneDetection = g_value_get_boolean(value); break;
    case PROP_SCENE_TARGET: s.sceneTarget = HWND(g_value_get_uint64(value)); break;
    case PROP_SCENE_TAG: s.sceneTag = g_value_get_int64(value); break;
    case PROP_MAX_SCENE_LENGTH: s.maxSceneMs = g_value_get_int(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); return;
    }
    OrvLogPropertySet(GST_CAT_DEFAULT, object, pspec, value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    TVideoNotifierState& s = Self(object)->s;
    // The lock is needed because g_value_set_boxed copies the stream records, which the streaming
    // thread may be changing.
    std::lock_guard g(Base(Self(object)).lock);
    switch (id) {
    case PROP_DURATION_REPORTING: g_value_set_boolean(value, s.durationReporting); break;
    case PROP_DURATION_TARGET: g_value_set_uint64(value, s.durationTarget); break;
    case PROP_DV_TYPE1_NAMING: g_value_set_boolean(value, s.dvType1Naming); break;
    case PROP_DATE_TOLERANCE: g_value_set_int(value, s.dateToleranceMs); break;
    case PROP_CONFIRMATION_INTERVAL: g_value_set_int(value, s.confirmationMs); break;
    case PROP_VIDEO_DATA: g_value_set_boxed(value, &s.current); break;
    case PROP_FRAME_DATA: g_value_set_boxed(value, &s.frame); break;
    case PROP_FIRST_FRAME_DATA: g_value_set_boxed(value, &s.first); break;
    case PROP_RING_INDEX: g_value_set_int(value, s.ring.Index()); break;
    case PROP_CONFIRMATION_FRAMES: g_value_set_int(value, s.confirmationFrames); break;
    case PROP_SCENE_DETECTION: g_value_set_boolean(value, s.sceneDetection); break;
    case PROP_SCENE_TARGET: g_value_set_uint64(value, s.sceneTarget); break;
    case PROP_SCENE_TAG: g_value_set_int64(value, s.sceneTag); break;
    case PROP_MAX_SCENE_LENGTH: g_value_set_int(value, s.maxSceneMs); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

gboolean StopStreaming(GstBaseTransform* t)
{
    {
        std::lock_guard g(Base(Self(t)).lock);
        EndScene(Self(t));
    }
    return GST_BASE_TRANSFORM_CLASS(t_video_notifier_parent_class)->stop(t);
}

gboolean SinkEvent(GstBaseTransform* t, GstEvent* event)
{
    // Only end of stream ends a scene. Every event, including it, goes on to the parent.
    if (GST_EVENT_TYPE(event) == GST_EVENT_EOS) {
        std::lock_guard g(Base(Self(t)).lock);
        EndScene(Self(t));
    }
    return GST_BASE_TRANSFORM_CLASS(t_video_notifier_parent_class)->sink_event(t, event);
}

void Finalize(GObject* object)
{
    // The explicit destructor call matches the placement new in init, since GObject memory gets no
    // C++ construction.
    Self(object)->s.~TVideoNotifierState();
    G_OBJECT_CLASS(t_video_notifier_parent_class)->finalize(object);
}

} // namespace

static void t_video_notifier_class_init(TVideoNotifierClass* klass)
{
    GObjectClass* oc = G_OBJECT_CLASS(klass);
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    TOrvNotifierClass* nc = &klass->parent_class;
    GST_DEBUG_CATEGORY_INIT(orv_video_notifier_debug, kVideoNotifierFactory, 0, "Orvalis's Video Notifier");

    oc->set_property = SetProperty;
    oc->get_property = GetProperty;
    oc->finalize = Finalize;
    g_object_class_install_property(
        oc, PROP_DURATION_REPORTING,
        g_param_spec_boolean("duration-reporting", "Duration reporting", "Post the frame duration when it changes",
                             FALSE, kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_DURATION_TARGET,
        g_param_spec_uint64("duration-target", "Duration target", "Window handle the frame durations are posted to",
                            0, G_MAXUINT64, 0, kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_DV_TYPE1_NAMING,
        g_param_spec_boolean("dv-type1-naming", "DV type 1 naming", "Name interleaved DV \"DV type 1\"", FALSE,
                             kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_DATE_TOLERANCE,
        g_param_spec_int("date-tolerance", "Date tolerance", "Recording date jump that starts a scene, in ms", 0,
                         G_MAXINT, 2000, kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_CONFIRMATION_INTERVAL,
        g_param_spec_int("confirmation-interval", "Confirmation interval", "Time that confirms a scene, in ms", 0,
                         G_MAXINT, 1000, kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_VIDEO_DATA,
        g_param_spec_boxed("video-data", "Video data", "The current description", orv_video_data_get_type(),
                           kOrvReadOnlyFlags));
    g_object_class_install_property(
        oc, PROP_FRAME_DATA,
        g_param_spec_boxed("frame-data", "Frame data", "The current frame record", orv_dv_frame_data_get_type(),
                           kOrvReadOnlyFlags));
    // The observer runs ahead of the picture (the decoder holds frames), so the current
    // record is not the one on screen after a preroll; the first frame's is kept.
    g_object_class_install_property(
        oc, PROP_FIRST_FRAME_DATA,
        g_param_spec_boxed("first-frame-data", "First frame data", "The record of the stream's first frame",
                           orv_dv_frame_data_get_type(), kOrvReadOnlyFlags));
    // The maximum is the ring's size, which matches the 1..48 in the blurb.
    g_object_class_install_property(
        oc, PROP_RING_INDEX,
        g_param_spec_int("ring-index", "Ring index", "Last ring slot written, 1..48, 0 before the first", 0,
                         TReportRing<TVideoData>::kSize, 0, kOrvReadOnlyFlags));
    g_object_class_install_property(
        oc, PROP_CONFIRMATION_FRAMES,
        g_param_spec_int("confirmation-frames", "Confirmation frames", "The confirmation interval in frames", 0,
                         G_MAXINT, 0, kOrvReadOnlyFlags));
    g_object_class_install_property(
        oc, PROP_SCENE_DETECTION,
        g_param_spec_boolean("scene-detection", "Scene detection",
                             "Find the recordings of a DV stream and post their boundaries", FALSE,
                             kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_SCENE_TARGET,
        g_param_spec_uint64("scene-target", "Scene target", "Window handle the scene boundaries are posted to", 0,
                            G_MAXUINT64, 0, kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_SCENE_TAG,
        g_param_spec_int64("scene-tag", "Scene tag", "Posted with each boundary, so the target knows its chain",
                           G_MININT64, G_MAXINT64, 0, kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_MAX_SCENE_LENGTH,
        g_param_spec_int("max-scene-length", "Maximum scene length", "Length that ends a scene, in ms; 0 none", 0,
                         G_MAXINT, 0, kOrvSettingFlags));
    // An action signal taking a slot number and returning a copy of that slot's description.
    g_signal_new_class_handler("get-ring-slot", G_TYPE_FROM_CLASS(klass),
                               GSignalFlags(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION), G_CALLBACK(GetRingSlot), nullptr,
                               nullptr, nullptr, orv_video_data_get_type(), 1, G_TYPE_INT);

    OrvAddAnyCapsPads(ec);
    gst_element_class_set_static_metadata(ec, "Orvalis's Video Notifier", "Filter/Video",
                                          "Describes a video stream and reports its format", "Orvalis");
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    bc->stop = StopStreaming;
    bc->sink_event = SinkEvent;
    // These hooks are how the base drives this element for each type, sample and reset.
    nc->category = orv_video_notifier_debug;
    nc->reset = ResetStream;
    nc->set_type = SetType;
    nc->observe = Observe;
}

static void t_video_notifier_init(TVideoNotifier* self)
{
    // The state is constructed in place inside the instance memory. Reset then sets the starting
    // frame number of -1.
    new (&self->s) TVideoNotifierState;
    self->s.Reset();
}
