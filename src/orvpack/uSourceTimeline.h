#pragma once
// The time line a file source shows the chain behind it. Demuxers differ: an MPEG
// transport stream starts its first picture at the mux delay instead of 0, a program
// stream demuxer lands an accurate seek on the key frame after the target, and both
// estimate the length from clock references (short by the last frames, or none at all
// in a small file). Probes on the source's output pins put that right:
// - time 0 is the first sample shown (edit lists honoured; of MPEG program and
//   transport streams, the first picture): segments, seeks and lengths are shifted by
//   the origin, and a picture that starts before the first one shown is not shown;
// - a video stream without a frame rate, or with one its stamps belie, gets theirs;
// - an accurate seek shows the frame that contains the target: the segment starts at
//   the target, so the decoder drops what comes before it; when the first key frame
//   comes after the target, its data is dropped and the seek is made again from
//   further back (a margin doubled on each try, bounded), then decoded forward;
// - MPEG, Flash and fragmented MP4 streams get their length measured once, from the
//   time stamps near the end.
#include "uMediaPlatform.h"

#include <memory>

class TSourceTimeline {
public:
    TSourceTimeline();
    ~TSourceTimeline();
    TSourceTimeline(const TSourceTimeline&) = delete;
    TSourceTimeline& operator=(const TSourceTimeline&) = delete;

    // A new file: everything learnt about the last one is forgotten.
    void Reset();
    // A stream as the splitter gives it (its first time stamps are read there) and the
    // pin the chain sees (where segments, seeks and queries are translated).
    void AddStream(GstPad* split, GstPad* output);
    void RemoveStream(GstPad* split);
    // Loading is over: the origin is fixed from the first time stamps seen, and the
    // frame rates from the stamps. demuxers: the factory names of the file's demuxers.
    void Settle(const QStringList& demuxers);
    // Measures the length of the file when its demuxers only estimate it (MPEG program
    // and transport streams, Flash video, fragmented MP4) or give none. Runs a short pipeline of its own; bounded.
    void Measure(const QString& fileName, const QStringList& demuxers);

    // For tests and the log: the origin and the measured length (GST_CLOCK_TIME_NONE
    // when none), in nanoseconds of the demuxer's stream time / of ours.
    GstClockTime Origin() const;
    GstClockTime MeasuredDuration() const;

    struct TState;

private:
    std::shared_ptr<TState> m_state;
};
