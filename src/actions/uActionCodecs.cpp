/*
 * Defines the operations of each value codec: parsing a switch text, taking script arguments,
 * reading and writing a preference entry, and writing the value as macro-line arguments and as a
 * script parameter list. The helpers in the unnamed namespace read a missing script argument as
 * zero, empty or false, so FromScript never fails on a short argument list. FromText returns true
 * for text, string lists, integers, doubles and booleans. It can return false for the font,
 * colour, point and rectangle, which leaves the action unchanged. Each Read and Write goes
 * straight to the matching TOrvalisPreferences reader or writer.
 */
#include "uActionCodecs.h"

#include "uPreferences.h"
#include "uScriptAction.h"

#include <QLocale>

using namespace actiontext;

namespace {

QString BooleanWord(bool b)
{
    return b ? QStringLiteral("True") : QStringLiteral("False");
}

// An index past the end gives 0, so a call with fewer arguments than the declaration gets zero for
// the rest; e.g. one argument with i = 2 gives 0.
qint64 ArgInt(const TScriptArgs& a, int i)
{
    return i < a.size() ? a.at(i).toLongLong() : 0;
}

// Narrows ArgInt's 64-bit result to the 32-bit fields that the codec values use.
int32_t ArgInt32(const TScriptArgs& a, int i)
{
    return static_cast<int32_t>(ArgInt(a, i));
}

QString ArgString(const TScriptArgs& a, int i)
{
    return i < a.size() ? a.at(i).toString() : QString();
}

// A missing argument reads as false, matching ArgInt's zero.
bool ArgBool(const TScriptArgs& a, int i)
{
    return i < a.size() && a.at(i).toBool();
}

// "(const x,y:integer)"
QString ConstParameters(const QString& variables, const char* type)
{
    return QStringLiteral("(const ") + variables + QLatin1Char(':') + QLatin1String(type) + QLatin1Char(')');
}

// Point and rectangle texts: "(a, b, ...)" with at least `fields` comma-separated parts.
bool SplitParenthesized(const QString& text, int fields, QList<int32_t>& out)
{
    const QString t = text.trimmed();
    if (!t.startsWith('(') || !t.endsWith(')'))
        return false;
    // The enclosing parentheses are stripped before splitting on commas, so "(3, 4)" gives the
    // parts "3" and " 4".
    const QStringList parts = t.mid(1, t.size() - 2).split(',');
    // Too few parts fails, e.g. "(3)" for a point, and the caller's list is left as it was because
    // the clear comes after this check.
    if (parts.size() < fields)
        return false;
    out.clear();
    for (int i = 0; i < fields; ++i) {
        // The last field takes the rest of the text up to ")".
        const QString p = i == fields - 1 ? parts.mid(i).join(',') : parts.at(i);
        // Each field is trimmed before conversion, e.g. " 4 " becomes "4", and 0 is passed to
        // ToInteger as its default.
        out.append(ToInteger(p.trimmed(), 0));
    }
    return true;
}

} // namespace

namespace actioncodec {

// ---- wide string

QString TWideString::Parameters(const QString& variables)
{
    // E.g. the variables "aWidestring" give "(const aWidestring:widestring)".
    return ConstParameters(variables, "widestring");
}
bool TWideString::FromText(const QString& text, Value& value)
{
    // Any text is taken as it stands, including an empty one, so this never fails.
    value = text;
    return true;
}
TWideString::Value TWideString::FromScript(const TScriptArgs& args)
{
    return ArgString(args, 0);
}
TWideString::Value TWideString::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    return prefs->ReadString(key, def);
}
bool TWideString::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteString(key, value);
}
QString TWideString::MacroArguments(const Value& value)
{
    return PascalString(value);
}

// ---- string list

