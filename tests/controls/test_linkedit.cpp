// The markup text control, checked on its document: displayed text, runs of
// attributes, paragraph alignment and link positions.
#include "controls/uLinkEdit.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QRandomGenerator>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

namespace {

// Format of the displayed character at position pos.
QTextCharFormat formatAt(QTextDocument* doc, int pos)
{
    // A cursor's charFormat is that of the character before its position, so the cursor goes one
    // past pos.
    QTextCursor c(doc);
    c.setPosition(pos + 1);
    return c.charFormat();
}

QColor colorAt(QTextDocument* doc, int pos)
{
    return formatAt(doc, pos).foreground().color();
}

Qt::Alignment alignOfBlock(QTextDocument* doc, int n)
{
    // Only the horizontal flags are kept, so vertical alignment never affects a comparison.
    return doc->findBlockByNumber(n).blockFormat().alignment() & Qt::AlignHorizontal_Mask;
}

// The fixture font, DejaVu Sans at 10 points in maroon, is what text outside any tag shows and
// what closing tags return to; the size gives room for the hit tests.
class LinkEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        TFont f;
        f.Name = "DejaVu Sans";
        f.Size = 10;
        f.Color = clMaroon;
        edit.SetFont(f);
        edit.resize(500, 300);
    }
    QTextDocument* doc() { return edit.document(); }
    TLinkEdit edit;
};

} // namespace

TEST_F(LinkEditTest, PlainTextOfMarkup)
{
    // PlainText keeps CR LF for each break, while the document holds a paragraph separator that
    // toPlainText shows as one LF; RichText returns the markup unchanged. An unterminated tag
    // swallows the rest of the text, unknown tags and <> vanish, and a lone > is plain text.
    struct Case {
        const char* markup;
        const char* plain;  // with the CR LF of breaks
    } cases[] = {
        {"<b>Gras</b> normal", "Gras normal"},
        {"Titre<br center>suite", "Titre\r\nsuite"},
        {"a<BR>b<Br left>c<br>", "a\r\nb\r\nc\r\n"},
        {"x<brcenter>y<br\tx>z< br>w", "xyzw"},  // only "BR" or "BR " starts a break
        {"a<b<c>d", "a<d"},                        // "<" inside a tag is text
        {"avant<b jamais fermé", "avant"},
        {"<unknown tag>texte<>", "texte"},
        {"ligne\r\nsuivante", "ligne\r\nsuivante"},
        {"é > à", "é > à"},
        {"", ""},
    };
    for (const Case& c : cases) {
        edit.SetRichText(QString::fromUtf8(c.markup));
        EXPECT_EQ(edit.PlainText(), QString::fromUtf8(c.plain)) << c.markup;
        QString shown = QString::fromUtf8(c.plain);
        shown.replace("\r\n", "\n");
        EXPECT_EQ(doc()->toPlainText(), shown) << c.markup;
        EXPECT_EQ(edit.RichText(), QString::fromUtf8(c.markup));
    }
}

