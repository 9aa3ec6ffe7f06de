/*
 * Turns GStreamer caps into a TMediaType whose format block follows the fb offsets (VIH, VIH2,
 * MPEG1VI, MPEG2VI, DVINFO, WFX). MediaTypeFromCaps uses the first structure of the caps and
 * passes it to MediaTypeFromStructure, which picks a builder from the media name. Video reads the
 * frame fields once into VideoFields, then builds a VideoInfo or VideoInfo2 block with a FOURCC
 * subtype; MPEG-1 and MPEG-2 also append codec_data as a sequence header. Audio builds a
 * wave-format block from a format tag or a FOURCC subtype, with codec_data after it. Subtitle and
 * other streams get a subtype but no format block.
 */
#include "uCapsConverter.h"

#include "uFrameSpacing.h"

#include "uMpeg2Header.h"

#include <gst/audio/audio.h>
#include <gst/video/video.h>
#include <cstring>
#include <numeric>

namespace {

// Caps values shared by the video builders. A 0 marks a field that is missing or not fixed, and
// each fraction pair is zeroed together when its field cannot be read.
struct VideoFields {
    int width = 0, height = 0;
    int fpsN = 0, fpsD = 0;
    int parN = 0, parD = 0;
    QByteArray codecData;
};

// gst_structure_get_int fails both for an absent field and for a value that is not a plain int,
// such as a range in unfixed caps, so both cases give the fallback.
int IntField(const GstStructure* s, const char* name, int fallback = 0)
{
    int v = fallback;
    if (!gst_structure_get_int(s, name, &v))
        return fallback;
    return v;
}

// Copies the buffer's bytes, so the result outlives the mapping, which is released before
// returning. An absent field, a field that is not a buffer, or a buffer that cannot be mapped
// gives an empty array.
QByteArray BufferField(const GstStructure* s, const char* name)
{
    const GValue* v = gst_structure_get_value(s, name);
    if (!v || !GST_VALUE_HOLDS_BUFFER(v))
        return {};
    GstBuffer* buf = gst_value_get_buffer(v);
    if (!buf)
        return {};
    GstMapInfo map;
    if (!gst_buffer_map(buf, &map, GST_MAP_READ))
        return {};
    // Format blocks are small; a huge codec_data would only bloat every copy.
    const size_t n = std::min<size_t>(map.size, 64 * 1024);
    QByteArray out(reinterpret_cast<const char*>(map.data), qsizetype(n));
    gst_buffer_unmap(buf, &map);
    return out;
}

// Negative sizes are clamped to 0 so that the image size products in the builders never go
// negative.
VideoFields ReadVideoFields(const GstStructure* s)
{
    VideoFields f;
    f.width = std::max(0, IntField(s, "width"));
    f.height = std::max(0, IntField(s, "height"));
    if (!gst_structure_get_fraction(s, "framerate", &f.fpsN, &f.fpsD))
        f.fpsN = f.fpsD = 0;
    if (!gst_structure_get_fraction(s, "pixel-aspect-ratio", &f.parN, &f.parD))
        f.parN = f.parD = 0;
    f.codecData = BufferField(s, "codec_data");
    return f;
}

// Frame length in 100 ns units, computed as 10 000 000 * fpsD / fpsN. For example, 25/1 gives
// 400000, and 30000/1001 gives (10010000000 + 15000) / 30000 = 333667.
int64_t AvgTimePerFrame(const VideoFields& f)
{
    // A rate no video has (Flash metadata saying 600 or 90 000) tells nothing: the
    // frame length then comes from the time stamps.
    if (!PlausibleRate(f.fpsN, f.fpsD))
        return 0;
    // Rounded, not truncated: a truncated 333666 at 29.97 fps puts frame k's start
    // time just before the frame, and a step there shows frame k - 1.
    return (int64_t(10000000) * f.fpsD + f.fpsN / 2) / f.fpsN;
}

// Fills the bitmap header nested at offset at, with one plane. Compression, bit count and image
// size come from the caller, so each subtype chooses its own.
void WriteBitmapHeader(QByteArray& b, int at, const VideoFields& f, uint32_t compression,
                       int bitCount, int64_t sizeImage)
{
    WriteLE(b, at + fb::BMI_Size, 4, fb::BMI_Length);
    WriteLE(b, at + fb::BMI_Width, 4, f.width);
    WriteLE(b, at + fb::BMI_Height, 4, f.height);
    WriteLE(b, at + fb::BMI_Planes, 2, 1);
    WriteLE(b, at + fb::BMI_BitCount, 2, bitCount);
    WriteLE(b, at + fb::BMI_Compression, 4, compression);
    WriteLE(b, at + fb::BMI_SizeImage, 4, sizeImage);
}

// Left and top stay 0 from the zero-filled block, so both rectangles cover the whole frame.
void WriteRects(QByteArray& b, const VideoFields& f)
{
    WriteLE(b, 8, 4, f.width);   // rcSource.right
    WriteLE(b, 12, 4, f.height); // rcSource.bottom
    WriteLE(b, 24, 4, f.width);  // rcTarget
    WriteLE(b, 28, 4, f.height);
}

QByteArray VideoInfo(const VideoFields& f, uint32_t compression, int bitCount, int64_t sizeImage)
{
    QByteArray b(fb::VIH_Size, '\0');
    WriteRects(b, f);
    WriteLE(b, fb::VIH_AvgTimePerFrame, 8, AvgTimePerFrame(f));
    WriteBitmapHeader(b, fb::VIH_Bmi, f, compression, bitCount, sizeImage);
    return b;
}

// The size parameter lets MpegVideo enlarge the block to make room for a sequence header. The
// aspect fields stay 0 when PictureAspect finds a part unknown.
QByteArray VideoInfo2(const VideoFields& f, uint32_t compression, int bitCount, int64_t sizeImage,
                      int size = fb::VIH2_Size)
{
    QByteArray b(size, '\0');
    WriteRects(b, f);
    WriteLE(b, fb::VIH2_AvgTimePerFrame, 8, AvgTimePerFrame(f));
    int32_t ax = 0, ay = 0;
    PictureAspect(f.width, f.height, f.parN, f.parD, ax, ay);
    WriteLE(b, fb::VIH2_PictAspectRatioX, 4, ax);
    WriteLE(b, fb::VIH2_PictAspectRatioY, 4, ay);
    WriteBitmapHeader(b, fb::VIH2_Bmi, f, compression, bitCount, sizeImage);
    return b;
}

// Fills size and aspect from a sequence header in codec_data when the caps lack them.
void FromSequenceHeader(VideoFields& f)
{
    TVideoData v;
    const auto* p = reinterpret_cast<const uint8_t*>(f.codecData.constData());
    if (!ReadMpeg2SequenceHeader(p, size_t(f.codecData.size()), v))
        return;
    // Sizes from the caps take precedence; the header supplies them only when either one is 0.
    if (f.width == 0 || f.height == 0) {
        f.width = v.Width;
        f.height = v.Height;
    }
    // Example: a 16:9 header on a 720x576 frame gives parN = 16*576 = 9216 and parD = 9*720 =
    // 6480, which PictureAspect reduces back to 16:9.
    if (f.parN == 0 && v.AspectX > 0 && v.AspectY > 0 && f.width > 0 && f.height > 0) {
        // Pixel ratio giving the header's display ratio.
        f.parN = v.AspectX * f.height;
        f.parD = v.AspectY * f.width;
    }
}

// The FOURCC becomes the subtype through FourCCGuid. Callers that pass 0 replace the subtype
// afterwards (the RGB and MPEG-1/2 cases).
TMediaType VideoType(uint32_t fourcc, QByteArray block, const TGUID& format)
{
    TMediaType t;
    t.majortype = mt::MEDIATYPE_Video;
    t.subtype = FourCCGuid(fourcc);
    t.formattype = format;
    t.format = std::move(block);
    return t;
}

// Takes at most four characters, stops at the terminator and pads with spaces, so "SPX" gives "SPX
// " and "avc1" stays "avc1".
uint32_t FourCCOf(const char* text)
{
    char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && text[i]; ++i)
        c[i] = text[i];
    return MakeFourCC(c[0], c[1], c[2], c[3]);
}

