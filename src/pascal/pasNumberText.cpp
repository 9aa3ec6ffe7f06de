/*
 * Formats doubles as text by working on decimal digits rather than binary values. parse turns
 * QByteArray::number's 'e' output into DecimalDigits: the significant digits, the exponent of the
 * first digit and a sign. Rounding then happens half away from zero on those digits, and placed
 * lays them out around the point. Zero parses to an empty digit string, and each formatter checks
 * for that case.
 */
#include "pasNumberText.h"

#include <QByteArray>
#include <QLocale>
#include <algorithm>
#include <cmath>

namespace pas {

namespace {

// Parses "-d.ddde±x" as written by QByteArray::number(v, 'e', ...).
DecimalDigits parse(const QByteArray& text)
{
    DecimalDigits r;
    qsizetype p = 0;
    if (text.startsWith('-')) {
        r.negative = true;
        ++p;
    }
    const qsizetype e = text.indexOf('e');
    for (qsizetype k = p; k < e; ++k)
        if (text.at(k) != '.')
            r.digits += text.at(k);
    r.exponent = text.mid(e + 1).toInt();
    while (r.digits.endsWith('0'))
        r.digits.chop(1);
    return r;
}

DecimalDigits shortest(double v, Rounding how)
{
    // Exact asks for 17 significant digits of the value itself; otherwise the shortest form that
    // reads back to the same double is used.
    return parse(QByteArray::number(v, 'e', how == Rounding::Exact ? 16 : QLocale::FloatingPointShortest));
}

// Keeps `n` digits (n >= 1), rounding half away from zero.
DecimalDigits rounded(DecimalDigits r, int n)
{
    // Rounding "9996" to 3 digits carries through the nines to "000", then becomes "1" with
    // exponent+1 once trailing zeros are dropped.
    if (r.digits.size() <= n)
        return r;
    const bool up = r.digits.at(n) >= '5';
    r.digits.truncate(n);
    if (up) {
        qsizetype k = n - 1;
        while (k >= 0 && r.digits.at(k) == '9')
            r.digits[k--] = '0';
        if (k < 0) {
            r.digits.prepend('1');
            ++r.exponent;
        } else {
            r.digits[k] = char(r.digits.at(k) + 1);
        }
    }
    while (r.digits.endsWith('0'))
        r.digits.chop(1);
    return r;
}

QString special(double v)
{
    return std::isnan(v) ? QStringLiteral("Nan") : v > 0 ? QStringLiteral("+Inf") : QStringLiteral("-Inf");
}

// The digits placed around the point, with exactly `decimals` places.
QString placed(const DecimalDigits& d, int decimals, QChar point)
{
    const int len = int(d.digits.size());
    auto digit = [&](int idx) { return idx >= 0 && idx < len ? QChar(d.digits.at(idx)) : QChar(u'0'); };
    QString out;
    if (d.negative && len)
        out += u'-';
    // For exponent -1 (0.5) the integer part is "0", and positions past the digit string read as
    // '0'.
    if (!len || d.exponent < 0)
        out += u'0';
    else
        for (int idx = 0; idx <= d.exponent; ++idx)
            out += digit(idx);
    if (decimals > 0) {
        out += point;
        for (int k = 1; k <= decimals; ++k)
            out += len ? digit(d.exponent + k) : QChar(u'0');
    }
    return out;
}

} // namespace

DecimalDigits decimalDigits(double v, int significant, Rounding how)
{
    significant = std::clamp(significant, 1, 17);
    // Past the shortest form, the value's own further digits (17 reach every double).
    if (significant == 17)
        return parse(QByteArray::number(v, 'e', 16));
    return rounded(shortest(v, how), significant);
}

QString fixedText(double v, int decimals, QChar point, Rounding how)
{
    if (!std::isfinite(v))
        return special(v);
    decimals = std::clamp(decimals, 0, 300);
    const DecimalDigits s = shortest(v, how);
    if (s.digits.isEmpty())
        return placed(s, decimals, point);
    // Number of digits kept: fixedText(2.675, 2) has digits "2675" and exponent 0, so want is 3
    // and rounding gives "268", printed as "2.68".
    const int want = s.exponent + 1 + decimals;
    DecimalDigits d;
    if (want >= 17) {
        d = decimalDigits(v, 17);
    } else if (want > 0) {
        d = rounded(s, want);
    } else if (want == 0 && s.digits.at(0) >= '5') {
        d.negative = s.negative;
        d.digits = "1";
        d.exponent = s.exponent + 1;
    }
    return placed(d, decimals, point);
}

QString scientificText(double v, int decimals, int expDigits, QChar point, Rounding how)
{
    if (!std::isfinite(v))
        return special(v);
    decimals = std::clamp(decimals, 0, 16);
    // 12345 with 2 decimals keeps 3 digits, "123" with exponent 4, giving "1.23E+0004" for
    // expDigits 4.
    const DecimalDigits d = decimalDigits(v, decimals + 1, how);
    QString mant = d.digits.isEmpty() ? QStringLiteral("0") : QString(QChar(d.digits.at(0)));
    if (decimals > 0) {
        mant += point;
        for (int k = 1; k <= decimals; ++k)
            mant += k < d.digits.size() ? QChar(d.digits.at(k)) : QChar(u'0');
    }
    const int e = d.digits.isEmpty() ? 0 : d.exponent;
    return (d.negative && !d.digits.isEmpty() ? QStringLiteral("-") : QString()) + mant + u'E'
        + (e < 0 ? u'-' : u'+') + QString::number(std::abs(e)).rightJustified(expDigits, u'0');
}

QString generalText(double v, QChar point)
{
    if (!std::isfinite(v))
        return std::isnan(v) ? QStringLiteral("NAN") : v > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const DecimalDigits d = decimalDigits(v, 15, Rounding::Exact);
    if (d.digits.isEmpty())
        return QStringLiteral("0");
    // Large or tiny values use exponent form; otherwise 123.5 (digits "1235", exponent 2) gets 1
    // decimal place.
    if (d.exponent >= 15 || std::fabs(v) < 1e-5) {
        QString m = (d.negative ? QStringLiteral("-") : QString()) + QChar(d.digits.at(0));
        if (d.digits.size() > 1)
            m += point + QString::fromLatin1(d.digits.mid(1));
        return m + u'E' + QString::number(d.exponent);
    }
    return placed(d, std::max(0, int(d.digits.size()) - 1 - d.exponent), point);
}

} // namespace pas
