#include "uSourceTimeline.h"

#include "uFrameSpacing.h"
#include "uOrvPackLog.h"

#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <mutex>
#include <vector>

namespace {

// The first step back from a target the demuxer landed after; doubled on each try.
constexpr GstClockTime kFirstMargin = GST_SECOND;
constexpr int kMaxRetries = 6;
// How much of the end of a file the length is measured from.
constexpr GstClockTime kMeasuredTail = 4 * GST_SECOND;
// A file without any length is measured from its start only when it is this small.
constexpr qint64 kMeasureWholeFileBytes = 64 << 20;
constexpr int kMeasureWaitMs = 3000;
const char* const kRetryField = "orv-retry";
// How many pictures of a stream are looked at for its first picture (B-frames bring
// later pictures first) and for the length of its frames.
constexpr size_t kStampedPictures = 48;

bool Valid(GstClockTime t)
{
    return GST_CLOCK_TIME_IS_VALID(t);
}

// What the headers at the start of an MPEG-1/2 frame tell of its display place: the
// group's time code (in frames, when the frame opens a group) and the picture's
// temporal reference, its place in the group in display order.
struct TPictureHeaders {
    bool hasGroup = false;
    int64_t groupFrame = 0;
    int temporalReference = -1;
};

TPictureHeaders ReadPictureHeaders(GstBuffer* buf, int nominalRate)
{
    TPictureHeaders h;
    GstMapInfo map;
    if (!gst_buffer_map(buf, &map, GST_MAP_READ))
        return h;
    const gsize n = std::min<gsize>(map.size, 4096);
    const guint8* d = map.data;
    for (gsize i = 0; i + 8 < n; ++i) {
        if (d[i] != 0 || d[i + 1] != 0 || d[i + 2] != 1)
            continue;
        if (d[i + 3] == 0xB8) {
            // time_code: drop flag, 5 bits hours, 6 minutes, marker, 6 seconds, 6 pictures
            const uint32_t tc = (uint32_t(d[i + 4]) << 24) | (uint32_t(d[i + 5]) << 16) | (uint32_t(d[i + 6]) << 8)
                                | d[i + 7];
            const bool drop = tc >> 31;
            const int64_t hours = (tc >> 26) & 0x1F, minutes = (tc >> 20) & 0x3F, seconds = (tc >> 13) & 0x3F;
            const int64_t pictures = (tc >> 7) & 0x3F;
            const int64_t totalMinutes = hours * 60 + minutes;
            h.groupFrame = (totalMinutes * 60 + seconds) * nominalRate + pictures;
            if (drop)
                h.groupFrame -= 2 * (totalMinutes - totalMinutes / 10);
            h.hasGroup = true;
        } else if (d[i + 3] == 0x00) {
            h.temporalReference = (int(d[i + 4]) << 2) | (d[i + 5] >> 6);
            break;
        }
    }
    gst_buffer_unmap(buf, &map);
    return h;
}

bool IsMpegVideo(const GstCaps* caps)
{
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return false;
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    gint version = 0;
    gboolean system = FALSE;
    gst_structure_get_boolean(s, "systemstream", &system);
    return gst_structure_has_name(s, "video/mpeg") && gst_structure_get_int(s, "mpegversion", &version)
           && version <= 2 && !system;
}

GstClockTime BufferTime(GstBuffer* buf)
{
    return Valid(GST_BUFFER_PTS(buf)) ? GST_BUFFER_PTS(buf) : GST_BUFFER_DTS(buf);
}

// MPEG video whose frames do not all carry a presentation time (program streams): a
// frame's display place is its group's time code plus its temporal reference, and the
// distance from that place to the presentation time is learnt from the frames that
// carry one. Groups are followed twice, where the frames are learnt from (ahead) and
// where they are filled in.
struct TPtsFiller {
    bool mpegVideo = false;
    GstClockTime frame = GST_CLOCK_TIME_NONE;  // from the caps' frame rate
    int nominalRate = 25;
    GstClockTimeDiff offset = 0;  // presentation time of display place 0
    bool offsetKnown = false;
    int64_t learnGroup = -1, fillGroup = -1;

