// Running ExifTool (one process per file and the persistent one) and the Exif texts.
#include "Clips.h"
#include "common/TestUtil.h"

#include "catalogue/uExif.h"
#include "catalogue/uExifStayOpen.h"
#include "catalogue/uVideoFichiers.h"

#include <QFileInfo>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>

namespace {

// Two runs over the same file read it at different moments, so they may differ in the access time.
// Every other line must match, and their order is kept.
QStringList WithoutAccessTime(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        if (!l.startsWith("File Access Date/Time"))
            out << l;
    return out;
}

// A stand-in program written as a shell script (only the tests use a shell).
QString FakeTool(const QTemporaryDir& dir, const QString& name, const QByteArray& body)
{
    // The body follows the shebang line, and a newline is appended so the last command is ended.
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write("#!/bin/sh\n" + body + "\n");
    f.close();
    // The owner gets read, write and execute rights so the runners can start the script directly.
    f.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// All tests in this suite share one temporary folder, which holds identical copies of a single
// clip. Only the file names differ, so any change in output comes from the name.
class OddNames : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // When a tool is missing, the method returns with ok still false and dir null. SetUp then
        // fails each test before dir is used.
        if (!testutil::haveProgram("ffmpeg") || !testutil::haveProgram("exiftool"))
            return;
        dir = new QTemporaryDir;
        const QString seed = dir->filePath("seed.mp4");
        // The 96 and the date given here are what the test later reads back as Image Width and
        // Create Date.
        if (!clips::make(seed, 96, 64, "10", 1.0, false, "2022-11-30T08:00:00Z"))
            return;
        for (const QString& n : names())
            QFile::copy(seed, dir->filePath(n));
        // ok is set only after the clip and every copy are in place.
        ok = true;
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder and every copy. Deleting a null dir does
        // nothing.
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(ok) << "ffmpeg and exiftool make and read the clips";
        qputenv("TZ", "UTC");  // the clip's local date is the one it was made with
        SetExifToolPath(DefaultExifToolPath());
    }
    static QStringList names()
    {
        // The names include blanks, both quote kinds, shell substitutions, a leading dash that
        // could look like an option, non-ASCII text, '#', backslashes, line breaks, a carriage
        // return, leading and trailing blanks, and ';', '&', '|', '@'.
        return {"with blanks.mp4", "quote\"s and 'single'.mp4", "dollar $HOME `id`.mp4", "new\nline.mp4",
                "-leading-dash.mp4", "été ü 日本.mp4", "#hash.mp4", "  lead space.mp4", "back\\slash\\n.mp4",
                "trailing space.mp4 ", "semi;colon & pipe|.mp4", "at @{x} @y.mp4", "cr\rand\nlf $x.mp4"};
    }

    // These are inline statics, so SetUpTestSuite fills them once and every test of the suite
    // reads the same values.
    static inline QTemporaryDir* dir = nullptr;
    static inline bool ok = false;
};

} // namespace

TEST_F(OddNames, AnyFileNameReachesExiftoolAndBothRunnersPrintTheSameText)
{
    // One persistent runner serves all thirteen names in turn, so each odd name passes through the
    // same long-lived process after the ones before it.
    TExifStayOpen persistent;
    for (const QString& n : names()) {
        SCOPED_TRACE(n.toStdString());
        const QString file = dir->filePath(n);
        QStringList once, kept;
        ASSERT_TRUE(RunExifTool(file, once));
        EXPECT_EQ(GetExifValue("Image Width", once), "96");
        EXPECT_EQ(GetExifValue("Create date", once), "2022:11:30 08:00:00+00:00");  // local time, in UTC here
        // A name holding a line break cannot be compared as one line of output, so it is skipped.
        // The others are compared trimmed, because the printed value loses the blanks around "
        // lead space.mp4" and "trailing space.mp4 ".
        if (!n.contains('\n')) {
            EXPECT_EQ(GetExifValue("File Name", once), n.trimmed());
        }
        ASSERT_TRUE(persistent.Run(file, kept));
        // Both runners must print the same text for the same file, apart from the access time.
        EXPECT_EQ(WithoutAccessTime(kept), WithoutAccessTime(once));
    }
    EXPECT_EQ(persistent.Fallbacks(), 1);  // a line break and a '$' cannot go through the argument file

    // A persistent process killed between files is replaced; the text does not change.
    const qint64 pid = persistent.ProcessId();
    // A positive id shows a persistent process is still running after the loop.
    ASSERT_GT(pid, 0);
    ::kill(static_cast<pid_t>(pid), SIGKILL);
    QStringList again, once;
    ASSERT_TRUE(persistent.Run(dir->filePath(names().first()), again));
    RunExifTool(dir->filePath(names().first()), once);
    EXPECT_EQ(WithoutAccessTime(again), WithoutAccessTime(once));
    // A different id shows that a new process was started rather than the old one reused.
    EXPECT_NE(persistent.ProcessId(), pid);

    // A missing file keeps what the lines held, with either runner.
    QStringList held{"Image Width : 5"};
    // A missing file counts as a completed run, so both runners return true and leave the earlier
    // lines untouched.
    EXPECT_TRUE(persistent.Run(dir->filePath("missing.mp4"), held));
    EXPECT_TRUE(RunExifTool(dir->filePath("missing.mp4"), held));
    EXPECT_EQ(held, QStringList{"Image Width : 5"});
}

