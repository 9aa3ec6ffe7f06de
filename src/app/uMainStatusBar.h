#pragma once
// The main window's status bar: two owner-drawn panels; the last one reaches the
// right edge.
#include <QWidget>
#include <functional>

class TMainStatusBar : public QWidget {
    Q_OBJECT
public:
    explicit TMainStatusBar(QWidget* parent = nullptr);

    QString PanelText(int index) const { return m_texts[index & 1]; }
    void SetPanelText(int index, const QString& text);
    int PanelWidth(int index) const { return m_widths[index & 1]; }
    void SetPanelWidth(int index, int width);
    QRect PanelRect(int index) const;

    // Draws one panel inside its rectangle.
    std::function<void(QPainter& painter, int index, const QRect& rect)> OnDrawPanel;

protected:
    void paintEvent(QPaintEvent* e) override;

private:
    QString m_texts[2];
    int m_widths[2] = {320, 50};
};
