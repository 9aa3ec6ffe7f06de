// cinelune-cli play: its usage errors, and a short play that saves what the window shows;
// cinelune-cli snapshot: the picture of a file as a bitmap file.
#include "CliRun.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

namespace {

TEST(CliPlay, UsageAndMissingFile)
{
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
    const CliResult r = runCli({"play", clip, "--border", "6", "--at", "500", "--shot", shot});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    const QImage image(shot);
    ASSERT_FALSE(image.isNull());
    EXPECT_GE(image.width(), 320);
    // The default silver border around the picture, 6 pixels from the panel's edge.
    EXPECT_EQ(image.pixelColor(3, 100), QColor(0xC0, 0xC0, 0xC0));
}

TEST(CliSnapshot, WritesTheBitmapOfThePicture)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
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
    const CliResult r = runCli({"snapshot", clip, out, "--at", "1000"});
    ASSERT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.trimmed(), "160x90");
    QFile f(out);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray head = f.read(54);
    EXPECT_EQ(head.left(2), "BM");
    EXPECT_EQ(f.size(), 54 + 160 * 90 * 4);
    const QImage image(out);
    ASSERT_EQ(image.size(), QSize(160, 90));
    const QColor c = image.pixelColor(80, 45);
    EXPECT_GT(c.red(), 200);
    EXPECT_LT(c.green(), 60);

    EXPECT_EQ(runCli({"snapshot", clip}).code, 2);
    EXPECT_EQ(runCli({"snapshot", clip, out, "--at", "x"}).code, 2);
    EXPECT_EQ(runCli({"snapshot", "/nonexistent.mp4", out}).code, 1);
}

} // namespace
