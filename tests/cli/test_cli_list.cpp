// cinelune-cli list: jobs into a catalogue file, progress, the final counts, the
// current list, zip archives and the exit codes.
#include "CliRun.h"
#include "catalogue/Clips.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

bool haveTools()
{
    return testutil::haveProgram("ffmpeg") && testutil::haveProgram("exiftool");
}

QString baseClip()
{
    // The static lambda makes the clip once per test process, and MakeOnce keeps it in the fixture
    // folder across runs; an empty path means it could not be made.
    static const QString path = [] {
        return testutil::MakeOnce(testutil::fixtureDir() + "/cli_list_base.mp4",
                                  [](const QString& tmp) { return clips::make(tmp, 64, 48, "10", 0.2, false); });
    }();
    return path;
}

bool copyClip(const QString& to)
{
    // Creates the parent folders first, so targets such as "sub/a.lrf" can be copied.
    QDir().mkpath(QFileInfo(to).absolutePath());
    return QFile::copy(baseClip(), to);
}

QStringList lines(const QString& text)
{
    // Empty lines, including the one after the final newline, are dropped, so `last()` and
    // `size()` count only printed lines.
    return text.split('\n', Qt::SkipEmptyParts);
}

} // namespace

TEST(CliList, UsageErrors)
{
    // Each argument list must be refused with exit code 2 and the list usage text, before any
    // catalogue is touched.
    const QList<QStringList> cases = {
        {"list"},
        {"list", "--folder", "/tmp"},
        {"list", "--db", "x.db3"},
        {"list", "--db", "x.db3", "--folder", "/a", "--playlist", "/b"},
        {"list", "--db", "x.db3", "--folder", "/a", "--exiftool", "exiftool", "--no-exiftool"},
        {"list", "--db", "x.db3", "--folder", "/a", "--zip"},
        {"list", "--db", "x.db3", "--folder", "/a", "--unzip-folder", "/u"},
        {"list", "--db", "x.db3", "--files"},
        {"list", "--db", "x.db3", "--folder"},
        {"list", "--db", "x.db3", "--show", "--bogus"},
    };
    for (const QStringList& args : cases) {
        const CliResult r = runCli(args);
        EXPECT_EQ(r.code, 2) << args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains("usage: cinelune-cli list")) << r.err.toStdString();
    }
    QTemporaryDir tmp;
    // The sort text carries a second SQL statement after a semicolon; it must be refused as a
    // usage error rather than run.
    const CliResult r = runCli({"list", "--db", tmp.path() + "/c.db3", "--show", "--sort", "ListName; DROP TABLE VideoFichiers"});
    EXPECT_EQ(r.code, 2);
}

TEST(CliList, CatalogueThatCannotBeOpened)
{
    QTemporaryDir tmp;
    QFile f(tmp.path() + "/plain");
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // The database path goes through a plain file as if it were a folder, so the catalogue cannot
    // be created; that is a run failure, code 1, not a usage error.
    const CliResult r = runCli({"list", "--db", tmp.path() + "/plain/c.db3", "--show"});
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.contains("cannot open the catalogue")) << r.err.toStdString();
    // A folder that does not exist is also a run failure, code 1.
    const CliResult missing = runCli({"list", "--db", tmp.path() + "/c.db3", "--folder", tmp.path() + "/none"});
    EXPECT_EQ(missing.code, 1);
}

