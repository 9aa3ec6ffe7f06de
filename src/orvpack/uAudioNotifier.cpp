/*
 * A GStreamer in-place element on top of TOrvNotifier: the base hands it the input media type,
 * each sample (flagging the first) and stream resets. From a WAVEFORMATEX type it builds a
 * TAudioData description, fills in a missing bit rate for compressed streams from the stream's
 * tags or from the file's size over its length, and posts the description as two bus messages to
 * the base's format target while reporting is on. Each sample seen while reporting also pushes the
 * description into a 48-slot report ring, which is read through the "get-ring-slot" action signal
 * and the ring index properties. The C++ state is built by placement new in instance init and
 * destroyed by hand in finalize.
 */
#include "uAudioNotifier.h"

#include "uBoxedRecords.h"
#include "uBusMessages.h"
#include "uCapsConverter.h"
#include "uMediaPlatform.h"
#include "uOrvNotifier.h"
#include "uOrvTransform.h"
#include "platform/uMessageIds.h"

#include <cmath>
#include <new>

GST_DEBUG_CATEGORY_STATIC(orv_audio_notifier_debug);
#define GST_CAT_DEFAULT orv_audio_notifier_debug

// GObject reserves property id 0, so PROP_0 only fills that place.
enum {
    PROP_0,
    PROP_DV,
    PROP_AUDIO_DATA,
    PROP_RING_INDEX,
    PROP_SEGMENT_FIRST_RING_INDEX,
};

// The setting is an atomic the owner writes from its thread; the stream state after
// it is guarded by the base's lock.
struct TAudioNotifierState {
    // Written by SetProperty without the lock and read by SetType on the streaming thread, hence
    // atomic.
    std::atomic<bool> dv{false};

    // True only while current was built from a WAVEFORMATEX; it gates reports and both bit-rate
    // fill-ins.
    bool described = false;
    TAudioData current, previous;
    TReportRing<TAudioData> ring;
    // Raised by a segment event and consumed by the next sample observed while reporting, which
    // records its ring slot as the segment's first.
    bool newSegment = false;
    int segmentFirstRing = 0;

    // dv is left alone: it is a setting, not stream state.
    void Reset()
    {
        current = previous = TAudioData{};
        ring.Clear();
        described = false;
        newSegment = false;
        segmentFirstRing = 0;
    }
};

struct TAudioNotifier {
    TOrvNotifier parent;
    TAudioNotifierState s;  // built in init, destroyed in finalize
};

struct TAudioNotifierClass {
    TOrvNotifierClass parent_class;
};

G_DEFINE_TYPE(TAudioNotifier, t_audio_notifier, t_orv_notifier_get_type())

namespace {

TAudioNotifier* Self(gpointer object)
{
    // Valid because the GObject instance starts with the parent struct, and TAudioNotifier starts
    // with it too.
    return reinterpret_cast<TAudioNotifier*>(object);
}

TOrvNotifierState& Base(TAudioNotifier* self)
{
    return self->parent.n;
}

// With the lock held.
void Report(TAudioNotifier* self)
{
    TAudioNotifierState& s = self->s;
    // Nothing is posted while reporting is off or before a description exists.
    if (!Base(self).formatReporting || !s.described)
        return;
    const HWND target = Base(self).formatTarget;
    // The same record is sent twice; the audio manager uses the first for its text callback and
    // the second for its record callback.
    PostBusMessage(GST_ELEMENT(self), target, WM_ORV_AUDIOFORMAT, kAudioFormatFirst, 0, s.current);
    PostBusMessage(GST_ELEMENT(self), target, WM_ORV_AUDIOFORMAT, kAudioFormatSecond, 0, s.current);
    GST_DEBUG_OBJECT(self, "posted audio format \"%s\" to window %" G_GUINT64_FORMAT,
                     qUtf8Printable(s.current.Description), guint64(target));
}

void ResetStream(TOrvNotifier* base)
{
    Self(base)->s.Reset();
}

gboolean SetType(TOrvNotifier* base, const TMediaType& type)
{
    TAudioNotifier* self = Self(base);
    TAudioNotifierState& s = self->s;
    // BuildAudioData leaves current untouched when it fails, so the old values stay in the record,
    // but described turns false and stops any report.
    s.described = BuildAudioData(type, s.dv, s.current);
    if (s.described)
        GST_DEBUG_OBJECT(self, "format detected: \"%s\"", qUtf8Printable(s.current.Description));
    else
        GST_DEBUG_OBJECT(self, "no WAVEFORMATEX to describe: nothing is reported");
    Report(self);
    return FALSE;
}

// Compressed formats carry no bit rate in their caps; the container or the parser
// tells it in the stream's tags.
void TakeBitRate(TAudioNotifier* self, GstEvent* event)
{
    GstTagList* tags = nullptr;
    gst_event_parse_tag(event, &tags);
    guint rate = 0;
    // The nominal bit rate is preferred; the actual bit rate is used only when the tags give no
    // nominal one.
    if (!tags || (!gst_tag_list_get_uint(tags, GST_TAG_NOMINAL_BITRATE, &rate)
                  && !gst_tag_list_get_uint(tags, GST_TAG_BITRATE, &rate)))
        return;
    // The lock is taken only after parsing, because parsing reads the event alone and not the
    // state.
    std::lock_guard g(Base(self).lock);
    TAudioNotifierState& s = self->s;
    // Only compressed streams (BitsPerSample 0) with no rate yet are filled: after a first tag of
    // 128000, a later tag of 127500 is ignored, and a rate of 0 never counts.
    if (!s.described || rate == 0 || s.current.BitsPerSample > 0 || s.current.BitRate > 0)
        return;
    // guint can exceed int32, so the rate is capped at G_MAXINT32.
    s.current.BitRate = int32_t(std::min<guint>(rate, G_MAXINT32));
    ApplyAudioDescription(s.current);
    GST_DEBUG_OBJECT(self, "bit rate %u from the stream's tags", rate);
    Report(self);
}

gboolean SinkEvent(GstBaseTransform* t, GstEvent* event)
{
    // The segment flag is raised under the lock; every event, segment and tag included, still goes
    // on to the base transform.
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        std::lock_guard g(Base(Self(t)).lock);
        Self(t)->s.newSegment = true;
    } else if (GST_EVENT_TYPE(event) == GST_EVENT_TAG) {
        TakeBitRate(Self(t), event);
    }
    return GST_BASE_TRANSFORM_CLASS(t_audio_notifier_parent_class)->sink_event(t, event);
}

