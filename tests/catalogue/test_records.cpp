// File records filled from real clips and from Exif text.
#include "Clips.h"
#include "common/TestUtil.h"

#include "catalogue/uExif.h"
#include "catalogue/uVideoFichiers.h"
#include "platform/uFileSystem.h"

#include <QDateTime>
#include <vector>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/statvfs.h>

namespace {

// Exif lines as ExifTool lays them out.
template <class Tags>
QStringList ExifLinesOf(const Tags& tags)
{
    // The output starts with a version line, as ExifTool's own output does. Each tag name is
    // padded to 32 columns before ": ". For example, {"Rotation","90"} gives "Rotation", then 24
    // spaces, then ": 90".
    QStringList lines{"ExifTool Version Number         : 12.57"};
    for (const auto& [tag, value] : tags)
        lines << QString::fromUtf8(tag).leftJustified(32) + ": " + QString::fromUtf8(value);
    return lines;
}

// This lets callers write tag pairs inline. A braced list cannot be deduced into the template's
// Tags parameter, so the type is spelled out here.
QStringList ExifLines(std::initializer_list<std::pair<const char*, const char*>> tags)
{
    return ExifLinesOf(tags);
}

// The access-time line can differ between two readings of the same file. Dropping it lets a
// record's Exif text be compared with a separate ExifTool run.
QStringList WithoutAccessTime(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        if (!l.startsWith("File Access Date/Time"))
            out << l;
    return out;
}

// Each test runs with French as the default QLocale, and the system locale is put back after.
// Month and weekday names therefore come out in French, and number parsing is checked under a
// locale whose decimal separator is a comma.
class FrenchLocale : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::French, QLocale::France)); }
    void TearDown() override { QLocale::setDefault(QLocale::system()); }
};

} // namespace

TEST(ExifValues, Durations)
{
    // Each text is parsed to milliseconds. The h:mm:ss form gives (h*3600+m*60+s)*1000, so
    // "1:02:03" is 3723 s, or 3723000. A "N days" prefix adds N*86400 s, so "1 days 2:03:04" is
    // 86400+7384 = 93784 s. Second forms round to the nearest millisecond, so "12.3456 s" gives
    // 12346.
    const struct { const char* text; int32_t expected; } cases[] = {
        {"0:01:23", 83000},     {"1:02:03", 3723000},     {"0:01:23 (approx)", 83000},
        {"12:00:00", 43200000}, {"1 days 2:03:04", 93784000},
        {"1.5 s", 1500},        {"12.34 s", 12340},       {"12.345 s", 12345},   {"1.00 s", 1000},
        {"3 s", 3000},          {"0.04 s", 40},           {"12.3456 s", 12346},
        // What ExifTool prints for real files: approximations keep their fraction, and
        // the numeric form of -Duration# keeps it at any length.
        {"1.34 s (approx)", 1340}, {"0 s", 0},          {"12.5", 12500},       {"31", 31000},
        {"3725.125", 3725125},  {"0.04", 40},
    };
    for (const auto& c : cases) {
        int32_t d = -1;
        EXPECT_TRUE(ExifDuration(c.text, d)) << c.text;
        EXPECT_EQ(d, c.expected) << c.text;
    }
    // Unparsable text must return false and leave the output as it was. That is why d starts at
    // 777, a value the parser has no reason to write.
    for (const char* untouched : {"", "abc", "-"}) {
        int32_t d = 777;
        EXPECT_FALSE(ExifDuration(untouched, d)) << untouched;
        EXPECT_EQ(d, 777) << untouched;
    }
}

