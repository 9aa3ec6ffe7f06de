// Format descriptions on hand-made media types: FOURCC texts, subtype names, the
// building rules with their minimum block sizes, the description rule, the audio
// texts and the wave format tag table.
#include "orvpack/uAudioData.h"
#include "orvpack/uFlashVideoHeader.h"
#include "orvpack/uMpeg2Header.h"
#include "orvpack/uVideoData.h"

#include "platform/uMessages.h"
#include "QtPrint.h"

#include <QCoreApplication>

#include <QSet>
#include <gtest/gtest.h>

namespace {

// Builds a zeroed block of size bytes and writes, little-endian, the frame duration and the bitmap
// header's width, height, bit count and compression. Passing a smaller size produces a block under
// the minimum that the builders accept.
QByteArray VideoInfo(int w, int h, int bits, uint32_t compression, int64_t avg, int size = fb::VIH_Size)
{
    QByteArray b(size, '\0');
    WriteLE(b, fb::VIH_AvgTimePerFrame, 8, avg);
    WriteLE(b, fb::VIH_Bmi + fb::BMI_Width, 4, w);
    WriteLE(b, fb::VIH_Bmi + fb::BMI_Height, 4, h);
    WriteLE(b, fb::VIH_Bmi + fb::BMI_BitCount, 2, bits);
    WriteLE(b, fb::VIH_Bmi + fb::BMI_Compression, 4, compression);
    return b;
}

// Same as VideoInfo for the VideoInfo2 layout, which adds the picture aspect pair. The bit count
// is fixed at 24.
QByteArray VideoInfo2(int w, int h, int ax, int ay, uint32_t compression, int64_t avg,
                      int size = fb::VIH2_Size)
{
    QByteArray b(size, '\0');
    WriteLE(b, fb::VIH2_AvgTimePerFrame, 8, avg);
    WriteLE(b, fb::VIH2_PictAspectRatioX, 4, ax);
    WriteLE(b, fb::VIH2_PictAspectRatioY, 4, ay);
    WriteLE(b, fb::VIH2_Bmi + fb::BMI_Width, 4, w);
    WriteLE(b, fb::VIH2_Bmi + fb::BMI_Height, 4, h);
    WriteLE(b, fb::VIH2_Bmi + fb::BMI_BitCount, 2, 24);
    WriteLE(b, fb::VIH2_Bmi + fb::BMI_Compression, 4, compression);
    return b;
}

// Wraps a format block as a video media type with the given subtype and format type; the block is
// moved in.
TMediaType Type(const TGUID& sub, const TGUID& format, QByteArray block)
{
    return TMediaType{mt::MEDIATYPE_Video, sub, format, std::move(block)};
}

// Builds a wave-format audio type whose subtype is the FOURCC GUID of the tag, so tag and subtype
// name the same codec unless a case replaces the subtype.
TMediaType Wave(uint16_t tag, int channels, int rate, int bits, int avgBytes, int size = fb::WFX_Size)
{
    QByteArray b(size, '\0');
    WriteLE(b, fb::WFX_FormatTag, 2, tag);
    WriteLE(b, fb::WFX_Channels, 2, channels);
    WriteLE(b, fb::WFX_SamplesPerSec, 4, rate);
    WriteLE(b, fb::WFX_AvgBytesPerSec, 4, avgBytes);
    WriteLE(b, fb::WFX_BitsPerSample, 2, bits);
    return TMediaType{mt::MEDIATYPE_Audio, FourCCGuid(tag), mt::FORMAT_WaveFormatEx, b};
}

} // namespace