TEST(ExifRun, NoProgramUnstartableHungAndFailingRuns)
{
    QTemporaryDir dir;
    const QStringList before{"Image Width : 5", "Create Date : 2020:01:01 00:00:00"};

    // With an empty program path, neither runner can start anything. Both return false and leave
    // the lines as they were.
    SetExifToolPath(QString());
    QStringList lines = before;
    EXPECT_FALSE(RunExifTool("/tmp/x.mp4", lines));
    EXPECT_FALSE(TExifStayOpen().Run("/tmp/x.mp4", lines));
    EXPECT_EQ(lines, before);

    // exec makes the sleep replace the shell, so the process the runner kills is the one that
    // hangs. The 1500 ms limit bounds each wait.
    const QString hung = FakeTool(dir, "hung", "exec sleep 60");
    const QString failing = FakeTool(dir, "failing", "echo 'Error: File not found' >&2\nexit 1");
    // These cover three failures: a program that cannot start, one that never answers, and one
    // that exits with an error. Each run still returns true, the lines stay unchanged, and no
    // persistent process remains.
    for (const QString& program : {dir.filePath("no-such-program"), hung, failing}) {
        SCOPED_TRACE(program.toStdString());
        lines = before;
        EXPECT_TRUE(TExifOneShot(program, 1500).Run("/tmp/x.mp4", lines));
        EXPECT_EQ(lines, before);
        TExifStayOpen persistent(program, 1500);
        EXPECT_TRUE(persistent.Run("/tmp/x.mp4", lines));
        EXPECT_EQ(lines, before);
        EXPECT_EQ(persistent.ProcessId(), 0);
    }

    // The record keeps its Exif when the run is killed.
    SetExifToolPath(hung);
    // Both settings are process-wide, so they are restored at the end for the tests that follow.
    SetExifTimeLimit(1000);
    TVideoFichier v;
    v.Exif = before;
    v.Caption = "/tmp/x.mp4";
    fsys::TFileEntry entry;
    entry.name = "x.mp4";
    // Filling the record runs the hung tool, which is killed after 1000 ms. Width 5 can only come
    // from the kept "Image Width : 5" line.
    v.FillFromSearchRec("/tmp/", entry);
    EXPECT_EQ(v.Exif, before);
    EXPECT_EQ(v.Width, 5);
    SetExifTimeLimit(30000);
    SetExifToolPath(DefaultExifToolPath());
}

