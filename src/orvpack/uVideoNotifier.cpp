#include "uVideoNotifier.h"

#include "uCapsConverter.h"
#include "uBufferMap.h"
#include "uMpeg2Header.h"
#include "platform/uMessageIds.h"

#include <array>
#include <atomic>
#include <cmath>
#include <mutex>

struct TVideoNotifierPrivate {
    std::atomic<bool> active{false};
    std::atomic<bool> formatReporting{false};
    std::atomic<HWND> formatTarget{0};
    std::atomic<bool> durationReporting{false};
    std::atomic<HWND> durationTarget{0};
    std::atomic<bool> dvType1Naming{false};
    std::atomic<int> dateToleranceMs{2000};
    std::atomic<int> confirmationMs{1000};

    mutable std::mutex lock;  // guards everything below
    TMediaType type;
    bool haveStored = false;
    TGUID storedMajor, storedSub, storedFormat;
    bool firstSample = true;
    int confirmationFrames = 0;
    TVideoData current, previous;
    TDVframeData frame, previousFrame;
    std::array<TVideoData, kNotifierRingSize> ring;
    int ringIndex = 0;
    TDVTexts texts;
    int64_t lastDuration = 0;

    void Reset()
    {
        ResetDVframeData(frame);
        frame.FrameNumber = -1;
        previousFrame = frame;
        current = previous = TVideoData{};
        ring.fill(TVideoData{});
        ringIndex = 0;
        firstSample = true;
        confirmationFrames = 0;
        lastDuration = 0;
        haveStored = false;
        storedMajor = storedSub = storedFormat = TGUID{};
        type = TMediaType{};
    }

    // Called with the lock held.
    void Report()
    {
        if (durationReporting && current.AvgTimePerFrame != lastDuration) {
            lastDuration = current.AvgTimePerFrame;
            PostMessage(durationTarget, WM_ORV_FRAMEDURATION, qint64(uint32_t(lastDuration)), 0);
        }
        if (formatReporting)
            PostMessage(formatTarget, WM_ORV_VIDEOFORMAT, 0, 0, current);
    }
};

G_DEFINE_TYPE(TVideoNotifier, t_video_notifier, GST_TYPE_BASE_TRANSFORM)

namespace {

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

TVideoNotifierPrivate* Priv(GstBaseTransform* t)
{
    return reinterpret_cast<TVideoNotifier*>(t)->d;
}

bool Matches(const TGUID& stored, const TGUID& offered)
{
    return stored.IsNull() || stored == offered;
}

bool IsDVSubtype(const TMediaType& t)
{
    if (!IsFourCCGuid(t.subtype))
        return false;
    const QString f = FourCCText(t.subtype.Data1).toLower();
    return f == QLatin1String("dvsd") || f == QLatin1String("dvcp");
}

gboolean AcceptCaps(GstBaseTransform* t, GstPadDirection dir, GstCaps* caps)
{
    if (!GST_BASE_TRANSFORM_CLASS(t_video_notifier_parent_class)->accept_caps(t, dir, caps))
        return FALSE;
    TVideoNotifierPrivate* p = Priv(t);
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
    TVideoNotifierPrivate* p = Priv(t);
    TMediaType type;
    if (!MediaTypeFromCaps(incaps, type))
        return FALSE;
    bool dv = false;
    {
        std::lock_guard g(p->lock);
        p->type = type;
        p->haveStored = true;
        p->storedMajor = type.majortype;
        p->storedSub = type.subtype;
        p->storedFormat = type.formattype;
        dv = IsDVSubtype(type) || type.formattype == mt::FORMAT_DvInfo;
        if (BuildVideoData(type, p->current) && p->formatReporting)
            p->Report();
    }
    // DV frames may be repaired in place, so only they need a writable buffer.
    gst_base_transform_set_passthrough(t, !dv);
    return TRUE;
}

gboolean Start(GstBaseTransform* t)
{
    TVideoNotifierPrivate* p = Priv(t);
    std::lock_guard g(p->lock);
    p->Reset();
    return TRUE;
}

gboolean Stop(GstBaseTransform* t)
{
    TVideoNotifierPrivate* p = Priv(t);
    std::lock_guard g(p->lock);
    p->haveStored = false;
    return TRUE;
}

void Analyse(TVideoNotifierPrivate* p, GstBuffer* buf)
{
    const TMediaType& type = p->type;
    if (type.formattype == mt::FORMAT_MPEG2Video && type.subtype == mt::MEDIASUBTYPE_MPEG2_VIDEO) {
        TBufferMap map(buf, GST_MAP_READ);
        if (map.ok())
            ReadMpeg2SequenceHeader(map.data(), map.size(), p->current);
    } else if ((type.formattype == mt::FORMAT_VideoInfo || type.formattype == mt::FORMAT_VideoInfo2) &&
               IsDVSubtype(type)) {
        const gsize size = gst_buffer_get_size(buf);
        if (size != kDVFrame625 && size != kDVFrame525)
            return;
        const bool writable = gst_buffer_is_writable(buf);
        TBufferMap map(buf, writable ? GST_MAP_READWRITE : GST_MAP_READ);
        if (!map.ok())
            return;
        if (writable) {
            AnalyseDVType2(map.data(), map.size(), p->texts, p->frame, p->current);
        } else {
            // A shared buffer is analysed on a copy: the repair cannot travel on.
            QByteArray copy(reinterpret_cast<const char*>(map.data()), qsizetype(map.size()));
            AnalyseDVType2(reinterpret_cast<uint8_t*>(copy.data()), size_t(copy.size()), p->texts,
                           p->frame, p->current);
        }
    } else if (type.formattype == mt::FORMAT_DvInfo) {
        const bool writable = gst_buffer_is_writable(buf);
        TBufferMap map(buf, writable ? GST_MAP_READWRITE : GST_MAP_READ);
        if (!map.ok())
            return;
        if (p->dvType1Naming && p->current.SubtypeName.isEmpty())
            p->current.SubtypeName = QStringLiteral("DV type 1");
        else if (p->current.SubtypeName.isEmpty())
            p->current.SubtypeName = VideoSubtypeName(type);
        if (writable) {
            AnalyseDVType1(map.data(), map.size(), p->texts, p->frame, p->current);
        } else {
            QByteArray copy(reinterpret_cast<const char*>(map.data()), qsizetype(map.size()));
            AnalyseDVType1(reinterpret_cast<uint8_t*>(copy.data()), size_t(copy.size()), p->texts,
                           p->frame, p->current);
        }
        p->current.Valid = true;
    }
}

GstFlowReturn TransformIp(GstBaseTransform* t, GstBuffer* buf)
{
    TVideoNotifierPrivate* p = Priv(t);
    if (!p->active)
        return GST_FLOW_OK;
    std::lock_guard g(p->lock);
    if (p->firstSample) {
        p->firstSample = false;
        p->Report();
        p->confirmationFrames = int(std::lround(p->confirmationMs * p->current.FrameRate / 1000.0));
    }
    p->previousFrame = p->frame;
    p->previous = p->current;
    Analyse(p, buf);
    if (p->formatReporting) {
        p->ringIndex = p->ringIndex % kNotifierRingSize + 1;
        p->ring[size_t(p->ringIndex - 1)] = p->current;
    }
    p->frame.FrameNumber = p->previousFrame.FrameNumber + 1;
    if (p->frame.HasDate && p->frame.RecordingDate > 0 &&
        (p->frame.EarliestDate <= 0 || p->frame.RecordingDate < p->frame.EarliestDate))
        p->frame.EarliestDate = p->frame.RecordingDate;
    if (p->formatReporting && VideoDataDiffers(p->current, p->previous))
        p->Report();
    return GST_FLOW_OK;
}

void Finalize(GObject* object)
{
    delete reinterpret_cast<TVideoNotifier*>(object)->d;
    G_OBJECT_CLASS(t_video_notifier_parent_class)->finalize(object);
}

} // namespace

