/*
 * Carries the program's window messages from streaming threads to window targets on the Qt main
 * thread as GStreamer element messages. Post packs a message's name, target, wparam, lparam and an
 * optional boxed record into a structure, and ReadBusMessage unpacks it. RouteBusMessages installs
 * a sync handler that takes the named messages off the bus and delivers each with SendMessage on
 * the main thread, directly when already there and queued otherwise.
 */
#include "uBusMessages.h"

#include "uBoxedRecords.h"

#include <QCoreApplication>
#include <QThread>
#include <cstring>

namespace {

struct TBusName {
    quint32 Msg;
    const char* Name;
};

#define ORV_BUS_NAME(m) TBusName{m, #m}
// Only these messages travel; each name is the macro's own text, so a name maps back to its
// number.
constexpr TBusName kNames[] = {
    ORV_BUS_NAME(WM_ORV_VIDEOFORMAT), ORV_BUS_NAME(WM_ORV_AUDIOFORMAT), ORV_BUS_NAME(WM_ORV_DVCODE),
    ORV_BUS_NAME(WM_ORV_SCENE),       ORV_BUS_NAME(WM_ORV_TIMECODE),    ORV_BUS_NAME(WM_ORV_FRAMEDURATION),
};
#undef ORV_BUS_NAME

void Post(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam, GType type,
          gconstpointer record)
{
    const char* name = BusMessageName(msg);
    // With no element, no target or a message number outside the table, nothing is posted.
    if (!element || !target || !name)
        return;
    GstStructure* s = gst_structure_new(name, "target", G_TYPE_UINT64, guint64(target), "wparam", G_TYPE_INT64,
                                        gint64(wParam), "lparam", G_TYPE_INT64, gint64(lParam), nullptr);
    if (record)
        gst_structure_set(s, "record", type, record, nullptr);
    gst_element_post_message(element, gst_message_new_element(GST_OBJECT(element), s));
}

template <typename T>
bool TakeRecord(const GValue* v, GType type, std::any& out)
{
    // The type check lets ReadBusMessage try each record type in turn; a matching but null record
    // still counts as a match and leaves out empty.
    if (!G_VALUE_HOLDS(v, type))
        return false;
    if (const auto* r = static_cast<const T*>(g_value_get_boxed(v)))
        out = *r;
    return true;
}

void Deliver(GstMessage* message)
{
    HWND target = 0;
    TMessage m;
    if (ReadBusMessage(message, target, m))
        SendMessage(target, std::move(m));  // on the main thread: handled at once
    gst_message_unref(message);
}

GstBusSyncReply RouteSync(GstBus*, GstMessage* message, gpointer)
{
    // Messages that are not ours stay on the bus for other handlers; ours are forwarded, and a
    // sync handler that drops a message must unref it.
    if (!ForwardBusMessage(message))
        return GST_BUS_PASS;
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

const char* BusMessageName(quint32 msg)
{
    for (const TBusName& n : kNames)
        if (n.Msg == msg)
            return n.Name;
    return nullptr;
}

quint32 BusMessageNumber(const char* name)
{
    for (const TBusName& n : kNames)
        if (name && std::strcmp(n.Name, name) == 0)
            return n.Msg;
    return 0;
}

void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam)
{
    Post(element, target, msg, wParam, lParam, G_TYPE_NONE, nullptr);
}

void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam,
                    const TVideoData& record)
{
    Post(element, target, msg, wParam, lParam, orv_video_data_get_type(), &record);
}

void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam,
                    const TAudioData& record)
{
    Post(element, target, msg, wParam, lParam, orv_audio_data_get_type(), &record);
}

void PostBusMessage(GstElement* element, HWND target, quint32 msg, qint64 wParam, qint64 lParam,
                    const TDVframeData& record)
{
    Post(element, target, msg, wParam, lParam, orv_dv_frame_data_get_type(), &record);
}

bool ReadBusMessage(GstMessage* message, HWND& target, TMessage& out)
{
    if (!message || GST_MESSAGE_TYPE(message) != GST_MESSAGE_ELEMENT)
        return false;
    const GstStructure* s = gst_message_get_structure(message);
    const quint32 msg = s ? BusMessageNumber(gst_structure_get_name(s)) : 0;
    guint64 to = 0;
    gint64 wParam = 0, lParam = 0;
    // A structure with an unknown name or any missing field is not ours and leaves the outputs as
    // they were.
    if (!msg || !gst_structure_get_uint64(s, "target", &to) || !gst_structure_get_int64(s, "wparam", &wParam)
        || !gst_structure_get_int64(s, "lparam", &lParam))
        return false;
    target = HWND(to);
    // Reset first, so that a record from an earlier message cannot stay in out.
    out = TMessage{};
    out.Msg = msg;
    out.WParam = wParam;
    out.LParam = lParam;
    // The record is optional, and the first type that matches fills it.
    if (const GValue* v = gst_structure_get_value(s, "record"))
        TakeRecord<TVideoData>(v, orv_video_data_get_type(), out.Record)
            || TakeRecord<TAudioData>(v, orv_audio_data_get_type(), out.Record)
            || TakeRecord<TDVframeData>(v, orv_dv_frame_data_get_type(), out.Record);
    return true;
}

bool ForwardBusMessage(GstMessage* message)
{
    const GstStructure* s = GST_MESSAGE_TYPE(message) == GST_MESSAGE_ELEMENT ? gst_message_get_structure(message)
                                                                             : nullptr;
    if (!s || !BusMessageNumber(gst_structure_get_name(s)))
        return false;
    QCoreApplication* app = QCoreApplication::instance();
    // True even without an application, so the message is still dropped rather than left on the
    // bus.
    if (!app)
        return true;  // no main thread to deliver to
    // RouteSync unrefs the message once this returns, so delivery needs its own reference, which
    // the queued lambda keeps until it runs.
    gst_message_ref(message);
    if (QThread::currentThread() == app->thread())
        Deliver(message);
    else
        QMetaObject::invokeMethod(app, [message] { Deliver(message); }, Qt::QueuedConnection);
    return true;
}

void RouteBusMessages(GstElement* pipeline)
{
    GstBus* bus = pipeline ? gst_element_get_bus(pipeline) : nullptr;
    if (!bus)
        return;
    // Replaces any earlier sync handler on this bus; no user data is passed.
    gst_bus_set_sync_handler(bus, &RouteSync, nullptr, nullptr);
    gst_object_unref(bus);
}
