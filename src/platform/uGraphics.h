#pragma once
// Value types kept in the program's own encodings: colours as $00BBGGRR (system
// colours with the high byte $FF), fonts, points and rectangles. Converted to Qt types
// only at the edge.
#include <QColor>
#include <QFont>
#include <QString>
#include <cstdint>

using TColor = int32_t;

constexpr TColor clSystemColor = static_cast<TColor>(0xFF000000);
constexpr TColor clBlack = 0x000000, clMaroon = 0x000080, clGreen = 0x008000, clOlive = 0x008080,
                 clNavy = 0x800000, clPurple = 0x800080, clTeal = 0x808000, clGray = 0x808080,
                 clSilver = 0xC0C0C0, clRed = 0x0000FF, clLime = 0x00FF00, clYellow = 0x00FFFF,
                 clBlue = 0xFF0000, clFuchsia = 0xFF00FF, clAqua = 0xFFFF00, clWhite = 0xFFFFFF,
                 clNone = 0x1FFFFFFF, clDefault = 0x20000000;
constexpr TColor clBtnFace = clSystemColor | 15, clWindow = clSystemColor | 5,
                 clWindowText = clSystemColor | 8, clInfoBk = clSystemColor | 24,
                 clInfoText = clSystemColor | 23, clHighlight = clSystemColor | 13,
                 clHighlightText = clSystemColor | 14, clBtnText = clSystemColor | 18,
                 clGrayText = clSystemColor | 17, clBtnShadow = clSystemColor | 16,
                 clBtnHighlight = clSystemColor | 20;

// Looks a name of the platform colour table up ("clRed", case-insensitive).
bool IdentToColor(const QString& name, TColor& color);
QString ColorToIdent(TColor color);  // "clRed", or "" when the colour has no name
// A colour name, a decimal number or a "$"-prefixed hexadecimal number.
bool StringToColor(const QString& text, TColor& color);
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& c);

struct TPoint {
    int32_t X = 0, Y = 0;
    friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TRect {
    int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    friend bool operator==(const TRect&, const TRect&) = default;
};

struct TFont {
    QString Name = QStringLiteral("Tahoma");
    int32_t Size = 8;  // points
    TColor Color = clWindowText;
    int32_t Charset = 1;  // DEFAULT_CHARSET
    int32_t Pitch = 0;    // fpDefault
    int32_t PixelsPerInch = 96;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    friend bool operator==(const TFont&, const TFont&) = default;

    void ClearStyle() { Bold = Italic = Underline = StrikeOut = false; }
    QFont ToQFont() const;
};