TEST_F(LinkEditTest, RunsOfStyleColourAndSize)
{
    // Colour names match in any case; an unknown name leaves the colour as it was; a single
    // </color> returns to the font colour even after two colour tags. </i> before </u> closes the
    // italic while the underline stays open.
    edit.SetRichText("<b>Gras</b> puis <i>ita<u>lique</i></u>"
                     "<color Navy>n</color><COLOR NAVY>N</color>d"
                     "<color nosuch>m</color><color red>r<color bad>r</color>"
                     "<size 20>G</size>s<size douze>z</size><size 99999999>h</size>"
                     "<font Courier>c</font>f<s>x</s>");
    const QString t = doc()->toPlainText();
    // Looks up where a piece starts in the displayed text, plus an offset; each piece occurs once.
    auto at = [&](const char* piece, int offset = 0) { return int(t.indexOf(QString::fromUtf8(piece))) + offset; };

    EXPECT_EQ(formatAt(doc(), at("Gras")).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc(), at("Gras", 3)).fontWeight(), QFont::Bold);
    EXPECT_EQ(formatAt(doc(), at(" puis")).fontWeight(), QFont::Normal);
    EXPECT_TRUE(formatAt(doc(), at("ita")).fontItalic());
    EXPECT_FALSE(formatAt(doc(), at("ita")).fontUnderline());
    EXPECT_TRUE(formatAt(doc(), at("lique")).fontUnderline());
    EXPECT_TRUE(formatAt(doc(), at("lique")).fontItalic());

    const QColor navy(0x00, 0x00, 0x80), maroon(0x80, 0, 0), red(0xFF, 0, 0);
    EXPECT_EQ(colorAt(doc(), at("nNd")), navy);
    EXPECT_EQ(colorAt(doc(), at("nNd", 1)), navy);
    EXPECT_EQ(colorAt(doc(), at("nNd", 2)), maroon);  // the control's font colour
    EXPECT_EQ(colorAt(doc(), at("mr")), maroon);       // unknown name: unchanged
    EXPECT_EQ(colorAt(doc(), at("mr", 1)), red);
    EXPECT_EQ(colorAt(doc(), at("rrG")), red);
    EXPECT_EQ(colorAt(doc(), at("rrG", 1)), red);

    // kMarkupSizeProperty keeps the size as written, while the point size actually used is
    // bounded: "douze" is stored as 0 and drawn at 1 point, and 99999999 is stored as written but
    // drawn at no more than 1638.
    auto size = [&](int pos) { return formatAt(doc(), pos).property(kMarkupSizeProperty).toInt(); };
    EXPECT_EQ(size(at("Gs")), 20);
    EXPECT_EQ(formatAt(doc(), at("Gs")).fontPointSize(), 20);
    EXPECT_EQ(size(at("Gs", 1)), 10);
    EXPECT_EQ(size(at("zh")), 0);  // a bad size is 0
    EXPECT_EQ(formatAt(doc(), at("zh")).fontPointSize(), 1);
    EXPECT_EQ(size(at("zh", 1)), 99999999);
    EXPECT_LE(formatAt(doc(), at("zh", 1)).fontPointSize(), 1638);

    // The font name is upper-cased; after </font> the control's own family returns.
    EXPECT_EQ(formatAt(doc(), at("cf")).fontFamilies().toStringList(), QStringList{"COURIER"});
    EXPECT_EQ(formatAt(doc(), at("cf", 1)).fontFamilies().toStringList(), QStringList{"DejaVu Sans"});
    EXPECT_TRUE(formatAt(doc(), at("cfx", 2)).fontStrikeOut());

    // The attributes after the last tag are kept.
    EXPECT_FALSE(edit.CurrentAttributes().StrikeOut);
    EXPECT_EQ(edit.CurrentAttributes().Color, clMaroon);
    EXPECT_EQ(colorAt(doc(), at("rrG", 2)), maroon);
}

TEST_F(LinkEditTest, LineBreaksAlignTheParagraphTheyClose)
{
    // Each BR ends a paragraph, and its argument, in any case, aligns the paragraph it closes. A
    // plain BR, an unknown argument and the last paragraph take the control's alignment; five
    // breaks give six blocks.
    edit.SetAlignment(Qt::AlignRight);
    edit.SetRichText("<b>Titre</b><br center>corps<br>fin<br left>gauche<br RIGHT>x<br bad>y");
    ASSERT_EQ(doc()->blockCount(), 6);
    EXPECT_EQ(doc()->findBlockByNumber(0).text(), "Titre");
    EXPECT_EQ(alignOfBlock(doc(), 0), Qt::AlignHCenter);
    EXPECT_EQ(alignOfBlock(doc(), 1), Qt::AlignRight);  // plain "BR": the control's alignment
    EXPECT_EQ(alignOfBlock(doc(), 2), Qt::AlignLeft);
    EXPECT_EQ(alignOfBlock(doc(), 3), Qt::AlignRight);
    EXPECT_EQ(alignOfBlock(doc(), 4), Qt::AlignRight);  // unknown argument
    EXPECT_EQ(alignOfBlock(doc(), 5), Qt::AlignRight);  // no break after it: default

    // An unterminated break tag is applied at the end: it aligns the last paragraph
    // without breaking the line.
    edit.SetAlignment(Qt::AlignLeft);
    // The trailing "<br center" has no closing >, yet it still centres "deux" without adding a
    // third block.
    edit.SetRichText("un<br>deux<br center");
    ASSERT_EQ(doc()->blockCount(), 2);
    EXPECT_EQ(alignOfBlock(doc(), 0), Qt::AlignLeft);
    EXPECT_EQ(alignOfBlock(doc(), 1), Qt::AlignHCenter);
}

