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
    case 1:
        // Square samples: the type's pair is the picture's own, but it may have been
        // reduced for its text already (640x428 read as 16x11, shown 640x440).
        if (v.AspectX > 0 && v.AspectY > 0) {
            v.AspectX = v.Width;
            v.AspectY = v.Height;
        }
        break;
    default: break;
    }
    v.SubtypeName = QStringLiteral("MPEG2");
    ApplyDescriptionRule(v);
    return true;
}
