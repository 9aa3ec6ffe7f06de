// cinelune-cli probe on clips made with ffmpeg, and on files it must refuse.
#include "CliRun.h"
#include "common/TestUtil.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Returns the path of a clip in the cli fixture folder, built through testutil::MakeOnce with a
// callback that runs ffmpeg on ffmpegArgs; an empty string means no clip, and every caller treats
// that as a failure.
QString MakeClip(const QString& name, const QStringList& ffmpegArgs)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    const QString path = dir + "/" + name;
    // A size of 0 covers both a missing and an empty file; only then is ffmpeg required, so clips
    // already on disk still serve on a machine without it.
    if (QFileInfo(path).size() == 0 && !testutil::haveProgram("ffmpeg"))
        return {};
    return testutil::MakeOnce(path, [&](const QString& tmp) {
        QProcess p;
        // ffmpeg takes its output path last, so tmp follows the caller's arguments; -y lets it
        // overwrite tmp.
        p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + ffmpegArgs + QStringList{tmp});
        // The callback reports success only if ffmpeg ends within 60 s, without crashing, with
        // exit code 0.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
}

QStringList Lines(const QString& out)
{
    // SkipEmptyParts drops the empty piece after the final newline: "result: 2\nvideo: x\n" gives
    // two lines, not three.
    return out.split('\n', Qt::SkipEmptyParts);
}

// Whether gst-discoverer-1.0 finds something it cannot play in the file: a missing
// plugin or an error.
bool DiscovererFails(const QString& file)
{
    QProcess p;
    p.start("gst-discoverer-1.0", {file});
    // A run still going after 60 s counts as not failing.
    if (!p.waitForFinished(60000))
        return false;
    const QString out = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    // Standard output and error are joined before searching, so either phrase is found on either
    // stream; any nonzero exit code counts as well.
    return p.exitCode() != 0 || out.contains("Missing plugins") || out.contains("An error was encountered");
}

// One probe case: a trace label, the clip's file name, the ffmpeg arguments that make it, and the
// expected output.
struct ProbeCase {
    const char* label;
    const char* file;
    QStringList ffmpeg;
    // Each output line must start with its matching entry, and the two line counts must be equal.
    QStringList expected;  // every line, in order
};

} // namespace

