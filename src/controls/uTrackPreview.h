#pragma once
// TTrackPreview: the small picture above a position track while the mouse moves over
// it (or drags its thumb), with the time code of that place. It watches the track,
// says which slider value is under the mouse, and shows whatever picture it is given
// for the value asked last; it decodes nothing itself.
#include <QFrame>
#include <QImage>

class QLabel;
class QSlider;

class TTrackPreview : public QFrame {
    Q_OBJECT
public:
    // Shown inside the track's window, above the track.
    explicit TTrackPreview(QSlider* track);

    QLabel* labPicture = nullptr;
    QLabel* labTime = nullptr;

    // The slider value asked last (-1 when the mouse is off the track).
    int HoveredValue() const { return m_value; }
    // Shows the picture for value; ignored when the mouse has moved elsewhere since.
    void ShowPicture(int value, const QImage& image, const QString& timeCode);

signals:
    // The mouse is over this value of the track (or the thumb was dragged to it).
    void Hovered(int value);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QRect HandleRect() const;
    int ValueAt(int x) const;
    void Hover(int value, int x);
    void Place();

    QSlider* m_track;
    int m_value = -1;
    int m_x = 0;  // in track coordinates
};
