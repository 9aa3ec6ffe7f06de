// Shows a toolbar bound to a few actions, the navigation bar, the gauges and a markup
// text with links, and saves a picture of the window:
//   xvfb-run -a controls_shot docs/controls.png [glyphs.png]
// The optional second file receives every glyph of both image lists at 2x.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/uGaugeVolume.h"
#include "controls/uLinkEdit.h"
#include "controls/uNavBar.h"
#include "controls/uOrvControls.h"
#include "controls/uOrvImages.h"
#include "controls/uTextGauges.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QSlider>
#include <QTimer>
#include <QVBoxLayout>
#include <cstdio>

namespace {

// Creates an action with the list as its parent and sets its caption, hint and image index. The
// function keeps no pointer to it.
TNopeAction* nope(TOrvActionList* list, const char* id, const QString& caption, const QString& hint, int image)
{
    auto* a = new TNopeAction(QLatin1String(id), list);
    a->SetCaption(caption);
    a->SetHint(hint);
    a->SetImageIndex(image);
    return a;
}

// Both states get the same caption, while hints and image indexes differ by state. Callers can
// still change one caption afterwards, as the play action does.
TCheckAction* check(TOrvActionList* list, const char* id, const QString& caption, const QString& hintTrue,
                    const QString& hintFalse, int imageTrue, int imageFalse)
{
    auto* a = new TCheckAction(QLatin1String(id), list);
    a->SetTrueCaption(caption);
    a->SetFalseCaption(caption);
    a->SetTrueHint(hintTrue);
    a->SetFalseHint(hintFalse);
    a->SetTrueImageIndex(imageTrue);
    a->SetFalseImageIndex(imageFalse);
    return a;
}

// 38 by 38, the same size the bar is given for its buttons.
TOrvImgSpeedButton* barButton(TOrvBar* bar, QAction* a)
{
    auto* b = new TOrvImgSpeedButton(bar);
    b->resize(38, 38);
    b->SetAction(a);
    return b;
}

// A sheet of 56-pixel cells, 12 per row and 5 rows high. The general list starts at row 0 and the
// media list at row 3. Each glyph is drawn at 44 pixels with its index on the 12 pixels beneath.
// For example, general glyph 14 falls in row 1, column 2, and is drawn at (118, 58).
QImage glyphSheet()
{
    auto* general = TdmOrvalisImages::AcquireImages()->ilOrvalis;
    auto* media = TdmOrvPackImages::AcquireImages()->ilOrvPack;
    const int cell = 56, cols = 12;
    QImage sheet(cols * cell, 5 * cell, QImage::Format_RGB32);
    sheet.fill(Qt::white);
    QPainter p(&sheet);
    QFont f = p.font();
    f.setPixelSize(10);
    p.setFont(f);
    auto put = [&](TOrvImageList* list, int i, int row0) {
        const int r = row0 + i / cols, c = i % cols;
        p.drawPixmap(c * cell + 6, r * cell + 2, list->Pixmap(i, 44));
        p.setPen(Qt::gray);
        p.drawText(QRect(c * cell, r * cell + 44, cell, 12), Qt::AlignCenter, QString::number(i));
    };
    for (int i = 0; i < general->Count(); ++i)
        put(general, i, 0);
    for (int i = 0; i < media->Count(); ++i)
        put(media, i, 3);
    return sheet;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    // The usage is checked before any widget is made, and the program exits with 2.
    if (argc < 2) {
        std::fprintf(stderr, "usage: controls_shot OUT.png [GLYPHS.png]\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);

    QWidget window;
    window.setProperty(kOrvFormProperty, true);
    window.setWindowTitle(QStringLiteral("Cinelune — contrôles"));
    window.resize(640, 240);

    // One action list per image list, so each action's image index refers to the images of its own
    // list.
    TOrvActionList generalList(&window);
    generalList.SetImages(TdmOrvalisImages::AcquireImages()->ilOrvalis);
    TOrvActionList mediaList(&window);
    mediaList.SetImages(TdmOrvPackImages::AcquireImages()->ilOrvPack);

    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 8);

    // The main window's bar: five buttons, a stretching separator, five buttons.
    auto* bar = new TOrvBar(&window);
    bar->SetButtonHeight(38);
    bar->SetButtonWidth(38);
    bar->SetAutoSeparation(true);
    // 46 pixels leaves 8 around the 38-pixel buttons.
    bar->setFixedHeight(46);
    bar->setStyleSheet(QStringLiteral("TOrvBar { background: #e9edf2; border-bottom: 1px solid #c5ccd6; }"));
    barButton(bar, nope(&generalList, "waOpenFolder", QStringLiteral("Dossier"), QStringLiteral("Ouvrir un dossier"), 17));
    barButton(bar, nope(&generalList, "saOpenFiles", QStringLiteral("Ouvrir..."), QStringLiteral("Ouvrir des fichiers"), 10));
    auto* paste = nope(&generalList, "naPasteFiles", QStringLiteral("Coller"), QStringLiteral("Coller des fichiers"), 5);
    // Disabled before it is bound to its button.
    paste->SetEnabled(false);  // shows a disabled button
    barButton(bar, paste);
    barButton(bar, nope(&generalList, "naVider", QStringLiteral("Vider"), QStringLiteral("Vider la Liste"), 15));
    barButton(bar, nope(&generalList, "iaParentFolder", QStringLiteral("Dossier parent"),
                        QStringLiteral("Ouvrir le dossier parent du fichier sélectionné"), 7));
    new TOrvSeparator(bar);
    auto* help = check(&generalList, "caHelp", QStringLiteral("Aide"), QStringLiteral("Cliquez pour fermer la page des Aides"),
                       QStringLiteral("Cliquez pour ouvrir la page des Aides"), 2, 2);
    // Checked so that the bar shows the true-state image and hint.
    help->SetChecked(true);  // shows a checked button
    barButton(bar, help);
    barButton(bar, check(&generalList, "caScript", QStringLiteral("Scripts"), QStringLiteral("Cliquez pour fermer la page des Scripts"),
                         QStringLiteral("Cliquez pour ouvrir la page des Scripts"), 3, 3));
    barButton(bar, check(&generalList, "caOptions", QStringLiteral("Options"), QStringLiteral("Cliquez pour fermer la page des Options"),
                         QStringLiteral("Cliquez pour ouvrir la page des Options"), 0, 0));
    barButton(bar, check(&generalList, "caAbout", QStringLiteral("A Propos..."), QStringLiteral("Cliquez pour fermer la page A Propos..."),
                         QStringLiteral("Cliquez pour ouvrir la page A Propos..."), 1, 1));
    barButton(bar, nope(&generalList, "naQuit", QStringLiteral("Quitter"), QStringLiteral("Quitter l'application"), 4));
    layout->addWidget(bar);

    auto* middle = new QHBoxLayout;
    middle->setContentsMargins(12, 4, 12, 0);
    layout->addLayout(middle);

    // The navigation bar bound as the navigation manager binds it.
    auto* nav = new TNavBar(&window);
    nav->setFixedSize(394, 115);
    auto* play = check(&mediaList, "caPlay", QStringLiteral("Pause"), QStringLiteral("Mettre en pause"),
                       QStringLiteral("Jouer le flux vidéo et/ou audio"), 8, 9);
    // The caption reads "Pause" in the true state and "Play" in the false state, with images 8 and
    // 9.
    play->SetFalseCaption(QStringLiteral("Play"));
    nav->PlayBtn->SetAction(play);
    nav->ReculeTrackBtn->SetAction(nope(&mediaList, "naReculeDebut", QStringLiteral("Début"), QStringLiteral("Reculer au début"), 7));
    // The step buttons get no caption, only a hint and an image.
    nav->ReculeHighBtn->SetAction(nope(&mediaList, "naReculeHigh", QString(), QStringLiteral("Reculer d'une minute"), 0));
    nav->ReculeMediumBtn->SetAction(nope(&mediaList, "naReculeMedium", QString(), QStringLiteral("Reculer d'une seconde"), 1));
    nav->ReculeLowBtn->SetAction(nope(&mediaList, "naReculeLow", QString(), QStringLiteral("Reculer d'une frame"), 2));
    nav->AvanceLowBtn->SetAction(nope(&mediaList, "naAvanceLow", QString(), QStringLiteral("Avancer d'une frame"), 3));
    nav->AvanceMediumBtn->SetAction(nope(&mediaList, "naAvanceMedium", QString(), QStringLiteral("Avancer d'une seconde"), 4));
    nav->AvanceHighBtn->SetAction(nope(&mediaList, "naAvanceHigh", QString(), QStringLiteral("Avancer d'une minute"), 5));
    nav->AvanceTrackBtn->SetAction(nope(&mediaList, "naAvanceFin", QStringLiteral("Fin"), QStringLiteral("Cliquez pour aller à la fin"), 6));
    nav->tb->setValue(380000);
    nav->CurrentEdit->setText(QStringLiteral("0:01:23:12"));
    nav->DureeLab->setText(QStringLiteral("0:03:40:00"));
    middle->addWidget(nav, 0, Qt::AlignTop);
    middle->addSpacing(16);

    // The gauges: the volume at 50 % and one of each other kind.
    auto* gauges = new QVBoxLayout;
    // Called at once: it adds a new row to the gauge column and returns it for the volume gauge.
    auto* row = [&] {
        auto* h = new QHBoxLayout;
        gauges->addLayout(h);
        return h;
    }();
    auto* volume = new TGaugeVolume(&window);
    volume->setFixedSize(48, 20);
    volume->SetProgress(5000);
    volume->SetHint(QStringLiteral("Volume sonore.\r\nTapez + ou - au clavier numérique pour le modifier."));
    row->addWidget(new QLabel(QStringLiteral("Volume"), &window));
    row->addWidget(volume);
    row->addStretch();
    // Each gauge is parented to the window and returned, so the caller chooses its place in the
    // layouts.
    auto addGauge = [&](TGaugeKind kind, TTextKind text, int progress, int w, int h) {
        auto* g = new TTextGauge(&window);
        g->setFixedSize(w, h);
        g->SetGaugeKind(kind);
        g->SetTextKind(text);
        g->SetProgress(progress);
        return g;
    };
    gauges->addWidget(addGauge(gkHorizontalBar, tkPercentDone, 35, 150, 20));
    gauges->addWidget(addGauge(gkHorizontalBar, tkValueDone, 90, 150, 20));  // past the alert value
    auto* row2 = new QHBoxLayout;
    row2->addWidget(addGauge(gkPie, tkPercentDone, 30, 48, 48));
    row2->addWidget(addGauge(gkVerticalBar, tkPercentRemaining, 60, 36, 48));
    row2->addWidget(addGauge(gkText, tkValueRemaining, 25, 60, 20), 0, Qt::AlignVCenter);
    row2->addStretch();
    gauges->addLayout(row2);
    gauges->addStretch();
    middle->addLayout(gauges);

    // Markup text with links, rendered by the markup control.
    auto* text = new TLinkEdit(&window);
    // The font is set before the text so that the markup is rendered in it.
    TFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 10;
    font.Color = clBlack;
    text->SetFont(font);
    text->setFrameShape(QFrame::NoFrame);
    text->setFixedHeight(48);
    text->SetRichText(QStringLiteral(
        "<b>Cinelune</b> lit vos <color Maroon>vidéos</color> : voir "
        "<url https://www.example.org/cinelune>la page d'accueil</url> ou <mail contact@example.org>écrire</mail>."
        "<br><i>Volume à 50 %, lecture en pause.</i>"));
    auto* textRow = new QHBoxLayout;
    textRow->setContentsMargins(12, 0, 12, 0);
    textRow->addWidget(text);
    layout->addLayout(textRow);
    layout->addStretch();

    window.show();
    // The delay lets the shown window lay out and paint before grab. The glyph sheet is saved even
    // when the main picture fails, and its own result is not reported. The exit code reflects only
    // the main picture.
    QTimer::singleShot(300, &app, [&] {
        const bool ok = window.grab().save(out);
        if (argc > 2)
            glyphSheet().save(QString::fromLocal8Bit(argv[2]));
        std::printf("%s %s\n", ok ? "saved" : "could not save", qPrintable(out));
        app.exit(ok ? 0 : 1);
    });
    return app.exec();
}