TEST_F(LinkEditTest, LinkColoursAndPositions)
{
    // Each link kind has its own colour. A link is underlined and keeps the italic around it;
    // after its closing tag colour and underline go back to what they were before it.
    edit.SetUrlColor(clRed);
    edit.SetMailColor(clGreen);
    edit.SetLinkColor(clBlue);
    edit.SetRichText("Voir <i><url www.Orvalis.FR>le site</url></i><br>"
                     "<mail moi@orvalis.fr>écrire</mail> ou <Link retour> ALT+BackSpace</Link>"
                     " <url a>x</mail> fin");
    const QString t = doc()->toPlainText();
    const int site = int(t.indexOf("le site"));
    const int mail = int(t.indexOf(QString::fromUtf8("écrire")));
    const int back = int(t.indexOf(" ALT+BackSpace"));

    EXPECT_EQ(colorAt(doc(), site), QColor(Qt::red));
    EXPECT_TRUE(formatAt(doc(), site).fontUnderline());
    EXPECT_TRUE(formatAt(doc(), site).fontItalic());
    EXPECT_EQ(colorAt(doc(), mail), QColor(0, 0x80, 0));
    EXPECT_EQ(colorAt(doc(), back), QColor(Qt::blue));
    // After the closing tag: colour and style as before the link.
    EXPECT_FALSE(formatAt(doc(), back + 14).fontUnderline());
    // " ALT+BackSpace" is 14 characters, so back + 14 is the first character after the custom
    // link.
    EXPECT_EQ(colorAt(doc(), back + 14), QColor(0x80, 0, 0));

    // The URL link covers the seven characters of "le site", site + 6 being the last and site + 7
    // the line break. A link closed by a tag of another kind makes no link at all.
    struct Hit {
        int pos;
        TLinkKind kind;
        const char* target;
    } hits[] = {
        {site - 1, TLinkKind::None, ""},
        {site, TLinkKind::Url, "www.Orvalis.FR"},
        {site + 6, TLinkKind::Url, "www.Orvalis.FR"},
        {site + 7, TLinkKind::None, ""},  // the line break
        {mail, TLinkKind::Mail, "moi@orvalis.fr"},
        {back, TLinkKind::Custom, "retour"},
        {back + 13, TLinkKind::Custom, "retour"},
        {back + 14, TLinkKind::None, ""},
        {int(t.indexOf(" fin")) - 1, TLinkKind::None, ""},  // closed by the wrong kind
    };
    for (const Hit& h : hits) {
        QString target;
        EXPECT_EQ(edit.LinkAt(h.pos, target), h.kind) << h.pos;
        EXPECT_EQ(target, QString::fromUtf8(h.target)) << h.pos;
    }
}

TEST_F(LinkEditTest, LinksBeyond65535Characters)
{
    // 70000 is the bold x and 70001 is the first character of "loin". A position 65536 further on
    // finds no link, so positions are not cut down to 16 bits.
    const QString filler = QString("abcdefghij").repeated(7000);  // 70 000 characters
    edit.SetRichText(filler + "<b>x</b><url https://exemple.fr/loin>loin</url>");
    QString target;
    EXPECT_EQ(edit.LinkAt(70001, target), TLinkKind::Url);
    EXPECT_EQ(target, "https://exemple.fr/loin");
    EXPECT_EQ(edit.LinkAt(70000, target), TLinkKind::None);
    EXPECT_EQ(edit.LinkAt(70001 + 65536, target), TLinkKind::None);
}

