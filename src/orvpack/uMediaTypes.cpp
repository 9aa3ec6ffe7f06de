/*
 * Defines the shared media-type GUID constants and the text and byte helpers around them. GUIDs
 * print to and parse from the braced upper-case hex form. FOURCC subtypes are built and recognised
 * by one fixed tail. Format blocks are read and written as little-endian integers, with each
 * access checked against the array's size.
 */
#include "uMediaTypes.h"

#include <QStringList>

namespace {

constexpr TGUID G(uint32_t d1, uint16_t d2, uint16_t d3, std::array<uint8_t, 8> d4)
{
    return TGUID{d1, d2, d3, d4};
}

// Each GUID family shares these eight trailing bytes; IsFourCCGuid compares against kFourCCTail,
// so it matches exactly the GUIDs built from that tail with 0000 and 0010 in the middle.
constexpr std::array<uint8_t, 8> kFourCCTail{0x80, 0x00, 0x00, 0xAA, 0x00, 0x38, 0x9B, 0x71};
constexpr std::array<uint8_t, 8> kRgbTail{0x9F, 0x53, 0x00, 0x20, 0xAF, 0x0B, 0xA7, 0x70};
constexpr std::array<uint8_t, 8> kFormatTail{0xBF, 0x01, 0x00, 0xAA, 0x00, 0x55, 0x59, 0x5A};
constexpr std::array<uint8_t, 8> kMpeg2Tail{0xB4, 0xD1, 0x00, 0x80, 0x5F, 0x6C, 0xBB, 0xEA};

} // namespace