// A stable FOURCC for a codec we have no name for: the media name after "x-".
uint32_t FallbackFourCC(const char* name)
{
    // Examples: "application/x-ssa" gives "SSA ", and "video/x-flash-video" gives "FLAS". A name
    // with no slash is used from its start.
    const char* slash = std::strchr(name, '/');
    const char* p = slash ? slash + 1 : name;
    if (std::strncmp(p, "x-", 2) == 0)
        p += 2;
    char c[5] = {' ', ' ', ' ', ' ', 0};
    for (int i = 0; i < 4 && p[i]; ++i)
        c[i] = char(std::toupper(uint8_t(p[i])));
    return FourCCOf(c);
}

// The formats in the table get an RGB subtype with compression 0, and an image size of
// width*height*bits/8; for example, 640x480 BGRx gives 1228800.
TMediaType RawVideo(const GstStructure* s, const VideoFields& f)
{
    const char* fmt = gst_structure_get_string(s, "format");
    const GstVideoFormat vf = fmt ? gst_video_format_from_string(fmt) : GST_VIDEO_FORMAT_UNKNOWN;
    struct Rgb { GstVideoFormat f; const TGUID* g; int bits; };
    static const Rgb rgb[] = {
        {GST_VIDEO_FORMAT_BGR, &mt::MEDIASUBTYPE_RGB24, 24},
        {GST_VIDEO_FORMAT_BGRx, &mt::MEDIASUBTYPE_RGB32, 32},
        {GST_VIDEO_FORMAT_BGRA, &mt::MEDIASUBTYPE_RGB32, 32},
        {GST_VIDEO_FORMAT_RGB16, &mt::MEDIASUBTYPE_RGB565, 16},
        {GST_VIDEO_FORMAT_RGB15, &mt::MEDIASUBTYPE_RGB555, 16},
        {GST_VIDEO_FORMAT_GRAY8, &mt::MEDIASUBTYPE_RGB8, 8},
    };
    for (const Rgb& r : rgb) {
        if (vf == r.f) {
            const int64_t image = int64_t(f.width) * f.height * r.bits / 8;
            TMediaType t = VideoType(0, VideoInfo(f, 0, r.bits, image), mt::FORMAT_VideoInfo);
            t.subtype = *r.g;
            return t;
        }
    }
    // For any other format, the FOURCC comes from GStreamer if it has one, else from the first
    // four characters of the format string, else four spaces.
    uint32_t fourcc = vf != GST_VIDEO_FORMAT_UNKNOWN ? gst_video_format_to_fourcc(vf) : 0;
    if (fourcc == 0)
        fourcc = fmt ? FourCCOf(fmt) : FourCCOf("    ");
    // Bits per pixel from the size GStreamer gives a 16x16 frame of the format.
    int bits = 0;
    GstVideoInfo probe;
    gst_video_info_init(&probe);
    if (vf != GST_VIDEO_FORMAT_UNKNOWN && vf != GST_VIDEO_FORMAT_ENCODED &&
        gst_video_info_set_format(&probe, vf, 16, 16))
        bits = int(GST_VIDEO_INFO_SIZE(&probe) * 8 / 256);
    const int64_t image = int64_t(f.width) * f.height * bits / 8;
    return VideoType(fourcc, VideoInfo(f, fourcc, bits, image), mt::FORMAT_VideoInfo);
}

