/*
 * Parses the tag markup in one pass (walk) into the displayed text and a list of tags, each pinned
 * to the displayed position where it ended. Render, Links and PlainText all start from that same
 * walk, so their positions agree. Render replays the tags in order, inserting the text between
 * them with the attributes in force at that point. It applies the alignments gathered from break
 * tags only once all blocks exist. Links pairs opening and closing link tags into position ranges,
 * HitTest looks a position up in that list, and no helper keeps state between calls.
 */
#include "uLinkMarkup.h"

#include <QBrush>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <algorithm>

namespace {

// Returned for the name APPWORKSPACE alongside clBtnFace, as a system colour reference rather than
// an RGB value.
constexpr TColor clAppWorkspace = clSystemColor | 12;

// The text between '<' and '>' exactly as written, with no case change or trimming; for a break
// tag the line break is already in the text when Pos is taken.
struct Tag {
    QString Text;
    int Pos = 0;  // displayed position when the tag ended (after its line break)
    bool IsBreak = false;
};

// Plain and Display differ only in line breaks: a CR, LF or CR LF in the text and each break tag
// become one '\n' in Display, so a Display index is a QTextDocument position, where each block
// boundary counts one.
struct Walked {
    QString Plain;    // CR LF per break
    QString Display;  // one '\n' per break: one character per document position
    QVector<Tag> Tags;
};

// Trims what the original trimmed: every character up to the blank.
QString trimControl(const QString& s)
{
    // Everything at or below U+0020 is cut from both ends, so tabs and other control characters go
    // as well as spaces; an all-blank string gives an empty one.
    qsizetype b = 0, e = s.size();
    while (b < e && s.at(b).unicode() <= 0x20)
        ++b;
    while (e > b && s.at(e - 1).unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

bool isBreakTag(const QString& text)
{
    const QString up = text.toUpper();
    // Tested on the raw tag text before any trimming: "br" and "BR center" break the line, while "
    // br" or "brx" do not, which matches the name splitTag gives Render.
    return up == QLatin1String("BR") || up.left(3) == QLatin1String("BR ");
}

// Builds Plain and Display side by side in one pass. Example: "a\r\n<b>b<br>c" gives Plain
// "a\r\nb\r\nc", Display "a\nb\nc", the tag "b" at 2 and the tag "br" at 4.
Walked walk(const QString& m)
{
    Walked w;
    w.Plain.reserve(m.size());
    w.Display.reserve(m.size());
    bool inTag = false;
    bool loneCR = false;  // the text's last character was a CR not yet followed by LF
    QString buf;
    const qsizetype n = m.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = m.at(i);
        if (!inTag) {
            if (c == QLatin1Char('<')) {
                inTag = true;
                buf.clear();
                continue;
            }
            w.Plain += c;
            if (c == QLatin1Char('\n') && loneCR) {
                // CR LF is one line break, even with tags between them.
            } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
                w.Display += QLatin1Char('\n');
            } else {
                w.Display += c;
            }
            // Any other visible character clears it, so "\rx\n" counts two breaks while "\r<b>\n"
            // counts one.
            loneCR = c == QLatin1Char('\r');
        } else if (c == QLatin1Char('>')) {
            inTag = false;
            Tag t;
            t.Text = buf;
            t.IsBreak = isBreakTag(buf);
            // The break is written before Pos is taken, so a break tag sits at the start of the
            // next line, not at the end of the line it closes.
            if (t.IsBreak) {
                w.Plain += QLatin1String("\r\n");
                w.Display += QLatin1Char('\n');
                loneCR = false;
            }
            t.Pos = int(w.Display.size());
            w.Tags.push_back(std::move(t));
        } else if (c == QLatin1Char('<')) {
            w.Plain += c;
            w.Display += c;
            loneCR = false;
        } else {
            buf += c;
        }
    }
    if (inTag) {
        // Applied like a tag at the end, but it never broke the line.
        Tag t;
        t.Text = buf;
        t.Pos = int(w.Display.size());
        w.Tags.push_back(std::move(t));
    }
    return w;
}

// Splits at the first space only: the name before it is trimmed and upper-cased, the rest is
// trimmed but keeps its case, and a tag with no space has an empty arg. Example: "color  Red "
// gives "COLOR" and "Red".
void splitTag(const QString& text, QString& name, QString& arg)
{
    const qsizetype sp = text.indexOf(QLatin1Char(' '));
    name = trimControl(sp < 0 ? text : text.left(sp)).toUpper();
    arg = sp < 0 ? QString() : trimControl(text.mid(sp + 1));
}

// Reads "$1F" and "0X1F" as hex and anything else as decimal, giving 0 when the digits don't
// parse; "0X" is matched in upper case only, which fits the upper-cased argument Render passes.
// Example: "12" gives 12, "$10" gives 16, "big" gives 0.
int toIntDef(const QString& s)
{
    bool ok = false;
    int v = 0;
    if (s.startsWith(QLatin1Char('$')))
        v = s.mid(1).toInt(&ok, 16);
    else if (s.startsWith(QLatin1String("0X")))
        v = s.mid(2).toInt(&ok, 16);
    else
        v = s.toInt(&ok, 10);
    return ok ? v : 0;
}

// The font size is the clamped DisplaySize, while the size as written travels in
// kMarkupSizeProperty, so a reader of the document can tell size 0 from size 1.
QTextCharFormat toFormat(const TMarkupAttributes& a)
{
    QTextCharFormat f;
    f.setFontFamilies(QStringList{a.FontName});
    f.setFontPointSize(LinkMarkup::DisplaySize(a.Size));
    f.setProperty(kMarkupSizeProperty, a.Size);
    f.setForeground(QBrush(ToQColor(a.Color)));
    f.setFontWeight(a.Bold ? QFont::Bold : QFont::Normal);
    f.setFontItalic(a.Italic);
    f.setFontUnderline(a.Underline);
    f.setFontStrikeOut(a.StrikeOut);
    return f;
}

// Displayed positions [Start, End) of the text a break tag closes, with the alignment its argument
// chose.
struct AlignRun {
    int Start, End;
    Qt::Alignment Align;
};

} // namespace

