/*
 * Holds the geometry helpers and the widget that paints the picture. ComputeVideoRect fits an
 * aspect inside a bordered container, and BorderBands and InflateRect build the rectangles that
 * PaintAll fills for the surround and the border. PaintAll has the sink paint its latest frame
 * through a callback, places that frame by PictureRect, then draws the overlay and counts each
 * frame serial once. FrameArrived paces repaints to the refresh rate of the screen.
 */
#include "uVideoPresenter.h"

#include "orvpack/uVideoSink.h"

#include <QPainter>
#include <QScreen>
#include <utility>

TRect ComputeVideoRect(int aspectX, int aspectY, const TRect& container, int border)
{
    TRect r{container.Left + border, container.Top + border, container.Right - border, container.Bottom - border};
    if (aspectX > 0 && aspectY > 0) {
        // 64-bit products: a large display times a large aspect pair must not wrap.
        const int64_t w = r.Right - r.Left, h = r.Bottom - r.Top;
        // Compares the container's shape with the aspect by cross-multiplying, and a container
        // wider than the aspect is the else branch. For example, 640x480 at 16:9 gives 5760 <
        // 7680, so the height is 360 and the top moves down by 60.
        if (w * aspectY < h * aspectX) {
            const int height = int(w * aspectY / aspectX);
            r.Top += int((h - height) / 2);
            r.Bottom = r.Top + height;
        } else {
            // Bars go left and right. For example, 640x360 at 4:3 gives a width of 480, and the
            // left edge moves right by 80.
            const int width = int(h * aspectX / aspectY);
            r.Left += int((w - width) / 2);
            r.Right = r.Left + width;
        }
    }
    // The result is made relative to the container's origin, which is the coordinate space the
    // callers use.
    r.Left -= container.Left;
    r.Right -= container.Left;
    r.Top -= container.Top;
    r.Bottom -= container.Top;
    return r;
}

void BorderBands(const TRect& o, const TRect& i, TRect bands[4])
{
    // The left and right bands run the full outer height, while the top and bottom bands span only
    // the inner width, so the four bands never overlap.
    bands[0] = {o.Left, o.Top, i.Left, o.Bottom};
    bands[1] = {i.Right, o.Top, o.Right, o.Bottom};
    bands[2] = {i.Left, o.Top, i.Right, i.Top};
    bands[3] = {i.Left, i.Bottom, i.Right, o.Bottom};
}

TRect InflateRect(const TRect& r, int d)
{
    return {r.Left - d, r.Top - d, r.Right + d, r.Bottom + d};
}

namespace {

QRect ToQRect(const TRect& r)
{
    // TRect's Right and Bottom are exclusive, while QRect's corner points are inclusive, hence the
    // minus one.
    return QRect(QPoint(r.Left, r.Top), QPoint(r.Right - 1, r.Bottom - 1));
}

} // namespace

