// Per-sample cost of the observers' work: DV analysis of a whole frame, the
// description of a media type, and 16-bit PCM resampling.
#include "orvpack/uDVFrame.h"
#include "orvpack/uResampler.h"
#include "orvpack/uVideoData.h"

#include <benchmark/benchmark.h>
#include <vector>

static void BM_DVType2(benchmark::State& state)
{
    // A kDVFrame625-sized frame of 0xFF bytes in which byte 3 of each of the first 12 sequences is
    // set to 0xBF; texts, dv and v are built once, so each iteration times only the analysis.
    std::vector<uint8_t> frame(kDVFrame625, 0xFF);
    for (size_t s = 0; s < 12; ++s)
        frame[s * kDVSequenceSize + 3] = 0xBF;
    const TDVTexts texts;
    TDVframeData dv;
    TVideoData v;
    for (auto _ : state) {
        AnalyseDVType2(frame.data(), frame.size(), texts, dv, v);
        benchmark::DoNotOptimize(dv);
    }
}
BENCHMARK(BM_DVType2);

static void BM_BuildVideoData(benchmark::State& state)
{
    // A video type with an avc1 FourCC subtype and a zeroed VideoInfo2 block, whose picture aspect
    // fields then get 16 and 9 as 4-byte values.
    TMediaType t{mt::MEDIATYPE_Video, FourCCGuid(MakeFourCC('a', 'v', 'c', '1')), mt::FORMAT_VideoInfo2,
                 QByteArray(fb::VIH2_Size, '\0')};
    WriteLE(t.format, fb::VIH2_PictAspectRatioX, 4, 16);
    WriteLE(t.format, fb::VIH2_PictAspectRatioY, 4, 9);
    TVideoData d;
    for (auto _ : state) {
        BuildVideoData(t, d);
        benchmark::DoNotOptimize(d);
    }
}
BENCHMARK(BM_BuildVideoData);

static void BM_Resample48kTo44k1Stereo(benchmark::State& state)
{
    TLinearResampler r;
    r.Configure(48000, 2, 44100, 2);
    // 4800 stereo frames in, 0.1 s at 48 kHz; out holds MaxOutputFrames(4800) frames, and Process
    // is given that capacity in frames as out.size() / 2.
    std::vector<int16_t> in(4800 * 2, 1000), out(r.MaxOutputFrames(4800) * 2);
    for (auto _ : state) {
        benchmark::DoNotOptimize(r.Process(in.data(), 4800, out.data(), out.size() / 2));
    }
    state.SetItemsProcessed(state.iterations() * 4800);
}
BENCHMARK(BM_Resample48kTo44k1Stereo);

BENCHMARK_MAIN();
