/*
 * Builds and drives a paused, decode-only GStreamer pipeline over one file to pull still pictures
 * from it. Open creates and links the elements and hooks the decoder's pad-added and no-more-pads
 * signals to a TState shared with them. It then sets the pipeline to PAUSED and waits in Settle
 * for the first picture before reading the video size and duration. KeyFrameAt seeks with a flush
 * and settles again, and Picture copies the prerolled sample out of the appsink. Settle is the
 * only wait: it polls in slices and turns a cancel, a bus error, a missing video stream or the
 * overall bound into an outcome.
 */
#include "uDecodeChain.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QFile>
#include <QFileInfo>
#include <chrono>

namespace {

using namespace std::chrono_literals;

// Bound of one wait for the chain to settle; polled in slices so a cancel is seen.
constexpr auto kSettle = 20s;
// Each get_state call blocks at most this long, so a cancel is noticed within about 100 ms, and
// the 20 s deadline is checked after each slice.
constexpr GstClockTime kSlice = 100 * GST_MSECOND;

bool Cancelled(const std::atomic_bool* cancel) { return cancel && cancel->load(); }

// An error on the bus, as "text (debug)"; empty when none.
QString BusError(GstElement* pipeline)
{
    TGstRef<GstBus> bus = TGstRef<GstBus>::Adopt(gst_element_get_bus(pipeline));
    // Takes the oldest error message queued on the bus, if there is one.
    if (TGstMessagePtr msg{gst_bus_pop_filtered(bus.get(), GST_MESSAGE_ERROR)}) {
        GError* err = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(msg.get(), &err, &debug);
        QString text = QString::fromUtf8(err ? err->message : "error");
        if (debug)
            text += QStringLiteral(" (") + QString::fromUtf8(debug) + QLatin1Char(')');
        g_clear_error(&err);
        g_free(debug);
        return text;
    }
    return QString();
}

} // namespace

// What the decoder's signals share with the chain.
struct TDecodeChain::TState {
    GstElement* Convert = nullptr;
    // Written by the no-more-pads callback on a streaming thread and read by Settle on the
    // caller's thread, hence atomic.
    std::atomic_bool NoVideo{false};

    // Links the decoder's video pad to the converter; other streams stay unexposed.
    static void OnPadAdded(GstElement*, GstPad* pad, gpointer data)
    {
        TPadRef sink = TPadRef::Adopt(gst_element_get_static_pad(static_cast<TState*>(data)->Convert, "sink"));
        // The converter has one sink, so only the first pad to arrive is linked and any later one
        // stays unlinked.
        if (!gst_pad_is_linked(sink.get()))
            gst_pad_link(pad, sink.get());
    }
    // A file without a video stream would otherwise wait for a picture that never comes.
    static void OnNoMorePads(GstElement*, gpointer data)
    {
        auto* state = static_cast<TState*>(data);
        TPadRef sink = TPadRef::Adopt(gst_element_get_static_pad(state->Convert, "sink"));
        // All pads are out and none reached the converter, so the file has no video; Settle turns
        // this into Undecodable.
        if (!gst_pad_is_linked(sink.get()))
            state->NoVideo = true;
    }
};

TDecodeChain::TDecodeChain() : m_state(std::make_unique<TState>()) {}

TDecodeChain::~TDecodeChain()
{
    // Stopping the pipeline halts its streaming threads before the members are destroyed, so the
    // signal callbacks stop using m_state.
    if (m_pipeline)
        gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
}