TEST(ExifValues, NumbersFallBackToZero)
{
    EXPECT_EQ(ExifToInt("1920"), 1920);
    EXPECT_EQ(ExifToInt("-90"), -90);
    // Anything other than a plain decimal integer that fits in an int gives 0, not a partial read.
    // This covers fractions, hex, and the 11-digit value past 32 bits.
    for (const char* bad : {"", "12a", "1.5", "99999999999", "0x10"})
        EXPECT_EQ(ExifToInt(bad), 0) << bad;
    EXPECT_DOUBLE_EQ(ExifToFloat("29.97"), 29.97);
    EXPECT_DOUBLE_EQ(ExifToFloat("25"), 25.0);
    // Non-finite results count as bad input, so "inf" and "nan" give 0.0 just like text that is
    // not a number.
    for (const char* bad : {"", "inf", "nan", "fast"})
        EXPECT_EQ(ExifToFloat(bad), 0.0) << bad;
    // Each word keeps its first letter in upper case and the rest in lower case, and runs of
    // spaces stay as they are. The accented pair checks that this works on letters outside ASCII.
    EXPECT_EQ(CapitalizeWords("VENDREDI 14 juillet  2023"), "Vendredi 14 Juillet  2023");
    EXPECT_EQ(CapitalizeWords("ÉTÉ éternel"), "Été Éternel");
}

TEST_F(FrenchLocale, FieldsFromExifText)
{
    TVideoFichier v;
    v.Exif = ExifLines({{"Create Date", "2023:07:14 10:20:30"},
                        {"Duration", "0:01:23"},
                        {"Image Width", "1440"},
                        {"Image Height", "1080"},
                        {"Video Frame Rate", "29.97"},
                        {"Audio Format", "mp4a"},
                        {"Audio Channels", "2"},
                        {"Audio Bits Per Sample", "16"},
                        {"Audio Sample Rate", "48000"},
                        {"Compressor ID", "avc1"},
                        {"Rotation", "90"}});
    v.FillFromExif();
    // The date is grouped three ways: Tome by year, Chapitre by month name, and Sequence by the
    // full weekday, day, month and year text. All of these are in French under the fixture.
    EXPECT_EQ(v.Tome, "Année 2023");
    EXPECT_EQ(v.Chapitre, "Juillet");
    EXPECT_EQ(v.Sequence, "Vendredi 14 Juillet 2023");
    EXPECT_EQ(v.Duration, 83000);
    EXPECT_EQ(v.Width, 1440);
    EXPECT_EQ(v.Height, 1080);
    // The aspect ratio is width and height divided by their greatest common divisor. 1440 and 1080
    // share 360, which gives 4:3.
    EXPECT_EQ(v.AspectRatioX, 4);
    EXPECT_EQ(v.AspectratioY, 3);
    EXPECT_DOUBLE_EQ(v.Fps, 29.97);  // ExifTool's '.' is read under a French locale too
    EXPECT_EQ(v.AudioCompression, "mp4a");
    EXPECT_EQ(v.VideoCompression, "avc1");
    EXPECT_EQ(v.AudioChannels, 2);
    EXPECT_EQ(v.AudioBits, 16);
    EXPECT_EQ(v.AudioFrequency, 48000);
    EXPECT_EQ(v.Rotation, 90);

    // 1920x1080 reduce by 120 to 16:9, and a square gives 1:1. When a side is zero nothing is
    // reduced, so 0x0 stays 0:0 and 720x0 stays 720:0.
    const struct { int w, h, x, y; } aspects[] = {{1920, 1080, 16, 9}, {1080, 1080, 1, 1}, {0, 0, 0, 0},
                                                  {720, 0, 720, 0},    {1440, 1080, 4, 3}};
    for (const auto& a : aspects) {
        TVideoFichier r;
        // QByteArray::number returns a temporary. Its constData stays valid until the end of the
        // full expression, which covers the ExifLines call that copies it into a QString.
        r.Exif = ExifLines({{"Image Width", QByteArray::number(a.w).constData()},
                            {"Image Height", QByteArray::number(a.h).constData()}});
        r.FillFromExif();
        EXPECT_EQ(r.AspectRatioX, a.x) << a.w << "x" << a.h;
        EXPECT_EQ(r.AspectratioY, a.y) << a.w << "x" << a.h;
    }
}

