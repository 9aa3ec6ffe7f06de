// The manual pages written by `cinelune-cli man`: every subcommand, option and action
// is in them, and man renders them without a warning.
#include "CliRun.h"

#include "actions/uCommandLine.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// What man prints of a page, and what it warns about on standard error.
CliResult Render(const QString& page)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("page.1");
    QFile f(file);
    if (!f.open(QIODevice::WriteOnly))
        return {};
    f.write(page.toUtf8());
    f.close();
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("LC_ALL", "C.UTF-8");
    env.insert("MANWIDTH", "80");
    env.insert("MAN_KEEP_FORMATTING", "0");
    p.setProcessEnvironment(env);
    // As lintian checks a page: every groff warning on.
    p.start("man", {"--warnings", "-E", "UTF-8", "-l", file});
    CliResult r;
    if (!p.waitForFinished(60000))
        return r;
    r.code = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// The rendered text with the line breaks and hyphenation of the layout taken out.
QString Flat(QString text)
{
    text.remove(QRegularExpression("\x08."));  // overstrike, in case
    text.replace(QRegularExpression("\\s+"), " ");
    return text;
}

} // namespace

TEST(CliMan, TheCliPageListsEverySubcommandAndRendersCleanly)
{
    const CliResult help = runCli({"--help"});
    ASSERT_EQ(help.code, 0);
    const CliResult page = runCli({"man", "cinelune-cli"});
    ASSERT_EQ(page.code, 0) << page.err.toStdString();
    EXPECT_EQ(page.err, "");
    const CliResult shown = Render(page.out);
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.err, "") << "man warns:\n" << shown.err.toStdString();
    const QString text = Flat(shown.out);
    EXPECT_TRUE(text.contains("cinelune-cli - la face sans fenêtre de Cinelune")) << text.left(300).toStdString();
    // Each usage line of --help ("  list --db FILE ...") is an entry of the page.
    int commands = 0;
    for (const QString& line : help.out.split('\n')) {
        if (!line.startsWith("  ") || line.startsWith("      "))
            continue;
        ++commands;
        EXPECT_TRUE(text.contains(Flat(line.trimmed()))) << line.toStdString();
    }
    EXPECT_GE(commands, 8);
}

TEST(CliMan, TheProgramPageListsEveryOptionAndActionAndRendersCleanly)
{
    const CliResult actions = runCli({"actions"});
    ASSERT_EQ(actions.code, 0);
    const CliResult page = runCli({"man", "cinelune"});
    ASSERT_EQ(page.code, 0) << page.err.toStdString();
    const CliResult shown = Render(page.out);
    ASSERT_EQ(shown.code, 0) << shown.err.toStdString();
    EXPECT_EQ(shown.err, "") << "man warns:\n" << shown.err.toStdString();
    const QString text = Flat(shown.out);
    for (const QList<TCommandLineOption>* rows : {&CommandLineSwitches(), &CommandLineOptions()})
        for (const TCommandLineOption& o : *rows) {
            EXPECT_TRUE(text.contains(o.Syntax)) << o.Syntax.toStdString();
            EXPECT_TRUE(text.contains(Flat(o.Text))) << o.Text.toStdString();
        }
    // Each action of `actions` ("Name" or "Name (Shortcut)" at the start of a line)
    // under its tab, with its shortcut.
    int count = 0;
    QString tab;
    for (const QString& line : actions.out.split('\n')) {
        if (line.startsWith("== ")) {
            tab = line.mid(3, line.size() - 6);
            EXPECT_TRUE(text.contains(" " + tab + " ")) << tab.toStdString();
            continue;
        }
        if (line.isEmpty() || line.startsWith(' '))
            continue;
        ++count;
        const qsizetype paren = line.indexOf(" (");
        const QString name = paren > 0 ? line.left(paren) : line;
        EXPECT_TRUE(text.contains(" " + name + " ")) << name.toStdString();
        if (paren > 0) {
            EXPECT_TRUE(text.contains("Raccourci : " + line.mid(paren + 2).chopped(1) + "."))
                << line.toStdString();
        }
    }
    EXPECT_GE(count, 50);
}

TEST(CliMan, AnUnknownPageIsAUsageError)
{
    for (const QStringList& args : {QStringList{"man"}, QStringList{"man", "ls"}, QStringList{"man", "cinelune", "x"}}) {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_EQ(r.out, "");
        EXPECT_TRUE(r.err.contains("usage: cinelune-cli man")) << r.err.toStdString();
    }
}
