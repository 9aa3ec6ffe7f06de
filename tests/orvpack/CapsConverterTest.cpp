// Caps as GStreamer's demuxers and parsers produce them, turned into media types and
// described by the same rules as any other media type.
#include "QtPrint.h"
#include "orvpack/uAudioData.h"
#include "orvpack/uCapsConverter.h"
#include "orvpack/uVideoData.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

namespace {

// Parses a caps string and converts it, failing the check with the string attached when either
// step fails. On a parse failure it returns a default media type, so the caller's own expectations
// fail as well.
TMediaType FromString(const char* text)
{
    GstCaps* caps = gst_caps_from_string(text);
    EXPECT_NE(caps, nullptr) << text;
    TMediaType t;
    if (caps) {
        EXPECT_TRUE(MediaTypeFromCaps(caps, t)) << text;
        // gst_caps_from_string hands back a new reference, so it is released here after the
        // conversion.
        gst_caps_unref(caps);
    }
    return t;
}

} // namespace

TEST(CapsConverter, VideoDescriptions)
{
    // Each case pairs caps with the expected format text, size text and frame rate. The expected
    // size is the width with a height taken from the display aspect: 720x576 at pixel aspect 64/45
    // gives 720*64 : 576*45 = 16:9, and a height of 720*9/16 = 405.
    struct Case { const char* caps; const char* format; const char* size; double fps; };
    // 640x426 reduces to 320x213, which is divided by ten to 32x21; 640x428 reduces to 160x107,
    // giving 16x10.7, rounded to 16x11. 852x480 reduces to 71x40, which is already under 100 and
    // stays as it is.
    const Case cases[] = {
        {"video/x-h264, stream-format=avc, alignment=au, width=1920, height=1080, framerate=25/1, pixel-aspect-ratio=1/1",
         "avc1 (16x9)", "1920x1080", 25},
        {"video/x-h264, stream-format=byte-stream, width=640, height=480, framerate=30000/1001, pixel-aspect-ratio=1/1",
         "H264 (4x3)", "640x480", 29.97},
        {"video/x-h264, stream-format=avc, width=720, height=576, framerate=25/1, pixel-aspect-ratio=64/45",
         "avc1 (16x9)", "720x405", 25},
        {"video/x-h265, stream-format=hvc1, width=3840, height=2160, framerate=50/1, pixel-aspect-ratio=1/1",
         "hvc1 (16x9)", "3840x2160", 50},
        {"video/x-h265, stream-format=byte-stream, width=852, height=480, framerate=24/1, pixel-aspect-ratio=1/1",
         "HEVC (71x40)", "852x480", 24},
        // Odd sizes keep their exact height: the reduced pair only names the aspect.
        {"video/x-h264, stream-format=avc, width=640, height=426, framerate=25/1, pixel-aspect-ratio=1/1",
         "avc1 (32x21)", "640x426", 25},
        {"video/x-h264, stream-format=avc, width=640, height=428, framerate=25/1, pixel-aspect-ratio=1/1",
         "avc1 (16x11)", "640x428", 25},
        // No pixel aspect ratio: no aspect information.
        {"video/x-h264, stream-format=avc, width=1280, height=720, framerate=25/1", "avc1", "1280x720", 25},
        {"video/mpeg, mpegversion=2, systemstream=false, width=720, height=576, framerate=25/1, pixel-aspect-ratio=16/15",
         "MPEG2 (4x3)", "720x540", 25},
        // Size and aspect from the sequence header in codec_data.
        {"video/mpeg, mpegversion=2, systemstream=false, framerate=25/1, codec_data=(buffer)000001b32d024033ffffe018",
         "MPEG2 (16x9)", "720x405", 25},
        {"video/mpeg, mpegversion=1, systemstream=false, width=352, height=288, framerate=25/1", "MPEG1", "352x288", 25},
        {"video/mpeg, mpegversion=4, systemstream=false, width=320, height=240, framerate=15/1, pixel-aspect-ratio=1/1",
         "MP4V (4x3)", "320x240", 15},
        {"video/x-dv, systemstream=false, width=720, height=576, framerate=25/1, pixel-aspect-ratio=64/45",
         "dvsd - DV Type 2", "720x576", 25},
        {"image/jpeg, width=640, height=480, framerate=10/1", "MJPG", "640x480", 10},
        {"video/x-raw, format=I420, width=320, height=240, framerate=25/1", "I420", "320x240", 25},
        {"video/x-raw, format=BGRx, width=320, height=240, framerate=25/1", "RGB32", "320x240", 25},
        {"video/x-vp9, width=640, height=360, framerate=25/1, pixel-aspect-ratio=1/1", "VP90 (16x9)", "640x360", 25},
        {"video/x-wmv, wmvversion=3, format=WVC1, width=640, height=360, framerate=25/1", "WVC1", "640x360", 25},
        // Caps without fields still give a (hollow) description.
        {"video/x-h264", "H264", "0x0", 0},
        {"video/mpeg", "MPEG1", "0x0", 0},
        {"video/x-somethingnew, width=2, height=2", "SOME", "2x2", 0},
    };
    // Every case must convert to the video major type and must build. ASSERT stops at the first
    // caps that fails to build, because the later checks would read an unfilled record.
    for (const Case& c : cases) {
        const TMediaType t = FromString(c.caps);
        EXPECT_EQ(t.majortype, mt::MEDIATYPE_Video) << c.caps;
        TVideoData d;
        ASSERT_TRUE(BuildVideoData(t, d)) << c.caps;
        EXPECT_EQ(d.FormatText, QString::fromLatin1(c.format)) << c.caps;
        EXPECT_EQ(d.SizeText, QString::fromLatin1(c.size)) << c.caps;
        // The 0.01 tolerance covers rates such as 30000/1001, which is 29.97002.
        EXPECT_NEAR(d.FrameRate, c.fps, 0.01) << c.caps;
    }
}

