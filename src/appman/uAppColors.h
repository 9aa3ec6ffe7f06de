#pragma once
// Colours of the application shell that the platform table does not name.
#include "controls/uTextGauges.h"  // clMoneyGreen
#include "platform/uGraphics.h"

inline constexpr TColor clAppWorkSpace = clSystemColor | 12;