TDecodeChain::TOutcome TDecodeChain::Settle(const std::atomic_bool* cancel, QString* error)
{
    const auto until = std::chrono::steady_clock::now() + kSettle;
    GstElement* pipeline = m_pipeline.get();
    for (;;) {
        if (Cancelled(cancel))
            return TOutcome::Cancelled;
        // NO_PREROLL counts as ready because a live source reaches PAUSED without a buffer; ASYNC
        // means it is still prerolling, and the loop goes on.
        const GstStateChangeReturn r = gst_element_get_state(pipeline, nullptr, nullptr, kSlice);
        if (r == GST_STATE_CHANGE_SUCCESS || r == GST_STATE_CHANGE_NO_PREROLL)
            return TOutcome::Ready;
        QString busError = BusError(pipeline);
        // A real bus error takes precedence over the missing-video text.
        if (m_state->NoVideo && busError.isEmpty())
            busError = QStringLiteral("no video stream");
        // Example: ASYNC with no queued error keeps looping, while ASYNC with a queued error ends
        // as Undecodable carrying that error's text.
        if (r == GST_STATE_CHANGE_FAILURE || !busError.isEmpty()) {
            if (error)
                *error = busError.isEmpty() ? QStringLiteral("cannot decode") : busError;
            return TOutcome::Undecodable;
        }
        // The deadline is only checked after a full slice, so the wait can run past 20 s by about
        // one slice.
        if (std::chrono::steady_clock::now() > until)
            return TOutcome::TimedOut;
    }
}

std::unique_ptr<TDecodeChain> TDecodeChain::Open(const QString& file, QSize box, const std::atomic_bool* cancel,
                                                 TOutcome* outcome, QString* error)
{
    // Callers may pass null for outcome; the writes then go to this local.
    TOutcome dummy;
    TOutcome& out = outcome ? *outcome : dummy;
    // Every return before Settle reports Undecodable.
    out = TOutcome::Undecodable;
    const auto fail = [&](const QString& text) {
        if (error)
            *error = text;
        // Returning nullptr lets each failure be written as return fail(...) from a function
        // returning unique_ptr.
        return nullptr;
    };
    if (!EnsureGstInit())
        return fail(QStringLiteral("GStreamer is not available"));
    if (!QFileInfo(file).isFile())
        return fail(QStringLiteral("no such file"));

    std::unique_ptr<TDecodeChain> chain(new TDecodeChain);
    chain->m_pipeline = TElementRef::Adopt(gst_pipeline_new("decodechain"));
    GstElement* pipeline = chain->m_pipeline.get();
    const char* factories[] = {"uridecodebin", "videoconvert", "videoflip", "videoscale", "appsink"};
    // The bin takes each added element, so an early return releases the elements already made
    // together with the chain's pipeline.
    GstElement* e[5] = {};
    for (int i = 0; i < 5; ++i) {
        e[i] = gst_element_factory_make(factories[i], nullptr);
        if (!e[i])
            return fail(QStringLiteral("missing GStreamer element ") + QLatin1String(factories[i]));
        gst_bin_add(GST_BIN(pipeline), e[i]);
    }
    GstElement *decode = e[0], *convert = e[1], *flip = e[2], *sink = e[4];
    // A plain pointer; the pipeline owns the sink.
    chain->m_sink = sink;

    gchar* uri = gst_filename_to_uri(QFile::encodeName(QFileInfo(file).absoluteFilePath()).constData(), nullptr);
    TCapsPtr videoOnly{gst_caps_from_string("video/x-raw(ANY)")};
    // Raw-video caps with expose-all-streams off make uridecodebin offer only decoded video pads.
    g_object_set(decode, "uri", uri, "caps", videoOnly.get(), "expose-all-streams", FALSE, nullptr);
    g_free(uri);
    // auto applies the rotation given in the stream's orientation tag.
    gst_util_set_object_arg(G_OBJECT(flip), "video-direction", "auto");
    // The size ranges let videoscale choose any size inside the box, while square pixels keep the
    // shape. For example, a 1920x1080 source in a 320x240 box can negotiate 320x180.
    const QByteArray caps =
        QStringLiteral("video/x-raw,format=BGRx,pixel-aspect-ratio=1/1,width=[1,%1],height=[1,%2]")
            .arg(box.width())
            .arg(box.height())
            .toLatin1();
    TCapsPtr sinkCaps{gst_caps_from_string(caps.constData())};
    // No clock sync and a one-buffer queue that drops older buffers: the sink keeps only the
    // newest picture and does not hold back the pipeline.
    g_object_set(sink, "caps", sinkCaps.get(), "sync", FALSE, "max-buffers", 1u, "drop", TRUE, nullptr);
    chain->m_state->Convert = convert;
    // The callbacks receive the state object rather than the chain, which is why m_state must
    // outlive the pipeline.
    g_signal_connect(decode, "pad-added", G_CALLBACK(TState::OnPadAdded), chain->m_state.get());
    g_signal_connect(decode, "no-more-pads", G_CALLBACK(TState::OnNoMorePads), chain->m_state.get());
    // The decoder is not linked here: its pad appears at run time, and OnPadAdded joins it to
    // convert.
    if (!gst_element_link_many(convert, flip, e[3], sink, nullptr))
        return fail(QStringLiteral("cannot link the decoding chain"));

    // PAUSED is reached asynchronously; Settle waits until a frame has prerolled into the sink.
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    out = chain->Settle(cancel, error);
    if (out != TOutcome::Ready)
        return nullptr;

    // The video's own size, read where the decoded frames enter the chain.
    TPadRef in = TPadRef::Adopt(gst_element_get_static_pad(convert, "sink"));
    // These are the caps of the decoded stream entering the converter, so the size is taken before
    // any scaling.
    TCapsPtr c{gst_pad_get_current_caps(in.get())};
    GstVideoInfo info;
    if (!c || !gst_video_info_from_caps(&info, c.get())) {
        out = TOutcome::Undecodable;
        return fail(QStringLiteral("no video stream"));
    }
    chain->m_videoSize = QSize(GST_VIDEO_INFO_WIDTH(&info), GST_VIDEO_INFO_HEIGHT(&info));
    gint64 duration = 0;
    // A failed query or a non-positive value leaves the duration at 0, meaning unknown.
    if (gst_element_query_duration(pipeline, GST_FORMAT_TIME, &duration) && duration > 0)
        chain->m_duration = duration;
    return chain;
}

