#pragma once
// Text formatting of the run-time library: Format, FloatToStr, FormatDateTime.
#include "pasValue.h"

#include <QString>

namespace pas {

// The shortest text that reads back as the same value, in the user's number format.
QString floatText(double v);
// Format(fmt, [args]): %d %u %x %s %f %e %g %n %m %p and %%, with index, '-',
// width and precision. args is an array of const.
QString formatText(const QString& fmt, const Value& args);
// FormatDateTime with the usual tokens (yyyy mm dd hh nn ss zzz am/pm c ddddd tt ...).
QString formatDateTime(const QString& fmt, double oleDate);

} // namespace pas
