#pragma once
// Shared pieces of the media tests: GStreamer set-up, clips generated with ffmpeg,
// a pipeline runner and a message sink standing in for a component's hidden window.
#include "QtPrint.h"
#include "common/TestUtil.h"
#include "orvpack/uBusMessages.h"
#include "platform/uMessages.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <gst/gst.h>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

namespace orvtest {

// Runs a program with an argument vector; returns its standard output, or a null
// string when it failed (its error output then goes to *error).
inline QString RunProgram(const QString& program, const QStringList& args, int timeoutMs = 60000,
                          QString* error = nullptr)
{
    QProcess p;
    p.start(program, args);
    const bool ok = p.waitForFinished(timeoutMs) && p.exitStatus() == QProcess::NormalExit &&
                    p.exitCode() == 0;
    if (!ok) {
        if (error)
            *error = p.errorString() + ": " + QString::fromUtf8(p.readAllStandardError());
        return QString();
    }
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    return out.isNull() ? QString("") : out;
}

// A clip made once per build tree with ffmpeg; empty when ffmpeg is missing. A clip
// that ffmpeg fails to make is a test failure.
inline QString Clip(const QString& name, const QStringList& ffmpegArgs)
{
    const QString dir = testutil::fixtureDir() + "/orvpack";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    if (QFileInfo(path).size() > 0)
        return path;
    if (!testutil::haveProgram("ffmpeg"))
        return QString();
    const QString made = testutil::MakeOnce(path, [&](const QString& tmp) {
        QStringList args{"-hide_banner", "-loglevel", "error", "-y"};
        args << ffmpegArgs << tmp;
        QString error;
        if (!RunProgram("ffmpeg", args, 60000, &error).isNull() && QFileInfo(tmp).size() > 0)
            return true;
        ADD_FAILURE() << "ffmpeg " << args.join(' ').toStdString() << "\n" << error.toStdString();
        return false;
    });
    return made;
}

// ffprobe's view of the first stream of a kind ("v" or "a") and of the format.
inline QJsonObject Probe(const QString& path, const QString& kind)
{
    const QString out = RunProgram("ffprobe", {"-v", "error", "-select_streams", kind + ":0",
                                               "-show_streams", "-show_format", "-of", "json", path});
    const QJsonObject root = QJsonDocument::fromJson(out.toUtf8()).object();
    QJsonObject r = root.value("streams").toArray().first().toObject();
    r.insert("format", root.value("format").toObject());
    return r;
}

// Collects the messages posted to one hidden window.
class MessageSink {
public:
    MessageSink() : m_window([this](TMessage& m) { m_messages.push_back(m); }) {}
    HWND Handle() const { return m_window.Handle(); }
    // Delivers what streaming threads have posted so far.
    const std::vector<TMessage>& Messages()
    {
        QCoreApplication::sendPostedEvents();
        return m_messages;
    }
    std::vector<TMessage> Of(quint32 msg)
    {
        std::vector<TMessage> r;
        for (const TMessage& m : Messages())
            if (m.Msg == msg)
                r.push_back(m);
        return r;
    }

private:
    TMessageWindow m_window;
    std::vector<TMessage> m_messages;
};

struct PipelineDeleter {
    void operator()(GstElement* p) const
    {
        if (p) {
            gst_element_set_state(p, GST_STATE_NULL);
            gst_object_unref(p);
        }
    }
};
using Pipeline = std::unique_ptr<GstElement, PipelineDeleter>;

inline Pipeline Parse(const QString& description, QString* error = nullptr)
{
    GError* err = nullptr;
    GstElement* p = gst_parse_launch(description.toUtf8().constData(), &err);
    if (err) {
        if (error)
            *error = QString::fromUtf8(err->message);
        g_error_free(err);
        if (p)
            gst_object_unref(p);
        return nullptr;
    }
    // Our elements report on the bus; the program reads it the same way.
    RouteBusMessages(p);
    return Pipeline(p);
}

// Element by name inside a pipeline (borrowed: the pipeline keeps it alive).
inline GstElement* Child(GstElement* pipeline, const char* name)
{
    GstElement* e = gst_bin_get_by_name(GST_BIN(pipeline), name);
    if (e)
        gst_object_unref(e);
    return e;
}

// An int property of an element (0 when the element is null).
inline int IntProperty(gpointer element, const char* name)
{
    int v = 0;
    if (element)
        g_object_get(element, name, &v, nullptr);
    return v;
}

// Plays to the end; returns the error text, or an empty string on EOS.
inline QString RunToEnd(GstElement* pipeline, int timeoutMs = 30000)
{
    if (gst_element_set_state(pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE)
        return QStringLiteral("state change failed");
    GstBus* bus = gst_element_get_bus(pipeline);
    GstMessage* msg = gst_bus_timed_pop_filtered(
        bus, GstClockTime(timeoutMs) * GST_MSECOND,
        GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    QString result;
    if (!msg) {
        result = QStringLiteral("timeout");
    } else if (GST_MESSAGE_TYPE(msg) == GST_MESSAGE_ERROR) {
        GError* err = nullptr;
        gst_message_parse_error(msg, &err, nullptr);
        result = QString::fromUtf8(err ? err->message : "error");
        if (err)
            g_error_free(err);
    }
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    return result;
}

} // namespace orvtest