// FourCCText shows four characters in the order MakeFourCC takes them and puts a space for each
// byte that is not printable, as 0x00000001 and the trailing 0x05 show.
TEST(FourCC, TextsAndAudioVariant)
{
    EXPECT_EQ(FourCCText(MakeFourCC('a', 'v', 'c', '1')), "avc1");
    EXPECT_EQ(FourCCText(0x00000001), "    ");
    EXPECT_EQ(FourCCText(MakeFourCC('Y', '8', '0', '\x05')), "Y80 ");
    EXPECT_EQ(FourCCTextAudio(0x000000FF), "RGB");
    EXPECT_EQ(FourCCTextAudio(MakeFourCC('O', 'p', 'u', 's')), "Opus");
    TGUID g;
    // GUID text round-trips exactly, braces and upper case included. A string missing its last
    // groups is refused.
    ASSERT_TRUE(GuidFromString("{B5876E86-32D4-4CAD-B3B7-772BF0966F73}", g));
    EXPECT_EQ(GuidToString(g), "{B5876E86-32D4-4CAD-B3B7-772BF0966F73}");
    EXPECT_FALSE(GuidFromString("{B5876E86-32D4-4CAD-B3B7}", g));
    // A FOURCC GUID always ends in the fixed tail shown, so the video major type equals the FOURCC
    // GUID of its own code.
    EXPECT_TRUE(GuidToString(FourCCGuid(0x73646976)).endsWith("-0000-0010-8000-00AA00389B71}"));
    EXPECT_EQ(FourCCGuid(0x73646976), mt::MEDIATYPE_Video);
}

TEST(VideoSubtype, Names)
{
    // One block with an XVID compression field serves every case. The name therefore comes from
    // the subtype, except where the format type makes the block's compression code count.
    const QByteArray vih = VideoInfo(720, 576, 24, MakeFourCC('X', 'V', 'I', 'D'), 400000);
    struct Case { TMediaType type; const char* name; };
    const Case cases[] = {
        {Type(FourCCGuid(MakeFourCC('d', 'v', 's', 'd')), mt::FORMAT_VideoInfo, vih), "dvsd - DV Type 2"},
        {Type(FourCCGuid(MakeFourCC('D', 'V', 'S', 'D')), mt::FORMAT_VideoInfo, vih), "DVSD - DV Type 2"},
        {Type(FourCCGuid(MakeFourCC('C', 'D', 'V', 'C')), mt::FORMAT_VideoInfo, vih), "CDVC - DV Type 2"},
        {Type(FourCCGuid(MakeFourCC('d', 'v', 'c', 'p')), mt::FORMAT_VideoInfo, vih), "DV Type 1"},
        {Type(FourCCGuid(MakeFourCC('a', 'v', 'c', '1')), mt::FORMAT_VideoInfo2, vih), "avc1"},
        {Type(mt::MEDIASUBTYPE_RGB24, mt::FORMAT_VideoInfo, vih), "RGB24"},
        {Type(mt::MEDIASUBTYPE_RGB555, mt::FORMAT_VideoInfo, vih), "RGB555"},
        {Type(mt::MEDIASUBTYPE_MPEG1Payload, mt::FORMAT_VideoInfo, vih), "XVID"},
        {Type(mt::MEDIASUBTYPE_MPEG1Payload, mt::FORMAT_MPEGVideo, vih), "MPEG1"},
        {Type(mt::MEDIASUBTYPE_MPEG2_VIDEO, mt::FORMAT_MPEG2Video, vih), "MPEG2"},
        {Type(mt::MEDIASUBTYPE_MPEG2_VIDEO, mt::GUID_NULL, {}), "MPEG2"},
    };
    // MPEG1Payload is named from the block's compression code under FORMAT_VideoInfo, but from the
    // subtype under FORMAT_MPEGVideo. A GUID_NULL format with no block still names MPEG2.
    for (const Case& c : cases)
        EXPECT_EQ(VideoSubtypeName(c.type), QString::fromLatin1(c.name)) << c.name;
}