// Result codes as these cases expect them: 1 for video and audio, 2 for video only, 3 for audio
// only. The last duration field counts 25ths of a second: video alone must show exactly
// 0:00:02:00, while the cases with AAC sound leave that field open. DV adds a "dv: " line after
// the duration.
TEST(CliProbe, PrintsResultFormatsAndDuration)
{
    const QString lavfiV = "testsrc=size=320x240:rate=25";
    const QString lavfiA = "sine=frequency=440:sample_rate=48000";
    const ProbeCase cases[] = {
        {"video and audio", "probe_av.mp4",
         {"-f", "lavfi", "-i", lavfiV, "-f", "lavfi", "-i", lavfiA, "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "-c:a", "aac", "-shortest"},
         {"result: 1", "video: ", "audio: ", "duration: 0:00:02:"}},
        {"video only", "probe_v.mp4",
         {"-f", "lavfi", "-i", lavfiV, "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p"},
         {"result: 2", "video: ", "duration: 0:00:02:00"}},
        {"audio only", "probe_a.mp4", {"-f", "lavfi", "-i", lavfiA, "-t", "1", "-c:a", "aac"},
         {"result: 3", "audio: ", "duration: 0:00:01:"}},
        {"dv", "probe.dv",
         {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-t", "1", "-c:v", "dvvideo", "-pix_fmt", "yuv420p",
          "-f", "dv"},
         {"result: 2", "video: ", "duration: 0:00:01:00", "dv: "}},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString clip = MakeClip(c.file, c.ffmpeg);
        // FAIL() returns from the test, so a missing clip also stops every later case.
        if (clip.isEmpty())
            FAIL() << "ffmpeg unavailable";
        const CliResult r = runCli({"probe", clip});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = Lines(r.out);
        // ASSERT_EQ likewise ends the whole test on a line-count mismatch, skipping later cases;
        // the index loop below needs equal sizes.
        ASSERT_EQ(lines.size(), c.expected.size()) << r.out.toStdString();
        for (int i = 0; i < lines.size(); ++i)
            EXPECT_TRUE(lines[i].startsWith(c.expected[i])) << lines[i].toStdString();
    }
    // The video text is the file label's: format text, " - ", size.
    const CliResult r = runCli({"probe", MakeClip("probe_v.mp4", {})});
    // Takes probe_v.mp4 again with no ffmpeg arguments, relying on the loop above having made it.
    // The pattern wants a non-space character after "video: ", then anything, then " - 320x240"
    // ending the line.
    EXPECT_TRUE(r.out.contains(QRegularExpression("video: \\S.* - 320x240\\n"))) << r.out.toStdString();
}

// Streams that come out of their demuxer one after the other: every run must see all
// of them, never only the first.
TEST(CliProbe, EveryStreamOfADemuxerOnEveryRun)
{
    const QString sine = "sine=frequency=440:sample_rate=48000";
    // Each clip multiplexes video and audio in one file: PAL DV at 720x576, NTSC DV at 720x480 and
    // 30000/1001 fps with 4:1:1 chroma, and H.264 with AC-3 in a transport stream of 192-byte M2TS
    // packets.
    const ProbeCase cases[] = {
        {"dv pal", "probe_pal_av.dv",
         {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i", sine, "-t", "1", "-c:v",
          "dvvideo", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ac", "2", "-f", "dv"},
         {"result: 1", "video: ", "audio: ", "dv: "}},
        {"dv ntsc", "probe_ntsc_av.dv",
         {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f", "lavfi", "-i", sine, "-t", "1", "-c:v",
          "dvvideo", "-pix_fmt", "yuv411p", "-c:a", "pcm_s16le", "-ac", "2", "-f", "dv"},
         {"result: 1", "video: ", "audio: ", "dv: "}},
        {"m2ts", "probe_cam.m2ts",
         {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi", "-i", sine, "-t", "1", "-c:v", "libx264",
          "-pix_fmt", "yuv420p", "-c:a", "ac3", "-f", "mpegts", "-mpegts_m2ts_mode", "1"},
         {"result: 1", "video: ", "audio: "}},
    };
    for (const ProbeCase& c : cases) {
        const QString clip = MakeClip(c.file, c.ffmpeg);
        // The test ends at the first clip that cannot be had; the label says which.
        ASSERT_FALSE(clip.isEmpty()) << c.label;
        // Five runs per clip, each traced with its label and run number, so a stream missed only
        // now and then still shows on some run.
        for (int run = 0; run < 5; ++run) {
            SCOPED_TRACE(QString("%1, run %2").arg(c.label).arg(run).toStdString());
            const CliResult r = runCli({"probe", clip});
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            // Every expected line, in order (the duration is another test's business).
            QStringList lines = Lines(r.out);
            // Duration lines are dropped before counting, so the expected lists leave them out;
            // the DV "dv: " line still has to follow audio.
            lines.removeIf([](const QString& l) { return l.startsWith("duration: "); });
            ASSERT_EQ(lines.size(), c.expected.size()) << r.out.toStdString();
            for (int i = 0; i < lines.size(); ++i)
                EXPECT_TRUE(lines[i].startsWith(c.expected[i])) << lines[i].toStdString();
        }
    }
}

// Streams without an index only know their length once the chain has prerolled; with
// no video the frames field still counts frames, not 100 ns units.
TEST(CliProbe, LengthOfAudioWithoutIndexOnEveryRun)
{
    const QString sine = "sine=frequency=440:sample_rate=48000";
    // Three two-second audio-only files: raw ADTS AAC, MP3, and AAC in an MP4 container named
    // .m4a.
    const struct {
        const char* file;
        QStringList ffmpeg;
    } cases[] = {
        {"probe_adts.aac", {"-f", "lavfi", "-i", sine, "-t", "2", "-c:a", "aac"}},
        {"probe_a.mp3", {"-f", "lavfi", "-i", sine, "-t", "2", "-c:a", "libmp3lame"}},
        {"probe_a.m4a", {"-f", "lavfi", "-i", sine, "-t", "2", "-c:a", "aac"}},
    };
    for (const auto& c : cases) {
        const QString clip = MakeClip(c.file, c.ffmpeg);
        ASSERT_FALSE(clip.isEmpty()) << c.file;
        // Four runs each: the length has to come out on every run, not just some.
        for (int run = 0; run < 4; ++run) {
            SCOPED_TRACE(QString("%1, run %2").arg(c.file).arg(run).toStdString());
            const CliResult r = runCli({"probe", clip});
            EXPECT_EQ(r.code, 0) << r.err.toStdString();
            // Result 3 is audio only and must open the output; the pattern after it admits
            // 0:00:02:00 to 0:00:02:09, that is 2.00 s up to 2.36 s at 25 per second.
            EXPECT_TRUE(r.out.startsWith("result: 3\n")) << r.out.toStdString();
            // Two seconds and at most a few 25ths (encoder padding).
            EXPECT_TRUE(r.out.contains(QRegularExpression("\nduration: 0:00:02:0\\d\n"))) << r.out.toStdString();
        }
    }
}

// The DV line tells the first frame's recording date and time code.
TEST(CliProbe, DvCodesOfTheFirstFrame)
{
    // One PAL DV second with ffmpeg's -timecode set, so the first frame carries 10:20:30:12.
    const QString clip =
        MakeClip("probe_tc.dv", {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-t", "1", "-c:v", "dvvideo",
                                 "-pix_fmt", "yuv420p", "-timecode", "10:20:30:12", "-f", "dv"});
    ASSERT_FALSE(clip.isEmpty());
    const CliResult r = runCli({"probe", clip});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The time code must be the last field of the dv line, after " | "; the fields before it are
    // not checked.
    EXPECT_TRUE(r.out.contains(QRegularExpression("\\ndv: .* \\| 10:20:30:12\n"))) << r.out.toStdString();
}

// Compressed audio has no bit rate in its caps: it comes from the container's or the
// parser's tags.
TEST(CliProbe, CompressedAudioShowsItsBitRate)
{
    const QString sine = "sine=frequency=440:sample_rate=48000";
    // Each case pairs a clip with a regular expression its audio line must match; the text is used
    // as a pattern, so \d and [23] are character classes.
    const struct {
        const char* file;
        QStringList ffmpeg;
        const char* audio;
    } cases[] = {
        {"probe_128k.m4a", {"-f", "lavfi", "-i", sine, "-t", "1", "-c:a", "aac", "-b:a", "128k"},
         "audio: AAC 48000 Hz 1\\d\\d Kbit/s mono\n"},
        {"probe_mp2.mpg",
         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i", sine, "-t", "1", "-c:v",
          "mpeg2video", "-c:a", "mp2", "-b:a", "192k", "-f", "vob"},
         "audio: MPEG Audio 48000 Hz 192 Kbit/s mono\n"},
        // Elementary files without such tags: the file's size over its length.
        {"probe_128k.aac", {"-f", "lavfi", "-i", sine, "-t", "2", "-c:a", "aac", "-b:a", "128k"},
         "audio: AAC 48000 Hz 1[23]\\d Kbit/s mono\n"},
        {"probe_128k.mp3", {"-f", "lavfi", "-i", sine, "-t", "2", "-c:a", "libmp3lame", "-b:a", "128k"},
         "audio: MP3 48000 Hz 1[23]\\d Kbit/s mono\n"},
        {"probe_128k.ac3", {"-f", "lavfi", "-i", sine, "-t", "2", "-c:a", "ac3", "-b:a", "128k"},
         "audio: AC3 48000 Hz 128 Kbit/s mono\n"},
    };
    // For a 128k request the m4a may show 100 to 199 Kbit/s, the elementary AAC and MP3 files 120
    // to 139, while the MP2 in a VOB and the AC-3 file must show exactly 192 and 128.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString clip = MakeClip(c.file, c.ffmpeg);
        ASSERT_FALSE(clip.isEmpty());
        const CliResult r = runCli({"probe", clip});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.contains(QRegularExpression(c.audio))) << r.out.toStdString();
    }
}

