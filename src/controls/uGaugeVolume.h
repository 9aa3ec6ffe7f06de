#pragma once
// The sound volume gauge: a needle over a half dial, 0 to 10000, shown in percent.
#include "uTextGauges.h"

class TGaugeVolume : public TTextGauge {
    Q_OBJECT
public:
    explicit TGaugeVolume(QWidget* parent = nullptr);
};
