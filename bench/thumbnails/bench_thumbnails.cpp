// Thumbnails of 20 generated 1080p H.264 clips (10 s, 250-frame groups of pictures):
//  - made cold, one after the other on one thread, against ffmpegthumbnailer -s 256 run
//    on each file (the same work: one process per file, one at a time);
//  - made cold by the maker's worker pool while the main thread ticks every
//    millisecond: the longest gap between two ticks is the longest stall of the window;
//  - a page of the 20 cached thumbnails read from the cache and painted, p99 of 200 runs.
// Each ratio is printed on a line ending with its goal.
//
//   bench_thumbnails [clips]      default 20
#include "app/uThumbnails.h"
#include "catalogue/uThumbnailCache.h"
#include "orvpack/uThumbnailDecoder.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPainter>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int kSize = 256;

bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    return p.waitForFinished(600000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// The clips, made once in the build tree.
QStringList Clips(int count)
{
    const QString dir = QCoreApplication::applicationDirPath() + "/clips";
    QDir().mkpath(dir);
    QStringList out;
    for (int i = 0; i < count; ++i) {
        const QString path = QStringLiteral("%1/clip%2.mp4").arg(dir).arg(i, 2, 10, QLatin1Char('0'));
        if (!QFileInfo(path).size()) {
            const QString tmp = path + ".part.mp4";
            // Each clip starts at a different moment of the pattern, so no two are alike.
            if (!Run("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                QStringLiteral("testsrc2=size=1920x1080:rate=25:duration=10,hue=h=%1").arg(i * 17),
                                "-c:v", "libx264", "-preset", "veryfast", "-g", "250", "-pix_fmt", "yuv420p", tmp}) ||
                !QFile::rename(tmp, path)) {
                std::fprintf(stderr, "cannot make %s\n", qPrintable(path));
                return {};
            }
        }
        out << path;
    }
    return out;
}

double Percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

} // namespace

int main(int argc, char** argv)
{
    if (!getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QTemporaryDir cacheHome;
    setenv("XDG_CACHE_HOME", cacheHome.path().toUtf8().constData(), 1);
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
    if (QStandardPaths::findExecutable("ffmpegthumbnailer").isEmpty()) {
        std::fprintf(stderr, "ffmpegthumbnailer is missing (scripts/setup installs it)\n");
        return 1;
    }
    const QStringList clips = Clips(count);
    if (clips.isEmpty())
        return 1;

    // Warm the file system cache and GStreamer's plugin registry for both sides.
    TThumbnailDecoder::Make(clips.first(), kSize);
    QTemporaryDir out;
    Run("ffmpegthumbnailer", {"-s", "256", "-i", clips.first(), "-o", out.path() + "/warm.png"});

    QElapsedTimer t;
    t.start();
    for (const QString& c : clips)
        Run("ffmpegthumbnailer", {"-s", "256", "-i", c, "-o", out.path() + "/" + QFileInfo(c).baseName() + ".png"});
    const double reference = double(t.nsecsElapsed()) / 1e6;

    t.restart();
    int made = 0;
    for (const QString& c : clips)
        made += TThumbnailDecoder::Make(c, kSize).Outcome == TThumbnailPicture::TOutcome::Made;
    const double ours = double(t.nsecsElapsed()) / 1e6;
    if (made != clips.size())
        std::fprintf(stderr, "only %d of %lld thumbnails made\n", made, qlonglong(clips.size()));

    // The pool on a cold cache, the main thread ticking meanwhile.
    std::unique_ptr<TThumbnailMaker> maker = MakeThumbnailMaker();
    int ready = 0;
    QObject::connect(maker.get(), &TThumbnailMaker::ThumbnailReady, [&] { ++ready; });
    QObject::connect(maker.get(), &TThumbnailMaker::ThumbnailFailed, [&] { ++ready; });
    QElapsedTimer tick;
    double longestStall = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        longestStall = std::max(longestStall, double(tick.nsecsElapsed()) / 1e6);
        tick.restart();
    });
    t.restart();
    tick.start();
    timer.start();
    for (const QString& c : clips)
        maker->Request(c, kSize);
    while (ready < clips.size())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    timer.stop();
    const double pooled = double(t.nsecsElapsed()) / 1e6;

    // A page of cached thumbnails: read from the cache and painted.
    const TThumbnailCache& cache = maker->Cache();
    QPixmap page(6 * 140, 4 * 124);
    std::vector<double> pages;
    for (int run = 0; run < 200; ++run) {
        t.restart();
        QPainter p(&page);
        for (int i = 0; i < clips.size(); ++i) {
            QImage img;
            cache.Find(clips[i], 128, &img);
            p.drawImage(QPoint(i % 6 * 140, i / 6 * 124), img);
        }
        p.end();
        pages.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double pageP99 = Percentile(pages, 0.99);

    std::printf("%lld clips 1920x1080 H.264 10 s\n", qlonglong(clips.size()));
    std::printf("cold thumbnails, one at a time: %.0f ms, ffmpegthumbnailer -s 256: %.0f ms\n", ours, reference);
    std::printf("cold thumbnails, worker pool (%d threads): %.0f ms\n", QThread::idealThreadCount(), pooled);
    std::printf("cold thumbnails / ffmpegthumbnailer -s 256: %.2f x (goal at most 1.0)\n", ours / reference);
    std::printf("page of %lld cached thumbnails read and painted, p99 %.2f ms / 8 ms: %.2f x (goal at most 1.0)\n",
                qlonglong(clips.size()), pageP99, pageP99 / 8.0);
    std::printf("longest main-thread stall while a cold page fills %.1f ms / 16 ms: %.2f x (goal at most 1.0)\n",
                longestStall, longestStall / 16.0);
    std::printf("hover preview: not measured yet\n");
    return 0;
}
