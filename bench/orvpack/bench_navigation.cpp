// Navigation costs on a 1080p H.264 clip with one key frame every 250 frames, each
// side measured in alternation with its reference so that both see the same load:
// - a paused one-frame step through the player's chain against the decode of one frame
//   (a bare decode pipeline, unclocked, over the whole clip);
// - a time-code seek through the player's chain against a bare accurate seek
//   (GST_SEEK_FLAG_ACCURATE) to the same target in a bare decode pipeline.
// Medians are printed, then the two ratios. Arguments: rounds (default 5).
#include "orvpack/uDecoders.h"
#include "orvpack/uMediaRenderer.h"
#include "orvpack/uTimerNavMan.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int64_t kFrame = 400000;  // 25 fps
constexpr int kStepsPerRound = 20;

QString MakeClip(const QString& name, const QStringList& args)
{
    const QString dir = QDir::temp().filePath("cinelune-bench");
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    if (QFileInfo(path).size() > 0)
        return path;
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{path});
    if (!p.waitForFinished(600000) || p.exitCode() != 0)
        return {};
    return path;
}

double Median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

struct Player {
    TTimerNavman man;
    THeadlessRenderer video{QStringLiteral("Orv VideoWindow")};
    THeadlessRenderer audio{QStringLiteral("Orv Audio Renderer")};
    TPlaybackChain chain;
    Player()
    {
        man.CreateDesignActions();
        const TFilterSet set = ChooseFilterSet(false);
        chain.Source = set.Source;
        chain.VideoDecoder = set.VideoDecoder;
        chain.AudioDecoder = set.AudioDecoder;
        chain.VideoRenderer = &video;
        chain.AudioRenderer = &audio;
    }
    ~Player() { man.ResetPlaybackGraph(chain); }
    bool Open(const QString& file)
    {
        if (man.OpenMediaFile(file, chain) == kOpenFailed || !man.Pause())
            return false;
        // The frame duration arrives as a message from the video observer.
        QElapsedTimer t;
        t.start();
        while (man.FrameDuration() <= 1 && t.elapsed() < 5000)
            QCoreApplication::processEvents();
        return man.FrameDuration() == kFrame;
    }
};

// The reference pipeline: the file decoded into a fake sink, nothing else.
struct Bare {
    GstElement* pipeline = nullptr;
    GstElement* sink = nullptr;
    int frames = 0;
    explicit Bare(const QString& file, bool clocked)
    {
        const QByteArray desc = "filesrc location=\"" + file.toUtf8()
                                + "\" ! qtdemux ! h264parse ! avdec_h264 ! fakesink name=sink signal-handoffs=true sync="
                                + (clocked ? "true" : "false");
        pipeline = gst_parse_launch(desc.constData(), nullptr);
        sink = gst_bin_get_by_name(GST_BIN(pipeline), "sink");
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer n) {
                             ++*static_cast<int*>(n);
                         }),
                         &frames);
    }
    ~Bare()
    {
        gst_element_set_state(pipeline, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(pipeline);
    }
    bool Settle() const
    {
        return gst_element_get_state(pipeline, nullptr, nullptr, 30 * GST_SECOND) == GST_STATE_CHANGE_SUCCESS;
    }
};

// Seconds per decoded frame, the whole clip decoded unclocked.
double DecodeOneFrame(const QString& file)
{
    Bare b(file, false);
    QElapsedTimer t;
    t.start();
    gst_element_set_state(b.pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(b.pipeline);
    GstMessage* m =
        gst_bus_timed_pop_filtered(bus, 300 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    const double s = double(t.nsecsElapsed()) / 1e9;
    if (m)
        gst_message_unref(m);
    gst_object_unref(bus);
    return b.frames > 0 ? s / b.frames : 0;
}

// Seconds per paused one-frame step, from the middle of the group of pictures.
double StepOneFrame(Player& p, int startFrame)
{
    p.man.SeekTo(startFrame * kFrame);
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < kStepsPerRound; ++i)
        p.man.naAvanceFrame->Execute();
    const double s = double(t.nsecsElapsed()) / 1e9 / kStepsPerRound;
    if (p.man.RefreshPosition() != (startFrame + kStepsPerRound) * kFrame)
        std::fprintf(stderr, "the steps did not land on frame %d\n", startFrame + kStepsPerRound);
    return s;
}

// Seconds per step made as an accurate seek to the next frame (from the key frame).
double SeekOneFrame(Player& p, int startFrame)
{
    p.man.SeekTo(startFrame * kFrame);
    QElapsedTimer t;
    t.start();
    for (int i = 1; i <= kStepsPerRound; ++i)
        p.man.SeekTo((startFrame + i) * kFrame);
    return double(t.nsecsElapsed()) / 1e9 / kStepsPerRound;
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnsureGstInit();
    const int rounds = argc > 1 ? std::max(1, atoi(argv[1])) : 5;
    const QString clip = MakeClip("bench_1080p_gop250.mp4",
                                  {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=25", "-t", "10", "-c:v", "libx264",
                                   "-preset", "veryfast", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0",
                                   "-pix_fmt", "yuv420p"});
    if (clip.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    Player p;
    if (!p.Open(clip)) {
        std::fprintf(stderr, "the chain cannot open %s\n", qPrintable(clip));
        return 1;
    }
    Bare seekRef(clip, true);
    gst_element_set_state(seekRef.pipeline, GST_STATE_PAUSED);
    seekRef.Settle();

    // Targets spread over the group of pictures, as typed in the time code field.
    const char* codes[] = {"0:00:01:00", "0:00:07:13", "0:00:03:21", "0:00:09:02", "0:00:05:10", "0:00:02:17"};
    std::vector<double> decode, step, seekStep, typed, bare;
    for (int r = 0; r < rounds; ++r) {
        decode.push_back(DecodeOneFrame(clip));
        step.push_back(StepOneFrame(p, 100 + 10 * r));
        seekStep.push_back(SeekOneFrame(p, 100 + 10 * r));
        for (const char* code : codes) {
            const int64_t target = TTimerNavman::ParseTimeCode(QString::fromLatin1(code), kFrame);
            QElapsedTimer t;
            t.start();
            gst_element_seek_simple(seekRef.pipeline, GST_FORMAT_TIME,
                                    GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), ToGstTime(target));
            seekRef.Settle();
            bare.push_back(double(t.nsecsElapsed()) / 1e9);
            t.restart();
            p.man.waStrPosition->SetValue(QString::fromLatin1(code));
            typed.push_back(double(t.nsecsElapsed()) / 1e9);
            if (p.man.RefreshPosition() != target)
                std::fprintf(stderr, "the seek to %s did not land\n", code);
        }
    }
    const double d = Median(decode), s = Median(step), ss = Median(seekStep), ty = Median(typed), b = Median(bare);
    std::printf("decode of one frame (bare, unclocked): %.2f ms\n", d * 1e3);
    std::printf("paused one-frame step (chain):         %.2f ms\n", s * 1e3);
    std::printf("one-frame step as an accurate seek:     %.2f ms\n", ss * 1e3);
    std::printf("time-code seek (chain):                %.2f ms\n", ty * 1e3);
    std::printf("bare accurate seek:                    %.2f ms\n", b * 1e3);
    std::printf("paused one-frame step / decode of one frame: %.2f (goal <= 2)\n", s / d);
    std::printf("time-code seek / bare accurate seek: %.2f (goal <= 1.5)\n", ty / b);
    return 0;
}