TEST_F(FrenchLocale, DateGrouping)
{
    // A zero or unusable date is no date.
    for (const char* zeroDate : {"0000:00:00 00:00:00", "1904:01:01 00:09:21+00:09", "1903:12:31 19:00:00-05:00",
                                 "2020:02:30 00:00:00", ""}) {
        TVideoFichier zero;
        zero.Exif = ExifLines({{"Create Date", zeroDate}, {"Media Create Date", "0000:00:00 00:00:00"}});
        zero.FillFromExif();
        EXPECT_EQ(zero.Tome, "Sans date") << zeroDate;
        EXPECT_EQ(zero.Chapitre, "") << zeroDate;
        EXPECT_EQ(zero.Sequence, "") << zeroDate;
    }

    TVideoFichier none;
    none.Exif = ExifLines({{"Image Width", "10"}});
    none.FillFromExif();
    EXPECT_EQ(none.Tome, "Sans date");
    EXPECT_EQ(none.Chapitre, "");
    EXPECT_EQ(none.Sequence, "");

    TVideoFichier held;  // a refreshed record without date keeps its month and day
    held.Chapitre = "Mars";
    held.Sequence = "Vendredi 5 Mars 2021";
    // With no Exif text at all, only Tome is rewritten. The month and day groups already held are
    // kept.
    held.FillFromExif();
    EXPECT_EQ(held.Tome, "Sans date");
    EXPECT_EQ(held.Chapitre, "Mars");
    EXPECT_EQ(held.Sequence, "Vendredi 5 Mars 2021");

    // Without a QuickTime creation date: the shooting time, then the media's.
    const struct { std::vector<std::pair<const char*, const char*>> tags; const char* tome; const char* sequence; } fallbacks[] = {
        {{{"Date/Time Original", "2019:08:02 21:00:00"}}, "Année 2019", "Vendredi 2 Août 2019"},
        {{{"Media Create Date", "2018:01:03 08:00:00+01:00"}}, "Année 2018", "Mercredi 3 Janvier 2018"},
        {{{"Media Create Date", "2018:01:03 08:00:00"}, {"Date/Time Original", "2019:08:02 21:00:00"}},
         "Année 2019", "Vendredi 2 Août 2019"},
        {{{"Create Date", "2020:05:01 12:00:00"}, {"Date/Time Original", "2019:08:02 21:00:00"}},
         "Année 2020", "Vendredi 1 Mai 2020"},
        // A zero QuickTime date, made local, is passed over like a missing one.
        {{{"Create Date", "1904:01:01 00:09:21+00:09"}, {"Date/Time Original", "2019:08:02 21:00:00"}},
         "Année 2019", "Vendredi 2 Août 2019"},
        {{{"Create Date", "0000:00:00 00:00:00"}, {"Media Create Date", "2018:01:03 08:00:00+01:00"}},
         "Année 2018", "Mercredi 3 Janvier 2018"},
    };
    // The table checks the order of preference: a usable Create Date first, then Date/Time
    // Original, then Media Create Date. A zero Create Date, even one made local, is skipped as if
    // absent.
    for (const auto& f : fallbacks) {
        TVideoFichier r;
        r.Exif = ExifLinesOf(f.tags);
        r.FillFromExif();
        EXPECT_EQ(r.Tome, f.tome);
        EXPECT_EQ(r.Sequence, f.sequence);
    }

    QString t, c, s;
    // A zero QuickTime date converted to local time lands around 1 January 1904.
    for (const char* zeroLocal : {"1904:01:01 00:09:21+00:09", "1903:12:31 19:00:00-05:00", "1904:01:01 00:00:00+00:00"}) {
        // ExifDateGroup writes "---" for a date it cannot use. The same t, c and s are reused
        // across calls, so each check reads what the call just before it wrote.
        ExifDateGroup(zeroLocal, t, c, s);
        EXPECT_EQ(t, "---") << zeroLocal;
        EXPECT_EQ(s, "---") << zeroLocal;
    }
    ExifDateGroup("2020:02:30 00:00:00", t, c, s);
    EXPECT_EQ(t, "---");
    // A leap day in a leap year is accepted, unlike the impossible day checked just before it.
    ExifDateGroup("2024:02:29", t, c, s);
    EXPECT_EQ(s, "Jeudi 29 Février 2024");
    // A year and month with no day gives no usable month group.
    ExifDateGroup("2021:12", t, c, s);
    EXPECT_EQ(c, "---");
}

