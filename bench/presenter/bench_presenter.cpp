// The picture path on one 1080p H.264 file: unclocked playback through the presenter
// (painting included, offscreen) against the bare decode pipeline, resident memory
// while playing against GStreamer's own player with a fake video sink, and the time
// to paint one frame on the main thread. Printed as ratios at the end.
//
//   bench_presenter            runs everything
//   bench_presenter --rounds N only the frame rates, N rounds of both sides in turn,
//                              with the CPU time each spends per frame
//   bench_presenter --child-play FILE / --child-playbin FILE
//                              the two players whose memory is measured
#include "orvpack/uDecoders.h"
#include "orvpack/uGrapheMan.h"
#include "orvview/uVideoMan.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QEventLoop>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

// CPU time of the whole process (all threads), in seconds.
double ProcessCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

// CPU time of the calling thread, in seconds.
double ThreadCpuSeconds()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) + double(ts.tv_nsec) / 1e9;
}

double g_lastCpuMsPerFrame = 0;
int g_fileFrames = 0;  // frames in the clip, as the bare pipeline counted them
double g_lastMainCpuMsPerFrame = 0;
quint64 g_lastConverted = 0;  // frames the renderer converted while playing

QString MakeClip()
{
    const QString dir = QDir::temp().filePath("cinelune-bench");
    QDir().mkpath(dir);
    const QString path = dir + "/bench_presenter_1080p.mp4";
    if (QFileInfo(path).size() > 0)
        return path;
    QProcess p;
    p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                       "-t", "6", "-c:v", "libx264", "-preset", "veryfast", "-pix_fmt", "yuv420p", "-c:a", "aac",
                       "-shortest", path});
    if (!p.waitForFinished(300000) || p.exitCode() != 0)
        return {};
    return path;
}

// Frames per second of the bare decode pipeline.
double BareDecodeFps(const QString& file)
{
    const QByteArray desc = "filesrc location=\"" + file.toUtf8()
                            + "\" ! qtdemux ! h264parse ! avdec_h264 ! fakesink name=sink sync=false signal-handoffs=true";
    GstElement* p = gst_parse_launch(desc.constData(), nullptr);
    GstElement* sink = gst_bin_get_by_name(GST_BIN(p), "sink");
    int count = 0;
    g_signal_connect(sink, "handoff", G_CALLBACK(+[](GstElement*, GstBuffer*, GstPad*, gpointer n) {
                         ++*static_cast<int*>(n);
                     }),
                     &count);
    // Prerolled first, as the player's graph is before it plays: both sides time the
    // streaming only.
    gst_element_set_state(p, GST_STATE_PAUSED);
    gst_element_get_state(p, nullptr, nullptr, 30 * GST_SECOND);
    QElapsedTimer t;
    t.start();
    const double cpu0 = ProcessCpuSeconds();
    gst_element_set_state(p, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(p);
    if (GstMessage* m = gst_bus_timed_pop_filtered(bus, 120 * GST_SECOND,
                                                   GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR)))
        gst_message_unref(m);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    g_lastCpuMsPerFrame = count > 0 ? (ProcessCpuSeconds() - cpu0) * 1000 / count : 0;
    gst_object_unref(bus);
    gst_element_set_state(p, GST_STATE_NULL);
    gst_object_unref(sink);
    gst_object_unref(p);
    std::printf("frames decoded by the bare pipeline: %d\n", count);
    g_fileFrames = count;
    return count / seconds;
}


