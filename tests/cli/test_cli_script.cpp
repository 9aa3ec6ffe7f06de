/*
 * Runs the cinelune-cli script command on small scripts written into temporary folders and checks
 * standard output, standard error and exit codes. writeFile puts each script on disk, and
 * hostMessages strips Qt's own warnings so standard error can be compared exactly. Codes expected
 * here: 0 for a clean run, 1 for a compilation error, 3 for an error at run time, 2 for bad
 * arguments.
 */
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes text as raw bytes to name inside dir and returns the path; the QFile closes when it
// leaves scope, so the file is complete on return.
QString writeFile(const QTemporaryDir& dir, const QString& name, const QByteArray& text)
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(text);
    return path;
}

// Standard error without the warnings Qt itself may print (runtime folder and the like).
QString hostMessages(const QString& err)
{
    QStringList lines;
    for (const QString& l : err.split('\n', Qt::SkipEmptyParts))
        if (!l.startsWith("QStandardPaths:") && !l.startsWith("qt."))
            lines << l;
    return lines.join('\n');
}

TEST(CliScript, RunsAndPrintsInOrder)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    writeFile(dir, "lib.inc", "function Twice(n: Integer): Integer; begin Result := n * 2; end;\n");
    const QString script = writeFile(dir, "ok.pas",
                                     "{$I lib.inc}\nvar i: Integer;\nbegin\n  for i := 1 to 2 do writeln('ligne ' + IntToStr(Twice(i)));\n"
                                     "  showmessage('message é');\n{$IFDEF EXTRA}  writeln('extra');{$ENDIF}\nend.\n");
    CliResult r = runCli({"script", script});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out, "ligne 2\nligne 4\nmessage é\n");
    EXPECT_EQ(hostMessages(r.err), "");

    // --define extra, in lower case, turns on {$IFDEF EXTRA}.
    r = runCli({"script", script, "--define", "extra"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(r.out, "ligne 2\nligne 4\nmessage é\nextra\n");
}

TEST(CliScript, ExitCodes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString bad = writeFile(dir, "bad.pas", "begin\n  Unknown;\nend.");
    CliResult r = runCli({"script", bad});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(hostMessages(r.err), "[Error] (2:3): Unknown identifier 'Unknown'\n### Compilation Failed");
    EXPECT_TRUE(r.out.isEmpty());

    const QString fails = writeFile(dir, "fails.pas", "begin\n  writeln('before');\n  RaiseException(0, 'stop here');\n  writeln('after');\nend.");
    r = runCli({"script", fails});
    // A raised exception gives 3: output written before it stays, and 'after' never runs.
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.out, "before\n");
    EXPECT_TRUE(r.err.contains("### Erreur pendant l'exécution: Runtime error at line 3: stop here")) << r.err.toStdString();

    // Each of these is a usage error with code 2: no script, a missing file, a folder, --define
    // without a name, an unknown option, two scripts.
    EXPECT_EQ(runCli({"script"}).code, 2);
    EXPECT_EQ(runCli({"script", dir.filePath("missing.pas")}).code, 2);
    EXPECT_EQ(runCli({"script", dir.path()}).code, 2);
    EXPECT_EQ(runCli({"script", bad, "--define"}).code, 2);
    EXPECT_EQ(runCli({"script", bad, "--bogus"}).code, 2);
    EXPECT_EQ(runCli({"script", bad, bad}).code, 2);
}

} // namespace
