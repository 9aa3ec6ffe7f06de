// Every kind of file opens the same way every time: ten opens in a row in one process
// give the same result, formats and duration, and each reset leaves nothing behind
// (no chain, no element, no thread, no open file).
#include "test_graph_fixture.h"

#include "orvpack/uAudioData.h"
#include "platform/uMessageIds.h"
#include "orvpack/uTimerNavMan.h"
#include "orvpack/uVideoData.h"

#include <QDir>
#include <QRandomGenerator>
#include <array>

using graphtest::Player;

namespace {

// Ten opens in a row: the first sets the thread and descriptor baseline, and the other nine must
// match the first's outcome without going above that baseline.
constexpr int kOpens = 10;

// The audio input shared by the generated clips is a 440 Hz lavfi sine at 48 kHz.
const QString kSine = QStringLiteral("sine=frequency=440:sample_rate=48000");
// A small 160x120, 25 fps test pattern keeps the encoding of each clip quick.
const QString kTestSrc = QStringLiteral("testsrc=size=160x120:rate=25");

QString MkvClip()
{
    // The list holds ffmpeg options: both lavfi sources cut to one second, H.264 with a key frame
    // every 5 frames (0.2 s at 25 fps), and AAC audio.
    return orvtest::Clip("stress.mkv", {"-f", "lavfi", "-i", kTestSrc, "-f", "lavfi", "-i", kSine, "-t", "1", "-c:v",
                                        "libx264", "-pix_fmt", "yuv420p", "-g", "5", "-c:a", "aac"});
}
QString M4aClip()
{
    // These are the same options as the .aac clip below; only the file name differs, so ffmpeg
    // picks the container from the extension.
    return orvtest::Clip("stress.m4a", {"-f", "lavfi", "-i", kSine, "-t", "1", "-c:a", "aac"});
}
QString AacClip()
{
    return orvtest::Clip("stress.aac", {"-f", "lavfi", "-i", kSine, "-t", "1", "-c:a", "aac"});
}
QString Mp3Clip()
{
    return orvtest::Clip("stress.mp3", {"-f", "lavfi", "-i", kSine, "-t", "1", "-c:a", "libmp3lame"});
}
QString WavClip()
{
    // No codec is named, so ffmpeg uses the WAV muxer's default codec.
    return orvtest::Clip("stress.wav", {"-f", "lavfi", "-i", kSine, "-t", "1"});
}
QString DvPalClip()
{
    // PAL DV needs 720x576 at 25 fps. Half a second keeps the fixed-rate DV file small, and its
    // audio is two-channel 16-bit PCM.
    return orvtest::Clip("stress_pal.dv", {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-f", "lavfi", "-i",
                                           kSine, "-t", "0.5", "-c:v", "dvvideo", "-pix_fmt", "yuv420p", "-c:a",
                                           "pcm_s16le", "-ac", "2", "-f", "dv"});
}
QString DvNtscClip()
{
    // NTSC DV is 720x480 at 30000/1001 fps with 4:1:1 chroma.
    return orvtest::Clip("stress_ntsc.dv", {"-f", "lavfi", "-i", "testsrc=size=720x480:rate=30000/1001", "-f",
                                            "lavfi", "-i", kSine, "-t", "0.5", "-c:v", "dvvideo", "-pix_fmt",
                                            "yuv411p", "-c:a", "pcm_s16le", "-ac", "2", "-f", "dv"});
}
QString MpegPsClip()
{
    // The vob muxer writes MPEG-2 video and MP2 audio as an MPEG program stream, with a key frame
    // every 12 frames.
    return orvtest::Clip("stress.mpg", {"-f", "lavfi", "-i", kTestSrc, "-f", "lavfi", "-i", kSine, "-t", "1", "-c:v",
                                        "mpeg2video", "-g", "12", "-c:a", "mp2", "-f", "vob"});
}
QString TsClip()
{
    // These are the same streams as the program-stream clip, carried in an MPEG transport stream.
    return orvtest::Clip("stress.ts", {"-f", "lavfi", "-i", kTestSrc, "-f", "lavfi", "-i", kSine, "-t", "1", "-c:v",
                                       "mpeg2video", "-g", "12", "-c:a", "mp2", "-f", "mpegts"});
}
// Random bytes under a video name.
QString GarbageClip()
{
    // The lambda writes the file at tmp and reports whether all 64 KiB were written. The fixed
    // seed gives the same bytes on every run.
    return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/stress_garbage.mp4", [](const QString& tmp) {
        QByteArray bytes(64 * 1024, '\0');
        QRandomGenerator gen(12);
        for (char& c : bytes)
            c = char(gen.generate() & 0xFF);
        QFile f(tmp);
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    });
}

// One parameter of the suite: label names the test and selects its expected result, and clip makes
// the file and returns its path, which is empty on failure.
struct StressCase {
    const char* label;
    QString (*clip)();
};

