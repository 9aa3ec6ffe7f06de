// cinelune-cli play: its usage errors, and a short play that saves what the window shows;
// cinelune-cli snapshot: the picture of a file as a bitmap file.
#include "CliRun.h"
#include "NumberedClip.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(CliPlay, UsageAndMissingFile)
{
    // Each case pairs the arguments with the expected exit code, 2 for usage and 1 for a missing
    // file, and a piece of the error text.
    const struct {
        QStringList args;
        int code;
        const char* message;
    } cases[] = {
        {{"play"}, 2, "expected one FILE"},
        {{"play", "a.mp4", "b.mp4"}, 2, "unexpected argument 'b.mp4'"},
        {{"play", "a.mp4", "--border"}, 2, "--border needs a value"},
        {{"play", "a.mp4", "--at", "soon"}, 2, "--at needs a number"},
        {{"play", "/nonexistent/clip.mp4"}, 1, "does not exist"},
    };
    for (const auto& c : cases) {
        const CliResult r = runCli(c.args);
        EXPECT_EQ(r.code, c.code) << c.args.join(' ').toStdString();
        EXPECT_TRUE(r.err.contains(c.message)) << r.err.toStdString();
    }
}

TEST(CliPlay, PlaysAndSavesTheWindow)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    // A two-second 320x180 test pattern, made once and kept in the fixture folder; an empty path
    // means ffmpeg failed.
    const QString clip = testutil::MakeOnce(dir + "/play_clip.mp4", [](const QString& tmp) {
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=320x180:rate=25", "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f",
                           "mp4", tmp});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
    ASSERT_FALSE(clip.isEmpty());
    const QString shot = dir + "/play_shot.png";
    QFile::remove(shot);
    // A 6-pixel border, a start at 500 ms and the window saved to `shot`.
    const CliResult r = runCli({"play", clip, "--border", "6", "--at", "500", "--shot", shot});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    // The saved window is at least as wide as the 320-pixel picture, since the border surrounds
    // it.
    EXPECT_GE(image.width(), 320);
    // The default silver border around the picture, 6 pixels from the panel's edge.
    EXPECT_EQ(image.pixelColor(3, 100), QColor(0xC0, 0xC0, 0xC0));
}

TEST(CliSnapshot, WritesTheBitmapOfThePicture)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    // A solid red 160x90 clip, so any pixel near the middle can be checked for colour.
    const QString clip = testutil::MakeOnce(dir + "/snapshot_clip.mp4", [](const QString& tmp) {
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "color=c=red:size=160x90:rate=25", "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-f",
                           "mp4", tmp});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
    ASSERT_FALSE(clip.isEmpty());
    const QString out = dir + "/snapshot.bmp";
    QFile::remove(out);
    // At 25 fps, 1000 ms is frame 25, which the time code shows as 0:00:01:00.
    const CliResult r = runCli({"snapshot", clip, out, "--at", "1000"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    // The time code of the picture written, and its size.
    EXPECT_EQ(r.out.trimmed(), "0:00:01:00 160x90");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // 54 bytes hold the 14-byte file header and the 40-byte info header; with the size check
    // below, this means 4 bytes per pixel and no padding, 54 + 57600 = 57654 bytes.
    const QByteArray head = f.read(54);
    EXPECT_EQ(head.left(2), "BM");
    EXPECT_EQ(f.size(), 54 + 160 * 90 * 4);
    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(160, 90));
    const QColor c = image.pixelColor(80, 45);
    // Bounds rather than exact values, since encoding to yuv420p and decoding again shifts the red
    // slightly.
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);

    // Usage errors, code 2: no output file, a non-numeric time, a negative frame count, both
    // `--at` and `--frames`, a `.jpg` output; a missing input is a run failure, code 1.
    EXPECT_EQ(runCli({"snapshot", clip}).code, 2);
    EXPECT_EQ(runCli({"snapshot", clip, out, "--at", "x"}).code, 2);
    EXPECT_EQ(runCli({"snapshot", clip, out, "--frames", "-1"}).code, 2);
    EXPECT_EQ(runCli({"snapshot", clip, out, "--at", "0:00:00:01", "--frames", "1"}).code, 2);
    EXPECT_EQ(runCli({"snapshot", clip, dir + "/snapshot.jpg"}).code, 2);
    EXPECT_EQ(runCli({"snapshot", "/nonexistent.mp4", out}).code, 1);
}

// The picture written is exactly the frame asked for.
QString NumberedClip(const QString& name, const QString& rate, const QStringList& codec)
{
    // Three seconds of the numbered source at `rate`, encoded with the given codec options.
    return numbered::Clip(name, QStringList{"-f", "lavfi", "-i", numbered::Source(rate), "-t", "3"} + codec);
}

