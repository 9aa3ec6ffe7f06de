/*
 * Keeps top-level window places as a TRect whose corner is the frame's top-left and whose size is
 * the inside's size. PlaceWindow sizes the window and then chooses how to set the corner. A window
 * not yet created is simply moved; one whose frame is known gets its inside offset by the margins.
 * Otherwise it is moved and a TFrameCorner watcher corrects the position once the margins appear.
 * WholeOnAScreen and WholeOnScreen test and clamp the framed rectangle against each screen's
 * available area.
 */
#include "uWindowPlace.h"

#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>
#include <algorithm>

namespace {

// Until the window manager has framed a window made before its place was given, Qt
// can only put the inside on the corner; once the frame is known the frame goes there.
class TFrameCorner : public QObject {
public:
    TFrameCorner(QWidget* window, const QPoint& corner) : QObject(window), m_window(window), m_corner(corner)
    {
        setObjectName(QStringLiteral("FrameCorner"));
        window->installEventFilter(this);
    }
    void SetCorner(const QPoint& corner) { m_corner = corner; }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::Show:
        case QEvent::Move:
        case QEvent::Paint:
        case QEvent::WindowActivate: {
            const QMargins frame = FrameMargins(m_window);
            // The watcher waits until the window is visible and has nonzero margins. Returning
            // false lets every event go on as usual.
            if (!m_window->isVisible() || frame.isNull())
                break;
            m_window->removeEventFilter(this);
            // setGeometry places the inside, so the corner is offset by the frame. For example,
            // corner (100,50) with left 8 and top 30 puts the inside at (108,80).
            m_window->setGeometry(QRect(m_corner + QPoint(frame.left(), frame.top()), m_window->size()));
            deleteLater();
            break;
        }
        default:
            break;
        }
        return false;
    }

private:
    QWidget* m_window;
    QPoint m_corner;
};

QRect FrameRect(const TRect& place, const QMargins& frame)
{
    // The corner is kept as the frame's; only the size grows by the margins.
    return QRect(QPoint(place.Left, place.Top),
                 QSize(place.Right - place.Left + frame.left() + frame.right(),
                       place.Bottom - place.Top + frame.top() + frame.bottom()));
}

} // namespace

TRect WindowPlace(const QWidget* w)
{
    // x() and y() are the frame's corner, width() and height() the inside's size.
    return TRect{w->x(), w->y(), w->x() + w->width(), w->y() + w->height()};
}

QMargins FrameMargins(const QWidget* w)
{
    const QWindow* handle = w->windowHandle();
    // Zero margins mean the window is hidden or has no native window yet.
    return handle && w->isVisible() ? handle->frameMargins() : QMargins();
}

void PlaceWindow(QWidget* w, const TRect& place)
{
    const QPoint corner(place.Left, place.Top);
    // Each side is at least 1, so an empty place still gives a 1×1 window.
    w->resize(std::max(1, place.Right - place.Left), std::max(1, place.Bottom - place.Top));
    // The watcher is the window's only child of that name.
    auto* pending = static_cast<TFrameCorner*>(w->findChild<QObject*>(QStringLiteral("FrameCorner"), Qt::FindDirectChildrenOnly));
    if (!w->testAttribute(Qt::WA_WState_Created)) {
        // Qt takes the corner of a window it has not made yet for its frame's.
        delete pending;
        w->move(corner);
        return;
    }
    const QMargins frame = FrameMargins(w);
    if (!frame.isNull()) {
        delete pending;
        w->setGeometry(QRect(corner + QPoint(frame.left(), frame.top()), w->size()));
        return;
    }
    w->move(corner);
    if (pending)
        pending->SetCorner(corner);
    else
        new TFrameCorner(w, corner);
}

bool WholeOnAScreen(const TRect& place, const QMargins& frame)
{
    const QRect r = FrameRect(place, frame);
    const QList<QScreen*> screens = QGuiApplication::screens();
    // True only if the whole frame fits inside a single screen's available area; a window
    // straddling two screens gives false.
    return std::any_of(screens.begin(), screens.end(),
                       [&](const QScreen* s) { return s->availableGeometry().contains(r); });
}

TRect WholeOnScreen(const TRect& place, const QScreen* screen, const QMargins& frame)
{
    if (!screen)
        return place;
    const QRect area = screen->availableGeometry();
    // The size is clamped first, then the corner. For example, with an area of 1920×1040 and a
    // frame of 8/30/8/8, a place at (1800,10) sized 400×300 keeps its size, and left is clamped to
    // 1920−416=1504, giving {1504,10,1904,310}.
    const int w = std::clamp(place.Right - place.Left, 1, std::max(1, area.width() - frame.left() - frame.right()));
    const int h = std::clamp(place.Bottom - place.Top, 1, std::max(1, area.height() - frame.top() - frame.bottom()));
    const int frameW = w + frame.left() + frame.right(), frameH = h + frame.top() + frame.bottom();
    const int left = std::clamp(place.Left, area.left(), std::max(area.left(), area.left() + area.width() - frameW));
    const int top = std::clamp(place.Top, area.top(), std::max(area.top(), area.top() + area.height() - frameH));
    return TRect{left, top, left + w, top + h};
}
