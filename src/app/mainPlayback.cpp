// The main window's side of playing: the media managers bound to the video frame,
// the navigation bar and the gauge, the two messages of the build thread, the file
// label, the separate window and clearing the list.
#include "mainPlayer.h"

#include "actions/uScriptAction.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uDataVue.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uGaugeVolume.h"
#include "controls/uLinkEdit.h"
#include "controls/uNavBar.h"
#include "controls/uOrvControls.h"
#include "controls/uOrvImages.h"
#include "orvpack/uAudioMan.h"
#include "orvview/uAudioView.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uGrapheMan.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "uBuildThread.h"
#include "uVideoFrame.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScopedValueRollback>
#include <QTimer>

namespace {

// Settings the program makes itself record no macro line.
using TQuiet = QScopedValueRollback<bool>;

// Plain keys on the picture: frame steps, start, end, play and pause.
class TPictureKeys : public QObject {
public:
    TPictureKeys(TTimerNavman* nav, QObject* parent) : QObject(parent), m_nav(nav) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto* k = static_cast<QKeyEvent*>(event);
        if (k->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
            return false;
        switch (k->key()) {
        case Qt::Key_Right: m_nav->naAvanceFrame->Execute(); return true;
        case Qt::Key_Left: m_nav->naReculeFrame->Execute(); return true;
        case Qt::Key_Home: m_nav->naReculeDebut->Execute(); return true;
        case Qt::Key_End: m_nav->naAvanceFin->Execute(); return true;
        case Qt::Key_Space: m_nav->caPlay->Execute(); return true;
        default: return false;
        }
    }

private:
    TTimerNavman* m_nav;
};

} // namespace

void Tmainform::CreatePlayback()
{
    m_current = std::make_unique<TVideoFichier>();
    m_chain = std::make_unique<TPlaybackChain>();
    const TFilterSet set = ChooseFilterSet(false);
    m_chain->Source = set.Source;
    m_chain->VideoDecoder = set.VideoDecoder;
    m_chain->AudioDecoder = set.AudioDecoder;
    m_chain->VideoRenderer = vidman->Renderer();
    m_chain->AudioRenderer = audman->Renderer();
    m_chain->VideoFormatTarget = vidman->Handle();
    m_chain->AudioFormatTarget = audman->Handle();

    // 8. The picture is not letterboxed by default; a typed time code seeks. The
    // embedded picture has no border of its own: the panel already has the picture's
    // proportions (the presenter's default of 8 pixels is for other hosts).
    vidman->SetWinBorderWidth(0);
    vidman->SetWindow(VideoFrame->PanelVideo);
    vidman->SetKeepAspectratio(false);
    navman->TypedSeek = true;

    // The navigation bar and the gauge.
    NavBar->Bind(navman);
    TCustomImageList* glyphs = SharedImageList(TSharedImages::OrvPack);
    const std::pair<TOrvImgSpeedButton*, int> buttons[] = {
        {NavBar->ReculeTrackBtn, 7}, {NavBar->ReculeHighBtn, 0}, {NavBar->ReculeMediumBtn, 1},
        {NavBar->ReculeLowBtn, 2},   {NavBar->PlayBtn, 9},       {NavBar->AvanceLowBtn, 3},
        {NavBar->AvanceMediumBtn, 4}, {NavBar->AvanceHighBtn, 5}, {NavBar->AvanceTrackBtn, 6}};
    for (const auto& [button, index] : buttons) {
        button->SetImages(glyphs);
        button->SetImageIndex(index);
    }
    TGaugeVolume* gauge = GaugeVolume;
    audview = new TAudioView(audman, this);
    audview->SetAudioGauge({gauge,
                           [gauge](int minValue, int maxValue, int alertValue) {
                               gauge->SetMaxValue(maxValue);
                               gauge->SetMinValue(minValue);
                               gauge->SetAlertValue(alertValue);
                           },
                           [gauge](int progress) { gauge->SetProgress(progress); },
                           [gauge](bool muted) { gauge->SetMuted(muted); }});

    // 9. The build thread, waiting for its event.
    m_window = new TMessageWindow([this](TMessage& m) { HandleMessage(m); }, this);
    m_build = std::make_unique<TBuildThread>(m_window->Handle(), [this](const QString& path) {
        const int result = navman->OpenMediaFile(path, *m_chain);
        // The pause of the finish starts here: the first picture is decoded while the
        // window takes the build over, and bringing the elements up (a device opened,
        // decoders set up) keeps off the main thread.
        if (result != kOpenFailed)
            navman->Graph()->Pause();
        return result;
    });

    // 12. The two observers (the graph manager renews them at each reset).
    navman->ResetPlaybackGraph(*m_chain);

    BindPlaybackHandlers();
    VideoFrame->ShowMessage(vmWelcome);
}