    void SetCaps(const GstCaps* caps)
    {
        mpegVideo = IsMpegVideo(caps);
        gint n = 0, d = 0;
        if (caps && !gst_caps_is_empty(caps) && !gst_caps_is_any(caps)
            && gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d) && n > 0 && d > 0) {
            frame = gst_util_uint64_scale_int(GST_SECOND, d, n);
            nominalRate = int((n + d - 1) / d);
        }
    }
    // The display place of the frame, following the groups in *group.
    int64_t Place(GstBuffer* buf, int64_t* group) const
    {
        const TPictureHeaders h = ReadPictureHeaders(buf, nominalRate);
        if (h.hasGroup)
            *group = h.groupFrame;
        if (*group < 0 || h.temporalReference < 0)
            return -1;
        return *group + h.temporalReference;
    }
    void Learn(GstBuffer* buf)
    {
        if (!mpegVideo || !Valid(frame))
            return;
        const int64_t place = Place(buf, &learnGroup);
        if (place < 0 || !Valid(GST_BUFFER_PTS(buf)))
            return;
        offset = GstClockTimeDiff(GST_BUFFER_PTS(buf)) - GstClockTimeDiff(place * frame);
        offsetKnown = true;
    }
    // The presentation time of the frame, filled in when it has none.
    GstClockTime Pts(GstBuffer* buf, int64_t* group) const
    {
        if (!mpegVideo || !Valid(frame))
            return GST_BUFFER_PTS(buf);
        const int64_t place = Place(buf, group);
        if (Valid(GST_BUFFER_PTS(buf)) || place < 0 || !offsetKnown)
            return GST_BUFFER_PTS(buf);
        const GstClockTimeDiff pts = offset + GstClockTimeDiff(place * frame);
        return pts < 0 ? GST_CLOCK_TIME_NONE : GstClockTime(pts);
    }
};

} // namespace

struct TSourceTimeline::TState {
    struct TStream {
        TPadRef split, output;
        gulong splitProbe = 0, outputProbe = 0;
        bool video = false;
        GstSegment splitSegment;
        GstClockTime first = GST_CLOCK_TIME_NONE;  // the demuxer's stream time of the first sample shown
        std::vector<int64_t> stamps;               // of the first pictures shown, in decode order
        int64_t frameNs = 0;                       // the length of a frame, from the stamps
        GstClockTime shownFrom = 0;                // in our time: nothing before is shown
        GstSegment segment;                        // the last one the chain was given
        bool checkLanding = false;
        bool dropping = false;
        bool flushed = false;  // the next segment answers the last seek
        TPtsFiller filler;
    };

    std::mutex mutex;
    std::vector<std::unique_ptr<TStream>> streams;
    GstClockTime origin = 0;
    GstClockTime measured = GST_CLOCK_TIME_NONE;  // ours
    GstClockTime margin = 0;
    // The last seek the chain asked for, in our time.
    guint32 seekSeqnum = GST_SEQNUM_INVALID;
    GstClockTime seekTarget = GST_CLOCK_TIME_NONE;
    GstSeekFlags seekFlags = GST_SEEK_FLAG_NONE;
    double seekRate = 1.0;
    GstSeekType stopType = GST_SEEK_TYPE_NONE;
    gint64 stop = -1;
    gint64 sentStart = 0;  // where the demuxer was sent, in its time
    int retries = 0;

    TStream* Find(GstPad* pad)
    {
        for (auto& s : streams)
            if (s->split.get() == pad || s->output.get() == pad)
                return s.get();
        return nullptr;
    }
};

namespace {

using TState = TSourceTimeline::TState;

// Probe data: the state lives as long as any probe that may still run.
struct TProbeData {
    std::shared_ptr<TState> state;
};

void FreeProbeData(gpointer p)
{
    delete static_cast<TProbeData*>(p);
}

GstPadProbeReturn SplitProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    TState& st = *static_cast<TProbeData*>(data)->state;
    std::lock_guard lock(st.mutex);
    TState::TStream* s = st.Find(pad);
    if (!s)
        return GST_PAD_PROBE_OK;
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(ev) == GST_EVENT_SEGMENT) {
            const GstSegment* seg = nullptr;
            gst_event_parse_segment(ev, &seg);
            gst_segment_copy_into(seg, &s->splitSegment);
            s->filler.learnGroup = -1;  // the data starts anew
        } else if (GST_EVENT_TYPE(ev) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(ev, &caps);
            s->video = CapsMajorType(caps) == TMajorType::Video;
            s->filler.SetCaps(caps);
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buf = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buf)
        s->filler.Learn(buf);
    const GstClockTime ts = buf ? BufferTime(buf) : GST_CLOCK_TIME_NONE;
    if (!Valid(ts) || s->splitSegment.format != GST_FORMAT_TIME)
        return GST_PAD_PROBE_OK;
    const GstClockTime t = gst_segment_to_stream_time(&s->splitSegment, GST_FORMAT_TIME, ts);
    if (!Valid(t))
        return GST_PAD_PROBE_OK;
    // Samples before the segment's start (an edit list's) are decoded, never shown.
    if (!Valid(s->first) || t < s->first)
        s->first = t;
    if (s->video && s->stamps.size() < kStampedPictures) {
        s->stamps.push_back(int64_t(t));
        return GST_PAD_PROBE_OK;
    }
    if (s->filler.mpegVideo)
        return GST_PAD_PROBE_OK;  // it goes on learning the delays
    s->splitProbe = 0;
    return GST_PAD_PROBE_REMOVE;
}

