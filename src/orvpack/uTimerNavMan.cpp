#include "uTimerNavMan.h"

#include "actions/uActionTable.h"

#include <QGuiApplication>
#include <QRegularExpression>
#include <algorithm>
#include <cmath>

namespace {

constexpr int64_t kSecond = 10000000;
constexpr int64_t kMinute = 60 * kSecond;
// Shorter "frames" than this are no frames (no video stream): texts count in 25ths.
constexpr int64_t kMinTextFrame = 10000;
constexpr int64_t kDefaultTextFrame = 400000;
constexpr int64_t kMaxRoundedFrame = 2 * kSecond;
// A frame step waits this long for the next frame before it seeks instead.
constexpr int kStepWaitMs = 2000;
// Containers that stamp in whole milliseconds (Flash video, Matroska) put a frame's
// start up to half a millisecond after the time the frame rate gives it.
constexpr int64_t kStampSlack = 5000;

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
    const QString t = s.trimmed();
    const qlonglong v = t.toLongLong(&ok);
    if (ok)
        return v;
    // A count of digits too long for 64 bits is as far as a count goes.
    static const QRegularExpression digits(QStringLiteral("^[+-]?\\d+$"));
    if (digits.match(t).hasMatch())
        return t.startsWith(QLatin1Char('-')) ? std::numeric_limits<int64_t>::min()
                                              : std::numeric_limits<int64_t>::max();
    return 0;
}

// a x b + c without overflow: beyond the 64-bit range it stays at its end.
int64_t SaturatedMulAdd(int64_t a, int64_t b, int64_t c)
{
    constexpr int64_t lo = std::numeric_limits<int64_t>::min(), hi = std::numeric_limits<int64_t>::max();
    int64_t r = 0;
    if (__builtin_mul_overflow(a, b, &r))
        return (a < 0) != (b < 0) ? lo : hi;
    if (__builtin_add_overflow(r, c, &r))
        return c < 0 ? lo : hi;
    return r;
}

} // namespace

TTimerNavman::TTimerNavman(QObject* owner) : TDVMan(owner)
{
    ActionTable().AttachTo(*this);
    m_timer = new QTimer(this);
    m_timer->setInterval(40);
    connect(m_timer, &QTimer::timeout, this, [this] { RefreshPosition(); });
}

TTimerNavman::~TTimerNavman()
{
    m_timer->stop();
}

// ---------------------------------------------------------------------------
// Actions

