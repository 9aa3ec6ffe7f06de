#pragma once
// Decimal text of floating-point numbers the way Pascal's run-time library writes
// them: rounding is half away from zero on a decimal form of the value.
#include <QString>

namespace pas {

// d.ddd × 10^exponent, digits without the point; empty digits for zero.
struct DecimalDigits {
    bool negative = false;
    QByteArray digits;
    int exponent = 0;
};

// Write rounds the shortest form of the value (1.005:0:2 is 1.01); Format and
// FloatToStr round its 17 significant digits (Format('%.2f', [1.005]) is 1.00).
enum class Rounding { Shortest, Exact };

// The value with `significant` digits (1..17); fewer when the value needs fewer.
DecimalDigits decimalDigits(double v, int significant, Rounding how = Rounding::Shortest);
// Fixed notation with `decimals` places and the given decimal point.
QString fixedText(double v, int decimals, QChar point = u'.', Rounding how = Rounding::Shortest);
// Scientific notation: one digit, `decimals` places, "E", the exponent's sign (always)
// and at least `expDigits` exponent digits.
QString scientificText(double v, int decimals, int expDigits, QChar point = u'.', Rounding how = Rounding::Shortest);
// FloatToStr: 15 significant digits, scientific from 1E15 up and below 0.00001
// ("1E20", "1.5E-7").
QString generalText(double v, QChar point = u'.');

} // namespace pas