TEST(CliList, TheCommonVideoContainersAreListed)
{
    if (!haveTools() || baseClip().isEmpty())
        FAIL() << "needs ffmpeg and exiftool";
    QTemporaryDir tmp;
    const QString v = tmp.path() + "/v";
    // The listing goes by the name: each file is the same small clip.
    QStringList names{"a.mkv", "b.MOV", "c.avi", "d.mts", "e.m2ts", "f.ts", "g.mpg", "h.dv", "i.webm", "j.3gp", "k.flv", "l.lrf"};
    for (const QString& n : names)
        ASSERT_TRUE(copyClip(v + "/" + n));
    // Same content as the clips but with a `.txt` name, so only the extension keeps it out of the
    // list.
    ASSERT_TRUE(copyClip(v + "/m.txt"));
    CliResult r = runCli({"list", "--db", tmp.path() + "/c.db3", "--no-exiftool", "--folder", v, "--show"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    QStringList expected;
    for (const QString& n : names)
        expected << v + "/" + n;
    // Only the last lines are compared, in order, against the twelve paths; lines printed before
    // them are not checked.
    EXPECT_EQ(lines(r.out).mid(lines(r.out).size() - expected.size()), expected);
    EXPECT_FALSE(r.out.contains("m.txt"));
}

TEST(CliList, FolderJobProgressCountsAndTheListInViewOrder)
{
    if (!haveTools() || baseClip().isEmpty())
        FAIL() << "needs ffmpeg and exiftool";
    QTemporaryDir tmp;
    const QString v = tmp.path() + "/v";
    ASSERT_TRUE(copyClip(v + "/b.mp4"));
    ASSERT_TRUE(copyClip(v + "/sub/a.lrf"));
    ASSERT_TRUE(copyClip(v + "/c.MP4"));
    QFile t(v + "/notes.txt");
    ASSERT_TRUE(t.open(QIODevice::WriteOnly));
    t.close();
    const QString db = tmp.path() + "/db/c.db3";

    CliResult r = runCli({"list", "--db", db, "--folder", v, "--verbose"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // Four files are seen, including notes.txt; the three video files are listed.
    EXPECT_EQ(lines(r.out).last(), "listed: 3 seen: 4");
    EXPECT_TRUE(r.out.contains("scan: " + v + "/\n"));
    EXPECT_TRUE(r.out.contains("scan: " + v + "/sub/\n"));
    EXPECT_TRUE(r.out.contains("listed: " + v + "/sub/a.lrf\n"));

    r = runCli({"list", "--db", db, "--show"});
    ASSERT_EQ(r.code, 0);
    // View order puts sub/a.lrf before the top-level files; `ListName DESC` reverses the same
    // three.
    EXPECT_EQ(lines(r.out), QStringList({v + "/sub/a.lrf", v + "/b.mp4", v + "/c.MP4"}));
    r = runCli({"list", "--db", db, "--show", "--sort", "ListName DESC"});
    EXPECT_EQ(lines(r.out), QStringList({v + "/c.MP4", v + "/b.mp4", v + "/sub/a.lrf"}));

    // Files and playlist jobs add to the list; without ExifTool the records still list.
    ASSERT_TRUE(copyClip(tmp.path() + "/w/x y.mp4"));
    ASSERT_TRUE(copyClip(tmp.path() + "/w/z.mp4"));
    // One existing file and one missing one: the final counts are 1 and 1, so the missing path is
    // neither seen nor listed.
    r = runCli({"list", "--db", db, "--no-exiftool", "--files", tmp.path() + "/w/x y.mp4", tmp.path() + "/w/none.mp4"});
    EXPECT_EQ(lines(r.out).last(), "listed: 1 seen: 1");
    QFile pl(tmp.path() + "/w/list.txt");
    ASSERT_TRUE(pl.open(QIODevice::WriteOnly));
    // A comment line and a blank line around a name relative to the playlist's folder; only z.mp4
    // is counted.
    pl.write("# mine\n\nz.mp4\n");
    pl.close();
    r = runCli({"list", "--db", db, "--playlist", tmp.path() + "/w/list.txt", "--show"});
    EXPECT_EQ(r.code, 0);
    EXPECT_EQ(lines(r.out).first(), "listed: 1 seen: 1");
    // One counts line plus five entries: the three from the folder job, "x y.mp4" and z.mp4.
    EXPECT_EQ(lines(r.out).size(), 6);
}

TEST(CliList, ZipEntriesStayInsideTheUnzipFolder)
{
    if (!haveTools() || baseClip().isEmpty() || !testutil::haveProgram("python3"))
        FAIL() << "needs ffmpeg, exiftool and python3";
    QTemporaryDir tmp;
    const QString archive = tmp.path() + "/in/pack.zip";
    QDir().mkpath(tmp.path() + "/in");
    // The archive holds the real clip as clip.mp4, plus two entries whose names point outside any
    // folder: one through "..", one absolute.
    const QString script = QStringLiteral(
        "import sys, zipfile\n"
        "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
        "z.write(sys.argv[2], 'clip.mp4')\n"
        "z.writestr('../escaped.mp4', b'x')\n"
        "z.writestr('/abs/escaped2.mp4', b'x')\n"
        "z.close()\n");
    int code = -1;
    clips::run("python3", {"-c", script, archive, baseClip()}, &code);
    ASSERT_EQ(code, 0);

    // The unzip folder is nested one level, so an entry escaping through ".." would land at
    // unz/escaped.mp4, which is checked below.
    const QString unz = tmp.path() + "/unz/inner";
    const CliResult r = runCli({"list", "--db", tmp.path() + "/c.db3", "--zip", "--unzip-folder", unz, "--folder",
                                tmp.path() + "/in", "--show"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(lines(r.out).contains(unz + "/clip.mp4")) << r.out.toStdString();
    EXPECT_FALSE(QFile::exists(tmp.path() + "/unz/escaped.mp4"));
    EXPECT_FALSE(QFile::exists("/abs/escaped2.mp4"));
}