const TActionTable<TTimerNavman>& TTimerNavman::ActionTable()
{
    using M = TTimerNavman;
    static const TActionTable<M> table = {
        TActionRow{ORV_ACTION(M, caPlay), .ScriptName = "Play", .Caption = {"Pause", "Play"},
                   .Hint = {"Cliquez pour mettre en Pause", "Cliquez pour mettre en Play"},
                   .RunHint = {"Mettre en pause", "Jouer le flux vidéo et/ou audio"}, .ShortCut = "Ctrl+Space",
                   .ImageIndex = {8, 9}, .IncludePrefs = true, .ApplyWhenLoad = false, .DefaultValue = false,
                   .HookTrueApply = [](M& m) { m.m_timer->start(); m.Play(); },
                   .HookFalseApply = [](M& m) { m.Pause(); m.m_timer->stop(); }},
        TActionRow{ORV_ACTION(M, naReculeDebut), .ScriptName = "ReculeDebut", .Caption = "Début",
                   .Hint = "Cliquez pour reculer au début", .RunHint = "Reculer au début",
                   .ShortCut = "Shift+Ctrl+Home", .ImageIndex = 7, .Category = "", .HookApply = &M::SeekToStart},
        TActionRow{ORV_ACTION(M, naReculeScene), .ScriptName = "ReculeScene", .Caption = "Scène précédente",
                   .Hint = "Cliquez pour reculer à la Scène précédente", .RunHint = "Reculer à la scène précédente",
                   .ShortCut = "Ctrl+Home", .ImageIndex = 7, .Category = "", .HookApply = &M::PreviousScene},
        TActionRow{ORV_ACTION(M, naReculeTrack), .ScriptName = "ReculeTrack",
                   .Caption = "Reculer au Début ou à la Scène précédente",
                   .Hint = "Cliquez pour reculer d'une Scène.\r\nSi vous pressez Shift vous reculerez au Début",
                   .RunHint = "Reculer à la scène précédente\r\nou tenez Shift pour Reculer au Début",
                   .ShortCut = "Ctrl+Home", .SharedShortCut = true, .ImageIndex = 7, .Category = "",
                   .HookApply = [](M& m) { m.ShiftDown() ? m.SeekToStart() : m.PreviousScene(); }},
        TActionRow{ORV_ACTION(M, naRecule10Minutes), .ScriptName = "Recule10Minutes", .Caption = "Reculer de dix minutes",
                   .Hint = "Cliquez pour reculer de dix minutes", .RunHint = "Reculer de dix minutes",
                   .ShortCut = "Shift+Ctrl+PgDn", .ImageIndex = -1, .Category = "",
                   .HookApply = [](M& m) { m.StepBackward(10 * kMinute); }},
        TActionRow{ORV_ACTION(M, naReculeMinute), .ScriptName = "ReculeMinute", .Caption = "Reculer d'une minute",
                   .Hint = "Cliquez pour reculer d'une minute", .RunHint = "Reculer d'une minute",
                   .ShortCut = "Ctrl+PgDn", .ImageIndex = 0, .Category = "",
                   .HookApply = [](M& m) { m.StepBackward(kMinute); }},
        TActionRow{ORV_ACTION(M, naReculeHigh), .ScriptName = "ReculeHigh", .Caption = "Reculer d'une ou dix minutes",
                   .Hint = "Cliquez pour reculer d'une minute.\r\nSi vous pressez Shift vous reculerez de dix minutes",
                   .RunHint = "Reculer d'une minute\r\nou tenez Shift pour Reculer de 10 minutes", .ImageIndex = 0,
                   .Category = "", .HookApply = [](M& m) { m.StepBackward(m.ShiftDown() ? 10 * kMinute : kMinute); }},
        TActionRow{ORV_ACTION(M, naRecule10Secondes), .ScriptName = "Recule10Secondes",
                   .Caption = "Reculer de dix secondes", .Hint = "Cliquez pour reculer de dix secondes",
                   .RunHint = "Reculer de dix secondes", .ShortCut = "Shift+Ctrl+Down", .ImageIndex = -1,
                   .Category = "", .HookApply = [](M& m) { m.StepBackward(10 * kSecond); }},
        TActionRow{ORV_ACTION(M, naReculeSeconde), .ScriptName = "ReculeSeconde", .Caption = "Reculer d'une seconde",
                   .Hint = "Cliquez pour reculer d'une seconde", .RunHint = "Reculer d'une seconde",
                   .ShortCut = "Ctrl+Down", .ImageIndex = 1, .Category = "",
                   .HookApply = [](M& m) { m.StepBackward(kSecond); }},
        TActionRow{ORV_ACTION(M, naReculeMedium), .ScriptName = "ReculeMedium", .Caption = "Reculer d'une ou dix secondes",
                   .Hint = "Cliquez pour reculer d'une seconde.\r\nSi vous pressez Shift vous reculerez de dix secondes",
                   .RunHint = "Reculer d'une seconde\r\nou tenez Shift pour Reculer de 10 secondes", .ImageIndex = 1,
                   .Category = "", .HookApply = [](M& m) { m.StepBackward(m.ShiftDown() ? 10 * kSecond : kSecond); }},
        TActionRow{ORV_ACTION(M, naRecule10Frames), .ScriptName = "Recule10Frames", .Caption = "Reculer de dix frames",
                   .Hint = "Cliquez pour reculer de dix frames", .RunHint = "Reculer de dix frames",
                   .ShortCut = "Shift+Ctrl+Left", .ImageIndex = -1, .Category = "",
                   .HookApply = [](M& m) { m.StepBackward(10 * m.TextFrame()); }},
        TActionRow{ORV_ACTION(M, naReculeFrame), .ScriptName = "ReculeFrame", .Caption = "Reculer d'une frame",
                   .Hint = "Cliquez pour reculer d'une frame", .RunHint = "Reculer d'une frame",
                   .ShortCut = "Ctrl+Left", .ImageIndex = 2, .Category = "",
                   .HookApply = [](M& m) { m.StepBackward(m.TextFrame()); }},
        TActionRow{ORV_ACTION(M, naReculeLow), .ScriptName = "ReculeLow", .Caption = "Reculer d'une ou dix frames",
                   .Hint = "Cliquez pour reculer d'une frame.\r\nSi vous pressez Shift vous reculerez de dix frames",
                   .RunHint = "Reculer d'une frame\r\nou tenez Shift pour Reculer de 10 frames", .ImageIndex = 2,
                   .Category = "", .HookApply = [](M& m) { m.StepBackward(m.ShiftDown() ? 10 * m.TextFrame() : m.TextFrame()); }},
        TActionRow{ORV_ACTION(M, naAvanceFin), .ScriptName = "AvanceFin", .Caption = "Fin",
                   .Hint = "Cliquez pour aller à la fin", .RunHint = "Cliquez pour aller à la fin",
                   .ShortCut = "Shift+Ctrl+End", .ImageIndex = 6, .Category = "", .HookApply = &M::SeekToEnd},
        TActionRow{ORV_ACTION(M, naAvanceScene), .ScriptName = "AvanceScene", .Caption = "Scène suivante",
                   .Hint = "Cliquez pour avancer à la Scène suivante", .RunHint = "Cliquez pour avancer à la Scène suivante",
                   .ShortCut = "Ctrl+End", .ImageIndex = 6, .Category = "", .HookApply = &M::NextScene},
        TActionRow{ORV_ACTION(M, naAvanceTrack), .ScriptName = "AvanceTrack", .Caption = "Scène suivante",
                   .Hint = "Cliquez pour avancer à la Scène suivante.\r\nSi vous pressez Shift vous avancerez à la Fin",
                   .RunHint = "Cliquez pour avancer à la Scène suivante.\r\nSi vous pressez Shift vous avancerez à la Fin",
                   .ShortCut = "Ctrl+End", .SharedShortCut = true, .ImageIndex = 6, .Category = "",
                   .HookApply = [](M& m) { m.ShiftDown() ? m.SeekToEnd() : m.NextScene(); }},
        TActionRow{ORV_ACTION(M, naAvance10Minutes), .ScriptName = "Avance10Minutes", .Caption = "Avancer de 10 minutes",
                   .Hint = "Cliquez pour avancer de dix minutes", .RunHint = "Cliquez pour avancer de dix minutes",
                   .ShortCut = "Shift+Ctrl+PgUp", .ImageIndex = -1, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(10 * kMinute); }},
        TActionRow{ORV_ACTION(M, naAvanceMinute), .ScriptName = "AvanceMinute", .Caption = "Avancer d'une minute",
                   .Hint = "Cliquez pour avancer d'une minute", .RunHint = "Cliquez pour avancer d'une minute",
                   .ShortCut = "Ctrl+PgUp", .ImageIndex = 5, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(kMinute); }},
        TActionRow{ORV_ACTION(M, naAvanceHigh), .ScriptName = "AvanceHigh", .Caption = "Avancer d'une ou 10 minutes",
                   .Hint = "Cliquez pour avancer d'une minute.\r\nSi vous pressez Shift vous avancerez de dix minutes",
                   .RunHint = "Cliquez pour avancer d'une minute.\r\nSi vous pressez Shift vous avancerez de dix minutes",
                   .ImageIndex = 5, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(m.ShiftDown() ? 10 * kMinute : kMinute); }},
        TActionRow{ORV_ACTION(M, naAvance10Secondes), .ScriptName = "Avance10Secondes", .Caption = "Avancer de 10 secondes",
                   .Hint = "Cliquez pour avancer de dix secondes", .RunHint = "Cliquez pour avancer de dix secondes",
                   .ShortCut = "Shift+Ctrl+Up", .ImageIndex = -1, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(10 * kSecond); }},
        TActionRow{ORV_ACTION(M, naAvanceSeconde), .ScriptName = "AvanceSeconde", .Caption = "Avancer d'une seconde",
                   .Hint = "Cliquez pour avancer d'une seconde", .RunHint = "Cliquez pour avancer d'une seconde",
                   .ShortCut = "Ctrl+Up", .ImageIndex = 4, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(kSecond); }},
        TActionRow{ORV_ACTION(M, naAvanceMedium), .ScriptName = "AvanceMedium", .Caption = "Avancer d'une ou 10 secondes",
                   .Hint = "Cliquez pour avancer d'une seconde.\r\nSi vous pressez Shift vous avancerez de dix secondes",
                   .RunHint = "Cliquez pour avancer d'une seconde.\r\nSi vous pressez Shift vous avancerez de dix secondes",
                   .ImageIndex = 4, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(m.ShiftDown() ? 10 * kSecond : kSecond); }},
        TActionRow{ORV_ACTION(M, naAvance10Frames), .ScriptName = "Avance10Frames", .Caption = "Avancer de 10 frames",
                   .Hint = "Cliquez pour avancer de dix frames", .RunHint = "Cliquez pour avancer de dix frames",
                   .ShortCut = "Shift+Ctrl+Right", .ImageIndex = -1, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(10 * m.TextFrame()); }},
        TActionRow{ORV_ACTION(M, naAvanceFrame), .ScriptName = "AvanceFrame", .Caption = "Avancer d'une frame",
                   .Hint = "Cliquez pour avancer d'une frame", .RunHint = "Cliquez pour avancer d'une frame",
                   .ShortCut = "Ctrl+Right", .ImageIndex = 3, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(m.TextFrame()); }},
        TActionRow{ORV_ACTION(M, naAvanceLow), .ScriptName = "AvanceLow", .Caption = "Avancer d'une ou 10 frames",
                   .Hint = "Cliquez pour avancer d'une frame.\r\nSi vous pressez Shift vous avancerez de dix frames",
                   .RunHint = "Cliquez pour avancer d'une frame.\r\nSi vous pressez Shift vous avancerez de dix frames",
                   .ImageIndex = 3, .Category = "",
                   .HookApply = [](M& m) { m.StepForward(m.ShiftDown() ? 10 * m.TextFrame() : m.TextFrame()); }},
        TActionRow{ORV_ACTION(M, caVitesseCompatible), .ScriptName = "VitesseCompatible",
                   .Caption = {"Vitesse Compatible", "Vitesse Normale"},
                   .Hint = {"Jouer la vidéo à la plus grande vitesse compatible avec les ressources du CPU",
                            "Jouer la vidéo à la vitesse normale"},
                   .ShortCut = "Ctrl+B", .IncludePrefs = true, .ApplyWhenLoad = true, .DefaultValue = false,
                   .HookTrueApply = [](M& m) { m.SetVitesse(true); },
                   .HookFalseApply = [](M& m) { m.SetVitesse(false); }},
        TActionRow{ORV_ACTION(M, caSeekPrecision), .ScriptName = "SeekPrecision",
                   .Caption = {"Navigation normale", "Navigation Précise"},
                   .Hint = {"Cliquez pour enlever la navigation précise", "Cliquez pour activer la navigation précise"},
                   .ShortCut = "CTRL+&", .IncludePrefs = true, .ApplyWhenLoad = true, .DefaultValue = false},
        TActionRow{ORV_ACTION(M, iaSeekPrepos), .ScriptName = "SeekPrepos", .Caption = "SeekPrepos",
                   .ApplyWhenLoad = true, .DefaultValue = 1000,
                   .HookApply = [](M& m, const int32_t& v) { m.m_prepos = int64_t(v) * 10000; }},
        TActionRow{ORV_ACTION(M, waStrPosition), .ScriptName = "Position", .Caption = "StrPosition",
                   .Hint = "Sélectionnez la position en hh:mm:ss:ff et tapez Entrée", .ApplyWhenLoad = false,
                   .DefaultValue = "0:00:00:00",
                   .HookApply = [](M& m, const QString& text) { m.SeekToTimeCode(text); }},
    };
    return table;
}