TVideoPresenter::TVideoPresenter(TVideoSink* sink, QWidget* parent) : QWidget(parent), m_sink(sink)
{
    // Every pixel is painted each time: no background fill before paintEvent.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAttribute(Qt::WA_NoSystemBackground);
    setFocusPolicy(Qt::StrongFocus);
    m_look.Surround = palette().color(QPalette::Window);
    m_paceTimer.setSingleShot(true);
    connect(&m_paceTimer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

void TVideoPresenter::FrameArrived()
{
    // While a deferred paint is pending, later frames schedule nothing more.
    if (m_paceTimer.isActive())
        return;  // the newest frame is painted when it fires
    const QScreen* s = screen();
    // With no screen or a reported rate below 1 Hz, 60 Hz is assumed. For example, 60 Hz gives an
    // interval of 16 ms.
    const qreal hz = s && s->refreshRate() >= 1 ? s->refreshRate() : 60;
    const qint64 interval = qint64(1000 / hz);
    // Before any frame has been painted, the full interval counts as elapsed, so the first frame
    // is painted at once.
    const qint64 since = m_sinceFramePaint.isValid() ? m_sinceFramePaint.elapsed() : interval;
    if (since >= interval)
        update();
    else
        m_paceTimer.start(int(interval - since));
}

void TVideoPresenter::SetLook(const TLook& look)
{
    m_look = look;
    update();
}

void TVideoPresenter::SetOverlay(const QImage& overlay)
{
    m_overlay = overlay;
    update();
}

QRect TVideoPresenter::PictureRect(const QImage& frame) const
{
    const TRect v = m_look.VideoRect;
    if (!m_look.KeepAspect || frame.isNull() || !m_sink)
        return ToQRect(v);
    const double par = m_sink->PixelAspect();
    // The aspect is kept in thousandths so that the pixel aspect's fraction survives as an
    // integer. For example, a 720x576 frame with a par of 1.5 gives 1080000 : 576000.
    int ax = int(frame.width() * par * 1000), ay = frame.height() * 1000;
    if (m_look.Rotation == 90 || m_look.Rotation == 270)
        std::swap(ax, ay);
    // The frame is fitted in a container the size of VideoRect at the origin, then shifted back by
    // VideoRect's top-left corner.
    const TRect inner = ComputeVideoRect(ax, ay, {0, 0, v.Right - v.Left, v.Bottom - v.Top}, 0);
    return ToQRect({inner.Left + v.Left, inner.Top + v.Top, inner.Right + v.Left, inner.Bottom + v.Top});
}

void TVideoPresenter::PaintAll(QPainter& p)
{
    const TRect whole{0, 0, width(), height()};
    const TRect frameRect = InflateRect(m_look.VideoRect, m_look.BorderWidth);
    TRect bands[4];
    BorderBands(whole, frameRect, bands);
    for (const TRect& b : bands)
        p.fillRect(ToQRect(b), m_look.Surround);
    BorderBands(frameRect, m_look.VideoRect, bands);
    for (const TRect& b : bands)
        p.fillRect(ToQRect(b), ToQColor(m_look.BorderColor));

    const QRect video = ToQRect(m_look.VideoRect);
    QRect target = video;
    bool shown = false;
    quint64 serial = 0;
    // Painted straight from the renderer's picture buffer, which stays locked meanwhile.
    const auto paintFrame = [&](const QImage& frame, quint64 frameSerial) {
        target = PictureRect(frame);
        // Black fills the video rectangle only when the picture leaves part of it uncovered or
        // there is no frame at all.
        if (target != video || frame.isNull())
            p.fillRect(video, Qt::black);
        if (frame.isNull())
            return;
        p.save();
        const QPointF c = QRectF(target).center();
        p.translate(c);
        p.scale(m_look.FlipHorizontal ? -1 : 1, m_look.FlipVertical ? -1 : 1);
        // A picture filmed upright is turned into place; its drawn rectangle is the
        // target's with the sides swapped.
        const bool quarter = m_look.Rotation == 90 || m_look.Rotation == 270;
        if (m_look.Rotation == 90 || m_look.Rotation == 180 || m_look.Rotation == 270)
            p.rotate(m_look.Rotation);
        const qreal w = quarter ? target.height() : target.width(), h = quarter ? target.width() : target.height();
        p.drawImage(QRectF(-w / 2, -h / 2, w, h), frame);
        p.restore();
        shown = true;
        serial = frameSerial;
    };
    // With no sink the callback still runs once with a null frame, so the video area is painted
    // black.
    if (m_sink)
        m_sink->PaintFrame(paintFrame);
    else
        paintFrame(QImage(), 0);
    // When no frame was drawn, the overlay is skipped and nothing is counted.
    if (!shown)
        return;
    // The overlay belongs to the picture's pixel space: it scales with the picture but
    // is not flipped, so its text stays readable.
    if (!m_overlay.isNull())
        p.drawImage(QRectF(target), m_overlay);
    // A frame is counted only when its serial changes. Repaints of the same frame, after a resize
    // or a change of look, neither add to PaintCount nor report the frame as drawn again. The
    // timer restarts here for FrameArrived's pacing.
    if (m_sink && serial != m_lastSerial) {
        m_lastSerial = serial;
        ++m_painted;
        m_sink->CountDrawn(serial);
        m_sinceFramePaint.start();
    }
}

void TVideoPresenter::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    PaintAll(p);
}
