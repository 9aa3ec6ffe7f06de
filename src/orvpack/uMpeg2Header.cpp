#include "uMpeg2Header.h"

bool ReadMpeg2SequenceHeader(const uint8_t* p, size_t size, TVideoData& v)
{
    if (!p || size < 8)
        return false;
    if (p[0] != 0 || p[1] != 0 || p[2] != 1 || p[3] != 0xB3)
        return false;
    // Byte 7: aspect code (high nibble) and frame-rate code (low nibble); both must be set.
    if (p[7] < 16 || (p[7] & 0x0F) == 0)
        return false;
    v.Width = p[4] * 16 + (p[5] >> 4);
    v.Height = (p[5] & 0x0F) * 256 + p[6];
    switch (p[7] >> 4) {
    case 2: v.AspectX = 4; v.AspectY = 3; break;
    case 3: v.AspectX = 16; v.AspectY = 9; break;
    default: break;
    }
    v.SubtypeName = QStringLiteral("MPEG2");
    ApplyDescriptionRule(v);
    return true;
}
