// The DV scene detector on runs of frame records: where recordings start, what
// confirms a boundary, what is only damage, and what a seek does.
#include "QtPrint.h"
#include "orvpack/uSaut.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr int64_t kPalFrame = 400000;
constexpr double kDay0 = 45413.0;  // 2024-05-01

// One frame of a run: its position, and what the camera wrote into it.
struct Shot {
    int64_t index;
    bool hasDate = true;
    double seconds = 0;  // recording time after day 0, whole seconds as the camera writes
    bool wide = false;
};

TVideoData Pal(bool wide)
{
    TVideoData v;
    v.Valid = true;
    v.Width = 720;
    v.Height = 576;
    v.AvgTimePerFrame = kPalFrame;
    v.FrameRate = 25;
    v.SubtypeName = "dvsd - DV Type 2";
    v.AspectX = wide ? 16 : 4;
    v.AspectY = wide ? 9 : 3;
    return v;
}

TDVframeData Record(const Shot& s)
{
    TDVframeData f;
    f.FrameNumber = int32_t(s.index);
    f.HasDate = s.hasDate;
    f.RecordingDate = s.hasDate ? kDay0 + s.seconds / 86400.0 : 0;
    return f;
}

// A recording: frames [from, to) starting at `start` seconds, the clock ticking every 25 frames.
std::vector<Shot> Recording(int64_t from, int64_t to, double start, bool wide = false, bool hasDate = true)
{
    std::vector<Shot> r;
    for (int64_t i = from; i < to; ++i)
        r.push_back({i, hasDate, start + double((i - from) / 25), wide});
    return r;
}

std::vector<Shot> Join(std::initializer_list<std::vector<Shot>> parts)
{
    std::vector<Shot> r;
    for (const auto& p : parts)
        r.insert(r.end(), p.begin(), p.end());
    return r;
}

// "fed:S<start>/<reason>" for starts, "fed:E<start>-<end>" for ends, fed being the
// frame whose feeding gave the report; "end:..." for what End() gives.
std::vector<std::string> Feed(TSaut& saut, const std::vector<Shot>& shots, bool end = true)
{
    std::vector<std::string> out;
    const auto add = [&](const std::string& when, const std::vector<TSceneReport>& reports) {
        for (const TSceneReport& r : reports)
            out.push_back(when + ":" +
                          (r.End ? "E" + std::to_string(r.Frame.SceneStart) + "-" + std::to_string(r.Frame.SceneEnd)
                                 : "S" + std::to_string(r.Frame.SceneStart) + "/" +
                                       std::to_string(int(r.Frame.SceneReason))));
    };
    for (const Shot& s : shots)
        add(std::to_string(s.index), saut.Frame(Record(s), Pal(s.wide), s.index));
    if (end)
        add("end", saut.End());
    return out;
}

using Reports = std::vector<std::string>;

} // namespace

