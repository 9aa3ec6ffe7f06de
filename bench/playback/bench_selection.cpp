// Selection to picture, measured in one run (needs ffmpeg and exiftool):
//   1. OpenMediaFile + Pause + the first painted frame, with the video and audio
//      managers alone (the floor);
//   2. a click on a block of the main window to its first painted picture;
//   3. 200 selections in quick succession (arrow keys through the list): the last one
//      plays, the longest stall of the main thread, memory and open descriptors after
//      the first selection and after the last.
// Goals: 2 at most 1.3 x 1; in 3 no stall over 16 ms (one frame at 60 Hz), memory and
// descriptors back to their level.
//   bench_selection [RUNS]
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "app/uBaseCommon.h"
#include "app/uBuildThread.h"
#include "catalogue/uBloc.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "orvpack/uAudioMan.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uGrapheMan.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// Pumps the event loop, at most 1 ms per pass, until cond holds; returns false once more than ms
// have passed with cond still false, so a cond met on the last pass still counts. The default wait
// is 30 s.
bool WaitFor(const std::function<bool()>& cond, int ms = 30000)
{
    QElapsedTimer t;
    t.start();
    while (!cond()) {
        if (t.elapsed() > ms)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
    return true;
}

// Takes a copy and sorts it. For an even count it returns the upper of the two middle values (six
// values give index 3, the fourth smallest). An empty vector gives 0.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

// Reads the VmRSS line of /proc/self/status, e.g. "VmRSS:   52340 kB": the text after the tag is
// trimmed and split on spaces, and the first token gives 52340. Returns 0 if the file cannot be
// opened or has no such line.
long RssKb()
{
    QFile f("/proc/self/status");
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    return 0;
}

// Each entry of /proc/self/fd is one open descriptor. QDir::System is needed to list entries whose
// links point at sockets or pipes rather than at files.
int OpenFds()
{
    return int(QDir("/proc/self/fd").entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::System).size());
}

// The longest time between two ticks of a 2 ms timer: how long the main thread was busy.
struct TStallMeter {
    // Fires every 2 ms. Each tick that arrives late shows how long the main thread was busy, e.g.
    // a 20 ms gap means about 18 ms of stall.
    QTimer timer;
    QElapsedTimer clock;
    // Both are milliseconds on clock; worst is the largest gap seen since Start.
    qint64 last = 0, worst = 0;
    TStallMeter()
    {
        timer.setInterval(2);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            const qint64 now = clock.elapsed();
            worst = std::max(worst, now - last);
            last = now;
        });
    }
    void Start()
    {
        clock.start();
        // Resetting both lets the first tick measure from Start and makes a second Start measure
        // afresh.
        last = 0;
        worst = 0;
        timer.start();
    }
    void Stop() { timer.stop(); }
};

} // namespace

