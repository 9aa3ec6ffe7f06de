// cinelune-cli as a cron job or an ssh session runs it: no display, no platform chosen,
// no runtime folder. On good input standard error carries nothing but the command's own
// report; on a file it cannot play, probe says why in GStreamer's words.
#include "CliRun.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

QProcessEnvironment BareEnvironment()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"})
        env.remove(QString::fromLatin1(name));
    return env;
}

QString QuietClip()
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    const QString path = dir + "/quiet_av.mp4";
    if (QFileInfo(path).size() == 0 && !testutil::haveProgram("ffmpeg"))
        return {};
    return testutil::MakeOnce(path, [](const QString& tmp) {
        QProcess p;
        p.start("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                           "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest", tmp});
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
}

} // namespace

TEST(CliQuiet, GoodInputLeavesStandardErrorEmpty)
{
    const QString clip = QuietClip();
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg is needed to make the clip";
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    QFile script(tmp.filePath("hello.pas"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("begin\n  writeln('bonjour');\nend.\n");
    script.close();

    // A good run leaves standard error empty.
    struct Case {
        const char* label;
        QStringList args;
        QStringList report;  // the prefixes of the command's own lines
    };
    const Case cases[] = {
        {"probe", {"probe", clip}, {}},
        {"list", {"list", "--db", tmp.filePath("c.db3"), "--no-exiftool", "--files", clip}, {}},
        {"list --show", {"list", "--db", tmp.filePath("c.db3"), "--show"}, {}},
        {"script", {"script", script.fileName()}, {}},
        {"help", {"--help"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const CliResult r = runCli(c.args, 120000, BareEnvironment());
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_FALSE(r.out.isEmpty());
        for (const QString& line : r.err.split('\n', Qt::SkipEmptyParts))
            EXPECT_TRUE(std::any_of(c.report.begin(), c.report.end(), [&](const QString& p) { return line.startsWith(p); }))
                << line.toStdString();
    }
}

TEST(CliQuiet, ProbeOfAFileItCannotPlaySaysWhy)
{
    QTemporaryDir tmp;
    ASSERT_TRUE(tmp.isValid());
    const QString text = tmp.filePath("notes.mp4");
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    for (int i = 0; i < 200; ++i)
        f.write("Ceci n'est pas une vidéo, seulement du texte.\n");
    f.close();

    const CliResult r = runCli({"probe", text}, 20000, BareEnvironment());
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.out.startsWith("result: 4")) << r.out.toStdString();
    // One line, in plain words; GStreamer's own text stays in the debug categories.
    EXPECT_TRUE(r.err.contains("cinelune-cli probe: impossible de lire « " + text
                               + " » : le format du fichier n'est pas reconnu\n")) << r.err.toStdString();
    EXPECT_EQ(r.err.count("cinelune-cli probe:"), 1) << r.err.toStdString();
    EXPECT_FALSE(r.err.contains("GstParseBin")) << r.err.toStdString();
}