// Plays the file through the presenter; clocked or not. Returns frames per second of
// the frames that reached the renderer, and the frames painted.
double PresenterFps(const QString& file, bool clocked, int* painted)
{
    QWidget host;
    host.resize(1280, 720);
    TGrapheMan man;
    man.CreateDesignActions();
    TVideoMan vm;
    vm.CreateDesignActions();
    vm.SetWindow(&host);
    host.show();
    THeadlessRenderer audio(QStringLiteral("Orv Audio Renderer"));
    const TFilterSet set = ChooseFilterSet(false);
    TPlaybackChain chain;
    chain.Source = set.Source;
    chain.VideoDecoder = set.VideoDecoder;
    chain.AudioDecoder = set.AudioDecoder;
    chain.VideoRenderer = vm.Renderer();
    chain.AudioRenderer = &audio;
    QEventLoop loop;
    man.OnGraphCompleted = [&] { loop.quit(); };
    if (man.OpenMediaFile(file, chain) == kOpenFailed)
        return 0;
    vm.ShowVideo();
    vm.SetVideoAspect({16, 9});
    man.Graph()->SetSyncSource(clocked);
    // Prerolled first, as the bare pipeline is: both sides time the streaming only.
    QElapsedTimer prerolling;
    prerolling.start();
    while (vm.FramesDrawn() == 0 && prerolling.elapsed() < 30000) {
        QCoreApplication::processEvents();
        QThread::msleep(1);
    }
    // The main thread runs its event loop as the player's does: no polling of ours
    // competes with the pipeline for the cores.
    QTimer::singleShot(120000, &loop, &QEventLoop::quit);
    QElapsedTimer t;
    t.start();
    const double cpu0 = ProcessCpuSeconds();
    const double main0 = ThreadCpuSeconds();
    const quint64 received0 = vm.Renderer()->FramesReceived();
    const quint64 converted0 = vm.Renderer()->FramesConverted();
    man.Play();
    loop.exec();
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    const double cpu = ProcessCpuSeconds() - cpu0;
    const double mainCpu = ThreadCpuSeconds() - main0;
    // Frames that reached the renderer, shown or dropped as newer ones came before the
    // next refresh (the bare side's fake sink drops them all).
    quint64 frames = vm.Renderer()->FramesReceived() - received0;
    // The clip's last frame is the one left on screen (not timed).
    QElapsedTimer settling;
    settling.start();
    while (vm.Presenter()->PaintedSerial() != vm.Renderer()->FramesReceived() && settling.elapsed() < 5000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (vm.Presenter()->PaintedSerial() != vm.Renderer()->FramesReceived())
        std::printf("the newest frame was not painted\n");
    g_lastConverted = vm.Renderer()->FramesConverted() - converted0;
    if (painted)
        *painted = vm.FramesDrawn();
    // A frame received twice (prerolled, then again when playing starts) is one frame
    // of the clip: the rate counts the clip's frames, as the bare side does.
    if (g_fileFrames > 0 && frames > quint64(g_fileFrames))
        frames = quint64(g_fileFrames);
    std::printf("frames that reached the presenter: %llu, converted %llu\n", static_cast<unsigned long long>(frames),
                static_cast<unsigned long long>(g_lastConverted));
    const double fps = double(frames) / seconds;
    g_lastCpuMsPerFrame = cpu * 1000 / double(std::max<quint64>(1, frames));
    g_lastMainCpuMsPerFrame = mainCpu * 1000 / double(std::max<quint64>(1, frames));
    man.Stop();
    man.ResetPlaybackGraph(chain);
    return fps;
}

// Peak resident memory (kB) of a child process, read from /proc while it runs.
long PeakRssKb(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.start(program, args);
    if (!p.waitForStarted())
        return -1;
    long peak = 0;
    const QString status = QStringLiteral("/proc/%1/status").arg(p.processId());
    while (!p.waitForFinished(20)) {
        QFile f(status);
        if (!f.open(QIODevice::ReadOnly))
            continue;
        for (const QByteArray& line : f.readAll().split('\n'))
            if (line.startsWith("VmHWM:"))
                peak = std::max(peak, line.mid(6).trimmed().split(' ').first().toLong());
    }
    return peak;
}

int ChildPlay(const QString& file)
{
    int painted = 0;
    PresenterFps(file, true, &painted);
    return 0;
}

// Median time (ms) to paint one 1080p frame as the presenter does, on the main thread.
double PaintMedianMs()
{
    TVideoSink sink(QStringLiteral("bench"));
    GstElement* p = gst_parse_launch("videotestsrc pattern=smpte ! video/x-raw,format=I420,width=1920,height=1080 "
                                     "! identity name=in",
                                     nullptr);
    GstElement* in = gst_bin_get_by_name(GST_BIN(p), "in");
    gst_bin_add(GST_BIN(p), GST_ELEMENT(gst_object_ref(sink.Renderer())));
    gst_element_link(in, sink.Renderer());
    gst_element_set_state(p, GST_STATE_PAUSED);
    gst_element_get_state(p, nullptr, nullptr, 10 * GST_SECOND);
    // The renderer converts the prerolled frame on its own thread.
    QElapsedTimer converting;
    converting.start();
    while (sink.FrameSerial() == 0 && converting.elapsed() < 10000)
        QThread::msleep(1);
    TVideoPresenter presenter(&sink);
    presenter.resize(1920, 1080);
    TVideoPresenter::TLook look;
    look.VideoRect = {0, 0, 1920, 1080};
    look.Surround = Qt::black;
    presenter.SetLook(look);
    QImage target(1920, 1080, QImage::Format_RGB32);  // what an RGB32 backing store is
    std::vector<double> ms;
    for (int i = 0; i < 200; ++i) {
        QElapsedTimer t;
        t.start();
        QPainter painter(&target);
        presenter.PaintAll(painter);
        painter.end();
        ms.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    gst_element_set_state(p, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(p), sink.Renderer());
    gst_object_unref(in);
    gst_object_unref(p);
    std::sort(ms.begin(), ms.end());
    return ms[ms.size() / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    EnsureGstInit();
    const QStringList args = QCoreApplication::arguments();
    if (args.size() == 3 && args[1] == QLatin1String("--child-play"))
        return ChildPlay(args[2]);

    const QString clip = MakeClip();
    if (clip.isEmpty()) {
        std::fprintf(stderr, "ffmpeg could not make the clip\n");
        return 1;
    }
    // --rounds N: only the frame rates, N rounds with both sides interleaved so they
    // see the same load, with the CPU time each spends per frame.
    if (args.size() == 3 && args[1] == QLatin1String("--rounds")) {
        std::vector<double> ratios;
        for (int i = 0; i < args[2].toInt(); ++i) {
            const double bare = BareDecodeFps(clip);
            const double bareCpu = g_lastCpuMsPerFrame;
            int painted = 0;
            const double ours = PresenterFps(clip, false, &painted);
            std::printf("round %d: bare %.1f fps (%.2f ms CPU/frame), presenter %.1f fps (%.2f ms CPU/frame, %.2f of "
                        "them on the main thread, %d painted): %.2f\n",
                        i + 1, bare, bareCpu, ours, g_lastCpuMsPerFrame, g_lastMainCpuMsPerFrame, painted, ours / bare);
            ratios.push_back(ours / bare);
        }
        std::sort(ratios.begin(), ratios.end());
        std::printf("median ratio: %.2f\n", ratios[ratios.size() / 2]);
        return 0;
    }
    const double bare = BareDecodeFps(clip);
    const double bareCpu = g_lastCpuMsPerFrame;
    int painted = 0;
    const double presenter = PresenterFps(clip, false, &painted);
    std::printf("bare decode: %.1f fps (%.2f ms CPU/frame); through the presenter: %.1f fps (%.2f ms CPU/frame, "
                "%.2f on the main thread), %d frames painted\n",
                bare, bareCpu, presenter, g_lastCpuMsPerFrame, g_lastMainCpuMsPerFrame, painted);
    std::printf("unclocked presenter fps / bare decode fps: %.2f (goal >= 0.8)\n", presenter / bare);

    const QByteArray uri = "file://" + QFileInfo(clip).absoluteFilePath().toUtf8();
    const long ours = PeakRssKb(QCoreApplication::applicationFilePath(), {"--child-play", clip});
    // GStreamer's player with a fake video sink (gst-play-1.0 --videosink=fakesink does
    // the same through playbin); both sides read the same way.
    const long theirs = PeakRssKb("gst-launch-1.0", {"-q", "playbin", "uri=" + QString::fromUtf8(uri),
                                                      "video-sink=fakesink sync=true", "audio-sink=fakesink sync=true"});
    std::printf("peak resident memory: ours %ld kB, playbin %ld kB\n", ours, theirs);
    if (ours > 0 && theirs > 0)
        std::printf("resident memory ours / playbin: %.2f (goal <= 1.3)\n", double(ours) / double(theirs));

    const double paint = PaintMedianMs();
    std::printf("paint of one 1080p frame, median: %.2f ms (goal < 4 ms)\n", paint);
    return 0;
}