// f is taken by value because FromSequenceHeader fills it in. mpegversion defaults to 1. Version 4
// gets an MP4V VideoInfo2 with no sequence header, version 1 gets an MPEG-1 block, and any other
// version gets an MPEG-2 block.
TMediaType MpegVideo(const GstStructure* s, VideoFields f)
{
    const int version = IntField(s, "mpegversion", 1);
    if (version == 4) {
        const uint32_t fourcc = FourCCOf("MP4V");
        return VideoType(fourcc, VideoInfo2(f, fourcc, 24, 0), mt::FORMAT_VideoInfo2);
    }
    FromSequenceHeader(f);
    const int seq = int(f.codecData.size());
    if (version == 1) {
        QByteArray b = VideoInfo(f, 0, 24, 0);
        // The block is at least MPEG1VI_Size long, and longer when the copied sequence header runs
        // past it. cbSequenceHeader records the copied length, which may be 0.
        b.resize(std::max(fb::MPEG1VI_Size, fb::MPEG1VI_SequenceHeader + seq), '\0');
        WriteLE(b, fb::MPEG1VI_cbSequenceHeader, 4, seq);
        std::memcpy(b.data() + fb::MPEG1VI_SequenceHeader, f.codecData.constData(), size_t(seq));
        TMediaType t = VideoType(0, b, mt::FORMAT_MPEGVideo);
        t.subtype = mt::MEDIASUBTYPE_MPEG1Payload;
        return t;
    }
    // The same sizing rule as the MPEG-1 block, applied through VideoInfo2's size parameter.
    QByteArray b = VideoInfo2(f, 0, 24, 0, std::max(fb::MPEG2VI_Size, fb::MPEG2VI_SequenceHeader + seq));
    WriteLE(b, fb::MPEG2VI_cbSequenceHeader, 4, seq);
    std::memcpy(b.data() + fb::MPEG2VI_SequenceHeader, f.codecData.constData(), size_t(seq));
    TMediaType t = VideoType(0, b, mt::FORMAT_MPEG2Video);
    t.subtype = mt::MEDIASUBTYPE_MPEG2_VIDEO;
    return t;
}

