/*
 * Implements the variant operations the script engine runs. Each Value records its type code in
 * bits[0] of an aggregate cell: typeOf reads that code and set writes it. classOf groups the codes
 * into the families Empty, Null, Bool, Int, Float, Str and Other, and the conversions, arithmetic,
 * comparison and unary operators all switch on those families rather than on raw codes. Arithmetic
 * first reduces each operand to an integer or a double through numberOf, then applies integer,
 * float or text rules chosen by the operator. Every failure throws a ScriptError that names the
 * source type and the target type.
 */
#include "pasVariant.h"

#include "pasError.h"
#include "pasFormat.h"

#include <QLocale>
#include <cmath>
#include <limits>

namespace pas {

// Built once on first call as a function-local static, so every call returns the same vector,
// listed in the order of the VarType enumeration.
const std::vector<VarTypeName>& varTypeConstants()
{
    static const std::vector<VarTypeName> names = {
        {"varEmpty", varEmpty},       {"varNull", varNull},         {"varSmallint", varSmallint},
        {"varInteger", varInteger},   {"varSingle", varSingle},     {"varDouble", varDouble},
        {"varCurrency", varCurrency}, {"varDate", varDate},         {"varOleStr", varOleStr},
        {"varDispatch", varDispatch}, {"varError", varError},       {"varBoolean", varBoolean},
        {"varVariant", varVariant},   {"varUnknown", varUnknown},   {"varShortInt", varShortInt},
        {"varByte", varByte},         {"varWord", varWord},         {"varLongWord", varLongWord},
        {"varInt64", varInt64},       {"varUInt64", varUInt64},     {"varStrArg", varStrArg},
        {"varString", varString},     {"varAny", varAny},           {"varUString", varUString},
        {"varTypeMask", varTypeMask}, {"varArray", varArray},       {"varByRef", varByRef},
    };
    return names;
}

namespace var {

namespace {

// One shared code cell per simple type; other codes get a cell of their own.
AggPtr codeCell(int vt)
{
    // The table covers codes 0 through 0x102 (varUString), so each simple code maps to one cell
    // that all values of that code share. Because of this, copying a variant copies only a
    // pointer. Nothing writes to these cells after this initialiser, and every sharer depends on
    // that.
    static const std::vector<AggPtr> cells = [] {
        std::vector<AggPtr> c(0x103);
        for (size_t k = 0; k < c.size(); ++k) {
            c[k] = std::make_shared<Aggregate>();
            c[k]->bits[0] = k;
        }
        return c;
    }();
    if (vt >= 0 && vt < int(cells.size()))
        return cells[size_t(vt)];
    // Codes beyond the table, such as those combined with varArray, get a new cell on every call,
    // so two such values never share one.
    auto a = std::make_shared<Aggregate>();
    a->bits[0] = quint64(vt);
    return a;
}

// Every operator below switches on these families, so placing a code in a different family changes
// its conversions, arithmetic and comparison all at once.
enum class Cls { Empty, Null, Bool, Int, Float, Str, Other };

Cls classOf(int vt)
{
    switch (vt) {
    case varEmpty: return Cls::Empty;
    case varNull: return Cls::Null;
    case varBoolean: return Cls::Bool;
    case varSmallint: case varInteger: case varShortInt: case varByte: case varWord: case varLongWord:
    case varInt64: case varUInt64:
        return Cls::Int;
    case varSingle: case varDouble: case varCurrency: case varDate: return Cls::Float;
    // varOleStr and varString count as text just like varUString, so all three read their
    // characters from s.
    case varOleStr: case varString: case varUString: return Cls::Str;
    default: return Cls::Other;
    }
}

QString typeText(int vt)
{
    switch (vt) {
    case varEmpty: return QStringLiteral("Empty");
    case varNull: return QStringLiteral("Null");
    case varSmallint: return QStringLiteral("Smallint");
    case varInteger: return QStringLiteral("Integer");
    case varSingle: return QStringLiteral("Single");
    case varDouble: return QStringLiteral("Double");
    case varCurrency: return QStringLiteral("Currency");
    case varDate: return QStringLiteral("Date");
    case varOleStr: return QStringLiteral("OleStr");
    case varBoolean: return QStringLiteral("Boolean");
    case varShortInt: return QStringLiteral("ShortInt");
    case varByte: return QStringLiteral("Byte");
    case varWord: return QStringLiteral("Word");
    case varLongWord: return QStringLiteral("Cardinal");
    case varInt64: return QStringLiteral("Int64");
    case varUInt64: return QStringLiteral("UInt64");
    case varString: return QStringLiteral("String");
    case varUString: return QStringLiteral("UnicodeString");
    default: return QStringLiteral("Unknown");
    }
}

// Shared failure path for all conversions: from is the source code, shown through typeText, and to
// is the target's display name.
[[noreturn]] void cannotConvert(int from, const QString& to)
{
    ScriptError e{QStringLiteral("Could not convert variant of type (%1) into type (%2)").arg(typeText(from), to)};
    e.kind = 12; // erTypeMismatch
    throw e;
}

// After trimming, a leading '$' selects hexadecimal, so ' $1F ' gives 31; anything else is parsed
// as base 10. Text containing a point or an exponent fails here, which lets callers fall back to
// textToFloat.
bool textToInt(const QString& text, qint64& out)
{
    bool ok = false;
    const QString t = text.trimmed();
    out = t.startsWith(u'$') ? t.mid(1).toLongLong(&ok, 16) : t.toLongLong(&ok, 10);
    return ok;
}

// The user's locale is tried first and the C format second, so '1,5' reads as 1.5 under a locale
// whose decimal separator is a comma. Infinities and NaN count as failure.
bool textToFloat(const QString& text, double& out)
{
    bool ok = false;
    const QString t = text.trimmed();
    out = QLocale().toDouble(t, &ok);
    if (!ok)
        out = t.toDouble(&ok);
    return ok && std::isfinite(out);
}

// Rounds to nearest and rejects results outside [-2^63, 2^63), the qint64 range, with an error
// that names to. For example, 2.5 gives 2 and 3.5 gives 4.
qint64 roundToInt(double f, int vt, const QString& to)
{
    const double r = std::nearbyint(f); // banker's rounding, as the run time converts
    if (!std::isfinite(r) || r >= 9.2233720368547758e18 || r < -9.2233720368547758e18)
        cannotConvert(vt, to);
    return qint64(r);
}

// Builds the type name used in conversion errors. A null target reports Int64. Integer types
// collapse by width and sign to Int64, UInt64, Cardinal or Integer, so 8- and 16-bit targets also
// appear as Integer.
QString targetName(const Type* t)
{
    if (!t)
        return QStringLiteral("Int64");
    switch (t->kind) {
    case Kind::Boolean: return QStringLiteral("Boolean");
    case Kind::Char: return QStringLiteral("Char");
    case Kind::Integer:
        if (t->bits == 64)
            return t->isSigned ? QStringLiteral("Int64") : QStringLiteral("UInt64");
        return t->bits == 32 && !t->isSigned ? QStringLiteral("Cardinal") : QStringLiteral("Integer");
    default: return t->name;
    }
}

// Picks the code of an integer result: Integer when the value fits in 32 bits and no operand was
// wide, otherwise Int64. For example, 2000000000 + 2000000000 = 4000000000 becomes Int64.
int smallestInt(qint64 v, bool wide)
{
    return !wide && v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max() ? varInteger
                                                                                                         : varInt64;
}

// An operand with one of these codes makes smallestInt return Int64 even for a small value, so
// Int64 1 + 1 stays Int64.
bool isWide(int vt) { return vt == varInt64 || vt == varUInt64 || vt == varLongWord; }

// A string operand of arithmetic: the number it holds.
Cls numberOf(const Value& v, Cls c, qint64& i, double& f)
{
    const int vt = typeOf(v);
    switch (c) {
    case Cls::Empty: i = 0; return Cls::Int;
    case Cls::Bool: i = v.i ? -1 : 0; return Cls::Int;
    case Cls::Int: i = v.i; return Cls::Int;
    case Cls::Float: f = v.f; return Cls::Float;
    case Cls::Str: // text in arithmetic counts as a Double
        if (textToFloat(v.s, f))
            return Cls::Float;
        cannotConvert(vt, QStringLiteral("Double"));
    default: cannotConvert(vt, QStringLiteral("Double"));
    }
}

} // namespace

// A cell with no aggregate is Unassigned; otherwise its code is bits[0] of its cell.
int typeOf(const Value& v) { return v.a ? int(v.a->bits[0]) : varEmpty; }

// Each signed range is checked before the unsigned range of the same width, so the narrowest type
// wins. For example, -5 gives ShortInt, 200 Byte, 300 Smallint, 40000 Word, 3000000000 LongWord
// and 5000000000 Int64.
int constantType(qint64 v)
{
    if (v >= -128 && v <= 127)
        return varShortInt;
    if (v >= 0 && v <= 255)
        return varByte;
    if (v >= -32768 && v <= 32767)
        return varSmallint;
    if (v >= 0 && v <= 65535)
        return varWord;
    if (v >= std::numeric_limits<qint32>::min() && v <= std::numeric_limits<qint32>::max())
        return varInteger;
    if (v >= 0 && v <= qint64(std::numeric_limits<quint32>::max()))
        return varLongWord;
    return varInt64;
}

// varEmpty drops the aggregate instead of taking cell 0, which keeps "no aggregate" as the only
// form of Unassigned.
void set(Value& out, int vt) { out.a = vt == varEmpty ? AggPtr() : codeCell(vt); }

// Unlike set, which touches only the code, setNull and clear also reset i to 0 and s to empty.
void setNull(Value& out)
{
    out.i = 0;
    out.s = QString();
    set(out, varNull);
}

void clear(Value& out)
{
    out.i = 0;
    out.s = QString();
    out.a.reset();
}

// Copies the payload into the field the resulting code implies and attaches a code derived from
// the static type. The Variant case copies all three fields unchanged. A type of any other kind
// leaves out Unassigned.
void fromTyped(Value& out, const Value& v, const Type* t)
{
    // Cleared first, so numeric and Boolean results carry no leftover text from an earlier use of
    // out.
    out.s = QString();
    switch (t->kind) {
    case Kind::Variant:
        out.i = v.i;
        out.s = v.s;
        out.a = v.a;
        return;
    case Kind::Integer: {
        out.i = v.i;
        int vt = varInt64;
        // Widths of 8, 16 and 32 bits map to the sized codes. Any other width falls to the 64-bit
        // codes, so an unsigned 64-bit type gives UInt64.
        switch (t->bits) {
        case 8: vt = t->isSigned ? varShortInt : varByte; break;
        case 16: vt = t->isSigned ? varSmallint : varWord; break;
        case 32: vt = t->isSigned ? varInteger : varLongWord; break;
        default: vt = t->isSigned ? varInt64 : varUInt64; break;
        }
        set(out, vt);
        return;
    }
    case Kind::Enum:
        out.i = v.i;
        set(out, varInteger);
        return;
    case Kind::Boolean:
        // Any nonzero input becomes 1, so later reads of i see exactly 0 or 1.
        out.i = v.i != 0;
        set(out, varBoolean);
        return;
    case Kind::Char:
        out.i = 0;
        // A Char becomes a one-character UnicodeString whose code unit is the low 16 bits of i.
        out.s = QString(QChar(char16_t(v.i)));
        set(out, varUString);
        return;
    case Kind::Float:
        out.f = v.f;
        set(out, t->varType ? t->varType : varDouble);
        return;
    case Kind::String:
        out.i = 0;
        out.s = v.s;
        set(out, varUString);
        return;
    default:
        clear(out);
        return;
    }
}

// Text first tries an integer parse, so '$10' gives 16, and then a float parse rounded to nearest,
// so ' 2.5 ' gives 2. Booleans give -1 or 0, and Unassigned gives 0. The target only supplies the
// name shown in the error; the result is not range-checked against it here.
qint64 toInt(const Value& v, const Type* target)
{
    const int vt = typeOf(v);
    switch (classOf(vt)) {
    case Cls::Empty: return 0;
    case Cls::Bool: return v.i ? -1 : 0;
    case Cls::Int: return v.i;
    case Cls::Float: return roundToInt(v.f, vt, targetName(target));
    case Cls::Str: {
        qint64 i;
        double f;
        if (textToInt(v.s, i))
            return i;
        if (textToFloat(v.s, f))
            return roundToInt(f, vt, targetName(target));
        break;
    }
    default: break;
    }
    cannotConvert(vt, targetName(target));
}

// UInt64 payloads are read as unsigned, so UInt64 18446744073709551615 gives about 1.8e19 rather
// than -1. Null raises an error.
double toFloat(const Value& v)
{
    const int vt = typeOf(v);
    switch (classOf(vt)) {
    case Cls::Empty: return 0;
    case Cls::Bool: return v.i ? -1 : 0;
    case Cls::Int: return vt == varUInt64 ? double(quint64(v.i)) : double(v.i);
    case Cls::Float: return v.f;
    case Cls::Str: {
        double f;
        if (textToFloat(v.s, f))
            return f;
        break;
    }
    default: break;
    }
    cannotConvert(vt, QStringLiteral("Double"));
}

// Dates are formatted through formatDateTime with format 'c' and other floats through floatText.
// Null, like Other, raises an error here; text() is the path that maps Null to empty text.
QString toStr(const Value& v)
{
    const int vt = typeOf(v);
    switch (classOf(vt)) {
    case Cls::Empty: return QString();
    case Cls::Bool: return v.i ? QStringLiteral("True") : QStringLiteral("False");
    case Cls::Int: return vt == varUInt64 ? QString::number(quint64(v.i)) : QString::number(v.i);
    case Cls::Float: return vt == varDate ? formatDateTime(QStringLiteral("c"), v.f) : floatText(v.f);
    case Cls::Str: return v.s;
    default: break;
    }
    cannotConvert(vt, QStringLiteral("UnicodeString"));
}

// Text must be 'true' or 'false' in any case, or else a number, where nonzero means True. For
// example, ' FALSE ' gives False, '0.0' gives False and 'yes' raises an error.
bool toBool(const Value& v)
{
    const int vt = typeOf(v);
    switch (classOf(vt)) {
    case Cls::Empty: return false;
    case Cls::Bool:
    case Cls::Int: return v.i != 0;
    case Cls::Float: return v.f != 0;
    case Cls::Str: {
        const QString t = v.s.trimmed();
        if (t.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0)
            return true;
        if (t.compare(QLatin1String("false"), Qt::CaseInsensitive) == 0)
            return false;
        double f;
        if (textToFloat(t, f))
            return f != 0;
        break;
    }
    default: break;
    }
    cannotConvert(vt, QStringLiteral("Boolean"));
}

QString text(const Value& v) { return typeOf(v) == varNull ? QString() : toStr(v); }

// Null in either operand makes the result Null before any conversion, so Null + 'x' and Null div 0
// raise nothing.
void binary(VarOp op, const Value& a, const Value& b, Value& out)
{
    const int va = typeOf(a), vb = typeOf(b);
    const Cls ca = classOf(va), cb = classOf(vb);
    if (ca == Cls::Null || cb == Cls::Null) {
        setNull(out);
        return;
    }
    // Text joins text; Unassigned counts as an empty text beside one.
    if (op == VarOp::Add && (ca == Cls::Str || cb == Cls::Str) && (ca == Cls::Str || ca == Cls::Empty)
        && (cb == Cls::Str || cb == Cls::Empty)) {
        // Unassigned contributes its s, which clear leaves empty, so Unassigned + 'ab' gives 'ab'.
        // A result longer than kMaxStringLength raises an error instead.
        QString s = a.s + b.s;
        if (s.size() > kMaxStringLength)
            raiseError(QStringLiteral("Out of memory"));
        out.i = 0;
        out.s = std::move(s);
        set(out, varUString);
        return;
    }
    // Two Booleans stay logical for and, or and xor. A Boolean mixed with a number drops to the
    // bitwise path below, where True counts as -1, so True and 6 gives 6.
    if ((op == VarOp::And || op == VarOp::Or || op == VarOp::Xor) && ca == Cls::Bool && cb == Cls::Bool) {
        const bool x = a.i != 0, y = b.i != 0;
        out.s = QString();
        out.i = op == VarOp::And ? (x && y) : op == VarOp::Or ? (x || y) : (x != y);
        set(out, varBoolean);
        return;
    }
    qint64 x = 0, y = 0;
    double fx = 0, fy = 0;
    // From here on both operands are numbers; kx and ky record whether x or fx (and y or fy) holds
    // each one.
    Cls kx = numberOf(a, ca, x, fx), ky = numberOf(b, cb, y, fy);
    out.s = QString();
    // These operators work only on integers, so float operands, including parsed text, are rounded
    // first: 7.5 div 2 becomes 8 div 2 = 4.
    const bool integral = op == VarOp::Div || op == VarOp::Mod || op == VarOp::And || op == VarOp::Or
        || op == VarOp::Xor || op == VarOp::Shl || op == VarOp::Shr;
    if (integral) {
        if (kx == Cls::Float)
            x = roundToInt(fx, va, QStringLiteral("Int64"));
        if (ky == Cls::Float)
            y = roundToInt(fy, vb, QStringLiteral("Int64"));
        qint64 r = 0;
        switch (op) {
        case VarOp::Div:
        case VarOp::Mod:
            if (y == 0)
                throw ScriptError{QStringLiteral("Division by zero"), 0, false, erDivideByZero};
            // Division by -1 is done as a wrapping negation, because the smallest qint64 divided
            // by -1 overflows; mod -1 is always 0.
            if (y == -1)
                r = op == VarOp::Div ? qint64(0 - quint64(x)) : 0;
            else
                r = op == VarOp::Div ? x / y : x % y;
            break;
        case VarOp::And: r = x & y; break;
        case VarOp::Or: r = x | y; break;
        case VarOp::Xor: r = x ^ y; break;
        // The count is masked to 0..63 and the shift is done unsigned, so shr is a logical shift.
        // For example, -1 shr 60 gives 15 and 1 shl 64 gives 1.
        case VarOp::Shl: r = qint64(quint64(x) << (y & 63)); break;
        default: r = qint64(quint64(x) >> (y & 63)); break;
        }
        out.i = r;
        set(out, smallestInt(r, isWide(va) || isWide(vb)));
        return;
    }
    // Slash always yields a float, as does any float operand: 7 / 2 gives Double 3.5, and 1 + 0.5
    // gives 1.5.
    if (op == VarOp::Slash || kx == Cls::Float || ky == Cls::Float) {
        // As in toFloat, a UInt64 payload is widened as unsigned.
        const double dx = kx == Cls::Float ? fx : va == varUInt64 ? double(quint64(x)) : double(x);
        const double dy = ky == Cls::Float ? fy : vb == varUInt64 ? double(quint64(y)) : double(y);
        double r = 0;
        switch (op) {
        case VarOp::Add: r = dx + dy; break;
        case VarOp::Sub: r = dx - dy; break;
        case VarOp::Mul: r = dx * dy; break;
        default:
            if (dy == 0)
                throw ScriptError{QStringLiteral("Division by zero"), 0, false, erDivideByZero};
            r = dx / dy;
            break;
        }
        // Date - Date has a date on both sides, so it gives a plain Double count of days.
        out.f = r;
        // A date moved by a number stays a date.
        const bool date = (op == VarOp::Add || op == VarOp::Sub) && ((va == varDate) != (vb == varDate));
        set(out, date ? varDate : varDouble);
        return;
    }
    // Only Add, Sub and Mul of two integers reach this point. A checked 64-bit result keeps an
    // integer code.
    qint64 r = 0;
    bool overflow = false;
    switch (op) {
    case VarOp::Add: overflow = __builtin_add_overflow(x, y, &r); break;
    case VarOp::Sub: overflow = __builtin_sub_overflow(x, y, &r); break;
    default: overflow = __builtin_mul_overflow(x, y, &r); break;
    }
    // On overflow the result becomes a Double computed in floating point, so 9223372036854775807 +
    // 1 gives about 9.22e18 instead of wrapping.
    if (overflow) {
        out.f = op == VarOp::Add ? double(x) + double(y) : op == VarOp::Sub ? double(x) - double(y) : double(x) * double(y);
        set(out, varDouble);
        return;
    }
    out.i = r;
    set(out, smallestInt(r, isWide(va) || isWide(vb)));
}

// The operands are reduced to an ordering c of -1, 0 or 1, and op picks the test applied to it; Ge
// is the fall-through case.
bool compare(VarOp op, const Value& a, const Value& b)
{
    const int va = typeOf(a), vb = typeOf(b);
    const Cls ca = classOf(va), cb = classOf(vb);
    int c = 0;
    if (ca == Cls::Null || cb == Cls::Null) {
        // Null equals only Null and orders before everything else.
        c = ca == cb ? 0 : ca == Cls::Null ? -1 : 1;
    } else if ((ca == Cls::Str || ca == Cls::Empty) && (cb == Cls::Str || cb == Cls::Empty)) {
        // Text compares by UTF-16 code units, case-sensitively, with Unassigned treated as empty
        // text, so Unassigned = '' is True.
        c = a.s.compare(b.s);
    } else if (ca == Cls::Bool && cb == Cls::Bool) {
        // False orders before True.
        c = int(a.i != 0) - int(b.i != 0);
    } else {
        qint64 x = 0, y = 0;
        double fx = 0, fy = 0;
        // Mixed text and number compare numerically, so '10' > 9 is True because the text becomes
        // 10.0.
        const Cls kx = numberOf(a, ca, x, fx), ky = numberOf(b, cb, y, fy);
        // If either side is a float, both compare as doubles. Otherwise, a UInt64 on either side
        // makes both compare as unsigned, so UInt64 max > 0 holds even though its bit pattern is
        // -1.
        if (kx == Cls::Float || ky == Cls::Float) {
            const double dx = kx == Cls::Float ? fx : double(x), dy = ky == Cls::Float ? fy : double(y);
            c = dx < dy ? -1 : dx > dy ? 1 : 0;
        } else if (va == varUInt64 || vb == varUInt64) {
            c = quint64(x) < quint64(y) ? -1 : quint64(x) > quint64(y) ? 1 : 0;
        } else {
            c = x < y ? -1 : x > y ? 1 : 0;
        }
    }
    switch (op) {
    case VarOp::Eq: return c == 0;
    case VarOp::Ne: return c != 0;
    case VarOp::Lt: return c < 0;
    case VarOp::Gt: return c > 0;
    case VarOp::Le: return c <= 0;
    default: return c >= 0;
    }
}

// Not on a Boolean is logical; on anything else it complements the integer bits, so not 0 gives -1
// and not 2.4 becomes not 2 = -3. Negation keeps the Single and Currency codes and turns other
// floats, a Date included, into Double. Integer negation wraps, so the smallest Int64 stays
// itself.
void unary(VarOp op, const Value& a, Value& out)
{
    const int va = typeOf(a);
    const Cls ca = classOf(va);
    if (ca == Cls::Null) {
        setNull(out);
        return;
    }
    out.s = QString();
    if (op == VarOp::Not) {
        if (ca == Cls::Bool) {
            out.i = a.i == 0;
            set(out, varBoolean);
            return;
        }
        qint64 x = 0;
        double f = 0;
        if (numberOf(a, ca, x, f) == Cls::Float)
            x = roundToInt(f, va, QStringLiteral("Int64"));
        out.i = ~x;
        set(out, smallestInt(out.i, isWide(va)));
        return;
    }
    qint64 x = 0;
    double f = 0;
    if (numberOf(a, ca, x, f) == Cls::Float) {
        out.f = -f;
        set(out, va == varSingle || va == varCurrency ? va : varDouble);
        return;
    }
    out.i = qint64(0 - quint64(x));
    set(out, smallestInt(out.i, isWide(va)));
}

// Unassigned, Null and Other codes all give an invalid QVariant, and a Date gives its raw double.
QVariant toQVariant(const Value& v)
{
    const int vt = typeOf(v);
    switch (classOf(vt)) {
    case Cls::Bool: return QVariant(v.i != 0);
    case Cls::Int: return vt == varUInt64 ? QVariant(quint64(v.i)) : QVariant(qint64(v.i));
    case Cls::Float: return QVariant(v.f);
    case Cls::Str: return QVariant(v.s);
    default: return QVariant();
    }
}

// An invalid QVariant becomes Unassigned and a null pointer becomes Null. Signed Qt integers up to
// 32 bits become Integer, unsigned ones become LongWord, and Long and LongLong become Int64. Any
// other type that QVariant can convert to a string becomes a UnicodeString; otherwise the result
// is Unassigned.
void fromQVariant(Value& out, const QVariant& q)
{
    out.s = QString();
    out.i = 0;
    switch (q.typeId()) {
    case QMetaType::UnknownType: clear(out); return;
    case QMetaType::Nullptr: setNull(out); return;
    case QMetaType::Bool:
        out.i = q.toBool();
        set(out, varBoolean);
        return;
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::SChar:
        out.i = q.toInt();
        set(out, varInteger);
        return;
    case QMetaType::UInt:
    case QMetaType::UShort:
    case QMetaType::UChar:
        out.i = q.toUInt();
        set(out, varLongWord);
        return;
    case QMetaType::LongLong:
    case QMetaType::Long:
        out.i = q.toLongLong();
        set(out, varInt64);
        return;
    case QMetaType::ULongLong:
    case QMetaType::ULong:
        // The bit pattern is kept in i, and the UInt64 code tells every reader in this file to
        // treat it as unsigned.
        out.i = qint64(q.toULongLong());
        set(out, varUInt64);
        return;
    case QMetaType::Double:
    case QMetaType::Float:
        out.f = q.toDouble();
        set(out, varDouble);
        return;
    default:
        if (q.canConvert<QString>()) {
            out.s = q.toString();
            set(out, varUString);
        } else {
            clear(out);
        }
        return;
    }
}

} // namespace var

} // namespace pas
