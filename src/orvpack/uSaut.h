#pragma once
// The scene detector of DV recordings. A DV tape capture is a run of recordings, and
// the camera writes the recording date and time into every frame; the detector
// follows the frames as they stream and tells where one recording ends and the next
// one starts. It knows nothing of GStreamer: the video notifier feeds it the record
// of each DV frame it analysed and posts what comes back.
//
// The rule. Each frame is compared with the frame before it; a scene starts at frame k
// when, between frames k - 1 and k,
//   - both carry a recording date-time and the two differ by more than the date
//     tolerance (2 s), forward or backward. The camera's clock counts whole seconds,
//     so inside one recording consecutive frames differ by 0 or 1 s;
//   - a recording date appears or disappears;
//   - the description changes (size, rate, aspect, subtype: a camera switched to
//     16:9, a PAL recording followed by an NTSC one);
//   - or the scene has reached its maximum length (no maximum unless one is set).
// The time code is not a reason: cameras run it on across recordings.
// Such a break is only a candidate until the new scene has lasted the confirmation
// interval (1 s, in frames) without breaking again. A frame inside the interval that
// continues the old scene (no break against the old scene's last frame, the time in
// between allowed for) shows the candidate was a damaged frame: it is forgotten. A
// break that does not go back to the old scene replaces the candidate. A maximum
// length needs no confirmation.
//
// Frames are counted by position (stream time / frame duration), the frame numbers
// the navigation's scene list uses. A frame that is not the one after the previous
// (a seek, a lost frame) restarts the comparison: no boundary is made across a gap,
// and the scene it lands in has no known start. The frame at position 0 starts the
// first scene.
//
// Reports: at a confirmed boundary the end of the old scene (the record of its last
// frame, SceneStart and SceneEnd set) and then the start of the new one (the record
// of its first frame, SceneStart and SceneReason set); End() ends the scene in
// progress (stop, end of stream). Pictures are not taken.
#include "uDVFrame.h"
#include "uVideoData.h"

#include <vector>

enum class TSceneReason : uint8_t {
    None = 0,
    StreamStart = 1,   // the first frame of the stream
    DateJump = 2,      // the recording date-time jumped by more than the tolerance
    DatePresence = 3,  // a recording date appeared or disappeared
    Description = 4,   // the description changed
    MaxLength = 5,     // the scene reached its maximum length
};

struct TSceneReport {
    bool End = false;  // the end of a scene, else a start
    TDVframeData Frame;
};

class TSaut {
public:
    int DateToleranceMs = 2000;
    int ConfirmationFrames = 25;  // at least 1 counts
    int MaxSceneFrames = 0;       // 0: no maximum

    // Forgets everything seen: the next frame is compared with nothing.
    void Reset();
    // One analysed DV frame at position index (in frames); returns the reports it
    // completes, in order.
    std::vector<TSceneReport> Frame(const TDVframeData& frame, const TVideoData& video, int64_t index);
    // Ends the scene in progress; a candidate not yet confirmed is dropped.
    std::vector<TSceneReport> End();

    // Why b does not continue a, elapsed (100 ns) after it; None when it does.
    static TSceneReason Break(const TDVframeData& a, const TVideoData& va, const TDVframeData& b,
                              const TVideoData& vb, int64_t elapsed, int toleranceMs);

private:
    struct TSeen {
        TDVframeData frame;
        TVideoData video;
        int64_t index = -1;
    };
    TSceneReason BreakBetween(const TSeen& a, const TSeen& b) const;
    void Confirm(std::vector<TSceneReport>& out);
    static TSceneReport StartReport(const TSeen& first, int64_t sceneStart, TSceneReason reason);

    bool m_have = false;
    TSeen m_prev;               // the frame before
    TSeen m_last;               // the last frame of the scene in progress
    int64_t m_sceneStart = -1;  // its first frame, -1 unknown
    bool m_pending = false;
    TSeen m_candidate;          // first frame of the scene that may start
    TSceneReason m_reason = TSceneReason::None;
    int m_count = 0;            // frames seen since the candidate, itself included
};
