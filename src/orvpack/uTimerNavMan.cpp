#include "uTimerNavMan.h"

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <cmath>

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int64_t kMinute = 60 * kSecond;
// Shorter "frames" than this are no frames (no video stream): texts count in 25ths.
constexpr int64_t kMinTextFrame = 10000;
constexpr int64_t kDefaultTextFrame = 400000;
constexpr int64_t kMaxRoundedFrame = 2 * kSecond;
constexpr quint32 kTimeCodeMessage = 0x2420;
constexpr quint32 kFrameDurationMessage = 0x2421;

// One plain navigation action: identifier, script name, shortcut, caption, the hint
// of the design and the one it runs with, image.
struct TNopeSpec {
    TNopeAction* TTimerNavman::*member;
    const char* id;
    const char* script;
    const char* shortcut;
    const char* caption;
    const char* designHint;
    const char* hint;
    int image;
};

#define NAV(m) &TTimerNavman::m, #m
const TNopeSpec kNopes[] = {
    {NAV(naReculeDebut), "ReculeDebut", "Shift+Ctrl+Home", "Début", "Cliquez pour reculer au début", "Reculer au début", 7},
    {NAV(naReculeScene), "ReculeScene", "Ctrl+Home", "Scène précédente", "Cliquez pour reculer à la Scène précédente",
     "Reculer à la scène précédente", 7},
    {NAV(naReculeTrack), "ReculeTrack", "Ctrl+Home", "Reculer au Début ou à la Scène précédente",
     "Cliquez pour reculer d'une Scène.\r\nSi vous pressez Shift vous reculerez au Début",
     "Reculer à la scène précédente\r\nou tenez Shift pour Reculer au Début", 7},
    {NAV(naRecule10Minutes), "Recule10Minutes", "Shift+Ctrl+PgDn", "Reculer de dix minutes",
     "Cliquez pour reculer de dix minutes", "Reculer de dix minutes", -1},
    {NAV(naReculeMinute), "ReculeMinute", "Ctrl+PgDn", "Reculer d'une minute", "Cliquez pour reculer d'une minute",
     "Reculer d'une minute", 0},
    {NAV(naReculeHigh), "ReculeHigh", "", "Reculer d'une ou dix minutes",
     "Cliquez pour reculer d'une minute.\r\nSi vous pressez Shift vous reculerez de dix minutes",
     "Reculer d'une minute\r\nou tenez Shift pour Reculer de 10 minutes", 0},
    {NAV(naRecule10Secondes), "Recule10Secondes", "Shift+Ctrl+Down", "Reculer de dix secondes",
     "Cliquez pour reculer de dix secondes", "Reculer de dix secondes", -1},
    {NAV(naReculeSeconde), "ReculeSeconde", "Ctrl+Down", "Reculer d'une seconde", "Cliquez pour reculer d'une seconde",
     "Reculer d'une seconde", 1},
    {NAV(naReculeMedium), "ReculeMedium", "", "Reculer d'une ou dix secondes",
     "Cliquez pour reculer d'une seconde.\r\nSi vous pressez Shift vous reculerez de dix secondes",
     "Reculer d'une seconde\r\nou tenez Shift pour Reculer de 10 secondes", 1},
    {NAV(naRecule10Frames), "Recule10Frames", "Shift+Ctrl+Left", "Reculer de dix frames",
     "Cliquez pour reculer de dix frames", "Reculer de dix frames", -1},
    {NAV(naReculeFrame), "ReculeFrame", "Ctrl+Left", "Reculer d'une frame", "Cliquez pour reculer d'une frame",
     "Reculer d'une frame", 2},
    {NAV(naReculeLow), "ReculeLow", "", "Reculer d'une ou dix frames",
     "Cliquez pour reculer d'une frame.\r\nSi vous pressez Shift vous reculerez de dix frames",
     "Reculer d'une frame\r\nou tenez Shift pour Reculer de 10 frames", 2},
    {NAV(naAvanceFin), "AvanceFin", "Shift+Ctrl+End", "Fin", "Cliquez pour aller à la fin", "Cliquez pour aller à la fin", 6},
    {NAV(naAvanceScene), "AvanceScene", "Ctrl+End", "Scène suivante", "Cliquez pour avancer à la Scène suivante",
     "Cliquez pour avancer à la Scène suivante", 6},
    {NAV(naAvanceTrack), "AvanceTrack", "Ctrl+End", "Scène suivante",
     "Cliquez pour avancer à la Scène suivante.\r\nSi vous pressez Shift vous avancerez à la Fin",
     "Cliquez pour avancer à la Scène suivante.\r\nSi vous pressez Shift vous avancerez à la Fin", 6},
    {NAV(naAvance10Minutes), "Avance10Minutes", "Shift+Ctrl+PgUp", "Avancer de 10 minutes",
     "Cliquez pour avancer de dix minutes", "Cliquez pour avancer de dix minutes", -1},
    {NAV(naAvanceMinute), "AvanceMinute", "Ctrl+PgUp", "Avancer d'une minute", "Cliquez pour avancer d'une minute",
     "Cliquez pour avancer d'une minute", 5},
    {NAV(naAvanceHigh), "AvanceHigh", "", "Avancer d'une ou 10 minutes",
     "Cliquez pour avancer d'une minute.\r\nSi vous pressez Shift vous avancerez de dix minutes",
     "Cliquez pour avancer d'une minute.\r\nSi vous pressez Shift vous avancerez de dix minutes", 5},
    {NAV(naAvance10Secondes), "Avance10Secondes", "Shift+Ctrl+Up", "Avancer de 10 secondes",
     "Cliquez pour avancer de dix secondes", "Cliquez pour avancer de dix secondes", -1},
    {NAV(naAvanceSeconde), "AvanceSeconde", "Ctrl+Up", "Avancer d'une seconde", "Cliquez pour avancer d'une seconde",
     "Cliquez pour avancer d'une seconde", 4},
    {NAV(naAvanceMedium), "AvanceMedium", "", "Avancer d'une ou 10 secondes",
     "Cliquez pour avancer d'une seconde.\r\nSi vous pressez Shift vous avancerez de dix secondes",
     "Cliquez pour avancer d'une seconde.\r\nSi vous pressez Shift vous avancerez de dix secondes", 4},
    {NAV(naAvance10Frames), "Avance10Frames", "Shift+Ctrl+Right", "Avancer de 10 frames",
     "Cliquez pour avancer de dix frames", "Cliquez pour avancer de dix frames", -1},
    {NAV(naAvanceFrame), "AvanceFrame", "Ctrl+Right", "Avancer d'une frame", "Cliquez pour avancer d'une frame",
     "Cliquez pour avancer d'une frame", 3},
    {NAV(naAvanceLow), "AvanceLow", "", "Avancer d'une ou 10 frames",
     "Cliquez pour avancer d'une frame.\r\nSi vous pressez Shift vous avancerez de dix frames",
     "Cliquez pour avancer d'une frame.\r\nSi vous pressez Shift vous avancerez de dix frames", 3},
};
#undef NAV

