#pragma once
// The main window's pop-up menu: the playback and display actions at hand on the
// picture, in full screen and in the separate window, where the toolbar and the
// navigation bar are out of reach.
#include <QMenu>

class TTimerNavman;
class TVideoMan;
class TAudioMan;
class TOrvAppliMan;

class TMainPopupMenu : public QMenu {
    Q_OBJECT
public:
    explicit TMainPopupMenu(QWidget* parent = nullptr);

    // The items: the managers' own actions, so a choice applies the action as its
    // key or button does.
    void Fill(TTimerNavman* navman, TVideoMan* vidman, TAudioMan* audman, TOrvAppliMan* am);
    // A right click on this window, or on a child of it without a menu of its own,
    // shows the menu there.
    void AttachTo(QWidget* window);
};
