// DV scenes on a real tape capture: two recordings made with different recording
// dates and joined byte for byte, as a capture of a tape holds them. The video
// notifier finds the boundary as the stream plays, the navigation manager's scene
// list takes it, and the scene steps (Ctrl+Home, Ctrl+End) go there and back.
#include "test_graph_fixture.h"

#include "orvpack/uSaut.h"
#include "orvpack/uTimerNavMan.h"
#include "platform/uDates.h"
#include "platform/uMessageIds.h"

using graphtest::Player;
using orvtest::MessageSink;

namespace {

constexpr int64_t kPalFrame = 400000;
constexpr int64_t kBoundary = 50;  // 2 s at 25 fps
constexpr int64_t kFrames = 100;

QString Recording(const char* name, const char* source, const char* created, const char* timecode)
{
    return orvtest::Clip(name, {"-f", "lavfi", "-i", QString(source) + "=size=720x576:rate=25", "-f", "lavfi", "-i",
                                "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "dvvideo", "-pix_fmt",
                                "yuv420p", "-c:a", "pcm_s16le", "-ac", "2", "-metadata",
                                QString("creation_time=") + created, "-timecode", timecode, "-f", "dv"});
}

// A capture of two recordings: a May morning, then a June afternoon whose time code
// runs on from the first, as a camera writes it.
QString TapeCapture()
{
    const QString first = Recording("scene_may.dv", "testsrc", "2024-05-01T10:00:00", "00:00:00:00");
    const QString second = Recording("scene_june.dv", "testsrc2", "2024-06-15T14:30:00", "00:00:02:00");
    if (first.isEmpty() || second.isEmpty())
        return QString();
    return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/scene_tape.dv", [&](const QString& tmp) {
        QFile out(tmp);
        if (!out.open(QIODevice::WriteOnly))
            return false;
        for (const QString& part : {first, second}) {
            QFile in(part);
            if (!in.open(QIODevice::ReadOnly) || out.write(in.readAll()) != in.size())
                return false;
        }
        return true;
    });
}

QString DateOf(const TDVframeData& f)
{
    return OleToDateTime(f.RecordingDate).toString("yyyy-MM-dd HH:mm:ss");
}

} // namespace

// The notifier alone: a start at 0 and at the boundary, each scene ended, with the
// records of the frames around the boundary.
TEST(DVScenes, TheNotifierPostsTheBoundariesOfTheRecordings)
{
    const QString tape = TapeCapture();
    ASSERT_FALSE(tape.isEmpty()) << "ffmpeg missing";
    ASSERT_EQ(QFileInfo(tape).size(), qint64(kFrames * kDVFrame625));
    MessageSink scenes, formats;
    orvtest::Pipeline p = orvtest::Parse(
        QString("filesrc location=\"%1\" ! dvdemux ! video/x-dv ! orvvideonotifier name=vn ! fakesink sync=false")
            .arg(tape));
    ASSERT_TRUE(p);
    GstElement* vn = orvtest::Child(p.get(), "vn");
    g_object_set(vn, "format-target", guint64(formats.Handle()), "format-reporting", TRUE, "scene-target",
                 guint64(scenes.Handle()), "scene-tag", gint64(7), "scene-detection", TRUE, nullptr);
    ASSERT_EQ(orvtest::RunToEnd(p.get()), "");

    const auto posted = scenes.Of(WM_ORV_SCENE);
    ASSERT_EQ(posted.size(), 4u);
    std::vector<std::tuple<qint64, int32_t, int32_t>> seen;
    for (const TMessage& m : posted) {
        EXPECT_EQ(m.WParam, 7);
        ASSERT_NE(m.RecordAs<TDVframeData>(), nullptr);
        const TDVframeData& f = *m.RecordAs<TDVframeData>();
        seen.emplace_back(m.LParam, f.SceneStart, f.SceneEnd);
    }
    EXPECT_EQ(seen, (std::vector<std::tuple<qint64, int32_t, int32_t>>{
                        {0, 0, -1}, {1, 0, kBoundary - 1}, {0, kBoundary, -1}, {1, kBoundary, kFrames - 1}}));
    const TDVframeData& firstStart = *posted[0].RecordAs<TDVframeData>();
    const TDVframeData& firstEnd = *posted[1].RecordAs<TDVframeData>();
    const TDVframeData& secondStart = *posted[2].RecordAs<TDVframeData>();
    EXPECT_EQ(firstStart.SceneReason, uint8_t(TSceneReason::StreamStart));
    EXPECT_EQ(secondStart.SceneReason, uint8_t(TSceneReason::DateJump));
    EXPECT_EQ(DateOf(firstStart), "2024-05-01 10:00:00");
    EXPECT_EQ(DateOf(firstEnd), "2024-05-01 10:00:01");
    EXPECT_EQ(DateOf(secondStart), "2024-06-15 14:30:00");
    EXPECT_EQ(firstEnd.TimecodeText, "0:00:01:24");
    EXPECT_EQ(secondStart.TimecodeText, "0:00:02:00");
    EXPECT_EQ(secondStart.EarliestDate, secondStart.RecordingDate);

    // Switched off, it finds nothing.
    MessageSink none;
    orvtest::Pipeline q = orvtest::Parse(
        QString("filesrc location=\"%1\" ! dvdemux ! video/x-dv ! orvvideonotifier name=vn ! fakesink sync=false")
            .arg(tape));
    g_object_set(orvtest::Child(q.get(), "vn"), "format-reporting", TRUE, "scene-target", guint64(none.Handle()),
                 nullptr);
    ASSERT_EQ(orvtest::RunToEnd(q.get()), "");
    EXPECT_TRUE(none.Of(WM_ORV_SCENE).empty());
}

