/*
 * Holds the texts of the cinelune command-line help and assembles them into the --help output. The
 * synopsis, summary and introduction come first, then the switch table and the option table. Rows
 * lays out each table: a syntax field padded to column 16, and a description wrapped at 72
 * characters and indented under that column.
 */
#include "uCommandLine.h"

QString CommandLineSynopsis() { return QStringLiteral("cinelune [ARGUMENT]..."); }

QString CommandLineSummary() { return QStringLiteral("Lecteur de vidéos pour une collection personnelle."); }

QString CommandLineIntroduction() { return QStringLiteral("Chaque argument nomme une action par son nom de commande :"); }

const QList<TCommandLineOption>& CommandLineSwitches()
{
    // A function-local static, built on the first call; every caller gets a reference to the same
    // list.
    static const QList<TCommandLineOption> switches{
        {QStringLiteral("/NOM"), QStringLiteral("bascule une case à cocher, ou applique l'action")},
        {QStringLiteral("/NOM=VALEUR"), QStringLiteral("applique l'action avec cette valeur")},
        {QStringLiteral("+NOM, -NOM"), QStringLiteral("coche ou décoche une case à cocher")},
        {QStringLiteral("/quit"), QStringLiteral("quitte après les autres arguments")},
        {QStringLiteral("TEXTE"), QStringLiteral("(sans signe) est donné à l'action par défaut")},
        {QStringLiteral("FICHIER..."),
         QStringLiteral("fichiers, dossiers ou playlists à lister ; le premier fichier vidéo est joué. "
                        "Si Cinelune est déjà ouvert, ils lui sont confiés.")},
    };
    return switches;
}

const QList<TCommandLineOption>& CommandLineOptions()
{
    static const QList<TCommandLineOption> options{
        {QStringLiteral("--new-window"), QStringLiteral("ouvre une autre fenêtre même si Cinelune est déjà ouvert")},
        {QStringLiteral("--help"), QStringLiteral("affiche cette aide et quitte")},
        {QStringLiteral("--version"), QStringLiteral("affiche la version et quitte")},
    };
    return options;
}

namespace {

// "  SYNTAX        text", the text wrapped under its column.
QString Rows(const QList<TCommandLineOption>& rows)
{
    constexpr qsizetype column = 16;
    constexpr qsizetype width = 72;
    const QString indent(column, QLatin1Char(' '));
    QString out;
    for (const TCommandLineOption& r : rows) {
        // Pads "  " plus the syntax to 15 characters and adds a space, so the text starts at
        // column 16; e.g. "  /quit" becomes 15 characters and then a space.
        QString line = (QStringLiteral("  ") + r.Syntax).leftJustified(column - 1) + QLatin1Char(' ');
        // A syntax of 14 or more characters overflows the field, e.g. 15 characters give a line of
        // 17. It is then printed alone, and the text starts on a fresh indented line.
        if (line.size() > column) {
            out += line.trimmed().prepend(QStringLiteral("  ")) + QLatin1Char('\n');
            line = indent;
        }
        qsizetype words = 0;
        for (const QString& word : r.Text.split(QLatin1Char(' '))) {
            // Breaks before a word that would pass 72 characters, but never before a line's first
            // word, so a word longer than the width stays on one overlong line.
            if (words > 0 && line.size() + 1 + word.size() > width) {
                out += line + QLatin1Char('\n');
                line = indent;
                words = 0;
            }
            // words counts the words on the current line, so only later words get a leading space.
            line += (words++ > 0 ? QStringLiteral(" ") : QString()) + word;
        }
        out += line + QLatin1Char('\n');
    }
    return out;
}

} // namespace

QString CommandLineUsage()
{
    return QStringLiteral("Usage : ") + CommandLineSynopsis() + QLatin1Char('\n') + CommandLineSummary() +
           QStringLiteral("\n\n") + CommandLineIntroduction() + QLatin1Char('\n') + Rows(CommandLineSwitches()) +
           QLatin1Char('\n') + Rows(CommandLineOptions());
}