void TTimerNavman::Loaded()
{
    TDVMan::Loaded();
    emit NavButtonsChanged();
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
    // A huge hour count is past any end, never a wrap to some other position.
    const int64_t s = SaturatedMulAdd(hours, 3600, SaturatedMulAdd(minutes, 60, seconds));
    return SaturatedMulAdd(s, kSecond, SaturatedMulAdd(frames, frameDuration, 0));
}

void TTimerNavman::SeekToTimeCode(const QString& text)
{
    // The farthest media time whose nanoseconds still fit in 64 bits: before a file is
    // open the end is unbounded, and a typed target goes no farther.
    constexpr int64_t kFarthest = std::numeric_limits<int64_t>::max() / 100 - kSecond;
    const int64_t target = ParseTimeCode(text, TextFrame());
    SeekTo(std::clamp(target, m_start, std::max(m_start, std::min(m_end, kFarthest))));
}

QString TTimerNavman::TimeCodePattern()
{
    // Hours of any length (or none), then two-digit minutes, seconds and frames.
    return QStringLiteral("(\\d+:)?[0-5]\\d:[0-5]\\d:\\d\\d");
}

bool TTimerNavman::IsTimeCodeText(const QString& text, int64_t frameDuration)
{
    static const QRegularExpression form(QRegularExpression::anchoredPattern(TimeCodePattern()));
    if (!form.match(text).hasMatch())
        return false;
    // The frames count within the second (when frames are known).
    const int64_t frames = text.right(2).toLongLong();
    return frameDuration < kMinTextFrame || frames * frameDuration < kSecond;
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
    m_scenes.clear();
    m_lastStart = -1;
    SetFrameDuration(1);
    m_lastText.clear();
    ClearFastFlag();
    m_seekBusy = false;
    m_stepBusy = false;
    m_videoStepped = false;
    m_seekAt = -1;
    m_pausedPlaying = false;
}