// Gives a frame without a presentation time the one its decoding time implies.
void FillPresentationTime(TState::TStream& s, GstPadProbeInfo* info)
{
    GstBuffer* buf = GST_PAD_PROBE_INFO_BUFFER(info);
    const GstClockTime pts = s.filler.Pts(buf, &s.filler.fillGroup);
    if (Valid(GST_BUFFER_PTS(buf)) || !Valid(pts))
        return;
    buf = gst_buffer_make_writable(buf);
    GST_BUFFER_PTS(buf) = pts;
    GST_PAD_PROBE_INFO_DATA(info) = buf;
}

// Seeks from the chain are in our time: the demuxer gets its own, from further back
// when it has landed late before.
void TranslateSeek(TState& st, GstPadProbeInfo* info)
{
    GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
    double rate = 1.0;
    GstFormat format = GST_FORMAT_UNDEFINED;
    GstSeekFlags flags = GST_SEEK_FLAG_NONE;
    GstSeekType startType = GST_SEEK_TYPE_NONE, stopType = GST_SEEK_TYPE_NONE;
    gint64 start = -1, stop = -1;
    gst_event_parse_seek(ev, &rate, &format, &flags, &startType, &start, &stopType, &stop);
    if (format != GST_FORMAT_TIME)
        return;
    const guint32 seqnum = gst_event_get_seqnum(ev);
    const GstStructure* s = gst_event_get_structure(ev);
    const bool retry = s && gst_structure_has_field(s, kRetryField);
    if (seqnum != st.seekSeqnum) {
        st.seekSeqnum = seqnum;
        st.seekFlags = flags;
        st.seekRate = rate;
        st.stopType = stopType;
        st.stop = stop;
        st.seekTarget = startType == GST_SEEK_TYPE_SET && start >= 0 ? GstClockTime(start) : GST_CLOCK_TIME_NONE;
        if (!retry)
            st.retries = 0;
    }
    const gint64 origin = gint64(st.origin);
    gint64 dStart = start, dStop = stop;
    if (startType == GST_SEEK_TYPE_SET && start >= 0) {
        dStart = start + origin;
        if ((flags & GST_SEEK_FLAG_ACCURATE) && rate > 0)
            dStart -= gint64(st.margin);
        dStart = std::max<gint64>(0, dStart);
        st.sentStart = dStart;
    }
    if (stopType == GST_SEEK_TYPE_SET && stop >= 0)
        dStop = stop + origin;
    if (dStart == start && dStop == stop && !retry)
        return;
    GstEvent* out = gst_event_new_seek(rate, format, flags, startType, dStart, stopType, dStop);
    gst_event_set_seqnum(out, seqnum);
    gst_event_unref(ev);
    GST_PAD_PROBE_INFO_DATA(info) = out;
}

