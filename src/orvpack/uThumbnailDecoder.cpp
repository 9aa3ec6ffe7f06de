/*
 * Makes a catalogue thumbnail from a video file. TDecodeChain::Open yields the first picture, the
 * video size and the length; then KeyFrameAt is asked for a key frame at each fraction in
 * Candidates, and LumaVariance scores every picture to choose one. A cancel during the candidates
 * ends the job, while any other failed candidate only stops the search and keeps the best picture
 * so far.
 */
#include "uThumbnailDecoder.h"

#include "uDecodeChain.h"
#include "uOrvPackLog.h"

namespace {

// Any value outside the four cases falls through to Undecodable.
TThumbnailPicture::TOutcome OutcomeOf(TDecodeChain::TOutcome o)
{
    switch (o) {
    case TDecodeChain::TOutcome::Ready: return TThumbnailPicture::TOutcome::Made;
    case TDecodeChain::TOutcome::Undecodable: return TThumbnailPicture::TOutcome::Undecodable;
    case TDecodeChain::TOutcome::Cancelled: return TThumbnailPicture::TOutcome::Cancelled;
    case TDecodeChain::TOutcome::TimedOut: return TThumbnailPicture::TOutcome::TimedOut;
    }
    return TThumbnailPicture::TOutcome::Undecodable;
}

} // namespace

double TThumbnailDecoder::LumaVariance(const QImage& image)
{
    if (image.isNull())
        return 0;
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    double sum = 0, sum2 = 0;
    const qint64 n = qint64(img.width()) * img.height();
    for (int y = 0; y < img.height(); ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(img.constScanLine(y));
        for (int x = 0; x < img.width(); ++x) {
            const double l = 0.299 * qRed(line[x]) + 0.587 * qGreen(line[x]) + 0.114 * qBlue(line[x]);
            sum += l;
            sum2 += l * l;
        }
    }
    // Variance as mean of squares less square of mean: half the pixels at 0 and half at 255 give
    // mean 127.5 and variance 32512.5 − 16256.25 = 16256.25.
    const double mean = sum / n;
    return sum2 / n - mean * mean;
}

TThumbnailPicture TThumbnailDecoder::Make(const QString& file, int size, const std::atomic_bool* cancel)
{
    TThumbnailPicture result;
    TDecodeChain::TOutcome outcome;
    std::unique_ptr<TDecodeChain> chain = TDecodeChain::Open(file, QSize(size, size), cancel, &outcome, &result.Error);
    result.Outcome = OutcomeOf(outcome);
    if (!chain)
        return result;
    result.Width = chain->VideoSize().width();
    result.Height = chain->VideoSize().height();
    // Nanoseconds to milliseconds.
    result.DurationMs = chain->DurationNs() / 1000000;

    // The first picture is only the fallback: the first candidate that is not
    // near-uniform wins, else the one with the most detail.
    QImage best = chain->Picture();
    double bestVariance = LumaVariance(best);
    // With no known length there are no candidate times, so the first picture stands alone.
    if (chain->DurationNs() > 0) {
        for (double fraction : Candidates) {
            const QImage img = chain->KeyFrameAt(qint64(double(chain->DurationNs()) * fraction), cancel, &outcome);
            if (outcome == TDecodeChain::TOutcome::Cancelled) {
                result.Outcome = TThumbnailPicture::TOutcome::Cancelled;
                return result;
            }
            // Undecodable or TimedOut ends the search but keeps the best picture so far.
            if (outcome != TDecodeChain::TOutcome::Ready)
                break;
            if (img.isNull())
                continue;
            const double v = LumaVariance(img);
            // First picture at 30, a candidate at 50 replaces it and the search goes on; a later
            // one at 150 replaces it and stops the search.
            if (v >= UniformVariance || best.isNull() || v > bestVariance) {
                best = img;
                bestVariance = v;
            }
            if (v >= UniformVariance)
                break;
        }
    }
    if (best.isNull()) {
        result.Outcome = TThumbnailPicture::TOutcome::Undecodable;
        result.Error = QStringLiteral("no picture decoded");
        return result;
    }
    result.Outcome = TThumbnailPicture::TOutcome::Made;
    result.Image = best;
    qCDebug(lcOrvPack) << "thumbnail of" << file << best.size() << "variance" << bestVariance;
    return result;
}
