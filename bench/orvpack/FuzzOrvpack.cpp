// Fuzz driver for the parsers that read stream bytes: DV frames, MPEG-2 sequence
// headers, format blocks and the caps converter's byte paths; a libFuzzer target
// (CINELUNE_FUZZ with clang, run by scripts/fuzz). The first byte picks the parser.
#include "orvpack/uAudioData.h"
#include "orvpack/uCapsConverter.h"
#include "orvpack/uDVFrame.h"
#include "orvpack/uMpeg2Header.h"
#include "orvpack/uVideoData.h"

#include <gst/gst.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <vector>

namespace {

void FuzzDV(const uint8_t* data, size_t size)
{
    const TDVTexts texts;
    TDVframeData dv;
    TVideoData v;
    // The bytes as a (usually short) frame of their own, on an exact-size copy.
    std::vector<uint8_t> raw(data, data + size);
    AnalyseDVType1(raw.data(), raw.size(), texts, dv, v);
    AnalyseDVType2(raw.data(), raw.size(), texts, dv, v);
    // And tiled over every sequence of a whole frame, so the packs are reached.
    if (size > 0) {
        std::vector<uint8_t> frame(size % 2 ? kDVFrame625 : kDVFrame525);
        for (size_t s = 0; s < frame.size() / kDVSequenceSize; ++s)
            for (size_t i = 0; i < kDVSequenceSize; ++i)
                frame[s * kDVSequenceSize + i] = data[i % size];
        AnalyseDVType1(frame.data(), frame.size(), texts, dv, v);
        AnalyseDVType2(frame.data(), frame.size(), texts, dv, v);
    }
}

void FuzzFormatBlocks(const uint8_t* data, size_t size)
{
    const TGUID* formats[] = {&mt::FORMAT_VideoInfo, &mt::FORMAT_VideoInfo2, &mt::FORMAT_MPEGVideo,
                              &mt::FORMAT_MPEG2Video, &mt::FORMAT_WaveFormatEx, &mt::FORMAT_DvInfo};
    const uint8_t pick = size ? data[0] : 0;
    TMediaType t;
    t.majortype = pick & 0x80 ? mt::MEDIATYPE_Audio : mt::MEDIATYPE_Video;
    t.subtype = pick & 0x40 ? FourCCGuid(MakeFourCC('d', 'v', 's', 'd')) : mt::MEDIASUBTYPE_MPEG2_VIDEO;
    t.formattype = *formats[pick % 6];
    t.format = QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
    TVideoData v;
    BuildVideoData(t, v);
    TAudioData a;
    BuildAudioData(t, pick & 1, a);
    AudioSubtypeName(t);
    VideoSubtypeName(t);
}

void FuzzCaps(const uint8_t* data, size_t size)
{
    // The bytes as caps text...
    std::string text(reinterpret_cast<const char*>(data), size);
    if (GstCaps* caps = gst_caps_from_string(text.c_str())) {
        TMediaType t;
        if (MediaTypeFromCaps(caps, t)) {
            TVideoData v;
            BuildVideoData(t, v);
            TAudioData a;
            BuildAudioData(t, false, a);
        }
        gst_caps_unref(caps);
    }
    // ...and as codec_data of the types that read it.
    for (const char* name : {"video/mpeg", "audio/mpeg", "video/x-h264"}) {
        GstBuffer* buf = gst_buffer_new_allocate(nullptr, size, nullptr);
        if (size)
            gst_buffer_fill(buf, 0, data, size);
        GstCaps* caps = gst_caps_new_simple(name, "mpegversion", G_TYPE_INT, 2, "codec_data",
                                            GST_TYPE_BUFFER, buf, nullptr);
        gst_buffer_unref(buf);
        TMediaType t;
        MediaTypeFromCaps(caps, t);
        TVideoData v;
        BuildVideoData(t, v);
        gst_caps_unref(caps);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] { gst_init(nullptr, nullptr); return true; }();
    (void)ready;
    if (size == 0)
        return 0;
    const uint8_t* body = data + 1;
    const size_t n = size - 1;
    switch (data[0] % 4) {
    case 0: FuzzDV(body, n); break;
    case 1: {
        std::vector<uint8_t> copy(body, body + n);
        TVideoData v;
        ReadMpeg2SequenceHeader(copy.data(), copy.size(), v);
        break;
    }
    case 2: FuzzFormatBlocks(body, n); break;
    default: FuzzCaps(body, n); break;
    }
    return 0;
}


