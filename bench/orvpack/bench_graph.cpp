// The playback chain against GStreamer's own: time from OpenMediaFile to the first
// decoded frame vs playbin prerolling with fake sinks, and unclocked 1080p playback
// through the whole chain vs the bare decode pipeline. Ratios are printed at the end.
#include "orvpack/uDecoders.h"
#include "orvpack/uGrapheMan.h"
#include "orvpack/uMediaRenderer.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <map>
#include <string>

namespace {

// Paths of the two clips main makes before any benchmark runs; main exits with 1 if either is
// empty.
QString g_small, g_hd;
std::map<std::string, double> g_seconds;  // mean seconds per iteration
// Frames per second over the whole timed span of every iteration, kept for the chain and the bare
// pipeline and divided in main.
std::map<std::string, double> g_fps;

// Returns the path of name in the temporary cinelune-bench folder; a non-empty file already there
// is reused whatever args asks for. Empty on a 300 s timeout or a non-zero ffmpeg exit.
QString MakeClip(const QString& name, const QStringList& args)
{
    const QString dir = QDir::temp().filePath("cinelune-bench");
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    if (QFileInfo(path).size() > 0)
        return path;
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args + QStringList{path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return {};
    return path;
}

// The player's chain with headless renderers, wired from ChooseFilterSet(false); the renderers are
// members, so the chain's pointers to them stay valid as long as the Chain.
struct Chain {
    TGrapheMan man;
    THeadlessRenderer video{QStringLiteral("Orv VideoWindow")};
    THeadlessRenderer audio{QStringLiteral("Orv Audio Renderer")};
    TPlaybackChain chain;
    Chain()
    {
        const TFilterSet set = ChooseFilterSet(false);
        chain.Source = set.Source;
        chain.VideoDecoder = set.VideoDecoder;
        chain.AudioDecoder = set.AudioDecoder;
        chain.VideoRenderer = &video;
        chain.AudioRenderer = &audio;
    }
    // The body runs before any member is destroyed, so the graph is reset while video and audio
    // are still alive.
    ~Chain() { man.ResetPlaybackGraph(chain); }
};

// seconds is the total over all iterations: 20 iterations summing 1.0 s store 0.05 s; 360 frames
// in 6 s give 60 fps.
void Record(benchmark::State& state, const char* name, double seconds, int frames = 0)
{
    g_seconds[name] = seconds / double(state.iterations());
    if (frames > 0)
        g_fps[name] = double(frames) / seconds;
}

void BM_OpenToFirstFrame(benchmark::State& state)
{
    Chain c;
    double total = 0;
    for (auto _ : state) {
        // Tearing the previous chain down is not part of opening, as playbin's is not.
        state.PauseTiming();
        c.man.ResetPlaybackGraph(c.chain);
        state.ResumeTiming();
        QElapsedTimer t;
        t.start();
        if (c.man.OpenMediaFile(g_small, c.chain) == kOpenFailed) {
            state.SkipWithError("open failed");
            return;
        }
        // Timing ends after Pause, and the run fails unless the video renderer has drawn at least
        // one frame by then.
        c.man.Pause();
        if (c.video.FramesDrawn() == 0) {
            state.SkipWithError("no frame");
            return;
        }
        total += double(t.nsecsElapsed()) / 1e9;
    }
    Record(state, "open", total);
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_PlaybinPreroll(benchmark::State& state)
{
    const QByteArray uri = "file://" + QFileInfo(g_small).absoluteFilePath().toUtf8();
    double total = 0;
    for (auto _ : state) {
        QElapsedTimer t;
        t.start();
        GstElement* p = gst_element_factory_make("playbin", nullptr);
        g_object_set(p, "uri", uri.constData(), "video-sink", gst_element_factory_make("fakesink", nullptr),
                     "audio-sink", gst_element_factory_make("fakesink", nullptr), nullptr);
        gst_element_set_state(p, GST_STATE_PAUSED);
        // Waits up to 10 s for the pause, that is the preroll; the result is not checked, so the
        // time is taken either way.
        gst_element_get_state(p, nullptr, nullptr, 10 * GST_SECOND);
        total += double(t.nsecsElapsed()) / 1e9;
        state.PauseTiming();
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(p);
        state.ResumeTiming();
    }
    Record(state, "playbin", total);
}
BENCHMARK(BM_PlaybinPreroll)->Unit(benchmark::kMillisecond)->Iterations(20);

void BM_UnclockedChain1080p(benchmark::State& state)
{
    Chain c;
    bool done = false;
    c.man.OnGraphCompleted = [&] { done = true; };
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
        if (c.man.OpenMediaFile(g_hd, c.chain) == kOpenFailed) {
            state.SkipWithError("open failed");
            return;
        }
        c.man.Graph()->SetSyncSource(false);
        // Cleared before each play so a completion from the previous run cannot end this one's
        // wait.
        done = false;
        QElapsedTimer t;
        t.start();
        c.man.Play();
        // Sleep between looks: a spinning main thread would take a core from the decoder.
        while (!done && t.elapsed() < 120000) {
            QCoreApplication::processEvents();
            QThread::msleep(2);
        }
        total += double(t.nsecsElapsed()) / 1e9;
        frames += c.video.FramesDrawn();
    }
    state.counters["fps"] = double(frames) / total;
    Record(state, "chain", total, frames);
}
BENCHMARK(BM_UnclockedChain1080p)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BareDecode1080p(benchmark::State& state)
{
    // sync=false lets the sink take buffers as fast as they are decoded; signal-handoffs makes it
    // emit handoff once per buffer, which counts the frames.
    const QByteArray desc = "filesrc location=\"" + g_hd.toUtf8()
                            + "\" ! qtdemux ! h264parse ! avdec_h264 ! fakesink name=sink sync=false signal-handoffs=true";
    double total = 0;
    int frames = 0;
    for (auto _ : state) {
        GstElement* p = gst_parse_launch(desc.constData(), nullptr);
        GstElement* sink = gst_bin_get_by_name(GST_BIN(p), "sink");
        int count = 0;
        // The unary + turns the captureless lambda into a plain function pointer for G_CALLBACK;
        // count is passed as its user data.
        g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer n) {
                             ++*static_cast<int*>(n);
                         }),
                         &count);
        QElapsedTimer t;
        t.start();
        gst_element_set_state(p, GST_STATE_PLAYING);
        GstBus* bus = gst_element_get_bus(p);
        // Blocks up to 120 s for end of stream or an error, whichever comes first; m is null on
        // timeout, hence the check before unref.
        GstMessage* m = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        total += double(t.nsecsElapsed()) / 1e9;
        frames += count;
        if (m)
            gst_message_unref(m);
        gst_object_unref(bus);
        gst_element_set_state(p, GST_STATE_NULL);
        gst_object_unref(sink);
        gst_object_unref(p);
    }
    state.counters["fps"] = double(frames) / total;
    Record(state, "bare", total, frames);
}
BENCHMARK(BM_BareDecode1080p)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnsureGstInit();
    // A 2 s 640x360 clip with a 440 Hz tone for opening, and a 4 s 1080p clip at 30 fps without
    // audio, 120 frames, for decoding.
    g_small = MakeClip("bench_small.mp4", {"-f", "lavfi", "-i", "testsrc=size=640x360:rate=25", "-f", "lavfi", "-i",
                                           "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "libx264",
                                           "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    g_hd = MakeClip("bench_1080p.mp4", {"-f", "lavfi", "-i", "testsrc2=size=1920x1080:rate=30", "-t", "4", "-c:v",
                                        "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p"});
    if (g_small.isEmpty() || g_hd.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clips\n");
        return 1;
    }
    // After QApplication, which removes the Qt options from argv, so benchmark sees only its own.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // A ratio of mean seconds per open: 0.052 s against 0.040 s gives 1.30, just at the goal.
    if (g_seconds.count("open") && g_seconds.count("playbin"))
        std::printf("OpenMediaFile to first frame / playbin preroll: %.2f (goal <= 1.3)\n",
                    g_seconds["open"] / g_seconds["playbin"]);
    // Higher is better here: the chain at 96 fps against bare decoding at 120 fps gives 0.80.
    if (g_fps.count("chain") && g_fps.count("bare"))
        std::printf("unclocked chain fps / bare decode fps: %.2f (goal >= 0.8)\n", g_fps["chain"] / g_fps["bare"]);
    return 0;
}
