#pragma once
// The navigation manager: play/pause, every seek and step, speed, the position as a
// time code in an edit and on a slider refreshed every 40 ms, and the navigation bar's
// buttons bound to the actions.
#include "actions/uScriptAction.h"
#include "uDVMan.h"

#include <QAbstractSlider>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <limits>
#include <vector>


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

    // Bound controls (by name on the navigation bar: "CurrentEdit", "tb", "DureeLab" and
    // the buttons "PlayBtn", "ReculeTrackBtn", ...).
    QLineEdit* PositionEdit() const { return m_edit; }
    void SetPositionEdit(QLineEdit* edit);
    QAbstractSlider* Slider() const { return m_slider; }
    void SetSlider(QAbstractSlider* slider);
    QWidget* NavBar() const { return m_navBar; }
    void SetNavBar(QWidget* bar);

    TAbsolutePositionEvent onAbsolutePosition;
    TKPositionEvent OnKPosition;
    TDisplayTimeEvent OnDisplayTime;
    TDurationEvent OnDuration;
    TDisplayEvent OnDisplaySeek, OnDisplayNormal;
    TTimeEvent OnTime;  // never raised
    TVitesseEvent OnVitesse;

    // Enter in the position edit seeks only while this is on.
    bool TypedSeek = false;

    // Optional scene starts in frame numbers; none is attached by the player.
    std::vector<int64_t>* SceneList = nullptr;

    void ResetNavigation() override;
    void SeekToStart();
    void SeekToEnd();
    void SeekTo(int64_t target);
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
    // The duration as the navigation bar shows it.
    QString DurationText() const;

    int64_t Duration() const { return m_duration; }
    int64_t FrameDuration() const { return m_frame; }
    int64_t StartTime() const { return m_start; }
    int64_t EndTime() const { return m_end; }
    int64_t PrePositioning() const { return m_prepos; }
    QString LastTimeText() const { return m_lastText; }
    QTimer* Timer() const { return m_timer; }

    static QString TimeCodeText(int64_t frameDuration, int64_t position);
    static int64_t ParseTimeCode(const QString& text, int64_t frameDuration);

    void WndProc(TMessage& message) override;

protected:
    void CreateActions() override;
    void InitActions() override;
    void FetchActions() override;
    void WireActions() override;
    void Loaded() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Whether Shift is held as the action runs.
    virtual bool ShiftDown() const;

private:
    void SetVitesse(bool unclocked);
    void SetEditSeeking(bool seeking);
    void ShowDuration();
    void UpdateDuration();
    // The frame duration the time code texts count in: without a video stream the frame
    // duration stays 1, and a frames field in 100 ns units would be meaningless.
    int64_t TextFrame() const;
    void UpdateSliderRange();
    void UnbindEdit();
    void UnbindSlider();

    int64_t m_duration = 0;
    int64_t m_frame = 0;
    int64_t m_start = 0;
    int64_t m_end = std::numeric_limits<int64_t>::max();
    QString m_lastText;
    int64_t m_prepos = 10000000;
    QTimer* m_timer = nullptr;
    QPointer<QLineEdit> m_edit;
    QPointer<QAbstractSlider> m_slider;
    QPointer<QWidget> m_navBar;
    QList<QMetaObject::Connection> m_sliderLinks, m_barLinks;
    bool m_editUpdate = false;
    bool m_sliderUpdate = false;
    bool m_settingSlider = false;
    bool m_seekBusy = false;
    bool m_stepBusy = false;
};
