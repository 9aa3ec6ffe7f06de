#pragma once
// The navigation manager: play/pause, every seek and step, speed, and the position as
// a time code and a slider value refreshed every 40 ms. It knows no widget: the
// navigation bar binds to its signals (position, duration, seeking) and calls its
// slots (slider moves, typed position, button clicks).
#include "actions/uScriptAction.h"
#include "uDVMan.h"

#include <QTimer>
#include <limits>
#include <vector>


template <class C>
class TActionTable;

using TAbsolutePositionEvent = std::function<void(int64_t rt)>;
using TKPositionEvent = std::function<void(int pos)>;
using TDisplayTimeEvent = std::function<void(const QString& atimeStr)>;
using TDurationEvent = std::function<void(const QString& aDurationStr)>;
using TDisplayEvent = std::function<void()>;
using TTimeEvent = std::function<void(int64_t rt)>;
using TVitesseEvent = std::function<void(bool isVitesseMaxi)>;

class TTimerNavman : public TDVMan {
    Q_OBJECT
public:
    explicit TTimerNavman(QObject* owner = nullptr);
    ~TTimerNavman() override;

    // The actions, in list order.
    TCheckAction* caPlay = nullptr;
    TNopeAction *naReculeDebut = nullptr, *naReculeScene = nullptr, *naReculeTrack = nullptr;
    TNopeAction *naRecule10Minutes = nullptr, *naReculeMinute = nullptr, *naReculeHigh = nullptr;
    TNopeAction *naRecule10Secondes = nullptr, *naReculeSeconde = nullptr, *naReculeMedium = nullptr;
    TNopeAction *naRecule10Frames = nullptr, *naReculeFrame = nullptr, *naReculeLow = nullptr;
    TNopeAction *naAvanceFin = nullptr, *naAvanceScene = nullptr, *naAvanceTrack = nullptr;
    TNopeAction *naAvance10Minutes = nullptr, *naAvanceMinute = nullptr, *naAvanceHigh = nullptr;
    TNopeAction *naAvance10Secondes = nullptr, *naAvanceSeconde = nullptr, *naAvanceMedium = nullptr;
    TNopeAction *naAvance10Frames = nullptr, *naAvanceFrame = nullptr, *naAvanceLow = nullptr;
    TCheckAction* caVitesseCompatible = nullptr;
    TCheckAction* caSeekPrecision = nullptr;
    TIntegerAction* iaSeekPrepos = nullptr;
    TWidestringAction* waStrPosition = nullptr;

    // The bar's side of the binding. The slider counts in units of 1024 x 100 ns.
    // A slider value the user set: seeks there (values the manager sets are ignored).
    void SliderMoved(int value);
    // While the slider is held it no longer follows the position.
    void SetSliderFollows(bool follows);
    // While the position edit has the focus it no longer follows the position and the
    // timer stops; it starts again when the focus leaves.
    void SetEditFollows(bool follows);
    // Enter in the position edit: seeks to the typed time code while TypedSeek is on;
    // true when the key was taken.
    bool PositionEntered(const QString& text);
    // A click on a bar button, by its name ("PlayBtn", "ReculeTrackBtn", ...); Shift
    // picks the long steps.
    void NavButtonClicked(const QString& button);
    // The action a bar button shows (caption, glyph, hint); none for an unknown button.
    TCustomAbstractAction* NavButtonAction(const QString& button) const;
    // The hint a bar button shows (the action it runs); empty for an unknown button.
    QString NavButtonHint(const QString& button) const;
    // Sends the duration text and the slider range again, for a bar just bound.
    void ShowNavigation();

    TAbsolutePositionEvent onAbsolutePosition;
    TKPositionEvent OnKPosition;
    TDisplayTimeEvent OnDisplayTime;
    TDurationEvent OnDuration;
    TDisplayEvent OnDisplaySeek, OnDisplayNormal;
    TTimeEvent OnTime;  // never raised
    TVitesseEvent OnVitesse;

    // Enter in the position edit seeks only while this is on.
    bool TypedSeek = false;

    // Scene starts in frame numbers (position / frame duration), in order. By default
    // the manager's own list, which the DV scene detector fills as the stream plays
    // and each opened file empties; empty, the scene steps go to the start and the end.
    std::vector<int64_t>* SceneList = &m_scenes;
    const std::vector<int64_t>& Scenes() const { return m_scenes; }