// The demuxer's segments in our time; after an accurate seek the segment starts at the
// target, so frames before it are decoded but not shown.
void TranslateSegment(TState& st, TState::TStream& s, GstPadProbeInfo* info)
{
    GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
    const GstSegment* in = nullptr;
    gst_event_parse_segment(ev, &in);
    if (in->format != GST_FORMAT_TIME)
        return;
    GstSegment seg;
    gst_segment_copy_into(in, &seg);
    // Nothing before the origin is shown, nor the pictures of a stream before its first
    // one (a picture that starts before an edit list's start and ends after it).
    gint64 time = gint64(seg.time) - gint64(st.origin);
    const gint64 from = gint64(s.shownFrom);
    if (time < from) {
        seg.start += GstClockTime(from - time);
        time = from;
    }
    seg.time = GstClockTime(std::max<gint64>(0, time));
    const guint32 seqnum = gst_event_get_seqnum(ev);
    const bool answer = seqnum == st.seekSeqnum || s.flushed;
    s.flushed = false;
    if (answer && (st.seekFlags & GST_SEEK_FLAG_ACCURATE) && seg.rate > 0 && Valid(st.seekTarget)
        && st.seekTarget >= seg.time) {
        const gint64 start = std::max<gint64>(0, gint64(seg.start) + gint64(st.seekTarget) - gint64(seg.time));
        seg.start = GstClockTime(start);
        seg.time = st.seekTarget;
        s.checkLanding = s.video;
    }
    if (seg.position < seg.start || !Valid(seg.position))
        seg.position = seg.start;
    if (Valid(seg.stop) && seg.stop < seg.start)
        seg.stop = seg.start;
    gst_segment_copy_into(&seg, &s.segment);
    s.filler.fillGroup = -1;
    GstEvent* out = gst_event_new_segment(&seg);
    gst_event_set_seqnum(out, seqnum);
    gst_event_unref(ev);
    GST_PAD_PROBE_INFO_DATA(info) = out;
}

// A video stream whose caps carry no frame rate, or one that its stamps belie (Flash
// metadata saying 600 frames per second), gets the rate of its stamps: the observers,
// the decoder and the time codes count in real frames.
void FixFrameRate(const TState::TStream& s, GstPadProbeInfo* info)
{
    if (!s.video || s.frameNs <= 0)
        return;
    GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
    GstCaps* caps = nullptr;
    gst_event_parse_caps(ev, &caps);
    if (!caps || gst_caps_get_size(caps) == 0)
        return;
    gint n = 0, d = 0;
    if (gst_structure_get_fraction(gst_caps_get_structure(caps, 0), "framerate", &n, &d) && PlausibleRate(n, d)) {
        // A sane rate is the container's own, unless the stamps say otherwise.
        const double ratio = double(GST_SECOND) * d / n / double(s.frameNs);
        if (ratio > 0.67 && ratio < 1.5)
            return;
    }
    const TFrameRate rate = RateOfSpacing(s.frameNs);
    if (rate.num <= 0)
        return;
    TCapsPtr fixed(gst_caps_copy(caps));
    gst_caps_set_simple(fixed.get(), "framerate", GST_TYPE_FRACTION, rate.num, rate.den, nullptr);
    GstEvent* out = gst_event_new_caps(fixed.get());
    gst_event_set_seqnum(out, gst_event_get_seqnum(ev));
    gst_event_unref(ev);
    GST_PAD_PROBE_INFO_DATA(info) = out;
}

struct TRetry {
    TPadRef pad;
    GstEvent* seek;
};

void SendRetry(GstElement*, gpointer data)
{
    auto* r = static_cast<TRetry*>(data);
    gst_pad_send_event(r->pad.get(), r->seek);
    delete r;
}

// Seeks again from further back: what came is dropped until the new data flushes it.
// False when it cannot go further back (the data is then shown as it is).
bool SeekFurtherBack(TState& st, TState::TStream& s)
{
    s.checkLanding = false;
    if (st.retries >= kMaxRetries || st.sentStart == 0) {
        qCDebug(lcOrvPack) << "source: a seek landed after its target and cannot go further back";
        return false;
    }
    TElementRef queue = PinFilter(s.output.get());
    if (!queue)
        return false;
    ++st.retries;
    st.margin = st.margin ? 2 * st.margin : kFirstMargin;
    s.dropping = true;
    GstEvent* seek = gst_event_new_seek(st.seekRate, GST_FORMAT_TIME, st.seekFlags, GST_SEEK_TYPE_SET,
                                        gint64(st.seekTarget), st.stopType, st.stop);
    gst_structure_set(gst_event_writable_structure(seek), kRetryField, G_TYPE_BOOLEAN, TRUE, nullptr);
    // A flushing seek cannot be made from the streaming thread it flushes.
    gst_element_call_async(queue.get(), SendRetry, new TRetry{s.output, seek}, nullptr);
    return true;
}

