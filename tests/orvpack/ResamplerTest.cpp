// The resampler on generated sines: exact channel mappings, the same output whatever
// the buffer sizes (no trace of the boundaries), the expected frequency, and no
// clicks through a real pipeline.
#include "AppSrcHarness.h"
#include "orvpack/uResampler.h"

#include <cmath>
#include <numbers>

using namespace orvtest;

namespace {

std::vector<int16_t> Sine(int rate, int channels, double freq, double seconds, double amp = 12000)
{
    // The frame count is truncated, not rounded. For example, 44100 Hz for 0.25 s gives 11025
    // frames, and 48000 Hz for 0.25 s gives 12000 frames.
    const size_t frames = size_t(rate * seconds);
    std::vector<int16_t> v(frames * size_t(channels));
    // Each sample depends only on the frame index i, so every channel of a frame holds the same
    // value. Because of this, averaging to mono or copying to stereo leaves the same sine.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            v[i * size_t(channels) + size_t(c)] =
                int16_t(std::lround(amp * std::sin(2 * std::numbers::pi * freq * double(i) / rate)));
    return v;
}

// Frequency from the rising zero crossings of one channel.
double Frequency(const std::vector<int16_t>& v, int channels, int rate)
{
    // Only channel 0 is read. Each rising crossing between a negative sample a and a non-negative
    // sample b is placed by linear interpolation. For example, a=-3 and b=1 put the crossing 0.75
    // of the way past frame i-1.
    std::vector<double> ups;
    for (size_t i = 1; i < v.size() / size_t(channels); ++i) {
        const int a = v[(i - 1) * size_t(channels)], b = v[i * size_t(channels)];
        if (a < 0 && b >= 0)
            ups.push_back(double(i - 1) + double(-a) / double(b - a));
    }
    // With fewer than two crossings there is no period to measure. Returning 0 makes the caller's
    // EXPECT_NEAR fail instead of dividing by zero.
    if (ups.size() < 2)
        return 0;
    // n crossings span n-1 periods. For example, 250 crossings across 11988 frames at 48000 Hz
    // give 48000*249/11988, about 997 Hz.
    return rate * double(ups.size() - 1) / (ups.back() - ups.front());
}

// Largest step between neighbouring samples of one channel.
int MaxStep(const std::vector<int16_t>& v, int channels, int channel)
{
    // The int16 samples are promoted to int before subtracting, so a step of up to 65535 fits.
    int m = 0;
    for (size_t i = 1; i < v.size() / size_t(channels); ++i)
        m = std::max(m, std::abs(v[i * size_t(channels) + size_t(channel)] -
                                 v[(i - 1) * size_t(channels) + size_t(channel)]));
    return m;
}

// The input is fed in chunks whose sizes cycle through the list, and the last chunk is clipped to
// the frames left. The single size in.size() (samples, not frames) therefore means one call with
// every frame. Each call gets room for MaxOutputFrames(n) frames, and only the w frames it reports
// are kept.
std::vector<int16_t> Convert(TLinearResampler& r, const std::vector<int16_t>& in, int inCh,
                         const std::vector<size_t>& chunks)
{
    std::vector<int16_t> out;
    size_t pos = 0, k = 0;
    const size_t frames = in.size() / size_t(inCh);
    while (pos < frames) {
        const size_t n = std::min(chunks[k++ % chunks.size()], frames - pos);
        std::vector<int16_t> buf(r.MaxOutputFrames(n) * size_t(r.OutChannels()));
        const size_t w = r.Process(in.data() + pos * size_t(inCh), n, buf.data(), r.MaxOutputFrames(n));
        // w counts frames, so it is multiplied by the output channel count to get samples.
        out.insert(out.end(), buf.begin(), buf.begin() + std::ptrdiff_t(w * size_t(r.OutChannels())));
        pos += n;
    }
    return out;
}

struct Conversion { int inRate, inCh, outRate, outCh; };

// The six conversions go both up and down in rate and include mono-to-stereo, stereo-to-mono and
// equal channel counts. Both the chunking test and the pipeline suite use them.
const Conversion kConversions[] = {
    {48000, 1, 44100, 2}, {44100, 2, 48000, 1}, {48000, 2, 32000, 2},
    {32000, 1, 48000, 1}, {44100, 2, 32000, 1}, {32000, 2, 44100, 2},
};

} // namespace

TEST(LinearResampler, ChannelMappings)
{
    TLinearResampler r;
    int16_t out[8] = {};
    // Same rate: output frame i is input frame i.
    ASSERT_TRUE(r.Configure(8000, 2, 8000, 1));
    // The frames are (3,-4), (-3,-4), (100,200) and (0,0). The third averages to 300/2 = 150. At
    // an equal rate, 4 input frames are expected to give 3 output frames.
    const int16_t stereo[] = {3, -4, -3, -4, 100, 200, 0, 0};
    EXPECT_EQ(r.Process(stereo, 4, out, 8), 3u);
    EXPECT_EQ(out[0], 0);    // (3 - 4) / 2 toward zero
    EXPECT_EQ(out[1], -3);   // -7 / 2 toward zero
    EXPECT_EQ(out[2], 150);
    ASSERT_TRUE(r.Configure(8000, 1, 8000, 2));
    const int16_t mono[] = {7, -9, 5};
    EXPECT_EQ(r.Process(mono, 3, out, 8), 2u);
    EXPECT_EQ(out[0], 7);
    EXPECT_EQ(out[1], 7);
    EXPECT_EQ(out[2], -9);
    EXPECT_EQ(out[3], -9);
    // Halfway between two input frames, rounded to the nearest integer.
    ASSERT_TRUE(r.Configure(1, 1, 2, 1));
    const int16_t ramp[] = {0, 3, 10};
    EXPECT_EQ(r.Process(ramp, 3, out, 8), 4u);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[1], 2);  // 1.5 rounds away from zero
    EXPECT_EQ(out[2], 3);
    EXPECT_EQ(out[3], 7);  // 6.5
    // A zero rate and three channels are both expected to be refused. An empty call is expected to
    // write nothing.
    EXPECT_FALSE(r.Configure(0, 1, 44100, 2));
    EXPECT_FALSE(r.Configure(44100, 3, 44100, 2));
    EXPECT_EQ(r.Process(nullptr, 0, out, 8), 0u);
}

