/*
 * Binds the catalogue's thumbnail maker to TThumbnailDecoder: the decode function runs the decoder
 * and copies its picture, outcome, length and size into the catalogue's own result type.
 */
#include "uThumbnails.h"

#include "orvpack/uThumbnailDecoder.h"
#include "appman/uOrvAppliMan.h"

TThumbnailDecode GstThumbnailDecode()
{
    return [](const QString& file, int size, const std::atomic_bool* cancel) {
        const TThumbnailPicture p = TThumbnailDecoder::Make(file, size, cancel);
        TThumbnailResult r;
        // Each decoder outcome maps to the result outcome of the same name.
        switch (p.Outcome) {
        case TThumbnailPicture::TOutcome::Made: r.Outcome = TThumbnailResult::TOutcome::Made; break;
        case TThumbnailPicture::TOutcome::Undecodable: r.Outcome = TThumbnailResult::TOutcome::Undecodable; break;
        case TThumbnailPicture::TOutcome::Cancelled: r.Outcome = TThumbnailResult::TOutcome::Cancelled; break;
        case TThumbnailPicture::TOutcome::TimedOut: r.Outcome = TThumbnailResult::TOutcome::TimedOut; break;
        }
        r.Image = p.Image;
        // Whole seconds, rounded down: 59 999 ms gives 59.
        r.Facts.LengthSeconds = p.DurationMs / 1000;
        r.Facts.Width = p.Width;
        r.Facts.Height = p.Height;
        return r;
    };
}

std::unique_ptr<TThumbnailMaker> MakeThumbnailMaker()
{
    // The cache gets the product name and version joined by a space, and the version on its own.
    const TThumbnailCache cache(TMakerInfo::ProductName() + QLatin1Char(' ') + VersionNumber(), VersionNumber());
    return std::make_unique<TThumbnailMaker>(cache, GstThumbnailDecode());
}