class RealClips : public FrenchLocale {
protected:
    // The clips are made once for the whole suite into one temporary folder shared through the
    // static members. If either program is missing, ok stays false, and every test then fails at
    // the ASSERT in SetUp instead of being skipped.
    static void SetUpTestSuite()
    {
        if (!testutil::haveProgram("ffmpeg") || !testutil::haveProgram("exiftool"))
            return;
        dir = new QTemporaryDir;
        const QString d = dir->path() + "/";
        ok = clips::make(d + "dated clip.mp4", 320, 240, "25", 2.0, true, "2021-03-05T10:20:30Z")
             && clips::make(d + "clip.MP4", 144, 108, "30000/1001", 1.0, false)
             && clips::make(d + "long.mp4", 64, 48, "5", 31.0, false)
             && clips::make(d + "new year.mp4", 64, 48, "25", 1.34, false, "2025-12-31T23:30:00Z");
        // Opening for writing creates empty sidecar files, since only their names matter. clip.scn
        // and clip.srt share clip.MP4's base name, which is why that record expects both HasScn
        // and HasSrt.
        QFile(d + "clip.scn").open(QIODevice::WriteOnly);
        QFile(d + "clip.srt").open(QIODevice::WriteOnly);
        QFile(d + "dated clip.mp4.srt").open(QIODevice::WriteOnly);  // appended, not replaced: no sibling
    }
    static void TearDownTestSuite()
    {
        // The folder and its clips live across the tests of the suite and are removed only here.
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        FrenchLocale::SetUp();
        ASSERT_TRUE(ok) << "ffmpeg and exiftool make and read the clips";
        // The records filled below read through the same default ExifTool that the test runs by
        // hand to compare against.
        SetExifToolPath(DefaultExifToolPath());
    }
    static QString path(const QString& name) { return dir->path() + "/" + name; }

    static inline QTemporaryDir* dir = nullptr;
    static inline bool ok = false;
};

