#pragma once
// Waiting for what a test set going, and the clicks that set it going. A test waits
// for a condition or a signal, never for a fixed time: on a busy machine anything
// may take many times longer than on a quiet one, so the time limits here only bound
// a test that would otherwise never end.
#include <QApplication>
#include <QContextMenuEvent>
#include <QPoint>
#include <QSignalSpy>
#include <QTest>
#include <QWidget>
#include <functional>

namespace testutil {

// Longest wait for something a test caused: far beyond what a loaded machine needs.
constexpr int kWaitMs = 30000;

// Runs the event loop until cond holds; false when it still does not after timeoutMs.
inline bool WaitFor(const std::function<bool()>& cond, int timeoutMs = kWaitMs)
{
    return QTest::qWaitFor(cond, timeoutMs);
}

// Waits until spy has recorded at least count signals in all.
inline bool WaitForSignals(QSignalSpy& spy, int count = 1, int timeoutMs = kWaitMs)
{
    return WaitFor([&] { return spy.count() >= count; }, timeoutMs);
}

// A left click (or another button) on widget, at its centre unless at is given.
inline void Click(QWidget* widget, Qt::KeyboardModifiers modifiers = Qt::NoModifier, QPoint at = QPoint(),
                  Qt::MouseButton button = Qt::LeftButton)
{
    QTest::mouseClick(widget, button, modifiers, at);
}

// A right click as the platform reports it: a context menu event on the widget under
// the mouse, passed up to its parents while none takes it.
inline void RightClick(QWidget* widget, QPoint at = QPoint())
{
    if (at.isNull())
        at = widget->rect().center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, at, widget->mapToGlobal(at));
    QApplication::sendEvent(widget, &event);
}

} // namespace testutil