// Matches exact media names. stream-format chooses the H.264 and H.265 FOURCC (for example "avc"
// gives avc1, and no stream-format gives H264). Names that match nothing fall through to a
// VideoInfo2 with FallbackFourCC.
TMediaType Video(const char* name, const GstStructure* s)
{
    const VideoFields f = ReadVideoFields(s);
    const char* stream = gst_structure_get_string(s, "stream-format");
    const QByteArray sf = stream ? QByteArray(stream) : QByteArray();
    auto vi2 = [&](const char* cc) {
        const uint32_t fourcc = FourCCOf(cc);
        return VideoType(fourcc, VideoInfo2(f, fourcc, 24, 0), mt::FORMAT_VideoInfo2);
    };
    if (!std::strcmp(name, "video/x-h264"))
        return vi2(sf == "avc" ? "avc1" : sf == "avc3" ? "avc3" : "H264");
    if (!std::strcmp(name, "video/x-h265"))
        return vi2(sf == "hvc1" ? "hvc1" : sf == "hev1" ? "hev1" : "HEVC");
    if (!std::strcmp(name, "video/mpeg"))
        return MpegVideo(s, f);
    if (!std::strcmp(name, "video/x-dv")) {
        gboolean system = FALSE;
        gst_structure_get_boolean(s, "systemstream", &system);
        const uint32_t fourcc = FourCCOf("dvsd");
        // A DV system stream becomes an interleaved type with a zero-filled DVINFO block. A plain
        // DV stream stays video with a VideoInfo block.
        if (system) {
            TMediaType t = VideoType(fourcc, QByteArray(fb::DVINFO_Size, '\0'), mt::FORMAT_DvInfo);
            t.majortype = mt::MEDIATYPE_Interleaved;
            return t;
        }
        return VideoType(fourcc, VideoInfo(f, fourcc, 24, 0), mt::FORMAT_VideoInfo);
    }
    if (!std::strcmp(name, "image/jpeg"))
        return VideoType(FourCCOf("MJPG"), VideoInfo(f, FourCCOf("MJPG"), 24, 0), mt::FORMAT_VideoInfo);
    if (!std::strcmp(name, "video/x-raw"))
        return RawVideo(s, f);
    if (!std::strcmp(name, "video/x-divx"))
        return vi2(IntField(s, "divxversion") >= 5 ? "DX50" : "DIVX");
    if (!std::strcmp(name, "video/x-xvid"))
        return vi2("XVID");
    if (!std::strcmp(name, "video/x-vp8"))
        return vi2("VP80");
    if (!std::strcmp(name, "video/x-vp9"))
        return vi2("VP90");
    if (!std::strcmp(name, "video/x-av1"))
        return vi2("AV01");
    if (!std::strcmp(name, "video/x-theora"))
        return vi2("THEO");
    if (!std::strcmp(name, "video/x-h263"))
        return vi2("H263");
    if (!std::strcmp(name, "video/x-msmpeg")) {
        const int v = IntField(s, "msmpegversion", 43);
        return vi2(v == 41 ? "MP41" : v == 42 ? "MP42" : "MP43");
    }
    if (!std::strcmp(name, "video/x-wmv")) {
        const char* fmt = gst_structure_get_string(s, "format");
        // A four-character format string is used as the FOURCC as it stands; otherwise wmvversion
        // chooses one, defaulting to 3.
        if (fmt && std::strlen(fmt) == 4)
            return vi2(fmt);
        const int v = IntField(s, "wmvversion", 3);
        return vi2(v == 1 ? "WMV1" : v == 2 ? "WMV2" : "WMV3");
    }
    if (!std::strcmp(name, "video/x-prores"))
        return vi2("apcn");
    const uint32_t fourcc = FallbackFourCC(name);
    return VideoType(fourcc, VideoInfo2(f, fourcc, 24, 0), mt::FORMAT_VideoInfo2);
}

