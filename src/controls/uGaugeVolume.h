#pragma once
// The sound volume gauge: a needle over a half dial, 0 to 10000, shown in percent.
#include "uTextGauges.h"

class TGaugeVolume : public TTextGauge {
    Q_OBJECT
public:
    explicit TGaugeVolume(QWidget* parent = nullptr);

    // While the sound is cut the needle keeps the volume that comes back, and the text
    // says the sound is off.
    bool Muted() const { return m_muted; }
    void SetMuted(bool muted);
    QString Text() const override;

    static QString MutedText() { return QStringLiteral("Muet"); }

private:
    bool m_muted = false;
};