// Flash video without metadata gives its size only in the picture header.
TEST(CliProbe, FlashVideoWithoutMetadataShowsItsSize)
{
    // -flvflags no_metadata keeps ffmpeg from writing the onMetaData tag, so width and height
    // exist only in each frame's picture header.
    const QString clip = MakeClip("probe_nometa.flv", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "1",
                                                       "-c:v", "flv1", "-flvflags", "no_metadata"});
    ASSERT_FALSE(clip.isEmpty());
    const CliResult r = runCli({"probe", clip});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The size must close the video line after " - ".
    EXPECT_TRUE(r.out.contains(QRegularExpression("\nvideo: .* - 320x240\n"))) << r.out.toStdString();
}

// Runs probe with GStreamer debug output on and checks that each notifier element logs its facts
// under its own category name.
TEST(CliProbe, OwnElementsLogInTheirDebugCategories)
{
    const QString clip = MakeClip("probe_av.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi",
                                                   "-i", "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v",
                                                   "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-shortest"});
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Level 6 is GStreamer's LOG level, applied to every category whose name starts with orv; the
    // per-frame line checked at the end needs that level.
    env.insert("GST_DEBUG", "orv*:6");
    // Without colour codes the plain pattern "LOG +orvvideonotifier" can match the level and
    // category.
    env.insert("GST_DEBUG_NO_COLOR", "1");
    // With GST_DEBUG_FILE unset the log goes to standard error, where r.err collects it.
    env.remove("GST_DEBUG_FILE");
    // Passes a 120 s limit and the changed environment.
    const CliResult r = runCli({"probe", clip}, 120000, env);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    EXPECT_TRUE(r.out.startsWith("result: 1")) << r.out.toStdString();
    // One line per fact, each in the category of the element that logged it.
    const char* expected[][2] = {
        {"orvvideonotifier", "caps set: video/x-h264"},
        {"orvvideonotifier", "format detected: "},
        {"orvvideonotifier", "posted video format "},
        {"orvvideonotifier", "posted frame duration 400000 "},
        {"orvvideonotifier", "format-reporting = TRUE"},
        {"orvaudionotifier", "caps set: audio/mpeg"},
        {"orvaudionotifier", "posted audio format \"AAC 48000 Hz"},
    };
    // The expected frame duration 400000 is one 25 fps frame in 100 ns units: 1/25 s = 40 ms =
    // 400000 × 100 ns.
    const QStringList lines = r.err.split('\n');
    for (const auto& e : expected) {
        const QString category = QString::fromLatin1(e[0]);
        const QString text = QString::fromUtf8(e[1]);
        const bool found = std::any_of(lines.begin(), lines.end(), [&](const QString& l) {
            // \b on both sides keeps a longer name that merely contains the category from
            // matching; category and text must share one line.
            return l.contains(QRegularExpression("\\b" + category + "\\b")) && l.contains(text);
        });
        EXPECT_TRUE(found) << e[0] << ": " << e[1];
    }
    // Sample lines come at the log level only.
    EXPECT_TRUE(r.err.contains(QRegularExpression("LOG +orvvideonotifier .*frame 0, ")));
}

