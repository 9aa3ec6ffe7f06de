/*
 * Converts between the program's $00BBGGRR colour encoding and Qt colours, and between colour
 * names, numbers and TColor values. Named colours come from kColors, which is searched linearly in
 * both directions. StringToColor tries a name before parsing a number. ToQColor maps system
 * colours through the application palette as it is at the time of the call. TFont::ToQFont builds
 * a QFont from the stored name, size and style flags.
 */
#include "uGraphics.h"

#include <QGuiApplication>
#include <QPalette>
#include <array>
#include <utility>

namespace {

// One row of the name table: the identifier as text and its TColor value.
struct NamedColor {
    const char* name;
    TColor value;
};

// The platform's colour name table, in its own order.
constexpr std::array<NamedColor, 52> kColors{{
    {"clBlack", clBlack}, {"clMaroon", clMaroon}, {"clGreen", clGreen}, {"clOlive", clOlive},
    {"clNavy", clNavy}, {"clPurple", clPurple}, {"clTeal", clTeal}, {"clGray", clGray},
    {"clSilver", clSilver}, {"clRed", clRed}, {"clLime", clLime}, {"clYellow", clYellow},
    {"clBlue", clBlue}, {"clFuchsia", clFuchsia}, {"clAqua", clAqua}, {"clWhite", clWhite},
    {"clMoneyGreen", 0xC0DCC0}, {"clSkyBlue", 0xF0CAA6}, {"clCream", 0xF0FBFF},
    {"clMedGray", 0xA4A0A0},
    {"clActiveBorder", clSystemColor | 10}, {"clActiveCaption", clSystemColor | 2},
    {"clAppWorkSpace", clSystemColor | 12}, {"clBackground", clSystemColor | 1},
    {"clBtnFace", clBtnFace}, {"clBtnHighlight", clBtnHighlight}, {"clBtnShadow", clBtnShadow},
    {"clBtnText", clBtnText}, {"clCaptionText", clSystemColor | 9},
    {"clDefault", clDefault}, {"clGradientActiveCaption", clSystemColor | 27},
    {"clGradientInactiveCaption", clSystemColor | 28}, {"clGrayText", clGrayText},
    {"clHighlight", clHighlight}, {"clHighlightText", clHighlightText},
    {"clHotLight", clSystemColor | 26}, {"clInactiveBorder", clSystemColor | 11},
    {"clInactiveCaption", clSystemColor | 3}, {"clInactiveCaptionText", clSystemColor | 19},
    {"clInfoBk", clInfoBk}, {"clInfoText", clInfoText}, {"clMenu", clSystemColor | 4},
    {"clMenuBar", clSystemColor | 30}, {"clMenuHighlight", clSystemColor | 29},
    {"clMenuText", clSystemColor | 7}, {"clNone", clNone}, {"clScrollBar", clSystemColor | 0},
    {"cl3DDkShadow", clSystemColor | 21}, {"cl3DLight", clSystemColor | 22},
    {"clWindow", clWindow}, {"clWindowFrame", clSystemColor | 6}, {"clWindowText", clWindowText},
}};

QColor systemColor(int index)
{
    // The palette is read on every call, so a palette change shows up immediately.
    const QPalette pal = QGuiApplication::palette();
    switch (index) {
    case 5: return pal.color(QPalette::Base);
    case 8: case 7: return pal.color(QPalette::Text);
    case 13: case 29: return pal.color(QPalette::Highlight);
    case 14: return pal.color(QPalette::HighlightedText);
    case 16: case 21: return pal.color(QPalette::Dark);
    case 17: return pal.color(QPalette::PlaceholderText);
    case 18: return pal.color(QPalette::ButtonText);
    case 20: case 22: return pal.color(QPalette::Light);
    case 23: return pal.color(QPalette::ToolTipText);
    case 24: return pal.color(QPalette::ToolTipBase);
    // Any index without its own case, for example 15 (clBtnFace), falls back to the Button colour.
    default: return pal.color(QPalette::Button);
    }
}

} // namespace

bool IdentToColor(const QString& name, TColor& color)
{
    for (const auto& c : kColors) {
        // The comparison ignores case, and the first matching row wins.
        if (name.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            color = c.value;
            return true;
        }
    }
    return false;
}

QString ColorToIdent(TColor color)
{
    // The first row with an equal value wins; a value absent from the table gives an empty string.
    for (const auto& c : kColors)
        if (c.value == color)
            return QString::fromLatin1(c.name);
    return {};
}

bool StringToColor(const QString& text, TColor& color)
{
    const QString t = text.trimmed();
    if (IdentToColor(t, color))
        return true;
    bool ok = false;
    qint64 v = 0;
    // "$FF" and "0xFF" are read as hexadecimal; anything else is read as decimal.
    if (t.startsWith('$'))
        v = t.mid(1).toLongLong(&ok, 16);
    else if (t.startsWith(QLatin1String("0x"), Qt::CaseInsensitive))
        v = t.mid(2).toLongLong(&ok, 16);
    else
        v = t.toLongLong(&ok, 10);
    // Both signed and unsigned spellings of a 32-bit value are accepted, so "$FF000005" and
    // "-16777211" both give clWindow; anything outside -2147483648..4294967295 is rejected.
    if (!ok || v < INT32_MIN || v > UINT32_MAX)
        return false;
    color = static_cast<TColor>(static_cast<uint32_t>(v));
    return true;
}

QColor ToQColor(TColor color)
{
    // A high byte of $FF marks a system colour, whose low byte picks the palette role; clWindow
    // ($FF000005) gives index 5, which is Base.
    if ((static_cast<uint32_t>(color) & 0xFF000000u) == 0xFF000000u)
        return systemColor(color & 0xFF);
    if (color == clNone)
        return QColor(Qt::transparent);
    // clDefault takes the same palette role as clWindow.
    if (color == clDefault)
        return systemColor(5);
    const uint32_t c = static_cast<uint32_t>(color);
    // The low byte is red, the next is green and the third is blue; 0x0080FF gives red 255, green
    // 128, blue 0. Any other high byte is ignored.
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromQColor(const QColor& c)
{
    // Alpha is dropped, and the high byte is always 0, so the result is never a system colour.
    return static_cast<TColor>(c.red() | (c.green() << 8) | (c.blue() << 16));
}

QFont TFont::ToQFont() const
{
    QFont f(Name);
    // A size of zero or less becomes 8 points.
    f.setPointSize(Size > 0 ? Size : 8);
    f.setBold(Bold);
    f.setItalic(Italic);
    f.setUnderline(Underline);
    f.setStrikeOut(StrikeOut);
    return f;
}