// One row of the fixed codec table. When fourcc is set, the subtype comes from it instead of from
// tag.
struct AudioCodec {
    const char* name;
    uint16_t tag;
    const char* fourcc;  // subtype when no tag names it
};

// Each branch sets a format tag, an explicit subtype, or both, plus bits for PCM-like formats. The
// common tail then builds the wave-format block from rate, channels, bits and codec_data.
TMediaType Audio(const char* name, const GstStructure* s)
{
    const int rate = std::max(0, IntField(s, "rate"));
    const int channels = std::max(0, IntField(s, "channels"));
    int bits = 0;
    uint16_t tag = 0;
    TGUID subtype;
    bool haveSubtype = false;
    if (!std::strcmp(name, "audio/x-raw")) {
        const char* fmt = gst_structure_get_string(s, "format");
        const GstAudioFormat af = fmt ? gst_audio_format_from_string(fmt) : GST_AUDIO_FORMAT_UNKNOWN;
        const GstAudioFormatInfo* info = af != GST_AUDIO_FORMAT_UNKNOWN ? gst_audio_format_get_info(af) : nullptr;
        bits = info ? GST_AUDIO_FORMAT_INFO_WIDTH(info) : 0;
        // Float sample formats get tag 0x0003; every other format, including an unknown one, gets
        // 0x0001, with bits 0 when the format is unknown.
        tag = info && GST_AUDIO_FORMAT_INFO_IS_FLOAT(info) ? 0x0003 : 0x0001;
    } else if (!std::strcmp(name, "audio/mpeg")) {
        const int version = IntField(s, "mpegversion", 1);
        if (version == 1)
            tag = IntField(s, "layer", 3) == 3 ? 0x0055 : 0x0050;
        else
            tag = 0x00FF;
    } else if (!std::strcmp(name, "audio/x-ac3") || !std::strcmp(name, "audio/ac3") ||
               !std::strcmp(name, "audio/x-private1-ac3")) {
        tag = 0x2000;
        subtype = mt::MEDIASUBTYPE_DOLBY_AC3;
        haveSubtype = true;
    } else if (!std::strcmp(name, "audio/x-lpcm") || !std::strcmp(name, "audio/x-private1-lpcm")) {
        subtype = mt::MEDIASUBTYPE_DVD_LPCM_AUDIO;
        haveSubtype = true;
        bits = IntField(s, "width");
    } else if (!std::strcmp(name, "audio/x-wma")) {
        const int v = IntField(s, "wmaversion", 2);
        tag = v == 1 ? 0x0160 : v == 2 ? 0x0161 : v == 3 ? 0x0162 : 0x0163;
    } else {
        static const AudioCodec codecs[] = {
            {"audio/x-dts", 0x0008, nullptr},      {"audio/x-private1-dts", 0x0008, nullptr},
            {"audio/x-vorbis", 0x674F, nullptr},   {"audio/x-alaw", 0x0006, nullptr},
            {"audio/x-mulaw", 0x0007, nullptr},    {"audio/x-gsm", 0x0031, nullptr},
            {"audio/AMR", 0x7A21, nullptr},        {"audio/AMR-WB", 0x7A22, nullptr},
            {"audio/x-opus", 0, "Opus"},           {"audio/x-flac", 0, "FLAC"},
            {"audio/x-eac3", 0, "EAC3"},           {"audio/x-alac", 0, "ALAC"},
            {"audio/x-true-hd", 0, "TRHD"},        {"audio/x-speex", 0, "SPX "},
        };
        bool found = false;
        for (const AudioCodec& c : codecs) {
            if (!std::strcmp(name, c.name)) {
                tag = c.tag;
                if (c.fourcc) {
                    subtype = FourCCGuid(FourCCOf(c.fourcc));
                    haveSubtype = true;
                }
                found = true;
                break;
            }
        }
        // ADPCM chooses its tag from layout: "dvi" gives one tag, and any other or missing layout
        // gives the other.
        if (!found && !std::strcmp(name, "audio/x-adpcm")) {
            const char* layout = gst_structure_get_string(s, "layout");
            tag = layout && !std::strcmp(layout, "dvi") ? 0x0011 : 0x0002;
            found = true;
        }
        // A name in neither the branches nor the table keeps tag 0 and gets a subtype from
        // FallbackFourCC.
        if (!found) {
            subtype = FourCCGuid(FallbackFourCC(name));
            haveSubtype = true;
        }
    }
    // Truncating codec_data keeps both cbSize and the whole block within 16 bits.
    const QByteArray extra = BufferField(s, "codec_data").left(0xFFFF - fb::WFX_Size);
    QByteArray b(fb::WFX_Size + extra.size(), '\0');
    // Example: stereo 16-bit PCM at 44100 Hz gives blockAlign 2*2 = 4 and 176400 bytes per second.
    // Compressed audio has bits 0, so blockAlign is 1 and the rate comes from bitrate, where
    // 128000 gives 16000.
    const int blockAlign = bits > 0 ? channels * ((bits + 7) / 8) : 1;
    int64_t avgBytes = int64_t(rate) * (bits > 0 ? blockAlign : 0);
    const int bitrate = IntField(s, "bitrate");
    if (avgBytes == 0 && bitrate > 0)
        avgBytes = bitrate / 8;
    WriteLE(b, fb::WFX_FormatTag, 2, tag);
    WriteLE(b, fb::WFX_Channels, 2, channels);
    WriteLE(b, fb::WFX_SamplesPerSec, 4, rate);
    WriteLE(b, fb::WFX_AvgBytesPerSec, 4, std::min<int64_t>(avgBytes, UINT32_MAX));
    WriteLE(b, fb::WFX_BlockAlign, 2, blockAlign);
    WriteLE(b, fb::WFX_BitsPerSample, 2, bits);
    WriteLE(b, fb::WFX_cbSize, 2, extra.size());
    std::memcpy(b.data() + fb::WFX_Size, extra.constData(), size_t(extra.size()));
    TMediaType t;
    t.majortype = mt::MEDIATYPE_Audio;
    // Without an explicit subtype, the subtype is derived from the format tag.
    t.subtype = haveSubtype ? subtype : FourCCGuid(tag);
    t.formattype = mt::FORMAT_WaveFormatEx;
    t.format = b;
    return t;
}

} // namespace

