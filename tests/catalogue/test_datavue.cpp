// The data view: the summary and full Exif views of a record, the flags line of its
// sibling files, clearing, and the Exif panel's switch between the views.
#include "Clips.h"
#include "common/TestUtil.h"

#include "catalogue/uDataVue.h"
#include "catalogue/uExif.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uLinkEdit.h"

#include <QLabel>
#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <gtest/gtest.h>

namespace {

// Builds a record in ExifTool's padded "Tag : value" form, with an accented name and chosen
// sibling flags. The version and File Name lines are ones the full view must drop, and Handler
// Vendor ID is a line only the full view shows.
TVideoFichier Record(bool scn, bool srt)
{
    TVideoFichier r;
    r.ListName = QStringLiteral("Vacances été.mp4");
    r.HasScn = scn;
    r.HasSrt = srt;
    r.Exif = QStringList{
        QStringLiteral("ExifTool Version Number         : 12.57"),
        QStringLiteral("File Name                       : Vacances été.mp4"),
        QStringLiteral("File Size                       : 2.1 MB"),
        QStringLiteral("Create Date                     : 2021:06:15 10:20:30"),
        QStringLiteral("Image Width                     : 1280"),
        QStringLiteral("Compressor ID                   : avc1"),
        QStringLiteral("Handler Vendor ID               : Apple"),
    };
    return r;
}

// The grey flags line: the text after the last record line.
QString FlagsLine(const QString& plain)
{
    // Both views separate their lines with CRLF.
    const QStringList lines = plain.split(QStringLiteral("\r\n"));
    // Blank lines are skipped from the end, but a line of exactly 8 characters is kept: with
    // neither flag the flags line is eight spaces, which trims to empty.
    for (int i = lines.size() - 1; i >= 0; --i)
        if (!lines[i].trimmed().isEmpty() || lines[i].size() == 8)
            return lines[i];
    return QString();
}

// The value of a "  Tag:   value" line of a view; "<none>" when no line has the tag.
QString ViewValue(const QString& plain, const QString& tag)
{
    // For "File Size" the head is "  File Size:   ", and the value is the rest of the line, e.g.
    // "2.1 MB".
    const QString head = "  " + tag + ":   ";
    for (const QString& line : plain.split(QStringLiteral("\r\n")))
        if (line.startsWith(head))
            return line.mid(head.size());
    // The marker tells a missing line apart from a line with an empty value, such as the Image
    // Height shown empty.
    return QStringLiteral("<none>");
}

int ViewLines(const QString& plain, const QString& tag)
{
    // Counts the lines that start with the tag's head; the tag is escaped so it is matched
    // literally. This is used to check that a tag shows only once.
    return int(plain.split(QStringLiteral("\r\n")).filter(QRegularExpression("^  " + QRegularExpression::escape(tag) + ":   ")).size());
}

// What exiftool itself prints for one tag, asked as the catalogue asks for dates.
QString ExiftoolPrints(const QString& file, const QString& tag)
{
    // -api QuickTimeUTC reads QuickTime times as UTC and prints them in local time with their
    // zone, -s3 prints the value alone, and "--" ends the options so a file name is never read as
    // one.
    return QString::fromUtf8(clips::run("exiftool", {"-api", "QuickTimeUTC", "-s3", "-" + tag, "--", file})).trimmed();
}

// Clips with and without dates, in the containers a camera or an encoder writes.
class DatedClips : public ::testing::Test {
protected:
    // The clips are made once for the whole suite. If a tool is missing, ok stays false and each
    // test's SetUp fails with its message.
    static void SetUpTestSuite()
    {
        if (!testutil::haveProgram("ffmpeg") || !testutil::haveProgram("exiftool"))
            return;
        dir = new QTemporaryDir;
        // Writes a one-second 64x48 Matroska clip from ffmpeg's test source, with a creation_time
        // only when one is given; success means exit code 0.
        const auto matroska = [](const QString& path, const QString& creation) {
            QStringList a{"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=10:duration=1",
                          "-c:v", "libx264", "-preset", "ultrafast"};
            // An empty creation leaves the clip with no date, which is how bare.mkv stays undated.
            if (!creation.isEmpty())
                a << "-metadata" << "creation_time=" + creation;
            int code = -1;
            clips::run("ffmpeg", a << path, &code);
            return code == 0;
        };
        // Writes one tag assignment into the file in place, with no backup copy, and reports
        // whether exiftool exited with 0.
        const auto exifWrite = [](const QString& path, const QString& assignment) {
            int code = -1;
            clips::run("exiftool", {"-q", "-overwrite_original", assignment, "--", path}, &code);
            return code == 0;
        };
        // The && chain stops at the first step that fails, leaving ok false. media.mp4 and
        // original.mp4 are copies of zero.mp4, so they keep its zero dates and each gains a single
        // later-fallback date.
        ok = clips::make(path("zero.mp4"), 64, 48, "10", 2.0, true)  // an encoder's zero QuickTime dates
             && clips::make(path("set.mp4"), 64, 48, "10", 1.0, false, "2021-03-05T10:20:30Z")
             && clips::make(path("long.mp4"), 64, 48, "5", 31.0, false, "2020-06-01T08:00:00Z")
             && QFile::copy(path("zero.mp4"), path("media.mp4"))
             && exifWrite(path("media.mp4"), "-Track1:MediaCreateDate=2019:04:05 06:07:08")
             && exifWrite(path("media.mp4"), "-Track2:MediaCreateDate=2019:04:05 06:07:08")
             && QFile::copy(path("zero.mp4"), path("original.mp4"))
             && exifWrite(path("original.mp4"), "-XMP:DateTimeOriginal=2018:02:03 04:05:06")
             && matroska(path("set.mkv"), "2017-05-06T07:08:09Z") && matroska(path("bare.mkv"), QString());
    }
    static void TearDownTestSuite()
    {
        delete dir;
        dir = nullptr;
    }
    void SetUp() override
    {
        ASSERT_TRUE(ok) << "ffmpeg and exiftool make and date the clips";
        // The previous TZ is kept. Setting it to UTC makes ExifTool's local times equal the stored
        // UTC times, and the French locale gives the French month and day names expected below.
        m_tz = qgetenv("TZ");
        qputenv("TZ", "UTC");  // what ExifTool prints as "+00:00"
        QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
        // Sets the default ExifTool path, so these tests run the real tool whatever path was set
        // earlier in the process.
        SetExifToolPath(DefaultExifToolPath());
    }
    void TearDown() override
    {
        // isNull tells an unset TZ from an empty one, so the variable is unset again only when it
        // was unset before.
        m_tz.isNull() ? qunsetenv("TZ") : qputenv("TZ", m_tz);
        QLocale::setDefault(QLocale::system());
    }
    static QString path(const QString& name) { return dir->path() + "/" + name; }