// Three inputs that cannot play: a text file named .mp4, a path that does not exist, and the
// fixture folder itself.
TEST(CliProbe, BadFilesGiveResultFourQuickly)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    const QString text = dir + "/probe_text.mp4";
    QFile f(text);
    // Truncate makes the text replace whatever the file held before.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write("not a video\n");
    f.close();
    for (const QString& file : {text, dir + "/no_such_file.mp4", dir}) {
        SCOPED_TRACE(file.toStdString());
        const CliResult r = runCli({"probe", file}, 20000);  // a hang shows as code -1
        // Each input must give exit 1, a "result: 4" first line and some message on standard
        // error.
        EXPECT_EQ(r.code, 1);
        EXPECT_TRUE(r.out.startsWith("result: 4")) << r.out.toStdString();
        EXPECT_FALSE(r.err.isEmpty());
    }
}

// Argument errors exit with 2: no file, two files, --scenes without a file, and --frames. The
// files named need not exist, and 2 is expected rather than the 1 a missing file gives.
TEST(CliProbe, UsageErrors)
{
    EXPECT_EQ(runCli({"probe"}).code, 2);
    EXPECT_EQ(runCli({"probe", "a.mp4", "b.mp4"}).code, 2);
    EXPECT_EQ(runCli({"probe", "--scenes"}).code, 2);
    EXPECT_EQ(runCli({"probe", "--frames", "a.mp4"}).code, 2);
}

