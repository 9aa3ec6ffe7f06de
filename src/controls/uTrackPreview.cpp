/*
 * Floating preview frame that follows the mouse over a slider, parented to the slider's window so
 * it can sit above the track. Mouse moves caught by the event filter go through ValueAt, and thumb
 * drags come from sliderMoved; both reach Hover, which records the value and x and emits Hovered.
 * The picture arrives later through ShowPicture, which shows it only if its value is still the one
 * hovered last, then sizes and places the frame. Leaving or hiding the track resets the value to
 * -1 and hides the frame, so answers that come late are dropped.
 */
#include "uTrackPreview.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QSlider>
#include <QStyle>
#include <QStyleOptionSlider>
#include <QVBoxLayout>

TTrackPreview::TTrackPreview(QSlider* track) : QFrame(track->window()), m_track(track)
{
    setObjectName(QStringLiteral("TrackPreview"));
    setFrameShape(QFrame::Box);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    pal.setColor(QPalette::WindowText, Qt::white);
    setPalette(pal);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(1);
    labPicture = new QLabel(this);
    labPicture->setAlignment(Qt::AlignCenter);
    labTime = new QLabel(this);
    labTime->setAlignment(Qt::AlignCenter);
    QFont f = labTime->font();
    f.setPixelSize(11);
    labTime->setFont(f);
    layout->addWidget(labPicture);
    layout->addWidget(labTime);
    hide();
    // Without mouse tracking the slider would only get MouseMove while a button is held, so plain
    // hovering would never reach the filter.
    track->setMouseTracking(true);
    track->installEventFilter(this);
    // Dragging the thumb previews where it goes.
    connect(track, &QSlider::sliderMoved, this, [this](int value) {
        // Inverse of ValueAt: the usable span is the track width minus one handle, at least 1, and
        // half a handle is added back so x lands on the handle centre. With width 200, handle 20,
        // range 0–100 and value 50, the position is 90 of 180 and x is 100.
        const QRect handle = HandleRect();
        const int span = std::max(1, m_track->width() - handle.width());
        Hover(value, QStyle::sliderPositionFromValue(m_track->minimum(), m_track->maximum(), value, span) +
                         handle.width() / 2);
    });
}

// The option is filled from the slider's current state so the style reports the handle as it is
// drawn; only its width is used by the callers.
QRect TTrackPreview::HandleRect() const
{
    QStyleOptionSlider opt;
    opt.initFrom(m_track);
    opt.orientation = m_track->orientation();
    opt.minimum = m_track->minimum();
    opt.maximum = m_track->maximum();
    opt.sliderPosition = m_track->sliderPosition();
    return m_track->style()->subControlRect(QStyle::CC_Slider, &opt, QStyle::SC_SliderHandle, m_track);
}

// Half a handle is subtracted so the handle centre maps to the value: x 100 on a 200-wide track
// with a 20-wide handle gives 90 of 180, which is 50 on 0–100.
int TTrackPreview::ValueAt(int x) const
{
    const QRect handle = HandleRect();
    const int span = std::max(1, m_track->width() - handle.width());
    return QStyle::sliderValueFromPosition(m_track->minimum(), m_track->maximum(), x - handle.width() / 2, span);
}

void TTrackPreview::Hover(int value, int x)
{
    m_value = value;
    m_x = x;
    emit Hovered(value);
}

bool TTrackPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_track) {
        // An empty range (maximum not above minimum) gives no preview, and during a drag
        // sliderMoved reports the position instead of the mouse.
        if (event->type() == QEvent::MouseMove && m_track->maximum() > m_track->minimum()) {
            const int x = static_cast<QMouseEvent*>(event)->position().toPoint().x();
            if (!m_track->isSliderDown())
                Hover(ValueAt(x), x);
        } else if (event->type() == QEvent::Leave && !m_track->isSliderDown()) {
            m_value = -1;
            hide();
        } else if (event->type() == QEvent::Hide) {
            m_value = -1;
            hide();
        }
    }
    // The event is passed on, not consumed, so the slider still handles every mouse event itself.
    return QFrame::eventFilter(watched, event);
}

void TTrackPreview::ShowPicture(int value, const QImage& image, const QString& timeCode)
{
    if (value != m_value || m_value < 0)
        return;
    labPicture->setPixmap(QPixmap::fromImage(image));
    labTime->setText(timeCode);
    // The frame must be sized before Place, which uses width() and height().
    adjustSize();
    Place();
    show();
    raise();
}

// Centred over the mouse, just above the track, kept inside the window.
void TTrackPreview::Place()
{
    QWidget* w = parentWidget();
    const QPoint at = m_track->mapTo(w, QPoint(m_x, 0));
    int left = at.x() - width() / 2;
    // The upper bound is kept at 0 or more so that std::clamp gets lo <= hi even when the frame is
    // wider than the window.
    left = std::clamp(left, 0, std::max(0, w->width() - width()));
    // The frame sits 4 pixels above the track, and never above the top of the window.
    move(left, std::max(0, at.y() - height() - 4));
}
