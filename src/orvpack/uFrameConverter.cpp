/*
 * Converts decoded GStreamer video frames into QImage RGB32 pictures by one of two routes. Convert
 * checks the picture's size and format, then sends progressive 8-bit YUV frames with a known
 * colour matrix to libyuv and every other frame to a GstVideoConverter. The GStreamer converter is
 * built lazily and kept, keyed on the input video info, so it is rebuilt only when the stream's
 * format changes. The same stored info also remembers a format that could not be converted.
 */
#include "uFrameConverter.h"

#include "uOrvPackLog.h"

#include <libyuv/convert_argb.h>

namespace {

// libyuv's coefficients for the frame's matrix and range; null when it has none.
const libyuv::YuvConstants* MatrixOf(const GstVideoInfo& info)
{
    // An unknown matrix is treated as BT.601; a 0-255 range selects libyuv's full-range constants,
    // any other range the limited ones.
    const bool full = info.colorimetry.range == GST_VIDEO_COLOR_RANGE_0_255;
    switch (info.colorimetry.matrix) {
    case GST_VIDEO_COLOR_MATRIX_BT601:
    case GST_VIDEO_COLOR_MATRIX_UNKNOWN:
        return full ? &libyuv::kYuvJPEGConstants : &libyuv::kYuvI601Constants;
    case GST_VIDEO_COLOR_MATRIX_BT709:
        return full ? &libyuv::kYuvF709Constants : &libyuv::kYuvH709Constants;
    case GST_VIDEO_COLOR_MATRIX_BT2020:
        return full ? &libyuv::kYuvV2020Constants : &libyuv::kYuv2020Constants;
    // Other matrices have no libyuv constants, which also keeps their frames off the fast path.
    default:
        return nullptr;
    }
}

} // namespace

TFrameConverter::~TFrameConverter()
{
    if (m_converter)
        gst_video_converter_free(m_converter);
}

bool TFrameConverter::HasFastPath(const GstVideoInfo& info)
{
    // Interlaced frames and frames whose matrix has no constants go to GStreamer's converter; only
    // the six layouts listed have a libyuv routine in ConvertFast.
    if (GST_VIDEO_INFO_IS_INTERLACED(&info) || !MatrixOf(info))
        return false;
    switch (GST_VIDEO_INFO_FORMAT(&info)) {
    case GST_VIDEO_FORMAT_I420:
    case GST_VIDEO_FORMAT_YV12:
    case GST_VIDEO_FORMAT_Y42B:
    case GST_VIDEO_FORMAT_Y444:
    case GST_VIDEO_FORMAT_NV12:
    case GST_VIDEO_FORMAT_NV21:
        return true;
    default:
        return false;
    }
}

bool TFrameConverter::Convert(const GstVideoFrame& in, QImage& dest)
{
    // A picture of the wrong size or format is refused before either path runs.
    if (dest.format() != QImage::Format_RGB32 || dest.width() != GST_VIDEO_FRAME_WIDTH(&in)
        || dest.height() != GST_VIDEO_FRAME_HEIGHT(&in))
        return false;
    // Turning m_fastPath off sends every format down the generic path.
    if (m_fastPath && HasFastPath(in.info))
        return ConvertFast(in, dest);
    return ConvertGeneric(in, dest);
}

