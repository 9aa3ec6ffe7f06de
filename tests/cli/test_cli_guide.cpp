// The French guide of docs/guide: its example scripts run and print what it says, its
// shortcut table agrees with the program's actions, and every picture it shows exists.
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

// Ends with a slash, so script, index and picture names are appended to it directly.
const QString kGuide = QStringLiteral(CINELUNE_SOURCE "/docs/guide/");

QString Read(const QString& file)
{
    QFile f(file);
    // A file that cannot be opened reads as an empty string, so the later `contains` checks fail
    // with the script's name instead of stopping the test.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

TEST(CliGuide, ExampleScriptsRunAndPrintTheirResults)
{
    const struct {
        const char* script;
        const char* lastLine;
    } cases[] = {
        {"timecode.pas", "image 93779 : 1:02:31:04"},
        {"duree-totale.pas", "Durée totale : 2 h 3 min 0 s"},
        {"incrustation.pas", "MARCHÉ DE NOËL - Décembre 2024"},
    };
    // Ties the table below to the folder: a new `.pas` file with no row here makes the counts
    // differ.
    const QStringList scripts = QDir(kGuide + "scripts").entryList({"*.pas"}, QDir::Files);
    EXPECT_EQ(scripts.size(), std::size(cases));
    for (const auto& c : cases) {
        const CliResult r = runCli({"script", kGuide + "scripts/" + c.script});
        EXPECT_EQ(r.code, 0) << c.script << ": " << r.err.toStdString();
        // Splitting on newlines with empty parts skipped drops the trailing empty piece, so
        // `last()` is the final printed line.
        const QStringList lines = r.out.split('\n', Qt::SkipEmptyParts);
        ASSERT_FALSE(lines.isEmpty()) << c.script;
        EXPECT_EQ(lines.last(), QString::fromUtf8(c.lastLine)) << c.script;
        // The guide names each script.
        EXPECT_TRUE(Read(kGuide + "index.md").contains(QStringLiteral("(scripts/%1)").arg(c.script))) << c.script;
    }
    // The output the guide shows is the script's.
    const CliResult timecode = runCli({"script", kGuide + "scripts/timecode.pas"});
    // The guide must quote the script's whole standard output, byte for byte, right after the
    // prompt line.
    EXPECT_TRUE(Read(kGuide + "index.md").contains("$ cinelune-cli script timecode.pas\n" + timecode.out));
}

TEST(CliGuide, ShortcutTableAgreesWithTheActions)
{
    const CliResult actions = runCli({"actions"});
    ASSERT_EQ(actions.code, 0);
    // "Name (Shortcut)" lines of the action list.
    QMap<QString, QString> shortcuts;
    // MultilineOption lets `^` and `$` match at each line; actions listed without a shortcut have
    // no parentheses and do not match.
    const QRegularExpression entry("^(\\w+) \\((.+)\\)$", QRegularExpression::MultilineOption);
    for (auto it = entry.globalMatch(actions.out); it.hasNext();) {
        const auto m = it.next();
        shortcuts.insert(m.captured(1), m.captured(2));
    }
    // Takes the shortcut from the first cell and the back-quoted action name from the second, e.g.
    // "| Ctrl+O | `Open` |" is checked against the shortcut listed for Open.
    const QRegularExpression row("^\\| ([^|]+) \\| `(\\w+)` \\|", QRegularExpression::MultilineOption);
    int rows = 0;
    for (auto it = row.globalMatch(Read(kGuide + "index.md")); it.hasNext();) {
        const auto m = it.next();
        ++rows;
        EXPECT_EQ(m.captured(1), shortcuts.value(m.captured(2), "(no such action)")) << m.captured(2).toStdString();
    }
    // A floor on the row count, so a table whose layout stops matching the pattern does not pass
    // with zero rows.
    EXPECT_GE(rows, 10);
}

TEST(CliGuide, EveryPictureAndLinkExists)
{
    const QString guide = Read(kGuide + "index.md");
    // Stops at `#`, so anchors are dropped from a path, and a link that is only an anchor, such as
    // "(#top)", does not match at all.
    const QRegularExpression link("\\]\\(([^)#]+)\\)");
    int links = 0;
    for (auto it = link.globalMatch(guide); it.hasNext();) {
        const QString target = it.next().captured(1);
        // Only local targets are checked, relative to the guide's folder.
        if (target.startsWith("http"))
            continue;
        ++links;
        EXPECT_TRUE(QFileInfo::exists(kGuide + target)) << target.toStdString();
    }
    EXPECT_GE(links, 8);
}