TEST(VideoDescription, BuildingRulesAndMinimumBlocks)
{
    const TGUID avc1 = FourCCGuid(MakeFourCC('a', 'v', 'c', '1'));
    const TGUID dvsd = FourCCGuid(MakeFourCC('d', 'v', 's', 'd'));
    struct Case {
        const char* what;
        TMediaType type;
        bool valid;
        const char* format;
        const char* size;
    };
    // A block one byte under each minimum is refused: 88, 136 and 104 bytes pass, while 87, 111,
    // 135 and 103 fail. An AvgTimePerFrame of 400000 in 100 ns units is 0.04 s, so every valid
    // case reads 25 fps.
    const Case cases[] = {
        {"VideoInfo 88", Type(avc1, mt::FORMAT_VideoInfo, VideoInfo(640, 480, 24, 0, 400000)), true, "avc1", "640x480"},
        {"VideoInfo 87", Type(avc1, mt::FORMAT_VideoInfo, VideoInfo(640, 480, 24, 0, 400000, 87)), false, "", ""},
        {"VideoInfo2 aspect", Type(avc1, mt::FORMAT_VideoInfo2, VideoInfo2(1920, 1080, 1920, 1080, 0, 400000)), true, "avc1 (16x9)", "1920x1080"},
        {"VideoInfo2 111", Type(avc1, mt::FORMAT_VideoInfo2, VideoInfo2(1920, 1080, 16, 9, 0, 400000, 111)), false, "", ""},
        {"VideoInfo2 4:3 anamorphic", Type(avc1, mt::FORMAT_VideoInfo2, VideoInfo2(720, 576, 4, 3, 0, 400000)), true, "avc1 (4x3)", "720x540"},
        {"DV on VideoInfo2 ignores the pair", Type(dvsd, mt::FORMAT_VideoInfo2, VideoInfo2(720, 576, 16, 9, 0, 400000)), true, "dvsd - DV Type 2", "720x576"},
        {"MPEG2 136", Type(mt::MEDIASUBTYPE_MPEG2_VIDEO, mt::FORMAT_MPEG2Video, VideoInfo2(720, 576, 16, 9, 0, 400000, 136)), true, "MPEG2 (16x9)", "720x405"},
        {"MPEG2 135", Type(mt::MEDIASUBTYPE_MPEG2_VIDEO, mt::FORMAT_MPEG2Video, VideoInfo2(720, 576, 16, 9, 0, 400000, 135)), false, "", ""},
        {"MPEG1 104", Type(mt::MEDIASUBTYPE_MPEG1Payload, mt::FORMAT_MPEGVideo, VideoInfo(352, 288, 24, 0, 400000, 104)), true, "MPEG1", "352x288"},
        {"MPEG1 103", Type(mt::MEDIASUBTYPE_MPEG1Payload, mt::FORMAT_MPEGVideo, VideoInfo(352, 288, 24, 0, 400000, 103)), false, "", ""},
        {"other pair", Type(avc1, mt::FORMAT_VideoInfo2, VideoInfo2(1000, 500, 221, 100, 0, 400000)), true, "avc1 (22x10)", "1000x452"},  // the exact pair, not 22x10
        {"no format", Type(avc1, mt::FORMAT_None, {}), false, "", ""},
    };
    for (const Case& c : cases) {
        TVideoData d;
        // The sentinel shows that a refused build leaves the record's texts as they were.
        d.FormatText = "untouched";
        EXPECT_EQ(BuildVideoData(c.type, d), c.valid) << c.what;
        EXPECT_EQ(d.Valid, c.valid) << c.what;
        if (c.valid) {
            EXPECT_EQ(d.FormatText, QString::fromLatin1(c.format)) << c.what;
            EXPECT_EQ(d.SizeText, QString::fromLatin1(c.size)) << c.what;
            EXPECT_DOUBLE_EQ(d.FrameRate, 25.0) << c.what;
        } else {
            EXPECT_EQ(d.FormatText, "untouched") << c.what;
        }
    }
}