// A video stream that decodes to nothing: the command stops as soon as the chain says
// so, with the reason, and writes no file.
TEST(CliSnapshot, StopsWithTheReasonWhenNoPictureComes)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    // The noise filter corrupts the MPEG-2 packets, so the decoder gets a stream but produces no
    // picture.
    const QString clip = testutil::MakeOnce(dir + "/snapshot_scrambled.ts", [](const QString& tmp) {
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=160x120:rate=25", "-t", "1", "-c:v", "mpeg2video", "-bsf:v", "noise=amount=1",
                           "-f", "mpegts", tmp});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
    ASSERT_FALSE(clip.isEmpty());
    const QString out = dir + "/snapshot_scrambled.png";
    QFile::remove(out);
    // Code 1 within 20 s shows that the command stopped by itself instead of waiting for a
    // picture.
    const CliResult r = runCli({"snapshot", clip, out}, 20000);  // a long wait shows as code -1
    EXPECT_EQ(r.code, 1);
    const QStringList lines = r.err.split('\n', Qt::SkipEmptyParts);
    // Exactly one line on standard error: the reason, prefixed with the command's name.
    ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
    EXPECT_TRUE(lines[0].startsWith("cinelune-cli snapshot: ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains("MPEG")) << lines[0].toStdString();
    EXPECT_FALSE(QFileInfo::exists(out));
}

TEST(CliSnapshot, WritesExactlyTheFrameAskedFor)
{
    // MPEG-2 in a program stream, with a key frame every 12 pictures and two B-frames between
    // references, so the requested frame is often not a key frame.
    const QString ps = NumberedClip("numbered_gop12.mpg", "25",
                                    {"-c:v", "mpeg2video", "-q:v", "2", "-g", "12", "-bf", "2", "-f", "vob"});
    const QString ntsc =
        NumberedClip("numbered_2997.mp4", "30000/1001", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30"});
    // At 30 fps the frame duration 333333 falls short of a third: 45 of them end before
    // 1.5 s, where frame 45 starts.
    const QString thirty =
        NumberedClip("numbered_30.mp4", "30", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30"});
    // Flash video without metadata carries no frame rate: it comes from the time stamps,
    // which are whole milliseconds.
    const QString flv = NumberedClip("numbered_nometa30.flv", "30",
                                     {"-c:v", "flv1", "-q:v", "2", "-g", "30", "-flvflags", "no_metadata"});
    ASSERT_FALSE(ps.isEmpty());
    ASSERT_FALSE(ntsc.isEmpty());
    ASSERT_FALSE(flv.isEmpty());
    ASSERT_FALSE(thirty.isEmpty());
    const QString out = testutil::fixtureDir() + "/cli/numbered.png";
    // Worked examples: ps "0:00:02:07" is 2 × 25 + 7 = 57; for ntsc, 1:15 is 1 + 15 × 1001/30000 =
    // 1.5005 s, which is 44.97 frames at 30000/1001, so frame 44; ntsc `--frames 31` shows
    // 0:00:01:01 because the time code's frame field counts to 30.
    const struct {
        QString clip;
        QStringList how;
        const char* code;
        int frame;
    } cases[] = {
        {ps, {"--at", "0:00:01:00"}, "0:00:01:00", 25},
        {ps, {"--at", "0:00:00:13"}, "0:00:00:13", 13},
        {ps, {"--frames", "5"}, "0:00:00:05", 5},
        {ps, {"--at", "0:00:02:07"}, "0:00:02:07", 57},
        {ntsc, {"--at", "0:00:01:15"}, "0:00:01:15", 44},  // 1 s + 15 frames of 1001/30000 s
        {ntsc, {"--frames", "31"}, "0:00:01:01", 31},
        {thirty, {"--at", "0:00:01:15"}, "0:00:01:15", 45},
        {thirty, {"--frames", "45"}, "0:00:01:15", 45},
        {thirty, {"--at", "0:00:02:27"}, "0:00:02:27", 87},
        {flv, {"--frames", "31"}, "0:00:01:01", 31},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE((QFileInfo(c.clip).fileName() + " " + c.how.join(' ')).toStdString());
        QFile::remove(out);
        const CliResult r = runCli(QStringList{"snapshot", c.clip, out} + c.how);
        ASSERT_EQ(r.code, 0) << r.err.toStdString();
        // The command prints the time code of the picture written, then its size.
        EXPECT_EQ(r.out.trimmed(), QString("%1 160x120").arg(c.code));
        const QImage image(out, "PNG");
        ASSERT_EQ(image.size(), QSize(160, 120));
        // FrameNumber reads back the number drawn into the picture, so a neighbouring frame fails
        // here.
        EXPECT_EQ(numbered::FrameNumber(image), c.frame);
    }
    // Flipped as the presenter shows it: frame 1 has only its first block white.
    ASSERT_EQ(runCli({"snapshot", ps, out, "--frames", "1", "--flip-horizontal"}).code, 0);
    const QImage flipped(out, "PNG");
    // After the horizontal flip, that white block is at the right edge: bright at x = 152 and dark
    // at x = 8.
    EXPECT_GT(qGray(flipped.pixel(160 - 8, 60)), 128);
    EXPECT_LT(qGray(flipped.pixel(8, 60)), 128);
    ASSERT_EQ(runCli({"snapshot", ps, out, "--frames", "1", "--flip-vertical"}).code, 0);
    // Mirroring the saved picture back undoes the vertical flip, so its number must read as frame
    // 1 again.
    EXPECT_EQ(numbered::FrameNumber(QImage(out, "PNG").mirrored(false, true)), 1);
}

} // namespace
