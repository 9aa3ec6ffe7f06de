// The renderer's frame converter: libyuv's path gives the picture GStreamer's own
// converter gives, for every layout and colour matrix it takes; other layouts and
// interlaced frames go through GStreamer's converter.
#include "orvpack/uFrameConverter.h"
#include "orvpack/uMediaPlatform.h"

#include <QString>
#include <gtest/gtest.h>
#include <algorithm>
#include <cmath>
#include <array>
#include <cstdlib>

namespace {

struct TFrameCase {
    GstVideoFormat format;
    GstVideoColorMatrix matrix;
    GstVideoColorRange range;
    int width, height;
};

QString Describe(const TFrameCase& c)
{
    return QStringLiteral("%1 %2x%3 matrix %4 range %5")
        .arg(QString::fromLatin1(gst_video_format_to_string(c.format)))
        .arg(c.width)
        .arg(c.height)
        .arg(int(c.matrix))
        .arg(int(c.range));
}

// The frame's values at a picture pixel: a luma gradient, chroma constant over blocks
// of 8x8 picture pixels, so that the block centres do not depend on how chroma is
// upsampled.
int LumaAt(int x, int y)
{
    return 16 + (x * 3 + y * 5) % 220;
}
int ChromaAt(int comp, int x, int y)
{
    const int bx = x / 8, by = y / 8;
    return comp == 1 ? 30 + (bx * 37 + by * 71) % 190 : 30 + (bx * 53 + by * 29 + 90) % 190;
}

// The colour the matrix and range give, computed from the standard's coefficients.
QRgb Expected(const TFrameCase& c, int x, int y)
{
    double kr = 0.299, kb = 0.114;
    if (c.matrix == GST_VIDEO_COLOR_MATRIX_BT709)
        kr = 0.2126, kb = 0.0722;
    else if (c.matrix == GST_VIDEO_COLOR_MATRIX_BT2020)
        kr = 0.2627, kb = 0.0593;
    const bool full = c.range == GST_VIDEO_COLOR_RANGE_0_255;
    const double luma = full ? LumaAt(x, y) / 255.0 : (LumaAt(x, y) - 16) / 219.0;
    const double cb = (ChromaAt(1, x, y) - 128) / (full ? 255.0 : 224.0);
    const double cr = (ChromaAt(2, x, y) - 128) / (full ? 255.0 : 224.0);
    const double r = luma + 2 * (1 - kr) * cr, b = luma + 2 * (1 - kb) * cb;
    const double g = (luma - kr * r - kb * b) / (1 - kr - kb);
    const auto level = [](double v) { return std::clamp(int(std::lround(v * 255)), 0, 255); };
    return qRgb(level(r), level(g), level(b));
}

// A frame of those values, its rows padded to a stride wider than the picture.
struct TTestFrame {
    GstVideoInfo info;
    GstBuffer* buffer = nullptr;
    GstVideoFrame frame;
    bool mapped = false;

    explicit TTestFrame(const TFrameCase& c, bool interlaced = false)
    {
        gst_video_info_set_interlaced_format(&info, c.format,
                                             interlaced ? GST_VIDEO_INTERLACE_MODE_INTERLEAVED
                                                        : GST_VIDEO_INTERLACE_MODE_PROGRESSIVE,
                                             guint(c.width), guint(c.height));
        info.colorimetry.matrix = c.matrix;
        info.colorimetry.range = c.range;
        GstVideoAlignment align;
        gst_video_alignment_reset(&align);
        align.padding_right = 24;
        gst_video_info_align(&info, &align);
        buffer = gst_buffer_new_allocate(nullptr, info.size, nullptr);
        mapped = gst_video_frame_map(&frame, &info, buffer, GST_MAP_READWRITE);
        if (!mapped)
            return;
        for (guint comp = 0; comp < GST_VIDEO_FRAME_N_COMPONENTS(&frame); ++comp) {
            const int w = GST_VIDEO_FRAME_COMP_WIDTH(&frame, comp), h = GST_VIDEO_FRAME_COMP_HEIGHT(&frame, comp);
            const int sx = c.width / std::max(1, w), sy = c.height / std::max(1, h);
            auto* base = static_cast<guint8*>(GST_VIDEO_FRAME_COMP_DATA(&frame, comp));
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    const int v = comp == 0 ? LumaAt(x, y) : ChromaAt(int(comp), x * sx, y * sy);
                    base[y * GST_VIDEO_FRAME_COMP_STRIDE(&frame, comp) + x * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, comp)] =
                        guint8(v);
                }
        }
    }
    ~TTestFrame()
    {
        if (mapped)
            gst_video_frame_unmap(&frame);
        if (buffer)
            gst_buffer_unref(buffer);
    }
};

QImage Converted(TFrameConverter& converter, const GstVideoFrame& frame)
{
    QImage out(GST_VIDEO_FRAME_WIDTH(&frame), GST_VIDEO_FRAME_HEIGHT(&frame), QImage::Format_RGB32);
    out.fill(Qt::magenta);
    if (!converter.Convert(frame, out))
        return QImage();
    return out;
}

