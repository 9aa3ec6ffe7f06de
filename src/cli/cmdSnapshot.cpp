// cinelune-cli snapshot: the picture a user would see after going to a time code or
// stepping frames from the start, through the player's own chain and navigation,
// written as PNG or as the snapshot service's bitmap file.
#include "uCliCommand.h"

#include "orvpack/uHeadlessPlayer.h"
#include "orvpack/uTimerNavMan.h"
#include "orvpack/uVideoSink.h"
#include "orvview/uWindowLessMan.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRegularExpression>
#include <QThread>

static int runSnapshot(const QStringList& args);

static const CliCommand snapshotCommand(
    "snapshot", "snapshot FILE OUT.png|OUT.bmp [--at TIMECODE|MS | --frames N] [--flip-vertical] [--flip-horizontal]",
    "write the picture of FILE at a time code (hh:mm:ss:ff) or after N frame steps, and print its time code",
    runSnapshot);

namespace {

constexpr int kSettleMs = 5000;
// Only a chain that is stuck for good takes this long to show its first picture.
constexpr int kStuckMs = 30000;
// The frame duration comes with the first frame when the caps carry a rate.
constexpr int kRateMs = 1000;
constexpr int kRateSteps = 4;

// Runs the event loop until the condition holds or the time is up. Events go first:
// a step that is over at once still has the observers' messages to deliver.
bool WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    for (;;) {
        QCoreApplication::processEvents();
        if (done())
            return true;
        if (t.elapsed() > timeoutMs)
            return false;
        QThread::msleep(2);
    }
}

// A seek or a step is over once the chain has a new picture and is no longer changing.
bool Settle(TTimerNavman& nav, const TVideoSink& video, quint64 before)
{
    return WaitUntil(
        [&] {
            TFilterState st;
            return video.FrameSerial() != before && nav.Graph()->GetState(0, st) != VFW_S_STATE_INTERMEDIATE;
        },
        kSettleMs);
}

} // namespace

