/*
 * Implements the run-time library's text formatting: Format-style strings, float and hex text, and
 * FormatDateTime. formatText walks the format once. It copies plain characters, and for each %
 * specifier it reads an optional index, '-' flag, width and precision, then converts the next
 * argument from the array of const, whose items and kind tags are read side by side.
 * formatDateTime turns an OLE date into a Qt date and time, then scans the pattern in runs of one
 * repeated letter and copies quoted text literally. Both take decimal points, separators and names
 * from the current QLocale and report bad input through raiseError.
 */
#include "pasFormat.h"

#include "pasError.h"
#include "pasNumberText.h"
#include "pasType.h"
#include "pasVariant.h"
#include "platform/uDates.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace pas {

QString floatText(double v)
{
    // General notation from generalText, using the first character of the user's locale decimal
    // point.
    return generalText(v, QLocale().decimalPoint().at(0));
}

QString hexText(qint64 v)
{
    // A value that fits a 32-bit integer is shown as one, as the platform's
    // compilers pass it (IntToHex(-1, 8) is FFFFFFFF).
    const quint64 bits = v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max()
        ? quint64(quint32(v))
        : quint64(v);
    // Values outside the 32-bit range keep all 64 bits, so -2^31-1 prints as FFFFFFFF7FFFFFFF.
    return QString::number(bits, 16).toUpper();
}

