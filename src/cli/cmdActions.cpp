// cinelune-cli actions: every action of the program as the help page lists it, from
// the program's own components. With --markdown it writes docs/ACTIONS.md.
#include "uCliCommand.h"
#include "cliHelpLists.h"

#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "appman/uHelpPages.h"
#include "scripting/uActionObjet.h"
#include "scripting/uObjetListbox.h"

#include <QMap>

// Declared first so the command object below can name it.
static int runActions(const QStringList& args);

// Kept at file scope so runActions can hand it to cliUsageError.
static const CliCommand actionsCommand("actions", "actions [--markdown]",
                                       "list every action: script declaration, shortcut, switch, caption, hint, default",
                                       runActions, CliCommand::NeedsWidgets{});

// Pages sharing a name are merged into one list, and tabs keep the order of their first
// appearance.
THelpLists HelpLists(const TProgramActions& program)
{
    QList<QString> order;
    QMap<QString, std::shared_ptr<TObjetListBox>> lists;
    for (const THelpPage& page : program.Pages()) {
        // The first use of a name yields a null pointer; only then is a list made and the name
        // added to the order.
        auto& lb = lists[page.Name];
        if (!lb) {
            lb = std::make_shared<TObjetListBox>();
            order << page.Name;
        }
        // Every action of the page's component family becomes an entry.
        for (TCustomAbstractAction* a : page.Component->FamilyActions())
            lb->AddObjet(std::make_unique<TActionObjet>(a));
    }
    QList<QPair<QString, QList<TActionHelpTexts>>> out;
    for (const QString& name : order) {
        const auto& lb = lists.value(name);
        // The alphabetical index is set before reading, so entries come out in the help page's
        // order.
        lb->SetSortIndex(TSortIndex::Alpha());
        QList<TActionHelpTexts> entries;
        for (int i = 0; i < lb->Count(); ++i)
            if (auto* o = dynamic_cast<TActionObjet*>(lb->Objet(i)))
                entries << TActionObjet::Texts(o->Action());
        out.append({name, entries});
    }
    return out;
}

namespace {

QStringList Lines(const QString& text)
{
    QString t = text;
    // CRLF becomes LF before splitting, so Windows line ends give no stray carriage returns.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    return t.split(QLatin1Char('\n'));
}

// A table cell: no bars, line breaks as <br>.
QString Cell(const QString& text, bool code = false)
{
    // An empty text stays empty rather than becoming an empty code span.
    if (text.isEmpty())
        return {};
    QStringList parts;
    for (QString line : Lines(text)) {
        // Bars are escaped so they do not split the table's columns. Each line is wrapped in its
        // own backticks.
        line.replace(QLatin1Char('|'), QStringLiteral("\\|"));
        parts << (code ? QLatin1Char('`') + line + QLatin1Char('`') : line);
    }
    // Lines are joined with <br> so a multi-line text stays in one table row.
    return parts.join(QStringLiteral("<br>"));
}

void PrintMarkdown(const QList<QPair<QString, QList<TActionHelpTexts>>>& lists)
{
    cliOut(QStringLiteral("# Actions de Cinelune"));
    cliOut(QString());
    cliOut(QStringLiteral("Chaque commande et chaque réglage de Cinelune est une action : on l'applique par un "
                          "bouton, un raccourci, un script ou une macro enregistrée. Cette liste est celle de la "
                          "page d'aide (F1), dans l'ordre alphabétique. Elle est produite par le programme "
                          "lui-même : `cinelune-cli actions --markdown > docs/ACTIONS.md`."));
    cliOut(QString());
    cliOut(QStringLiteral("Switch : aucune action ne porte de nom de switch, la ligne de commande n'en applique "
                          "donc aucune (N/A). Défaut : la valeur écrite comme dans une macro ; « %1 » quand le "
                          "programme la calcule au chargement des préférences (dossiers de l'utilisateur, "
                          "taille de l'écran).")
               .arg(TActionObjet::ComputedDefault()));
    // Each tab becomes a second-level heading followed by its own table.
    for (const auto& [name, entries] : lists) {
        cliOut(QString());
        cliOut(QStringLiteral("## ") + name);
        cliOut(QString());
        cliOut(QStringLiteral("| Script | Raccourci | Switch | Libellé | Aide | Défaut |"));
        cliOut(QStringLiteral("|---|---|---|---|---|---|"));
        for (const TActionHelpTexts& t : entries)
            cliOut(QStringLiteral("| %1 | %2 | %3 | %4 | %5 | %6 |")
                       .arg(Cell(t.Declaration, true), Cell(t.ShortCut),
                            t.Switch.isEmpty() ? QStringLiteral("N/A") : Cell(t.Switch, true), Cell(t.Caption),
                            Cell(t.Hint), Cell(t.Default, true)));
    }
}

void PrintText(const QList<QPair<QString, QList<TActionHelpTexts>>>& lists)
{
    // Blank lines separate tabs but do not come before the first one.
    bool first = true;
    for (const auto& [name, entries] : lists) {
        if (!first)
            cliOut(QString());
        first = false;
        cliOut(QStringLiteral("== %1 ==").arg(name));
        for (const TActionHelpTexts& t : entries) {
            cliOut(QString());
            // The shortcut, when there is one, follows the script name in parentheses.
            cliOut(t.ShortCut.isEmpty() ? t.ScriptName : QStringLiteral("%1 (%2)").arg(t.ScriptName, t.ShortCut));
            for (const QString& line : Lines(t.Declaration))
                cliOut(QStringLiteral("    ") + line);
            cliOut(QStringLiteral("    Switch : ") + (t.Switch.isEmpty() ? QStringLiteral("N/A") : t.Switch));
            cliOut(QStringLiteral("    Libellé : ") + t.Caption);
            if (!t.Hint.isEmpty())
                cliOut(QStringLiteral("    Aide : ") + Lines(t.Hint).join(QLatin1Char(' ')));
            if (!t.Default.isEmpty())
                cliOut(QStringLiteral("    Défaut : ") + t.Default);
            for (const QString& c : t.Comments)
                cliOut(QStringLiteral("    ") + c);
        }
    }
}

} // namespace

static int runActions(const QStringList& args)
{
    bool markdown = false;
    for (const QString& a : args) {
        // --markdown is the only argument accepted; anything else ends with a usage error and its
        // return code.
        if (a == QLatin1String("--markdown"))
            markdown = true;
        else
            return cliUsageError(actionsCommand, QStringLiteral("unknown argument '%1'").arg(a));
    }
    // A TProgramActions is built here only to supply the pages whose actions are listed.
    const TProgramActions program;
    const auto lists = HelpLists(program);
    if (markdown)
        PrintMarkdown(lists);
    else
        PrintText(lists);
    return 0;
}