static int runSnapshot(const QStringList& args)
{
    QStringList rest = args;
    const auto take = [&](const QString& option, QString& value) {
        const int at = int(rest.indexOf(option));
        if (at < 0)
            return true;
        if (at + 1 >= rest.size())
            return false;
        value = rest[at + 1];
        rest.remove(at, 2);
        return true;
    };
    const auto flag = [&](const QString& option) { return rest.removeAll(option) > 0; };
    QString at, frames;
    if (!take(QStringLiteral("--at"), at) || !take(QStringLiteral("--frames"), frames))
        return cliUsageError(snapshotCommand, QStringLiteral("--at and --frames need a value"));
    const bool flipVertical = flag(QStringLiteral("--flip-vertical"));
    const bool flipHorizontal = flag(QStringLiteral("--flip-horizontal"));
    if (!at.isEmpty() && !frames.isEmpty())
        return cliUsageError(snapshotCommand, QStringLiteral("--at and --frames exclude each other"));
    static const QRegularExpression timeCode(QStringLiteral("^\\d+:\\d\\d:\\d\\d:\\d\\d$"));
    static const QRegularExpression digits(QStringLiteral("^\\d+$"));
    if (!at.isEmpty() && !timeCode.match(at).hasMatch() && !digits.match(at).hasMatch())
        return cliUsageError(snapshotCommand, QStringLiteral("--at needs a time code hh:mm:ss:ff or milliseconds"));
    bool ok = true;
    const int steps = frames.isEmpty() ? 0 : frames.toInt(&ok);
    if (!ok || steps < 0)
        return cliUsageError(snapshotCommand, QStringLiteral("--frames needs a number of frames"));
    if (rest.size() != 2)
        return cliUsageError(snapshotCommand, QStringLiteral("expected FILE and OUT"));
    const QString file = rest[0], out = rest[1];
    const QString suffix = QFileInfo(out).suffix().toLower();
    if (suffix != QLatin1String("png") && suffix != QLatin1String("bmp"))
        return cliUsageError(snapshotCommand, QStringLiteral("OUT must end in .png or .bmp"));
    if (!QFileInfo::exists(file)) {
        cliErr(QStringLiteral("cinelune-cli snapshot: '%1' does not exist").arg(file));
        return 1;
    }
    if (!EnsureGstInit()) {
        cliErr(QStringLiteral("cinelune-cli snapshot: GStreamer cannot be initialised"));
        return 1;
    }
    // Left stopped; the graph is reset when the player goes.
    THeadlessPlayer<TTimerNavman, TVideoSink> player;
    TTimerNavman& nav = player.man;
    TVideoSink& video = player.video;
    const int result = player.Open(file);
    int code = 0;
    if (result == kOpenFailed) {
        cliErr(QStringLiteral("cinelune-cli snapshot: impossible de lire « %1 » : %2").arg(file, nav.LastError()));
        code = 1;
    } else if (result != kOpenVideoAudio && result != kOpenVideoOnly) {
        cliErr(QStringLiteral("cinelune-cli snapshot: '%1' has no picture to take").arg(file));
        code = 1;
    } else {
        quint64 before = video.FrameSerial();
        nav.Pause();
        // The first picture, and the frame duration the observer reports with it; or,
        // at once, why there is none: an error, or a chain that prerolled on the end of
        // the stream with nothing decoded.
        const auto noPicture = [&] {
            TFilterState st;
            const HRESULT state = nav.Graph()->GetState(0, st);
            return !nav.Graph()->FailureText().isEmpty() || state == E_FAIL
                   || (state == S_OK && video.FramesReceived() == 0);
        };
        WaitUntil([&] { return video.FrameSerial() != before || noPicture(); }, kStuckMs);
        if (video.FrameSerial() == before) {
            const QString reason = nav.Graph()->FailureText();
            cliErr(QStringLiteral("cinelune-cli snapshot: aucune image dans « %1 »%2")
                       .arg(file, reason.isEmpty() ? QString() : QStringLiteral(" : ") + reason));
            nav.Stop();
            return 1;
        }
        Settle(nav, video, before);
        if (!WaitUntil([&] { return nav.FrameDuration() > 1; }, kRateMs)) {
            // No frame rate in the caps: the observer reads it off the time stamps of
            // the frames after the first (Flash stamps are whole milliseconds, so a few
            // of them), so a few steps forward and back to the start.
            for (int i = 0; i < kRateSteps; ++i) {
                before = video.FrameSerial();
                nav.naAvanceFrame->Execute();
                Settle(nav, video, before);
            }
            WaitUntil([&] { return nav.FrameDuration() > 1; }, kSettleMs);
            before = video.FrameSerial();
            nav.SeekTo(nav.StartTime());
            Settle(nav, video, before);
        }
        bool settled = true;
        if (!at.isEmpty()) {
            before = video.FrameSerial();
            if (digits.match(at).hasMatch())
                nav.SeekTo(at.toLongLong() * 10000);
            else
                nav.waStrPosition->SetValue(at);
            settled = Settle(nav, video, before);
        } else if (steps > 0) {
            for (int i = 0; i < steps && settled; ++i) {
                before = video.FrameSerial();
                const int64_t from = nav.RefreshPosition();
                nav.naAvanceFrame->Execute();
                // On the last frame a step goes nowhere and no new picture comes.
                if (nav.RefreshPosition() == from)
                    break;
                settled = Settle(nav, video, before);
            }
        }
        QImage frame = video.LatestFrame();
        if (!frame.isNull() && (flipVertical || flipHorizontal))
            frame = frame.mirrored(flipHorizontal, flipVertical);
        QFile f(out);
        if (frame.isNull() || !settled) {
            cliErr(QStringLiteral("cinelune-cli snapshot: no picture came from '%1'").arg(file));
            code = 1;
        } else if (suffix == QLatin1String("png") ? !frame.save(out, "PNG")
                                                  : (!f.open(QIODevice::WriteOnly)
                                                     || f.write(TWindowLessMan::BitmapFile(frame)) < 0)) {
            cliErr(QStringLiteral("cinelune-cli snapshot: cannot write '%1'").arg(out));
            code = 1;
        } else {
            const int64_t position = nav.RefreshPosition();
            cliOut(QStringLiteral("%1 %2x%3")
                       .arg(TTimerNavman::TimeCodeText(nav.TextFrame(), position))
                       .arg(frame.width())
                       .arg(frame.height()));
        }
    }
    nav.Stop();
    return code;
}
