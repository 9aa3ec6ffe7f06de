// cinelune-cli snapshot: the picture of a file at a given time, written as the
// presenter's snapshot service writes it (a 32-bit bitmap file).
#include "uCliCommand.h"

#include "orvpack/uDecoders.h"
#include "orvpack/uTimerNavMan.h"
#include "orvpack/uVideoSink.h"
#include "orvpack/uWindowLessMan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

static int runSnapshot(const QStringList& args);

static const CliCommand snapshotCommand("snapshot", "snapshot FILE OUT.bmp [--at MS]",
                                        "write the picture of FILE at MS milliseconds (default 0) as a bitmap file",
                                        runSnapshot);

static int runSnapshot(const QStringList& args)
{
    QStringList rest = args;
    qint64 atMs = 0;
    const int at = int(rest.indexOf(QStringLiteral("--at")));
    if (at >= 0) {
        bool ok = false;
        atMs = at + 1 < rest.size() ? rest[at + 1].toLongLong(&ok) : 0;
        if (!ok || atMs < 0)
            return cliUsageError(snapshotCommand, QStringLiteral("--at needs a number of milliseconds"));
        rest.remove(at, 2);
    }
    if (rest.size() != 2)
        return cliUsageError(snapshotCommand, QStringLiteral("expected FILE and OUT.bmp"));
    const QString file = rest[0], out = rest[1];
    if (!QFileInfo::exists(file)) {
        cliErr(QStringLiteral("cinelune-cli snapshot: '%1' does not exist").arg(file));
        return 1;
    }
    if (!EnsureGstInit()) {
        cliErr(QStringLiteral("cinelune-cli snapshot: GStreamer cannot be initialised"));
        return 1;
    }
    TTimerNavman nav;
    nav.CreateDesignActions();
    TVideoSink video(QStringLiteral("Orv VideoWindow"));
    THeadlessRenderer audio(QStringLiteral("Orv Audio Renderer"));
    const TFilterSet set = ChooseFilterSet(false);
    TPlaybackChain chain;
    chain.Source = set.Source;
    chain.VideoDecoder = set.VideoDecoder;
    chain.AudioDecoder = set.AudioDecoder;
    chain.VideoRenderer = &video;
    chain.AudioRenderer = &audio;
    const int result = nav.OpenMediaFile(file, chain);
    int code = 0;
    if (result != kOpenVideoAudio && result != kOpenVideoOnly) {
        cliErr(QStringLiteral("cinelune-cli snapshot: '%1' has no picture to take").arg(file));
        code = 1;
    } else {
        nav.Pause();
        const quint64 before = video.FrameSerial();
        nav.SeekTo(atMs * 10000);
        QElapsedTimer t;
        t.start();
        while (video.FrameSerial() == before && t.elapsed() < 5000) {
            QCoreApplication::processEvents();
            QThread::msleep(5);
        }
        const QImage frame = video.LatestFrame();
        QFile f(out);
        if (frame.isNull()) {
            cliErr(QStringLiteral("cinelune-cli snapshot: no picture came from '%1'").arg(file));
            code = 1;
        } else if (!f.open(QIODevice::WriteOnly) || f.write(TWindowLessMan::BitmapFile(frame)) < 0) {
            cliErr(QStringLiteral("cinelune-cli snapshot: cannot write '%1'").arg(out));
            code = 1;
        } else {
            cliOut(QStringLiteral("%1x%2").arg(frame.width()).arg(frame.height()));
        }
    }
    nav.Stop();
    nav.ResetPlaybackGraph(chain);
    return code;
}
