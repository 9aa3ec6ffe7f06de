// The audio manager: the volume scale and its curve, mute, steps and clamping, the
// format reports, and a real tone measured at the end of the real audio chain.
#include "LogCapture.h"
#include "OrvTestUtil.h"
#include "orvpack/uAudioMan.h"
#include "orvview/uAudioView.h"
#include "platform/uMessageIds.h"
#include "test_graph_fixture.h"

#include <QSignalSpy>
#include <QSlider>
#include <cmath>

namespace {

TEST(AudioVolume, CurveInHundredthsOfDecibel)
{
    // The cases show that volumes below 0 or above 10000 are expected to give the same result as 0
    // or 10000.
    const struct {
        int volume, db;
    } cases[] = {{0, -10000}, {1000, -2499}, {5000, -752}, {10000, 0}, {-5, -10000}, {20000, 0}};
    for (const auto& c : cases)
        EXPECT_EQ(VolumeToHundredthsDb(c.volume), c.db) << c.volume;
    // -10000 is expected to give an exact gain of 0, which is true silence.
    EXPECT_EQ(HundredthsDbToGain(-10000), 0.0);
    EXPECT_DOUBLE_EQ(HundredthsDbToGain(0), 1.0);
    // -2000 hundredths is -20 dB, an amplitude ratio of 10^(-2000/2000) = 0.1.
    EXPECT_NEAR(HundredthsDbToGain(-2000), 0.1, 1e-12);
}

// The end of the chain for the tests: 32-bit float mono samples into a fake sink whose
// buffers are measured.
struct TMeter {
    // This bin is handed to TAudioMan as its output. Its capsfilter forces mono F32 so that
    // OnBuffer can read plain floats.
    GstElement* bin = nullptr;
    double sumSquares = 0;
    qint64 samples = 0;