QString TWStrings::Parameters(const QString&)
{
    // The variables argument is ignored; the list is always one open array named ws.
    return QStringLiteral("(ws:array of widestring)");
}
bool TWStrings::FromText(const QString& text, Value& value)
{
    value = SplitDelimited(text);
    return true;
}
TWStrings::Value TWStrings::FromScript(const TScriptArgs& args)
{
    QStringList l;
    // Only the first argument is read, as a list whose elements are converted to strings one by
    // one; no arguments give an empty list.
    if (!args.isEmpty())
        for (const QVariant& v : args.at(0).toList())
            l.append(v.toString());
    return l;
}
TWStrings::Value TWStrings::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    QStringList out;
    prefs->ReadStrings(key, def, out);
    return out;
}
bool TWStrings::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteStrings(key, value);
}
QString TWStrings::MacroArguments(const Value& value)
{
    QStringList items;
    for (const QString& s : value)
        items.append(PascalString(s));
    // Writes an array literal of quoted items, e.g. two items become "[" + both PascalString
    // results joined by ", " + "]"; an empty list gives "[]".
    return QLatin1Char('[') + items.join(QStringLiteral(", ")) + QLatin1Char(']');
}

// ---- font

QString TFontValue::Parameters(const QString&)
{
    // FromScript reads its arguments in this order and MacroArguments writes them in it, so the
    // three must change together.
    return QStringLiteral(
        "(aName:widestring;aSize:integer;aColor:TColor;isBold:Boolean;isItalic:Boolean;isUnderline:Boolean;isStrikeOut:Boolean)");
}
bool TFontValue::FromText(const QString&, Value&)
{
    return false;  // a font has no text form
}
TFontValue::Value TFontValue::FromScript(const TScriptArgs& args)
{
    // Arguments that are not given leave an empty name, a zero size and colour, and every style
    // false.
    TFont f;
    f.Name = ArgString(args, 0);
    f.Size = ArgInt32(args, 1);
    f.Color = ArgInt32(args, 2);
    f.Bold = ArgBool(args, 3);
    f.Italic = ArgBool(args, 4);
    f.Underline = ArgBool(args, 5);
    f.StrikeOut = ArgBool(args, 6);
    return f;
}
TFontValue::Value TFontValue::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    TFont out;
    prefs->ReadFont(key, def, out);
    return out;
}
bool TFontValue::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteFont(key, value);
}
QString TFontValue::MacroArguments(const Value& f)
{
    return QStringList{PascalString(f.Name), QString::number(f.Size), HexColor(f.Color), BooleanWord(f.Bold),
                       BooleanWord(f.Italic), BooleanWord(f.Underline), BooleanWord(f.StrikeOut)}
        .join(QStringLiteral(", "));
}

// ---- integer

QString TInteger::Parameters(const QString& variables)
{
    return ConstParameters(variables, "integer");
}
bool TInteger::FromText(const QString& text, Value& value)
{
    // Always reports success, so an unparsable switch text still sets the action, to whatever
    // ToInteger returns with -1 as its default.
    value = ToInteger(text, -1);
    return true;
}
TInteger::Value TInteger::FromScript(const TScriptArgs& args)
{
    return ArgInt32(args, 0);
}
TInteger::Value TInteger::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    return prefs->ReadInteger(key, def);
}
bool TInteger::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteInteger(key, value);
}
QString TInteger::MacroArguments(const Value& value)
{
    return QString::number(value);
}

// ---- colour

QString TColorValue::Parameters(const QString& variables)
{
    return ConstParameters(variables, "TColor");
}
bool TColorValue::FromText(const QString& text, Value& value)
{
    return StringToColor(text, value);  // neither a name nor a number: ignored
}
TColorValue::Value TColorValue::FromScript(const TScriptArgs& args)
{
    return ArgInt32(args, 0);
}
TColorValue::Value TColorValue::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    // Colours are stored as plain integers, through the same reader and writer as TInteger.
    return prefs->ReadInteger(key, def);
}
bool TColorValue::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteInteger(key, value);
}
QString TColorValue::MacroArguments(const Value& value)
{
    return HexColor(value);
}

// ---- double