TEST_F(RealClips, ColumnsAgreeWithWhatExiftoolPrints)
{
    for (const QString name : {"dated clip.mp4", "clip.MP4", "long.mp4", "new year.mp4"}) {
        SCOPED_TRACE(name.toStdString());
        const QString file = path(name);
        TVideoFichier v;
        v.FillFromPath(file);

        const QFileInfo fi(file);
        EXPECT_EQ(v.Caption, file);
        EXPECT_EQ(v.ListName, name);
        EXPECT_EQ(v.Folder, dir->path() + "/");
        EXPECT_EQ(v.Extension, name.mid(name.lastIndexOf('.')));
        EXPECT_EQ(v.Size(), fi.size());
        EXPECT_EQ(v.HSize, 0);
        EXPECT_TRUE(v.Listed);
        EXPECT_TRUE(S_ISREG(static_cast<mode_t>(v.Attribute)));
        // Dates are OLE day numbers, and one millisecond is 1/86400000 of a day. The tolerance
        // therefore allows two milliseconds of rounding.
        EXPECT_NEAR(v.FileModifyDate, DateTimeToOle(fi.lastModified()), 1.0 / 86400000 * 2);
        EXPECT_GT(v.FileCreationDate, 0);
        // The creation date may be later than the modification date by at most one second, which
        // is 1/86400 of a day.
        EXPECT_LE(v.FileCreationDate, v.FileModifyDate + 1.0 / 86400);

        struct statvfs sv {};
        ASSERT_EQ(statvfs(QFile::encodeName(file).constData(), &sv), 0);
        // SerialNo is compared with the low 32 bits of the file-system id from statvfs, so a wider
        // f_fsid is truncated the same way on both sides.
        EXPECT_EQ(static_cast<uint32_t>(v.SerialNo), static_cast<uint32_t>(sv.f_fsid & 0xFFFFFFFFu));

        // The whole text, then each column, against exiftool run by hand.
        const QStringList own = ExifOutputLines(clips::exiftoolText(file));
        EXPECT_EQ(WithoutAccessTime(v.Exif), WithoutAccessTime(own));
        const QJsonObject x = clips::exiftoolValues(file, {"ImageWidth", "ImageHeight", "VideoFrameRate",
                                                            "CompressorID", "AudioFormat", "AudioSampleRate",
                                                            "AudioChannels", "Rotation"});
        EXPECT_EQ(v.Width, x["ImageWidth"].toInt());
        EXPECT_EQ(v.Height, x["ImageHeight"].toInt());
        EXPECT_DOUBLE_EQ(v.Fps, x["VideoFrameRate"].toDouble());
        EXPECT_EQ(v.VideoCompression, x["CompressorID"].toString());
        EXPECT_EQ(v.AudioCompression, x["AudioFormat"].toString());
        EXPECT_EQ(v.AudioFrequency, x["AudioSampleRate"].toInt());
        EXPECT_EQ(v.AudioChannels, x["AudioChannels"].toInt());
        EXPECT_EQ(v.Rotation, x["Rotation"].toInt());
        // Duration is read separately as a number of seconds and rounded to the nearest
        // millisecond. For example, 2.0 s must give a column of 2000.
        const double seconds = clips::exiftoolValues(file, {"Duration"}, true)["Duration"].toDouble();
        EXPECT_EQ(v.Duration, std::llround(seconds * 1000));
    }

    TVideoFichier dated;
    dated.FillFromPath(path("dated clip.mp4"));
    EXPECT_EQ(dated.Width, 320);
    EXPECT_EQ(dated.AspectRatioX, 4);
    EXPECT_EQ(dated.AspectratioY, 3);
    EXPECT_EQ(dated.Fps, 25.0);
    EXPECT_EQ(dated.Duration, 2000);
    EXPECT_EQ(dated.AudioChannels, 2);
    EXPECT_EQ(dated.Tome, "Année 2021");
    EXPECT_EQ(dated.Chapitre, "Mars");
    EXPECT_EQ(dated.Sequence, "Vendredi 5 Mars 2021");
    EXPECT_FALSE(dated.HasScn);
    EXPECT_FALSE(dated.HasSrt);

    TVideoFichier upper;
    upper.FillFromPath(path("clip.MP4"));
    EXPECT_EQ(upper.Extension, ".MP4");
    EXPECT_TRUE(upper.HasScn);
    EXPECT_TRUE(upper.HasSrt);
    // 30000/1001 is 29.97002..., so a tolerance is used here rather than exact equality.
    EXPECT_NEAR(upper.Fps, 29.97, 0.001);
    EXPECT_EQ(upper.AspectRatioX, 4);
    EXPECT_EQ(upper.AudioChannels, 0);

    TVideoFichier longer;
    longer.FillFromPath(path("long.mp4"));
    EXPECT_EQ(longer.Duration, 31000);  // ExifTool's h:mm:ss form from 30 s on
}

TEST_F(RealClips, ShotAtHalfPastMidnightInParisIsFiledOnNewYearsDay)
{
    // The clip says 23:30 UTC on 31 December: 00:30 on 1 January in Paris.
    const QByteArray saved = qgetenv("TZ");
    qputenv("TZ", "Europe/Paris");
    TVideoFichier v;
    v.FillFromPath(path("new year.mp4"));
    // isNull tells an unset TZ from an empty one, so a variable that was unset is unset again
    // instead of being left empty for later tests.
    saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", saved);
    EXPECT_EQ(v.Tome, "Année 2026");
    EXPECT_EQ(v.Chapitre, "Janvier");
    EXPECT_EQ(v.Sequence, "Jeudi 1 Janvier 2026");
    // Under two seconds ExifTool prints "1.36 s"; the column keeps the milliseconds.
    EXPECT_GT(v.Duration, 1300);
    EXPECT_LT(v.Duration, 1400);
    // A nonzero remainder shows the fraction was kept and not rounded to whole seconds.
    EXPECT_NE(v.Duration % 1000, 0);
}