// The first key frame after an accurate seek: when it comes after the target, the
// frames up to the target cannot be decoded from it.
GstPadProbeReturn CheckLanding(TState& st, TState::TStream& s, GstBuffer* buf)
{
    if (GST_BUFFER_FLAG_IS_SET(buf, GST_BUFFER_FLAG_DELTA_UNIT))
        return GST_PAD_PROBE_OK;
    s.checkLanding = false;
    const GstClockTime ts = BufferTime(buf);
    if (!Valid(ts) || ts <= s.segment.start)
        return GST_PAD_PROBE_OK;
    return SeekFurtherBack(st, s) ? GST_PAD_PROBE_DROP : GST_PAD_PROBE_OK;
}

void AnswerQuery(TState& st, GstPadProbeInfo* info, GstPadProbeReturn& ret)
{
    GstQuery* q = GST_PAD_PROBE_INFO_QUERY(info);
    const bool answered = info->type & GST_PAD_PROBE_TYPE_PULL;
    GstFormat format = GST_FORMAT_UNDEFINED;
    switch (GST_QUERY_TYPE(q)) {
    case GST_QUERY_DURATION: {
        gint64 d = -1;
        gst_query_parse_duration(q, &format, &d);
        if (format != GST_FORMAT_TIME)
            return;
        if (!answered && Valid(st.measured)) {
            gst_query_set_duration(q, GST_FORMAT_TIME, gint64(st.measured));
            ret = GST_PAD_PROBE_HANDLED;
        } else if (answered && d > gint64(st.origin) && st.origin > 0) {
            gst_query_set_duration(q, GST_FORMAT_TIME, d - gint64(st.origin));
        }
        return;
    }
    case GST_QUERY_SEEKING:
        gst_query_parse_seeking(q, &format, nullptr, nullptr, nullptr);
        // A small transport stream is seekable even though its demuxer, not knowing
        // its length, says otherwise.
        if (format == GST_FORMAT_TIME && !answered && Valid(st.measured)) {
            gst_query_set_seeking(q, GST_FORMAT_TIME, TRUE, 0, gint64(st.measured));
            ret = GST_PAD_PROBE_HANDLED;
        }
        return;
    default:
        return;
    }
}

GstPadProbeReturn OutputProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    TState& st = *static_cast<TProbeData*>(data)->state;
    std::lock_guard lock(st.mutex);
    TState::TStream* s = st.Find(pad);
    if (!s)
        return GST_PAD_PROBE_OK;
    GstPadProbeReturn ret = GST_PAD_PROBE_OK;
    if (info->type & GST_PAD_PROBE_TYPE_BUFFER) {
        if (s->dropping)
            return GST_PAD_PROBE_DROP;
        FillPresentationTime(*s, info);
        if (s->checkLanding)
            return CheckLanding(st, *s, GST_PAD_PROBE_INFO_BUFFER(info));
    } else if (info->type & GST_PAD_PROBE_TYPE_BUFFER_LIST) {
        if (s->dropping)
            return GST_PAD_PROBE_DROP;
    } else if (info->type & (GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM | GST_PAD_PROBE_TYPE_EVENT_FLUSH)) {
        GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(ev) == GST_EVENT_FLUSH_STOP) {
            s->dropping = false;
            s->flushed = Valid(st.seekTarget);
            s->checkLanding = s->flushed && s->video && (st.seekFlags & GST_SEEK_FLAG_ACCURATE);
        } else if (GST_EVENT_TYPE(ev) == GST_EVENT_EOS && (s->dropping || s->checkLanding)) {
            // The stream ended before a key frame came: the seek landed too late too.
            if (s->dropping || SeekFurtherBack(st, *s))
                return GST_PAD_PROBE_DROP;
        }
        else if (GST_EVENT_TYPE(ev) == GST_EVENT_SEGMENT)
            TranslateSegment(st, *s, info);
        else if (GST_EVENT_TYPE(ev) == GST_EVENT_CAPS)
            FixFrameRate(*s, info);
    } else if (info->type & GST_PAD_PROBE_TYPE_EVENT_UPSTREAM) {
        if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) == GST_EVENT_SEEK)
            TranslateSeek(st, info);
    } else if (info->type & GST_PAD_PROBE_TYPE_QUERY_UPSTREAM) {
        AnswerQuery(st, info, ret);
    }
    return ret;
}