QString U(const char* s)
{
    return QString::fromUtf8(s);
}

// Delphi's Copy: a start before the text counts from its first character.
QString CopyText(const QString& s, int index, int count)
{
    if (index < 1)
        index = 1;
    if (count <= 0 || index > s.size())
        return {};
    return s.mid(index - 1, count);
}

int64_t NumberOr0(const QString& s)
{
    bool ok = false;
    const qlonglong v = s.trimmed().toLongLong(&ok);
    return ok ? v : 0;
}

} // namespace

TTimerNavman::TTimerNavman(QObject* owner) : TDVMan(owner)
{
    m_timer = new QTimer(this);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] { RefreshPosition(); });
}

TTimerNavman::~TTimerNavman()
{
    m_timer->stop();
    UnbindEdit();
    UnbindSlider();
}

// ---------------------------------------------------------------------------
// Actions

void TTimerNavman::CreateActions()
{
    caPlay = new TCheckAction(QStringLiteral("caPlay"), this);
    for (const TNopeSpec& s : kNopes)
        this->*(s.member) = new TNopeAction(U(s.id), this);
    caVitesseCompatible = new TCheckAction(QStringLiteral("caVitesseCompatible"), this);
    caSeekPrecision = new TCheckAction(QStringLiteral("caSeekPrecision"), this);
    iaSeekPrepos = new TIntegerAction(QStringLiteral("iaSeekPrepos"), this);
    waStrPosition = new TWidestringAction(QStringLiteral("waStrPosition"), this);
}