TEST(VideoDescription, AspectRule)
{
    struct Case { int x, y; int kind; int rx, ry; const char* suffix; };
    // The expectations show kind 0 for 4:3, 1 for 16:9 (1920x1080 counts and stays unreduced), 2
    // for no aspect and 3 for anything else. A pair of kind 3 is divided by ten while both terms
    // are at least 100. So 221x100 stops at 22x10 after one step, and 1005x1000 becomes 100x100
    // and then 10x10.
    const Case cases[] = {
        {1920, 1080, 1, 1920, 1080, " (16x9)"},
        {4, 3, 0, 4, 3, " (4x3)"},
        {221, 100, 3, 22, 10, " (22x10)"},
        {1005, 990, 3, 100, 99, " (100x99)"},  // 100.5 -> 100: halves go to even
        {1015, 990, 3, 102, 99, " (102x99)"},  // 101.5 -> 102
        {1005, 1000, 3, 10, 10, " (10x10)"},   // divided while both stay >= 100
        {0, 0, 2, 0, 0, ""},
        {0, 5, 3, 0, 5, " (0x5)"},
    };
    for (const Case& c : cases) {
        TVideoData d;
        d.SubtypeName = "X";
        d.Width = 720;
        d.Height = 576;
        d.AspectX = c.x;
        d.AspectY = c.y;
        ApplyDescriptionRule(d);
        EXPECT_EQ(d.AspectKind, c.kind) << c.x << "x" << c.y;
        EXPECT_EQ(d.AspectX, c.rx) << c.x << "x" << c.y;
        EXPECT_EQ(d.AspectY, c.ry) << c.x << "x" << c.y;
        EXPECT_EQ(d.FormatText, "X" + QString::fromLatin1(c.suffix)) << c.x << "x" << c.y;
        // The rule builds texts only and leaves the frame rate alone.
        EXPECT_EQ(d.FrameRate, 0.0);
    }
    // A bottom-up frame without aspect keeps its negative height.
    TVideoData d;
    d.Width = 640;
    d.Height = -480;
    ApplyDescriptionRule(d);
    // Without an aspect, the size text is the stored width and height, sign included.
    EXPECT_EQ(d.SizeText, "640x-480");
}

TEST(VideoDescription, RecordTravelsInAMessageAsATypedCopy)
{
    TVideoData d;
    // 333667 units of 100 ns give 10^7/333667 = 29.97 fps.
    BuildVideoData(Type(FourCCGuid(MakeFourCC('a', 'v', 'c', '1')), mt::FORMAT_VideoInfo2,
                        VideoInfo2(1280, 720, 16, 9, 0, 333667)), d);
    const TVideoData sent = d;
    TVideoData back;
    bool typed = false, otherType = true;
    // The handler checks that a record comes back only as the type it was posted with. Asking for
    // TAudioData must give null.
    TMessageWindow w([&](TMessage& m) {
        if (const TVideoData* r = m.RecordAs<TVideoData>()) {
            back = *r;
            typed = true;
        }
        otherType = m.RecordAs<TAudioData>() != nullptr;
    });
    ASSERT_TRUE(PostMessage(w.Handle(), WM_ORV_VIDEOFORMAT, 0, 0, d));
    d = TVideoData{};  // the sender reuses its storage at once
    // Delivery happens only here, after the sender cleared its record. Equality with the snapshot
    // therefore shows that the message holds its own copy.
    QCoreApplication::sendPostedEvents(&w);
    ASSERT_TRUE(typed);
    EXPECT_FALSE(otherType);
    EXPECT_EQ(back, sent);
}

TEST(Mpeg2Header, SequenceHeader)
{
    struct Case { std::vector<uint8_t> bytes; bool ok; const char* size; int kind; };
    const Case cases[] = {
        // 720x576, aspect 3 (16:9), rate code 3
        {{0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x33}, true, "720x405", 1},
        // 720x480, aspect 2 (4:3), rate code 4
        {{0, 0, 1, 0xB3, 0x2D, 0x01, 0xE0, 0x24}, true, "720x540", 0},
        // aspect code 1 keeps the type's pair (none here)
        {{0, 0, 1, 0xB3, 0x16, 0x01, 0x20, 0x13}, true, "352x288", 2},
        {{0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x30}, false, "", 0},  // rate code 0
        {{0, 0, 1, 0xB3, 0x2D, 0x02, 0x40, 0x03}, false, "", 0},  // aspect code 0
        {{0, 0, 1, 0xB8, 0x2D, 0x02, 0x40, 0x33}, false, "", 0},  // GOP start code
        {{0, 0, 1, 0xB3, 0x2D, 0x02, 0x40}, false, "", 0},        // short
    };
    // The size text follows the aspect: 720x576 at 16:9 gives 720x405, and 720x480 at 4:3 gives
    // 720x540, because 720*3/4 = 540.
    for (const Case& c : cases) {
        TVideoData d;
        EXPECT_EQ(ReadMpeg2SequenceHeader(c.bytes.data(), c.bytes.size(), d), c.ok);
        if (c.ok) {
            EXPECT_EQ(d.SizeText, QString::fromLatin1(c.size));
            EXPECT_EQ(d.AspectKind, c.kind);
            EXPECT_TRUE(d.FormatText.startsWith("MPEG2"));
        }
    }
    TVideoData d;
    // A null buffer is refused whatever length is claimed.
    EXPECT_FALSE(ReadMpeg2SequenceHeader(nullptr, 100, d));
}