int main(int argc, char** argv)
{
    // A scratch home keeps the run's preferences and data out of the user's own. The variables are
    // set before QApplication so Qt reads them.
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QApplication app(argc, argv);
    // Defaults to 7, never below 1. Each phase makes runs + 1 passes and drops the first, which
    // warms the caches.
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    const QString clip = home.path() + "/clip0.mp4";
    QProcess ff;
    // A 4 s clip: 1280x720 at 25 fps with a 440 Hz tone, so every open finds both video and audio.
    ff.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc2=size=1280x720:rate=25",
                        "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "4", "-c:v", "libx264",
                        "-pix_fmt", "yuv420p", "-c:a", "aac", "-movflags", "+faststart", clip});
    if (!ff.waitForFinished(120000) || ff.exitCode() != 0) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    QStringList clips{clip};
    // Five copies give six distinctly named files, so consecutive selections always open a
    // different file.
    for (int i = 1; i < 6; ++i) {
        clips << home.path() + QString("/clip%1.mp4").arg(i);
        QFile::copy(clip, clips.last());
    }

    // 1. The floor: the managers alone in a panel of the main window's video size.
    std::vector<double> floor;
    {
        TTimerNavman nav;
        nav.CreateDesignActions();
        TVideoMan vm;
        vm.CreateDesignActions();
        TAudioMan am;
        am.CreateDesignActions();
        am.SetMuted(true);
        QWidget panel;
        panel.resize(854, 480);
        vm.SetWindow(&panel);
        vm.ShowVideo();
        panel.show();
        const TFilterSet set = ChooseFilterSet(false);
        TPlaybackChain chain;
        chain.Source = set.Source;
        chain.VideoDecoder = set.VideoDecoder;
        chain.AudioDecoder = set.AudioDecoder;
        chain.VideoRenderer = vm.Renderer();
        chain.AudioRenderer = am.Renderer();
        chain.VideoFormatTarget = vm.Handle();
        chain.AudioFormatTarget = am.Handle();
        // i % clips.size() cycles through the six clips: with runs = 7, the 8 passes open clips 0
        // to 5, then 0 and 1.
        for (int i = 0; i < runs + 1; ++i) {
            QElapsedTimer t;
            t.start();
            // Stops the previous file before the next one opens, as a new selection would.
            nav.Stop();
            if (nav.OpenMediaFile(clips[i % clips.size()], chain) != kOpenVideoAudio)
                return std::fprintf(stderr, "cannot open the clip\n"), 1;
            nav.Pause();
            WaitFor([&] { return vm.FramesDrawn() > 0; });
            if (i > 0)  // the first run warms the caches
                floor.push_back(t.nsecsElapsed() / 1e6);
        }
        nav.Stop();
        // The chain is torn down while the managers still exist, before the block ends.
        nav.ResetPlaybackGraph(chain);
    }

    // 2. The main window.
    auto form = std::make_unique<Tmainform>();
    auto base = std::make_unique<TBaseCommon>();
    form->SetBaseCommon(base.get());
    form->gp->SetProgramFolder(home.path() + "/");
    form->sw->SetArguments({});
    // Answers spNone to any preferences question, so no dialog blocks the run.
    form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    form->show();
    QCoreApplication::processEvents();
    form->audman->SetMuted(true);
    form->box->OpenFiles(clips);
    // Waits up to 2 min until the box has listed all six clips and is idle.
    if (!WaitFor([&] { return form->box->WaitForIdle(0) && form->box->Count() == clips.size(); }, 120000))
        return std::fprintf(stderr, "listing failed\n"), 1;
    QCoreApplication::processEvents();
    const auto blockAt = [&](int i) { return form->Bframe->Blocks()[size_t(i)]; };
    // Settled means the build thread is neither building nor signalled, the video frame shows no
    // message, and at least one frame has been drawn.
    const auto settled = [&] {
        return !form->BuildThread()->Building() && !form->BuildThread()->Event().IsSet()
               && form->VideoFrame->Message() == vmNone && form->vidman->FramesDrawn() > 0;
    };
    std::vector<double> window;
    for (int i = 0; i < runs + 1; ++i) {
        QElapsedTimer t;
        t.start();
        // (5, 5) lies inside the block's top-left corner.
        QTest::mouseClick(blockAt(i % clips.size()), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        if (!WaitFor(settled))
            return std::fprintf(stderr, "the selection never played\n"), 1;
        if (i > 0)
            window.push_back(t.nsecsElapsed() / 1e6);
    }
    const double f = Median(floor), w = Median(window);
    std::printf("OpenMediaFile + first frame alone: median %.1f ms\n", f);
    std::printf("block click to first painted picture: median %.1f ms\n", w);
    std::printf("ratio %.2f (goal at most 1.30)\n", w / f);

    // 3. 200 selections in quick succession: arrow keys through the list.
    QTest::mouseClick(blockAt(0), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    WaitFor(settled);
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const long rss0 = RssKb();
    const int fds0 = OpenFds();
    TStallMeter meter;
    meter.Start();
    // Kept so the printed count covers only the 200 selections.
    const int builds0 = form->BuildThread()->Builds();
    for (int i = 0; i < 200; ++i) {
        // With six clips the period is 5: keys 0–4 go down from the first block to the last, and
        // keys 5–9 go back up, so the list's ends are never overrun.
        const bool down = (i / (int(clips.size()) - 1)) % 2 == 0;
        QTest::keyClick(form->Bframe->sb, down ? Qt::Key_Down : Qt::Key_Up);
        // Only one pass of events per key, so each new selection can arrive while earlier builds
        // are still pending.
        QCoreApplication::processEvents();
    }
    const bool played = WaitFor(settled, 60000);
    meter.Stop();
    // The last selection plays only if the shown message text equals this record's caption.
    const QString last = form->CurrentRecord()->Caption;
    for (int i = 0; i < 20; ++i)
        QCoreApplication::processEvents();
    const long rss1 = RssKb();
    const int fds1 = OpenFds();
    std::printf("200 selections: %d builds, the last one %s (%s)\n", form->BuildThread()->Builds() - builds0,
                played && form->MessageText() == last ? "plays" : "DOES NOT PLAY", qPrintable(QFileInfo(last).fileName()));
    std::printf("longest main-thread stall: %lld ms (goal at most 16)\n", meter.worst);
    std::printf("memory after the first selection %ld kB, after the last %ld kB (%+ld kB)\n", rss0, rss1, rss1 - rss0);
    std::printf("open descriptors after the first selection %d, after the last %d\n", fds0, fds1);

    form->close();
    // form was given base.get(), so form is destroyed before base.
    form.reset();
    base.reset();
    return 0;
}