namespace mt {
const TGUID GUID_NULL{};
const TGUID MEDIATYPE_Video = G(0x73646976, 0x0000, 0x0010, kFourCCTail);
const TGUID MEDIATYPE_Audio = G(0x73647561, 0x0000, 0x0010, kFourCCTail);
const TGUID MEDIATYPE_Interleaved = G(0x73766169, 0x0000, 0x0010, kFourCCTail);
const TGUID MEDIATYPE_Text = G(0x73747874, 0x0000, 0x0010, kFourCCTail);
const TGUID MEDIATYPE_Subtitle = G(0xE487EB08, 0x6B26, 0x4BE9, {0x9D, 0xD3, 0x99, 0x34, 0x34, 0xD3, 0x13, 0xFD});
const TGUID MEDIATYPE_Stream = G(0xE436EB83, 0x524F, 0x11CE, kRgbTail);
const TGUID FORMAT_None = G(0x0F6417D6, 0xC318, 0x11D0, {0xA4, 0x3F, 0x00, 0xA0, 0xC9, 0x22, 0x31, 0x96});
const TGUID FORMAT_VideoInfo = G(0x05589F80, 0xC356, 0x11CE, kFormatTail);
const TGUID FORMAT_VideoInfo2 = G(0xF72A76A0, 0xEB0A, 0x11D0, {0xAC, 0xE4, 0x00, 0x00, 0xC0, 0xCC, 0x16, 0xBA});
const TGUID FORMAT_MPEGVideo = G(0x05589F82, 0xC356, 0x11CE, kFormatTail);
const TGUID FORMAT_MPEG2Video = G(0xE06D80E3, 0xDB46, 0x11CF, kMpeg2Tail);
const TGUID FORMAT_WaveFormatEx = G(0x05589F81, 0xC356, 0x11CE, kFormatTail);
const TGUID FORMAT_DvInfo = G(0x05589F84, 0xC356, 0x11CE, kFormatTail);
const TGUID MEDIASUBTYPE_PCM = G(0x00000001, 0x0000, 0x0010, kFourCCTail);
const TGUID MEDIASUBTYPE_MPEG1Packet = G(0xE436EB80, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_MPEG1Payload = G(0xE436EB81, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_MPEG1Video = G(0xE436EB86, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_MPEG1Audio = G(0xE436EB87, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_MPEG2_VIDEO = G(0xE06D8026, 0xDB46, 0x11CF, kMpeg2Tail);
const TGUID MEDIASUBTYPE_MPEG2_AUDIO = G(0xE06D802B, 0xDB46, 0x11CF, kMpeg2Tail);
const TGUID MEDIASUBTYPE_DOLBY_AC3 = G(0xE06D802C, 0xDB46, 0x11CF, kMpeg2Tail);
const TGUID MEDIASUBTYPE_DVD_LPCM_AUDIO = G(0xE06D8032, 0xDB46, 0x11CF, kMpeg2Tail);
const TGUID MEDIASUBTYPE_RGB1 = G(0xE436EB78, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_RGB4 = G(0xE436EB79, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_RGB8 = G(0xE436EB7A, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_RGB565 = G(0xE436EB7B, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_RGB555 = G(0xE436EB7C, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_RGB24 = G(0xE436EB7D, 0x524F, 0x11CE, kRgbTail);
const TGUID MEDIASUBTYPE_RGB32 = G(0xE436EB7E, 0x524F, 0x11CE, kRgbTail);
} // namespace mt

QString GuidToString(const TGUID& g)
{
    // Upper-case hex padded with zeros to the width, so the byte 0x0A becomes "0A" and Data2 =
    // 0x10 becomes "0010".
    auto hex = [](uint64_t v, int digits) {
        return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
    };
    QString s = "{" + hex(g.Data1, 8) + "-" + hex(g.Data2, 4) + "-" + hex(g.Data3, 4) + "-";
    // Data4 prints as two groups, its first two bytes and then its last six, which gives the
    // 8-4-4-4-12 layout.
    for (int i = 0; i < 8; ++i) {
        if (i == 2)
            s += "-";
        s += hex(g.Data4[i], 2);
    }
    return s + "}";
}

bool GuidFromString(const QString& text, TGUID& g)
{
    // Braces are removed only as a pair; a single brace stays in the text and then fails the group
    // widths.
    QString t = text.trimmed();
    if (t.startsWith('{') && t.endsWith('}'))
        t = t.mid(1, t.size() - 2);
    const QStringList parts = t.split('-');
    // Exact widths are required, so a group missing its leading zeros, or extra groups, rejects
    // the text.
    if (parts.size() != 5 || parts[0].size() != 8 || parts[1].size() != 4 || parts[2].size() != 4 ||
        parts[3].size() != 4 || parts[4].size() != 12)
        return false;
    bool ok[5];
    TGUID r;
    r.Data1 = parts[0].toUInt(&ok[0], 16);
    r.Data2 = uint16_t(parts[1].toUInt(&ok[1], 16));
    r.Data3 = uint16_t(parts[2].toUInt(&ok[2], 16));
    const uint64_t a = parts[3].toULongLong(&ok[3], 16);
    const uint64_t b = parts[4].toULongLong(&ok[4], 16);
    // A group that is not valid hex fails the whole parse, and g is then left untouched because r
    // is copied only at the end.
    for (bool o : ok)
        if (!o)
            return false;
    // The fourth group's 16 bits fill Data4[0..1] with the high byte first. The last group's 48
    // bits fill Data4[2..7], with byte i taken from bit 8*(5-i), so "0123456789AB" gives 01 23 45
    // 67 89 AB.
    r.Data4[0] = uint8_t(a >> 8);
    r.Data4[1] = uint8_t(a);
    for (int i = 0; i < 6; ++i)
        r.Data4[2 + i] = uint8_t(b >> (8 * (5 - i)));
    g = r;
    return true;
}

TGUID FourCCGuid(uint32_t code)
{
    return G(code, 0x0000, 0x0010, kFourCCTail);
}

bool IsFourCCGuid(const TGUID& g)
{
    return g.Data2 == 0x0000 && g.Data3 == 0x0010 && g.Data4 == kFourCCTail;
}

int64_t ReadLE(const QByteArray& b, int offset, int bytes)
{
    // Comparing offset with size - bytes avoids computing offset + bytes. For a 4-byte array,
    // offset 0 with 4 bytes passes, while offset 1 fails because 1 > 0.
    if (offset < 0 || bytes <= 0 || bytes > 8 || offset > b.size() - bytes)
        return 0;
    uint64_t v = 0;
    // Bytes are taken from the highest address down, so 01 02 reads as 0x0201. Short reads are not
    // sign-extended; ReadI16 and ReadI32 narrow the value to get the sign.
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | uint8_t(b[offset + i]);
    return int64_t(v);
}

void WriteLE(QByteArray& b, int offset, int bytes, int64_t value)
{
    if (offset < 0 || bytes <= 0 || bytes > 8 || offset > b.size() - bytes)
        return;
    // Stores the low bytes of value, lowest first; anything above the count is dropped, so 0x1234
    // written as 1 byte stores 0x34.
    for (int i = 0; i < bytes; ++i)
        b[offset + i] = char(uint8_t(uint64_t(value) >> (8 * i)));
}

QString FourCCText(uint32_t code)
{
    QString s;
    for (int i = 0; i < 4; ++i) {
        // The lowest byte becomes the first character, matching MakeFourCC's packing.
        const uint8_t c = uint8_t(code >> (8 * i));
        s += c < 32 ? QChar(' ') : QChar(QLatin1Char(char(c)));
    }
    return s;
}

QString FourCCTextAudio(uint32_t code)
{
    // A control byte in any position turns the whole text into "RGB" instead of blanks.
    for (int i = 0; i < 4; ++i)
        if (uint8_t(code >> (8 * i)) < 32)
            return QStringLiteral("RGB");
    return FourCCText(code);
}