void TTimerNavman::InitActions()
{
    caPlay->ScriptName = QStringLiteral("Play");
    caPlay->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+Space")));
    caPlay->SetTrueCaption(QStringLiteral("Pause"));
    caPlay->SetFalseCaption(QStringLiteral("Play"));
    caPlay->SetTrueHint(QStringLiteral("Cliquez pour mettre en Pause"));
    caPlay->SetFalseHint(QStringLiteral("Cliquez pour mettre en Play"));
    caPlay->SetTrueImageIndex(8);
    caPlay->SetFalseImageIndex(9);
    caPlay->IncludePrefs = true;
    caPlay->ApplyWhenLoad = false;
    caPlay->SetDefaultValue(false);

    for (const TNopeSpec& s : kNopes) {
        TNopeAction* a = this->*(s.member);
        a->ScriptName = U(s.script);
        a->SetShortCut(*s.shortcut ? TextToShortCut(U(s.shortcut)) : scNone);
        a->SetCaption(U(s.caption));
        a->SetHint(U(s.designHint));
        a->SetImageIndex(s.image);
        a->Category.clear();
    }

    caVitesseCompatible->ScriptName = QStringLiteral("VitesseCompatible");
    caVitesseCompatible->SetShortCut(TextToShortCut(QStringLiteral("Ctrl+B")));
    caVitesseCompatible->SetTrueCaption(QStringLiteral("Vitesse Compatible"));
    caVitesseCompatible->SetFalseCaption(QStringLiteral("Vitesse Normale"));
    caVitesseCompatible->SetTrueHint(
        QStringLiteral("Jouer la vidéo à la plus grande vitesse compatible avec les ressources du CPU"));
    caVitesseCompatible->SetFalseHint(QStringLiteral("Jouer la vidéo à la vitesse normale"));
    caVitesseCompatible->IncludePrefs = true;
    caVitesseCompatible->ApplyWhenLoad = true;
    caVitesseCompatible->SetDefaultValue(false);

    caSeekPrecision->ScriptName = QStringLiteral("SeekPrecision");
    caSeekPrecision->SetShortCut(TextToShortCut(QStringLiteral("CTRL+&")));
    caSeekPrecision->SetTrueCaption(QStringLiteral("Navigation normale"));
    caSeekPrecision->SetFalseCaption(QStringLiteral("Navigation Précise"));
    caSeekPrecision->SetTrueHint(QStringLiteral("Cliquez pour enlever la navigation précise"));
    caSeekPrecision->SetFalseHint(QStringLiteral("Cliquez pour activer la navigation précise"));
    caSeekPrecision->IncludePrefs = true;
    caSeekPrecision->ApplyWhenLoad = true;
    caSeekPrecision->SetDefaultValue(false);

    iaSeekPrepos->ScriptName = QStringLiteral("SeekPrepos");
    iaSeekPrepos->SetCaption(QStringLiteral("SeekPrepos"));
    iaSeekPrepos->ApplyWhenLoad = true;
    iaSeekPrepos->SetDefaultValue(1000);

    waStrPosition->ScriptName = QStringLiteral("Position");
    waStrPosition->SetCaption(QStringLiteral("StrPosition"));
    waStrPosition->SetHint(QStringLiteral("Sélectionnez la position en hh:mm:ss:ff et tapez Entrée"));
    waStrPosition->ApplyWhenLoad = false;
    waStrPosition->SetDefaultValue(QStringLiteral("0:00:00:00"));
}

void TTimerNavman::FetchActions()
{
    caPlay = Fetch<TCheckAction>(QStringLiteral("caPlay"));
    for (const TNopeSpec& s : kNopes)
        this->*(s.member) = Fetch<TNopeAction>(U(s.id));
    caVitesseCompatible = Fetch<TCheckAction>(QStringLiteral("caVitesseCompatible"));
    caSeekPrecision = Fetch<TCheckAction>(QStringLiteral("caSeekPrecision"));
    iaSeekPrepos = Fetch<TIntegerAction>(QStringLiteral("iaSeekPrepos"));
    waStrPosition = Fetch<TWidestringAction>(QStringLiteral("waStrPosition"));
}