// ---------------------------------------------------------------------------
// Measuring the length

struct TMeasured {
    GstPad* pad = nullptr;
    GstSegment segment;
    TPtsFiller filler;
    // Without durations or a frame rate (Flash video), the last sample lasts as long
    // as the gap before it.
    GstClockTime last = GST_CLOCK_TIME_NONE;
    GstClockTime gap = GST_CLOCK_TIME_NONE;
};

struct TMeasure {
    std::mutex mutex;
    std::vector<TMeasured> segments;
    GstClockTime end = GST_CLOCK_TIME_NONE;  // the demuxer's stream time
};

GstPadProbeReturn MeasureProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    auto* m = static_cast<TMeasure*>(data);
    std::lock_guard lock(m->mutex);
    auto it = std::find_if(m->segments.begin(), m->segments.end(), [pad](const auto& p) { return p.pad == pad; });
    if (it == m->segments.end()) {
        m->segments.emplace_back();
        it = std::prev(m->segments.end());
        it->pad = pad;
        gst_segment_init(&it->segment, GST_FORMAT_UNDEFINED);
    }
    if (info->type & GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM) {
        GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
        if (GST_EVENT_TYPE(ev) == GST_EVENT_SEGMENT) {
            const GstSegment* seg = nullptr;
            gst_event_parse_segment(ev, &seg);
            gst_segment_copy_into(seg, &it->segment);
        } else if (GST_EVENT_TYPE(ev) == GST_EVENT_CAPS) {
            GstCaps* caps = nullptr;
            gst_event_parse_caps(ev, &caps);
            it->filler.SetCaps(caps);
        }
        return GST_PAD_PROBE_OK;
    }
    GstBuffer* buf = GST_PAD_PROBE_INFO_BUFFER(info);
    if (!buf || it->segment.format != GST_FORMAT_TIME)
        return GST_PAD_PROBE_OK;
    it->filler.Learn(buf);
    GstClockTime end = it->filler.Pts(buf, &it->filler.fillGroup);
    if (!Valid(end))
        return GST_PAD_PROBE_OK;
    if (Valid(it->last) && end > it->last)
        it->gap = end - it->last;
    it->last = end;
    if (Valid(GST_BUFFER_DURATION(buf)))
        end += GST_BUFFER_DURATION(buf);
    else if (Valid(it->filler.frame))
        end += it->filler.frame;
    else if (Valid(it->gap))
        end += it->gap;
    const GstClockTime t = gst_segment_to_stream_time(&it->segment, GST_FORMAT_TIME, end);
    if (Valid(t) && (!Valid(m->end) || t > m->end))
        m->end = t;
    return GST_PAD_PROBE_OK;
}

void MeasurePadAdded(GstElement* parser, GstPad* pad, gpointer data)
{
    GstElement* pipeline = GST_ELEMENT(gst_element_get_parent(parser));
    if (!pipeline)
        return;
    GstElement* sink = gst_element_factory_make("fakesink", nullptr);
    g_object_set(sink, "sync", FALSE, "async", FALSE, nullptr);
    gst_bin_add(GST_BIN(pipeline), sink);
    gst_element_sync_state_with_parent(sink);
    TPadRef sinkPad = TPadRef::Adopt(gst_element_get_static_pad(sink, "sink"));
    gst_pad_add_probe(pad, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                      MeasureProbe, data, nullptr);
    gst_pad_link(pad, sinkPad.get());
    gst_object_unref(pipeline);
}

bool WaitFor(GstElement* pipeline, GstMessageType types)
{
    TGstRef<GstBus> bus = TGstRef<GstBus>::Adopt(gst_element_get_bus(pipeline));
    TGstMessagePtr msg(gst_bus_timed_pop_filtered(bus.get(), GstClockTime(kMeasureWaitMs) * GST_MSECOND,
                                                  GstMessageType(types | GST_MESSAGE_ERROR)));
    return msg && GST_MESSAGE_TYPE(msg.get()) != GST_MESSAGE_ERROR;
}

