// Real clips made with ffmpeg pass through parsebin and our observers; what the
// observers post must agree with what ffprobe and exiftool say about the same files.
#include "OrvTestUtil.h"
#include "orvpack/uBoxedRecords.h"
#include "platform/uMessageIds.h"

#include <QDateTime>
#include <numeric>

using namespace orvtest;

namespace {

// Ratios are compared exactly, so both sides are reduced before comparing.
struct Ratio {
    int64_t x = 0, y = 0;
    Ratio Reduced() const
    {
        // gcd is zero only when both parts are zero, and that ratio is returned unchanged;
        // otherwise 1920:1080 becomes 16:9.
        const int64_t g = std::gcd(x, y);
        return g ? Ratio{x / g, y / g} : *this;
    }
    friend bool operator==(const Ratio& a, const Ratio& b) { return a.x == b.x && a.y == b.y; }
};

// Splits text such as "16:9" or "25/1" at sep; anything that is not exactly two parts gives 0:0.
Ratio ParseRatio(const QString& text, QChar sep)
{
    const QStringList p = text.split(sep);
    if (p.size() != 2)
        return {};
    return Ratio{p[0].toLongLong(), p[1].toLongLong()};
}

// The shape a viewer gets from a description.
Ratio DisplayedAspect(const TVideoData& d)
{
    // akFourThree and akSixteenNine give fixed shapes, akOther reduces the record's own aspect
    // pair, and any other kind falls back to the display size, so 640x360 reduces to 16:9.
    switch (d.AspectKind) {
    case akFourThree: return {4, 3};
    case akSixteenNine: return {16, 9};
    case akOther: return Ratio{d.AspectX, d.AspectY}.Reduced();
    default: return Ratio{d.DisplayWidth, d.DisplayHeight}.Reduced();
    }
}

// The record of the last video-format message, or a default record when none was posted.
TVideoData LastVideo(MessageSink& sink)
{
    TVideoData d;
    const auto msgs = sink.Of(WM_ORV_VIDEOFORMAT);
    if (!msgs.empty()) {
        const TVideoData* r = msgs.back().RecordAs<TVideoData>();
        EXPECT_NE(r, nullptr);
        if (r)
            d = *r;
    }
    return d;
}

struct VideoClip {
    const char* file;
    QStringList ffmpeg;
    const char* caps;  // the branch of parsebin to observe
};

// Input arguments for an ffmpeg lavfi generator running for the given number of seconds.
QStringList Lavfi(const QString& src, const QString& seconds)
{
    return {"-f", "lavfi", "-i", src, "-t", seconds};
}

class VideoObserver : public ::testing::TestWithParam<int> {};

const VideoClip& VideoClipAt(int i)
{
    // Square-pixel H.264 at 16:9 and 4:3, an anamorphic 720x576 H.264 flagged 16:9, whose shape
    // differs from its pixel size, and MPEG-2 at 16:9 in a VOB.
    static const VideoClip clips[] = {
        {"h264_169.mp4", Lavfi("testsrc=size=640x360:rate=25", "0.4") + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}, "video/x-h264"},
        {"h264_43.mp4", Lavfi("testsrc=size=480x360:rate=30", "0.4") + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"}, "video/x-h264"},
        {"h264_anamorphic.mp4", Lavfi("testsrc=size=720x576:rate=25", "0.4") + QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-aspect", "16:9"}, "video/x-h264"},
        {"mpeg2_169.mpg", Lavfi("testsrc=size=720x576:rate=25", "0.4") + QStringList{"-c:v", "mpeg2video", "-aspect", "16:9", "-f", "vob"}, "video/mpeg"},
    };
    return clips[i];
}

} // namespace

TEST_P(VideoObserver, DescriptionMatchesFfprobe)
{
    const VideoClip& clip = VideoClipAt(GetParam());
    // An empty path or no ffprobe fails the test rather than skipping it.
    const QString path = Clip(clip.file, clip.ffmpeg);
    if (path.isEmpty() || !testutil::haveProgram("ffprobe"))
        FAIL() << "ffmpeg cannot make " << clip.file;
    const QJsonObject probe = Probe(path, "v");

    MessageSink formats, durations;
    // The clip's caps select the video branch out of parsebin.
    Pipeline p = Parse(QString("filesrc location=\"%1\" ! parsebin ! %2 ! orvvideonotifier name=vn ! fakesink sync=false")
                           .arg(path, clip.caps));
    ASSERT_TRUE(p);
    GstElement* vn = Child(p.get(), "vn");
    ASSERT_NE(vn, nullptr);
    g_object_set(vn, "format-target", guint64(formats.Handle()), "format-reporting", TRUE, "duration-target",
                 guint64(durations.Handle()), "duration-reporting", TRUE, nullptr);
    ASSERT_EQ(RunToEnd(p.get()), "");

    const TVideoData d = LastVideo(formats);
    EXPECT_TRUE(d.Valid);
    EXPECT_EQ(d.Width, probe.value("width").toInt()) << clip.file;
    EXPECT_EQ(d.Height, probe.value("height").toInt()) << clip.file;
    // Compared reduced: the anamorphic 720x576 clip must give 16:9, not the 5:4 of its pixel size.
    const Ratio dar = ParseRatio(probe.value("display_aspect_ratio").toString(), ':').Reduced();
    EXPECT_EQ(DisplayedAspect(d), dar) << clip.file << " " << d.FormatText.toStdString();
    const Ratio fps = ParseRatio(probe.value("avg_frame_rate").toString(), '/');
    ASSERT_GT(fps.y, 0);
    EXPECT_NEAR(d.FrameRate, double(fps.x) / double(fps.y), 0.01) << clip.file;
    EXPECT_TRUE(d.FormatText.startsWith(d.SubtypeName));

    // Several descriptions, one frame duration: it never changed.
    EXPECT_GE(formats.Of(WM_ORV_VIDEOFORMAT).size(), 2u);
    const auto dur = durations.Of(WM_ORV_FRAMEDURATION);
    ASSERT_EQ(dur.size(), 1u);
    // The duration report equals the low 32 bits of AvgTimePerFrame and is 1e7 / fps: 400000 at 25
    // fps, about 333333 at 30.
    EXPECT_EQ(dur[0].WParam, qint64(uint32_t(d.AvgTimePerFrame)));
    EXPECT_NEAR(double(dur[0].WParam), 1e7 * double(fps.y) / double(fps.x), 1.0);
}

// Runs the test for clip indices 0 to 3.
INSTANTIATE_TEST_SUITE_P(Clips, VideoObserver, ::testing::Range(0, 4));

namespace {

// ffmpeg target, aspect, creation time, starting time code, frame rate and duration in seconds for
// one DV clip.
struct DVClip {
    const char* file;
    const char* target;
    const char* aspect;
    const char* created;
    const char* timecode;
    const char* rate;
    const char* duration;
};

} // namespace

class DVObserver : public ::testing::TestWithParam<DVClip> {};

TEST_P(DVObserver, DateTimecodeAndAspectMatchExiftool)
{
    const DVClip& c = GetParam();
    // Two frames (ffmpeg writes no single-frame DV file); ffprobe reports the first
    // frame's time code, the notifier keeps the last one's.
    const QString path = Clip(c.file, {"-f", "lavfi", "-i", QString("testsrc=size=720x576:rate=%1").arg(c.rate),
                                       "-f", "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                                       "-t", c.duration, "-target", c.target, "-aspect", c.aspect,
                                       "-metadata", QString("creation_time=%1").arg(c.created),
                                       "-timecode", c.timecode});
    if (path.isEmpty() || !testutil::haveProgram("exiftool") || !testutil::haveProgram("ffprobe"))
        FAIL() << "ffmpeg, ffprobe or exiftool missing";

    MessageSink formats, audio;
    Pipeline p = Parse(QString("filesrc location=\"%1\" ! parsebin name=d "
                               "d. ! queue ! video/x-dv ! orvvideonotifier name=vn ! fakesink sync=false "
                               "d. ! queue ! audio/x-raw ! orvaudionotifier name=an ! fakesink sync=false")
                           .arg(path));
    ASSERT_TRUE(p);
    GstElement* vn = Child(p.get(), "vn");
    GstElement* an = Child(p.get(), "an");
    ASSERT_TRUE(vn && an);
    g_object_set(vn, "format-target", guint64(formats.Handle()), "format-reporting", TRUE, nullptr);
    g_object_set(an, "format-target", guint64(audio.Handle()), "format-reporting", TRUE, nullptr);
    ASSERT_EQ(RunToEnd(p.get()), "");

    const TVideoData d = LastVideo(formats);
    const TDVframeData f = GetRecordProperty<TDVframeData>(vn, "frame-data");
    EXPECT_TRUE(f.Complete);
    EXPECT_EQ(f.FrameNumber, 1);

    // With -s three times exiftool prints bare values, one per line in the requested order: date,
    // aspect, size.
    const QString exif = RunProgram("exiftool", {"-s", "-s", "-s", "-d", "%Y-%m-%d %H:%M:%S",
                                                 "-DateTimeOriginal", "-AspectRatio", "-ImageSize", path});
    const QStringList lines = exif.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 3) << exif.toStdString();
    ASSERT_TRUE(f.HasDate);
    EXPECT_EQ(OleToDateTime(f.RecordingDate).toString("yyyy-MM-dd HH:mm:ss"), lines[0].trimmed());
    // Both frames carry the same date, so the earliest date equals the recording date.
    EXPECT_EQ(f.EarliestDate, f.RecordingDate);
    EXPECT_EQ(f.DateText, FormatDVDateTime(f.RecordingDate, "ddddd - tt"));
    EXPECT_EQ(DisplayedAspect(d), ParseRatio(lines[1].trimmed(), ':')) << d.FormatText.toStdString();
    EXPECT_EQ(QString("%1x%2").arg(d.Width).arg(d.Height), lines[2].trimmed());
    EXPECT_TRUE(d.FormatText.startsWith("dvsd - DV Type 2 ("));

