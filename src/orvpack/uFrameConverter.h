#pragma once
// Turns one decoded frame into the 32-bit BGRx picture QPainter draws as it is
// (QImage::Format_RGB32). Progressive 8-bit YUV, planar or semi-planar, goes through
// libyuv's vector rows, about five times cheaper than GStreamer's converter, which
// takes every other layout (and interlaced frames, whose chroma lines belong to
// fields). Streaming thread only; one converter per renderer.
#include <gst/video/video.h>

#include <QImage>

class TFrameConverter {
public:
    TFrameConverter() = default;
    ~TFrameConverter();
    TFrameConverter(const TFrameConverter&) = delete;
    TFrameConverter& operator=(const TFrameConverter&) = delete;

    // Writes the frame into dest, which has the frame's size and Format_RGB32.
    // False when the frame's format cannot be converted (dest is then untouched).
    bool Convert(const GstVideoFrame& in, QImage& dest);
    // Whether frames of this layout take libyuv's path.
    static bool HasFastPath(const GstVideoInfo& info);
    // Forces GStreamer's converter for every format (to compare both paths).
    void SetFastPathEnabled(bool on) { m_fastPath = on; }

private:
    bool ConvertFast(const GstVideoFrame& in, QImage& dest) const;
    bool ConvertGeneric(const GstVideoFrame& in, QImage& dest);

    GstVideoConverter* m_converter = nullptr;
    GstVideoInfo m_inInfo{};
    bool m_fastPath = true;
};