// A file that holds this stream alone (ADTS, MP3, AC-3 elementary files), whose
// frames and tags tell no bit rate: its size over its length. With the lock held.
void TakeAverageBitRate(TAudioNotifier* self)
{
    TAudioNotifierState& s = self->s;
    if (!s.described || s.current.BitsPerSample > 0 || s.current.BitRate > 0)
        return;
    GstPad* sink = GST_BASE_TRANSFORM_SINK_PAD(GST_BASE_TRANSFORM(self));
    TPadRef peer = TPadRef::Adopt(gst_pad_get_peer(sink));
    TElementRef source = peer ? PinFilter(peer.get()) : TElementRef();
    // Only a source with a single source pad is used; with several, the byte size would count the
    // other streams too.
    if (!source || source->numsrcpads != 1)
        return;
    gint64 bytes = -1, length = -1;
    // Both durations must be known, and a length under a tenth of a second is refused so that a
    // tiny length cannot inflate the rate.
    if (!gst_pad_peer_query_duration(sink, GST_FORMAT_BYTES, &bytes) || bytes <= 0
        || !gst_pad_peer_query_duration(sink, GST_FORMAT_TIME, &length) || length < GST_SECOND / 10)
        return;
    // Example: 4,000,000 bytes over 250 s gives 4,000,000 × 8 / 250 = 128,000 bits per second.
    const double rate = double(bytes) * 8.0 * double(GST_SECOND) / double(length);
    s.current.BitRate = int32_t(std::min<double>(std::lround(rate), G_MAXINT32));
    ApplyAudioDescription(s.current);
    GST_DEBUG_OBJECT(self, "bit rate %d from the file's size over its length", s.current.BitRate);
}

// Runs with the base's lock held, as Report and TakeAverageBitRate require.
void Observe(TOrvNotifier* base, GstBuffer* buf, gboolean first)
{
    TAudioNotifier* self = Self(base);
    TAudioNotifierState& s = self->s;
    // At the first sample the source can answer duration queries, so the average rate is tried
    // then and the description is reported, even if SetType already reported it.
    if (first) {
        TakeAverageBitRate(self);
        Report(self);
    }
    s.previous = s.current;
    if (Base(self).formatReporting) {
        // The ring is written only while reporting, so ring-index stays 0 when reporting is off.
        s.ring.Push(s.current);
        // The slot is read after the push, so it is the slot of the first sample of the new
        // segment.
        if (s.newSegment) {
            s.newSegment = false;
            s.segmentFirstRing = s.ring.Index();
            GST_DEBUG_OBJECT(self, "new segment starts at ring slot %d", s.segmentFirstRing);
        }
    }
    GST_LOG_OBJECT(self, "sample of %" G_GSIZE_FORMAT " bytes, ring slot %d", gst_buffer_get_size(buf),
                   s.ring.Index());
}