void Tmainform::BindPlaybackHandlers()
{
    box->naVider->OnAfterApply = [this](QObject*) { ClearPlayback(); };
    // The parent folder of the record under the list's cursor; none without one.
    box->iaParentFolder->OnPrepare = [this](QObject*, int32_t& value) {
        value = Bframe->Current();
        return value >= 0;
    };
    navman->OnGraphCompleted = [this] {
        {
            const TQuiet quiet(MacroNesting, true);
            navman->caPlay->SetChecked(false);
        }
        navman->SeekToStart();
    };
    vidman->OnNotifyVideoFormat = [this](const QString& text) {
        m_videoFormat = text;
        ShowFileLabel();
    };
    audman->OnNotifyAudioFormat = [this](const QString& text) {
        m_audioFormat = text;
        ShowFileLabel();
    };
    // The stream knows its channels; a container's header may not (AAC in MP4 says 2
    // for mono). The record and its data view follow the stream, as the label does.
    audman->OnNotifyAudioData = [this](const TAudioData& data) {
        if (m_current && data.Channels > 0 && data.Channels != m_current->AudioChannels) {
            m_current->AudioChannels = data.Channels;
            DataFrame->ShowRecord(*m_current);
        }
    };
    const auto refresh = [this](QObject*) {
        if (!m_quietFlips)
            navman->RefreshPausedFrame();
    };
    vidman->caFlipVertical->OnAfterTrueApply = refresh;
    vidman->caFlipVertical->OnAfterFalseApply = refresh;
    vidman->caExternalPreview->OnBeforeTrueApply = [this](QObject*) { ExternalPreviewBefore(true); };
    vidman->caExternalPreview->OnAfterTrueApply = [this](QObject*) { ExternalPreviewAfter(true); };
    vidman->caExternalPreview->OnBeforeFalseApply = [this](QObject*) { ExternalPreviewBefore(false); };
    vidman->caExternalPreview->OnAfterFalseApply = [this](QObject*) { ExternalPreviewAfter(false); };
    VideoFrame->OnExternalLink = [this](const QString& link) {
        if (link == QLatin1String("retour"))
            vidman->caExternalPreview->SetChecked(false);
    };

    // A paused picture is painted again once the separate window stops moving (there
    // is no end-of-move event: a short quiet time after the last move stands for it).
    QWidget* preview = vidman->PreviewForm();
    m_moveTimer = new QTimer(this);
    m_moveTimer->setSingleShot(true);
    m_moveTimer->setInterval(150);
    // navman as the context: a move still pending while the window's parts are
    // destroyed (the file box handles events as its worker stops) never reaches it.
    connect(m_moveTimer, &QTimer::timeout, navman, [nav = navman] { nav->RefreshPausedFrame(); });
    preview->installEventFilter(this);

    m_pictureKeys = new TPictureKeys(navman, this);
    VideoFrame->PanelVideo->installEventFilter(m_pictureKeys);
    vidman->PreviewForm()->PanelVideoExterne->installEventFilter(m_pictureKeys);
    if (vidman->Presenter())
        vidman->Presenter()->installEventFilter(m_pictureKeys);
}

void Tmainform::WindowMoved()
{
    if (m_moveTimer)
        m_moveTimer->start();
}

HWND Tmainform::Handle() const
{
    return m_window ? m_window->Handle() : 0;
}

void Tmainform::HandleMessage(TMessage& message)
{
    if (message.Msg == WM_BUILD_STARTING)
        BuildStarting();
    else if (message.Msg == WM_BUILD_FINISHED)
        BuildFinished(int(message.WParam));
}

void Tmainform::BuildStarting()
{
    // A finish still waiting for its picture belongs to the file about to go.
    CancelFinish();
    m_shownFile.clear();
    // The build resets the chain next: its state change need not complete first (a
    // preroll still running would hold the window up).
    navman->StopUnconfirmed();
    // The label tells of the new file only: a stream it lacks leaves no old text.
    m_videoFormat.clear();
    m_audioFormat.clear();
    VideoFrame->labFileName->clear();
    m_serialAtStart = vidman->Renderer()->FrameSerial();
}

