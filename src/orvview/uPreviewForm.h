#pragma once
// The separate window the picture can play in.
#include <QKeySequence>
#include <QList>
#include <QWidget>
#include <functional>

class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    TPreviewForm();
    QWidget* PanelVideoExterne = nullptr;
    // The user closed the window.
    std::function<void()> OnClosed;

    // Keys the window keeps for itself: Alt+F4 closes it as it closes any window, so
    // the main window's action bound to that key stays off it.
    static QList<QKeySequence> OwnKeys();

protected:
    void closeEvent(QCloseEvent* e) override;
};