// The end of the last sample, in the demuxer's stream time; none when it cannot tell.
GstClockTime MeasureEnd(const QString& fileName)
{
    TElementRef pipeline = TElementRef::Adopt(gst_pipeline_new("orv-measure"));
    GstElement* src = gst_element_factory_make("filesrc", nullptr);
    GstElement* parser = gst_element_factory_make("parsebin", nullptr);
    if (!src || !parser) {
        if (src)
            gst_object_unref(gst_object_ref_sink(src));
        if (parser)
            gst_object_unref(gst_object_ref_sink(parser));
        return GST_CLOCK_TIME_NONE;
    }
    TMeasure m;
    gst_bin_add_many(GST_BIN(pipeline.get()), src, parser, nullptr);
    gst_element_link(src, parser);
    g_object_set(src, "location", QFile::encodeName(fileName).constData(), nullptr);
    g_signal_connect(parser, "pad-added", G_CALLBACK(MeasurePadAdded), &m);
    GstClockTime end = GST_CLOCK_TIME_NONE;
    if (gst_element_set_state(pipeline.get(), GST_STATE_PAUSED) != GST_STATE_CHANGE_FAILURE
        && gst_element_get_state(pipeline.get(), nullptr, nullptr, GstClockTime(kMeasureWaitMs) * GST_MSECOND)
               == GST_STATE_CHANGE_SUCCESS) {
        gint64 estimate = -1;
        const bool known = gst_element_query_duration(pipeline.get(), GST_FORMAT_TIME, &estimate) && estimate > 0;
        bool ok = true;
        if (known && GstClockTime(estimate) > kMeasuredTail) {
            ok = gst_element_seek_simple(pipeline.get(), GST_FORMAT_TIME,
                                         GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT),
                                         estimate - gint64(kMeasuredTail));
        } else if (!known) {
            ok = QFileInfo(fileName).size() <= kMeasureWholeFileBytes;
        }
        if (ok && gst_element_set_state(pipeline.get(), GST_STATE_PLAYING) != GST_STATE_CHANGE_FAILURE
            && WaitFor(pipeline.get(), GST_MESSAGE_EOS)) {
            std::lock_guard lock(m.mutex);
            end = m.end;
        }
    }
    gst_element_set_state(pipeline.get(), GST_STATE_NULL);
    return end;
}

// Whether an MP4/QuickTime file is made of movie fragments: its top-level boxes hold a
// 'moof'. Its demuxer takes the length from the fragment index, whose last entry is
// the start of the last fragment, not its end.
bool IsFragmented(const QString& fileName)
{
    constexpr int kMaxBoxes = 64;
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const qint64 size = f.size();
    qint64 at = 0;
    for (int i = 0; i < kMaxBoxes && at + 8 <= size; ++i) {
        if (!f.seek(at))
            return false;
        const QByteArray head = f.read(16);
        if (head.size() < 8)
            return false;
        const auto byte = [&](int k) { return quint64(quint8(head[k])); };
        quint64 length = byte(0) << 24 | byte(1) << 16 | byte(2) << 8 | byte(3);
        const QByteArray type = head.mid(4, 4);
        if (type == "moof")
            return true;
        if (length == 1 && head.size() == 16) {
            length = 0;
            for (int k = 8; k < 16; ++k)
                length = length << 8 | byte(k);
        }
        if (length < 8)
            return false;  // to the end of the file, or broken
        at += qint64(length);
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------

TSourceTimeline::TSourceTimeline() : m_state(std::make_shared<TState>()) {}

TSourceTimeline::~TSourceTimeline()
{
    std::vector<std::unique_ptr<TState::TStream>> gone;
    {
        std::lock_guard lock(m_state->mutex);
        gone.swap(m_state->streams);
    }
    for (auto& s : gone) {
        if (s->splitProbe)
            gst_pad_remove_probe(s->split.get(), s->splitProbe);
        if (s->outputProbe)
            gst_pad_remove_probe(s->output.get(), s->outputProbe);
    }
}

void TSourceTimeline::Reset()
{
    std::lock_guard lock(m_state->mutex);
    TState& st = *m_state;
    st.origin = 0;
    st.measured = GST_CLOCK_TIME_NONE;
    st.margin = 0;
    st.seekSeqnum = GST_SEQNUM_INVALID;
    st.seekTarget = GST_CLOCK_TIME_NONE;
    st.retries = 0;
    st.sentStart = 0;
}

void TSourceTimeline::AddStream(GstPad* split, GstPad* output)
{
    auto s = std::make_unique<TState::TStream>();
    s->split = TPadRef::Share(split);
    s->output = TPadRef::Share(output);
    s->video = PadMajorType(split) == TMajorType::Video;
    {
        TCapsPtr caps(gst_pad_get_current_caps(split));
        s->filler.SetCaps(caps.get());
    }
    gst_segment_init(&s->splitSegment, GST_FORMAT_UNDEFINED);
    gst_segment_init(&s->segment, GST_FORMAT_UNDEFINED);
    TState::TStream* raw = s.get();
    {
        std::lock_guard lock(m_state->mutex);
        m_state->streams.push_back(std::move(s));
    }
    const gulong splitProbe =
        gst_pad_add_probe(split, GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM),
                          SplitProbe, new TProbeData{m_state}, FreeProbeData);
    const gulong outputProbe = gst_pad_add_probe(
        output,
        GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST | GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM
                        | GST_PAD_PROBE_TYPE_EVENT_FLUSH | GST_PAD_PROBE_TYPE_EVENT_UPSTREAM
                        | GST_PAD_PROBE_TYPE_QUERY_UPSTREAM),
        OutputProbe, new TProbeData{m_state}, FreeProbeData);
    std::lock_guard lock(m_state->mutex);
    if (raw->first == GST_CLOCK_TIME_NONE && !raw->splitProbe)
        raw->splitProbe = splitProbe;
    raw->outputProbe = outputProbe;
}