namespace {

// How long the pause may take to bring the first picture (the state wait's own bound)
// and how long playing may take to bring one.
constexpr int kPrerollLimitMs = TGrapheMan::kStatePollMax * TGrapheMan::kStatePollMs;
constexpr int kFirstFrameLimitMs = 30 * 20;

} // namespace

void Tmainform::BuildFinished(int result)
{
    CancelFinish();
    VideoFrame->an->hide();
    VideoFrame->PanelVideo->hide();
    if (m_build->Path().isEmpty()) {
        // The list was cleared during the build: nothing is to play.
        navman->Stop();
        navman->ResetPlaybackGraph(*m_chain);
        return;
    }
    if (result == kOpenFailed) {
        VideoFrame->ShowMessage(vmCannotRead, m_current->ListName);
        SetStatusMode(smNormal);
        SetMessageText(m_current->Caption);
        return;
    }
    vidman->PreviewForm()->PanelVideoExterne->hide();
    m_finishMuted = audman->Muted();
    audman->SetMuted(true);
    m_finishResult = result;
    // The build thread started the pause; it is confirmed once its first picture came,
    // so the build thread goes on at once and the window stays free meanwhile. The steps
    // run on what they wait for: a picture, the end of the preroll, or the time limit.
    if (!m_finishTimer) {
        m_finishTimer = new QTimer(this);
        m_finishTimer->setSingleShot(true);
        m_finishTimer->setTimerType(Qt::PreciseTimer);
        connect(m_finishTimer, &QTimer::timeout, this, &Tmainform::FinishStep);
        connect(vidman, &TWindowLessMan::FrameArrived, this, &Tmainform::FinishStep);
        connect(navman, &TGrapheMan::StateSettled, this, &Tmainform::FinishStep);
    }
    m_finishPhase = TFinishPhase::Preroll;
    m_finishTimer->start(kPrerollLimitMs);
    // The preroll may be over already.
    FinishStep();
}

void Tmainform::CancelFinish()
{
    ++m_finishRound;
    if (m_finishPhase == TFinishPhase::None)
        return;
    m_finishPhase = TFinishPhase::None;
    m_finishTimer->stop();
    audman->SetMuted(m_finishMuted);
}

void Tmainform::FinishStep()
{
    if (!m_build || (m_finishPhase != TFinishPhase::Preroll && m_finishPhase != TFinishPhase::FirstFrame))
        return;
    const quint64 round = m_finishRound;
    // What the steps below call may cancel this finish (a handler of the state change
    // or of caPlay selecting again); the cancel restores the sound, and nothing is
    // left to do then.
    const auto superseded = [&] { return round != m_finishRound; };
    const auto pictured = [this] {
        return vidman->FramesDrawn() > 0 || vidman->Renderer()->FrameSerial() != m_serialAtStart;
    };
    const bool video = m_finishResult != kOpenAudioOnly;
    // The limit timer is single-shot: once it is no longer active the time is up.
    const bool timeUp = !m_finishTimer->isActive();

    if (m_finishPhase == TFinishPhase::Preroll) {
        TFilterState state;
        // A frame the video renderer holds is on its way to the presenter: it is waited
        // for rather than played to.
        const bool prerolled = navman->Graph()->GetState(0, state) != VFW_S_STATE_INTERMEDIATE
                               && (!video || navman->HeldVideoFrameTime() < 0);
        const bool settled = (video && pictured()) || prerolled;
        if (!settled && !timeUp)
            return;
        m_finishPhase = TFinishPhase::Finishing;
        m_finishTimer->stop();
        // Confirms the state (done by now) and reports it; a preroll that hangs is
        // not waited for again.
        if (settled)
            navman->Pause();
        else
            navman->PauseUnconfirmed();
        if (superseded())
            return;
        if (navman->WaitCount() > 2000) {
            m_finishPhase = TFinishPhase::None;
            VideoFrame->ShowMessage(vmCannotPlay, m_current->ListName);
            audman->SetMuted(m_finishMuted);
            SetStatusMode(smNormal);
            return;
        }
        if (!video || pictured()) {
            // The pause brought the first picture, at the start: playing to it, pausing
            // and seeking back would only bring the same picture again.
            navman->RefreshPosition();
            FinishShown();
            return;
        }
        // No picture yet: play until one reached the presenter.
        navman->Play();
        m_finishPhase = TFinishPhase::FirstFrame;
        m_finishTimer->start(kFirstFrameLimitMs);
        return;
    }

    // Playing until the first picture came (or the time is up).
    if (!pictured() && !timeUp)
        return;
    m_finishPhase = TFinishPhase::Finishing;
    m_finishTimer->stop();
    navman->Pause();
    if (superseded())
        return;
    navman->SeekToStart();
    if (superseded())
        return;
    FinishShown();
}

