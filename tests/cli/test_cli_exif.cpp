// cinelune-cli exif on clips generated with ffmpeg.
#include "CliRun.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Makes a one-second 160x90 H.264 clip whose creation time is stored in UTC. It returns false if
// ffmpeg fails or runs for over a minute.
bool MakeClip(const QString& path)
{
    QProcess p;
    p.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x90:rate=25:duration=1",
                       "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-metadata",
                       "creation_time=2020-06-01T12:00:00Z", "-f", "mp4", path});
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

TEST(CliExif, SummaryAndFullMarkupOfAClip)
{
    ASSERT_TRUE(testutil::haveProgram("ffmpeg") && testutil::haveProgram("exiftool")) << "scripts/setup installs them";
    QTemporaryDir dir;
    // The name starts with '-' and holds quotes and '$'. The program must pass it through without
    // taking it as an option or letting a shell expand it.
    const QString clip = dir.filePath("-odd 'name' $x.mp4");
    ASSERT_TRUE(MakeClip(clip));
    // An empty sidecar shares the clip's base name, and the summary is expected to end by listing
    // its extension.
    QFile(dir.filePath("-odd 'name' $x.srt")).open(QIODevice::WriteOnly);

    const QByteArray savedTz = qgetenv("TZ");
    // TZ is set only for the summary run and restored at once. The creation time stored at 12:00
    // UTC is then expected as 14:00 local time.
    qputenv("TZ", "Europe/Paris");
    const CliResult summary = runCli({"exif", clip});
    savedTz.isNull() ? qunsetenv("TZ") : qputenv("TZ", savedTz);
    ASSERT_EQ(summary.code, 0) << summary.err.toStdString();
    const QString out = summary.out.trimmed();
    EXPECT_TRUE(out.startsWith("<br><b><color Black><Size 10>-odd 'name' $x.mp4</Size></b></color><br center>"
                               "<br>  File Size:   <color Navy>"))
        << out.toStdString();
    // Made at 12:00 UTC: shown as the local time of the place, here Paris in summer.
    EXPECT_TRUE(out.contains("<br>  Create Date:   <color Navy>2020:06:01 14:00:00</color>")) << out.toStdString();
    EXPECT_TRUE(out.contains("<br>  Image Width:   <color Navy>160</color><br>  Image Height:   <color Navy>90</color>"));
    // The clip has no audio, and the tag still appears with an empty value instead of being left
    // out.
    EXPECT_TRUE(out.contains("<br>  Audio Format:   <color Navy></color>"));
    EXPECT_TRUE(out.endsWith("<br><color Gray>     srt</color><br center>")) << out.toStdString();

    // With --full, tag values are coloured differently, and the ExifTool version and file-name
    // lines are left out.
    const CliResult full = runCli({"exif", clip, "--full"});
    ASSERT_EQ(full.code, 0);
    EXPECT_TRUE(full.out.contains("<br>  Image Width:   <color Blue>160</color>"));
    EXPECT_FALSE(full.out.contains("ExifTool Version"));
    EXPECT_FALSE(full.out.contains("File Name:"));
}

TEST(CliExif, BadInput)
{
    QTemporaryDir dir;
    const struct { QStringList args; int code; const char* err; } cases[] = {
        {{"exif", dir.filePath("missing.mp4")}, 1, "no such file"},
        {{"exif", dir.path()}, 1, "not a file"},
        {{"exif"}, 2, "no file given"},
        {{"exif", "a", "b"}, 2, "unexpected argument"},
        {{"exif", dir.filePath("x"), "--exiftool"}, 2, "needs a program"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.err)) << r.err.toStdString();
    }

    // A file ExifTool cannot read through a program that prints nothing.
    QFile empty(dir.filePath("empty.mp4"));
    ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    empty.close();
    // /bin/true exits with 0 and prints nothing, so the expected error comes from empty output and
    // not from a failed run.
    const CliResult silent = runCli({"exif", empty.fileName(), "--exiftool", "/bin/true"});
    EXPECT_EQ(silent.code, 1);
    EXPECT_TRUE(silent.err.contains("printed nothing")) << silent.err.toStdString();
}
