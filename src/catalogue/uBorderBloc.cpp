/*
 * Draws a block as a coloured sheet under a raised panel inset by BorderWidth, so a frame of the
 * sheet stays visible; SetSelected recolours the sheet.
 */
#include "uBorderBloc.h"

#include "platform/uGraphics.h"

#include <QResizeEvent>

namespace {

constexpr TColor clAppWorkSpace = clSystemColor | 12;

void Fill(QWidget* w, TColor color)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, ToQColor(color));
    w->setPalette(pal);
}

} // namespace

TBorderBloc::TBorderBloc(QWidget* parent) : TBloc(parent)
{
    // Created before InnerPanel, so the panel stacks above it; the sheet starts in the selected
    // colour until SetSelected is called.
    BorderShape = new QWidget(this);
    BorderShape->setObjectName(QStringLiteral("BorderShape"));
    BorderShape->setAutoFillBackground(true);
    Fill(BorderShape, clYellow);
    InnerPanel = new QFrame(this);
    InnerPanel->setObjectName(QStringLiteral("InnerPanel"));
    InnerPanel->setAutoFillBackground(true);
    InnerPanel->setFrameShape(QFrame::Panel);
    InnerPanel->setFrameShadow(QFrame::Raised);
    Fill(InnerPanel, clAppWorkSpace);
    resize(DesignWidth, DesignHeight);
}

void TBorderBloc::SetSelected(bool selected)
{
    TBloc::SetSelected(selected);
    Fill(BorderShape, selected ? clYellow : clAppWorkSpace);
    update();
}

void TBorderBloc::resizeEvent(QResizeEvent* event)
{
    TBloc::resizeEvent(event);
    const QSize s = event->size();
    BorderShape->setGeometry(0, 0, s.width(), s.height());
    // At the 320×240 design size the panel gets 4,4,312,232; below 8 pixels a side shrinks to zero
    // instead of going negative.
    InnerPanel->setGeometry(BorderWidth, BorderWidth, std::max(0, s.width() - 2 * BorderWidth),
                            std::max(0, s.height() - 2 * BorderWidth));
}