TEST_F(LinkEditTest, HoverAndClickOverLinks)
{
    edit.SetRichText("<size 14>Aller sur <url www.Orvalis.FR>le site web</url> ou "
                     "<mail moi@orvalis.fr?subject=Ça va ?&body=1+1=2>écrire</mail> "
                     "<Link retour>retour</Link></size>");
    edit.show();
    QStringList events;
    QList<QUrl> opened;
    // The opener only records the URL and reports success, so nothing outside the test opens.
    edit.UrlOpener = [&](const QUrl& u) {
        opened << u;
        return true;
    };
    edit.OnUrlHint = [&](const QString& link, QString& hint) {
        events << "hint " + link;
        hint = "Ouvrir " + link;
    };
    edit.OnCustomLinkClick = [&](const QString& link) { events << "custom " + link; };

    const QString t = doc()->toPlainText();
    // Aims two pixels inside the cursor rectangle at pos, at half its height, which lands on the
    // character that starts at pos.
    auto pointOf = [&](int pos) {
        QTextCursor c(doc());
        c.setPosition(pos);
        const QRect r = edit.cursorRect(c);
        return QPoint(r.left() + 2, r.center().y());
    };
    // A move carries no buttons, a press has the left button held, and a release names the left
    // button with none held.
    auto send = [&](QEvent::Type type, const QPoint& p) {
        const bool move = type == QEvent::MouseMove;
        QMouseEvent e(type, QPointF(p), QPointF(edit.viewport()->mapToGlobal(p)), move ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit.viewport(), &e);
    };

    const int site = int(t.indexOf("le site"));
    // CharFromPoint maps the aimed point back to the same position, confirming that pointOf hits
    // its character.
    EXPECT_EQ(edit.CharFromPoint(pointOf(site + 3)), site + 3);
    send(QEvent::MouseMove, pointOf(site + 3));
    // Hovering calls OnUrlHint with the target; the hint it returns becomes the tooltip, and the
    // cursor turns into a hand.
    EXPECT_EQ(events, QStringList{"hint www.Orvalis.FR"});
    EXPECT_EQ(edit.toolTip(), "Ouvrir www.Orvalis.FR");
    EXPECT_EQ(edit.viewport()->cursor().shape(), Qt::PointingHandCursor);

    send(QEvent::MouseMove, pointOf(1));
    EXPECT_TRUE(edit.toolTip().isEmpty());
    EXPECT_NE(edit.viewport()->cursor().shape(), Qt::PointingHandCursor);

    // Without a click handler, URL and MAIL links open through the opener.
    send(QEvent::MouseButtonPress, pointOf(site + 3));
    send(QEvent::MouseButtonRelease, pointOf(site + 3));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0], QUrl("http://www.Orvalis.FR"));

    const int mail = int(t.indexOf(QString::fromUtf8("écrire")));
    send(QEvent::MouseButtonPress, pointOf(mail + 1));
    send(QEvent::MouseButtonRelease, pointOf(mail + 1));
    ASSERT_EQ(opened.size(), 2);
    // A mail target becomes a mailto URL whose query is percent-encoded: the space, ?, + and = as
    // well as the UTF-8 of the accented letter.
    EXPECT_EQ(opened[1].toEncoded(), QByteArray("mailto:moi@orvalis.fr?subject=%C3%87a%20va%20%3F&body=1%2B1%3D2"));

    const int back = int(t.lastIndexOf("retour"));
    send(QEvent::MouseButtonPress, pointOf(back + 2));
    send(QEvent::MouseButtonRelease, pointOf(back + 2));
    // A custom link goes to OnCustomLinkClick with its target.
    EXPECT_EQ(events.last(), "custom retour");

    // With UseInternalCursor the hand shows over any link, and the arrow elsewhere.
    edit.UseInternalCursor = true;
    send(QEvent::MouseMove, pointOf(mail + 1));
    EXPECT_EQ(edit.viewport()->cursor().shape(), Qt::PointingHandCursor);
    send(QEvent::MouseMove, pointOf(1));
    EXPECT_EQ(edit.viewport()->cursor().shape(), Qt::ArrowCursor);
}

