#pragma once
// A graph manager with headless renderers and the system filter set, and the clips
// the graph tests play.
#include "OrvTestUtil.h"
#include "common/TestEvents.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uGrapheMan.h"
#include "orvpack/uHeadlessPlayer.h"
#include "orvpack/uMediaRenderer.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <functional>

namespace graphtest {

// 2 s, 25 fps, 160x120 H.264 with AAC; moov in front so a cut copy still opens.
inline QString VideoAudioClip()
{
    return orvtest::Clip("graph_av.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i",
                                          "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "libx264",
                                          "-pix_fmt", "yuv420p", "-g", "5", "-c:a", "aac", "-movflags", "+faststart"});
}

inline QString VideoOnlyClip()
{
    return orvtest::Clip("graph_v.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "2", "-c:v",
                                         "libx264", "-pix_fmt", "yuv420p", "-g", "5"});
}

inline QString AudioOnlyClip()
{
    return orvtest::Clip("graph_a.mp4", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1",
                                         "-c:a", "aac"});
}

// A text file with a video extension.
inline QString TextClip()
{
    return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/graph_text.mp4", [](const QString& tmp) {
        QFile f(tmp);
        return f.open(QIODevice::WriteOnly) && f.write("This is not a video at all.\nJust some lines of text.\n") > 0;
    });
}

// The first half of a clip whose index sits at the end: the index is missing.
inline QString TruncatedClip()
{
    const QString whole = orvtest::Clip("graph_tail_index.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                                                 "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    if (whole.isEmpty())
        return QString();
    return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/graph_truncated.mp4", [&](const QString& tmp) {
        QFile in(whole), out(tmp);
        return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.read(in.size() / 2)) > 0;
    });
}

using testutil::WaitFor;

// Waits until the manager's graph has no change of state under way (a seek or a step
// prerolling); false when it is still changing at the time limit.
template <class Manager>
bool WaitSteady(Manager& man)
{
    TFilterState st;
    return WaitFor([&] { return man.Graph()->GetState(0, st) != VFW_S_STATE_INTERMEDIATE; });
}

// What the main window does after a build: run until a frame is drawn, then pause.
template <class Manager>
struct Player : THeadlessPlayer<Manager> {
    bool Preroll()
    {
        this->man.Pause();
        return this->man.StateCompleted;
    }
};

} // namespace graphtest