    // Shared by every test of the suite and released in TearDownTestSuite.
    static inline QTemporaryDir* dir = nullptr;
    static inline bool ok = false;
    QByteArray m_tz;
};

} // namespace

TEST_F(DatedClips, ViewsShowWhatExiftoolPrintsWhileTheCatalogueKeepsNumbers)
{
    TDataVue vue;
    vue.show();
    for (const char* name : {"zero.mp4", "set.mp4", "long.mp4"}) {
        SCOPED_TRACE(name);
        const QString file = path(name);
        TVideoFichier v;
        v.FillFromPath(file);
        vue.ShowRecord(v);
        // Plain text of both views for the same record.
        const QString summary = vue.leLimitedExif->PlainText(), full = vue.leFullExif->PlainText();

        // Readable forms, as exiftool prints them ("2.02 s", "0:00:31"), once in each view.
        const QString printed = QString::fromUtf8(clips::run("exiftool", {"-s3", "-Duration", "--", file})).trimmed();
        // An empty print would make the two comparisons below pass trivially.
        ASSERT_FALSE(printed.isEmpty());
        EXPECT_EQ(ViewValue(summary, "Duration"), printed);
        EXPECT_EQ(ViewValue(full, "Duration"), printed);
        EXPECT_EQ(ViewLines(full, "Duration"), 1);
        // The catalogue keeps the number of milliseconds.
        const double seconds = clips::exiftoolValues(file, {"Duration"}, true)["Duration"].toDouble();
        // The duration is stored in rounded milliseconds, e.g. 2.02 seconds becomes 2020.
        EXPECT_EQ(v.Duration, std::llround(seconds * 1000));

        // Local times without their zone; no 1904 anywhere.
        const QString created = ExiftoolPrints(file, "CreateDate");
        // ExifTool's date must end in a zone offset, so that cutting it off below is a real check.
        ASSERT_TRUE(created.contains(QRegularExpression("[+-]\\d\\d:\\d\\d$"))) << created.toStdString();
        // "YYYY:MM:DD HH:MM:SS" is 19 characters, so the zone offset is dropped.
        const QString local = created.left(19);
        // A printed year beginning with 190 is the zero date, and the full view must show it as
        // all zeros.
        EXPECT_EQ(ViewValue(full, "Create Date"), local.startsWith("190") ? "0000:00:00 00:00:00" : local);
        // No view may show the zero date's year, or any time followed by a zone offset.
        for (const QString& view : {summary, full}) {
            EXPECT_FALSE(view.contains("1904")) << view.toStdString();
            EXPECT_FALSE(view.contains("1903")) << view.toStdString();
            EXPECT_FALSE(view.contains(QRegularExpression("\\d\\d:\\d\\d:\\d\\d[+-]\\d\\d:\\d\\d"))) << view.toStdString();
        }
    }
}

