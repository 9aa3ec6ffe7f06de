/*
 * Paints a two-panel status bar itself. Each change to a panel's text or width repaints the bar.
 * paintEvent hands each panel's rectangle to OnDrawPanel, or draws the text centred.
 */
#include "uMainStatusBar.h"

#include "platform/uGraphics.h"

#include <QPainter>

TMainStatusBar::TMainStatusBar(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("StatusBar"));
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(13);
    f.setBold(true);
    setFont(f);
    setFixedHeight(22);
}

void TMainStatusBar::SetPanelText(int index, const QString& text)
{
    // index & 1 keeps any index within the two slots: 2 writes panel 0 and 3 writes panel 1.
    m_texts[index & 1] = text;
    update();
}

void TMainStatusBar::SetPanelWidth(int index, int width)
{
    m_widths[index & 1] = width;
    update();
}

QRect TMainStatusBar::PanelRect(int index) const
{
    if (index == 0)
        return QRect(0, 0, m_widths[0], height());
    // The second panel starts two pixels after the first and takes the rest, clamped at zero. With
    // a bar 300 wide and a first panel of 320, 300-320-2 is -22, which becomes 0.
    return QRect(m_widths[0] + 2, 0, std::max(0, width() - m_widths[0] - 2), height());
}

void TMainStatusBar::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), ToQColor(clBtnFace));
    for (int i = 0; i < 2; ++i) {
        const QRect r = PanelRect(i);
        if (OnDrawPanel) {
            OnDrawPanel(p, i, r);
        } else {
            p.setPen(ToQColor(clMaroon));
            p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, m_texts[i]);
        }
    }
}
