/*
 * Builds the about page at fixed design positions: two program pictures drawn from one icon at two
 * sizes, a serif title with a white offset shadow, a thin vertical rule, and three markup views
 * made by one helper. The helper gives each view the same Arial font, navy links and no frame or
 * scroll bar. The constructor then gives the warning view a box, a margin and a light blue
 * background, and gives the other two views the page's button-face colour.
 */
#include "uAboutFrame.h"

#include "controls/uLinkEdit.h"

#include <QGraphicsDropShadowEffect>
#include <QIcon>
#include <QLabel>
#include <QTextDocument>

namespace {

// Only the text colour and the bold-italic pair differ between the three views; with the vertical
// scroll bar always off, text longer than the rectangle shows no scroll bar.
TLinkEdit* MakeMarkup(QWidget* parent, const char* name, const QRect& r, TColor colour, bool boldItalic)
{
    auto* e = new TLinkEdit(parent);
    e->setObjectName(QLatin1String(name));
    e->setGeometry(r);
    TFont f;
    f.Name = QStringLiteral("Arial");
    f.Size = 10;  // 13 pixels
    f.Color = colour;
    // One flag sets both styles: true gives bold italic text, which only the closing link uses.
    f.Bold = f.Italic = boldItalic;
    e->SetFont(f);
    e->SetUrlColor(clNavy);
    e->SetMailColor(clNavy);
    e->SetLinkColor(clNavy);
    e->setFrameShape(QFrame::NoFrame);
    e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    return e;
}

} // namespace

TAboutFrame::TAboutFrame(QWidget* parent) : QFrame(parent)
{
    setObjectName(QStringLiteral("AboutFrame"));
    resize(DesignWidth, DesignHeight);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(clBtnFace));
    setPalette(pal);

    // One scalable icon supplies both pictures: 112 pixels square, centred in the 164 x 112 label,
    // and 45 pixels, centred in the 57 x 49 one.
    const QIcon icon(QStringLiteral(":/app/cinelune.svg"));
    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(32, 16, 164, 112);
    Image1->setAlignment(Qt::AlignCenter);
    Image1->setPixmap(icon.pixmap(112, 112));

    labTitre = new QLabel(this);
    labTitre->setObjectName(QStringLiteral("labTitre"));
    labTitre->setGeometry(256, 32, 408, 59);
    QFont title(QStringLiteral("Bookman Old Style"));
    title.setStyleHint(QFont::Serif);
    title.setPixelSize(47);
    labTitre->setFont(title);
    QPalette tp = labTitre->palette();
    tp.setColor(QPalette::WindowText, ToQColor(clMaroon));
    labTitre->setPalette(tp);
    auto* shadow = new QGraphicsDropShadowEffect(labTitre);
    shadow->setColor(Qt::white);
    shadow->setOffset(3, 3);
    // With no blur and a 3, 3 offset, the shadow is a sharp white copy of the title three pixels
    // down and to the right.
    shadow->setBlurRadius(0);
    labTitre->setGraphicsEffect(shadow);

    Image2 = new QLabel(this);
    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(832, 24, 57, 49);
    Image2->setAlignment(Qt::AlignCenter);
    Image2->setPixmap(icon.pixmap(45, 45));

    Bevel1 = new QFrame(this);
    Bevel1->setObjectName(QStringLiteral("Bevel1"));
    Bevel1->setGeometry(432, 144, 50, 409);
    // The selector names Bevel1 alone, so no other frame gets the border; the one-pixel left
    // border is the only visible part of this 50-pixel-wide frame.
    Bevel1->setStyleSheet(QStringLiteral("QFrame#Bevel1 { border: none; border-left: 1px solid gray; }"));

    leInfos = MakeMarkup(this, "leInfos", QRect(480, 152, 409, 345), clBlack, false);
    leAvertissement = MakeMarkup(this, "leAvertissement", QRect(24, 152, 393, 401), clBlack, false);
    leAvertissement->setFrameShape(QFrame::Box);
    leAvertissement->setLineWidth(1);
    leAvertissement->document()->setDocumentMargin(8);
    QPalette ap = leAvertissement->palette();
    ap.setColor(QPalette::Base, ToQColor(0xA6CAF0));
    // Base and Window are both set, and the background is auto-filled, so the blue covers the
    // whole box, including the 8-pixel document margin.
    ap.setColor(QPalette::Window, ToQColor(0xA6CAF0));
    leAvertissement->setPalette(ap);
    leAvertissement->setAutoFillBackground(true);
    leClose = MakeMarkup(this, "leClose", QRect(696, 496, 193, 57), clMaroon, true);
    // The warning keeps its blue; these two views take the page colour as their base.
    for (TLinkEdit* e : {leInfos, leClose}) {
        QPalette p = e->palette();
        p.setColor(QPalette::Base, ToQColor(clBtnFace));
        e->setPalette(p);
    }
}