// A zero date counts as none: Create Date, then Date/Time Original, then Media Create
// Date, else "Sans date"; the summary shows the date the record is filed under.
TEST_F(DatedClips, ZeroOrMissingDatesFallBackThenSansDate)
{
    // Each case names the clip, the tag its summary date must match, and the French year, month
    // and day groups it is filed under.
    const struct {
        const char* name;
        const char* tag;  // the tag the date comes from, none for an undated clip
        const char* tome;
        const char* chapitre;
        const char* sequence;
    } cases[] = {
        {"set.mp4", "CreateDate", "Année 2021", "Mars", "Vendredi 5 Mars 2021"},
        {"zero.mp4", nullptr, "Sans date", "", ""},
        {"media.mp4", "MediaCreateDate", "Année 2019", "Avril", "Vendredi 5 Avril 2019"},
        {"original.mp4", "DateTimeOriginal", "Année 2018", "Février", "Samedi 3 Février 2018"},
        {"set.mkv", "DateTimeOriginal", "Année 2017", "Mai", "Samedi 6 Mai 2017"},
        {"bare.mkv", nullptr, "Sans date", "", ""},
    };
    TDataVue vue;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString file = path(c.name);
        TVideoFichier v;
        v.FillFromPath(file);
        EXPECT_EQ(v.Tome, c.tome);
        EXPECT_EQ(v.Chapitre, c.chapitre);
        EXPECT_EQ(v.Sequence, c.sequence);
        vue.ShowRecord(v);
        const QString summary = vue.leLimitedExif->PlainText();
        const QString expected = c.tag ? ExiftoolPrints(file, c.tag).left(19) : QString();
        EXPECT_EQ(ViewValue(summary, "Create Date"), expected);
        for (const QString& text : {summary, vue.leFullExif->PlainText(), v.Tome, v.Chapitre, v.Sequence})
            EXPECT_FALSE(text.contains("1904")) << text.toStdString();
        // A group is never filled with "---".
        for (const QString& group : {v.Tome, v.Chapitre, v.Sequence})
            EXPECT_NE(group, "---");
    }
}