TEST_F(RealClips, FilledRecordsStoreAndReadBack)
{
    // A record is stored, then found again by its caption in a second record. Both must match the
    // raw row fetched by number, and the Exif text must survive the round trip.
    QTemporaryDir db;
    TDbConnection conn;
    ASSERT_TRUE(OpenCatalogue(conn, db.filePath("c.db3")));
    TVideoFichier v;
    v.FillFromPath(path("dated clip.mp4"));
    ASSERT_TRUE(v.Insert());
    TVideoFichier back;
    back.Caption = path("dated clip.mp4");
    ASSERT_TRUE(back.FindByCaption());
    TStmt row = PrepareStmt(conn.get(), QString("SELECT * FROM VideoFichiers WHERE numero=%1").arg(v.Numero));
    ASSERT_EQ(sqlite3_step(row.get()), SQLITE_ROW);
    EXPECT_TRUE(v.SameAsRow(row));
    EXPECT_TRUE(back.SameAsRow(row));
    EXPECT_EQ(back.Exif, v.Exif);
    // The row statement is released before the connection is closed, because sqlite3_close refuses
    // a connection that still has unfinalized statements.
    row.reset();
    VideoFichiersTable().Detach();
    CloseDatabase(conn);
}

TEST_F(RealClips, VanishingFileKeepsWhatTheRecordHeld)
{
    const QString file = path("gone.mp4");
    // A copy is used so that removing it leaves the clips shared by the suite intact.
    ASSERT_TRUE(QFile::copy(path("dated clip.mp4"), file));
    TVideoFichier v;
    v.FillFromPath(file);
    ASSERT_EQ(v.Width, 320);
    const QStringList exif = v.Exif;
    const double modified = v.FileModifyDate;
    ASSERT_TRUE(QFile::remove(file));

    v.FillFromPath(file);  // gone before the look-up
    EXPECT_EQ(v.Exif, exif);
    EXPECT_EQ(v.FileModifyDate, modified);

    // Gone between the look-up and ExifTool: the Exif text and what comes from it stay.
    fsys::TFileEntry entry;
    entry.name = "gone.mp4";
    entry.size = 5;
    v.FillFromSearchRec(dir->path() + "/", entry);
    EXPECT_EQ(v.Exif, exif);
    EXPECT_EQ(v.Width, 320);
    EXPECT_EQ(v.Tome, "Année 2021");
}

TEST(FileSystem, PathPartsAndVolumes)
{
    // Only a dot in the last path part starts an extension. A dot in a folder name does not count,
    // and a double extension gives only its last part, with its case kept.
    EXPECT_EQ(ExtractFileExt("/v/a.b/clip"), "");
    EXPECT_EQ(ExtractFileExt("/v/clip.tar.GZ"), ".GZ");
    EXPECT_EQ(ExtractFileExt("clip"), "");
    EXPECT_EQ(ExtractFilePath("/v/w/clip.mp4"), "/v/w/");
    EXPECT_EQ(ChangeFileExt("/v/a.mp4", ".scn"), "/v/a.scn");
    // When the name has no dot, the new extension is appended, even if a folder in the path has
    // one.
    EXPECT_EQ(ChangeFileExt("/v.d/a", ".srt"), "/v.d/a.srt");

    for (const char* net : {"nfs", "nfs4", "cifs", "smb3", "fuse.sshfs", "9p"})
        EXPECT_TRUE(fsys::IsNetworkFsType(net)) << net;
    for (const char* local : {"ext4", "btrfs", "xfs", "vfat", "exfat", "fuseblk", "overlay", "tmpfs"})
        EXPECT_FALSE(fsys::IsNetworkFsType(local)) << local;

    // Mount points end with a slash, and the root is its own mount point. Chopping the slash lets
    // the temp path be checked as starting with its mount point even when that mount point is the
    // root.
    EXPECT_EQ(fsys::MountPointOf("/"), "/");
    EXPECT_TRUE(fsys::MountPointOf(QDir::tempPath()).endsWith('/'));
    EXPECT_TRUE(QDir::tempPath().startsWith(fsys::MountPointOf(QDir::tempPath()).chopped(1)));
    for (const QString& m : fsys::LocalMountPoints()) {
        EXPECT_FALSE(m.startsWith("/proc/") || m.startsWith("/sys/")) << m.toStdString();
        EXPECT_TRUE(m.endsWith('/'));
    }
    // Paths that do not exist give 0, false or 0.0 instead of an error.
    EXPECT_EQ(fsys::VolumeSerial("/no/such/folder/"), 0u);
    fsys::TFileEntry e;
    EXPECT_FALSE(fsys::StatEntry("/no/such/file", e));
    EXPECT_EQ(fsys::ModifyTime("/no/such/file"), 0.0);
}