TEST(ExifRun, ChattyErrorsAndBinaryGarbage)
{
    QTemporaryDir dir;
    // Far more on standard error than a pipe holds, before anything on standard output.
    const QString chatty = FakeTool(dir, "chatty", "head -c 3000000 /dev/zero >&2\necho 'Image Width : 7'");
    QStringList lines;
    ASSERT_TRUE(TExifOneShot(chatty, 20000).Run("/tmp/x.mp4", lines));
    EXPECT_EQ(lines, QStringList{"Image Width : 7"});

    QByteArray junk;
    // The fixed seed 1234 makes the same garbage on every run.
    QRandomGenerator gen(1234);
    for (int i = 0; i < 20000; ++i)
        junk.append(static_cast<char>(gen.bounded(256)));
    junk += "\xED\xA0\x80\xC0\xAF\r\n\0\0:\n";  // a lone surrogate, an overlong form, NULs
    // The padded Image Width line must still give "12". The Create Date line ends in \r\n and must
    // give its value without the \r.
    junk += "\nImage Width                     : 12\nCreate Date : 2021:02:03 04:05:06\r\n";
    QFile jf(dir.filePath("junk.bin"));
    jf.open(QIODevice::WriteOnly);
    jf.write(junk);
    jf.close();
    // The path is wrapped in single quotes for the shell.
    const QString noisy = FakeTool(dir, "noisy", "cat '" + jf.fileName().toUtf8() + "'");
    ASSERT_TRUE(TExifOneShot(noisy, 20000).Run("/tmp/x.mp4", lines));
    EXPECT_EQ(GetExifValue("Image Width", lines), "12");
    EXPECT_EQ(GetExifValue("Create Date", lines), "2021:02:03 04:05:06");
    // Each captured line must be a single line.
    for (const QString& l : lines)
        EXPECT_FALSE(l.contains('\n'));
    // The results are not checked; the markup functions only have to survive the garbage.
    SummaryMarkup(lines);
    FullMarkup(lines);

    // The garbage is stored and read back as it was captured.
    QTemporaryDir db;
    TDbConnection conn;
    ASSERT_TRUE(OpenCatalogue(conn, db.filePath("c.db3")));
    TVideoFichier v;
    v.Caption = "/tmp/x.mp4";
    v.Exif = lines;
    // The width is parsed from the captured lines, giving 12 from the padded line.
    v.FillFromExif();
    EXPECT_EQ(v.Width, 12);
    ASSERT_TRUE(v.Insert());
    TVideoFichier back;
    back.Numero = v.Numero;
    ASSERT_TRUE(back.LoadByNumero());
    // The stored Exif is compared after joining, so the round trip through the database is checked
    // as one text.
    EXPECT_EQ(JoinLines(back.Exif), JoinLines(v.Exif));
    VideoFichiersTable().Detach();
    CloseDatabase(conn);
}

