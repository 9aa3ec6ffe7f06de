/*
 * Reads the picture header at the start of a video sample to find the coded picture size, for
 * streams whose container gives none. A small reader walks the bytes most significant bit first.
 * ReadFlashVideoHeader checks the start code and version, then takes the size from explicit 8- or
 * 16-bit fields or from a table of fixed sizes, and passes the result through
 * ApplyDescriptionRule.
 */
#include "uFlashVideoHeader.h"

namespace {

// Most significant bit first.
class TBitReader {
public:
    TBitReader(const uint8_t* data, size_t size) : m_data(data), m_size(size) {}
    // Returns false as soon as a bit would lie past size, leaving value holding only the bits read
    // so far.
    bool Read(int bits, uint32_t& value)
    {
        value = 0;
        for (int i = 0; i < bits; ++i, ++m_pos) {
            if (m_pos / 8 >= m_size)
                return false;
            value = (value << 1) | ((m_data[m_pos / 8] >> (7 - m_pos % 8)) & 1);
        }
        return true;
    }

private:
    const uint8_t* m_data;
    size_t m_size;
    size_t m_pos = 0;
};

} // namespace

bool ReadFlashVideoHeader(const uint8_t* data, size_t size, TVideoData& video)
{
    if (!data)
        return false;
    TBitReader bits(data, size);
    uint32_t startCode = 0, version = 0, temporal = 0, sizeCode = 0;
    // 17-bit picture start code 0000 0000 0000 0000 1, version 0 or 1.
    if (!bits.Read(17, startCode) || startCode != 1 || !bits.Read(5, version) || version > 1
        || !bits.Read(8, temporal) || !bits.Read(3, sizeCode))
        return false;
    // Size codes 2 to 6 index this table; rows 0 and 1 are placeholders because those codes carry
    // explicit sizes.
    static const int kSizes[][2] = {{0, 0}, {0, 0}, {352, 288}, {176, 144}, {128, 96}, {320, 240}, {160, 120}};
    uint32_t width = 0, height = 0;
    if (sizeCode == 0 || sizeCode == 1) {
        // Code 0 gives 8-bit width and height and code 1 gives 16-bit ones; for example, code 0
        // followed by 01000000 00110000 gives 64x48.
        const int n = sizeCode == 0 ? 8 : 16;
        if (!bits.Read(n, width) || !bits.Read(n, height))
            return false;
    } else if (sizeCode < 7) {
        width = uint32_t(kSizes[sizeCode][0]);
        height = uint32_t(kSizes[sizeCode][1]);
    } else {
        return false;
    }
    // An explicit size of zero is rejected like a missing header.
    if (width == 0 || height == 0)
        return false;
    video.Width = int32_t(width);
    video.Height = int32_t(height);
    ApplyDescriptionRule(video);
    return true;
}
