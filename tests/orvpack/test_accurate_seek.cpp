// Frame-accurate navigation: clips whose every frame shows its own number in binary
// (ten blocks of 16 pixels, white for a set bit), played through the player's chain;
// after each seek and step the picture the renderer holds must be the frame whose
// interval contains the position, and the time code must agree with it.
#include "test_graph_fixture.h"

#include "cli/NumberedClip.h"
#include "orvpack/uTimerNavMan.h"
#include "orvpack/uVideoSink.h"

#include <cmath>

namespace {

QString NumberedClip(const QString& name, const QString& rate, const QStringList& codec)
{
    return orvtest::Clip(name, QStringList{"-f", "lavfi", "-i", numbered::Source(rate), "-t", "4"} + codec);
}

using numbered::FrameNumber;

struct NumberedPlayer : THeadlessPlayer<TTimerNavman, TVideoSink> {
    // Runs the action (or seek) and waits for the new picture.
    int After(const std::function<void()>& move)
    {
        const quint64 before = video.FrameSerial();
        move();
        const bool settled = graphtest::WaitFor([&] {
            TFilterState st;
            return video.FrameSerial() != before && man.Graph()->GetState(0, st) != VFW_S_STATE_INTERMEDIATE;
        });
        man.RefreshPosition();
        return settled ? FrameNumber(video.LatestFrame()) : -2;
    }

    // Plays on for about ms of the stream, pauses, and returns the number of the frame
    // shown then.
    int PlayThenPause(int ms)
    {
        const int64_t from = video.HeldFrameTime();
        man.Play();
        const bool played = graphtest::WaitFor([&] { return video.HeldFrameTime() >= from + ms * 10000; }, 20000);
        man.Pause();
        // The frame held once paused, converted.
        if (!played || !graphtest::WaitFor([&] {
                return video.HeldFrameTime() >= 0 && video.FrameSerial() == video.FramesReceived();
            }))
            return -2;
        return FrameNumber(video.LatestFrame());
    }
};

struct Kind {
    const char* label;
    QString (*clip)();
    double fps;
};

QString MpegPs()
{
    return NumberedClip("numbered_ps.mpg", "25", {"-c:v", "mpeg2video", "-q:v", "2", "-g", "12", "-bf", "2", "-f", "vob"});
}
QString MpegTs()
{
    return NumberedClip("numbered.ts", "25", {"-c:v", "mpeg2video", "-q:v", "2", "-g", "12", "-bf", "2", "-f", "mpegts"});
}
QString Mp4Ntsc()
{
    return NumberedClip("numbered_2997.mp4", "30000/1001", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "30"});
}
QString Mkv()
{
    return NumberedClip("numbered.mkv", "25", {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "50"});
}

// One group of pictures for the whole clip: every frame but the first is decoded from
// the key frame at 0 (or from the frame before it).
QString Mp4LongGop()
{
    return NumberedClip("numbered_gop250.mp4", "25",
                        {"-c:v", "libx264", "-pix_fmt", "yuv420p", "-g", "250", "-keyint_min", "250", "-sc_threshold", "0"});
}

class AccurateSeek : public ::testing::TestWithParam<Kind> {};

} // namespace