bool TFrameConverter::ConvertFast(const GstVideoFrame& in, QImage& dest) const
{
    const libyuv::YuvConstants* matrix = MatrixOf(in.info);
    // Planar layouts are read by component (Y, U, V, whatever the planes' order in
    // memory), semi-planar ones by plane (Y, then the interleaved chroma).
    const auto comp = [&](int i) { return static_cast<const uint8_t*>(GST_VIDEO_FRAME_COMP_DATA(&in, i)); };
    const auto cstride = [&](int i) { return GST_VIDEO_FRAME_COMP_STRIDE(&in, i); };
    const auto plane = [&](int i) { return static_cast<const uint8_t*>(GST_VIDEO_FRAME_PLANE_DATA(&in, i)); };
    const auto stride = [&](int i) { return GST_VIDEO_FRAME_PLANE_STRIDE(&in, i); };
    uint8_t* out = dest.bits();
    const int outStride = int(dest.bytesPerLine());
    const int w = dest.width(), h = dest.height();
    // libyuv's "ARGB" is B, G, R, A in memory: Format_RGB32 on a little-endian machine,
    // with the alpha byte set to 255 as that format wants.
    int r = -1;
    switch (GST_VIDEO_FRAME_FORMAT(&in)) {
    case GST_VIDEO_FORMAT_I420:
    // YV12 shares the I420 routine because reading by component hands libyuv U and V in the right
    // order, even though YV12 stores V first.
    case GST_VIDEO_FORMAT_YV12:
        r = libyuv::I420ToARGBMatrix(comp(0), cstride(0), comp(1), cstride(1), comp(2), cstride(2), out, outStride,
                                     matrix, w, h);
        break;
    case GST_VIDEO_FORMAT_Y42B:
        r = libyuv::I422ToARGBMatrix(comp(0), cstride(0), comp(1), cstride(1), comp(2), cstride(2), out, outStride,
                                     matrix, w, h);
        break;
    case GST_VIDEO_FORMAT_Y444:
        r = libyuv::I444ToARGBMatrix(comp(0), cstride(0), comp(1), cstride(1), comp(2), cstride(2), out, outStride,
                                     matrix, w, h);
        break;
    case GST_VIDEO_FORMAT_NV12:
        r = libyuv::NV12ToARGBMatrix(plane(0), stride(0), plane(1), stride(1), out, outStride, matrix, w, h);
        break;
    case GST_VIDEO_FORMAT_NV21:
        r = libyuv::NV21ToARGBMatrix(plane(0), stride(0), plane(1), stride(1), out, outStride, matrix, w, h);
        break;
    default:
        break;
    }
    // A layout without a case leaves r at -1 and fails; libyuv returns 0 on success.
    return r == 0;
}

bool TFrameConverter::ConvertGeneric(const GstVideoFrame& in, QImage& dest)
{
    const GstVideoInfo& info = in.info;
    GstVideoInfo out;
    // Same timing and layout as the input: the converter only changes the pixel format.
    gst_video_info_set_interlaced_format(&out, GST_VIDEO_FORMAT_BGRx, GST_VIDEO_INFO_INTERLACE_MODE(&info),
                                         guint(dest.width()), guint(dest.height()));
    out.fps_n = info.fps_n;
    out.fps_d = info.fps_d;
    out.par_n = info.par_n;
    out.par_d = info.par_d;
    out.views = info.views;
    GST_VIDEO_INFO_FIELD_ORDER(&out) = GST_VIDEO_INFO_FIELD_ORDER(&info);
    // The converter is rebuilt only when the input info differs from the one it was built for.
    if (!m_converter || !gst_video_info_is_equal(&m_inInfo, &info)) {
        // A format that failed once fails again: said once, not at every frame.
        if (!m_converter && m_inInfo.finfo && gst_video_info_is_equal(&m_inInfo, &info))
            return false;
        if (m_converter)
            gst_video_converter_free(m_converter);
        GstStructure* config = gst_structure_new("GstVideoConverter", GST_VIDEO_CONVERTER_OPT_THREADS, G_TYPE_UINT,
                                                 guint(g_get_num_processors()), nullptr);
        m_converter = gst_video_converter_new(const_cast<GstVideoInfo*>(&info), &out, config);
        // The input info is stored even when creation fails, which is what lets the check above
        // skip both the retry and the warning for that format.
        m_inInfo = info;
        if (!m_converter) {
            qCWarning(lcOrvPack) << "video renderer: cannot convert"
                                 << gst_video_format_to_string(GST_VIDEO_INFO_FORMAT(&info)) << "frames";
            return false;
        }
    }
    uchar* bits = dest.bits();
    const gsize size = gsize(dest.sizeInBytes());
    // QImage rows may be padded, so the output stride and total size come from the picture rather
    // than from its width.
    GST_VIDEO_INFO_PLANE_STRIDE(&out, 0) = int(dest.bytesPerLine());
    GST_VIDEO_INFO_SIZE(&out) = size;
    // The picture's own memory, wrapped: the converter writes straight into it.
    GstBuffer* target = gst_buffer_new_wrapped_full(GstMemoryFlags(0), bits, size, 0, size, nullptr, nullptr);
    GstVideoFrame frame;
    const bool mapped = gst_video_frame_map(&frame, &out, target, GST_MAP_WRITE);
    if (mapped) {
        gst_video_converter_frame(m_converter, &in, &frame);
        gst_video_frame_unmap(&frame);
    }
    gst_buffer_unref(target);
    // Success here means the wrapped buffer could be mapped; the conversion call itself reports
    // nothing.
    return mapped;
}