void TTimerNavman::WireActions()
{
    if (caPlay) {
        caPlay->SetTrueHint(QStringLiteral("Mettre en pause"));
        caPlay->SetFalseHint(QStringLiteral("Jouer le flux vidéo et/ou audio"));
        caPlay->HookTrueApply = [this] {
            m_timer->start();
            Play();
        };
        caPlay->HookFalseApply = [this] {
            Pause();
            m_timer->stop();
        };
    }
    for (const TNopeSpec& s : kNopes)
        if (TNopeAction* a = this->*(s.member))
            a->SetHint(U(s.hint));
    const auto wire = [](TNopeAction* a, std::function<void()> f) {
        if (a)
            a->HookApply = std::move(f);
    };
    wire(naReculeDebut, [this] { SeekToStart(); });
    wire(naReculeScene, [this] { PreviousScene(); });
    wire(naReculeTrack, [this] { ShiftDown() ? SeekToStart() : PreviousScene(); });
    wire(naRecule10Minutes, [this] { StepBackward(10 * kMinute); });
    wire(naReculeMinute, [this] { StepBackward(kMinute); });
    wire(naReculeHigh, [this] { StepBackward(ShiftDown() ? 10 * kMinute : kMinute); });
    wire(naRecule10Secondes, [this] { StepBackward(10 * kSecond); });
    wire(naReculeSeconde, [this] { StepBackward(kSecond); });
    wire(naReculeMedium, [this] { StepBackward(ShiftDown() ? 10 * kSecond : kSecond); });
    wire(naRecule10Frames, [this] { StepBackward(10 * m_frame); });
    wire(naReculeFrame, [this] { StepBackward(m_frame); });
    wire(naReculeLow, [this] { StepBackward(ShiftDown() ? 10 * m_frame : m_frame); });
    wire(naAvanceFin, [this] { SeekToEnd(); });
    wire(naAvanceScene, [this] { NextScene(); });
    wire(naAvanceTrack, [this] { ShiftDown() ? SeekToEnd() : NextScene(); });
    wire(naAvance10Minutes, [this] { StepForward(10 * kMinute); });
    wire(naAvanceMinute, [this] { StepForward(kMinute); });
    wire(naAvanceHigh, [this] { StepForward(ShiftDown() ? 10 * kMinute : kMinute); });
    wire(naAvance10Secondes, [this] { StepForward(10 * kSecond); });
    wire(naAvanceSeconde, [this] { StepForward(kSecond); });
    wire(naAvanceMedium, [this] { StepForward(ShiftDown() ? 10 * kSecond : kSecond); });
    wire(naAvance10Frames, [this] { StepForward(10 * m_frame); });
    wire(naAvanceFrame, [this] { StepForward(m_frame); });
    wire(naAvanceLow, [this] { StepForward(ShiftDown() ? 10 * m_frame : m_frame); });
    if (caVitesseCompatible) {
        caVitesseCompatible->HookTrueApply = [this] { SetVitesse(true); };
        caVitesseCompatible->HookFalseApply = [this] { SetVitesse(false); };
    }
    if (iaSeekPrepos)
        iaSeekPrepos->HookApply = [this](const int32_t& v) { m_prepos = int64_t(v) * 10000; };
    if (waStrPosition)
        waStrPosition->HookApply = [this](const QString& text) { SeekTo(ParseTimeCode(text, TextFrame())); };
}

void TTimerNavman::Loaded()
{
    TDVMan::Loaded();
    if (m_navBar)
        SetNavBar(m_navBar);
}

bool TTimerNavman::ShiftDown() const
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

// ---------------------------------------------------------------------------
// Time codes

