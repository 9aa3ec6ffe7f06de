#pragma once
// Text formatting of the run-time library: Format, FloatToStr, FormatDateTime.
#include "pasValue.h"

#include <QString>

namespace pas {

// FloatToStr: 15 significant digits, the user's decimal point ("0.3", "1E20").
QString floatText(double v);
// Upper-case hexadecimal; values in the 32-bit range as 32-bit integers.
QString hexText(qint64 v);
// Format(fmt, [args]): %d %u %x %s %f %e %g %n %m %p and %%, with index, '-',
// width and precision. args is an array of const.
QString formatText(const QString& fmt, const Value& args);
// FormatDateTime with the usual tokens (yyyy mm dd hh nn ss zzz am/pm c ddddd tt ...).
QString formatDateTime(const QString& fmt, double oleDate);

} // namespace pas