TEST(ExifText, TagLookup)
{
    const QStringList lines{"ExifTool Version Number         : 12.57",
                            "Create Date                     : 2023:07:14 10:20:30",
                            "Track Create Date               : 1999:01:01 00:00:00",
                            "Duration                        : 0:01:23",
                            "Image Width                     : 1920",
                            "Image Width Extra               : 1",
                            "Title                           : a: b : c",
                            "no colon line",
                            "   Padded    : x"};
    // Tags match case-insensitively after trimming. A tag only has to start the line, and the
    // first matching line wins. "Create date" gets 2023, not 1999, and "Image Width" gets 1920,
    // not 1. "Dur" finds Duration. The value is everything after the first colon, so Title gives
    // "a: b : c". A line with no colon yields the whole line. "Padded" fails because the line
    // starts with blanks.
    const struct { const char* tag; const char* value; } cases[] = {
        {"Create date", "2023:07:14 10:20:30"}, {"  CREATE DATE  ", "2023:07:14 10:20:30"},
        {"Image Width", "1920"},                {"Title", "a: b : c"},
        {"no colon", "no colon line"},          {"Padded", ""},
        {"Encoder", ""},                        {"Track Create", "1999:01:01 00:00:00"},
        {"Dur", "0:01:23"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(GetExifValue(c.tag, lines), QString(c.value)) << c.tag;
    // An empty list gives an empty value.
    EXPECT_EQ(GetExifValue("Image", {}), "");
}

// Dates read as a person reads them: no zone, no fraction of a second, no 1904.
TEST(ExifText, ReadableDates)
{
    const struct {
        const char* printed;
        const char* shown;
    } cases[] = {
        {"2021:03:05 10:11:12+01:00", "2021:03:05 10:11:12"},
        {"2026:12:17 03:04:04.129366993904114Z", "2026:12:17 03:04:04"},
        {"2017:05:06 07:08:09Z", "2017:05:06 07:08:09"},
        {"1904:01:01 00:00:00", "0000:00:00 00:00:00"},
        {"0000:00:00 00:00:00", "0000:00:00 00:00:00"},
        {"2.02 s", "2.02 s"},
        {"2021:03:05", "2021:03:05"},
    };
    // A zone is cut off, not applied, so 10:11:12+01:00 stays 10:11:12. Fractions and Z are
    // dropped. The 1904 date becomes all zeros. Text that is not a full date and time passes
    // through unchanged.
    for (const auto& c : cases)
        EXPECT_EQ(ExifReadableValue(c.printed), c.shown) << c.printed;
}

TEST(ExifText, SummaryAndFullMarkup)
{
    const QString emptySummary =
        "<br>  File Size:   <color Navy></color><br>  Create Date:   <color Navy></color>"
        "<br>  Duration:   <color Navy></color><br>  Image Width:   <color Navy></color>"
        "<br>  Image Height:   <color Navy></color><br>  Video Frame Rate:   <color Navy></color>"
        "<br>  Compressor ID:   <color Navy></color><br>  Audio Format:   <color Navy></color>"
        "<br>  Audio Channels:   <color Navy></color><br>  Audio Bits per Sample:   <color Navy></color>"
        "<br>  Audio Sample Rate:   <color Navy></color><br>  Encoder:   <color Navy>     ---</color>";
    // With no lines, all twelve summary fields appear in a fixed order with empty values, except
    // Encoder, which shows "     ---".
    EXPECT_EQ(SummaryMarkup({}), emptySummary);

    const QStringList lines{"ExifTool Version Number         : 12.57",
                            "File Name                       : clip.mp4",
                            "File Size                       : 34 kB",
                            "Warning                         : [minor] my exiftool note",
                            "EXIFTOOL Custom                 : dropped",
                            "Image Width                     : 1920",
                            "no colon here",
                            "Encoder                         : Lavf59.27.100",
                            "Title                           : <url http://example.com>click</url>"};
    const QString summary = SummaryMarkup(lines);
    // The summary keeps its fixed field order whatever the input order. Fields missing from the
    // input, such as Create Date, stay empty.
    EXPECT_TRUE(summary.startsWith("<br>  File Size:   <color Navy>34 kB</color><br>  Create Date:   <color Navy></color>"));
    EXPECT_TRUE(summary.contains("<br>  Image Width:   <color Navy>1920</color>"));
    EXPECT_TRUE(summary.endsWith("<br>  Encoder:   <color Navy>Lavf59.27.100</color>"));

    // The full markup keeps input order. It drops the File Name line, lines starting with
    // "ExifTool" in any case, and lines without a colon. Each '<' in a value becomes "<<>" so it
    // is not read as a tag.
    EXPECT_EQ(FullMarkup(lines),
              "<br>  File Size:   <color Blue>34 kB</color>"
              "<br>  Warning:   <color Blue>[minor] my exiftool note</color>"
              "<br>  Image Width:   <color Blue>1920</color>"
              "<br>  Encoder:   <color Blue>Lavf59.27.100</color>"
              "<br>  Title:   <color Blue><<>url http://example.com>click<<>/url></color>");

    const QString both = DataVueMarkup("a.mp4", "M", true, true);
    EXPECT_EQ(both, "<br><b><color Black><Size 10>a.mp4</Size></b></color><br center>M"
                    "<br><color Gray>scn  srt</color><br center>");
    // Each flag that is off leaves blanks of the same width, so "scn" and "srt" stay in their
    // columns.
    EXPECT_TRUE(DataVueMarkup("a.mp4", "M", false, false).contains("<color Gray>        </color>"));
    EXPECT_TRUE(DataVueMarkup("a.mp4", "M", false, true).contains("<color Gray>     srt</color>"));
    EXPECT_TRUE(DataVueMarkup("a.mp4", "M", true, false).contains("<color Gray>scn     </color>"));
}

// Random text through every parser of Exif output: nothing may crash or hang.
TEST(ExifText, RandomInputNeverBreaksTheParsers)
{
    // The fixed seed 42 makes the 3000 rounds of up to 199 bytes repeatable.
    QRandomGenerator gen(42);
    const QByteArray alphabet = "0123456789: .s\r\n-abcdefDurationCreate Image Width\xC3\xA9\xFF\x00";
    for (int round = 0; round < 3000; ++round) {
        QByteArray bytes;
        const int n = static_cast<int>(gen.bounded(200));
        for (int i = 0; i < n; ++i)
            bytes.append(gen.bounded(4) == 0 ? static_cast<char>(gen.bounded(256))
                                             : alphabet[static_cast<int>(gen.bounded(alphabet.size()))]);
        const QStringList lines = ExifOutputLines(bytes);
        TVideoFichier v;
        v.Exif = lines;
        v.FillFromExif();
        SummaryMarkup(lines);
        FullMarkup(lines);
        const QString text = QString::fromUtf8(bytes);
        int32_t d = 0;
        ExifDuration(text, d);
        // Whatever the text, the parsed duration must never be negative.
        EXPECT_GE(d, 0);
        QString t, c, s;
        ExifDateGroup(text, t, c, s);
        ExifToFloat(text);
    }
}
