/*
 * Builds whole DV frames in memory: one byte vector filled with 0xFF, into which the constructor
 * writes the bytes each sequence carries. Date and Timecode then add packs to a single sequence.
 * Put and At address a byte as the sequence number times kDVSequenceSize plus an offset, so a test
 * can damage one sequence alone.
 */
#pragma once
// DV frames built byte by byte for the tests.
#include "orvpack/uDVFrame.h"

#include <vector>

namespace dvtest {

// Packs 0..99 into two decimal nibbles, so 45 becomes 0x45.
inline uint8_t Bcd(int v) { return uint8_t((v / 10) << 4 | (v % 10)); }

// A frame whose sequences carry what a camera writes: header byte 3, the VAUX source
// and source-control packs, the AAUX packs, and optionally date and time code.
struct DVBuilder {
    std::vector<uint8_t> f;
    int sequences;
    // PAL frames have 12 sequences and the others 10. Even and odd sequences place their VAUX and
    // AAUX packs at different offsets.
    explicit DVBuilder(bool pal) : f(pal ? kDVFrame625 : kDVFrame525, 0xFF), sequences(pal ? 12 : 10)
    {
        for (int s = 0; s < sequences; ++s) {
            Put(s, 3, pal ? 0xBF : 0x3F);
            Put(s, 5, 0x78);
            const size_t vaux = s % 2 == 0 ? 448 : 243;
            Put(s, vaux, 0x60);
            Put(s, vaux + 5, 0x61);
            Put(s, 453, 0x61);
            Put(s, 455, 0x00);  // 4:3
            const size_t aaux = s % 2 == 0 ? 4323 : 483;
            Put(s, aaux, 0x50);
            Put(s, aaux + 4, 0x00);
            Put(s, aaux + 1280, 0x51);
            Put(s, 458, 0x00);
            Put(s, 463, 0x00);
            for (int k = 459; k < 468; ++k)
                if (k != 463)
                    Put(s, size_t(k), 0x00);
        }
    }
    void Put(int seq, size_t off, uint8_t v) { f[size_t(seq) * kDVSequenceSize + off] = v; }
    // For example, 15 June 2021 13:45:30 writes 0xD5, 0xE6 and 0x21 after the pack byte at 458,
    // and 0xB0, 0xC5 and 0xD3 at 465..467.
    void Date(int seq, int y, int mo, int d, int h, int mi, int se)
    {
        Put(seq, 458, 0x62);
        Put(seq, 460, uint8_t(0xC0 | Bcd(d)));
        Put(seq, 461, uint8_t(0xE0 | Bcd(mo)));
        Put(seq, 462, Bcd(y % 100));
        Put(seq, 463, 0x63);
        Put(seq, 465, uint8_t(0x80 | Bcd(se)));
        Put(seq, 466, uint8_t(0x80 | Bcd(mi)));
        Put(seq, 467, uint8_t(0xC0 | Bcd(h)));
    }
    void Timecode(int seq, int h, int m, int s, int fr)
    {
        // The same time code pack is written at both offsets of the sequence.
        for (size_t base : {size_t(110), size_t(190)}) {
            Put(seq, base, 0x13);
            Put(seq, base + 1, Bcd(fr));
            Put(seq, base + 2, Bcd(s));
            Put(seq, base + 3, Bcd(m));
            Put(seq, base + 4, Bcd(h));
        }
    }
    uint8_t At(int seq, size_t off) const { return f[size_t(seq) * kDVSequenceSize + off]; }
};

} // namespace dvtest