// What one open shows.
struct Outcome {
    // The defaulted == compares every field, so a change in any one of them between opens fails
    // the comparison. A failed open sets only result.
    int result = 0;
    QString video, audio;
    int64_t duration = 0;
    bool operator==(const Outcome&) const = default;
};

// gtest calls this to print an Outcome in failure messages instead of its raw bytes.
void PrintTo(const Outcome& o, std::ostream* os)
{
    *os << "result " << o.result << ", video \"" << o.video.toStdString() << "\", audio \"" << o.audio.toStdString()
        << "\", duration " << o.duration;
}

// Counts every entry except . and ..; on /proc/self/task that is the process's threads, and on
// /proc/self/fd its open descriptors.
int Count(const QString& dir)
{
    return int(QDir(dir).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot).size());
}

// Open files naming the clip.
int OpenHandlesOn(const QString& file)
{
    // The resolved path matches the targets of the /proc/self/fd links, which name files by their
    // real path.
    const QString target = QFileInfo(file).canonicalFilePath();
    int n = 0;
    // The listing's own descriptor points at the fd directory, not at the clip, so it is not
    // counted.
    for (const QFileInfo& fd : QDir("/proc/self/fd").entryInfoList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
        if (fd.symLinkTarget() == target)
            ++n;
    return n;
}

// Watches an element without holding it: Alive() is false once it was finalized.
class TWatched {
public:
    // The name is copied now because the element may be gone by the time Describe runs. A null
    // element gives the name none and an empty weak reference.
    explicit TWatched(GstElement* e) : m_name(e ? GST_OBJECT_NAME(e) : "none") { g_weak_ref_init(&m_ref, e); }
    ~TWatched() { g_weak_ref_clear(&m_ref); }
    // GLib tracks a GWeakRef by its address, so a copy would not be one that GLib clears.
    TWatched(const TWatched&) = delete;
    TWatched& operator=(const TWatched&) = delete;
    bool Alive()
    {
        // g_weak_ref_get returns a new strong reference or null. Adopt takes that reference, so it
        // is dropped when e leaves scope.
        TElementRef e = TElementRef::Adopt(static_cast<GstElement*>(g_weak_ref_get(&m_ref)));
        // Subtracts the reference just taken: a ref_count of 3 means two other holders.
        m_refs = e ? int(G_OBJECT(e.get())->ref_count) - 1 : 0;
        return bool(e);
    }
    // What held it at the last look.
    std::string Describe() const { return m_name + " alive with " + std::to_string(m_refs) + " references"; }

private:
    GWeakRef m_ref;
    std::string m_name;
    // Only Alive sets this, so Describe reports what the last look found.
    int m_refs = 0;
};

class OpenAgain : public ::testing::TestWithParam<StressCase> {};

} // namespace