QString TTimerNavman::TimeCodeText(int64_t frameDuration, int64_t position)
{
    const int64_t f = frameDuration == 0 ? 10000 : frameDuration;
    int64_t s = position / kSecond;
    int64_t r = position % kSecond;
    if (f <= kMaxRoundedFrame && kSecond - r < f / 2) {
        // Within half a frame of the next second: show that second. Frames of over two
        // seconds (time lapse, stills) would put every position a second ahead.
        ++s;
        r = 0;
    }
    const auto ff = int64_t(std::nearbyint(double(r) / double(f)));  // halves to even
    return QString::asprintf("%d:%.2d:%.2d:%.2d", int(s / 3600), int((s / 60) % 60), int(s % 60), int(ff));
}

int64_t TTimerNavman::ParseTimeCode(const QString& text, int64_t frameDuration)
{
    const int n = int(text.size());
    const int64_t hours = NumberOr0(CopyText(text, 1, n - 9));
    const int64_t minutes = NumberOr0(CopyText(text, n - 7, 2));
    const int64_t seconds = NumberOr0(CopyText(text, n - 4, 2));
    const int64_t frames = NumberOr0(CopyText(text, n - 1, 2));
    return (hours * 3600 + minutes * 60 + seconds) * kSecond + frames * frameDuration;
}

// ---------------------------------------------------------------------------
// Seeking

void TTimerNavman::ResetNavigation()
{
    int64_t d = 0;
    if (Failed(Graph()->GetDuration(d)))
        d = 0;
    m_duration = d;
    m_start = 0;
    SetFrameDuration(1);
    m_lastText.clear();
    ClearFastFlag();
    m_seekBusy = false;
    m_stepBusy = false;
}

void TTimerNavman::SetFrameDuration(int64_t f)
{
    if (f == 0)
        return;
    m_frame = f;
    m_end = m_duration - f;
    ShowDuration();
    UpdateSliderRange();
}

int64_t TTimerNavman::TextFrame() const
{
    return m_frame >= kMinTextFrame ? m_frame : kDefaultTextFrame;
}

QString TTimerNavman::DurationText() const
{
    return TimeCodeText(TextFrame(), m_duration);
}

bool TTimerNavman::Pause()
{
    const bool ok = TDVMan::Pause();
    UpdateDuration();
    return ok;
}

void TTimerNavman::UpdateDuration()
{
    int64_t d = 0;
    if (Failed(Graph()->GetDuration(d)) || d <= 0 || d == m_duration)
        return;
    m_duration = d;
    m_end = m_duration - m_frame;
    ShowDuration();
    UpdateSliderRange();
}

void TTimerNavman::ShowDuration()
{
    const QString text = DurationText();
    if (m_navBar)
        if (auto* lab = m_navBar->findChild<QLabel*>(QStringLiteral("DureeLab")))
            lab->setText(text);
    if (OnDuration)
        OnDuration(text);
}