    const QString tc = Probe(path, "v").value("format").toObject().value("tags").toObject().value("timecode").toString();
    ASSERT_TRUE(f.HasTimecode);
    const QStringList parts = tc.split(QRegularExpression("[:;.]"));
    ASSERT_EQ(parts.size(), 4) << tc.toStdString();
    // The expected frames field is ffprobe's plus FrameNumber: 01:02:03:04 with FrameNumber 1
    // becomes "1:02:03:05", the hour printed without padding.
    EXPECT_EQ(f.TimecodeText, QString::asprintf("%d:%.2d:%.2d:%.2d", parts[0].toInt(), parts[1].toInt(),
                                                parts[2].toInt(), parts[3].toInt() + f.FrameNumber));

    const auto a = audio.Of(WM_ORV_AUDIOFORMAT);
    ASSERT_GE(a.size(), 2u);
    // The audio notifier posts a first and then a second message; the first carries the 48 kHz
    // stereo record.
    EXPECT_EQ(a[0].WParam, kAudioFormatFirst);
    EXPECT_EQ(a[1].WParam, kAudioFormatSecond);
    ASSERT_NE(a[0].RecordAs<TAudioData>(), nullptr);
    const TAudioData ad = *a[0].RecordAs<TAudioData>();
    EXPECT_EQ(ad.SampleRate, 48000);
    EXPECT_EQ(ad.Channels, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Systems, DVObserver,
    ::testing::Values(DVClip{"pal_169.dv", "pal-dv", "16:9", "2021-06-15T13:45:30", "01:02:03:04", "25", "0.08"},
                      DVClip{"ntsc_43.dv", "ntsc-dv", "4:3", "2019-03-07T08:09:10", "10:20:30:15", "30000/1001", "0.067"}),
    [](const auto& info) { return QString(info.param.file).section('.', 0, 0).toStdString(); });

namespace {

struct AudioClip {
    const char* file;
    int rate;
    int channels;
    QStringList codec;
    const char* name;
};

} // namespace

class AudioObserver : public ::testing::TestWithParam<int> {};

TEST_P(AudioObserver, DescriptionMatchesFfprobe)
{
    // PCM mono and stereo, MP3, AAC and Vorbis, each with the name its description must begin
    // with.
    static const AudioClip clips[] = {
        {"a44_mono.wav", 44100, 1, {"-c:a", "pcm_s16le"}, "PCM"},
        {"a48_stereo.wav", 48000, 2, {"-c:a", "pcm_s16le"}, "PCM"},
        {"a44_stereo.mp3", 44100, 2, {"-c:a", "libmp3lame", "-b:a", "128k"}, "MP3"},
        {"a48_mono.m4a", 48000, 1, {"-c:a", "aac", "-b:a", "64k"}, "AAC"},
        {"a44_stereo.ogg", 44100, 2, {"-c:a", "libvorbis"}, "Vorbis"},
    };
    const AudioClip& c = clips[GetParam()];
    const QString path = Clip(c.file, QStringList{"-f", "lavfi", "-i", QString("sine=frequency=440:sample_rate=%1").arg(c.rate),
                                                  "-t", "0.3", "-ac", QString::number(c.channels)} + c.codec);
    if (path.isEmpty() || !testutil::haveProgram("ffprobe"))
        FAIL() << "ffmpeg cannot make " << c.file;
    const QJsonObject probe = Probe(path, "a");

    MessageSink sink;
    Pipeline p = Parse(QString("filesrc location=\"%1\" ! parsebin ! orvaudionotifier name=an ! fakesink sync=false").arg(path));
    ASSERT_TRUE(p);
    GstElement* an = Child(p.get(), "an");
    ASSERT_NE(an, nullptr);
    g_object_set(an, "format-target", guint64(sink.Handle()), "format-reporting", TRUE, nullptr);
    ASSERT_EQ(RunToEnd(p.get()), "");

    const auto msgs = sink.Of(WM_ORV_AUDIOFORMAT);
    ASSERT_GE(msgs.size(), 2u);
    // Reports come in pairs, first then second, so the count is even and WParam alternates.
    ASSERT_EQ(msgs.size() % 2, 0u);
    for (size_t i = 0; i < msgs.size(); ++i)
        EXPECT_EQ(msgs[i].WParam, i % 2 == 0 ? kAudioFormatFirst : kAudioFormatSecond);
    ASSERT_NE(msgs.back().RecordAs<TAudioData>(), nullptr);
    const TAudioData a = *msgs.back().RecordAs<TAudioData>();
    EXPECT_EQ(a.SampleRate, probe.value("sample_rate").toString().toInt());
    EXPECT_EQ(a.Channels, probe.value("channels").toInt());
    EXPECT_EQ(a.Name, c.name);
    EXPECT_TRUE(a.Description.startsWith(QString("%1 %2 Hz").arg(c.name).arg(c.rate)));
    EXPECT_TRUE(a.Description.endsWith(c.channels == 1 ? " mono" : QString::fromUtf8(" stéréo")));
    // Ring slots start at 1, and the slot at the current index holds the same record as the last
    // message.
    EXPECT_GE(IntProperty(an, "ring-index"), 1);
    EXPECT_EQ(IntProperty(an, "segment-first-ring-index"), 1);
    EXPECT_EQ(RingSlotRecord<TAudioData>(an, IntProperty(an, "ring-index")), a);
}

INSTANTIATE_TEST_SUITE_P(Clips, AudioObserver, ::testing::Range(0, 5));

// The observers speak through the pipeline's bus: element messages named after the
// window message, carrying the target, the parameters and the record, in posting order.
TEST(ObserverBus, ReportsAreElementMessagesNamedAfterTheWindowMessage)
{
    const VideoClip& clip = VideoClipAt(0);
    const QString path = Clip(clip.file, clip.ffmpeg);
    if (path.isEmpty())
        FAIL() << "ffmpeg cannot make " << clip.file;
    // Built directly with gst_parse_launch, so the test pops the bus messages itself.
    GstElement* raw = gst_parse_launch(QString("filesrc location=\"%1\" ! parsebin ! %2 ! orvvideonotifier name=vn ! "
                                               "fakesink sync=false")
                                           .arg(path, clip.caps)
                                           .toUtf8()
                                           .constData(),
                                       nullptr);
    ASSERT_NE(raw, nullptr);
    Pipeline p(raw);  // no routing: the test reads the bus itself
    g_object_set(Child(p.get(), "vn"), "format-target", guint64(0x4242), "format-reporting", TRUE,
                 "duration-target", guint64(0x4343), "duration-reporting", TRUE, nullptr);
    ASSERT_NE(gst_element_set_state(p.get(), GST_STATE_PLAYING), GST_STATE_CHANGE_FAILURE);
    GstBus* bus = gst_element_get_bus(p.get());
    std::vector<std::pair<HWND, TMessage>> read;
    std::vector<std::string> names;
    for (;;) {
        // Waits up to 30 seconds for element messages, end of stream or an error; nothing within
        // that time fails the test.
        GstMessage* m = gst_bus_timed_pop_filtered(
            bus, 30 * GST_SECOND, GstMessageType(GST_MESSAGE_ELEMENT | GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
        ASSERT_NE(m, nullptr) << "timeout";
        const GstMessageType type = GST_MESSAGE_TYPE(m);
        if (type == GST_MESSAGE_ELEMENT) {
            // Every element message is named, but only those ReadBusMessage accepts are kept; the
            // equal sizes checked below mean all were accepted.
            names.push_back(gst_structure_get_name(gst_message_get_structure(m)));
            HWND target = 0;
            TMessage message;
            if (ReadBusMessage(m, target, message))
                read.emplace_back(target, message);
        }
        gst_message_unref(m);
        // Any other message type ends the loop, and it must be end of stream, not an error.
        if (type != GST_MESSAGE_ELEMENT) {
            EXPECT_EQ(type, GST_MESSAGE_EOS);
            break;
        }
    }
    gst_object_unref(bus);

    ASSERT_GE(read.size(), 2u) << names.size();
    EXPECT_EQ(names.size(), read.size());
    // The duration goes out before the first description, to its own target: 1e7 / 25 = 400000 for
    // this clip.
    EXPECT_EQ(names[0], "WM_ORV_FRAMEDURATION");
    EXPECT_EQ(read[0].first, HWND(0x4343));
    EXPECT_EQ(read[0].second.Msg, WM_ORV_FRAMEDURATION);
    EXPECT_NEAR(double(read[0].second.WParam), 1e7 / 25, 1.0);
    EXPECT_EQ(names[1], "WM_ORV_VIDEOFORMAT");
    EXPECT_EQ(read[1].first, HWND(0x4242));
    const TVideoData* d = read[1].second.RecordAs<TVideoData>();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->Width, 640);
    EXPECT_EQ(d->Height, 360);
    // Message ids and bus names map both ways; an id not carried on the bus has no name.
    EXPECT_STREQ(BusMessageName(WM_ORV_SCENE), "WM_ORV_SCENE");
    EXPECT_EQ(BusMessageNumber("WM_ORV_AUDIOFORMAT"), WM_ORV_AUDIOFORMAT);
    EXPECT_EQ(BusMessageName(WM_BUILD_STARTING), nullptr);
}
