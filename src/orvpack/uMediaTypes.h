#pragma once
// The media-type model the format descriptions work on: major type, subtype and
// format type as GUIDs plus the format block as raw little-endian bytes, laid out
// like the classic VIDEOINFOHEADER / VIDEOINFOHEADER2 / MPEG1VIDEOINFO /
// MPEG2VIDEOINFO / WAVEFORMATEX / DVINFO records.
#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <cstring>

struct TGUID {
    uint32_t Data1 = 0;
    uint16_t Data2 = 0;
    uint16_t Data3 = 0;
    std::array<uint8_t, 8> Data4{};

    friend bool operator==(const TGUID&, const TGUID&) = default;
    bool IsNull() const { return *this == TGUID{}; }
};

// "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" in upper case, as the registry writes it.
QString GuidToString(const TGUID& g);
// Parses the same form (braces optional); returns false on malformed text.
bool GuidFromString(const QString& text, TGUID& g);
// The GUID of a FOURCC-based subtype: {code-0000-0010-8000-00AA00389B71}.
TGUID FourCCGuid(uint32_t code);
bool IsFourCCGuid(const TGUID& g);
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 |
           uint32_t(uint8_t(d)) << 24;
}

struct TMediaType {
    TGUID majortype;
    TGUID subtype;
    TGUID formattype;
    QByteArray format;  // the format block
};

namespace mt {
extern const TGUID GUID_NULL;
extern const TGUID MEDIATYPE_Video;
extern const TGUID MEDIATYPE_Audio;
extern const TGUID MEDIATYPE_Interleaved;
extern const TGUID MEDIATYPE_Text;
extern const TGUID MEDIATYPE_Subtitle;
extern const TGUID MEDIATYPE_Stream;
extern const TGUID FORMAT_None;
extern const TGUID FORMAT_VideoInfo;
extern const TGUID FORMAT_VideoInfo2;
extern const TGUID FORMAT_MPEGVideo;
extern const TGUID FORMAT_MPEG2Video;
extern const TGUID FORMAT_WaveFormatEx;
extern const TGUID FORMAT_DvInfo;
extern const TGUID MEDIASUBTYPE_PCM;
extern const TGUID MEDIASUBTYPE_MPEG1Packet;
extern const TGUID MEDIASUBTYPE_MPEG1Payload;
extern const TGUID MEDIASUBTYPE_MPEG1Video;
extern const TGUID MEDIASUBTYPE_MPEG1Audio;
extern const TGUID MEDIASUBTYPE_MPEG2_VIDEO;
extern const TGUID MEDIASUBTYPE_MPEG2_AUDIO;
extern const TGUID MEDIASUBTYPE_DOLBY_AC3;
extern const TGUID MEDIASUBTYPE_DVD_LPCM_AUDIO;
extern const TGUID MEDIASUBTYPE_RGB1;
extern const TGUID MEDIASUBTYPE_RGB4;
extern const TGUID MEDIASUBTYPE_RGB8;
extern const TGUID MEDIASUBTYPE_RGB565;
extern const TGUID MEDIASUBTYPE_RGB555;
extern const TGUID MEDIASUBTYPE_RGB24;
extern const TGUID MEDIASUBTYPE_RGB32;
} // namespace mt

// Byte offsets and sizes of the format blocks.
namespace fb {
constexpr int VIH_AvgTimePerFrame = 40;
constexpr int VIH_Bmi = 48;
constexpr int VIH_Size = 88;
constexpr int VIH2_AvgTimePerFrame = 40;
constexpr int VIH2_PictAspectRatioX = 56;
constexpr int VIH2_PictAspectRatioY = 60;
constexpr int VIH2_Bmi = 72;
constexpr int VIH2_Size = 112;
constexpr int MPEG1VI_StartTimeCode = 88;
constexpr int MPEG1VI_cbSequenceHeader = 92;
constexpr int MPEG1VI_SequenceHeader = 96;
constexpr int MPEG1VI_Size = 104;
constexpr int MPEG2VI_StartTimeCode = 112;
constexpr int MPEG2VI_cbSequenceHeader = 116;
constexpr int MPEG2VI_Profile = 120;
constexpr int MPEG2VI_Level = 124;
constexpr int MPEG2VI_Flags = 128;
constexpr int MPEG2VI_SequenceHeader = 132;
constexpr int MPEG2VI_Size = 136;
// BITMAPINFOHEADER fields, relative to the header.
constexpr int BMI_Size = 0;
constexpr int BMI_Width = 4;
constexpr int BMI_Height = 8;
constexpr int BMI_Planes = 12;
constexpr int BMI_BitCount = 14;
constexpr int BMI_Compression = 16;
constexpr int BMI_SizeImage = 20;
constexpr int BMI_Length = 40;
// WAVEFORMATEX
constexpr int WFX_FormatTag = 0;
constexpr int WFX_Channels = 2;
constexpr int WFX_SamplesPerSec = 4;
constexpr int WFX_AvgBytesPerSec = 8;
constexpr int WFX_BlockAlign = 12;
constexpr int WFX_BitsPerSample = 14;
constexpr int WFX_cbSize = 16;
constexpr int WFX_Size = 18;
constexpr int DVINFO_Size = 32;
} // namespace fb

// Bounds-checked little-endian access to a format block: reads outside give 0,
// writes outside do nothing.
int64_t ReadLE(const QByteArray& b, int offset, int bytes);
void WriteLE(QByteArray& b, int offset, int bytes, int64_t value);
inline int32_t ReadI32(const QByteArray& b, int o) { return int32_t(uint32_t(ReadLE(b, o, 4))); }
inline uint32_t ReadU32(const QByteArray& b, int o) { return uint32_t(ReadLE(b, o, 4)); }
inline int16_t ReadI16(const QByteArray& b, int o) { return int16_t(uint16_t(ReadLE(b, o, 2))); }
inline uint16_t ReadU16(const QByteArray& b, int o) { return uint16_t(ReadLE(b, o, 2)); }
inline int64_t ReadI64(const QByteArray& b, int o) { return ReadLE(b, o, 8); }

// FOURCC text: the four bytes in memory order; a byte below 32 becomes a blank.
QString FourCCText(uint32_t code);
// Variant for audio subtypes: "RGB" when any byte is below 32.
QString FourCCTextAudio(uint32_t code);