void TTimerNavman::UpdateSliderRange()
{
    if (!m_slider)
        return;
    const auto clampInt = [](int64_t v) {
        return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    m_settingSlider = true;
    m_slider->setRange(clampInt(m_start / 1024), clampInt(m_end / 1024));
    m_settingSlider = false;
}

void TTimerNavman::SetEditSeeking(bool seeking)
{
    if (!m_edit)
        return;
    QFont f = m_edit->font();
    f.setItalic(seeking);
    m_edit->setFont(f);
    QPalette pal = m_edit->palette();
    pal.setColor(QPalette::Text, seeking ? QColor(0xC0, 0xC0, 0xC0) : QColor(Qt::black));
    m_edit->setPalette(pal);
}

void TTimerNavman::SeekTo(int64_t target)
{
    if (m_seekBusy)
        return;
    m_seekBusy = true;
    SetEditSeeking(true);
    if (OnDisplaySeek)
        OnDisplaySeek();
    if (target >= m_end - m_frame)
        target = m_end - m_frame;
    if (target < m_start)
        target = m_start;
    if (onAbsolutePosition)
        onAbsolutePosition(target);
    uint32_t caps = 0;
    if (Graph()->IsUsingMediaTime() && Succeeded(Graph()->GetCapabilities(caps)) && (caps & AM_SEEKING_CanSeekAbsolute))
        Graph()->SetPositions(target);
    SetEditSeeking(false);
    if (OnDisplayNormal)
        OnDisplayNormal();
    m_seekBusy = false;
    RefreshPosition();
}

void TTimerNavman::StepForward(int64_t d)
{
    if (m_stepBusy)
        return;
    m_stepBusy = true;
    const int64_t p = RefreshPosition();
    int64_t t = p > m_end - d ? m_end : p + d;
    if (t < m_start)
        t = m_start;
    SeekTo(t);
    m_stepBusy = false;
}

void TTimerNavman::StepBackward(int64_t d)
{
    if (m_stepBusy)
        return;
    m_stepBusy = true;
    const int64_t p = RefreshPosition();
    int64_t t = p - d;
    if (t < m_start)
        t = m_start;
    SeekTo(t);
    m_stepBusy = false;
}

void TTimerNavman::SeekToStart()
{
    SeekTo(m_start);
}

void TTimerNavman::SeekToEnd()
{
    SeekTo(m_end - m_frame);
}

void TTimerNavman::PreviousScene()
{
    if (!SceneList || m_frame <= 0) {
        SeekToStart();
        return;
    }
    const int64_t n = RefreshPosition() / m_frame;
    int64_t frame = 0;
    for (auto it = SceneList->rbegin(); it != SceneList->rend(); ++it)
        if (*it < 0 || *it < n) {
            frame = *it;
            break;
        }
    SeekTo(frame * m_frame);
}

void TTimerNavman::NextScene()
{
    if (!SceneList || m_frame <= 0) {
        SeekToEnd();
        return;
    }
    const int64_t n = RefreshPosition() / m_frame;
    int64_t frame = m_duration / m_frame;
    for (int64_t f : *SceneList)
        if (f >= 0 && f > n) {
            frame = f;
            break;
        }
    SeekTo(frame * m_frame);
}

void TTimerNavman::RefreshPausedFrame()
{
    if (Graph()->LogicalState() == TFilterState::Running)
        return;
    StepForward(m_frame);
    StepBackward(m_frame);
}

int64_t TTimerNavman::RefreshPosition()
{
    int64_t p = 0;
    if (Failed(Graph()->GetCurrentPosition(p)))
        return 0;
    const QString text = TimeCodeText(TextFrame(), p);
    if (text != m_lastText) {
        m_lastText = text;
        if (m_editUpdate && m_edit)
            m_edit->setText(text);
        if (m_edit || m_slider || OnDisplayTime || OnKPosition) {
            if (m_sliderUpdate && m_slider) {
                m_settingSlider = true;
                m_slider->setValue(int(std::clamp<int64_t>(p / 1024, std::numeric_limits<int>::min(),
                                                           std::numeric_limits<int>::max())));
                m_settingSlider = false;
            }
            if (OnKPosition && m_end != m_start)
                OnKPosition(int(((p - m_start) * 1024) / (m_end - m_start)));
        }
    }
    return p;
}

void TTimerNavman::SetVitesse(bool unclocked)
{
    const bool wasPlaying = Graph()->LogicalState() == TFilterState::Running;
    Stop();
    if (OnVitesse)
        OnVitesse(unclocked);
    Graph()->SetSyncSource(!unclocked);
    Play();
    if (!wasPlaying)
        Pause();
}

// ---------------------------------------------------------------------------
// Messages and bound controls

void TTimerNavman::WndProc(TMessage& message)
{
    if (message.Msg == kFrameDurationMessage) {
        const int32_t f = int32_t(uint32_t(message.WParam));
        UpdateDuration();
        if (f != 0)
            SetFrameDuration(f);
        return;
    }
    if (message.Msg == kTimeCodeMessage) {
        const QString text = QString::fromUtf8(message.Data);
        if (m_edit || m_slider || OnDisplayTime || OnKPosition) {
            if (OnDisplayTime)
                OnDisplayTime(text);
            if (m_editUpdate && m_edit)
                m_edit->setText(text);
        }
        RefreshPosition();
        return;
    }
    TDVMan::WndProc(message);
}

void TTimerNavman::UnbindEdit()
{
    if (m_edit)
        m_edit->removeEventFilter(this);
    m_edit = nullptr;
    m_editUpdate = false;
}

void TTimerNavman::SetPositionEdit(QLineEdit* edit)
{
    UnbindEdit();
    m_edit = edit;
    if (m_edit) {
        m_edit->installEventFilter(this);
        m_editUpdate = true;
    }
    TypedSeek = true;
}

void TTimerNavman::UnbindSlider()
{
    for (auto& c : m_sliderLinks)
        disconnect(c);
    m_sliderLinks.clear();
    m_slider = nullptr;
    m_sliderUpdate = false;
}

void TTimerNavman::SetSlider(QAbstractSlider* slider)
{
    UnbindSlider();
    m_slider = slider;
    if (!m_slider)
        return;
    m_sliderUpdate = true;
    UpdateSliderRange();
    m_sliderLinks << connect(m_slider, &QAbstractSlider::valueChanged, this, [this](int v) {
        if (!m_settingSlider)
            SeekTo(int64_t(v) * 1024);
    });
    m_sliderLinks << connect(m_slider, &QAbstractSlider::sliderPressed, this, [this] { m_sliderUpdate = false; });
    m_sliderLinks << connect(m_slider, &QAbstractSlider::sliderReleased, this, [this] { m_sliderUpdate = true; });
}

void TTimerNavman::SetNavBar(QWidget* bar)
{
    for (auto& c : m_barLinks)
        disconnect(c);
    m_barLinks.clear();
    m_navBar = bar;
    if (!bar)
        return;
    const auto bind = [&](const char* button, TCustomAbstractAction* action, std::function<void()> click) {
        auto* b = bar->findChild<QAbstractButton*>(QString::fromLatin1(button));
        if (!b || !action)
            return;
        b->setToolTip(action->Hint());
        m_barLinks << connect(b, &QAbstractButton::clicked, this, [click] { click(); });
    };
    const auto shifted = [this](TNopeAction* withShift, TNopeAction* without) {
        return [this, withShift, without] {
            TNopeAction* a = ShiftDown() ? withShift : without;
            if (a)
                a->Execute();
        };
    };
    bind("PlayBtn", caPlay, [this] { caPlay->Execute(); });
    bind("ReculeTrackBtn", naReculeDebut, [this] { naReculeDebut->Execute(); });
    bind("ReculeHighBtn", naReculeHigh, shifted(naRecule10Minutes, naReculeMinute));
    bind("ReculeMediumBtn", naReculeMedium, shifted(naRecule10Secondes, naReculeSeconde));
    bind("ReculeLowBtn", naReculeLow, shifted(naRecule10Frames, naReculeFrame));
    bind("AvanceLowBtn", naAvanceLow, shifted(naAvance10Frames, naAvanceFrame));
    bind("AvanceMediumBtn", naAvanceMedium, shifted(naAvance10Secondes, naAvanceSeconde));
    bind("AvanceHighBtn", naAvanceHigh, shifted(naAvance10Minutes, naAvanceMinute));
    bind("AvanceTrackBtn", naAvanceFin, [this] { naAvanceFin->Execute(); });
    if (auto* edit = bar->findChild<QLineEdit*>(QStringLiteral("CurrentEdit")))
        SetPositionEdit(edit);
    if (auto* slider = bar->findChild<QAbstractSlider*>(QStringLiteral("tb")))
        SetSlider(slider);
    ShowDuration();
}

bool TTimerNavman::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_edit) {
        switch (event->type()) {
        case QEvent::FocusIn:
            m_editUpdate = false;
            m_timer->stop();
            break;
        case QEvent::FocusOut:
            m_editUpdate = true;
            m_timer->start();
            break;
        case QEvent::KeyPress: {
            auto* k = static_cast<QKeyEvent*>(event);
            if (TypedSeek && (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter)) {
                if (waStrPosition)
                    waStrPosition->SetValue(m_edit->text());
                // Focus moves on, so the edit follows the position again.
                QPointer<QLineEdit> edit = m_edit;
                QMetaObject::invokeMethod(this, [edit] {
                    if (edit) {
                        if (QWidget* next = edit->nextInFocusChain(); next && next != edit)
                            next->setFocus(Qt::TabFocusReason);
                        else
                            edit->clearFocus();
                    }
                }, Qt::QueuedConnection);
                return true;
            }
            break;
        }
        default:
            break;
        }
    }
    return TDVMan::eventFilter(watched, event);
}
