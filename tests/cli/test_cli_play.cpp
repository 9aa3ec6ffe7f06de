// cinelune-cli play: its usage errors, and a short play that saves what the window shows.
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

} // namespace
