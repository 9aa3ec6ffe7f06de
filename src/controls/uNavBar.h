#pragma once
// The navigation bar: position slider, the row of step buttons around Play, the
// position edit and the duration label. It has no behaviour of its own: Bind ties it
// to a navigation manager's signals and slots, as a player's widgets bind to the
// player, so the manager knows no widget and this library needs no media header.
#include "uOrvControls.h"

#include <QAbstractButton>
#include <QFrame>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QSlider>
#include <functional>

class TOrvImgSpeedButton;

class TNavBar : public QFrame {
    Q_OBJECT
public:
    explicit TNavBar(QWidget* parent = nullptr);
    ~TNavBar() override;

    QSlider* tb;
    QFrame* Panel;
    TOrvImgSpeedButton* ReculeTrackBtn;
    TOrvImgSpeedButton* ReculeHighBtn;
    TOrvImgSpeedButton* ReculeMediumBtn;
    TOrvImgSpeedButton* ReculeLowBtn;
    TOrvImgSpeedButton* PlayBtn;
    TOrvImgSpeedButton* AvanceLowBtn;
    TOrvImgSpeedButton* AvanceMediumBtn;
    TOrvImgSpeedButton* AvanceHighBtn;
    TOrvImgSpeedButton* AvanceTrackBtn;
    QLineEdit* CurrentEdit;
    QLabel* DureeLab;

    QSize sizeHint() const override { return QSize(394, 115); }

    // The step buttons and Play, left to right.
    QList<QAbstractButton*> Buttons() const;

    // Binds the bar to a navigation manager (TTimerNavman): the position and duration
    // texts, the slider both ways, the typed position and the buttons. A later Bind, or
    // Bind(nullptr), drops the previous binding.
    template <class TNavigator>
    void Bind(TNavigator* nav);

    // Enter in the position edit; the key is taken (and the focus moves on, so the
    // edit follows the position again) when this returns true.
    std::function<bool(const QString& text)> OnPositionEntered;

public slots:
    // A seek is running: the position edit greys and slants.
    void SetSeeking(bool seeking);
    // The position as a time code; Escape in the edit brings back the last one shown.
    void ShowPosition(const QString& text);

signals:
    // The position edit got (true) or lost (false) the focus.
    void PositionEditing(bool editing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    // The duration label grows with its text, as an auto-sized label does.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitDuration();
    void Unbind();

    // Gives the focus to the next control, so the edit follows the position again.
    void LeaveEdit();

    QList<QMetaObject::Connection> m_links;
    QString m_shownPosition;
};

template <class TNavigator>
void TNavBar::Bind(TNavigator* nav)
{
    Unbind();
    if (!nav)
        return;
    m_links << connect(nav, &TNavigator::PositionTextChanged, this, &TNavBar::ShowPosition);
    // Only time codes can be typed.
    CurrentEdit->setValidator(
        new QRegularExpressionValidator(QRegularExpression(TNavigator::TimeCodePattern()), CurrentEdit));
    m_links << connect(nav, &TNavigator::DurationTextChanged, DureeLab, &QLabel::setText);
    m_links << connect(nav, &TNavigator::SliderRangeChanged, tb, &QSlider::setRange);
    m_links << connect(nav, &TNavigator::SliderValueChanged, tb, &QSlider::setValue);
    m_links << connect(nav, &TNavigator::SeekingChanged, this, &TNavBar::SetSeeking);
    m_links << connect(tb, &QSlider::valueChanged, nav, &TNavigator::SliderMoved);
    m_links << connect(tb, &QSlider::sliderPressed, nav, [nav] { nav->SetSliderFollows(false); });
    m_links << connect(tb, &QSlider::sliderReleased, nav, [nav] { nav->SetSliderFollows(true); });
    m_links << connect(this, &TNavBar::PositionEditing, nav, [nav](bool editing) { nav->SetEditFollows(!editing); });
    OnPositionEntered = [nav = QPointer<TNavigator>(nav)](const QString& text) {
        return nav && nav->PositionEntered(text);
    };
    for (QAbstractButton* b : Buttons()) {
        // Each button shows its action (caption for Play, glyph, hint, state); the
        // click is the manager's, which picks the step by Shift.
        if (auto* ob = qobject_cast<TOrvImgSpeedButton*>(b)) {
            ob->SetOwnClick(true);
            ob->SetAction(nav->NavButtonAction(b->objectName()));
        }
        m_links << connect(b, &QAbstractButton::clicked, nav, [nav, name = b->objectName()] {
            nav->NavButtonClicked(name);
        });
    }
    const auto hints = [this, nav] {
        for (QAbstractButton* b : Buttons())
            if (const QString hint = nav->NavButtonHint(b->objectName()); !hint.isEmpty())
                b->setToolTip(hint);
    };
    hints();
    m_links << connect(nav, &TNavigator::NavButtonsChanged, this, hints);
    nav->TypedSeek = true;
    nav->ShowNavigation();
}
