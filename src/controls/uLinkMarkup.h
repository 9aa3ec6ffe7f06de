#pragma once
// The small tag language of TLinkEdit: "<b>bold</b>, <color red>red</color>, <br center>,
// <url www.example.org>link</url>". Walking the markup gives the displayed text, the
// runs of attributes (written into a QTextDocument) and the link positions. Positions
// count the displayed text: one per character, one per line break.
#include "platform/uGraphics.h"

#include <QString>
#include <QVector>
#include <Qt>

class QTextDocument;

enum class TLinkKind { None, Url, Mail, Custom };

// The attributes a tag changes while rendering.
struct TMarkupAttributes {
    QString FontName;
    int Size = 0;  // points, as the markup gave it (0 for a bad "SIZE")
    TColor Color = clWindowText;
    bool Bold = false, Italic = false, Underline = false, StrikeOut = false;
    friend bool operator==(const TMarkupAttributes&, const TMarkupAttributes&) = default;
};

// What closing tags return to, and the link colours.
struct TMarkupDefaults {
    QString FontName = QStringLiteral("Tahoma");
    int FontSize = 8;
    TColor FontColor = clWindowText;
    Qt::Alignment Alignment = Qt::AlignLeft;
    TColor UrlColor = clNavy;
    TColor MailColor = clNavy;
    TColor LinkColor = clNavy;
};

struct TMarkupLink {
    int Start = 0;  // first displayed position of the link text
    int End = 0;    // one past its last
    QString Target;
    TLinkKind Kind = TLinkKind::None;
};

// QTextCharFormat property holding TMarkupAttributes::Size as written (the font size
// of the run is that value kept inside what a font can show).
constexpr int kMarkupSizeProperty = 0x100000 + 1;  // QTextFormat::UserProperty + 1

namespace LinkMarkup {

// The displayed text: tags removed, a line break tag giving CR LF.
QString PlainText(const QString& markup);

// Text from outside (file names, paths, tag values) made to show as it stands inside
// markup. The language has no escape character, but a '<' met inside a tag is shown
// as a character: "<<>" is an empty tag that shows one '<' and does nothing else.
QString Escape(const QString& text);

// Replaces the document's content with the rendered markup. Returns the attributes
// left by the last tag.
TMarkupAttributes Render(const QString& markup, const TMarkupDefaults& defaults, QTextDocument* doc);

// Every closed link, in the order of their closing tags.
QVector<TMarkupLink> Links(const QString& markup);

// The link holding displayed position p (the first one closed), or None.
TLinkKind HitTest(const QVector<TMarkupLink>& links, int p, QString& target);

// A colour name of the "COLOR" tag (upper case); false when unknown.
bool ColorFromName(const QString& upperName, TColor& color);

// Size in points a document can show for a markup size.
qreal DisplaySize(int size);

} // namespace LinkMarkup