TEST_F(LinkEditTest, EnabledStateSurvivesRendering)
{
    // Building the document must leave the enabled state as it was, either way.
    edit.setEnabled(false);
    edit.SetRichText("<b>x</b>");
    EXPECT_FALSE(edit.isEnabled());
    edit.setEnabled(true);
    edit.SetRichText("<b>x</b>");
    EXPECT_TRUE(edit.isEnabled());
}

TEST_F(LinkEditTest, RandomMarkupKeepsTextRunsAndLinksConsistent)
{
    // Pieces that combine into unterminated tags, stray closings, nested links, breaks.
    static const char* pieces[] = {"<", ">", "b", "/", "BR", "br ", "center", "url ", "URL", "mail",
                                   "link", " ", "x", "é", "\r", "\n", "size ", "9999999999", "-3",
                                   "color ", "red", "font", "<<", ">>", "</url>", "<link a>", "</link>"};
    // The fixed seed makes any failing markup repeatable; each of the 300 rounds joins up to 59
    // pieces.
    QRandomGenerator rng(1234);
    for (int round = 0; round < 300; ++round) {
        QString m;
        const int n = int(rng.bounded(60));
        for (int i = 0; i < n; ++i)
            m += QString::fromUtf8(pieces[rng.bounded(int(std::size(pieces)))]);
        edit.SetRichText(m);
        QString plain = edit.PlainText();
        // A lone CR or LF, like CR LF, becomes a single paragraph break in the document.
        plain.replace("\r\n", "\n").replace('\r', '\n');
        ASSERT_EQ(doc()->toPlainText(), plain) << m.toStdString();
        // Every link range lies inside the plain text, however broken the markup.
        for (const TMarkupLink& l : edit.Links()) {
            ASSERT_LE(0, l.Start);
            ASSERT_LE(l.End, plain.size());
        }
    }
}

// Names and paths from outside, escaped, show as they stand: no tag of theirs changes
// the text, its attributes or its links.
TEST_F(LinkEditTest, EscapedNamesShowLiterally)
{
    // Names with tags, lone or doubled brackets, an unterminated tag, entity text and non-Latin
    // letters.
    const char* const names[] = {
        "<url>lien & co.mp4",   "<color red><size 30>gros.mp4", "<b>gras</b>.mp4", "<br center>saut.mp4",
        "<link retour>x</link>", "a<<b>>c.mp4",                  "fin ouverte <",   "<",
        "<<>",                  "> et >> seuls",                "&lt;b&gt;.mp4",   "été 日本 <i>.mp4",
    };
    for (const char* n : names) {
        const QString name = QString::fromUtf8(n);
        SCOPED_TRACE(n);
        // Escaped text inside bold keeps every character bold, maroon, 10 points and not
        // underlined; it makes no links and no extra paragraph, and the entity text stays as
        // written.
        edit.SetRichText("<b>" + LinkMarkup::Escape(name) + "</b> fin");
        EXPECT_EQ(edit.PlainText(), name + " fin");
        EXPECT_EQ(edit.toPlainText(), name + " fin");
        EXPECT_TRUE(edit.Links().isEmpty());
        for (int i = 0; i < name.size(); ++i) {
            const QTextCharFormat f = formatAt(doc(), i);
            ASSERT_EQ(f.fontWeight(), QFont::Bold) << i;
            ASSERT_EQ(f.foreground().color(), ToQColor(clMaroon)) << i;
            ASSERT_EQ(f.fontPointSize(), 10) << i;
            ASSERT_FALSE(f.fontUnderline()) << i;
        }
        EXPECT_EQ(alignOfBlock(doc(), 0), edit.Alignment());
        EXPECT_EQ(doc()->blockCount(), 1);
        // name.size() is the space, and the next character, the f of "fin", is normal weight
        // again, so the </b> after the escaped text still closes the bold.
        EXPECT_EQ(formatAt(doc(), int(name.size()) + 1).fontWeight(), QFont::Normal);
    }
}
