#include "uAudioNotifier.h"

#include "uCapsConverter.h"
#include "platform/uMessageIds.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {
constexpr int kRingSize = 48;
}

struct TAudioNotifierPrivate {
    std::atomic<bool> active{false};
    std::atomic<bool> reporting{false};
    std::atomic<HWND> target{0};
    std::atomic<bool> dv{false};

    mutable std::mutex lock;  // guards everything below
    bool haveStored = false;
    TGUID storedMajor, storedSub, storedFormat;
    bool firstSample = true;
    bool described = false;
    TAudioData current, previous;
    std::array<TAudioData, kRingSize> ring;
    int ringIndex = 0;
    bool newSegment = false;
    int segmentFirstRing = 0;

    void Reset()
    {
        current = previous = TAudioData{};
        ring.fill(TAudioData{});
        ringIndex = 0;
        firstSample = true;
        described = false;
        newSegment = false;
        segmentFirstRing = 0;
        haveStored = false;
        storedMajor = storedSub = storedFormat = TGUID{};
    }

    // Called with the lock held.
    void Report()
    {
        if (!reporting || !described)
            return;
        PostMessage(target, WM_ORV_AUDIOFORMAT, kAudioFormatFirst, 0, current);
        PostMessage(target, WM_ORV_AUDIOFORMAT, kAudioFormatSecond, 0, current);
    }
};

G_DEFINE_TYPE(TAudioNotifier, t_audio_notifier, GST_TYPE_BASE_TRANSFORM)

namespace {

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

TAudioNotifierPrivate* Priv(GstBaseTransform* t)
{
    return reinterpret_cast<TAudioNotifier*>(t)->d;
}

bool Matches(const TGUID& stored, const TGUID& offered)
{
    return stored.IsNull() || stored == offered;
}

gboolean AcceptCaps(GstBaseTransform* t, GstPadDirection dir, GstCaps* caps)
{
    if (!GST_BASE_TRANSFORM_CLASS(t_audio_notifier_parent_class)->accept_caps(t, dir, caps))
        return FALSE;
    TAudioNotifierPrivate* p = Priv(t);
    TMediaType offered;
    if (!MediaTypeFromCaps(caps, offered))
        return TRUE;
    std::lock_guard g(p->lock);
    if (!p->haveStored)
        return TRUE;
    return Matches(p->storedMajor, offered.majortype) && Matches(p->storedSub, offered.subtype) &&
           Matches(p->storedFormat, offered.formattype);
}

gboolean SetCaps(GstBaseTransform* t, GstCaps* incaps, GstCaps*)
{
    TAudioNotifierPrivate* p = Priv(t);
    TMediaType type;
    if (!MediaTypeFromCaps(incaps, type))
        return FALSE;
    std::lock_guard g(p->lock);
    p->haveStored = true;
    p->storedMajor = type.majortype;
    p->storedSub = type.subtype;
    p->storedFormat = type.formattype;
    p->described = BuildAudioData(type, p->dv, p->current);
    p->Report();
    return TRUE;
}

gboolean Start(GstBaseTransform* t)
{
    TAudioNotifierPrivate* p = Priv(t);
    std::lock_guard g(p->lock);
    p->Reset();
    return TRUE;
}

gboolean Stop(GstBaseTransform* t)
{
    TAudioNotifierPrivate* p = Priv(t);
    std::lock_guard g(p->lock);
    p->haveStored = false;
    return TRUE;
}

gboolean SinkEvent(GstBaseTransform* t, GstEvent* event)
{
    if (GST_EVENT_TYPE(event) == GST_EVENT_SEGMENT) {
        TAudioNotifierPrivate* p = Priv(t);
        std::lock_guard g(p->lock);
        p->newSegment = true;
    }
    return GST_BASE_TRANSFORM_CLASS(t_audio_notifier_parent_class)->sink_event(t, event);
}

GstFlowReturn TransformIp(GstBaseTransform* t, GstBuffer*)
{
    TAudioNotifierPrivate* p = Priv(t);
    if (!p->active)
        return GST_FLOW_OK;
    std::lock_guard g(p->lock);
    if (p->firstSample) {
        p->firstSample = false;
        p->Report();
    }
    p->previous = p->current;
    if (p->reporting) {
        p->ringIndex = p->ringIndex % kRingSize + 1;
        p->ring[size_t(p->ringIndex - 1)] = p->current;
        if (p->newSegment) {
            p->newSegment = false;
            p->segmentFirstRing = p->ringIndex;
        }
    }
    return GST_FLOW_OK;
}

void Finalize(GObject* object)
{
    delete reinterpret_cast<TAudioNotifier*>(object)->d;
    G_OBJECT_CLASS(t_audio_notifier_parent_class)->finalize(object);
}

} // namespace

static void t_audio_notifier_class_init(TAudioNotifierClass* klass)
{
    GObjectClass* oc = G_OBJECT_CLASS(klass);
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    oc->finalize = Finalize;
    gst_element_class_add_static_pad_template(ec, &sinkTemplate);
    gst_element_class_add_static_pad_template(ec, &srcTemplate);
    gst_element_class_set_static_metadata(ec, "Orvalis's AudioNotifier", "Filter/Audio",
                                          "Describes an audio stream and reports its format",
                                          "Orvalis");
    bc->accept_caps = AcceptCaps;
    bc->set_caps = SetCaps;
    bc->start = Start;
    bc->stop = Stop;
    bc->sink_event = SinkEvent;
    bc->transform_ip = TransformIp;
    bc->passthrough_on_same_caps = TRUE;
    bc->transform_ip_on_passthrough = TRUE;
}

static void t_audio_notifier_init(TAudioNotifier* self)
{
    self->d = new TAudioNotifierPrivate;
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

TAudioNotifier* TAudioNotifier::From(GstElement* element)
{
    if (!element || !G_TYPE_CHECK_INSTANCE_TYPE(element, t_audio_notifier_get_type()))
        return nullptr;
    return reinterpret_cast<TAudioNotifier*>(element);
}

void TAudioNotifier::SetReporting(bool on)
{
    d->reporting = on;
    d->active = true;
}
void TAudioNotifier::SetReportTarget(HWND window) { d->target = window; }
void TAudioNotifier::SetDV(bool on) { d->dv = on; }

TAudioData TAudioNotifier::CurrentAudioData() const
{
    std::lock_guard g(d->lock);
    return d->current;
}

TAudioData TAudioNotifier::RingSlot(int index) const
{
    std::lock_guard g(d->lock);
    if (index < 1 || index > kRingSize)
        return {};
    return d->ring[size_t(index - 1)];
}

int TAudioNotifier::RingIndex() const
{
    std::lock_guard g(d->lock);
    return d->ringIndex;
}

int TAudioNotifier::SegmentFirstRingIndex() const
{
    std::lock_guard g(d->lock);
    return d->segmentFirstRing;
}
