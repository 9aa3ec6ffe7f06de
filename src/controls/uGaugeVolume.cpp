/*
 * Sets up the volume needle gauge and, while muted, shows the muted label instead of the percent,
 * leaving the needle's value as it is.
 */
#include "uGaugeVolume.h"

TGaugeVolume::TGaugeVolume(QWidget* parent) : TTextGauge(parent)
{
    setDesignSize(48, 20);
    SetGaugeKind(gkNeedle);
    SetMaxValue(10000);
    SetMinValue(0);
    SetTextKind(tkPercentDone);
    SetBorderStyle(bsNone);
    // Above the maximum: the volume never shows the alert colour.
    SetAlertValue(11000);
    SetBackColor(clWhite);
    SetForeColor(clBtnShadow);
    QFont f(QStringLiteral("Arial"));
    f.setPointSize(8);
    setFont(f);
}

void TGaugeVolume::SetMuted(bool muted)
{
    // Repaints only when the state changes.
    if (muted == m_muted)
        return;
    m_muted = muted;
    update();
}

QString TGaugeVolume::Text() const
{
    return m_muted ? MutedText() : TTextGauge::Text();
}