TEST(SceneDetector, BoundariesOfTheRule)
{
    const double month = 45 * 86400.0;
    struct Case {
        const char* name;
        std::vector<Shot> shots;
        Reports expected;
    };
    const Case cases[] = {
        {"two recordings a month apart: confirmed 25 frames into the second",
         Join({Recording(0, 60, 0), Recording(60, 120, month)}),
         {"0:S0/1", "84:E0-59", "84:S60/2", "end:E60-119"}},
        {"the second recording earlier than the first",
         Join({Recording(0, 60, month), Recording(60, 120, 0)}),
         {"0:S0/1", "84:E0-59", "84:S60/2", "end:E60-119"}},
        {"a jump within the tolerance (the clock ticks, then 2 s)",
         Join({Recording(0, 50, 0), Recording(50, 100, 3)}),
         {"0:S0/1", "end:E0-99"}},
        {"a jump just over the tolerance", Join({Recording(0, 50, 0), Recording(50, 100, 4)}),
         {"0:S0/1", "74:E0-49", "74:S50/2", "end:E50-99"}},
        {"the date disappears", Join({Recording(0, 40, 0), Recording(40, 80, 0, false, false)}),
         {"0:S0/1", "64:E0-39", "64:S40/3", "end:E40-79"}},
        {"the date appears", Join({Recording(0, 40, 0, false, false), Recording(40, 80, 0)}),
         {"0:S0/1", "64:E0-39", "64:S40/3", "end:E40-79"}},
        {"the camera switches to 16:9", Join({Recording(0, 70, 0), Recording(70, 100, 3, true)}),
         {"0:S0/1", "94:E0-69", "94:S70/4", "end:E70-99"}},
        {"a recording shorter than the confirmation is no scene",
         Join({Recording(0, 50, 0), Recording(50, 60, month), Recording(60, 100, 2 * month)}),
         {"0:S0/1", "84:E0-49", "84:S60/2", "end:E60-99"}},
        {"a new recording too short to confirm at the end is dropped",
         Join({Recording(0, 50, 0), Recording(50, 60, month)}), {"0:S0/1", "end:E0-49"}},
        {"no frames, no scene", {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSaut saut;
        EXPECT_EQ(Feed(saut, c.shots), c.expected);
    }
}

TEST(SceneDetector, DamagedFramesAreNoScenes)
{
    struct Case {
        const char* name;
        std::vector<Shot> shots;
    };
    // A recording of 100 frames with one or a few damaged frames in the middle.
    const auto damaged = [](std::vector<Shot> shots, std::initializer_list<Shot> bad) {
        for (const Shot& b : bad)
            shots[size_t(b.index)] = b;
        return shots;
    };
    const Case cases[] = {
        {"a date a year off", damaged(Recording(0, 100, 0), {{30, true, 365 * 86400.0}})},
        {"no date in one frame", damaged(Recording(0, 100, 0), {{30, false, 0}})},
        {"three frames of garbage", damaged(Recording(0, 100, 0), {{30, true, 9e6}, {31, false}, {32, true, -9e6}})},
        {"a damaged aspect", damaged(Recording(0, 100, 0), {{30, true, 1, true}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TSaut saut;
        EXPECT_EQ(Feed(saut, c.shots), (Reports{"0:S0/1", "end:E0-99"}));
    }
}

TEST(SceneDetector, GapsRestartTheComparison)
{
    const double month = 45 * 86400.0;
    TSaut saut;
    // A seek from frame 29 into the second recording: no boundary across the gap, and
    // the scene landed in has no known start; a later boundary is found.
    const Reports r = Feed(saut, Join({Recording(0, 30, 0), Recording(60, 120, month), Recording(120, 160, 2 * month)}));
    EXPECT_EQ(r, (Reports{"0:S0/1", "144:E-1-119", "144:S120/2", "end:E120-159"}));

    // A seek back to the start starts the first scene again; a candidate pending at
    // the seek is forgotten.
    TSaut again;
    const Reports back = Feed(again, Join({Recording(0, 50, 0), Recording(50, 60, month), Recording(0, 30, 0)}));
    EXPECT_EQ(back, (Reports{"0:S0/1", "0:S0/1", "end:E0-29"}));
}

TEST(SceneDetector, ConfirmationAndMaximumLength)
{
    const double month = 45 * 86400.0;
    const auto shots = Join({Recording(0, 60, 0), Recording(60, 120, month)});
    struct Case {
        int confirmation, maxFrames;
        Reports expected;
    };
    const Case cases[] = {
        {1, 0, {"0:S0/1", "60:E0-59", "60:S60/2", "end:E60-119"}},
        {0, 0, {"0:S0/1", "60:E0-59", "60:S60/2", "end:E60-119"}},  // less than 1 counts as 1
        {50, 0, {"0:S0/1", "109:E0-59", "109:S60/2", "end:E60-119"}},
        {61, 0, {"0:S0/1", "end:E0-59"}},
        // A maximum length needs no confirmation; it counts from the scene's start.
        {25, 40, {"0:S0/1", "40:E0-39", "40:S40/5", "84:E40-59", "84:S60/2", "100:E60-99", "100:S100/5",
                  "end:E100-119"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.confirmation);
        TSaut saut;
        saut.ConfirmationFrames = c.confirmation;
        saut.MaxSceneFrames = c.maxFrames;
        EXPECT_EQ(Feed(saut, shots), c.expected);
    }
}

TEST(SceneDetector, ReportsCarryTheFramesRecords)
{
    const double month = 45 * 86400.0;
    TSaut saut;
    std::vector<TSceneReport> all;
    for (const Shot& s : Join({Recording(0, 60, 0), Recording(60, 90, month)})) {
        TDVframeData f = Record(s);
        f.HasTimecode = true;
        f.TimecodeText = QString::number(s.index);
        f.EarliestDate = kDay0;  // the stream's earliest, from the notifier
        for (const TSceneReport& r : saut.Frame(f, Pal(false), s.index))
            all.push_back(r);
    }
    ASSERT_EQ(all.size(), 3u);
    // The end carries the last frame of the first recording, the start the first of the second.
    EXPECT_TRUE(all[1].End);
    EXPECT_EQ(all[1].Frame.TimecodeText, "59");
    EXPECT_DOUBLE_EQ(all[1].Frame.RecordingDate, kDay0 + 2 / 86400.0);
    EXPECT_FALSE(all[2].End);
    EXPECT_EQ(all[2].Frame.TimecodeText, "60");
    EXPECT_EQ(all[2].Frame.FrameNumber, 60);
    EXPECT_DOUBLE_EQ(all[2].Frame.RecordingDate, kDay0 + month / 86400.0);
    // A scene's earliest date counts from its start.
    EXPECT_DOUBLE_EQ(all[2].Frame.EarliestDate, all[2].Frame.RecordingDate);
}