// A DV tape capture of two recordings, May then June, whose time code runs on:
// --scenes prints where each starts, with its recording date and time code.
TEST(CliProbe, ScenesOfADvTapeCapture)
{
    // Makes a two-second PAL DV recording with stereo PCM sound, a creation time and a start time
    // code, stored under the given name.
    const auto recording = [](const char* name, const char* created, const char* timecode) {
        return MakeClip(name, {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                               "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "dvvideo", "-pix_fmt",
                               "yuv420p", "-c:a", "pcm_s16le", "-ac", "2", "-metadata",
                               QString("creation_time=") + created, "-timecode", timecode, "-f", "dv"});
    };
    const QString may = recording("probe_may_av.dv", "2024-05-01T10:00:00", "00:00:00:00");
    // June's time code starts at 00:00:02:00, where May's two seconds end, so the tape's time code
    // runs on without a jump.
    const QString june = recording("probe_june_av.dv", "2024-06-15T14:30:00", "00:00:02:00");
    ASSERT_FALSE(may.isEmpty() || june.isEmpty());
    // DV is a plain sequence of self-contained frames, so writing the two files back to back gives
    // one four-second capture.
    const QString tape = testutil::MakeOnce(testutil::fixtureDir() + "/cli/probe_tape_av.dv", [&](const QString& tmp) {
        QFile out(tmp);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        for (const QString& part : {may, june}) {
            QFile in(part);
            // A failed open or a write shorter than the input makes the callback report failure.
            if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) != in.size())
                return false;
        }
        return true;
    });
    ASSERT_FALSE(tape.isEmpty());

    const CliResult r = runCli({"probe", tape, "--scenes"});
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // With --scenes, standard error must stay empty as well.
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    QStringList scenes;
    for (const QString& line : Lines(r.out))
        if (line.startsWith("scene: "))
            scenes << line;
    ASSERT_EQ(scenes.size(), 2) << r.out.toStdString();
    // Captures position, recording date and time code; position and time code are single words,
    // while the date may contain spaces.
    const QRegularExpression shape("^scene: (\\S+) \\| (.+) \\| (\\S+)$");
    const auto first = shape.match(scenes[0]), second = shape.match(scenes[1]);
    ASSERT_TRUE(first.hasMatch() && second.hasMatch()) << r.out.toStdString();
    EXPECT_EQ(first.captured(1), "0:00:00:00");
    EXPECT_EQ(first.captured(3), "0:00:00:00");
    EXPECT_EQ(second.captured(1), "0:00:02:00");  // position of frame 50
    EXPECT_EQ(second.captured(3), "0:00:02:00");  // the camera's time code
    // Only the clock time each creation_time gave is checked, not the date's exact form.
    EXPECT_TRUE(first.captured(2).contains("10:00:00")) << first.captured(2).toStdString();
    EXPECT_TRUE(second.captured(2).contains("14:30:00")) << second.captured(2).toStdString();
    // Without the switch, no scenes.
    EXPECT_FALSE(runCli({"probe", tape}).out.contains("scene: "));
}

// The size shown is the picture's own, as ffprobe reads it: odd heights are not
// rounded through the aspect ratio.
TEST(CliProbe, OddSizesAsFfprobeSeesThem)
{
    // Builds a one-second lavfi test-pattern input at the given size, to which each case adds its
    // encoder.
    const auto source = [](const char* size) {
        return QStringList{"-f", "lavfi", "-i", QString("testsrc=size=%1:rate=25").arg(size), "-t", "1"};
    };
    const struct {
        const char* file;
        QStringList ffmpeg;
    } cases[] = {
        {"probe_640x426.mp4", source("640x426") + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"probe_640x428.mp4", source("640x428") + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p"}},
        {"probe_640x426.mkv", source("640x426") + QStringList{"-c:v", "mpeg4"}},
        {"probe_640x428.ts", source("640x428") + QStringList{"-c:v", "mpeg2video", "-f", "mpegts"}},
        {"probe_642x362.webm", source("642x362") + QStringList{"-c:v", "libvpx", "-deadline", "realtime"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString clip = MakeClip(c.file, c.ffmpeg);
        ASSERT_FALSE(clip.isEmpty());
        QProcess ffprobe;
        // ffprobe prints the first video stream's width and height as WxH, for example 640x426,
        // which becomes the size probe must show.
        ffprobe.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries", "stream=width,height", "-of",
                                  "csv=p=0:s=x", clip});
        ASSERT_TRUE(ffprobe.waitForFinished(60000));
        // captured(0) is the whole match, such as "640x426".
        const auto m = QRegularExpression("(\\d+)x(\\d+)").match(QString::fromUtf8(ffprobe.readAllStandardOutput()));
        ASSERT_TRUE(m.hasMatch());
        const QString size = m.captured(0);
        const CliResult r = runCli({"probe", clip});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // The size must end the video line exactly, so any other height, such as 640x427, fails.
        EXPECT_TRUE(r.out.contains(QRegularExpression("\nvideo: .* - " + size + "\n"))) << size.toStdString() << "\n"
                                                                                         << r.out.toStdString();
    }
}

// Made once with GStreamer: the AMR encoders are GStreamer's, not ffmpeg's.
QString GstClip(const QString& name, const QStringList& pipeline)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    return testutil::MakeOnce(dir + "/" + name, [&](const QString& tmp) {
        QProcess p;
        // -q silences gst-launch's progress output; the caller's pipeline is closed by a filesink
        // writing to tmp.
        p.start("gst-launch-1.0", QStringList{"-q"} + pipeline + QStringList{"!", "filesink", "location=" + tmp});
        // Success means the same as in MakeClip: ended within 60 s, no crash, exit code 0.
        return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    });
}

