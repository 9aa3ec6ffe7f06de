#pragma once
// The plate: a borderless window covering one monitor for full-screen display, with a
// hint panel telling how to leave.
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QWidget>
#include <functional>

class Tplaque : public QWidget {
    Q_OBJECT
public:
    Tplaque();
    QLabel* PanelQuit = nullptr;
    // A click on the hint panel.
    std::function<void()> OnPanelQuitClick;
    // Escape pressed on the plate: leave full screen.
    std::function<void()> OnEscape;
    // The plate was closed (Alt+F4, the window manager): it is hidden, full screen ends.
    std::function<void()> OnClosed;

    // Keys the plate keeps for itself: Escape leaves full screen, Alt+F4 closes the
    // plate as it closes any window. The main window's actions bound to them stay
    // off the plate.
    static QList<QKeySequence> OwnKeys();

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