// Example: 720x576 with pixel ratio 16:15 gives 11520:8640, and the gcd 2880 reduces it to 4:3.
// Because parN and parD are checked first, the gcd is never 0.
void PictureAspect(int width, int height, int parN, int parD, int32_t& x, int32_t& y)
{
    x = y = 0;
    if (width <= 0 || height <= 0 || parN <= 0 || parD <= 0)
        return;
    int64_t ax = int64_t(width) * parN, ay = int64_t(height) * parD;
    const int64_t g = std::gcd(ax, ay);
    ax /= g;
    ay /= g;
    // Keep the pair in range of the 32-bit fields, losing a little precision.
    while (ax > INT32_MAX || ay > INT32_MAX) {
        ax /= 2;
        ay /= 2;
    }
    if (ax <= 0 || ay <= 0)
        return;
    x = int32_t(ax);
    y = int32_t(ay);
}

// A null structure gives a default TMediaType. image/jpeg is handled as video. Everything else
// that is not audio becomes a Subtitle or Stream type with FORMAT_None and an empty format block.
TMediaType MediaTypeFromStructure(const GstStructure* s)
{
    if (!s)
        return {};
    const char* name = gst_structure_get_name(s);
    if (g_str_has_prefix(name, "video/") || !std::strcmp(name, "image/jpeg"))
        return Video(name, s);
    if (g_str_has_prefix(name, "audio/"))
        return Audio(name, s);
    TMediaType t;
    if (g_str_has_prefix(name, "text/") || g_str_has_prefix(name, "subpicture/") ||
        g_str_has_prefix(name, "subtitle/") || !std::strcmp(name, "application/x-subtitle") ||
        !std::strcmp(name, "application/x-ssa") || !std::strcmp(name, "application/x-ass"))
        t.majortype = mt::MEDIATYPE_Subtitle;
    else
        t.majortype = mt::MEDIATYPE_Stream;
    t.subtype = FourCCGuid(FallbackFourCC(name));
    t.formattype = mt::FORMAT_None;
    return t;
}

// Only structure 0 is described, so caps listing several alternatives are described by their first
// one.
bool MediaTypeFromCaps(const GstCaps* caps, TMediaType& type)
{
    if (!caps || gst_caps_is_any(caps) || gst_caps_is_empty(caps))
        return false;
    type = MediaTypeFromStructure(gst_caps_get_structure(caps, 0));
    return true;
}
