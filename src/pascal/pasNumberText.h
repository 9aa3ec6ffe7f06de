#pragma once
// Decimal text of floating-point numbers the way Pascal's run-time library writes
// them: rounding is done on the shortest decimal form of the value (half away from
// zero), so 2.5 rounds to 3 and 1.005 to 1.01 as the user reads them.
#include <QString>

namespace pas {

// d.ddd × 10^exponent, digits without the point; empty digits for zero.
struct DecimalDigits {
    bool negative = false;
    QByteArray digits;
    int exponent = 0;
};

// The value with `significant` digits (1..17); fewer when the value needs fewer.
DecimalDigits decimalDigits(double v, int significant);
// Fixed notation with `decimals` places and the given decimal point.
QString fixedText(double v, int decimals, QChar point = u'.');
// Scientific notation: one digit, `decimals` places, "E", the exponent's sign (always)
// and at least `expDigits` exponent digits.
QString scientificText(double v, int decimals, int expDigits, QChar point = u'.');
// FloatToStr: 15 significant digits, scientific from 1E15 up and below 0.00001
// ("1E20", "1.5E-7").
QString generalText(double v, QChar point = u'.');

} // namespace pas
