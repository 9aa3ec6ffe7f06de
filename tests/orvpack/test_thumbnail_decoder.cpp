// The thumbnail decoder on generated clips: a picture past a black start, the display
// aspect of an anamorphic clip (checked against ffprobe), and files
// that cannot be decoded.
#include "orvpack/uThumbnailDecoder.h"

#include "OrvTestUtil.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Averages qGray over all pixels on the 0 to 255 scale, so an all-black picture gives 0.
double MeanLuma(const QImage& img)
{
    double sum = 0;
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x)
            sum += qGray(img.pixel(x, y));
    return sum / (img.width() * img.height());
}

// ffprobe's display aspect ratio of the video, as width / height.
double ProbedAspect(const QString& clip)
{
    const QJsonObject v = orvtest::Probe(clip, "v");
    // ffprobe writes the ratio as W:H; for example, 16:9 gives 1.778.
    const QStringList dar = v["display_aspect_ratio"].toString().split(':');
    if (dar.size() == 2 && dar[1].toDouble() > 0)
        return dar[0].toDouble() / dar[1].toDouble();
    // When the ratio is missing or its second part is zero, the stored size stands in for the
    // shape.
    return v["width"].toDouble() / v["height"].toDouble();
}

TEST(ThumbnailDecoder, SkipsABlackStart)
{
    // Black for the first half, one key frame a second: 1/3 lands in black, 2/3 not.
    const QString clip = orvtest::Clip("thumb_blackstart.mp4",
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6,drawbox=t=fill:c=black:enable='lt(t,3)'",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
    ASSERT_FALSE(clip.isEmpty());
    // 128 bounds the picture, so 320x240 keeps its 4:3 shape as 128x96.
    const TThumbnailPicture p = TThumbnailDecoder::Make(clip, 128);
    ASSERT_EQ(p.Outcome, TThumbnailPicture::TOutcome::Made) << p.Error.toStdString();
    EXPECT_EQ(p.Image.size(), QSize(128, 96));
    // A variance at or above the uniform level and a mean above 40 show that the picture comes
    // from the pattern, not from the black start.
    EXPECT_GE(TThumbnailDecoder::LumaVariance(p.Image), TThumbnailDecoder::UniformVariance);
    EXPECT_GT(MeanLuma(p.Image), 40);
    EXPECT_NEAR(p.DurationMs, 6000, 100);
    // Width and Height give the stored video size, not the thumbnail's size.
    EXPECT_EQ(QSize(p.Width, p.Height), QSize(320, 240));
}

TEST(ThumbnailDecoder, KeepsTheDisplayShape)
{
    struct Case {
        const char* name;
        QStringList filter;
        QSize expected;
    };
    // 64/45 pixels widen the 720 stored columns to 720*64/45 = 1024, and 1024x576 scaled to width
    // 256 is 256x144. Square pixels give 720/576 = 1.25, and 256/1.25 = 204.8, which rounds to
    // 205.
    const Case cases[] = {
        // PAL DV-like 720x576 stored with 16:9 pixels.
        {"thumb_anamorphic.mp4", {"-vf", "setsar=64/45"}, QSize(256, 144)},
        // Square pixels, for comparison.
        {"thumb_square.mp4", {"-vf", "setsar=1"}, QSize(256, 205)},
    };
    for (const Case& c : cases) {
        QStringList args{"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25:duration=2"};
        args << c.filter << QStringList{"-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p"};
        const QString clip = orvtest::Clip(c.name, args);
        ASSERT_FALSE(clip.isEmpty());
        const TThumbnailPicture p = TThumbnailDecoder::Make(clip, 256);
        ASSERT_EQ(p.Outcome, TThumbnailPicture::TOutcome::Made) << c.name << p.Error.toStdString();
        EXPECT_EQ(p.Image.size(), c.expected) << c.name;
        EXPECT_EQ(QSize(p.Width, p.Height), QSize(720, 576)) << c.name;
        // Both cases are wider than tall, so both are compared with ffprobe within 0.02; for
        // example, 256/144 = 1.778 against 16:9.
        if (c.expected.width() > c.expected.height()) {
            EXPECT_NEAR(double(p.Image.width()) / p.Image.height(), ProbedAspect(clip), 0.02) << c.name;
        }
    }
}

TEST(ThumbnailDecoder, UndecodableFilesSayWhy)
{
    QTemporaryDir tmp;
    const QString junk = tmp.path() + "/corrupt.mp4";
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(64 * 1024, '\x5a'));
    f.close();
    const QString audio = orvtest::Clip("thumb_audio_only.m4a",
        {"-f", "lavfi", "-i", "sine=duration=1", "-c:a", "aac"});
    // A file of constant bytes, an audio-only clip and a path that does not exist must each end as
    // Undecodable, with a reason and no image.
    for (const QString& file : {junk, audio, tmp.path() + "/missing.mp4"}) {
        const TThumbnailPicture p = TThumbnailDecoder::Make(file, 128);
        EXPECT_EQ(p.Outcome, TThumbnailPicture::TOutcome::Undecodable) << file.toStdString();
        EXPECT_FALSE(p.Error.isEmpty()) << file.toStdString();
        EXPECT_TRUE(p.Image.isNull());
    }
}

TEST(ThumbnailDecoder, ASetCancelFlagEndsTheJob)
{
    const QString clip = orvtest::Clip("thumb_blackstart.mp4",
        {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=6,drawbox=t=fill:c=black:enable='lt(t,3)'",
         "-c:v", "libx264", "-preset", "ultrafast", "-g", "25", "-pix_fmt", "yuv420p"});
    // The flag is set before the call, so Make must stop without making a picture.
    std::atomic_bool cancel{true};
    const TThumbnailPicture p = TThumbnailDecoder::Make(clip, 128, &cancel);
    EXPECT_EQ(p.Outcome, TThumbnailPicture::TOutcome::Cancelled);
    EXPECT_TRUE(p.Image.isNull());
}

} // namespace