QString TDouble::Parameters(const QString& variables)
{
    return ConstParameters(variables, "Double");
}
bool TDouble::FromText(const QString& text, Value& value)
{
    bool ok = false;
    // Text that the user's locale rejects is retried in the C locale. Text that both reject
    // becomes 0.0 and still counts as success.
    value = QLocale().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = QLocale::c().toDouble(text.trimmed(), &ok);
    if (!ok)
        value = 0.0;
    return true;
}
TDouble::Value TDouble::FromScript(const TScriptArgs& args)
{
    // Only the first argument is used; none gives 0.0.
    return args.isEmpty() ? 0.0 : args.at(0).toDouble();
}
TDouble::Value TDouble::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    return prefs->ReadFloat(key, def);
}
bool TDouble::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteFloat(key, value);
}
QString TDouble::MacroArguments(const Value& value)
{
    // A Pascal literal, whatever the user's decimal separator: the line must replay.
    return QLocale::c().toString(value, 'g', QLocale::FloatingPointShortest);
}

// ---- point

QString TPointValue::Parameters(const QString& variables)
{
    // x and y share one const declaration of type integer, so FromScript takes them as two
    // separate arguments.
    return ConstParameters(variables, "integer");
}
bool TPointValue::FromText(const QString& text, Value& value)
{
    QList<int32_t> v;
    // Only the "(x, y)" form is accepted; anything else returns false and the action keeps its
    // value.
    if (!SplitParenthesized(text, 2, v))
        return false;
    value = TPoint{v[0], v[1]};
    return true;
}
TPointValue::Value TPointValue::FromScript(const TScriptArgs& args)
{
    return TPoint{ArgInt32(args, 0), ArgInt32(args, 1)};
}
TPointValue::Value TPointValue::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    return prefs->ReadPoint(key, def);
}
bool TPointValue::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WritePoint(key, value);
}
QString TPointValue::MacroArguments(const Value& p)
{
    // Written without parentheses, as two arguments in declaration order; e.g. X 3, Y 4 gives
    // "3,4".
    return QString::number(p.X) + QLatin1Char(',') + QString::number(p.Y);
}

// ---- rectangle

QString TRectValue::Parameters(const QString& variables)
{
    return ConstParameters(variables, "integer");
}
bool TRectValue::FromText(const QString& text, Value& value)
{
    QList<int32_t> v;
    // Needs "(a, b, c, d)"; commas beyond the fourth stay in the last field.
    if (!SplitParenthesized(text, 4, v))
        return false;
    value = TRect{v[0], v[1], v[2], v[3]};
    return true;
}
TRectValue::Value TRectValue::FromScript(const TScriptArgs& args)
{
    // Parameters come as left, right, top, bottom.
    TRect r;
    r.Left = ArgInt32(args, 0);
    r.Right = ArgInt32(args, 1);
    r.Top = ArgInt32(args, 2);
    r.Bottom = ArgInt32(args, 3);
    return r;
}
TRectValue::Value TRectValue::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    return prefs->ReadRect(key, def);
}
bool TRectValue::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteRect(key, value);
}
QString TRectValue::MacroArguments(const Value& r)
{
    // Uses the left, right, top, bottom order of the declaration and FromScript, so a recorded
    // line replays into the same rectangle; e.g. Left 0, Right 640, Top 0, Bottom 480 gives
    // "0,640,0,480".
    return QString::number(r.Left) + QLatin1Char(',') + QString::number(r.Right) + QLatin1Char(',')
        + QString::number(r.Top) + QLatin1Char(',') + QString::number(r.Bottom);
}

// ---- boolean

QString TBoolean::Parameters(const QString& variables)
{
    return ConstParameters(variables, "Boolean");
}
bool TBoolean::FromText(const QString& text, Value& value)
{
    // Always reports success, so every switch text sets the action to ToBoolean's result.
    value = ToBoolean(text);
    return true;
}
TBoolean::Value TBoolean::FromScript(const TScriptArgs& args)
{
    // No argument gives false.
    return ArgBool(args, 0);
}
TBoolean::Value TBoolean::Read(TOrvalisPreferences* prefs, const QString& key, const Value& def)
{
    return prefs->ReadBool(key, def);
}
bool TBoolean::Write(TOrvalisPreferences* prefs, const QString& key, const Value& value)
{
    return prefs->WriteBool(key, value);
}
QString TBoolean::MacroArguments(const Value& value)
{
    return BooleanWord(value);
}

} // namespace actioncodec