void Tmainform::FinishShown()
{
    const quint64 round = m_finishRound;
    navman->caPlay->Apply();  // plays on only when caPlay was on
    if (round != m_finishRound)
        return;
    m_finishPhase = TFinishPhase::None;
    const int result = m_finishResult;
    const bool muted = m_finishMuted;
    const QString name = m_current->ListName;
    QWidget* external = vidman->PreviewForm()->PanelVideoExterne;
    // Another selection made meanwhile builds next: its picture shows then.
    const bool newer = m_build->Event().IsSet() || !m_build->WorkingCopy().isEmpty();
    if (!newer) {
        m_shownFile = m_build->Path();
        VideoFrame->PanelVideo->setVisible(result != kOpenAudioOnly);
        if (vidman->caExternalPreview->Checked())
            external->show();
        vidman->RepaintAll();
    }
    NavBar->show();
    SetStatusMode(smPlaying);
    SetMessageText(m_current->Caption);
    audman->SetMuted(muted);
    GaugeVolume->setVisible(result != kOpenVideoOnly);
    if (result == kOpenAudioOnly) {
        VideoFrame->ShowMessage(vmAudioOnly, name);
        return;
    }
    VideoFrame->HideMessage();
    {
        // Only a flip that changes is applied; the picture repaints with its new look,
        // without the paused-frame refresh (two seeks) a flip made by hand runs.
        const TQuiet quiet(MacroNesting, true);
        const QScopedValueRollback<bool> quietFlips(m_quietFlips, true);
        const bool upsideDown = m_current->Rotation == 180;
        for (TCheckAction* flip : {vidman->caFlipVertical, vidman->caFlipHorizontal})
            if (flip->Checked() != upsideDown)
                flip->SetChecked(upsideDown);
    }
    // Phones film upright: a quarter turn puts the picture back.
    vidman->SetRotation(m_current->Rotation == 90 || m_current->Rotation == 270 ? m_current->Rotation : 0);
    if (newer)
        return;
    if (vidman->caExternalPreview->Checked())
        external->show();
    else
        VideoFrame->PanelVideo->show();
    vidman->PreviewForm()->setWindowTitle(m_current->Caption);
}

void Tmainform::ShowFileLabel()
{
    VideoFrame->labFileName->setText(m_videoFormat + QStringLiteral(" - ") + m_audioFormat);
}

void Tmainform::ClearPlayback()
{
    CancelFinish();
    m_shownFile.clear();
    // A build running now finds the path cleared and leaves the graph empty.
    m_build->SetPath(QString());
    navman->Stop();
    if (!m_build->Building())
        navman->ResetPlaybackGraph(*m_chain);
    DataFrame->ClearView();
    VideoFrame->ShowMessage(vmWelcome);
    NavBar->hide();
    GaugeVolume->hide();
    m_videoFormat.clear();
    m_audioFormat.clear();
    VideoFrame->labFileName->clear();
    VideoFrame->SetIdlePanels();
    SetStatusMode(smNormal);
    SetMessageText(QString());
    RefreshCounts();
}

void Tmainform::ExternalPreviewBefore(bool on)
{
    if (on) {
        VideoFrame->ShowExternalNotice(QFileInfo(m_current->Caption).fileName());
        VideoFrame->PanelVideo->update();
    } else {
        VideoFrame->HideExternalNotice();
        VideoFrame->PanelVideo->update();
    }
}

void Tmainform::ExternalPreviewAfter(bool on)
{
    navman->RefreshPausedFrame();
    QWidget* external = vidman->PreviewForm()->PanelVideoExterne;
    if (vidman->Presenter())
        vidman->Presenter()->installEventFilter(m_pictureKeys);
    if (on) {
        VideoFrame->PanelVideo->hide();
        external->show();
    } else {
        // Only a picture comes back: a message in the panel stays in front.
        if (VideoFrame->Message() == vmNone)
            VideoFrame->PanelVideo->show();
        external->hide();
    }
}

void Tmainform::PumpBuild()
{
    // What a build may wait for: its two messages and the graph manager's calls.
    if (m_window)
        QCoreApplication::sendPostedEvents(m_window, 0);
    QCoreApplication::sendPostedEvents(navman, QEvent::MetaCall);
}

void Tmainform::StopBuildThread()
{
    if (!m_build)
        return;
    m_build->Stop([this] { PumpBuild(); });
    m_build.reset();
}