QImage TDecodeChain::Picture() const
{
    // A timeout of 0 returns at once with the prerolled sample or with nothing.
    TSamplePtr sample{gst_app_sink_try_pull_preroll(GST_APP_SINK(m_sink), 0)};
    if (!sample)
        return QImage();
    GstVideoInfo info;
    if (!gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())))
        return QImage();
    GstVideoFrame frame;
    if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ))
        return QImage();
    // A deep copy: the sample goes away.
    const QImage view(static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0)), GST_VIDEO_INFO_WIDTH(&info),
                      GST_VIDEO_INFO_HEIGHT(&info), GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0), QImage::Format_RGB32);
    // The copy is made while the plane is still mapped, before the unmap below.
    QImage copy = view.copy();
    gst_video_frame_unmap(&frame);
    return copy;
}

QImage TDecodeChain::KeyFrameAt(qint64 ns, const std::atomic_bool* cancel, TOutcome* outcome)
{
    TOutcome dummy;
    TOutcome& out = outcome ? *outcome : dummy;
    // FLUSH drops what is queued so the sink prerolls again. KEY_UNIT with SNAP_NEAREST lands on
    // whichever key frame is closest, before or after ns.
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_KEY_UNIT | GST_SEEK_FLAG_SNAP_NEAREST);
    // A negative time is clamped to 0.
    if (!gst_element_seek_simple(m_pipeline.get(), GST_FORMAT_TIME, flags, std::max<qint64>(0, ns))) {
        out = TOutcome::Undecodable;
        return QImage();
    }
    out = Settle(cancel, nullptr);
    // No error text is asked for, so a failure shows only in the outcome.
    return out == TOutcome::Ready ? Picture() : QImage();
}
