/*
 * Sizes each block to its design size and hands mouse presses and moves to the view's callbacks,
 * accepting the event even when no callback is set.
 */
#include "uBloc.h"

#include <QMouseEvent>

TBloc::TBloc(QWidget* parent) : QFrame(parent)
{
    resize(DesignWidth, DesignHeight);
}

void TBloc::mousePressEvent(QMouseEvent* event)
{
    if (OnMouseDown)
        OnMouseDown(this, event);
    event->accept();
}

void TBloc::mouseMoveEvent(QMouseEvent* event)
{
    if (OnMouseMove)
        OnMouseMove(this, event);
    event->accept();
}
