#pragma once
// A top-level window's place as the preferences keep it in a rectangle action: the
// corner of its frame (title bar included) and the size of its inside. Restored, the
// frame comes back on that corner, so a window never creeps by its frame's height at
// every start.
#include "platform/uGraphics.h"

#include <QMargins>

class QScreen;
class QWidget;

// Where the window is now.
TRect WindowPlace(const QWidget* window);
// Puts the window at a kept place, shown or not. A window made but not yet framed by
// the window manager gets its inside there first and its frame once the frame is known.
void PlaceWindow(QWidget* window, const TRect& place);
// The frame around the window's inside as far as it is known (none before the window
// manager framed it, and none without one).
QMargins FrameMargins(const QWidget* window);
// Whether the window at that place, with that frame, lies whole in one screen's free area.
bool WholeOnAScreen(const TRect& place, const QMargins& frame);
// The place moved, and shrunk when it is larger, so that the window with its frame
// lies whole in this screen's free area.
TRect WholeOnScreen(const TRect& place, const QScreen* screen, const QMargins& frame);