void TTimerNavman::SetFrameDuration(int64_t f)
{
    if (f == 0)
        return;
    m_frame = f;
    SetEnd();
    ShowDuration();
    UpdateSliderRange();
}

void TTimerNavman::SetEnd()
{
    m_end = m_lastStart >= 0 ? m_lastStart : m_duration - m_frame;
}

void TTimerNavman::LearnEnd()
{
    // The length less a nominal frame can fall before the last frame's start (a short
    // last frame of a variable rate): paused, the renderer steps on to the last one.
    constexpr int kMaxEndSteps = 4;
    for (int i = 0; i < kMaxEndSteps; ++i) {
        const int64_t p = RefreshPosition();
        if (!StepToNextFrame(p, p + 1) || RefreshPosition() == p)
            break;
    }
    const int64_t last = RefreshPosition();
    if (!m_videoStepped || last <= m_end || last >= m_duration)
        return;
    m_lastStart = last;
    SetEnd();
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
    const bool wasPlaying = GraphMade() && Graph()->LogicalState() == TFilterState::Running;
    const bool ok = TDVMan::Pause();
    UpdateDuration();
    m_pausedPlaying = wasPlaying && !m_videoStepped;
    return ok;
}

int64_t TTimerNavman::FramePosition(int64_t start) const
{
    // On the grid of the frame duration when the frame starts on it (give or take the
    // rounding of the stamps); a variable-rate stream's frames start where they do.
    if (m_frame < kMinTextFrame || start < 0)
        return start;
    const int64_t slack = RoundingSlack(start);
    const int64_t grid = (start + slack) / m_frame * m_frame;
    return std::llabs(start - grid) <= slack ? grid : start;
}

