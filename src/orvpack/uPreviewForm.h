#pragma once
// The separate window the picture can play in.
#include <QWidget>
#include <functional>

class TPreviewForm : public QWidget {
    Q_OBJECT
public:
    TPreviewForm();
    QWidget* PanelVideoExterne = nullptr;
    // The user closed the window.
    std::function<void()> OnClosed;

protected:
    void closeEvent(QCloseEvent* e) override;
};