TEST(FlashVideoHeader, PictureSize)
{
    // 17-bit start code, 5-bit version, 8-bit temporal reference, 3-bit size code.
    struct Case { std::vector<uint8_t> bytes; bool ok; const char* size; };
    const Case cases[] = {
        {{0, 0, 0x80, 0x02, 0x80}, true, "320x240"},              // code 5
        {{0, 0, 0x80, 0x01, 0x00}, true, "352x288"},              // code 2
        {{0, 0, 0x80, 0x00, 0x64, 0x32, 0x00}, true, "200x100"},  // code 0: 8-bit sizes
        {{0, 0, 0x80, 0x00, 0x64}, false, ""},                    // code 0, short
        {{0, 0, 0x80, 0x03, 0x80}, false, ""},                    // code 7: reserved
        {{0, 0, 0x88, 0x02, 0x80}, false, ""},                    // version 2
        {{0, 1, 0x80, 0x02, 0x80}, false, ""},                    // no start code
    };
    // With size code 0 the two 8-bit sizes follow the code, so that header needs more than five
    // bytes.
    for (const Case& c : cases) {
        TVideoData d;
        EXPECT_EQ(ReadFlashVideoHeader(c.bytes.data(), c.bytes.size(), d), c.ok) << c.size;
        if (c.ok) {
            EXPECT_EQ(d.SizeText, QString::fromLatin1(c.size));
        }
    }
    TVideoData d;
    // As with the MPEG-2 reader, a null buffer is refused despite the length of 10.
    EXPECT_FALSE(ReadFlashVideoHeader(nullptr, 10, d));
}

TEST(WaveFormatTags, Table)
{
    // The table has 141 entries but only 140 distinct names. The scan covers every 16-bit tag and
    // counts an empty name as no entry. The two ISIAUDIO names differ only by a trailing space,
    // and the expectations pin that space.
    EXPECT_EQ(WaveFormatTagCount(), 141);
    QSet<QString> names;
    for (int tag = 0; tag <= 0xFFFF; ++tag)
        if (!WaveFormatTagName(uint16_t(tag)).isEmpty())
            names.insert(WaveFormatTagName(uint16_t(tag)));
    EXPECT_EQ(names.size(), 140);
    EXPECT_EQ(WaveFormatTagName(0x0001), "PCM");
    EXPECT_EQ(WaveFormatTagName(0x0088), "ISIAUDIO ");
    EXPECT_EQ(WaveFormatTagName(0x1401), "ISIAUDIO");
    EXPECT_EQ(WaveFormatTagName(0x0059), "LUCENT G.723");
    EXPECT_EQ(WaveFormatTagName(0x7A22), "GSM_AMR");
    EXPECT_EQ(WaveFormatTagName(0x0000), "");
    EXPECT_EQ(WaveFormatTagName(0x0043), "");
    EXPECT_EQ(WaveFormatTagName(0xFFFE), "");  // negative when read signed
}