bool TTimerNavman::Stop()
{
    m_pausedPlaying = false;
    return TDVMan::Stop();
}

void TTimerNavman::UpdateDuration()
{
    int64_t d = 0;
    if (Failed(Graph()->GetDuration(d)) || d <= 0 || d == m_duration)
        return;
    m_duration = d;
    m_lastStart = -1;
    SetEnd();
    ShowDuration();
    UpdateSliderRange();
}

void TTimerNavman::ShowDuration()
{
    const QString text = DurationText();
    emit DurationTextChanged(text);
    if (OnDuration)
        OnDuration(text);
}

void TTimerNavman::UpdateSliderRange()
{
    const auto clampInt = [](int64_t v) {
        return int(std::clamp<int64_t>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    m_settingSlider = true;
    emit SliderRangeChanged(clampInt(m_start / 1024), clampInt(m_end / 1024));
    m_settingSlider = false;
}

void TTimerNavman::SetEditSeeking(bool seeking)
{
    emit SeekingChanged(seeking);
}

void TTimerNavman::SeekTo(int64_t target)
{
    if (m_seekBusy)
        return;
    m_seekBusy = true;
    SetEditSeeking(true);
    if (OnDisplaySeek)
        OnDisplaySeek();
    // The end is the start of the last frame, which can be shown like any other.
    if (target > m_end)
        target = m_end;
    if (target < m_start)
        target = m_start;
    if (onAbsolutePosition)
        onAbsolutePosition(target);
    uint32_t caps = 0;
    bool sought = false;
    if (Graph()->IsUsingMediaTime() && Succeeded(Graph()->GetCapabilities(caps)) && (caps & AM_SEEKING_CanSeekAbsolute)
        && SeekGraph(target)) {
        m_videoStepped = false;
        sought = true;
    }
    WaitForSeek();
    SetEditSeeking(false);
    if (OnDisplayNormal)
        OnDisplayNormal();
    m_seekBusy = false;
    RefreshPosition();
    if (sought && target >= m_end)
        LearnEnd();
}

int64_t TTimerNavman::RoundingSlack(int64_t target) const
{
    if (target <= 0)
        return 0;
    if (m_frame < kMinTextFrame)
        return kStampSlack;
    return std::min(m_frame / 2, target / m_frame / 2 + kStampSlack);
}

bool TTimerNavman::SeekGraph(int64_t target)
{
    const int64_t at = target + RoundingSlack(target);
    if (Failed(Graph()->SetPositions(at)))
        return false;
    m_seekAt = at;
    m_seekTarget = target;
    m_pausedPlaying = false;
    return true;
}

void TTimerNavman::WaitForSeek()
{
    // Paused, the seek completes before the next step reads the position: during the
    // flush the position cannot be read, and a held arrow key would step from 0.
    if (Graph()->LogicalState() != TFilterState::Running) {
        TFilterState st;
        Graph()->GetState(kStatePollMax * kStatePollMs, st);
    }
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
    // A frame step is the renderer's, even at the end (the length may end within the
    // last frame); a step forward never goes back.
    const bool stepped = d == TextFrame() && StepToNextFrame(p, std::max(t, p + 1));
    if (!stepped && t > p)
        SeekTo(t);
    m_stepBusy = false;
}

bool TTimerNavman::StepToNextFrame(int64_t position, int64_t target)
{
    // Paused on a video stream whose renderer holds a frame: the next frame is the one
    // after it, however far the container puts it (variable rates, wrong or missing
    // rates), up to the last one.
    if (m_seekBusy || m_frame < kMinTextFrame || Graph()->LogicalState() == TFilterState::Running
        || target <= position || HeldVideoFrameTime() < 0)
        return false;
    int64_t held = 0;
    if (Failed(Graph()->GetVideoPosition(held)))
        return false;
    m_seekBusy = true;
    SetEditSeeking(true);
    if (OnDisplaySeek)
        OnDisplaySeek();
    if (onAbsolutePosition)
        onAbsolutePosition(target);
    const HRESULT step = Graph()->StepVideoFrame(kStepWaitMs);
    bool landed = step == S_OK;
    if (step == S_FALSE) {
        // The frame held is the last one: the step stays on it.
        m_stepPosition = position;
        landed = true;
    } else if (landed) {
        WaitForSeek();
        int64_t shown = 0;
        landed = Succeeded(Graph()->GetVideoPosition(shown)) && shown > held;
        // The position is the start of the frame shown, fixed now: read later from the
        // chain, it could still be the one before the step.
        m_stepPosition = landed ? FramePosition(shown) : -1;
    }
    m_videoStepped = true;
    m_pausedPlaying = false;
    m_seekBusy = false;
    if (!landed)
        return false;  // the seek puts it right
    SetEditSeeking(false);
    if (OnDisplayNormal)
        OnDisplayNormal();
    RefreshPosition();
    return true;
}

bool TTimerNavman::Play()
{
    m_pausedPlaying = false;
    if (m_videoStepped && Graph()->LogicalState() != TFilterState::Running) {
        int64_t p = 0;
        if (ReadPosition(p) && SeekGraph(p)) {
            m_videoStepped = false;
            WaitForSeek();
        }
    }
    return TDVMan::Play();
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
    SeekTo(m_end);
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

void TTimerNavman::SceneFound(const TDVframeData& frame, bool end)
{
    if (end || frame.SceneStart < 0)
        return;
    const auto at = std::lower_bound(m_scenes.begin(), m_scenes.end(), int64_t(frame.SceneStart));
    if (at == m_scenes.end() || *at != frame.SceneStart)
        m_scenes.insert(at, frame.SceneStart);
}

void TTimerNavman::RefreshPausedFrame()
{
    // No file was ever opened: no picture to refresh.
    if (!GraphMade() || Graph()->LogicalState() == TFilterState::Running)
        return;
    // One frame forward and back from the position read once: just after the first
    // seek the position may not be readable yet, and the step back would land at 0.
    int64_t p = 0;
    if (!ReadPosition(p))
        return;
    SeekTo(p + m_frame);
    SeekTo(p);
}

bool TTimerNavman::ReadPosition(int64_t& position)
{
    // After steps of the video renderer alone the chain's position may be the sound's
    // or the frame's before the step: the position is the frame shown.
    if (m_videoStepped && m_stepPosition >= 0 && Graph()->LogicalState() != TFilterState::Running) {
        position = m_stepPosition;
        return true;
    }
    if (Failed(Graph()->GetCurrentPosition(position)))
        return false;
    if (position == m_seekAt) {
        position = m_seekTarget;
    } else if (m_pausedPlaying && Graph()->LogicalState() != TFilterState::Running) {
        // Paused from playing, the renderer may show the frame after the one the
        // position (the pause's running time) falls in, and that frame may arrive
        // after the pause returned: the position is the start of the frame shown, read
        // each time.
        const int64_t held = HeldVideoFrameTime();
        if (held >= 0 && m_frame >= kMinTextFrame)
            position = FramePosition(held);
    }
    return true;
}

int64_t TTimerNavman::RefreshPosition()
{
    int64_t p = 0;
    if (!ReadPosition(p))
        return 0;
    const QString text = TimeCodeText(TextFrame(), p);
    if (text != m_lastText) {
        m_lastText = text;
        if (m_editUpdate) {
            m_editText = text;
            emit PositionTextChanged(text);
        }
        if (m_sliderUpdate) {
            m_settingSlider = true;
            emit SliderValueChanged(
                int(std::clamp<int64_t>(p / 1024, std::numeric_limits<int>::min(), std::numeric_limits<int>::max())));
            m_settingSlider = false;
        }
        if (OnKPosition && m_end != m_start)
            OnKPosition(int(((p - m_start) * 1024) / (m_end - m_start)));
    }
    return p;
}

void TTimerNavman::SetVitesse(bool unclocked)
{
    if (!GraphMade()) {
        // No file was ever opened: the graph takes the choice when it is made.
        if (OnVitesse)
            OnVitesse(unclocked);
        SetClocked(!unclocked);
        return;
    }
    const bool wasPlaying = Graph()->LogicalState() == TFilterState::Running;
    Stop();
    if (OnVitesse)
        OnVitesse(unclocked);
    SetClocked(!unclocked);
    Play();
    if (!wasPlaying)
        Pause();
}

// ---------------------------------------------------------------------------
// Messages and bound controls

void TTimerNavman::WndProc(TMessage& message)
{
    if (message.Msg == WM_ORV_FRAMEDURATION) {
        const int32_t f = int32_t(uint32_t(message.WParam));
        UpdateDuration();
        if (f != 0)
            SetFrameDuration(f);
        return;
    }
    if (message.Msg == WM_ORV_TIMECODE) {
        const QString* record = message.RecordAs<QString>();
        const QString text = record ? *record : QString();
        if (OnDisplayTime)
            OnDisplayTime(text);
        if (m_editUpdate) {
            m_editText = text;
            emit PositionTextChanged(text);
        }
        RefreshPosition();
        return;
    }
    TDVMan::WndProc(message);
}

void TTimerNavman::SliderMoved(int value)
{
    if (!m_settingSlider)
        SeekTo(int64_t(value) * 1024);
}

void TTimerNavman::SetSliderFollows(bool follows)
{
    m_sliderUpdate = follows;
}

void TTimerNavman::SetEditFollows(bool follows)
{
    m_editUpdate = follows;
    if (!follows) {
        m_timer->stop();
        return;
    }
    m_timer->start();
    // What was typed gives way to the position at once, even when it has not moved
    // since (paused, or after the typed seek itself).
    m_lastText.clear();
    RefreshPosition();
    if (m_lastText.isEmpty())
        emit PositionTextChanged(m_editText);
}

bool TTimerNavman::PositionEntered(const QString& text)
{
    if (!TypedSeek)
        return false;
    // Only a time code seeks; anything else stays in the edit to be put right.
    if (!IsTimeCodeText(text, TextFrame()))
        return false;
    if (waStrPosition)
        waStrPosition->SetValue(text);
    return true;
}

TCustomAbstractAction* TTimerNavman::NavButtonAction(const QString& button) const
{
    // The action whose hint the button shows; the clicks of the step buttons run the
    // single steps below instead, so that Shift picks the long one.
    const std::pair<const char*, TCustomAbstractAction*> buttons[] = {
        {"PlayBtn", caPlay},
        {"ReculeTrackBtn", naReculeDebut},
        {"ReculeHighBtn", naReculeHigh},
        {"ReculeMediumBtn", naReculeMedium},
        {"ReculeLowBtn", naReculeLow},
        {"AvanceLowBtn", naAvanceLow},
        {"AvanceMediumBtn", naAvanceMedium},
        {"AvanceHighBtn", naAvanceHigh},
        {"AvanceTrackBtn", naAvanceFin},
    };
    for (const auto& [name, action] : buttons)
        if (button == QLatin1String(name))
            return action;
    return nullptr;
}

QString TTimerNavman::NavButtonHint(const QString& button) const
{
    TCustomAbstractAction* a = NavButtonAction(button);
    return a ? a->Hint() : QString();
}

void TTimerNavman::NavButtonClicked(const QString& button)
{
    if (!NavButtonAction(button))
        return;
    // Long step with Shift, short one without.
    const std::pair<const char*, std::pair<TNopeAction*, TNopeAction*>> steps[] = {
        {"ReculeHighBtn", {naRecule10Minutes, naReculeMinute}},
        {"ReculeMediumBtn", {naRecule10Secondes, naReculeSeconde}},
        {"ReculeLowBtn", {naRecule10Frames, naReculeFrame}},
        {"AvanceLowBtn", {naAvance10Frames, naAvanceFrame}},
        {"AvanceMediumBtn", {naAvance10Secondes, naAvanceSeconde}},
        {"AvanceHighBtn", {naAvance10Minutes, naAvanceMinute}},
    };
    for (const auto& [name, pair] : steps)
        if (button == QLatin1String(name)) {
            if (TNopeAction* a = ShiftDown() ? pair.first : pair.second)
                a->Execute();
            return;
        }
    NavButtonAction(button)->Execute();
}

void TTimerNavman::ShowNavigation()
{
    // Before a file is open the bar keeps its "durée".
    if (m_duration > 0)
        ShowDuration();
    UpdateSliderRange();
}
