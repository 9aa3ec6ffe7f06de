// cinelune-cli probe: builds the playback chain of a file with headless renderers, lets
// it preroll and prints the result code, the format texts and the duration.
#include "uCliCommand.h"

#include "orvpack/uAudioData.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uMediaRenderer.h"
#include "platform/uMessageIds.h"
#include "orvpack/uTimerNavMan.h"
#include "orvpack/uVideoData.h"
#include "orvpack/uBoxedRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>

static int runProbe(const QStringList& args);

static const CliCommand probeCommand("probe", "probe FILE",
                                     "build the playback chain of FILE and print its formats and duration", runProbe);

namespace {

// The video and audio managers' side of the reports, reduced to the texts they show.
struct TFormatSink {
    QString video, audio;
    bool videoSeen = false, audioSeen = false;
    TMessageWindow videoWindow{[this](TMessage& m) {
        const TVideoData* d = m.RecordAs<TVideoData>();
        if (m.Msg != WM_ORV_VIDEOFORMAT || !d)
            return;
        video = d->FormatText != QLatin1String("    ") ? d->FormatText + QStringLiteral(" - ") + d->SizeText : d->SizeText;
        videoSeen = true;
    }};
    TMessageWindow audioWindow{[this](TMessage& m) {
        const TAudioData* d = m.RecordAs<TAudioData>();
        if (m.Msg != WM_ORV_AUDIOFORMAT || m.WParam != kAudioFormatFirst || !d)
            return;
        audio = d->Description;
        audioSeen = true;
    }};
};

void WaitUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < timeoutMs) {
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    QCoreApplication::processEvents();
}

} // namespace

static int runProbe(const QStringList& args)
{
    if (args.size() != 1 || args.first().isEmpty())
        return cliUsageError(probeCommand, QStringLiteral("expected one FILE"));
    const QString file = args.first();
    if (!EnsureGstInit()) {
        cliErr(QStringLiteral("cinelune-cli probe: GStreamer cannot be initialised"));
        return 1;
    }

    TFormatSink formats;
    TTimerNavman nav;
    nav.CreateDesignActions();
    THeadlessRenderer videoRenderer(QStringLiteral("Orv VideoWindow"));
    THeadlessRenderer audioRenderer(QStringLiteral("Orv Audio Renderer"));
    const TFilterSet set = ChooseFilterSet(false);
    TPlaybackChain chain;
    chain.Source = set.Source;
    chain.VideoDecoder = set.VideoDecoder;
    chain.AudioDecoder = set.AudioDecoder;
    chain.VideoRenderer = &videoRenderer;
    chain.AudioRenderer = &audioRenderer;
    chain.VideoFormatTarget = formats.videoWindow.Handle();
    chain.AudioFormatTarget = formats.audioWindow.Handle();

    const int result = nav.OpenMediaFile(file, chain);
    if (result == kOpenFailed) {
        cliOut(QStringLiteral("result: %1").arg(result));
        cliErr(QStringLiteral("cinelune-cli probe: '%1' cannot be read").arg(file));
        if (const QString reason = nav.LastError(); !reason.isEmpty())
            cliErr(QStringLiteral("cinelune-cli probe: %1").arg(reason));
        return 1;
    }
    const bool hasVideo = result == kOpenVideoAudio || result == kOpenVideoOnly;
    const bool hasAudio = result == kOpenVideoAudio || result == kOpenAudioOnly;
    nav.Pause();
    // The observers report from the streaming threads as the first samples pass.
    WaitUntil([&] { return (!hasVideo || formats.videoSeen) && (!hasAudio || formats.audioSeen); }, 2000);

    cliOut(QStringLiteral("result: %1").arg(result));
    if (hasVideo && formats.videoSeen)
        cliOut(QStringLiteral("video: ") + formats.video);
    if (hasAudio && formats.audioSeen)
        cliOut(QStringLiteral("audio: ") + formats.audio);
    if (nav.Duration() > 0)
        cliOut(QStringLiteral("duration: ") + nav.DurationText());
    if (chain.VideoNotifier && hasVideo) {
        const TDVframeData dv = GetRecordProperty<TDVframeData>(chain.VideoNotifier.get(), "first-frame-data");
        if (dv.System != 0)
            cliOut(QStringLiteral("dv: %1 | %2")
                       .arg(dv.HasDate ? dv.DateText : nav.NoDatecodeStr,
                            dv.HasTimecode ? dv.TimecodeText : nav.NoTimecodeStr));
    }
    nav.Stop();
    nav.ResetPlaybackGraph(chain);
    return 0;
}
