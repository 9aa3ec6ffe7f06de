/*
 * Builds the pop-up menu from the managers' existing actions and opens it on a right click in any
 * window it is attached to.
 */
#include "uMainPopupMenu.h"

#include "orvpack/uAudioMan.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "uOrvAppliMan.h"

TMainPopupMenu::TMainPopupMenu(QWidget* parent) : QMenu(parent)
{
    setObjectName(QStringLiteral("PopupMenu"));
}

void TMainPopupMenu::Fill(TTimerNavman* navman, TVideoMan* vidman, TAudioMan* audman, TOrvAppliMan* am)
{
    // Clearing first lets Fill run again without doubling the items. The actions stay with their
    // managers.
    clear();
    addAction(navman->caPlay);
    addAction(audman->caMute);
    addSeparator();
    addAction(vidman->caFullscreen);
    addAction(vidman->caExternalPreview);
    addAction(vidman->caKeepAspectRatio);
    addAction(vidman->caFlipVertical);
    addAction(vidman->caFlipHorizontal);
    addAction(vidman->caInsertTextOn);
    addSeparator();
    addAction(am->caOptions);
    addAction(am->caHelp);
    addAction(am->caAbout);
    addSeparator();
    addAction(am->naQuit);
}

void TMainPopupMenu::AttachTo(QWidget* window)
{
    if (!window)
        return;
    // With this policy the window emits customContextMenuRequested with a point in its own
    // coordinates, which the lambda maps to the screen.
    window->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(window, &QWidget::customContextMenuRequested, this,
            [this, window](const QPoint& at) { popup(window->mapToGlobal(at)); });
}
