#pragma once
// A player without windows: a navigation (or graph) manager, the system's filter set,
// a video renderer of the caller's kind (the counting fake sink, or the sink that keeps
// pictures) and the counting audio sink. The command line's probe and snapshot, the
// tests and the benchmarks build their chain with it.
#include "uDecoders.h"
#include "uGrapheMan.h"
#include "uMediaRenderer.h"

#include <QString>

// The chain of the system's filter set ending in these renderers.
inline TPlaybackChain SystemChain(TMediaRenderer* video, TMediaRenderer* audio)
{
    const TFilterSet set = ChooseFilterSet(false);
    TPlaybackChain chain;
    chain.Source = set.Source;
    chain.VideoDecoder = set.VideoDecoder;
    chain.AudioDecoder = set.AudioDecoder;
    chain.VideoRenderer = video;
    chain.AudioRenderer = audio;
    return chain;
}

template <class Manager, class VideoRenderer = THeadlessRenderer>
struct THeadlessPlayer {
    Manager man;
    VideoRenderer video{QStringLiteral("Orv VideoWindow")};
    THeadlessRenderer audio{QStringLiteral("Orv Audio Renderer")};
    TPlaybackChain chain = SystemChain(&video, &audio);

    // designActions: the manager's actions are made, as a window's manager has them.
    explicit THeadlessPlayer(bool designActions = true)
    {
        if (designActions)
            man.CreateDesignActions();
    }
    ~THeadlessPlayer() { man.ResetPlaybackGraph(chain); }
    THeadlessPlayer(const THeadlessPlayer&) = delete;
    THeadlessPlayer& operator=(const THeadlessPlayer&) = delete;

    // One of the kOpen... results.
    int Open(const QString& file) { return man.OpenMediaFile(file, chain); }
};