namespace LinkMarkup {

// Looks the upper-case name up in the fixed table, then in the two system colours; on an unknown
// name color is left untouched, so an unknown COLOR tag keeps the current colour.
bool ColorFromName(const QString& upperName, TColor& color)
{
    struct Named {
        const char* Name;
        uint32_t Rgb;
    };
    static const Named table[] = {
        {"RED", 0xFF0000},     {"GREEN", 0x008000},  {"YELLOW", 0xFFFF00},     {"BLUE", 0x0000FF},
        {"BLACK", 0x000000},   {"WHITE", 0xFFFFFF},  {"AQUA", 0x00FFFF},       {"DKGRAY", 0x808080},
        {"OLIVE", 0x808000},   {"PURPLE", 0x800080}, {"FUCHSIA", 0xFF00FF},    {"GRAY", 0x808080},
        {"LIME", 0x00FF00},    {"MAROON", 0x800000}, {"NAVY", 0x000080},       {"LTGRAY", 0xC0C0C0},
        {"MEDGRAY", 0xA0A0A4}, {"SILVER", 0xC0C0C0}, {"TEAL", 0x008080},       {"MONEYGREEN", 0xC0DCC0},
        {"CREAM", 0xFFFBF0},   {"SKYBLUE", 0xA6CAF0},
    };
    // Example: RED, 0xFF0000, is stored as 0x0000FF.
    for (const Named& n : table)
        if (upperName == QLatin1String(n.Name)) {
            // Stored as $00BBGGRR.
            color = TColor(((n.Rgb & 0xFF) << 16) | (n.Rgb & 0xFF00) | ((n.Rgb >> 16) & 0xFF));
            return true;
        }
    if (upperName == QLatin1String("BTNFACE")) {
        color = clBtnFace;
        return true;
    }
    if (upperName == QLatin1String("APPWORKSPACE")) {
        color = clAppWorkspace;
        return true;
    }
    return false;
}

// Example: a bad SIZE tag leaves size 0, shown at 1 point; 5000 is shown at 1638.
qreal DisplaySize(int size)
{
    // The widest range a rich edit accepts; beyond it layout only gets slow.
    return std::clamp(size, 1, 1638);
}

// Example: "a<b" becomes "a<<>b", which walk displays as "a<b" again; '>' needs no change, since
// outside a tag it is plain text.
QString Escape(const QString& text)
{
    QString s = text;
    s.replace(QLatin1Char('<'), QLatin1String("<<>"));
    return s;
}

// Plain keeps the text's own CR LF pairs and gives each break tag CR LF, so its length can differ
// from the count of displayed positions.
QString PlainText(const QString& markup)
{
    return walk(markup).Plain;
}

TMarkupAttributes Render(const QString& markup, const TMarkupDefaults& d, QTextDocument* doc)
{
    // Every rendering starts from the defaults, not from the attributes an earlier call left.
    const Walked w = walk(markup);
    TMarkupAttributes cur;
    cur.FontName = d.FontName;
    cur.Size = d.FontSize;
    cur.Color = d.FontColor;
    // The pair the link tags remember and restore.
    TColor savedColor = d.FontColor;
    bool savedB = false, savedI = false, savedU = false, savedS = false;

    // With undo off and the document cleared, each call replaces the content and leaves no undo
    // history.
    doc->setUndoRedoEnabled(false);
    doc->clear();
    QTextCursor cursor(doc);
    // The default alignment goes on the first block before any text; break tags override it per
    // paragraph afterwards.
    QTextBlockFormat bf;
    bf.setAlignment(d.Alignment);
    cursor.setBlockFormat(bf);

    QVector<AlignRun> aligns;
    // The displayed position up to which text has been inserted: the Pos of the last tag handled.
    int prev = 0;
    TMarkupAttributes formatOf;
    QTextCharFormat format = toFormat(cur);
    formatOf = cur;
    // Inserts Display from prev up to end with the current attributes, rebuilding the
    // QTextCharFormat only when they changed since the last run; an empty or backward range
    // inserts nothing.
    auto insertRun = [&](int end) {
        if (end <= prev)
            return;
        if (!(formatOf == cur)) {
            format = toFormat(cur);
            formatOf = cur;
        }
        // Each '\n' in the inserted text becomes a block boundary taking one position, so document
        // positions match those of walk.
        cursor.insertText(w.Display.mid(prev, end - prev), format);
    };

    for (const Tag& t : w.Tags) {
        // Text before the tag is written with the attributes in force before it, so a tag affects
        // only what follows.
        insertRun(t.Pos);
        QString name, arg;
        splitTag(t.Text, name, arg);
        // Arguments are compared and used upper-cased, so COLOR, SIZE, FONT and BR values ignore
        // case and a FONT name is stored in upper case.
        const QString up = arg.toUpper();
        if (name == QLatin1String("B")) cur.Bold = true;
        else if (name == QLatin1String("/B")) cur.Bold = false;
        else if (name == QLatin1String("I")) cur.Italic = true;
        else if (name == QLatin1String("/I")) cur.Italic = false;
        else if (name == QLatin1String("U")) cur.Underline = true;
        else if (name == QLatin1String("/U")) cur.Underline = false;
        else if (name == QLatin1String("S")) cur.StrikeOut = true;
        else if (name == QLatin1String("/S")) cur.StrikeOut = false;
        else if (name == QLatin1String("COLOR")) ColorFromName(up, cur.Color);
        else if (name == QLatin1String("/COLOR")) cur.Color = d.FontColor;
        else if (name == QLatin1String("URL") || name == QLatin1String("MAIL") || name == QLatin1String("LINK")) {
            // A single saved set: a second link opening before a closing overwrites what the first
            // saved. The link forces underline and its kind's colour, while bold, italic and
            // strike-out carry on into the link text.
            savedColor = cur.Color;
            savedB = cur.Bold, savedI = cur.Italic, savedU = cur.Underline, savedS = cur.StrikeOut;
            cur.Color = name == QLatin1String("URL") ? d.UrlColor : name == QLatin1String("MAIL") ? d.MailColor : d.LinkColor;
            cur.Underline = true;
        } else if (name == QLatin1String("/URL") || name == QLatin1String("/MAIL") || name == QLatin1String("/LINK")) {
            // Restores the colour and all four flags, so any B, I, U, S or COLOR change inside the
            // link is undone as well.
            cur.Color = savedColor;
            cur.Bold = savedB, cur.Italic = savedI, cur.Underline = savedU, cur.StrikeOut = savedS;
        } else if (name == QLatin1String("SIZE")) cur.Size = toIntDef(up);
        else if (name == QLatin1String("/SIZE")) cur.Size = d.FontSize;
        else if (name == QLatin1String("FONT")) cur.FontName = up;
        else if (name == QLatin1String("/FONT")) cur.FontName = d.FontName;
        else if (name == QLatin1String("BR")) {
            // An argument other than LEFT, RIGHT or CENTER, or none at all, gives the default
            // alignment.
            Qt::Alignment a = d.Alignment;
            if (up == QLatin1String("LEFT")) a = Qt::AlignLeft;
            else if (up == QLatin1String("RIGHT")) a = Qt::AlignRight;
            else if (up == QLatin1String("CENTER")) a = Qt::AlignHCenter;
            // The paragraphs of the run just given, the one this break closes.
            aligns.push_back({prev, t.Pos, a});
        }
        prev = t.Pos;
    }
    // The text after the last tag, or all of it when there are no tags.
    insertRun(int(w.Display.size()));

    // Each run covers the blocks from the one holding Start to the one holding End - 1, the
    // break's own '\n'. Example: "ab<br center>cd" displays "ab\ncd" with the run {0, 3};
    // positions 0 and 2 lie in the first block, so only "ab" is centred.
    for (const AlignRun& r : aligns) {
        QTextBlock b = doc->findBlock(r.Start);
        // For an empty run End - 1 falls before Start; the max keeps last at Start's block.
        const QTextBlock last = doc->findBlock(std::max(r.Start, r.End - 1));
        for (; b.isValid(); b = b.next()) {
            QTextCursor c(b);
            QTextBlockFormat f = b.blockFormat();
            f.setAlignment(r.Align);
            c.setBlockFormat(f);
            if (b == last)
                break;
        }
    }
    return cur;
}

// One link is open at a time: each opening tag replaces it, and a closing tag of the same kind
// records it from the opening tag's Pos to its own, while a closing tag of another kind is
// ignored. Example: "<url x>ab</url>" gives one Url link {0, 2, "x"}, and the target keeps its
// written case.
QVector<TMarkupLink> Links(const QString& markup)
{
    const Walked w = walk(markup);
    QVector<TMarkupLink> links;
    TMarkupLink open;
    for (const Tag& t : w.Tags) {
        QString name, arg;
        splitTag(t.Text, name, arg);
        TLinkKind opens = TLinkKind::None, closes = TLinkKind::None;
        if (name == QLatin1String("URL")) opens = TLinkKind::Url;
        else if (name == QLatin1String("MAIL")) opens = TLinkKind::Mail;
        else if (name == QLatin1String("LINK")) opens = TLinkKind::Custom;
        else if (name == QLatin1String("/URL")) closes = TLinkKind::Url;
        else if (name == QLatin1String("/MAIL")) closes = TLinkKind::Mail;
        else if (name == QLatin1String("/LINK")) closes = TLinkKind::Custom;
        if (opens != TLinkKind::None) {
            open.Start = t.Pos;
            open.Target = arg;
            open.Kind = opens;
        } else if (closes != TLinkKind::None && closes == open.Kind) {
            TMarkupLink l = open;
            l.End = t.Pos;
            links.push_back(l);
        }
    }
    return links;
}

// Ranges are half-open, so the position just after a link is outside it; among overlapping links
// the earliest in the list wins, and on a miss target is cleared.
TLinkKind HitTest(const QVector<TMarkupLink>& links, int p, QString& target)
{
    for (const TMarkupLink& l : links)
        if (l.Start <= p && p < l.End) {
            target = l.Target;
            return l.Kind;
        }
    target.clear();
    return TLinkKind::None;
}

} // namespace LinkMarkup
