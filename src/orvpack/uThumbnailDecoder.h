#pragma once
// TThumbnailDecoder: makes the picture of a video file for the catalogue, on a short-
// lived decode-only chain of its own (never the playback graph):
//   uridecodebin (video only) ! videoconvert ! videoflip (orientation tag)
//     ! videoscale (square pixels, fitting size × size) ! appsink
// It seeks by key frame to a few candidate times and keeps the first picture that is
// not near-uniform (a black fade, a flat sky). Safe to call from any thread; it
// touches no widget.
#include <QImage>
#include <QString>
#include <atomic>

struct TThumbnailPicture {
    enum class TOutcome { Made, Undecodable, Cancelled, TimedOut };
    TOutcome Outcome = TOutcome::Undecodable;
    QImage Image;            // RGB32, display aspect, fits size × size
    qint64 DurationMs = 0;   // 0 when unknown
    int Width = 0;           // the decoded video's own size
    int Height = 0;
    QString Error;           // GStreamer's text when undecodable
};

class TThumbnailDecoder {
public:
    // Candidate positions, as fractions of the duration, in the order tried.
    static constexpr double Candidates[] = {1.0 / 3, 2.0 / 3, 1.0 / 10};
    // Below this variance of the luma a picture counts as near-uniform.
    static constexpr double UniformVariance = 100.0;

    // cancel, when given, is polled between steps; a set flag ends the job at once.
    static TThumbnailPicture Make(const QString& file, int size, const std::atomic_bool* cancel = nullptr);

    // Variance of the luma (0..255 scale) of a picture.
    static double LumaVariance(const QImage& image);
};