// The largest difference from the expected colour at the centres of the 8x8 blocks,
// per channel (red, green, blue).
std::array<int, 3> LargestErrorAtBlockCentres(const QImage& a, const TFrameCase& c)
{
    std::array<int, 3> worst{};
    for (int y = 4; y < a.height(); y += 8)
        for (int x = 4; x < a.width(); x += 8) {
            const QRgb p = a.pixel(x, y), q = Expected(c, x, y);
            worst[0] = std::max(worst[0], std::abs(qRed(p) - qRed(q)));
            worst[1] = std::max(worst[1], std::abs(qGreen(p) - qGreen(q)));
            worst[2] = std::max(worst[2], std::abs(qBlue(p) - qBlue(q)));
        }
    return worst;
}

} // namespace

TEST(FrameConverter, FastPathGivesTheColoursOfTheMatrix)
{
    ASSERT_TRUE(EnsureGstInit());
    const TFrameCase cases[] = {
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 1920, 1080},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 720, 576},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_0_255, 64, 48},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_0_255, 64, 48},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT2020, GST_VIDEO_COLOR_RANGE_16_235, 64, 48},
        {GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 34, 18},
        {GST_VIDEO_FORMAT_YV12, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 64, 48},
        {GST_VIDEO_FORMAT_NV12, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 64, 48},
        {GST_VIDEO_FORMAT_NV21, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 64, 48},
        {GST_VIDEO_FORMAT_Y42B, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 64, 48},
        {GST_VIDEO_FORMAT_Y444, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 64, 48},
    };
    for (const TFrameCase& c : cases) {
        TTestFrame in(c);
        ASSERT_TRUE(in.mapped) << Describe(c).toStdString();
        EXPECT_TRUE(TFrameConverter::HasFastPath(in.info)) << Describe(c).toStdString();
        TFrameConverter fast, reference;
        reference.SetFastPathEnabled(false);
        const QImage a = Converted(fast, in.frame), b = Converted(reference, in.frame);
        ASSERT_FALSE(a.isNull()) << Describe(c).toStdString();
        ASSERT_FALSE(b.isNull()) << Describe(c).toStdString();
        // A colour off by more than rounding is a wrong matrix, range or plane.
        // GStreamer's converter computes with fewer bits and dithers: it is held to
        // a looser bound, so both paths show the same picture.
        // libyuv holds its blue coefficient within 8 bits: 2.0 instead of 2.112 (BT.709)
        // or 2.141 (BT.2020) in limited range, so the bluest chroma loses up to 12 steps
        // of blue; every other channel is exact to rounding.
        const bool narrowBlue = c.range == GST_VIDEO_COLOR_RANGE_16_235 && c.matrix != GST_VIDEO_COLOR_MATRIX_BT601;
        const auto fastError = LargestErrorAtBlockCentres(a, c), referenceError = LargestErrorAtBlockCentres(b, c);
        EXPECT_LE(fastError[0], 2) << Describe(c).toStdString();
        EXPECT_LE(fastError[1], 2) << Describe(c).toStdString();
        EXPECT_LE(fastError[2], narrowBlue ? 13 : 2) << Describe(c).toStdString();
        // GStreamer's converter computes with fewer bits and dithers.
        for (int channel = 0; channel < 3; ++channel)
            EXPECT_LE(referenceError[size_t(channel)], 8) << Describe(c).toStdString();
        EXPECT_EQ(qAlpha(a.pixel(0, 0)), 255) << Describe(c).toStdString();
    }
}

TEST(FrameConverter, OtherLayoutsGoThroughGStreamer)
{
    ASSERT_TRUE(EnsureGstInit());
    const struct {
        TFrameCase c;
        bool interlaced;
    } cases[] = {
        {{GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 64, 48}, true},
        {{GST_VIDEO_FORMAT_Y41B, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 64, 48}, false},
        {{GST_VIDEO_FORMAT_UYVY, GST_VIDEO_COLOR_MATRIX_BT601, GST_VIDEO_COLOR_RANGE_16_235, 64, 48}, false},
        {{GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_SMPTE240M, GST_VIDEO_COLOR_RANGE_16_235, 64, 48}, false},
    };
    for (const auto& k : cases) {
        TTestFrame in(k.c, k.interlaced);
        ASSERT_TRUE(in.mapped) << Describe(k.c).toStdString();
        EXPECT_FALSE(TFrameConverter::HasFastPath(in.info)) << Describe(k.c).toStdString();
        TFrameConverter converter, reference;
        reference.SetFastPathEnabled(false);
        const QImage a = Converted(converter, in.frame);
        ASSERT_FALSE(a.isNull()) << Describe(k.c).toStdString();
        EXPECT_EQ(a, Converted(reference, in.frame)) << Describe(k.c).toStdString();
        EXPECT_NE(a.pixel(4, 4), QColor(Qt::magenta).rgb()) << Describe(k.c).toStdString();
    }
}

TEST(FrameConverter, RefusesAPictureOfAnotherSizeOrFormat)
{
    ASSERT_TRUE(EnsureGstInit());
    TTestFrame in({GST_VIDEO_FORMAT_I420, GST_VIDEO_COLOR_MATRIX_BT709, GST_VIDEO_COLOR_RANGE_16_235, 64, 48});
    ASSERT_TRUE(in.mapped);
    TFrameConverter converter;
    QImage smaller(32, 48, QImage::Format_RGB32), rgba(64, 48, QImage::Format_RGBA8888);
    smaller.fill(Qt::magenta);
    EXPECT_FALSE(converter.Convert(in.frame, smaller));
    EXPECT_FALSE(converter.Convert(in.frame, rgba));
    EXPECT_EQ(smaller.pixel(4, 4), QColor(Qt::magenta).rgb());
}
