#pragma once
// The plate: a borderless window covering one monitor for full-screen display, with a
// hint panel telling how to leave.
#include <QLabel>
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

protected:
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