void TSourceTimeline::RemoveStream(GstPad* split)
{
    std::unique_ptr<TState::TStream> gone;
    {
        std::lock_guard lock(m_state->mutex);
        auto& v = m_state->streams;
        auto it = std::find_if(v.begin(), v.end(), [split](const auto& s) { return s->split.get() == split; });
        if (it == v.end())
            return;
        gone = std::move(*it);
        v.erase(it);
    }
    if (gone->splitProbe)
        gst_pad_remove_probe(gone->split.get(), gone->splitProbe);
    if (gone->outputProbe)
        gst_pad_remove_probe(gone->output.get(), gone->outputProbe);
}

void TSourceTimeline::Settle(const QStringList& demuxers)
{
    // MPEG program and transport streams start their clock anywhere, and their sound
    // often before the first picture: time 0 is the first picture. Other containers
    // have a time line of their own (edit lists included): time 0 is the first sample
    // shown of any stream, so sound before the first picture is heard.
    static const QStringList clocked = {QStringLiteral("mpegpsdemux"), QStringLiteral("tsdemux")};
    const bool firstPicture =
        std::any_of(demuxers.begin(), demuxers.end(), [](const QString& d) { return clocked.contains(d); });
    std::lock_guard lock(m_state->mutex);
    GstClockTime video = GST_CLOCK_TIME_NONE, any = GST_CLOCK_TIME_NONE;
    for (const auto& s : m_state->streams) {
        if (s->video)
            s->frameNs = FrameSpacing(s->stamps);
        if (!Valid(s->first))
            continue;
        if (s->video && (!Valid(video) || s->first < video))
            video = s->first;
        if (!Valid(any) || s->first < any)
            any = s->first;
    }
    m_state->origin = firstPicture && Valid(video) ? video : Valid(any) ? any : 0;
    for (auto& s : m_state->streams)
        s->shownFrom = s->video && Valid(s->first) && s->first > m_state->origin ? s->first - m_state->origin : 0;
}

void TSourceTimeline::Measure(const QString& fileName, const QStringList& demuxers)
{
    // Flash video without metadata gets its length from the last tag's time stamp:
    // one frame short. Fragmented MP4 gets it from its fragment index: the last
    // fragment short.
    static const QStringList estimating = {QStringLiteral("mpegpsdemux"), QStringLiteral("tsdemux"),
                                           QStringLiteral("flvdemux")};
    const bool fragments = demuxers.contains(QStringLiteral("qtdemux")) && IsFragmented(fileName);
    if (!fragments
        && std::none_of(demuxers.begin(), demuxers.end(), [](const QString& d) { return estimating.contains(d); }))
        return;
    const GstClockTime end = MeasureEnd(fileName);
    std::lock_guard lock(m_state->mutex);
    if (Valid(end) && end > m_state->origin)
        m_state->measured = end - m_state->origin;
}

GstClockTime TSourceTimeline::Origin() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->origin;
}

GstClockTime TSourceTimeline::MeasuredDuration() const
{
    std::lock_guard lock(m_state->mutex);
    return m_state->measured;
}