TAudioData* GetRingSlot(TAudioNotifier* self, gint index)
{
    std::lock_guard g(Base(self).lock);
    // Returns a heap copy that the emitter owns; RingSlotRecord wraps it in a unique_ptr, which
    // matches the boxed type's free by delete.
    return new TAudioData(self->s.ring.Slot(index));
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    TAudioNotifierState& s = Self(object)->s;
    switch (id) {
    // An atomic store without the lock; the new value is first used at the next SetType.
    case PROP_DV: s.dv = g_value_get_boolean(value); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); return;
    }
    // Only known properties are logged; an invalid id returns before reaching here.
    OrvLogPropertySet(GST_CAT_DEFAULT, object, pspec, value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    TAudioNotifierState& s = Self(object)->s;
    // The lock keeps the ring and current still while they are read; g_value_set_boxed copies
    // current, so the caller never holds the live record.
    std::lock_guard g(Base(Self(object)).lock);
    switch (id) {
    case PROP_DV: g_value_set_boolean(value, s.dv); break;
    case PROP_AUDIO_DATA: g_value_set_boxed(value, &s.current); break;
    case PROP_RING_INDEX: g_value_set_int(value, s.ring.Index()); break;
    case PROP_SEGMENT_FIRST_RING_INDEX: g_value_set_int(value, s.segmentFirstRing); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

void Finalize(GObject* object)
{
    // Pairs with the placement new in init and must come before chaining up, while the instance
    // memory still exists.
    Self(object)->s.~TAudioNotifierState();
    G_OBJECT_CLASS(t_audio_notifier_parent_class)->finalize(object);
}

} // namespace

static void t_audio_notifier_class_init(TAudioNotifierClass* klass)
{
    GObjectClass* oc = G_OBJECT_CLASS(klass);
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    TOrvNotifierClass* nc = &klass->parent_class;
    GST_DEBUG_CATEGORY_INIT(orv_audio_notifier_debug, kAudioNotifierFactory, 0, "Orvalis's AudioNotifier");

    oc->set_property = SetProperty;
    oc->get_property = GetProperty;
    oc->finalize = Finalize;
    g_object_class_install_property(
        oc, PROP_DV,
        g_param_spec_boolean("dv", "DV source", "The stream comes from a DV device: 32000 Hz counts as 12 bits", FALSE,
                             kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_AUDIO_DATA,
        g_param_spec_boxed("audio-data", "Audio data", "The current description", orv_audio_data_get_type(),
                           kOrvReadOnlyFlags));
    g_object_class_install_property(
        oc, PROP_RING_INDEX,
        g_param_spec_int("ring-index", "Ring index", "Last ring slot written, 1..48, 0 before the first", 0,
                         TReportRing<TAudioData>::kSize, 0, kOrvReadOnlyFlags));
    g_object_class_install_property(
        oc, PROP_SEGMENT_FIRST_RING_INDEX,
        g_param_spec_int("segment-first-ring-index", "Segment first ring index",
                         "First ring slot written in the last segment, 0 before any", 0,
                         TReportRing<TAudioData>::kSize, 0, kOrvReadOnlyFlags));
    // An action signal, so applications call it with g_signal_emit_by_name and receive the boxed
    // copy that GetRingSlot makes.
    g_signal_new_class_handler("get-ring-slot", G_TYPE_FROM_CLASS(klass),
                               GSignalFlags(G_SIGNAL_RUN_LAST | G_SIGNAL_ACTION), G_CALLBACK(GetRingSlot), nullptr,
                               nullptr, nullptr, orv_audio_data_get_type(), 1, G_TYPE_INT);

    // Pads accept any caps, since the element only watches and passes data on.
    OrvAddAnyCapsPads(ec);
    gst_element_class_set_static_metadata(ec, "Orvalis's AudioNotifier", "Filter/Audio",
                                          "Describes an audio stream and reports its format", "Orvalis");
    // Overridden to see segment and tag events before the base transform handles them.
    GST_BASE_TRANSFORM_CLASS(klass)->sink_event = SinkEvent;
    // The base notifier calls these hooks for logging, reset, a new input type and each sample.
    nc->category = orv_audio_notifier_debug;
    nc->reset = ResetStream;
    nc->set_type = SetType;
    nc->observe = Observe;
}

static void t_audio_notifier_init(TAudioNotifier* self)
{
    // GObject allocates the instance without running C++ constructors, so the state is built in
    // place here.
    new (&self->s) TAudioNotifierState;
}
