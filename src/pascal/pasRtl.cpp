/*
 * Implements the dialect's native runtime routines: string, number, date, exception, variant and
 * set helpers. They all share the signature of a Context, an argument array and a result.
 * Arguments arrive in a in the order of the declared parameters, and results are written into r. A
 * var parameter arrives as a pointer in ref to the caller's Value, and the routine changes that
 * Value in place. nativeDecls pairs each Pascal header with its function. The rtl namespace
 * exports the routines behind built-ins such as Length, SetLength, Abs, Random, Include and
 * Exclude. Failures go through raiseError with the text a script sees.
 */
#include "pasRtl.h"

#include "pasFormat.h"
#include "pasVariant.h"
#include "platform/uDates.h"

#include <QLocale>
#include <QThread>
#include <cmath>
#include <limits>

namespace pas {

namespace {

// Negative lengths count as 0, so -5 gives 0. Anything above limit raises "Out of memory" before
// the caller allocates.
qint64 checkedLength(qint64 n, qint64 limit = kMaxStringLength)
{
    if (n > limit)
        raiseError(QStringLiteral("Out of memory"));
    return n < 0 ? 0 : n;
}

qint64 toInt64(double v)
{
    // Non-finite values, and values outside the range qint64 can hold, raise instead of being
    // converted.
    if (!std::isfinite(v) || v >= 9.2233720368547758e18 || v < -9.2233720368547758e18)
        raiseError(QStringLiteral("Invalid floating point operation"));
    return qint64(v);
}

void intToStr(Context&, Value* a, Value& r) { r.s = QString::number(a[0].i); }

namespace {

bool parseInt(const QString& text, qint64& out)
{
    bool ok = false;
    const QString t = text.trimmed();
    // Surrounding whitespace is ignored, and a leading '$' switches to hexadecimal, so " $FF "
    // gives 255 and "12" gives 12.
    out = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    return ok;
}

bool parseFloat(const QString& text, double& out)
{
    bool ok = false;
    const QString t = text.trimmed();
    // Tries the default locale's number format first, then falls back to the C format with a '.'
    // decimal point.
    out = QLocale().toDouble(t, &ok);
    if (!ok)
        out = t.toDouble(&ok);
    return ok;
}

} // namespace

bool parseInt32(const QString& text, qint64& out)
{
    // Parses as 64-bit and then rejects anything outside 32-bit range. So "3000000000" fails here
    // but is accepted by StrToInt64.
    return parseInt(text, out) && out >= std::numeric_limits<qint32>::min() && out <= std::numeric_limits<qint32>::max();
}

void strToInt(Context&, Value* a, Value& r)
{
    // r.i may already hold the parsed value when the range check fails, but raising discards the
    // result.
    if (!parseInt32(a[0].s, r.i))
        raiseError(QStringLiteral("'%1' is not a valid integer value").arg(a[0].s));
}

void strToIntDef(Context&, Value* a, Value& r)
{
    // Any text that does not parse, or does not fit in 32 bits, yields the default argument.
    if (!parseInt32(a[0].s, r.i))
        r.i = a[1].i;
}

void strToInt64(Context&, Value* a, Value& r)
{
    if (!parseInt(a[0].s, r.i))
        raiseError(QStringLiteral("'%1' is not a valid integer value").arg(a[0].s));
}

void strToInt64Def(Context&, Value* a, Value& r)
{
    if (!parseInt(a[0].s, r.i))
        r.i = a[1].i;
}

void floatToStr(Context&, Value* a, Value& r) { r.s = floatText(a[0].f); }

void strToFloat(Context&, Value* a, Value& r)
{
    if (!parseFloat(a[0].s, r.f))
        raiseError(QStringLiteral("'%1' is not a valid floating point value").arg(a[0].s));
}

void strToFloatDef(Context&, Value* a, Value& r)
{
    if (!parseFloat(a[0].s, r.f))
        r.f = a[1].f;
}

void copyStr(Context&, Value* a, Value& r)
{
    const QString& s = a[0].s;
    qint64 index = a[1].i, count = a[2].i;
    // Index is 1-based and clamped up to 1. Copy('Hello', 2, 3) takes count min(3, 5-2+1=4)=3 and
    // returns mid(1, 3) = "ell". An index past the end, or a count of 0 or less, gives an empty
    // string.
    if (index < 1)
        index = 1;
    if (index > s.size() || count <= 0) {
        r.s = QString();
        return;
    }
    count = std::min<qint64>(count, s.size() - index + 1);
    r.s = s.mid(index - 1, count);
}

void posStr(Context&, Value* a, Value& r)
{
    // An empty substring gives 0. Otherwise indexOf's -1 for "not found" becomes 0, and a match at
    // offset k becomes k+1.
    r.i = a[0].s.isEmpty() ? 0 : a[1].s.indexOf(a[0].s) + 1;
}

void deleteStr(Context&, Value* a, Value&)
{
    QString& s = a[0].ref->s;
    const qint64 index = a[1].i, count = a[2].i;
    // An out-of-range index or a non-positive count leaves the string unchanged. Delete of
    // 'abcdef' at 5 with count 10 removes min(10, 2) characters, leaving 'abcd'.
    if (index < 1 || index > s.size() || count <= 0)
        return;
    s.remove(index - 1, std::min<qint64>(count, s.size() - index + 1));
}

void insertStr(Context&, Value* a, Value&)
{
    QString& s = a[1].ref->s;
    qint64 index = a[2].i;
    // The position is clamped into 1..size+1, so the source is inserted at the front or appended
    // rather than rejected.
    if (index < 1)
        index = 1;
    if (index > s.size() + 1)
        index = s.size() + 1;
    if (s.size() + a[0].s.size() > kMaxStringLength)
        raiseError(QStringLiteral("Out of memory"));
    s.insert(index - 1, a[0].s);
}

void upperCase(Context&, Value* a, Value& r) { r.s = a[0].s.toUpper(); }
void lowerCase(Context&, Value* a, Value& r) { r.s = a[0].s.toLower(); }

// Treats every code unit up to and including space as whitespace, control characters included.
bool isTrimmed(QChar c) { return c.unicode() <= ' '; }

void trim(Context&, Value* a, Value& r)
{
    const QString& s = a[0].s;
    qsizetype b = 0, e = s.size();
    // Moves b forward and e back over whitespace; an all-whitespace string leaves b == e and
    // yields an empty result.
    while (b < e && isTrimmed(s.at(b)))
        ++b;
    while (e > b && isTrimmed(s.at(e - 1)))
        --e;
    r.s = s.mid(b, e - b);
}

void trimLeft(Context&, Value* a, Value& r)
{
    const QString& s = a[0].s;
    qsizetype b = 0;
    while (b < s.size() && isTrimmed(s.at(b)))
        ++b;
    r.s = s.mid(b);
}

void trimRight(Context&, Value* a, Value& r)
{
    const QString& s = a[0].s;
    qsizetype e = s.size();
    while (e > 0 && isTrimmed(s.at(e - 1)))
        --e;
    r.s = s.left(e);
}

void sqrtF(Context&, Value* a, Value& r)
{
    if (a[0].f < 0)
        raiseError(QStringLiteral("Invalid floating point operation"));
    r.f = std::sqrt(a[0].f);
}

void roundF(Context&, Value* a, Value& r) { r.i = toInt64(std::nearbyint(a[0].f)); } // banker's rounding
// Both Round and Trunc go through toInt64, so NaN, infinities and results outside the Int64 range
// raise an error.
void truncF(Context&, Value* a, Value& r) { r.i = toInt64(std::trunc(a[0].f)); }
void fracF(Context&, Value* a, Value& r) { r.f = a[0].f - std::trunc(a[0].f); }
void intF(Context&, Value* a, Value& r) { r.f = std::trunc(a[0].f); }
void sinF(Context&, Value* a, Value& r) { r.f = std::sin(a[0].f); }
void cosF(Context&, Value* a, Value& r) { r.f = std::cos(a[0].f); }
void expF(Context&, Value* a, Value& r) { r.f = std::exp(a[0].f); }

void lnF(Context&, Value* a, Value& r)
{
    if (a[0].f <= 0)
        raiseError(QStringLiteral("Invalid floating point operation"));
    r.f = std::log(a[0].f);
}

void nowF(Context&, Value*, Value& r) { r.f = NowOle(); }
// A TDateTime's integer part counts days and its fraction is the time of day, so floor gives
// today's midnight and Time keeps only the fraction.
void dateF(Context&, Value*, Value& r) { r.f = std::floor(NowOle()); }
void timeF(Context&, Value*, Value& r)
{
    const double n = NowOle();
    r.f = n - std::floor(n);
}

void formatDateTimeF(Context&, Value* a, Value& r) { r.s = formatDateTime(a[0].s, a[1].f); }
void dateToStr(Context&, Value* a, Value& r) { r.s = formatDateTime(QStringLiteral("ddddd"), a[0].f); }
void timeToStr(Context&, Value* a, Value& r) { r.s = formatDateTime(QStringLiteral("tt"), a[0].f); }
void dateTimeToStr(Context&, Value* a, Value& r) { r.s = formatDateTime(QStringLiteral("c"), a[0].f); }

void encodeDate(Context&, Value* a, Value& r)
{
    const QDate d(int(a[0].i), int(a[1].i), int(a[2].i));
    if (!d.isValid())
        raiseError(QStringLiteral("Invalid argument to date encode"));
    r.f = DateTimeToOle(QDateTime(d, QTime(0, 0)));
}

void encodeTime(Context&, Value* a, Value& r)
{
    const QTime t(int(a[0].i), int(a[1].i), int(a[2].i), int(a[3].i));
    if (!t.isValid())
        raiseError(QStringLiteral("Invalid argument to time encode"));
    // Returns the time as a fraction of a day; 12:00:00.000 gives 43200000 / 86400000 = 0.5.
    r.f = t.msecsSinceStartOfDay() / 86400000.0;
}

void formatF(Context&, Value* a, Value& r) { r.s = formatText(a[0].s, a[1]); }

void stringOfChar(Context&, Value* a, Value& r)
{
    // The count passes through checkedLength, so a negative count gives an empty string and an
    // oversized one raises.
    r.s = QString(qsizetype(checkedLength(a[1].i)), QChar(char16_t(a[0].i)));
}

void intToHex(Context&, Value* a, Value& r)
{
    // The digit count is clamped to 0..32 and pads with leading zeros. A longer hex text is kept
    // whole, because rightJustified does not truncate unless asked.
    r.s = hexText(a[0].i).rightJustified(qsizetype(std::clamp<qint64>(a[1].i, 0, 32)), u'0');
}

void compareText(Context&, Value* a, Value& r) { r.i = a[0].s.compare(a[1].s, Qt::CaseInsensitive); }
void compareStr(Context&, Value* a, Value& r) { r.i = a[0].s.compare(a[1].s); }
void sameText(Context&, Value* a, Value& r) { r.i = a[0].s.compare(a[1].s, Qt::CaseInsensitive) == 0; }

void exceptionMessage(Context& c, Value*, Value& r)
{
    r.s = c.exceptions.empty() ? QString() : c.exceptions.back().message;
}

void exceptionType(Context& c, Value*, Value& r) { r.i = c.exceptions.empty() ? erNoError : c.exceptions.back().kind; }

void exceptionParam(Context& c, Value*, Value& r)
{
    // With no active exception, r is left as the caller passed it.
    if (c.exceptions.empty())
        return;
    const ScriptError& e = c.exceptions.back();
    // A null param falls back to the exception's message.
    r.s = e.param.isNull() ? e.message : e.param;
}

void exceptionToString(Context&, Value* a, Value& r) { r.s = errorKindText(int(a[0].i), a[1].s); }

void raiseLastException(Context& c, Value*, Value&)
{
    // Throws a copy of the innermost active exception, and does nothing when there is none.
    if (!c.exceptions.empty())
        throw c.exceptions.back();
}

// ---- the dialect's string and number routines

QString padded(const QString& s, qint64 width, QChar fill, bool left)
{
    // The width goes through checkedLength. PadZ('42', 5) adds 3 zeros on the left to give
    // '00042'. A width at or below the length returns s unchanged.
    const qint64 missing = checkedLength(width) - s.size();
    if (missing <= 0)
        return s;
    const QString pad(qsizetype(missing), fill);
    return left ? pad + s : s + pad;
}

void padL(Context&, Value* a, Value& r) { r.s = padded(a[0].s, a[1].i, u' ', true); }
void padR(Context&, Value* a, Value& r) { r.s = padded(a[0].s, a[1].i, u' ', false); }
void padZ(Context&, Value* a, Value& r) { r.s = padded(a[0].s, a[1].i, u'0', true); }
void replicate(Context&, Value* a, Value& r) { r.s = QString(qsizetype(checkedLength(a[1].i)), QChar(char16_t(a[0].i))); }

qsizetype charIndex(const QString& s, qint64 i)
{
    // Pascal strings are 1-based here: valid indexes are 1..size, so an empty string rejects every
    // index.
    if (i < 1 || i > s.size())
        raiseError(QStringLiteral("String index out of range (%1)").arg(i));
    return qsizetype(i - 1);
}

void strGetVar(Context&, Value* a, Value& r) { r.i = a[0].ref->s.at(charIndex(a[0].ref->s, a[1].i)).unicode(); }
void strGet(Context&, Value* a, Value& r) { r.i = a[0].s.at(charIndex(a[0].s, a[1].i)).unicode(); }
void strSet(Context&, Value* a, Value&)
{
    // Parameter order follows the header: character in a[0], index in a[1], and the var string in
    // a[2].
    QString& s = a[2].ref->s;
    s[charIndex(s, a[1].i)] = QChar(char16_t(a[0].i));
}

void uintToStr(Context&, Value* a, Value& r) { r.s = QString::number(quint32(a[0].i)); }
void uint64ToStr(Context&, Value* a, Value& r) { r.s = QString::number(quint64(a[0].i)); }

void strToUInt64(Context&, Value* a, Value& r)
{
    bool ok = false;
    const QString t = a[0].s.trimmed();
    // The unsigned result is stored bit for bit in the signed i field.
    r.i = qint64(t.startsWith(u'$') ? t.mid(1).toULongLong(&ok, 16) : t.toULongLong(&ok, 10));
    if (!ok)
        raiseError(QStringLiteral("'%1' is not a valid integer value").arg(a[0].s));
}

void varIsNull(Context&, Value* a, Value& r) { r.i = var::typeOf(a[0]) == varNull; }
void varIsEmpty(Context&, Value* a, Value& r) { r.i = var::typeOf(a[0]) == varEmpty; }
void varTypeF(Context&, Value* a, Value& r) { r.i = var::typeOf(a[0]); }
void varToStr(Context&, Value* a, Value& r) { r.s = var::text(a[0]); }
// Only a null variant takes the default; other values, including empty, go through var::toStr.
void varToStrDef(Context&, Value* a, Value& r) { r.s = var::typeOf(a[0]) == varNull ? a[1].s : var::toStr(a[0]); }

void randomize(Context& c, Value*, Value&) { c.rng.seed(std::random_device{}()); }

void maxI(Context&, Value* a, Value& r) { r.i = std::max(a[0].i, a[1].i); }
void minI(Context&, Value* a, Value& r) { r.i = std::min(a[0].i, a[1].i); }
void boolToStr(Context&, Value* a, Value& r) { r.s = a[0].i ? QStringLiteral("True") : QStringLiteral("False"); }
void stringReplace(Context&, Value* a, Value& r)
{
    // An empty pattern would match everywhere, so the string is returned as is. Otherwise every
    // occurrence is replaced.
    r.s = a[0].s;
    if (!a[1].s.isEmpty())
        r.s.replace(a[1].s, a[2].s);
}

} // namespace

namespace rtl {

void lengthStr(Context&, Value* a, Value& r) { r.i = a[0].s.size(); }
// A missing aggregate stands for an empty array, so Length is 0 and High is -1.
void lengthArr(Context&, Value* a, Value& r) { r.i = a[0].a ? qint64(a[0].a->items.size()) : 0; }
void highArr(Context&, Value* a, Value& r) { r.i = (a[0].a ? qint64(a[0].a->items.size()) : 0) - 1; }

void setLengthStr(Context&, Value* a, Value&)
{
    // Growing pads with spaces, and shrinking cuts off the tail.
    a[0].ref->s.resize(qsizetype(checkedLength(a[1].i)), QChar(u' '));
}

void setLengthArr(Context&, Value* a, Value&)
{
    const qint64 n = checkedLength(a[1].i, kMaxArrayLength);
    // The element type's address is passed as an integer in the third argument. It is needed to
    // copy and initialise elements and to size the cells check.
    const Type* elem = reinterpret_cast<const Type*>(quintptr(a[2].i));
    if (n * elem->cells > kMaxArrayLength)
        raiseError(QStringLiteral("Out of memory"));
    Value& arr = *a[0].ref;
    // Always a new aggregate: var references into the old one stay valid.
    auto agg = std::make_shared<Aggregate>();
    agg->items.resize(size_t(n));
    const size_t old = arr.a ? arr.a->items.size() : 0;
    // Keeps the first min(old, n) elements by copying them and initialises the rest. Growing from
    // 2 to 5 copies 2 and initialises 3.
    for (size_t k = 0; k < size_t(n); ++k) {
        if (k < old)
            copyValue(agg->items[k], arr.a->items[k], elem);
        else
            initValue(agg->items[k], elem);
    }
    arr.a = std::move(agg);
}

// Negates through unsigned arithmetic, so no signed overflow takes place.
void absInt(Context&, Value* a, Value& r) { r.i = a[0].i < 0 ? qint64(0 - quint64(a[0].i)) : a[0].i; }
void absFloat(Context&, Value* a, Value& r) { r.f = std::fabs(a[0].f); }

void randomInt(Context& c, Value* a, Value& r)
{
    // A bound of 0 or less gives 0. Otherwise the result lies in 0..bound-1, reduced by modulo
    // from the raw generator output.
    r.i = a[0].i <= 0 ? 0 : qint64(c.rng() % quint64(a[0].i));
}

void randomFloat(Context& c, Value*, Value& r)
{
    // Uniform over [0, 1).
    r.f = std::uniform_real_distribution<double>(0.0, 1.0)(c.rng);
}

void includeSet(Context&, Value* a, Value&)
{
    const qint64 e = a[1].i;
    // Elements outside 0..kMaxSetElements-1 raise here, while Exclude silently ignores them.
    if (e < 0 || e >= kMaxSetElements)
        raiseError(QStringLiteral("Set element out of range (%1)").arg(e));
    Value& s = *a[0].ref;
    // The bits are copied into a fresh aggregate before the change, so other Values sharing the
    // old aggregate keep their contents.
    auto agg = std::make_shared<Aggregate>();
    if (s.a)
        std::copy(std::begin(s.a->bits), std::end(s.a->bits), agg->bits);
    // Element e lives in word e >> 6 at bit e & 63; element 70 is word 1, bit 6.
    agg->bits[e >> 6] |= quint64(1) << (e & 63);
    s.a = std::move(agg);
}

void excludeSet(Context&, Value* a, Value&)
{
    const qint64 e = a[1].i;
    Value& s = *a[0].ref;
    // An out-of-range element, or a set without an aggregate, is left as is, since nothing can be
    // removed.
    if (e < 0 || e >= kMaxSetElements || !s.a)
        return;
    auto agg = std::make_shared<Aggregate>();
    std::copy(std::begin(s.a->bits), std::end(s.a->bits), agg->bits);
    agg->bits[e >> 6] &= ~(quint64(1) << (e & 63));
    s.a = std::move(agg);
}

} // namespace rtl

const std::vector<NativeDecl>& nativeDecls()
{
    // Built once on first call. Several names share an implementation, for example AnsiUpperCase
    // with UpperCase, and WStrGet with StrGet. Each function reads its arguments in the order of
    // the parameters in its header.
    static const std::vector<NativeDecl> decls = {
        {"function IntToStr(i: Int64): string;", intToStr},
        {"function StrToInt(s: string): Integer;", strToInt},
        {"function StrToIntDef(s: string; def: Integer): Integer;", strToIntDef},
        {"function FloatToStr(e: Extended): string;", floatToStr},
        {"function StrToFloat(s: string): Extended;", strToFloat},
        {"function StrToFloatDef(s: string; def: Extended): Extended;", strToFloatDef},
        {"function BoolToStr(b: Boolean): string;", boolToStr},
        {"function Copy(s: string; index, count: Int64): string;", copyStr},
        {"function Pos(substr, s: string): Integer;", posStr},
        {"procedure Delete(var s: string; index, count: Int64);", deleteStr},
        {"procedure Insert(source: string; var s: string; index: Int64);", insertStr},
        {"function UpperCase(s: string): string;", upperCase},
        {"function LowerCase(s: string): string;", lowerCase},
        {"function AnsiUpperCase(s: string): string;", upperCase},
        {"function AnsiLowerCase(s: string): string;", lowerCase},
        {"function Trim(s: string): string;", trim},
        {"function TrimLeft(s: string): string;", trimLeft},
        {"function TrimRight(s: string): string;", trimRight},
        {"function StringReplace(s, oldPattern, newPattern: string): string;", stringReplace},
        {"function Sqrt(e: Extended): Extended;", sqrtF},
        {"function Round(e: Extended): Int64;", roundF},
        {"function Trunc(e: Extended): Int64;", truncF},
        {"function Frac(e: Extended): Extended;", fracF},
        {"function Int(e: Extended): Extended;", intF},
        {"function Sin(e: Extended): Extended;", sinF},
        {"function Cos(e: Extended): Extended;", cosF},
        {"function Exp(e: Extended): Extended;", expF},
        {"function Ln(e: Extended): Extended;", lnF},
        {"function Max(a, b: Int64): Int64;", maxI},
        {"function Min(a, b: Int64): Int64;", minI},
        {"function Now: TDateTime;", nowF},
        {"function Date: TDateTime;", dateF},
        {"function Time: TDateTime;", timeF},
        {"function FormatDateTime(fmt: string; dt: TDateTime): string;", formatDateTimeF},
        {"function DateToStr(dt: TDateTime): string;", dateToStr},
        {"function TimeToStr(dt: TDateTime): string;", timeToStr},
        {"function DateTimeToStr(dt: TDateTime): string;", dateTimeToStr},
        {"function EncodeDate(year, month, day: Word): TDateTime;", encodeDate},
        {"function EncodeTime(hour, min, sec, msec: Word): TDateTime;", encodeTime},
        {"function Format(fmt: string; args: array of const): string;", formatF},
        {"function StringOfChar(c: Char; count: Int64): string;", stringOfChar},
        {"function IntToHex(value: Int64; digits: Integer): string;", intToHex},
        {"function CompareText(a, b: string): Integer;", compareText},
        {"function CompareStr(a, b: string): Integer;", compareStr},
        {"function SameText(a, b: string): Boolean;", sameText},
        {"function ExceptionMessage: string;", exceptionMessage},
        {"function GetExceptionMessage: string;", exceptionMessage},
        {"function ExceptionType: TIFException;", exceptionType},
        {"function ExceptionParam: string;", exceptionParam},
        {"function ExceptionToString(er: TIFException; Param: string): string;", exceptionToString},
        {"procedure RaiseLastException;", raiseLastException},
        {"procedure Randomize;", randomize},
        {"function VarIsNull(const V: Variant): Boolean;", varIsNull},
        {"function VarIsEmpty(const V: Variant): Boolean;", varIsEmpty},
        {"function VarType(const V: Variant): TVarType;", varTypeF},
        {"function VarToStr(const V: Variant): string;", varToStr},
        {"function VarToStrDef(const V: Variant; const ADefault: string): string;", varToStrDef},
        {"function PadL(s: string; i: Longint): string;", padL},
        {"function PadR(s: string; i: Longint): string;", padR},
        {"function PadZ(s: string; i: Longint): string;", padZ},
        {"function Replicate(c: Char; i: Longint): string;", replicate},
        {"function StrGet(var s: string; i: Integer): Char;", strGetVar},
        {"function StrGet2(s: string; i: Integer): Char;", strGet},
        {"procedure StrSet(c: Char; i: Integer; var s: string);", strSet},
        {"function WStrGet(var s: string; i: Integer): Char;", strGetVar},
        {"procedure WStrSet(c: Char; i: Integer; var s: string);", strSet},
        {"function UIntToStr(i: Cardinal): string;", uintToStr},
        {"function Int64ToStr(i: Int64): string;", intToStr},
        {"function StrToInt64(s: string): Int64;", strToInt64},
        {"function StrToInt64Def(s: string; def: Int64): Int64;", strToInt64Def},
        {"function UInt64ToStr(i: UInt64): string;", uint64ToStr},
        {"function StrToUInt64(s: string): UInt64;", strToUInt64},
    };
    return decls;
}

} // namespace pas
