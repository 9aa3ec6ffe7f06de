// cinelune-cli unzip: exit codes, options and messages on standard error.
#include "CliRun.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Returns the file's bytes, or the text "<missing>" when it cannot be opened, so a failed
// comparison shows that the file was absent rather than comparing against an empty array.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Builds the fixture archive with Python's zipfile module: one deflated entry two folders deep and
// one at the top, so extraction both with and without folders can be checked. An ASSERT failing
// here returns only from this helper, and the calling test then goes on with whatever file exists.
void makeZip(const QString& path)
{
    QProcess p;
    p.start("python3", {"-c", R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('a/b/c.txt', 'profond ' * 100)
z.writestr('top.txt', 'haut')
z.close()
)",
                        path});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);
}

} // namespace

TEST(CliUnzip, ExtractsWithAndWithoutPaths)
{
    QTemporaryDir tmp;
    const QString zip = tmp.filePath("t.zip");
    makeZip(zip);

    // The destination folder does not exist yet; the entry folders a/b are created below it.
    CliResult r = runCli({"unzip", zip, tmp.filePath("out")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(readFile(tmp.filePath("out/a/b/c.txt")), QByteArray("profond ").repeated(100));
    EXPECT_EQ(readFile(tmp.filePath("out/top.txt")), "haut");

    // --without-path drops each entry's folders, so c.txt lands directly in flat and no a folder
    // is made.
    r = runCli({"unzip", "--without-path", zip, tmp.filePath("flat")});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(QFileInfo::exists(tmp.filePath("flat/c.txt")));
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("flat/a")));

    // Existing files: replaced by default, kept (and exit 1) with --no-overwrite.
    QFile f(tmp.filePath("out/top.txt"));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("mien");
    f.close();
    // The option comes after the two paths here, so options are accepted in any position.
    r = runCli({"unzip", zip, tmp.filePath("out"), "--no-overwrite"});
    EXPECT_EQ(r.code, 1);
    // c.txt is the archive's first entry and it already exists from the first run; top.txt must
    // also keep its new content.
    EXPECT_TRUE(r.err.contains("c.txt")) << r.err.toStdString();  // the first existing one
    EXPECT_EQ(readFile(tmp.filePath("out/top.txt")), "mien");
    r = runCli({"unzip", zip, tmp.filePath("out")});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(readFile(tmp.filePath("out/top.txt")), "haut");
}

TEST(CliUnzip, BadInputAndUsage)
{
    QTemporaryDir tmp;
    QFile junk(tmp.filePath("junk.zip"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write(QByteArray("not a zip ").repeated(100));
    junk.close();

    CliResult r = runCli({"unzip", tmp.filePath("junk.zip"), tmp.filePath("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_FALSE(r.err.isEmpty());
    r = runCli({"unzip", tmp.filePath("missing.zip"), tmp.filePath("out")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("missing.zip")) << r.err.toStdString();
    // A missing archive must fail before the destination folder is created.
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("out")));

    // No paths, one path, three paths and an unknown option each count as a usage error, with exit
    // code 2 and the usage line on standard error.
    for (const QStringList& args : {QStringList{"unzip"}, QStringList{"unzip", "a.zip"},
                                    QStringList{"unzip", "a.zip", "b", "c"},
                                    QStringList{"unzip", "a.zip", "b", "--bogus"}}) {
        r = runCli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage: cinelune-cli unzip")) << r.err.toStdString();
    }
}

TEST(CliUnzip, HostileEntryIsReportedAndNotWritten)
{
    QTemporaryDir tmp;
    QDir().mkpath(tmp.filePath("dest"));
    QProcess p;
    // The entry's name points one level above the destination folder; the run must fail, name the
    // entry, and leave nothing beside dest in the temporary folder.
    p.start("python3", {"-c", R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
zi = zipfile.ZipInfo('x')
zi.filename = '../escape.txt'
z.writestr(zi, 'dehors')
z.close()
)",
                        tmp.filePath("h.zip")});
    ASSERT_TRUE(p.waitForFinished(60000));
    const CliResult r = runCli({"unzip", tmp.filePath("h.zip"), tmp.filePath("dest")});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("../escape.txt")) << r.err.toStdString();
    EXPECT_FALSE(QFileInfo::exists(tmp.filePath("escape.txt")));
}
