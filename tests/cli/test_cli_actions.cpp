/*
 * Checks the actions command of the command-line program. The Markdown form must equal the
 * committed document character for character, and the plain form must contain known section
 * headers and procedure lines. An unknown option is a usage error, with exit code 2 and nothing on
 * standard output.
 */
#include "CliRun.h"

#include <QFile>
#include <gtest/gtest.h>

TEST(CliActions, CommittedDocumentIsTheGeneratedOne)
{
    const CliResult r = runCli({"actions", "--markdown"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Standard error must also be empty, so any warning printed while generating makes the test
    // fail.
    EXPECT_EQ(r.err, "");
    QFile doc(QStringLiteral(CINELUNE_SOURCE "/docs/ACTIONS.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    // Regenerate with: cinelune-cli actions --markdown > docs/ACTIONS.md
    EXPECT_EQ(QString::fromUtf8(doc.readAll()), r.out);
}

TEST(CliActions, PlainListShowsEachActionsTexts)
{
    const CliResult r = runCli({"actions"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("== Cinelune ==\n")) << r.out.left(200).toStdString();
    // A check action of the application manager, with its two procedures.
    EXPECT_TRUE(r.out.contains("\nHelp (F1)\n    procedure setHelp(const fisTrue:Boolean);\n    procedure Help;\n"
                               "    Switch : N/A\n"))
        << r.out.toStdString();
    // A command of the file box with its run-time hint.
    EXPECT_TRUE(r.out.contains("\n    procedure Vider;\n")) << r.out.toStdString();
    EXPECT_TRUE(r.out.contains("\n== Navigation ==\n"));
    EXPECT_TRUE(r.out.contains("\n== Réglages ==\n"));
    EXPECT_TRUE(r.out.contains("\n    procedure FichierBase(const aWidestring:widestring);\n"));
}

TEST(CliActions, UnknownArgumentIsAUsageError)
{
    const CliResult r = runCli({"actions", "--html"});
    EXPECT_EQ(r.code, 2);
    EXPECT_TRUE(r.err.contains("unknown argument '--html'")) << r.err.toStdString();
    EXPECT_EQ(r.out, "");
}