TEST(AudioDescription, Texts)
{
    struct Case { TMediaType type; bool dv; const char* text; int bitrate; };
    // With tag 0 and the subtype cleared there is no codec name, so the text begins with the space
    // before the rate.
    TMediaType unnamed = Wave(0, 2, 48000, 16, 192000);
    unnamed.subtype = mt::GUID_NULL;
    // The bit rate is AvgBytesPerSec times 8, as in 16000*8 = 128000 for MP3. With dv set, 32000
    // Hz PCM is described as 12-bit and its rate recomputed as 32000*12*2 = 768000 instead of
    // 128000*8. At 48000 Hz it stays 16-bit.
    const Case cases[] = {
        {unnamed, false, " 48000 Hz 16 bits  1536 Kbit/s stéréo", 1536000},
        {Wave(1, 2, 48000, 16, 192000), false, "PCM 48000 Hz 16 bits  1536 Kbit/s stéréo", 1536000},
        {Wave(0x55, 1, 44100, 0, 16000), false, "MP3 44100 Hz 128 Kbit/s mono", 128000},
        {Wave(0xFF, 6, 48000, 0, 48000), false, "AAC 48000 Hz 384 Kbit/s 6 canaux", 384000},
        {Wave(0x2000, 0, 0, 0, 0), false, "AC3 0 canaux", 0},
        {Wave(0x50, 2, 48000, 0, 0), false, "MPEG Audio 48000 Hz stéréo", 0},
        {Wave(1, 2, 32000, 16, 128000), true, "PCM 32000 Hz 12 bits  768 Kbit/s stéréo", 768000},
        {Wave(1, 2, 48000, 16, 192000), true, "PCM 48000 Hz 16 bits  1536 Kbit/s stéréo", 1536000},
    };
    for (const Case& c : cases) {
        TAudioData a;
        ASSERT_TRUE(BuildAudioData(c.type, c.dv, a));
        EXPECT_EQ(a.Description, QString::fromUtf8(c.text));
        EXPECT_EQ(a.BitRate, c.bitrate) << c.text;
    }
    TAudioData a;
    a.Description = "kept";
    // A 17-byte block is under the wave header minimum, and a non-wave format type is refused.
    // Neither one touches the description.
    EXPECT_FALSE(BuildAudioData(Wave(1, 2, 48000, 16, 192000, 17), false, a));
    TMediaType notWave = Wave(1, 2, 48000, 16, 192000);
    notWave.formattype = mt::FORMAT_VideoInfo;
    EXPECT_FALSE(BuildAudioData(notWave, false, a));
    EXPECT_EQ(a.Description, "kept");
    TAudioData back;
    TMessageWindow w([&](TMessage& m) {
        if (const TAudioData* r = m.RecordAs<TAudioData>())
            back = *r;
    });
    // The record travels with kAudioFormatFirst as the first parameter and must arrive unchanged.
    ASSERT_TRUE(PostMessage(w.Handle(), WM_ORV_AUDIOFORMAT, kAudioFormatFirst, 0, a));
    QCoreApplication::sendPostedEvents(&w);
    EXPECT_EQ(back, a);
}

TEST(AudioDescription, SubtypeNames)
{
    // Without a tag the type has no format block, so the name comes from the subtype alone. With a
    // tag a wave block is built and its subtype is then replaced, so tag and subtype can disagree.
    auto named = [](const TGUID& sub, int tag = -1) {
        TMediaType t{mt::MEDIATYPE_Audio, sub, mt::GUID_NULL, {}};
        if (tag >= 0)
            t = Wave(uint16_t(tag), 2, 48000, 16, 0), t.subtype = sub;
        return AudioSubtypeName(t);
    };
    EXPECT_EQ(named(mt::MEDIASUBTYPE_MPEG2_AUDIO), "MPEG2");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_DOLBY_AC3), "DOLBY AC3");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_DVD_LPCM_AUDIO), "LPCM");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_MPEG1Packet), "MPEG1Packet");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_MPEG1Payload), "MPEG1Payload");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_MPEG1Audio), "MPEG1");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_PCM), "RGB");
    EXPECT_EQ(named(FourCCGuid(MakeFourCC('O', 'p', 'u', 's'))), "Opus");
    // A named tag takes precedence over the subtype. A tag missing from the table falls back to
    // the subtype's name.
    EXPECT_EQ(named(mt::MEDIASUBTYPE_DOLBY_AC3, 0x2000), "AC3");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_DOLBY_AC3, 0x0043), "DOLBY AC3");  // tag without name
    // The codec's whole name, never a cut one.
    EXPECT_EQ(named(mt::MEDIASUBTYPE_PCM, 0x0022), "DSPGROUP TRUESPEECH");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_PCM, 0x7A21), "AMR");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_PCM, 0x6771), "Vorbis");
    EXPECT_EQ(named(mt::MEDIASUBTYPE_PCM, 0x0163), "WMA Lossless");
    TMediaType video{mt::MEDIATYPE_Video, mt::MEDIASUBTYPE_PCM, mt::GUID_NULL, {}};
    // A video major type gets no audio name, even with an audio subtype.
    EXPECT_EQ(AudioSubtypeName(video), "");
}
