#pragma once
// The navigation bar: position slider, the row of step buttons around Play, the
// position edit and the duration label. It has no behaviour of its own; the
// navigation manager finds its children by name (standard Qt classes, so it can
// bind them without this header) and binds them to its actions.
#include <QFrame>

class QLabel;
class QLineEdit;
class QSlider;
class TOrvImgSpeedButton;

class TNavBar : public QFrame {
    Q_OBJECT
public:
    explicit TNavBar(QWidget* parent = nullptr);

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

protected:
    // The duration label grows with its text, as an auto-sized label does.
    bool event(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void fitDuration();
};
