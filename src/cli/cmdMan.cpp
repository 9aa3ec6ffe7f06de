// cinelune-cli man: the manual pages of both programs in roff, written from the tables
// that --help and `actions` print, so the pages follow every new option, subcommand
// and action. The build writes them into share/man/man1.
#include "uCliCommand.h"
#include "cliHelpLists.h"

#include "actions/uCommandLine.h"
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "appman/uHelpPages.h"

static int runMan(const QStringList& args);

static const CliCommand manCommand("man", "man cinelune|cinelune-cli",
                                   "write the manual page (roff, French) of cinelune or of cinelune-cli",
                                   runMan, CliCommand::NeedsWidgets{});

namespace {

// Text as roff reads it literally: backslashes and hyphens escaped, no line taken for
// a request, line breaks inside a cell joined.
QString Roff(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    text.replace(QLatin1Char('\n'), QLatin1Char(' '));
    text.replace(QLatin1Char('\\'), QStringLiteral("\\e"));
    text.replace(QLatin1Char('-'), QStringLiteral("\\-"));
    text = text.trimmed();
    if (text.startsWith(QLatin1Char('.')) || text.startsWith(QLatin1Char('\'')))
        text.prepend(QStringLiteral("\\&"));
    return text;
}

void Header(const QString& name, const QString& what)
{
    cliOut(QStringLiteral(".\\\" -*- coding: UTF-8 -*-"));
    cliOut(QStringLiteral(".\\\" Written by cinelune-cli man; do not edit."));
    cliOut(QStringLiteral(".TH %1 1 \"%2\" \"Cinelune %3\" \"Manuel de l'utilisateur\"")
               .arg(name.toUpper(), QStringLiteral(CINELUNE_RELEASE_DATE), QStringLiteral(CINELUNE_VERSION)));
    // No hyphenation, no justification: names and shortcuts stay whole for a search.
    cliOut(QStringLiteral(".nh"));
    cliOut(QStringLiteral(".ad l"));
    cliOut(QStringLiteral(".SH NOM"));
    cliOut(Roff(name) + QStringLiteral(" \\- ") + Roff(what));
}

void Item(const QString& term, const QString& text)
{
    cliOut(QStringLiteral(".TP"));
    cliOut(QStringLiteral(".B ") + Roff(term));
    cliOut(Roff(text));
}

void Paragraph(const QString& text)
{
    cliOut(QStringLiteral(".PP"));
    cliOut(Roff(text));
}

void ProgramPage()
{
    Header(QStringLiteral("cinelune"), CommandLineSummary().chopped(1).toLower());
    cliOut(QStringLiteral(".SH SYNOPSIS"));
    cliOut(QStringLiteral(".B cinelune"));
    cliOut(QStringLiteral("[\\fIARGUMENT\\fR]..."));
    cliOut(QStringLiteral(".SH DESCRIPTION"));
    cliOut(Roff(QStringLiteral("Cinelune liste des vidéos (fichiers, dossiers avec leurs sous-dossiers, playlists, "
                               "presse-papiers) dans un catalogue qui garde leurs données Exif et les range par année, "
                               "mois et jour, et les joue image par image, seconde par seconde ou minute par minute, "
                               "avec un time code, le plein écran, une fenêtre séparée et une incrustation de texte. "
                               "Chaque commande et chaque réglage est une action, que l'on applique par un bouton, "
                               "un raccourci, une macro, un script ou la ligne de commande.")));
    cliOut(QStringLiteral(".SH OPTIONS"));
    Paragraph(CommandLineIntroduction());
    for (const TCommandLineOption& o : CommandLineSwitches())
        Item(o.Syntax, o.Text);
    for (const TCommandLineOption& o : CommandLineOptions())
        Item(o.Syntax, o.Text);

    cliOut(QStringLiteral(".SH ACTIONS"));
    Paragraph(QStringLiteral("Les actions de la page d'aide (F1), par onglet et dans l'ordre alphabétique. Le nom est "
                             "celui des scripts, des macros et de la ligne de commande."));
    const TProgramActions program;
    for (const auto& [tab, entries] : HelpLists(program)) {
        cliOut(QStringLiteral(".SS ") + Roff(tab));
        for (const TActionHelpTexts& t : entries) {
            QStringList parts;
            if (!t.Caption.isEmpty())
                parts << t.Caption + QLatin1Char('.');
            if (!t.Hint.isEmpty() && t.Hint != t.Caption)
                parts << t.Hint + QLatin1Char('.');
            if (!t.ShortCut.isEmpty())
                parts << QStringLiteral("Raccourci : %1.").arg(t.ShortCut);
            if (!t.Default.isEmpty())
                parts << QStringLiteral("Défaut : %1.").arg(t.Default);
            Item(t.ScriptName, parts.join(QLatin1Char(' ')));
        }
    }
    cliOut(QStringLiteral(".SH FICHIERS"));
    Item(QStringLiteral("~/.local/share/Cinelune/Cinelune.db3"),
         QStringLiteral("le catalogue des fichiers listés (dans $XDG_DATA_HOME)"));
    Item(QStringLiteral("~/.config/Orvalis/registry.db3"),
         QStringLiteral("les préférences, clé Software\\Orvalis\\Cinelune (dans $XDG_CONFIG_HOME)"));
    Item(QStringLiteral("Cinelune.ini"), QStringLiteral("les préférences en mode portable, à côté du programme"));
    Item(QStringLiteral("~/Documents/Cinelune.txt"), QStringLiteral("le journal des lancements"));
    cliOut(QStringLiteral(".SH VOIR AUSSI"));
    cliOut(QStringLiteral(".BR cinelune\\-cli (1),"));
    cliOut(QStringLiteral(".BR exiftool (1)"));
}

void CliPage()
{
    Header(QStringLiteral("cinelune-cli"), QStringLiteral("la face sans fenêtre de Cinelune"));
    cliOut(QStringLiteral(".SH SYNOPSIS"));
    cliOut(QStringLiteral(".B cinelune\\-cli"));
    cliOut(QStringLiteral("\\fICOMMANDE\\fR [\\fIARGUMENT\\fR]..."));
    cliOut(QStringLiteral(".SH DESCRIPTION"));
    cliOut(Roff(QStringLiteral("cinelune-cli fait tourner les bibliothèques de Cinelune sans fenêtre : il liste des "
                               "vidéos dans un catalogue, lit leurs données Exif, construit la chaîne de lecture, "
                               "exécute des scripts et écrit des images. Il n'a pas besoin d'écran, sauf la commande "
                               "play, et n'écrit rien sur la sortie d'erreur quand il réussit.")));
    cliOut(QStringLiteral(".SH COMMANDES"));
    for (const CliCommand* c : CliCommand::all())
        Item(QString::fromUtf8(c->usage), QString::fromUtf8(c->summary));
    cliOut(QStringLiteral(".SH CODE DE RETOUR"));
    Item(QStringLiteral("0"), QStringLiteral("la commande a réussi"));
    Item(QStringLiteral("1"), QStringLiteral("la commande a échoué ; la raison est écrite sur la sortie d'erreur"));
    Item(QStringLiteral("2"), QStringLiteral("la ligne de commande est fausse ; l'usage est écrit sur la sortie d'erreur"));
    cliOut(QStringLiteral(".SH VOIR AUSSI"));
    cliOut(QStringLiteral(".BR cinelune (1),"));
    cliOut(QStringLiteral(".BR gst\\-launch\\-1.0 (1)"));
}

} // namespace

static int runMan(const QStringList& args)
{
    if (args.size() != 1)
        return cliUsageError(manCommand, QString());
    if (args.first() == QLatin1String("cinelune"))
        ProgramPage();
    else if (args.first() == QLatin1String("cinelune-cli"))
        CliPage();
    else
        return cliUsageError(manCommand, QStringLiteral("no manual page for '%1'").arg(args.first()));
    return 0;
}