namespace {

class ShiftNavman : public TTimerNavman {
public:
    bool shift = false;

protected:
    bool ShiftDown() const override { return shift; }
};

int64_t Settled(TTimerNavman& n)
{
    graphtest::WaitSteady(n);
    return n.RefreshPosition();
}

} // namespace

// The player: playing the capture fills the scene list, and the scene steps go from
// recording to recording; the next file starts with an empty list.
TEST(DVScenes, SceneStepsJumpBetweenTheRecordings)
{
    const QString tape = TapeCapture();
    ASSERT_FALSE(tape.isEmpty()) << "ffmpeg missing";
    Player<ShiftNavman> p;
    ShiftNavman& n = p.man;
    std::vector<int32_t> starts;
    n.OnSceneStart = [&](const TDVframeData& f) { starts.push_back(f.SceneStart); };
    bool completed = false;
    n.OnGraphCompleted = [&] { completed = true; };
    ASSERT_EQ(p.Open(tape), kOpenVideoAudio);
    ASSERT_TRUE(n.Pause());
    ASSERT_TRUE(graphtest::WaitFor([&] { return n.FrameDuration() == kPalFrame; }));
    const int64_t F = n.FrameDuration();
    EXPECT_TRUE(n.Scenes().empty() || n.Scenes() == std::vector<int64_t>{0});

    // Played through, as a user watches it (4 s).
    n.caPlay->SetChecked(true);
    ASSERT_TRUE(graphtest::WaitFor([&] { return completed; }, 30000));
    n.caPlay->SetChecked(false);
    ASSERT_TRUE(graphtest::WaitFor([&] { return n.Scenes().size() == 2; }));
    EXPECT_EQ(n.Scenes(), (std::vector<int64_t>{0, kBoundary}));
    EXPECT_EQ(starts, (std::vector<int32_t>{0, int32_t(kBoundary)}));
    EXPECT_EQ(n.SceneList, &n.Scenes());

    n.SeekToStart();
    Settled(n);
    const int64_t last = n.Duration() - F;  // the last frame
    struct Step {
        TNopeAction* action;
        bool shift;
        int64_t expected;
    };
    const Step steps[] = {
        {n.naAvanceScene, false, kBoundary * F},  // Ctrl+End: the June recording
        {n.naAvanceScene, false, last},           // no scene after it: the end
        {n.naReculeScene, false, kBoundary * F},  // Ctrl+Home: back to its start
        {n.naReculeScene, false, 0},              // and to the May recording
        {n.naAvanceTrack, false, kBoundary * F},  // the bar's combined steps do the same
        {n.naAvanceFrame, false, (kBoundary + 1) * F},
        {n.naReculeTrack, false, kBoundary * F},  // inside a scene: its own start
        {n.naAvanceTrack, true, last},            // Shift: the end
        {n.naReculeTrack, true, 0},               // Shift: the start
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action->InternalId.toStdString());
        n.shift = s.shift;
        s.action->Execute();
        EXPECT_EQ(Settled(n), s.expected);
        // Paused, the renderer got the frame of the new position: the seek goes a little
        // past it (never half a frame) to make up for the rounding of the frame duration.
        EXPECT_GE(p.video.HeldFrameTime(), s.expected);
        EXPECT_LT(p.video.HeldFrameTime(), s.expected + F / 2);
    }

    // Another file: its own scenes only.
    const QString may = Recording("scene_may.dv", "testsrc", "2024-05-01T10:00:00", "00:00:00:00");
    ASSERT_EQ(p.Open(may), kOpenVideoAudio);
    EXPECT_TRUE(n.Scenes().empty());
    ASSERT_TRUE(n.Pause());
    ASSERT_TRUE(graphtest::WaitFor([&] { return n.FrameDuration() == kPalFrame; }));
    n.naAvanceScene->Execute();
    EXPECT_EQ(Settled(n), n.Duration() - F);
}

// A boundary posted by a chain that has been reset since is not this file's.
TEST(DVScenes, BoundariesOfAnOldChainAreIgnored)
{
    Player<ShiftNavman> p;
    ShiftNavman& n = p.man;
    int raised = 0;
    n.OnSceneStart = [&](const TDVframeData&) { ++raised; };
    const QString may = Recording("scene_may.dv", "testsrc", "2024-05-01T10:00:00", "00:00:00:00");
    ASSERT_FALSE(may.isEmpty());
    ASSERT_EQ(p.Open(may), kOpenVideoAudio);
    gint64 tag = -1;
    g_object_get(p.chain.VideoNotifier.get(), "scene-tag", &tag, nullptr);
    gboolean on = FALSE;
    g_object_get(p.chain.VideoNotifier.get(), "scene-detection", &on, nullptr);
    EXPECT_TRUE(on);
    TDVframeData f;
    f.SceneStart = 30;
    TMessage stale{WM_ORV_SCENE, tag - 1, 0, f, 0};
    n.WndProc(stale);
    EXPECT_TRUE(n.Scenes().empty());
    EXPECT_EQ(raised, 0);
    TMessage current{WM_ORV_SCENE, tag, 0, f, 0};
    n.WndProc(current);
    n.WndProc(current);  // once in the list
    f.SceneStart = 10;
    TMessage earlier{WM_ORV_SCENE, tag, 0, f, 0};
    n.WndProc(earlier);
    TMessage end{WM_ORV_SCENE, tag, 1, f, 0};  // ends add nothing
    n.WndProc(end);
    f.SceneStart = -1;
    TMessage unknown{WM_ORV_SCENE, tag, 0, f, 0};  // a scene whose start is unknown
    n.WndProc(unknown);
    EXPECT_EQ(n.Scenes(), (std::vector<int64_t>{10, 30}));
    EXPECT_EQ(raised, 4);
}