TEST_P(AccurateSeek, SeeksAndStepsShowTheFrameOfThePosition)
{
    const Kind& kind = GetParam();
    const QString clip = kind.clip();
    ASSERT_FALSE(clip.isEmpty());
    NumberedPlayer p;
    ASSERT_EQ(p.Open(clip), kOpenVideoOnly);
    EXPECT_EQ(p.After([&] { p.man.Pause(); }), 0);
    ASSERT_TRUE(graphtest::WaitFor([&] { return p.man.FrameDuration() > 1; }));
    const int64_t F = p.man.FrameDuration();
    EXPECT_NEAR(1e7 / double(F), kind.fps, 0.01);
    // The frame whose interval contains the position t (100 ns), where a frame starting
    // less than half a millisecond after t counts as t's: the frame duration and the
    // container's stamps are rounded.
    const auto frameAt = [&](int64_t t) { return int(std::floor(double(t + 5000) * kind.fps / 1e7)); };

    // Steps through the first group of pictures and beyond: each changes the picture.
    for (int k = 1; k <= 14; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), k);
        EXPECT_EQ(p.man.LastTimeText(), TTimerNavman::TimeCodeText(F, k * F));
    }
    // Time code seeks, forwards and back, inside and across groups.
    for (const char* code : {"0:00:01:00", "0:00:00:05", "0:00:02:11", "0:00:01:13", "0:00:03:00", "0:00:00:00"}) {
        SCOPED_TRACE(code);
        const int64_t t = TTimerNavman::ParseTimeCode(code, F);
        EXPECT_EQ(p.After([&] { p.man.waStrPosition->SetValue(code); }), frameAt(t));
        EXPECT_EQ(p.man.LastTimeText(), code);
    }
    // Backward steps land on the frame before.
    p.After([&] { p.man.SeekTo(40 * F); });
    // A step after a seek goes on from the frame held, not from the key frame again.
    const uint64_t steps = p.man.Graph()->StepsDone();
    EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), 41);
    EXPECT_EQ(p.man.Graph()->StepsDone(), steps + 1);
    p.After([&] { p.man.SeekTo(40 * F); });
    EXPECT_EQ(p.After([&] { p.man.naReculeFrame->Execute(); }), 39);
    EXPECT_EQ(p.After([&] { p.man.naRecule10Frames->Execute(); }), 29);
    // Paused while playing, the frame shown is the position's, and the next step shows
    // the frame after it.
    const int shown = p.PlayThenPause(300);
    EXPECT_GT(shown, 29);
    EXPECT_EQ(frameAt(p.man.RefreshPosition()), shown);
    EXPECT_EQ(p.man.LastTimeText(), TTimerNavman::TimeCodeText(F, shown * F));
    EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), shown + 1);
    // The length covers the last frame, and the end shows it.
    const int frames = int(std::lround(4 * kind.fps));
    EXPECT_EQ(p.man.DurationText(), TTimerNavman::TimeCodeText(F, frames * F));
    EXPECT_EQ(p.After([&] { p.man.naAvanceFin->Execute(); }), frames - 1);
    EXPECT_EQ(p.man.LastTimeText(), TTimerNavman::TimeCodeText(F, (frames - 1) * F));
}

INSTANTIATE_TEST_SUITE_P(Containers, AccurateSeek,
                         ::testing::Values(Kind{"mpeg_ps", MpegPs, 25}, Kind{"ts", MpegTs, 25},
                                           Kind{"mp4_2997", Mp4Ntsc, 30000.0 / 1001}, Kind{"mkv", Mkv, 25},
                                           Kind{"mp4_gop250", Mp4LongGop, 25}),
                         [](const auto& info) { return std::string(info.param.label); });

// Paused one-frame steps go on from the frame held (no seek back to the key frame):
// each still shows the next frame, under its own time code, and seeks, backward steps
// and playing afterwards start from where the steps left off.
TEST(FrameStep, ForwardStepsInALongGroupShowEachFrame)
{
    const QString clip = Mp4LongGop();
    ASSERT_FALSE(clip.isEmpty());
    NumberedPlayer p;
    ASSERT_EQ(p.Open(clip), kOpenVideoOnly);
    EXPECT_EQ(p.After([&] { p.man.Pause(); }), 0);
    ASSERT_TRUE(graphtest::WaitFor([&] { return p.man.FrameDuration() > 1; }));
    const int64_t F = p.man.FrameDuration();
    ASSERT_EQ(F, 400000);
    EXPECT_EQ(p.After([&] { p.man.SeekTo(37 * F); }), 37);
    for (int k = 38; k <= 60; ++k) {
        SCOPED_TRACE(k);
        EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), k);
        EXPECT_EQ(p.man.LastTimeText(), TTimerNavman::TimeCodeText(F, k * F));
        EXPECT_EQ(p.man.RefreshPosition(), k * F);
    }
    EXPECT_EQ(p.After([&] { p.man.naReculeFrame->Execute(); }), 59);
    EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), 60);
    EXPECT_EQ(p.After([&] { p.man.naAvance10Frames->Execute(); }), 70);
    EXPECT_EQ(p.After([&] { p.man.waStrPosition->SetValue("0:00:01:00"); }), 25);
    EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), 26);
    EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), 27);
    // Playing on from a stepped frame, then pausing: the picture and the position agree,
    // and the next steps, either way, show the frames on each side of the one shown.
    for (int round = 0; round < 4; ++round) {
        SCOPED_TRACE(round);
        const int shown = p.PlayThenPause(200 + 37 * round);
        const int64_t at = p.man.RefreshPosition();
        EXPECT_GT(at, 27 * F);
        EXPECT_EQ(int(at / F), shown);
        EXPECT_EQ(p.man.LastTimeText(), TTimerNavman::TimeCodeText(F, at));
        EXPECT_EQ(p.After([&] { p.man.naAvanceFrame->Execute(); }), shown + 1);
        EXPECT_EQ(p.man.RefreshPosition(), (shown + 1) * F);
        if (round % 2) {
            EXPECT_EQ(p.After([&] { p.man.naReculeFrame->Execute(); }), shown);
            EXPECT_EQ(p.man.RefreshPosition(), shown * F);
        }
    }
}
