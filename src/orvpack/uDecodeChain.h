#pragma once
// TDecodeChain: a short-lived, headless, decode-only chain over one file, for pictures
// outside playback (thumbnails, the preview over the position track):
//   uridecodebin (video only) ! videoconvert ! videoflip (orientation tag)
//     ! videoscale (square pixels, fitting a box) ! appsink
// Seeks land on key frames; each picture is the one the chain prerolls on. Owned by
// one thread at a time; touches no widget.
#include "uMediaPlatform.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <atomic>
#include <memory>

class TDecodeChain {
public:
    enum class TOutcome { Ready, Undecodable, Cancelled, TimedOut };

    ~TDecodeChain();
    TDecodeChain(const TDecodeChain&) = delete;
    TDecodeChain& operator=(const TDecodeChain&) = delete;

    // Opens the file and waits for its first picture. Null with the outcome and
    // GStreamer's text when it cannot; cancel, when given, is polled meanwhile.
    static std::unique_ptr<TDecodeChain> Open(const QString& file, QSize box, const std::atomic_bool* cancel,
                                              TOutcome* outcome, QString* error);

    qint64 DurationNs() const { return m_duration; }  // 0 when unknown
    QSize VideoSize() const { return m_videoSize; }    // as decoded, before scaling

    // The picture the chain holds now (RGB32); null when none.
    QImage Picture() const;
    // Seeks to the key frame nearest ns and returns its picture; null on failure.
    QImage KeyFrameAt(qint64 ns, const std::atomic_bool* cancel, TOutcome* outcome = nullptr);

private:
    struct TState;
    TDecodeChain();
    TOutcome Settle(const std::atomic_bool* cancel, QString* error);

    std::unique_ptr<TState> m_state;  // outlives the pipeline: its signals point at it
    TElementRef m_pipeline;
    GstElement* m_sink = nullptr;
    qint64 m_duration = 0;
    QSize m_videoSize;
};