    TMeter()
    {
        EXPECT_TRUE(EnsureGstInit());
        // TRUE ghosts the unlinked capsfilter sink pad, so the bin can be linked as one element.
        bin = gst_parse_bin_from_description(
            "capsfilter caps=audio/x-raw,format=F32LE,channels=1 ! fakesink name=meter sync=false signal-handoffs=true",
            TRUE, nullptr);
        // gst_bin_get_by_name returns a reference. It is dropped once the handler is connected,
        // and the bin keeps the sink alive.
        GstElement* sink = gst_bin_get_by_name(GST_BIN(bin), "meter");
        g_signal_connect(sink, "handoff", G_CALLBACK(&TMeter::OnBuffer), this);
        gst_object_unref(sink);
    }
    // This runs on the streaming thread for each buffer. It adds the square of every float and
    // counts the samples, so Rms needs no timing.
    static void OnBuffer(GstElement*, GstBuffer* buffer, GstPad*, gpointer self)
    {
        auto* m = static_cast<TMeter*>(self);
        GstMapInfo map;
        if (!gst_buffer_map(buffer, &map, GST_MAP_READ))
            return;
        const auto* f = reinterpret_cast<const float*>(map.data);
        for (gsize i = 0; i < map.size / sizeof(float); ++i) {
            m->sumSquares += double(f[i]) * f[i];
            ++m->samples;
        }
        gst_buffer_unmap(buffer, &map);
    }
    // It returns -1 when nothing arrived, which tells a dead chain apart from measured silence
    // (0).
    double Rms() const { return samples ? std::sqrt(sumSquares / double(samples)) : -1; }
};

// A 1 kHz tone of amplitude 0.5 through the manager's output chain; the RMS measured.
double MeasureTone(TAudioMan& man, TMeter& meter)
{
    // The accumulators are reset so each measurement covers only its own tone.
    meter.sumSquares = 0;
    meter.samples = 0;
    GstElement* pipeline = gst_pipeline_new(nullptr);
    GstElement* src = gst_element_factory_make("audiotestsrc", nullptr);
    // The tone is 20 buffers of 4800 samples at amplitude 0.5.
    g_object_set(src, "freq", 1000.0, "volume", 0.5, "num-buffers", 20, "samplesperbuffer", 4800, nullptr);
    GstElement* out = man.Renderer()->Renderer();
    gst_bin_add_many(GST_BIN(pipeline), src, GST_ELEMENT(gst_object_ref(out)), nullptr);
    EXPECT_TRUE(gst_element_link(src, out));
    gst_element_set_state(pipeline, GST_STATE_PLAYING);
    GstBus* bus = gst_element_get_bus(pipeline);
    // This waits up to 10 s. A timeout or an error fails the EXPECT below.
    GstMessage* msg = gst_bus_timed_pop_filtered(bus, 10 * GST_SECOND, GstMessageType(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
    EXPECT_TRUE(msg && GST_MESSAGE_TYPE(msg) == GST_MESSAGE_EOS);
    if (msg)
        gst_message_unref(msg);
    gst_object_unref(bus);
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_bin_remove(GST_BIN(pipeline), out);
    gst_object_unref(pipeline);
    return meter.Rms();
}

struct AudioMan : ::testing::Test {
    TMeter meter;
    TAudioMan man{nullptr, meter.bin};
    void SetUp() override { man.CreateDesignActions(); }
};

TEST_F(AudioMan, MeasuredLevelFollowsTheCurve)
{
    man.SetVolume(10000);
    const double full = MeasureTone(man, meter);
    // A sine of amplitude 0.5 has an RMS of 0.5/√2, about 0.354, at full volume.
    ASSERT_NEAR(full, 0.5 / std::sqrt(2.0), 0.01);
    for (int v : {7000, 5000, 1000, 100}) {
        man.SetVolume(v);
        const double rms = MeasureTone(man, meter);
        ASSERT_GT(rms, 0) << v;
        // The ratio to the full-volume RMS is expressed in hundredths of dB, 2000·log10. It is
        // compared with the curve within 2 hundredths.
        const double measuredDb = 2000.0 * std::log10(rms / full);
        EXPECT_NEAR(measuredDb, VolumeToHundredthsDb(v), 2.0) << v;
    }
    man.SetVolume(0);
    // Volume 0 maps to a gain of exactly 0, so an exact equality is expected.
    EXPECT_EQ(MeasureTone(man, meter), 0.0);
}

TEST_F(AudioMan, MuteSilencesAndKeepsTheVolume)
{
    // The volume is set through the action rather than through SetVolume, so the action path is
    // covered too.
    man.iaVolume->SetValue(5000);
    const double before = MeasureTone(man, meter);
    man.caMute->SetChecked(true);
    EXPECT_EQ(man.Volume(), 5000);
    // Muting sends the floor value to the renderer while Volume() keeps 5000.
    EXPECT_EQ(man.RendererVolume(), -10000);
    EXPECT_EQ(MeasureTone(man, meter), 0.0);
    man.caMute->SetChecked(false);
    // Unmuting restores -752, the curve value for 5000 in the first test.
    EXPECT_EQ(man.RendererVolume(), -752);
    EXPECT_NEAR(MeasureTone(man, meter), before, 1e-6);
}

TEST_F(AudioMan, StepsAndClamping)
{
    // Each case starts from a volume and runs the increase or decrease action through a member
    // pointer. A step is 1000, clamped to 0..10000, so 9500 goes up to 10000 and 500 goes down to
    // 0.
    const struct {
        int start;
        TNopeAction* TAudioMan::*action;
        int expected;
    } steps[] = {{9500, &TAudioMan::naIncVolume, 10000}, {500, &TAudioMan::naDecVolume, 0},
                 {5000, &TAudioMan::naIncVolume, 6000}, {5000, &TAudioMan::naDecVolume, 4000}};
    for (const auto& s : steps) {
        man.SetVolume(s.start);
        (man.*s.action)->Execute();
        EXPECT_EQ(man.Volume(), s.expected) << s.start;
        EXPECT_EQ(man.iaVolume->Value(), s.expected);
    }
    // Out-of-range values set on the action are clamped as well.
    man.iaVolume->SetValue(-5);
    EXPECT_EQ(man.Volume(), 0);
    man.iaVolume->SetValue(20000);
    EXPECT_EQ(man.Volume(), 10000);
}

TEST_F(AudioMan, BoundControlsFollowTheVolume)
{
    QSlider slider;
    int gaugeMin = -1, gaugeMax = -1, gaugeAlert = -1, gaugeProgress = -1, notified = -1;
    bool gaugeMuted = true;
    QWidget gauge;
    TAudioView view(&man);
    // The three callbacks record the range and alert level, the progress, and the mute state that
    // the view pushes to the gauge.
    view.SetAudioGauge({&gauge, [&](int a, int b, int c) { gaugeMin = a, gaugeMax = b, gaugeAlert = c; },
                       [&](int p) { gaugeProgress = p; }, [&](bool m) { gaugeMuted = m; }});
    view.SetAudioSlider(&slider);
    man.OnVolume = [&](int v) { notified = v; };
    EXPECT_EQ(gaugeMin, 0);
    EXPECT_EQ(gaugeMax, 10000);
    // The alert level sits above the maximum volume.
    EXPECT_EQ(gaugeAlert, 11000);
    EXPECT_EQ(slider.maximum(), 10000);
    man.SetVolume(3000);
    EXPECT_EQ(gaugeProgress, 3000);
    EXPECT_EQ(slider.value(), 3000);
    EXPECT_EQ(notified, 3000);
    EXPECT_FALSE(gaugeMuted);
    man.caMute->SetChecked(true);
    EXPECT_EQ(gaugeProgress, 3000);  // the gauge keeps showing the volume while muted
    EXPECT_TRUE(gaugeMuted);         // and says the sound is off
    // Moving the slider must flow back into the manager.
    slider.setValue(8000);
    EXPECT_EQ(man.Volume(), 8000);
}

TEST_F(AudioMan, ActionsOfTheTable)
{
    EXPECT_EQ(man.caMute->ScriptName, "Mute");
    EXPECT_EQ(man.caMute->TrueCaption(), "Remettre le son");
    EXPECT_EQ(man.caMute->FalseCaption(), "Couper le Son");
    EXPECT_EQ(man.caMute->shortcut(), QKeySequence("Ctrl+M"));
    EXPECT_EQ(man.naIncVolume->shortcut(), QKeySequence(Qt::Key_Plus));
    EXPECT_EQ(man.naDecVolume->shortcut(), QKeySequence(Qt::Key_Minus));
    EXPECT_EQ(man.naNextDecoderAudio->shortcut(), QKeySequence("Ctrl+F9"));
    EXPECT_EQ(man.iaVolume->DefaultValue(), 5000);
    EXPECT_TRUE(man.iaVolume->ApplyWhenLoad);
    EXPECT_EQ(man.naIncVolume->Hint(), "Cliquez pour Augmenter le Volume de 1000/10000");
}

TEST_F(AudioMan, FormatMessageByItsWParam)
{
    TAudioData data;
    data.Name = "AAC";
    data.Description = "AAC 2 ch 48000 Hz";
    QStringList texts;
    int records = 0;
    man.OnNotifyAudioFormat = [&](const QString& s) { texts << s; };
    // Adding the bool comparison counts the records equal to the one sent.
    man.OnNotifyAudioData = [&](const TAudioData& d) { records += d == data; };
    // The same payload goes out under three wparams. Only one text and one record are expected, so
    // the handler decides by wparam, not by payload.
    for (qint64 w : {kAudioFormatFirst, kAudioFormatSecond, qint64(4)}) {
        TMessage m{WM_ORV_AUDIOFORMAT, w, 0, data};
        man.WndProc(m);
    }
    EXPECT_EQ(texts, QStringList{"AAC 2 ch 48000 Hz"});
    EXPECT_EQ(records, 1);
}

TEST_F(AudioMan, NextDecoderWithoutARecordNamesNothing)
{
    QStringList names;
    man.OnNotifyAudioDecoder = [&](const QString& s) { names << s; };
    // With no audio record received yet, the decoder notification still fires once, with a null
    // string.
    man.naNextDecoderAudio->Execute();
    EXPECT_EQ(names, QStringList{QString()});
}

// Without a sound server the picture plays on and the log says so once.
TEST(AudioOutput, MadeAtItsFirstUseWithTheVolumeSetBefore)
{
    ASSERT_TRUE(EnsureGstInit());
    GstElement* output = gst_element_factory_make("fakesink", nullptr);
    // ref_sink gives the test the one reference that it checks and releases at the end. Each
    // renderer is handed an extra reference.
    gst_object_ref_sink(output);  // the test's own reference
    {
        TAudioRenderer unused(QStringLiteral("Orv Audio Renderer"), GST_ELEMENT(gst_object_ref(output)));
    }
    // A renderer never used lets go of the output it was given.
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(output), 1);
    {
        TAudioRenderer r(QStringLiteral("Orv Audio Renderer"), GST_ELEMENT(gst_object_ref(output)));
        r.SetVolume(5000);
        // Renderer() builds the output at first use. The volume set before it must already apply,
        // in both hundredths of dB and gain.
        ASSERT_TRUE(r.Renderer());
        EXPECT_EQ(r.VolumeDb(), VolumeToHundredthsDb(5000));
        EXPECT_NEAR(r.Gain(), HundredthsDbToGain(VolumeToHundredthsDb(5000)), 1e-6);
        EXPECT_NE(GST_OBJECT_PARENT(output), nullptr) << "the output sits inside the renderer's bin";
    }
    EXPECT_EQ(GST_OBJECT_REFCOUNT_VALUE(output), 1);
    gst_object_unref(output);
}

TEST(AudioOutput, NoDeviceStillPlaysThePicture)
{
    // This points the sound server client at a socket path that does not exist, so no audio device
    // can open.
    qputenv("PULSE_SERVER", "unix:/nonexistent/cinelune-test");
    const QString clip = graphtest::VideoAudioClip();
    ASSERT_FALSE(clip.isEmpty());
    orvtest::TLogCapture log("cinelune.orvpack");
    TAudioMan audio;
    graphtest::Player<TGrapheMan> p;
    // The manager's renderer is shared into the player's chain.
    p.chain.AudioRenderer = audio.Renderer();
    // The file is opened and played twice, yet the warning below must appear only once across both
    // rounds.
    for (int round = 0; round < 2; ++round) {
        ASSERT_EQ(p.Open(clip), kOpenVideoAudio);
        p.man.Graph()->SetSyncSource(false);
        ASSERT_TRUE(p.man.Play());
        EXPECT_TRUE(graphtest::WaitFor([&] { return p.video.FramesDrawn() >= 40; }, 10000)) << round;
    }
    const QStringList w = log.Warnings().filter("no audio device");
    EXPECT_EQ(w.size(), 1) << log.Warnings().join('\n').toStdString();
}

} // namespace