TEST_P(OpenAgain, SameOutcomeEveryTimeAndNothingLeftBehind)
{
    const QString clip = GetParam().clip();
    ASSERT_FALSE(clip.isEmpty()) << "no clip";
    orvtest::MessageSink videoFormats, audioFormats;
    // All ten opens and resets go through this one player, so anything a reset leaves behind
    // carries into the next open.
    Player<TTimerNavman> p;
    p.chain.VideoFormatTarget = videoFormats.Handle();
    p.chain.AudioFormatTarget = audioFormats.Handle();

    std::vector<Outcome> outcomes;
    int threads = 0, handles = 0;
    for (int i = 0; i < kOpens; ++i) {
        SCOPED_TRACE(i);
        // These counts are taken before the open, so only the messages after them belong to this
        // open.
        const size_t videoSeen = videoFormats.Of(WM_ORV_VIDEOFORMAT).size();
        const size_t audioSeen = audioFormats.Of(WM_ORV_AUDIOFORMAT).size();
        Outcome o;
        o.result = p.Open(clip);
        // This open's observers; the reset must let both go.
        std::array<std::unique_ptr<TWatched>, 2> observers{std::make_unique<TWatched>(p.chain.VideoNotifier.get()),
                                                           std::make_unique<TWatched>(p.chain.AudioNotifier.get())};
        // The open result says which streams to wait for; a failed open expects neither.
        const bool video = o.result == kOpenVideoAudio || o.result == kOpenVideoOnly;
        const bool audio = o.result == kOpenVideoAudio || o.result == kOpenAudioOnly;
        // A failed open skips the preroll and the reads, which leaves empty texts and a zero
        // duration.
        if (o.result != kOpenFailed) {
            EXPECT_TRUE(p.Preroll());
            // The observers report as the first samples pass.
            graphtest::WaitFor([&] {
                return (!video || videoFormats.Of(WM_ORV_VIDEOFORMAT).size() > videoSeen)
                       && (!audio || audioFormats.Of(WM_ORV_AUDIOFORMAT).size() > audioSeen);
            }, 3000);
            // The last report of each stream counts: tags may complete a description
            // that the caps began (both come before the first sample, so before the preroll).
            const auto v = videoFormats.Of(WM_ORV_VIDEOFORMAT);
            // Only messages past videoSeen belong to this open. The last of them gives the text:
            // format and size joined by a dash.
            if (v.size() > videoSeen)
                if (const TVideoData* vd = v.back().RecordAs<TVideoData>())
                    o.video = vd->FormatText + " - " + vd->SizeText;
            const auto a = audioFormats.Of(WM_ORV_AUDIOFORMAT);
            // Walks this open's audio messages and keeps the last one whose WParam is
            // kAudioFormatFirst.
            for (size_t k = audioSeen; k < a.size(); ++k) {
                if (a[k].WParam == kAudioFormatFirst)
                    if (const TAudioData* ad = a[k].RecordAs<TAudioData>())
                        o.audio = ad->Description;
            }
            o.duration = p.man.Duration();
        }
        // Stop comes before the teardown, and all checks below run after both.
        p.man.Stop();
        p.man.ResetPlaybackGraph(p.chain);
        // Delivers the events queued during the reset before the checks run.
        QCoreApplication::processEvents();
        // The chain of this open went with the reset, and the file is closed.
        EXPECT_TRUE(p.man.Graph()->Filters().empty());
        EXPECT_EQ(OpenHandlesOn(clip), 0);
        for (auto& w : observers)
            EXPECT_FALSE(w->Alive()) << w->Describe();
        outcomes.push_back(o);
        // These counts are taken after the first reset, so the pools started by the first open are
        // part of the baseline.
        if (i == 0) {
            // The first open warms up the thread pools; later ones must not add to them.
            threads = Count("/proc/self/task");
            handles = Count("/proc/self/fd");
        }
    }
    // Each later open must equal the first; on a mismatch, PrintTo shows both.
    for (int i = 1; i < kOpens; ++i)
        EXPECT_EQ(outcomes[size_t(i)], outcomes[0]) << "open " << i;
    // Threads can end some time after the reset, so the count is polled instead of read once.
    EXPECT_TRUE(graphtest::WaitFor([&] { return Count("/proc/self/task") <= threads; }, 3000))
        << Count("/proc/self/task") << " threads, " << threads << " after the first open";
    // Descriptors are checked at once, with no wait.
    EXPECT_LE(Count("/proc/self/fd"), handles);

    // Sanity of what every open gave.
    const Outcome& o = outcomes[0];
    // Only the first outcome is checked because the others were compared with it. Duration is
    // checked only where audio was expected.
    if (o.result == kOpenVideoAudio || o.result == kOpenVideoOnly) {
        EXPECT_FALSE(o.video.isEmpty());
    }
    if (o.result == kOpenVideoAudio || o.result == kOpenAudioOnly) {
        EXPECT_FALSE(o.audio.isEmpty());
        EXPECT_GT(o.duration, 0);
    }
}

namespace {

struct Expected {
    const char* label;
    int result;
};

} // namespace

// The result each kind must give (the outcome of every open is compared above).
TEST_P(OpenAgain, ResultOfTheKind)
{
    // Rows are found by label; a parameter whose label has no row makes no open here.
    static const Expected expected[] = {
        {"mp4_av", kOpenVideoAudio}, {"mp4_v", kOpenVideoOnly},   {"m4a", kOpenAudioOnly},
        {"aac", kOpenAudioOnly},     {"mp3", kOpenAudioOnly},     {"wav", kOpenAudioOnly},
        {"dv_pal", kOpenVideoAudio}, {"dv_ntsc", kOpenVideoAudio}, {"mpeg_ps", kOpenVideoAudio},
        {"ts", kOpenVideoAudio},     {"mkv", kOpenVideoAudio},    {"garbage", kOpenFailed},
    };
    const QString clip = GetParam().clip();
    ASSERT_FALSE(clip.isEmpty());
    for (const Expected& e : expected) {
        if (QLatin1String(e.label) != QLatin1String(GetParam().label))
            continue;
        // A fresh player is used for this single open.
        Player<TTimerNavman> p;
        EXPECT_EQ(p.Open(clip), e.result);
    }
}

// Labels become test name suffixes, so they use only the letters, digits and underscores that
// gtest allows.
INSTANTIATE_TEST_SUITE_P(
    Kinds, OpenAgain,
    ::testing::Values(StressCase{"mp4_av", graphtest::VideoAudioClip}, StressCase{"mp4_v", graphtest::VideoOnlyClip},
                      StressCase{"m4a", M4aClip}, StressCase{"aac", AacClip}, StressCase{"mp3", Mp3Clip},
                      StressCase{"wav", WavClip}, StressCase{"dv_pal", DvPalClip}, StressCase{"dv_ntsc", DvNtscClip},
                      StressCase{"mpeg_ps", MpegPsClip}, StressCase{"ts", TsClip}, StressCase{"mkv", MkvClip},
                      StressCase{"truncated_mp4", graphtest::TruncatedClip},
                      StressCase{"garbage", GarbageClip}),
    [](const ::testing::TestParamInfo<StressCase>& info) { return std::string(info.param.label); });
