// Frame by frame as ffmpeg presents it: clips that each carry one of the causes real
// files have (B-frames, an edit list, fragments, Matroska without a frame duration,
// Flash metadata with a wrong rate, a variable rate, a handful of frames, sound before
// the first picture), stepped with `snapshot --frames N` and sent to the end with a
// typed time code; the picture shown must be the one ffmpeg decodes at that place, and
// the length the one ffprobe reads.
#include "CliRun.h"
#include "NumberedClip.h"

#include <QRegularExpression>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <ostream>
#include <gtest/gtest.h>

namespace {

using numbered::Clip;
using numbered::Source;

const QStringList kH264 = {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-bf", "2"};

// Rewrites the value of an EBML element (its 3-byte id followed by a one-byte size)
// into a Void element of the same length.
bool VoidElement(QByteArray& bytes, const QByteArray& id)
{
    const qsizetype at = bytes.indexOf(id);
    if (at < 0 || at + 4 > bytes.size() || !(quint8(bytes[at + 3]) & 0x80))
        return false;
    const int total = 4 + (quint8(bytes[at + 3]) & 0x7F);
    bytes[at] = char(0xEC);
    bytes[at + 1] = char(0x80 | (total - 2));
    for (int i = 2; i < total; ++i)
        bytes[at + i] = 0;
    return true;
}

// Sets the Flash metadata's framerate (an AMF number: type 0, then a big-endian double).
bool FlashFramerate(QByteArray& bytes, double fps)
{
    const qsizetype at = bytes.indexOf("framerate");
    if (at < 0 || at + 18 > bytes.size() || bytes[at + 9] != 0)
        return false;
    quint64 bits = 0;
    std::memcpy(&bits, &fps, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes[at + 10 + i] = char(bits >> (56 - 8 * i));
    return true;
}

QString BFrames()
{
    return Clip("frames_bf.mp4", QStringList{"-f", "lavfi", "-i", Source("25"), "-t", "4", "-g", "25"} + kH264);
}

struct Case {
    const char* label;
    std::function<QString()> clip;
    int fps;     // the rate the frames field of the time codes counts in
    bool codes;  // the time code after N steps is N frames at that rate
    // GStreamer 1.22's MP4 demuxer ends an edit list that stops inside a group of
    // B-frames early, dropping the group's last pictures: there the end is not ffmpeg's.
    bool end = true;
    // ffprobe's length of Flash video ends two frames after the last tag's stamp.
    int lengthFrames = 1;
};

// The test lists (and so ctest's names) show a parameter by its label.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.label;
}

const Case kCases[] = {
    {"bframes", BFrames, 25, true},
    // Copied from 1.5 s: the edit list starts between two frames, after a key frame
    // and B-frames that are decoded and never shown.
    {"editlist",
     [] {
         const QString source = BFrames();
         return source.isEmpty() ? QString() : Clip("frames_edit.mp4", {"-ss", "1.5", "-i", source, "-c", "copy"});
     },
     25, true, false},
    // The demuxer's length is the start of the last fragment, from the fragment index.
    {"fragmented",
     [] {
         return Clip("frames_frag.mp4", QStringList{"-f", "lavfi", "-i", Source("25"), "-t", "4", "-g", "25"} + kH264
                                            + QStringList{"-movflags", "frag_keyframe+empty_moov"});
     },
     25, true},
    {"mkv_no_default_duration",
     [] {
         return Clip("frames_nodd.mkv", QStringList{"-f", "lavfi", "-i", Source("30"), "-t", "3", "-g", "30"} + kH264,
                     [](QByteArray& b) { return VoidElement(b, QByteArray("\x23\xE3\x83", 3)); });
     },
     30, true},
    {"flv_metadata_600fps",
     [] {
         return Clip("frames_600.flv", QStringList{"-f", "lavfi", "-i", Source("30"), "-t", "3", "-g", "30"} + kH264,
                     [](QByteArray& b) { return FlashFramerate(b, 600); });
     },
     30, true, true, 2},
    // Frames 40 and 60 ms apart in turn; the last one lasts 40 ms, less than the
    // nominal 50.
    {"variable_rate",
     [] {
         return Clip("frames_vfr.mp4", QStringList{"-f", "lavfi", "-i", Source("25"), "-t", "3", "-vf",
                                                   "settb=1/90000,setpts='(N*0.04+0.02*floor(N/2))/TB'", "-fps_mode",
                                                   "passthrough", "-enc_time_base", "1/90000",
                                                   "-video_track_timescale", "90000"}
                                           + kH264);
     },
     20, false},
    {"three_frames",
     [] { return Clip("frames_3.mp4", QStringList{"-f", "lavfi", "-i", Source("30"), "-frames:v", "3"} + kH264); },
     30, true},
    {"six_frames_mkv",
     [] { return Clip("frames_6.mkv", QStringList{"-f", "lavfi", "-i", Source("25"), "-frames:v", "6"} + kH264); },
     25, true},
    // GStreamer's own program stream (mpeg2enc, mpegpsmux): its demuxer's first segment
    // starts at a time stamp it found past the first pictures.
    {"ps_gstreamer",
     [] {
         const QString y4m =
             Clip("frames_ps.y4m", {"-f", "lavfi", "-i", Source("25"), "-frames:v", "90", "-pix_fmt", "yuv420p"});
         if (y4m.isEmpty())
             return QString();
         return testutil::MakeOnce(testutil::fixtureDir() + "/cli/frames_gst.mpg", [&](const QString& tmp) {
             QProcess p;
             p.start("gst-launch-1.0", {"-q", "filesrc", "location=" + y4m, "!", "y4mdec", "!", "mpeg2enc", "!",
                                        "mpegpsmux", "!", "filesink", "location=" + tmp});
             return p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
         });
     },
     25, true},
    // The picture starts 1 s after the sound: time 0 is the sound's, nothing is cut.
    {"sound_first",
     [] {
         return Clip("frames_soundfirst.mp4",
                     QStringList{"-f", "lavfi", "-i", Source("25"), "-f", "lavfi", "-i",
                                 "sine=frequency=440:sample_rate=48000", "-t", "3", "-filter_complex",
                                 "[0:v]setpts=PTS+1/TB[v]", "-map", "[v]", "-map", "1:a", "-fps_mode", "passthrough",
                                 "-c:a", "aac"}
                         + kH264);
     },
     25, false},
};

double FfprobeDuration(const QString& file)
{
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed().toDouble();
}

QString TimeCode(int frame, int fps)
{
    const int s = frame / fps;
    return QString::asprintf("%d:%.2d:%.2d:%.2d", s / 3600, (s / 60) % 60, s % 60, frame % fps);
}

class FramesAsFfmpeg : public ::testing::TestWithParam<Case> {};

} // namespace

TEST_P(FramesAsFfmpeg, StepsAndTheEndShowFfmpegsPictures)
{
    const Case& c = GetParam();
    const QString clip = c.clip();
    ASSERT_FALSE(clip.isEmpty()) << "ffmpeg could not make the clip";
    const std::vector<int> ffmpeg = numbered::FfmpegFrames(clip);
    ASSERT_GE(ffmpeg.size(), 3u);
    const int last = int(ffmpeg.size()) - 1;
    const QString out = testutil::fixtureDir() + "/cli/frames_" + c.label + ".png";

    const auto shown = [&](const QStringList& how, QString* code) {
        QFile::remove(out);
        const CliResult r = runCli(QStringList{"snapshot", clip, out} + how);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        *code = r.out.section(' ', 0, 0);
        return numbered::FrameNumber(QImage(out, "PNG"));
    };
    // Time 0 is the first picture ffmpeg presents; N steps show its picture N, and
    // steps past the last picture stay on it.
    for (int n : {0, 1, 10, last + 1}) {
        if (n > 10 && !c.end)
            break;
        SCOPED_TRACE(n);
        QString code;
        const int k = std::min(n, last);
        EXPECT_EQ(shown({"--frames", QString::number(n)}, &code), ffmpeg[k]);
        if (c.codes) {
            EXPECT_EQ(code, TimeCode(k, c.fps));
        }
    }
    // A time code past the end goes to the end: the last picture.
    if (c.end) {
        QString code;
        EXPECT_EQ(shown({"--at", "9:00:00:00"}, &code), ffmpeg[last]);
        if (c.codes) {
            EXPECT_EQ(code, TimeCode(last, c.fps));
        }
    }

    // The length is ffprobe's, to a frame.
    const CliResult probe = runCli({"probe", clip});
    const QRegularExpressionMatch m =
        QRegularExpression("\nduration: (\\d+):(\\d\\d):(\\d\\d):(\\d\\d)\n").match(probe.out);
    ASSERT_TRUE(m.hasMatch()) << probe.out.toStdString();
    const double seconds = m.captured(1).toInt() * 3600 + m.captured(2).toInt() * 60 + m.captured(3).toInt();
    EXPECT_NEAR(seconds + m.captured(4).toDouble() / c.fps, FfprobeDuration(clip), c.lengthFrames / double(c.fps) + 1e-3)
        << probe.out.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Causes, FramesAsFfmpeg, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.label); });