    void ResetNavigation() override;
    void SeekToStart();
    void SeekToEnd();
    void SeekTo(int64_t target);
    // Seeks to a typed time code, kept inside the file.
    void SeekToTimeCode(const QString& text);
    void StepForward(int64_t d);
    void StepBackward(int64_t d);
    void PreviousScene();
    void NextScene();
    void RefreshPausedFrame();
    // Reads the position, updates the bound controls; 0 when it cannot be read.
    int64_t RefreshPosition();
    void SetFrameDuration(int64_t f);
    // Pausing waits for the preroll, after which the chain knows the length of streams
    // that have no index (ADTS, MP3): the duration is read again then.
    bool Pause() override;
    // After steps that moved the video renderer alone, playing starts with a seek to
    // the position, so the sound starts there too.
    bool Play() override;
    bool Stop() override;
    // The duration as the navigation bar shows it.
    QString DurationText() const;
    // The frame duration the time code texts and the frame steps count in: until a
    // video stream reports one the frame duration stays 1, and a frames field or a
    // step in 100 ns units would be meaningless.
    int64_t TextFrame() const;

    int64_t Duration() const { return m_duration; }
    int64_t FrameDuration() const { return m_frame; }
    int64_t StartTime() const { return m_start; }
    int64_t EndTime() const { return m_end; }
    int64_t PrePositioning() const { return m_prepos; }
    QString LastTimeText() const { return m_lastText; }
    QTimer* Timer() const { return m_timer; }

    static QString TimeCodeText(int64_t frameDuration, int64_t position);
    // Reads the fields at their places from the end; fields that fail give 0, and a
    // value past the 64-bit range stays at its end.
    static int64_t ParseTimeCode(const QString& text, int64_t frameDuration);
    // The forms the position edit takes: h...:mm:ss:ff and mm:ss:ff.
    static QString TimeCodePattern();
    // Whether a typed text is one of those forms, with a frames count that stays inside
    // its second.
    static bool IsTimeCodeText(const QString& text, int64_t frameDuration);

    void WndProc(TMessage& message) override;

signals:
    // The position as a time code, while the edit follows it.
    void PositionTextChanged(const QString& text);
    void DurationTextChanged(const QString& text);
    void SliderRangeChanged(int minimum, int maximum);
    // The position on the slider, while the slider follows it.
    void SliderValueChanged(int value);
    // A seek is running (the position edit shows it).
    void SeekingChanged(bool seeking);
    // The actions behind the buttons are ready (their hints may have changed).
    void NavButtonsChanged();

protected:
    void Loaded() override;
    // Whether Shift is held as the action runs.
    virtual bool ShiftDown() const;
    // A scene start joins the manager's list.
    void SceneFound(const TDVframeData& frame, bool end) override;

private:
    static const TActionTable<TTimerNavman>& ActionTable();
    void SetVitesse(bool unclocked);
    void SetEditSeeking(bool seeking);
    void ShowDuration();
    void UpdateDuration();
    void UpdateSliderRange();
    void WaitForSeek();
    // A one-frame step while paused, by the video renderer's step: true when the frame
    // after the one held is now shown.
    bool StepToNextFrame(int64_t position, int64_t target);
    // The position of a frame starting at start (100 ns).
    int64_t FramePosition(int64_t start) const;
    // The start of the last frame: the one learnt, else the length less a frame.
    void SetEnd();
    // After a seek to the end, steps on to the last frame: its start is the end.
    void LearnEnd();

    int64_t m_duration = 0;
    int64_t m_frame = 0;
    int64_t m_start = 0;
    int64_t m_end = std::numeric_limits<int64_t>::max();
    // The last frame's start as a seek to the end showed it; -1 until then. The last
    // frame of a variable rate may be shorter than the nominal one.
    int64_t m_lastStart = -1;
    QString m_lastText;
    QString m_editText = QStringLiteral("0:00:00:00");  // the position the edit showed last
    int64_t m_prepos = 10000000;
    QTimer* m_timer = nullptr;
    bool m_editUpdate = true;
    bool m_sliderUpdate = true;
    bool m_settingSlider = false;
    bool m_seekBusy = false;
    bool m_stepBusy = false;
    std::vector<int64_t> m_scenes;
    bool m_videoStepped = false;  // the video renderer stepped alone since the last seek
    int64_t m_stepPosition = -1;  // then: the start of the frame it shows
    // A seek goes a little past its target (see RoundingSlack); the position read there
    // is the target's.
    int64_t m_seekAt = -1, m_seekTarget = 0;
    // Paused from playing, and neither seeked nor stepped since.
    bool m_pausedPlaying = false;
    bool ReadPosition(int64_t& position);
    // How far past a target a seek goes so that it lands on the frame the target names:
    // the frame duration is a whole number of 100 ns, so frame k's true start may lie up
    // to k / 2 units after k x duration (at 30 fps, 1.5 s is 45 x 333333 + 15), and
    // millisecond stamps add up to half a millisecond. Never over half a frame.
    int64_t RoundingSlack(int64_t target) const;
    bool SeekGraph(int64_t target);
};