TEST(CapsConverter, RawVideoBitCount)
{
    // The expected value is the average number of bits per pixel. I420 has 8 luma bits plus
    // quarter-size U and V planes of 2 bits each, so 12; YUY2 shares chroma between pixel pairs,
    // so 16.
    struct Case { const char* caps; int bits; };
    const Case cases[] = {
        {"video/x-raw, format=I420, width=16, height=16", 12},
        {"video/x-raw, format=YUY2, width=16, height=16", 16},
        {"video/x-raw, format=BGR, width=16, height=16", 24},
        {"video/x-raw, format=BGRA, width=16, height=16", 32},
    };
    for (const Case& c : cases) {
        TVideoData d;
        ASSERT_TRUE(BuildVideoData(FromString(c.caps), d));
        EXPECT_EQ(d.BitCount, c.bits) << c.caps;
    }
}

TEST(CapsConverter, AudioDescriptions)
{
    struct Case { const char* caps; const char* text; };
    // PCM bit rates are rate times bits times channels: 48000*16*2 = 1536000, shown as 1536
    // Kbit/s, and 44100*32*1 = 1411200, shown as 1411. Compressed formats show a rate only when
    // the caps carry one, as with MP3's bitrate=128000. Caps with no rate or channels still
    // describe, ending in 0 canaux.
    const Case cases[] = {
        {"audio/x-raw, format=S16LE, layout=interleaved, rate=48000, channels=2",
         "PCM 48000 Hz 16 bits  1536 Kbit/s stéréo"},
        {"audio/x-raw, format=F32LE, layout=interleaved, rate=44100, channels=1",
         "PCM flottant 44100 Hz 32 bits  1411 Kbit/s mono"},
        {"audio/mpeg, mpegversion=1, layer=3, rate=44100, channels=2, bitrate=128000",
         "MP3 44100 Hz 128 Kbit/s stéréo"},
        {"audio/mpeg, mpegversion=1, layer=2, rate=48000, channels=2", "MPEG Audio 48000 Hz stéréo"},
        {"audio/mpeg, mpegversion=4, stream-format=raw, rate=48000, channels=1, codec_data=(buffer)1188",
         "AAC 48000 Hz mono"},
        {"audio/x-ac3, rate=48000, channels=6", "AC3 48000 Hz 6 canaux"},
        {"audio/x-dts, rate=48000, channels=6", "DTS 48000 Hz 6 canaux"},
        {"audio/x-vorbis, rate=44100, channels=2", "Vorbis 44100 Hz stéréo"},
        {"audio/AMR, rate=8000, channels=1", "AMR 8000 Hz mono"},
        {"audio/AMR-WB, rate=16000, channels=1", "AMR-WB 16000 Hz mono"},
        {"audio/x-gsm, rate=8000, channels=1", "GSM 6.10 8000 Hz mono"},
        {"audio/x-mulaw, rate=8000, channels=1", "µ-law 8000 Hz mono"},
        {"audio/x-wma, wmaversion=3, rate=44100, channels=2", "WMA Pro 44100 Hz stéréo"},
        {"audio/x-true-hd, rate=48000, channels=6", "TrueHD 48000 Hz 6 canaux"},
        {"audio/x-speex, rate=16000, channels=1", "Speex 16000 Hz mono"},
        {"audio/x-eac3, rate=48000, channels=6", "E-AC3 48000 Hz 6 canaux"},
        {"audio/x-opus, rate=48000, channels=2", "Opus 48000 Hz stéréo"},
        {"audio/x-wma, wmaversion=2, rate=44100, channels=2", "WMA 44100 Hz stéréo"},
        {"audio/x-alaw, rate=8000, channels=1", "A-law 8000 Hz mono"},
        {"audio/x-private1-lpcm", "LPCM 0 canaux"},
        {"audio/mpeg", "MP3 0 canaux"},
    };
    for (const Case& c : cases) {
        const TMediaType t = FromString(c.caps);
        EXPECT_EQ(t.majortype, mt::MEDIATYPE_Audio) << c.caps;
        TAudioData a;
        ASSERT_TRUE(BuildAudioData(t, false, a)) << c.caps;
        EXPECT_EQ(a.Description, QString::fromUtf8(c.text)) << c.caps;
    }
    // AAC's codec_data travels as the WAVEFORMATEX extra bytes.
    const TMediaType aac = FromString("audio/mpeg, mpegversion=4, rate=48000, channels=1, codec_data=(buffer)1188");
    // The two-byte codec_data is appended after the fixed wave header, so the block grows by two
    // and cbSize holds that count.
    EXPECT_EQ(aac.format.size(), fb::WFX_Size + 2);
    EXPECT_EQ(ReadU16(aac.format, fb::WFX_cbSize), 2);
}