// What ffprobe reads of the first audio stream: "16000 Hz mono".
QString FfprobeSound(const QString& file)
{
    QProcess p;
    // csv=p=0 prints the sample rate and channel count as "16000,1".
    p.start("ffprobe", {"-v", "error", "-select_streams", "a:0", "-show_entries", "stream=sample_rate,channels", "-of",
                        "csv=p=0", file});
    p.waitForFinished(60000);
    // An empty output splits into a single field, so a failed or timed-out ffprobe yields the
    // empty string.
    const QStringList f = QString::fromUtf8(p.readAllStandardOutput()).trimmed().split(',');
    if (f.size() != 2)
        return {};
    // 1 and 2 channels become mono and stéréo, other counts stay digits: "48000,2" gives "48000 Hz
    // stéréo".
    return f[0] + " Hz " + (f[1] == "1" ? "mono" : f[1] == "2" ? "stéréo" : f[1]);
}

// Phone clips (AMR sound, with or without H.263 video) play; a picture whose sound
// nothing decodes plays without it, and the sound left out is named once.
TEST(CliProbe, PlaysWhatItCanDecode)
{
    // 150 buffers of 320 samples at 16000 Hz make 48000 samples, three seconds of AMR-WB; the
    // AMR-NB clip gets the same three seconds from 150 × 160 samples at 8000 Hz.
    const QString amrWb = GstClip("probe_amrwb.3gp", {"audiotestsrc", "num-buffers=150", "samplesperbuffer=320", "!",
                                                      "audio/x-raw,rate=16000,channels=1", "!", "voamrwbenc", "!",
                                                      "3gppmux"});
    const QString amrNb = GstClip("probe_amrnb.3gp", {"audiotestsrc", "num-buffers=150", "samplesperbuffer=160", "!",
                                                      "audio/x-raw,rate=8000,channels=1", "!", "amrnbenc", "!",
                                                      "3gppmux"});
    ASSERT_FALSE(amrWb.isEmpty());
    ASSERT_FALSE(amrNb.isEmpty());
    // A three-second 176x144 lavfi source at 15 fps, reused by both combined clips.
    const QStringList h263 = {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15", "-t", "3"};
    // In the second case -map 0:v -map 1:a takes the picture from the lavfi source and the sound
    // from the AMR-NB clip, copied as is, and -shortest trims to the shorter stream.
    const struct {
        const char* label;
        QString clip;
        const char* result;
        const char* audio;     // the start of the audio line, then ffprobe's rate and channels
        const char* leftOut;   // on standard error, or nothing
    } cases[] = {
        {"amr-wb", amrWb, "result: 3", "audio: AMR-WB ", nullptr},
        {"h263 and amr-nb", MakeClip("probe_h263_amrnb.3gp", h263 + QStringList{"-i", amrNb, "-map", "0:v", "-map",
                                                                                 "1:a", "-c:v", "h263", "-c:a", "copy",
                                                                                 "-shortest"}),
         "result: 1", "audio: AMR ", nullptr},
        {"h264 and dfpwm", MakeClip("probe_h264_dfpwm.mkv", h263 + QStringList{"-f", "lavfi", "-i",
                                                                               "sine=frequency=440:sample_rate=8000",
                                                                               "-t", "3", "-c:v", "libx264", "-pix_fmt",
                                                                               "yuv420p", "-c:a", "dfpwm"}),
         "result: 2", nullptr, "aucun décodeur pour l'audio d'un codec inconnu"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        ASSERT_FALSE(c.clip.isEmpty());
        const CliResult r = runCli({"probe", c.clip});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        const QStringList lines = Lines(r.out);
        ASSERT_FALSE(lines.isEmpty());
        EXPECT_EQ(lines[0], c.result);
        // A null audio field skips the audio line check.
        if (c.audio) {
            const QString sound = FfprobeSound(c.clip);
            ASSERT_FALSE(sound.isEmpty());
            // For "16000 Hz mono" the pattern needs "\naudio: AMR-WB ", optionally some words,
            // then "16000 Hz" as a whole word, then anything and "mono" ending the line.
            EXPECT_TRUE(r.out.contains(QRegularExpression("\n" + QRegularExpression::escape(c.audio) + "(.* )?"
                                                          + QRegularExpression::escape(sound.section(' ', 0, 1))
                                                          + "\\b.*" + sound.section(' ', 2) + "\n")))
                << sound.toStdString() << "\n" << r.out.toStdString();
        }
        // With a left-out stream, standard error holds exactly one line naming it; otherwise it
        // must be empty.
        const QStringList err = Lines(r.err);
        if (c.leftOut) {
            ASSERT_EQ(err.size(), 1) << r.err.toStdString();
            EXPECT_TRUE(err[0].contains(c.leftOut)) << err[0].toStdString();
        } else {
            EXPECT_TRUE(err.isEmpty()) << r.err.toStdString();
        }
    }
}

// A file that cannot play is no success: exit 1, "result: 4", and one line on standard
// error that names what is missing in plain words.
TEST(CliProbe, FailuresSayOnceWhatIsMissing)
{
    const QString lavfiV = "testsrc=size=160x120:rate=25";
    // Each case must give exit 1 with standard output just "result: 4", and its one error line
    // must contain every string in expected. -strict -2 lets ffmpeg use its experimental VC-2
    // encoder for the Dirac clip.
    const ProbeCase cases[] = {
        {"no decoder", "probe_dirac.mkv", {"-f", "lavfi", "-i", lavfiV, "-t", "1", "-c:v", "vc2", "-strict", "-2"},
         {"aucun décodeur pour la vidéo Dirac"}},
        {"encrypted", "probe_cenc.mp4",
         {"-f", "lavfi", "-i", lavfiV, "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-encryption_scheme",
          "cenc-aes-ctr", "-encryption_key", "00112233445566778899aabbccddeeff", "-encryption_kid",
          "00112233445566778899aabbccddeeff"},
         {"la vidéo H.264", "chiffrée"}},
        // Every byte of its streams scrambled: streams are found, nothing decodes.
        {"ts that decodes nothing", "probe_scrambled.ts",
         {"-f", "lavfi", "-i", lavfiV, "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:v",
          "mpeg2video", "-bsf:v", "noise=amount=1", "-c:a", "mp2", "-bsf:a", "noise=amount=1", "-f", "mpegts"},
         {"MPEG"}},
        // DFPWM sound alone: GStreamer has a decoder for it but no demuxer names it.
        {"sound nothing decodes", "probe_dfpwm.mkv",
         {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=8000", "-t", "1", "-c:a", "dfpwm"},
         {"aucun décodeur pour l'audio d'un codec inconnu"}},
    };
    for (const ProbeCase& c : cases) {
        SCOPED_TRACE(c.label);
        const QString clip = MakeClip(c.file, c.ffmpeg);
        ASSERT_FALSE(clip.isEmpty());
        // GStreamer's inspector cannot play these either.
        EXPECT_TRUE(DiscovererFails(clip));
        const CliResult r = runCli({"probe", clip});
        EXPECT_EQ(r.code, 1);
        EXPECT_EQ(r.out, "result: 4\n");
        const QStringList lines = Lines(r.err);
        ASSERT_EQ(lines.size(), 1) << r.err.toStdString();
        EXPECT_TRUE(lines[0].startsWith("cinelune-cli probe: impossible de lire ")) << lines[0].toStdString();
        for (const QString& words : c.expected)
            EXPECT_TRUE(lines[0].contains(words)) << lines[0].toStdString();
        // The message must carry no source location of the form file.c(line).
        EXPECT_FALSE(lines[0].contains(".c(")) << lines[0].toStdString();
    }
}