// The channel count the record goes by is what both views show, even where the
// container's header says otherwise.
TEST(DataVue, ViewsShowTheRecordsChannelCount)
{
    TVideoFichier r = Record(false, false);
    // The header line always says 2; the cases show when the record's own count replaces it.
    r.Exif << QStringLiteral("Audio Channels                  : 2");
    TDataVue vue;
    // A count of 0 falls back to the header's 2, while any other count replaces it, and the full
    // view keeps a single line for the tag.
    const struct { int channels; const char* shown; } cases[] = {{0, "2"}, {1, "1"}, {2, "2"}, {6, "6"}};
    for (const auto& c : cases) {
        r.AudioChannels = c.channels;
        vue.ShowRecord(r);
        EXPECT_EQ(ViewValue(vue.leLimitedExif->PlainText(), "Audio Channels"), c.shown) << c.channels;
        EXPECT_EQ(ViewValue(vue.leFullExif->PlainText(), "Audio Channels"), c.shown) << c.channels;
        EXPECT_EQ(ViewLines(vue.leFullExif->PlainText(), "Audio Channels"), 1);
    }
    // Drops the Audio Channels line, so the record's count is the only source left.
    r.Exif.removeLast();  // no line at all: the record's count still shows
    r.AudioChannels = 1;
    vue.ShowRecord(r);
    EXPECT_EQ(ViewValue(vue.leLimitedExif->PlainText(), "Audio Channels"), "1");
    EXPECT_EQ(ViewValue(vue.leFullExif->PlainText(), "Audio Channels"), "1");
}

// Names and tag values from outside show as they stand in both views.
TEST(DataVue, NamesAndValuesWithTagsShowLiterally)
{
    // Names that look like markup must show as plain text in both views and create no links.
    const char* const names[] = {"<url>lien & co.mp4", "<color red><size 30>gros.mp4", "<b>a</b><br>b.mp4"};
    TDataVue vue;
    for (const char* n : names) {
        TVideoFichier r = Record(false, false);
        r.ListName = QString::fromUtf8(n);
        r.Exif << QStringLiteral("Title                           : ") + r.ListName;
        vue.ShowRecord(r);
        for (TLinkEdit* e : {vue.leLimitedExif, vue.leFullExif}) {
            // Each view opens with an empty line, then the name, on CRLF line breaks.
            EXPECT_TRUE(e->PlainText().startsWith("\r\n" + r.ListName + "\r\n")) << n;
            EXPECT_TRUE(e->Links().isEmpty()) << n;
        }
        EXPECT_EQ(ViewValue(vue.leFullExif->PlainText(), "Title"), r.ListName);
    }
}

TEST(DataVue, SummaryAndFullViewsOfARecord)
{
    TDataVue vue;
    vue.show();
    vue.ShowRecord(Record(true, true));
    const QString summary = vue.leLimitedExif->PlainText();
    EXPECT_TRUE(summary.contains(QStringLiteral("Vacances été.mp4")));
    EXPECT_TRUE(summary.contains(QStringLiteral("  File Size:   2.1 MB")));
    // A summary tag absent from the Exif still gets its line, with an empty value.
    EXPECT_TRUE(summary.contains(QStringLiteral("  Image Height:   \r\n")));  // absent tag: empty value
    EXPECT_TRUE(summary.contains(QStringLiteral("  Encoder:        ---")));
    // The summary keeps a fixed set of tags, so Handler Vendor is left out; the full view shows it
    // but drops the ExifTool Version and File Name lines.
    EXPECT_FALSE(summary.contains(QStringLiteral("Handler Vendor")));
    const QString full = vue.leFullExif->PlainText();
    EXPECT_TRUE(full.contains(QStringLiteral("  Handler Vendor ID:   Apple")));
    EXPECT_FALSE(full.contains(QStringLiteral("ExifTool Version")));
    EXPECT_FALSE(full.contains(QStringLiteral("File Name:")));
    EXPECT_TRUE(summary.contains(QStringLiteral("scn  srt")));
    EXPECT_TRUE(full.contains(QStringLiteral("scn  srt")));
}