TEST(CapsConverter, MajorTypesAndRefusals)
{
    // Caps other than audio or video map to their own major types. DV marked as a system stream
    // becomes interleaved with the DV info format instead of video.
    EXPECT_EQ(FromString("text/x-raw, format=utf8").majortype, mt::MEDIATYPE_Subtitle);
    EXPECT_EQ(FromString("subpicture/x-dvd").majortype, mt::MEDIATYPE_Subtitle);
    EXPECT_EQ(FromString("application/x-id3").majortype, mt::MEDIATYPE_Stream);
    const TMediaType dv = FromString("video/x-dv, systemstream=true");
    EXPECT_EQ(dv.majortype, mt::MEDIATYPE_Interleaved);
    EXPECT_EQ(dv.formattype, mt::FORMAT_DvInfo);

    TMediaType t;
    // A null pointer, ANY caps and EMPTY caps each have no concrete format to read, and each must
    // be refused.
    EXPECT_FALSE(MediaTypeFromCaps(nullptr, t));
    GstCaps* any = gst_caps_new_any();
    GstCaps* empty = gst_caps_new_empty();
    EXPECT_FALSE(MediaTypeFromCaps(any, t));
    EXPECT_FALSE(MediaTypeFromCaps(empty, t));
    // Both constructors return owned references, which are released here.
    gst_caps_unref(any);
    gst_caps_unref(empty);

    // Fields of the wrong type or out of range are ignored, not trusted.
    TVideoData d;
    // Each unusable field is expected to fall back to empty. A string width and a negative height
    // leave 0x0, a zero framerate numerator gives 0 fps, a zero pixel-aspect numerator gives no
    // aspect, and string codec_data is not read.
    ASSERT_TRUE(BuildVideoData(FromString("video/x-h264, width=(string)big, height=-5, framerate=0/1, "
                                          "pixel-aspect-ratio=0/1, codec_data=(string)x"), d));
    EXPECT_EQ(d.SizeText, "0x0");
    EXPECT_EQ(d.FrameRate, 0.0);
    // Codec data holding only the four start-code bytes is too short for a sequence header, so the
    // size stays 0x0.
    ASSERT_TRUE(BuildVideoData(FromString("video/mpeg, mpegversion=2, codec_data=(buffer)000001b3"), d));
    EXPECT_EQ(d.SizeText, "0x0");
}

TEST(CapsConverter, PictureAspect)
{
    // The expected pair is width times the numerator against height times the denominator,
    // reduced: 720*16 : 576*15 = 11520:8640 = 4:3, and 1440*4 : 1080*3 = 5760:3240 = 16:9.
    int32_t x = 0, y = 0;
    PictureAspect(720, 576, 16, 15, x, y);
    EXPECT_EQ(x, 4);
    EXPECT_EQ(y, 3);
    PictureAspect(1440, 1080, 4, 3, x, y);
    EXPECT_EQ(x, 16);
    EXPECT_EQ(y, 9);
    // Out of range of the 32-bit pair: scaled down, never negative.
    PictureAspect(0x7FFFFFFF, 0x7FFFFFFD, 3, 1, x, y);
    EXPECT_GT(x, 0);
    EXPECT_GT(y, 0);
    // With one side this much larger than the other, a scaled pair can lose its smaller term
    // entirely, which is why zero is allowed here.
    PictureAspect(0x7FFFFFFF, 3, 0x7FFFFFFF, 1, x, y);
    EXPECT_GE(x, 0);
    EXPECT_GE(y, 0);
    // A zero numerator means no aspect, reported as 0:0.
    PictureAspect(720, 576, 0, 1, x, y);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}
