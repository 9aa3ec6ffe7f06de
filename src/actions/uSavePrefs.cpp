/*
 * Builds the fixed-size exit dialog that asks where preferences should be saved. Its text is the
 * markup converted to plain text. Each of the three buttons records its mode in ChosenMode, sets
 * Chosen and accepts the dialog. Closing the window any other way leaves Chosen false, which tells
 * an unanswered question apart from the spNone answer. Reset restores that unanswered state so the
 * same dialog can be shown again.
 */
#include "uSavePrefs.h"

#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

const QString TSavePrefsForm::MarkupText = QStringLiteral(
    "<br><size 10><i>Voulez-vous enregistrer vos préférences pour pouvoir les retrouver au "
    "prochain lancement?<br><br>Cliquez sur votre choix:</i><br><br>* soit pour les enregistrer "
    "dans le registre (mode normal).<br>* soit pour les enregistrer dans un fichier ini (mode "
    "portable).<br>* soit pour ne pas les enregistrer. Dans ce cas, elles seront perdues et les "
    "valeurs par défaut seront chargées lors du prochain lancement.<br></size>");

QString TSavePrefsForm::PlainText(const QString& markup)
{
    // Breaks become newlines before the other tags are stripped, because stripping first would
    // also remove them. Example: "a<br/>b<i>c</i>" gives "a\nbc".
    QString text = markup;
    text.replace(QRegularExpression(QStringLiteral("<br\\s*/?>"), QRegularExpression::CaseInsensitiveOption),
                 QStringLiteral("\n"));
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    return text;
}

TSavePrefsForm::TSavePrefsForm(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("SavePrefsForm"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowCloseButtonHint);
    setFixedSize(551, 364);

    Texte = new QLabel(PlainText(MarkupText), this);
    Texte->setObjectName(QStringLiteral("Texte"));
    Texte->setGeometry(39, 20, 464, 247);
    Texte->setWordWrap(true);
    Texte->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    Texte->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Texte->setFrameShape(QFrame::NoFrame);
    // The markup asks for size 10 inside a 20-pixel Arial control.
    QFont font(QStringLiteral("Arial"));
    font.setPointSize(10);
    Texte->setFont(font);
    Texte->setAutoFillBackground(true);
    Texte->setBackgroundRole(QPalette::Button);

    // Each button carries its own mode; the captions and hints describe what the owner does with
    // that mode.
    NormalBtn = MakeButton("NormalBtn", QStringLiteral("Normal"),
                           QStringLiteral("Enregistre les préférences dans le registre.\n"
                                          "Si un fichier ini existait, il est supprimé."),
                           QRect(39, 286, 120, 60), spRegistre);
    PortableBtn = MakeButton("PortableBtn", QStringLiteral("Portable"),
                             QStringLiteral("Enregistre les préférences dans un fichier ini.\n"
                                            "Efface les valeurs contenues dans le registre."),
                             QRect(207, 286, 119, 60), spPortable);
    AucunBtn = MakeButton("AucunBtn", QStringLiteral("Aucun"),
                          QStringLiteral("Quitte sans enregistrer les préférences.\n"
                                         "Si elles existaient dans un fichier ini ou dans le registre,\n"
                                         "elles sont effacées."),
                          QRect(374, 286, 120, 60), spNone);
}

QPushButton* TSavePrefsForm::MakeButton(const char* name, const QString& caption, const QString& hint,
                                        const QRect& geometry, TSavePreferences mode)
{
    auto* b = new QPushButton(caption, this);
    b->setObjectName(QLatin1String(name));
    b->setGeometry(geometry);
    b->setToolTip(hint);
    b->setStatusTip(hint);
    // None of the buttons becomes the dialog's default, so pressing Enter alone does not pick a
    // mode.
    b->setAutoDefault(false);
    // The mode is captured by value for each button. It is set before accept() so that the caller
    // reads it once exec returns.
    connect(b, &QPushButton::clicked, this, [this, mode] {
        ChosenMode = mode;
        Chosen = true;
        accept();
    });
    return b;
}

void TSavePrefsForm::Reset()
{
    // spNone together with Chosen false means no answer yet.
    ChosenMode = spNone;
    Chosen = false;
}