// Feeding the whole input at once and feeding it in odd chunks must give identical samples. This
// only holds if the interpolation state carries across calls.
TEST(LinearResampler, BufferBoundariesLeaveNoTrace)
{
    for (const Conversion& c : kConversions) {
        const auto in = Sine(c.inRate, c.inCh, 997, 0.25);
        TLinearResampler whole, pieces;
        ASSERT_TRUE(whole.Configure(c.inRate, c.inCh, c.outRate, c.outCh));
        ASSERT_TRUE(pieces.Configure(c.inRate, c.inCh, c.outRate, c.outCh));
        const auto a = Convert(whole, in, c.inCh, {in.size()});
        const auto b = Convert(pieces, in, c.inCh, {1, 441, 7, 1024, 2, 333});
        EXPECT_EQ(a, b) << c.inRate << "->" << c.outRate;
        // For example, 12000 frames from 48000 Hz to 44100 Hz expect 11025 frames, within 2.
        const double expected = double(in.size() / size_t(c.inCh)) * c.outRate / c.inRate;
        EXPECT_NEAR(double(a.size() / size_t(c.outCh)), expected, 2.0);
        EXPECT_NEAR(Frequency(a, c.outCh, c.outRate), 997, 997 * 0.005) << c.inRate << "->" << c.outRate;
    }
}

class ResamplerPipeline : public ::testing::TestWithParam<Conversion> {};

TEST_P(ResamplerPipeline, SineKeepsItsFrequencyWithoutClicks)
{
    const Conversion c = GetParam();
    // audiotestsrc at volume 0.3 peaks at 0.3 of S16 full scale, so amp matches the tone fed in.
    const double freq = 1000, amp = 0.3 * 32767;
    Pipeline p = Parse(QString("audiotestsrc wave=sine freq=%1 volume=0.3 samplesperbuffer=441 num-buffers=40 ! "
                               "audio/x-raw, format=S16LE, rate=%2, channels=%3 ! orvresampler ! "
                               "audio/x-raw, rate=%4, channels=%5 ! appsink name=sink sync=false")
                           .arg(freq).arg(c.inRate).arg(c.inCh).arg(c.outRate).arg(c.outCh));
    ASSERT_TRUE(p);
    std::vector<int16_t> out;
    int rate = 0, channels = 0;
    GstAppSink* sink = GST_APP_SINK(Child(p.get(), "sink"));
    gst_element_set_state(p.get(), GST_STATE_PLAYING);
    // Pulling returns null at end of stream. rate and channels are overwritten by every sample's
    // caps, so the checks below see the last caps.
    while (GstSample* s = gst_app_sink_pull_sample(sink)) {
        GstStructure* st = gst_caps_get_structure(gst_sample_get_caps(s), 0);
        gst_structure_get_int(st, "rate", &rate);
        gst_structure_get_int(st, "channels", &channels);
        GstBuffer* b = gst_sample_get_buffer(s);
        // S16 samples are two bytes each.
        const size_t n = gst_buffer_get_size(b) / 2;
        const size_t at = out.size();
        out.resize(at + n);
        gst_buffer_extract(b, 0, out.data() + at, n * 2);
        gst_sample_unref(s);
    }
    gst_element_set_state(p.get(), GST_STATE_NULL);
    ASSERT_EQ(rate, c.outRate);
    ASSERT_EQ(channels, c.outCh);
    const double inFrames = 441.0 * 40;
    // The input is 40 buffers of 441 frames at the input rate. The tolerance allows one frame per
    // buffer plus 2.
    EXPECT_NEAR(double(out.size() / size_t(channels)), inFrames * c.outRate / c.inRate, 40 + 2.0);
    EXPECT_NEAR(Frequency(out, channels, rate), freq, freq * 0.005);
    // A sine's steepest step is 2 pi f A / rate; a click at a boundary would be far larger.
    const double slope = 2 * std::numbers::pi * freq * amp / rate;
    for (int ch = 0; ch < channels; ++ch)
        EXPECT_LE(MaxStep(out, channels, ch), slope * 1.02 + 2) << "channel " << ch;
}

INSTANTIATE_TEST_SUITE_P(Rates, ResamplerPipeline, ::testing::ValuesIn(kConversions),
                         [](const auto& info) {
                             const Conversion& c = info.param;
                             return QString("r%1c%2_to_r%3c%4").arg(c.inRate).arg(c.inCh).arg(c.outRate).arg(c.outCh).toStdString();
                         });