TEST(DataVue, FlagsLineForEachSiblingCase)
{
    const struct {
        bool scn, srt;
        const char* flags;
    } cases[] = {{true, true, "scn  srt"}, {true, false, "scn     "}, {false, true, "     srt"}, {false, false, "        "}};
    TDataVue vue;
    for (const auto& c : cases) {
        vue.ShowRecord(Record(c.scn, c.srt));
        EXPECT_EQ(FlagsLine(vue.leLimitedExif->PlainText()), QString::fromLatin1(c.flags)) << c.scn << c.srt;
        EXPECT_EQ(FlagsLine(vue.leFullExif->PlainText()), QString::fromLatin1(c.flags)) << c.scn << c.srt;
    }
}

TEST(DataVue, RecordWithoutExifShowsTheLabels)
{
    TDataVue vue;
    TVideoFichier r;
    r.ListName = QStringLiteral("vide.mp4");
    vue.ShowRecord(r);
    const QString summary = vue.leLimitedExif->PlainText();
    // Without any Exif the summary still lists its labels, and Encoder still shows "---".
    for (const char* tag : {"File Size:", "Create Date:", "Duration:", "Audio Sample Rate:", "Encoder:        ---"})
        EXPECT_TRUE(summary.contains(QString::fromLatin1(tag))) << tag;
}

TEST(DataVue, ClearViewEmptiesBoth)
{
    TDataVue vue;
    vue.ShowRecord(Record(true, false));
    vue.ClearView();
    // ClearView must empty both views, checked once through the rich text and once through the
    // plain text.
    EXPECT_TRUE(vue.leLimitedExif->RichText().isEmpty());
    EXPECT_TRUE(vue.leFullExif->toPlainText().isEmpty());
}

TEST(DataVue, PanelClickAsksForTheOtherView)
{
    TDataVue vue;
    vue.resize(320, 260);
    vue.show();
    QCoreApplication::processEvents();
    // The summary view shows first, and the panel's tooltip offers the full one.
    EXPECT_FALSE(vue.leLimitedExif->isHidden());
    EXPECT_TRUE(vue.leFullExif->isHidden());
    EXPECT_EQ(vue.ExifPanel->toolTip(), QStringLiteral("Cliquez pour afficher l'Exif complet"));
    EXPECT_EQ(vue.ExifPanel->palette().color(QPalette::Window), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(vue.ExifPanel->text(), QStringLiteral("Exif"));
    // The panel sits at the bottom right, above both views.
    EXPECT_GT(vue.ExifPanel->x(), 320 / 2);
    EXPECT_GT(vue.ExifPanel->y(), 260 / 2);

    int clicks = 0;
    // The panel only reports the click; this handler does the switch with SetFullExif and counts
    // the calls.
    vue.OnExifPanelClick = [&] { vue.SetFullExif(!vue.FullExif()), ++clicks; };
    QTest::mouseClick(vue.ExifPanel, Qt::LeftButton);
    EXPECT_EQ(clicks, 1);
    // After the switch the summary is hidden, the full view shows with its own base colour, and
    // the tooltip offers the summary.
    EXPECT_TRUE(vue.leLimitedExif->isHidden());
    EXPECT_FALSE(vue.leFullExif->isHidden());
    EXPECT_EQ(vue.ExifPanel->toolTip(), QStringLiteral("Cliquez pour afficher l'Exif résumé"));
    EXPECT_EQ(vue.leFullExif->palette().color(QPalette::Base), QColor(0xF0, 0xFA, 0xFF));
    // A second click switches back to the summary.
    QTest::mouseClick(vue.ExifPanel, Qt::LeftButton);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(vue.leLimitedExif->isHidden());
}