QString formatText(const QString& fmt, const Value& args)
{
    // A Value without an array acts as an empty argument list, so any specifier other than %% then
    // raises.
    const auto& items = args.a ? args.a->items : std::vector<Value>();
    // tags[i] holds the Kind of items[i]; both are indexed with the same cursor.
    const auto& tags = args.a ? args.a->tags : std::vector<quint8>();
    QLocale loc;
    QString out;
    // next is the argument cursor: each conversion and each '*' advance it, and an explicit index
    // resets it, so "%1:s %s" reads argument 1 and then argument 2.
    size_t next = 0;
    const qsizetype n = fmt.size();
    for (qsizetype p = 0; p < n; ++p) {
        const QChar c = fmt.at(p);
        if (c != u'%') {
            out += c;
            continue;
        }
        // A lone '%' at the end of the format is an error.
        if (++p >= n)
            raiseError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        if (fmt.at(p) == u'%') {
            out += u'%';
            continue;
        }
        // Reads a width or precision at p. A '*' takes the next argument's integer (0 if none is
        // left) and always counts as present. Digits are capped at 100000 so that long runs cannot
        // overflow. The result says whether anything was read.
        auto number = [&](qint64& v) {
            bool any = false;
            v = 0;
            if (p < n && fmt.at(p) == u'*') {
                if (next < items.size())
                    v = items[next++].i;
                ++p;
                return true;
            }
            while (p < n && fmt.at(p).isDigit()) {
                v = std::min<qint64>(v * 10 + (fmt.at(p).unicode() - '0'), 100000);
                ++p;
                any = true;
            }
            return any;
        };
        bool left = false;
        {
            // An index ("%1:s") is digits and a colon; anything else is left for the width.
            qsizetype q = p;
            qint64 index = 0;
            while (q < n && fmt.at(q).isDigit())
                index = std::min<qint64>(index * 10 + (fmt.at(q++).unicode() - '0'), 100000);
            // Without the colon, q is dropped and the digits are reread as the width, so "%10s"
            // pads to 10 while "%1:10s" takes argument 1 padded to 10. The index is not
            // range-checked here; one that is too large fails at the argument check below.
            if (q > p && q < n && fmt.at(q) == u':') {
                next = size_t(index);
                p = q + 1;
            }
        }
        if (p < n && fmt.at(p) == u'-') {
            left = true;
            ++p;
        }
        qint64 width = -1, prec = -1;
        qint64 w = 0;
        // A '*' whose argument is zero or negative leaves the width without effect, since padding
        // needs a width above 0.
        if (number(w))
            width = w;
        if (p < n && fmt.at(p) == u'.') {
            ++p;
            qint64 pr = 0;
            // A '.' with no digits gives precision 0, which truncates %s to nothing and gives %f
            // no decimals.
            number(pr);
            prec = pr;
        }
        if (p >= n)
            raiseError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        // Conversion letters are case-insensitive: %D acts as %d.
        const char16_t conv = fmt.at(p).toLower().unicode();
        if (next >= items.size())
            raiseError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        Value held = items[next];
        Kind k = Kind(tags[next]);
        ++next;
        // Null and Empty variants are rejected. Any other variant is converted by the letter:
        // integer letters give Integer, float letters give Float, and all other letters give
        // String. The ordinary kind checks below then apply.
        if (k == Kind::Variant) {
            // A variant is read as what the conversion asks for.
            if (var::typeOf(held) == varNull || var::typeOf(held) == varEmpty)
                raiseError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
            if (conv == 'd' || conv == 'u' || conv == 'x' || conv == 'p') {
                held.i = var::toInt(held, nullptr);
                k = Kind::Integer;
            } else if (conv == 'e' || conv == 'f' || conv == 'g' || conv == 'n' || conv == 'm') {
                held.f = var::toFloat(held);
                k = Kind::Float;
            } else {
                held.s = var::toStr(held);
                k = Kind::String;
            }
        }
        const Value& v = held;
        const bool isInt = k == Kind::Integer || k == Kind::Enum;
        const bool isFloat = k == Kind::Float;
        const bool isText = k == Kind::String || k == Kind::Char;
        auto bad = [&] {
            raiseError(QStringLiteral("Format '%1' invalid or incompatible with argument").arg(fmt));
        };
        QString piece;
        switch (conv) {
        case 'd':
        case 'u':
            if (!isInt)
                bad();
            // %u reads the low 32 bits as unsigned, so -1 prints as 4294967295.
            piece = QString::number(conv == 'u' ? qint64(quint32(v.i)) : v.i);
            // Precision pads the digits with zeros but leaves the sign in front: %.5d of -42 gives
            // -00042.
            if (prec > 0) {
                const bool neg = piece.startsWith(u'-');
                QString digits = neg ? piece.mid(1) : piece;
                digits = digits.rightJustified(qsizetype(prec), u'0');
                piece = neg ? "-" + digits : digits;
            }
            break;
        case 'x':
            if (!isInt)
                bad();
            // hexText folds values in the 32-bit range, so %x of -1 is FFFFFFFF, and %.4x of 10 is
            // 000A.
            piece = hexText(v.i);
            if (prec > 0)
                piece = piece.rightJustified(qsizetype(prec), u'0');
            break;
        case 'p':
            if (!isInt)
                bad();
            // %p takes all 64 bits without the 32-bit folding and pads to at least 8 digits.
            piece = QString::number(quint64(v.i), 16).toUpper().rightJustified(8, u'0');
            break;
        case 's':
            // A Char prints its single UTF-16 unit and a Boolean prints True or False; integers
            // and floats are rejected.
            if (k == Kind::Char)
                piece = QString(QChar(char16_t(v.i)));
            else if (k == Kind::String)
                piece = v.s;
            else if (k == Kind::Boolean)
                piece = v.i ? QStringLiteral("True") : QStringLiteral("False");
            else
                bad();
            // Precision cuts the text; the width step below can only pad.
            if (prec >= 0)
                piece = piece.left(qsizetype(prec));
            break;
        case 'f':
        case 'e':
        case 'g':
        case 'n':
        case 'm': {
            if (!isFloat && !isInt)
                bad();
            // Every float conversion also accepts integers, which are widened to double first.
            const double d = isFloat ? v.f : double(v.i);
            QLocale plain = loc; // no thousands separators but in %n
            plain.setNumberOptions(QLocale::OmitGroupSeparator);
            const QChar point = loc.decimalPoint().at(0);
            if (conv == 'f') {
                // Two decimals by default, at most 50.
                piece = fixedText(d, int(prec < 0 ? 2 : std::min<qint64>(prec, 50)), point, Rounding::Exact);
            } else if (conv == 'e') {
                // Precision counts significant digits (two at least); the exponent has
                // three digits at least.
                piece = scientificText(d, int(std::clamp<qint64>(prec < 0 ? 15 : prec, 2, 17)) - 1, 3, point,
                                       Rounding::Exact);
            } else if (conv == 'g') {
                // %g uses Qt's general form without group separators; the default of 15
                // significant digits matches floatText.
                piece = plain.toString(d, 'g', int(prec < 0 ? 15 : std::clamp<qint64>(prec, 1, 50)));
            } else if (conv == 'n') {
                piece = fixedText(d, int(prec < 0 ? 2 : std::min<qint64>(prec, 50)), point, Rounding::Exact);
                const qsizetype dot = piece.indexOf(point);
                const qsizetype first = piece.startsWith(u'-') ? 1 : 0;
                // Separators go in every three digits, counting left from the decimal point, and
                // never before the sign. With a comma separator, "-1234567.50" gets inserts at 5
                // and then 2, giving "-1,234,567.50"; k then reaches -1 and the loop ends. This k
                // shadows the argument kind.
                for (qsizetype k = (dot < 0 ? piece.size() : dot) - 3; k > first; k -= 3)
                    piece.insert(k, loc.groupSeparator());
            } else {
                // %m ignores precision; the locale's currency format decides the digits and the
                // symbol.
                piece = loc.toCurrencyString(d);
            }
            break;
        }
        default:
            (void)isText;
            bad();
        }
        // Width pads with spaces, on the right when '-' was given, and never cuts a longer piece.
        if (width > 0 && piece.size() < width)
            piece = left ? piece.leftJustified(qsizetype(width)) : piece.rightJustified(qsizetype(width));
        out += piece;
    }
    return out;
}

