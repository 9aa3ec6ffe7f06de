// cinelune-cli probe: builds the playback chain of a file with headless renderers, lets
// it preroll and prints the result code, the format texts and the duration. With
// --scenes it then plays the file through, unclocked, and prints the scenes the DV
// scene detector found: where each recording starts, its recording date and time code.
#include "uCliCommand.h"

#include "orvpack/uAudioData.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uHeadlessPlayer.h"
#include "platform/uMessageIds.h"
#include "orvpack/uTimerNavMan.h"
#include "orvpack/uVideoData.h"
#include "orvpack/uBoxedRecords.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <algorithm>

static int runProbe(const QStringList& args);

static const CliCommand probeCommand("probe", "probe FILE [--scenes]",
                                     "build the playback chain of FILE and print its formats and duration "
                                     "(--scenes: and the recordings of a DV file)",
                                     runProbe, CliCommand::DrawsNoText{});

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

// Only a chain that is stuck for good takes this long to preroll.
constexpr int kStuckMs = 30000;
// Bounds the wait for the words of an error GStreamer has already acted on.
constexpr int kErrorOnTheWayMs = 2000;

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

// Plays the chain to its end as fast as it decodes; the scene starts arrive on the way
// (the first ones already during the preroll) into the manager's list and into starts.
void PrintScenes(TTimerNavman& nav, const std::vector<TDVframeData>& starts)
{
    bool completed = false;
    nav.OnGraphCompleted = [&] { completed = true; };
    // Unclocked without the stop the speed action makes: the prerolled chain plays on.
    nav.Graph()->SetSyncSource(false);
    nav.Play();
    // A tape capture of hours decodes in minutes; the bound only guards a stuck chain.
    WaitUntil([&] { return completed; }, 3600 * 1000);
    nav.Pause();
    if (!completed)
        cliErr(QStringLiteral("cinelune-cli probe: the end of the stream was not reached; scenes so far"));
    for (const int64_t frame : nav.Scenes()) {
        const auto found = std::find_if(starts.rbegin(), starts.rend(),
                                        [&](const TDVframeData& f) { return f.SceneStart == frame; });
        if (found == starts.rend())
            continue;
        const TDVframeData& f = *found;
        cliOut(QStringLiteral("scene: %1 | %2 | %3")
                   .arg(TTimerNavman::TimeCodeText(nav.TextFrame(), int64_t(f.SceneStart) * nav.FrameDuration()),
                        f.HasDate ? f.DateText : nav.NoDatecodeStr, f.HasTimecode ? f.TimecodeText : nav.NoTimecodeStr));
    }
}

} // namespace

static int runProbe(const QStringList& args)
{
    QStringList rest = args;
    const bool scenes = rest.removeAll(QStringLiteral("--scenes")) > 0;
    if (rest.size() != 1 || rest.first().isEmpty() || rest.first().startsWith(QLatin1String("--")))
        return cliUsageError(probeCommand, QStringLiteral("expected one FILE"));
    const QString file = rest.first();
    if (!EnsureGstInit()) {
        cliErr(QStringLiteral("cinelune-cli probe: GStreamer cannot be initialised"));
        return 1;
    }

    TFormatSink formats;
    THeadlessPlayer<TTimerNavman> player;
    TTimerNavman& nav = player.man;
    TPlaybackChain& chain = player.chain;
    chain.VideoFormatTarget = formats.videoWindow.Handle();
    chain.AudioFormatTarget = formats.audioWindow.Handle();

    std::vector<TDVframeData> sceneStarts;
    if (scenes)
        nav.OnSceneStart = [&](const TDVframeData& f) { sceneStarts.push_back(f); };

    // One line, in plain words, for whatever keeps the file from playing.
    const auto refuse = [&](const QString& reason) {
        cliOut(QStringLiteral("result: %1").arg(kOpenFailed));
        cliErr(QStringLiteral("cinelune-cli probe: impossible de lire « %1 » : %2").arg(file, reason));
        nav.Stop();
        nav.ResetPlaybackGraph(chain);  // while the scene list it reports to is still there
        return 1;
    };
    const int result = nav.OpenMediaFile(file, chain);
    if (result == kOpenFailed)
        return refuse(nav.LastError());
    const bool hasVideo = result == kOpenVideoAudio || result == kOpenVideoOnly;
    const bool hasAudio = result == kOpenVideoAudio || result == kOpenAudioOnly;
    // A chain that cannot preroll, or prerolls on the end of the stream without a
    // single decoded frame, plays nothing: that is no success.
    const bool paused = nav.Pause();
    TFilterState state;
    // The pause's own wait is short; a slow machine gets longer, a stuck chain does not
    // hang the command.
    WaitUntil([&] {
        return nav.Graph()->GetState(0, state) != VFW_S_STATE_INTERMEDIATE || !nav.Graph()->FailureText().isEmpty();
    }, kStuckMs);
    const bool prerolled = paused && nav.Graph()->GetState(0, state) == S_OK;
    // A preroll fails on an error message, which the bins above the failing element may
    // see before it reaches the graph's bus: its words are on the way.
    if (!prerolled && nav.Graph()->GetState(0, state) == E_FAIL)
        WaitUntil([&] { return !nav.Graph()->FailureText().isEmpty(); }, kErrorOnTheWayMs);
    const QString failure = nav.Graph()->FailureText();
    if (!prerolled || !failure.isEmpty())
        return refuse(!failure.isEmpty() ? failure : QStringLiteral("la lecture ne démarre pas"));
    if (hasVideo && player.video.FramesDrawn() == 0)
        return refuse(QStringLiteral("la vidéo ne donne aucune image"));
    if (!hasVideo && player.audio.FramesDrawn() == 0)
        return refuse(QStringLiteral("l'audio ne donne aucun son"));
    // The observers report from the streaming threads as the first samples pass.
    WaitUntil([&] { return (!hasVideo || formats.videoSeen) && (!hasAudio || formats.audioSeen); }, 2000);

    // What plays is a success; a stream nothing decodes, left out, is said once.
    if (!nav.LeftOutText().isEmpty())
        cliErr(QStringLiteral("cinelune-cli probe: « %1 » : flux laissé de côté : %2").arg(file, nav.LeftOutText()));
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
    if (scenes && hasVideo)
        PrintScenes(nav, sceneStarts);
    nav.Stop();
    nav.ResetPlaybackGraph(chain);
    return 0;
}