static void t_video_notifier_class_init(TVideoNotifierClass* klass)
{
    GObjectClass* oc = G_OBJECT_CLASS(klass);
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    oc->finalize = Finalize;
    gst_element_class_add_static_pad_template(ec, &sinkTemplate);
    gst_element_class_add_static_pad_template(ec, &srcTemplate);
    gst_element_class_set_static_metadata(ec, "Orvalis's Video Notifier", "Filter/Video",
                                          "Describes a video stream and reports its format",
                                          "Orvalis");
    bc->accept_caps = AcceptCaps;
    bc->set_caps = SetCaps;
    bc->start = Start;
    bc->stop = Stop;
    bc->transform_ip = TransformIp;
    bc->passthrough_on_same_caps = FALSE;
    bc->transform_ip_on_passthrough = TRUE;
}

static void t_video_notifier_init(TVideoNotifier* self)
{
    self->d = new TVideoNotifierPrivate;
    self->d->Reset();
    gst_base_transform_set_in_place(GST_BASE_TRANSFORM(self), TRUE);
    gst_base_transform_set_passthrough(GST_BASE_TRANSFORM(self), TRUE);
}

TVideoNotifier* TVideoNotifier::From(GstElement* element)
{
    if (!element || !G_TYPE_CHECK_INSTANCE_TYPE(element, t_video_notifier_get_type()))
        return nullptr;
    return reinterpret_cast<TVideoNotifier*>(element);
}

void TVideoNotifier::SetFormatReporting(bool on)
{
    d->formatReporting = on;
    d->active = true;
}
void TVideoNotifier::SetFormatTarget(HWND window) { d->formatTarget = window; }
void TVideoNotifier::SetDurationReporting(bool on) { d->durationReporting = on; }
void TVideoNotifier::SetDurationTarget(HWND window) { d->durationTarget = window; }
void TVideoNotifier::SetDVType1Naming(bool on) { d->dvType1Naming = on; }
void TVideoNotifier::SetDateTolerance(int ms) { d->dateToleranceMs = ms; }
void TVideoNotifier::SetConfirmationInterval(int ms) { d->confirmationMs = ms; }

TVideoData TVideoNotifier::CurrentVideoData() const
{
    std::lock_guard g(d->lock);
    return d->current;
}

TDVframeData TVideoNotifier::CurrentFrameData() const
{
    std::lock_guard g(d->lock);
    return d->frame;
}

TVideoData TVideoNotifier::RingSlot(int index) const
{
    std::lock_guard g(d->lock);
    if (index < 1 || index > kNotifierRingSize)
        return {};
    return d->ring[size_t(index - 1)];
}

int TVideoNotifier::RingIndex() const
{
    std::lock_guard g(d->lock);
    return d->ringIndex;
}

int TVideoNotifier::ConfirmationFrames() const
{
    std::lock_guard g(d->lock);
    return d->confirmationFrames;
}