QString formatDateTime(const QString& fmt, double oleDate)
{
    // NaN, infinities and values beyond 3e6 days in either direction are rejected before
    // conversion.
    if (!std::isfinite(oleDate) || std::fabs(oleDate) > 3e6)
        raiseError(QStringLiteral("Invalid date-time value"));
    const QDateTime dt = OleToDateTime(oleDate);
    const QDate d = dt.date();
    const QTime t = dt.time();
    QLocale loc;
    QString out;
    // An empty format means "c": the short date plus any time of day.
    const QString f = fmt.isEmpty() ? QStringLiteral("c") : fmt;
    const qsizetype n = f.size();
    // lastWasHour lets "m" after "h" mean minutes. It is set by an h run, cleared by any other
    // letter and kept across punctuation, so "hh:mm" gives minutes while "hh dd mm" gives the
    // month.
    bool lastWasHour = false;
    auto startsWith = [&](qsizetype p, const char* s) {
        return f.mid(p, qsizetype(strlen(s))).compare(QLatin1String(s), Qt::CaseInsensitive) == 0;
    };
    // Counts the run of letter c starting at p, ignoring case; each token consumes its whole run.
    auto count = [&](qsizetype p, QChar c) {
        qsizetype k = p;
        while (k < n && f.at(k).toLower() == c)
            ++k;
        return k - p;
    };
    // The 12-hour clock applies to the whole string when either marker appears anywhere, even
    // after the hours or inside quotes.
    bool ampm = f.contains(QLatin1String("am/pm"), Qt::CaseInsensitive) || f.contains(QLatin1String("a/p"), Qt::CaseInsensitive);
    for (qsizetype p = 0; p < n;) {
        const QChar c = f.at(p);
        const QChar lc = c.toLower();
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format.
        if (c == u'\'' || c == u'"') {
            const qsizetype e = f.indexOf(c, p + 1);
            const qsizetype end = e < 0 ? n : e;
            out += f.mid(p + 1, end - p - 1);
            p = end + 1;
            continue;
        }
        if (startsWith(p, "am/pm")) {
            // The marker's case is not kept: "AM/PM" still writes am or pm. The continue skips the
            // lastWasHour update.
            out += t.hour() < 12 ? QStringLiteral("am") : QStringLiteral("pm");
            p += 5;
            continue;
        }
        if (startsWith(p, "a/p")) {
            out += t.hour() < 12 ? QStringLiteral("a") : QStringLiteral("p");
            p += 3;
            continue;
        }
        const qsizetype k = count(p, lc);
        switch (lc.unicode()) {
        case 'y':
            // One or two y's give the year modulo 100 padded to two digits, so year 5 gives 05;
            // three or more give the full year.
            out += k <= 2 ? QString::number(d.year() % 100).rightJustified(2, u'0') : QString::number(d.year());
            break;
        case 'm':
            // After an hour, only runs of one or two mean minutes; longer runs still give month
            // names.
            if (lastWasHour && k <= 2)
                out += k == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, u'0');
            else if (k == 1)
                out += QString::number(d.month());
            else if (k == 2)
                out += QString::number(d.month()).rightJustified(2, u'0');
            else if (k == 3)
                out += loc.monthName(d.month(), QLocale::ShortFormat);
            else
                out += loc.monthName(d.month(), QLocale::LongFormat);
            break;
        case 'd':
            // d through dddddd give the day, the padded day, the short and long weekday name, and
            // the short and long locale date; runs longer than six act like six.
            if (k == 1)
                out += QString::number(d.day());
            else if (k == 2)
                out += QString::number(d.day()).rightJustified(2, u'0');
            else if (k == 3)
                out += loc.dayName(d.dayOfWeek(), QLocale::ShortFormat);
            else if (k == 4)
                out += loc.dayName(d.dayOfWeek(), QLocale::LongFormat);
            else if (k == 5)
                out += loc.toString(d, QLocale::ShortFormat);
            else
                out += loc.toString(d, QLocale::LongFormat);
            break;
        case 'h': {
            int h = t.hour();
            if (ampm) {
                // In 12-hour mode hour 0 becomes 12 and hour 13 becomes 1.
                h %= 12;
                if (!h)
                    h = 12;
            }
            out += k == 1 ? QString::number(h) : QString::number(h).rightJustified(2, u'0');
            break;
        }
        case 'n':
            out += k == 1 ? QString::number(t.minute()) : QString::number(t.minute()).rightJustified(2, u'0');
            break;
        case 's':
            out += k == 1 ? QString::number(t.second()) : QString::number(t.second()).rightJustified(2, u'0');
            break;
        case 'z':
            // One or two z's give milliseconds unpadded and three or more pad to three, so 5 ms
            // prints as 5 or 005.
            out += k >= 3 ? QString::number(t.msec()).rightJustified(3, u'0') : QString::number(t.msec());
            break;
        case 't':
            // t and tt use a fixed 24-hour form, taken neither from the locale nor from the am/pm
            // setting.
            out += t.toString(k >= 2 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm"));
            break;
        case 'c':
            out += loc.toString(d, QLocale::ShortFormat);
            // Exactly midnight prints only the date. A run of several c's still prints once.
            if (t.msecsSinceStartOfDay())
                out += u' ' + t.toString(QStringLiteral("HH:mm:ss"));
            break;
        default:
            // Any other run, whether letters or punctuation, is copied as written, so ':' and '/'
            // pass through unchanged.
            out += f.mid(p, k);
            break;
        }
        // This runs after every letter token; quoted text and am/pm markers skip it through their
        // continue.
        if (lc == u'h')
            lastWasHour = true;
        else if (lc.isLetter())
            lastWasHour = false;
        p += k;
    }
    return out;
}

} // namespace pas
