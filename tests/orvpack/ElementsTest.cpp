// The elements fed by hand: DV sample sizes and in-place repair, caps changes and the
// acceptance rule, short and empty samples, the rings, the copying probe and the
// pass-through frames notifier; the element table and the settings as properties.
#include "AppSrcHarness.h"
#include "DVBuilder.h"
#include "orvpack/uBoxedRecords.h"
#include "orvpack/uOrvElements.h"
#include "platform/uMessageIds.h"

using namespace orvtest;
using namespace dvtest;

namespace {

// Caps for a plain DV stream at 720x576 and 25 frames per second, shared by the DV tests below.
const char* kDVCaps = "video/x-dv, systemstream=(boolean)false, width=720, height=576, framerate=25/1";

// Copies a built byte vector into a QByteArray so it can be pushed and compared with the output.
QByteArray Bytes(const std::vector<uint8_t>& v)
{
    return QByteArray(reinterpret_cast<const char*>(v.data()), qsizetype(v.size()));
}

// Points the "vn" element's format and duration reports at the two sinks and turns both kinds of
// reporting on; when the pipeline has no element of that name it sets nothing and returns null.
GstElement* Observe(AppSrcHarness& h, MessageSink& formats, MessageSink& durations)
{
    GstElement* vn = h.Element("vn");
    if (vn)
        g_object_set(vn, "format-target", guint64(formats.Handle()), "format-reporting", TRUE, "duration-target",
                     guint64(durations.Handle()), "duration-reporting", TRUE, nullptr);
    return vn;
}

TDVframeData FrameData(GstElement* vn)
{
    // Reads the element's current DV frame record through its boxed "frame-data" property.
    return GetRecordProperty<TDVframeData>(vn, "frame-data");
}

std::vector<TVideoData> Descriptions(MessageSink& sink)
{
    // Collects video-format records in posting order; a message without a record fails the check
    // but is skipped, so the others are still returned.
    std::vector<TVideoData> r;
    for (const TMessage& m : sink.Of(WM_ORV_VIDEOFORMAT)) {
        const TVideoData* d = m.RecordAs<TVideoData>();
        EXPECT_NE(d, nullptr);
        if (d)
            r.push_back(*d);
    }
    return r;
}

} // namespace

TEST(VideoNotifierElement, DVAnalysisOnlyOnWholeFramesAndRepairTravelsOn)
{
    AppSrcHarness h("orvvideonotifier name=vn");
    ASSERT_TRUE(h.ok());
    MessageSink formats, durations;
    GstElement* vn = Observe(h, formats, durations);
    ASSERT_NE(vn, nullptr);

    // Each of the twelve sequences gets the same value at offset 455, the frame gets a recording
    // date, and then one header byte is overwritten so the element has something to repair.
    DVBuilder wide(true);
    for (int s = 0; s < 12; ++s)
        wide.Put(s, 455, 0x02);
    wide.Date(0, 2021, 6, 15, 13, 45, 30);
    wide.Put(2, 3, 0x3F);  // a damaged header byte
    // The first sample stops at 130000 bytes, short of a whole frame, so it must not be analysed
    // or changed; the second sample is the full frame.
    std::vector<uint8_t> cut(wide.f.begin(), wide.f.begin() + 130000);
    h.Push(kDVCaps, Bytes(cut));
    h.Push(kDVCaps, Bytes(wide.f));
    ASSERT_EQ(h.Run(), "");

    const auto d = Descriptions(formats);
    ASSERT_GE(d.size(), 2u);
    // Caps and the 130 000-byte sample: no aspect yet; the whole frame brings 16:9.
    EXPECT_EQ(d.front().FormatText, "dvsd - DV Type 2");
    EXPECT_EQ(d.back().FormatText, "dvsd - DV Type 2 (16x9)");
    // Frames are numbered per sample from 0, so the full frame, pushed second, is number 1 even
    // though the short one was not analysed.
    const TDVframeData f = FrameData(vn);
    EXPECT_EQ(f.FrameNumber, 1);
    EXPECT_TRUE(f.HasDate);
    EXPECT_TRUE(f.Complete);

    // Both samples come out, the short one byte for byte.
    ASSERT_EQ(h.Out().size(), 2u);
    EXPECT_EQ(AppSrcHarness::Bytes(h.Out()[0]), Bytes(cut));  // untouched
    const QByteArray repaired = AppSrcHarness::Bytes(h.Out()[1]);
    // The repaired frame keeps its full size and carries 0xBF at byte 3 of sequence 2, offset 2 ×
    // 12000 + 3 = 24003, where 0x3F was written, so the repair is made in the buffer that travels
    // downstream.
    ASSERT_EQ(repaired.size(), qsizetype(kDVFrame625));
    EXPECT_EQ(uint8_t(repaired[2 * 12000 + 3]), 0xBF);
    // One duration report for two samples: the duration is reported again only when it changes.
    EXPECT_EQ(durations.Of(WM_ORV_FRAMEDURATION).size(), 1u);
}

TEST(VideoNotifierElement, CapsChangesReportAndForeignTypesAreRefused)
{
    // Same codec and frame rate, sizes 640x360 and 320x240 with square pixels, so the aspect
    // follows the size: 640/360 is 16:9 and 320/240 is 4:3.
    const char* big = "video/x-h264, stream-format=avc, alignment=au, width=640, height=360, framerate=25/1, pixel-aspect-ratio=1/1";
    const char* small = "video/x-h264, stream-format=avc, alignment=au, width=320, height=240, framerate=25/1, pixel-aspect-ratio=1/1";
    {
        AppSrcHarness h("orvvideonotifier name=vn");
        MessageSink formats, durations;
        ASSERT_NE(Observe(h, formats, durations), nullptr);
        // Repeated caps, then a size change; the frame rate stays 25, so one duration report is
        // expected, and all three samples pass.
        h.Push(big, QByteArray(100, 'x'));
        h.Push(big, QByteArray(100, 'y'));
        h.Push(small, QByteArray(100, 'z'));
        ASSERT_EQ(h.Run(), "");
        const auto d = Descriptions(formats);
        ASSERT_FALSE(d.empty());
        EXPECT_EQ(d.front().FormatText, "avc1 (16x9)");
        EXPECT_EQ(d.back().FormatText, "avc1 (4x3)");
        EXPECT_EQ(d.back().SizeText, "320x240");
        EXPECT_EQ(durations.Of(WM_ORV_FRAMEDURATION).size(), 1u);
        EXPECT_EQ(h.Out().size(), 3u);
    }
    {
        AppSrcHarness h("orvvideonotifier name=vn");
        MessageSink formats, durations;
        ASSERT_NE(Observe(h, formats, durations), nullptr);
        // MPEG-2 caps after H.264 ones are refused: negotiation fails, the run ends with an error,
        // and only the first sample reaches the output.
        h.Push(big, QByteArray(100, 'x'));
        h.Push("video/mpeg, mpegversion=2, systemstream=false, width=720, height=576", QByteArray(100, 'y'));
        EXPECT_NE(h.Run(), "");  // not negotiated
        EXPECT_EQ(h.Out().size(), 1u);
    }
}

TEST(VideoNotifierElement, InactiveFilterPostsNothing)
{
    AppSrcHarness h("orvvideonotifier name=vn");
    MessageSink formats;
    GstElement* vn = h.Element("vn");
    ASSERT_NE(vn, nullptr);
    // Only the target is set and format-reporting stays off, so nothing is posted; the sample
    // still passes and the frame record keeps its reset number -1.
    g_object_set(vn, "format-target", guint64(formats.Handle()), nullptr);
    DVBuilder b(true);
    h.Push(kDVCaps, Bytes(b.f));
    ASSERT_EQ(h.Run(), "");
    EXPECT_TRUE(formats.Messages().empty());
    EXPECT_EQ(h.Out().size(), 1u);
    EXPECT_EQ(FrameData(vn).FrameNumber, -1);
}

TEST(VideoNotifierElement, ShortAndEmptySamplesPassSafely)
{
    struct Case { const char* caps; std::vector<int> sizes; };
    const Case cases[] = {
        {"video/mpeg, mpegversion=2, systemstream=false", {0, 3, 7, 8}},
        {"video/x-dv, systemstream=true", {0, 10, 12000, 120001}},
        {kDVCaps, {0, 1, 143999, 144001}},
        {"video/x-h264", {0, 1}},
    };
    for (const Case& c : cases) {
        AppSrcHarness h("orvvideonotifier name=vn");
        MessageSink formats, durations;
        ASSERT_NE(Observe(h, formats, durations), nullptr);
        QByteArray header("\x00\x00\x01\xB3\x2D\x02\x40\x33", 8);
        // Each sample is the header's first n bytes, padded with 0xFF past 8: n = 3 gives three
        // header bytes, n = 12000 gives the 8 bytes then 11992 bytes of 0xFF, and n = 0 an empty
        // sample.
        for (int n : c.sizes)
            h.Push(c.caps, header.left(n).leftJustified(n, '\xFF'));
        ASSERT_EQ(h.Run(), "") << c.caps;
        // Every sample must come out whatever its size; short or empty input is never dropped.
        EXPECT_EQ(h.Out().size(), c.sizes.size()) << c.caps;
    }
}

TEST(VideoNotifierElement, RingWrapsAfter48)
{
    AppSrcHarness h("orvvideonotifier name=vn");
    MessageSink formats, durations;
    GstElement* vn = Observe(h, formats, durations);
    ASSERT_NE(vn, nullptr);
    // Fifty samples go into a ring of slots 1 to 48: after slot 48 the index wraps, so the 50th
    // write lands in slot 2 and slot 0 is never written.
    for (int i = 0; i < 50; ++i)
        h.Push("video/x-h264, width=64, height=48, framerate=25/1", QByteArray(10, 'a'));
    ASSERT_EQ(h.Run(), "");
    EXPECT_EQ(IntProperty(vn, "ring-index"), 2);
    EXPECT_EQ(RingSlotRecord<TVideoData>(vn, 2).SizeText, "64x48");
    EXPECT_EQ(RingSlotRecord<TVideoData>(vn, 0).SizeText, "");
    // Counted from 0, the 50th sample is frame 49.
    EXPECT_EQ(FrameData(vn).FrameNumber, 49);
    // Expected to be 25 after a stream at 25 frames per second.
    EXPECT_EQ(IntProperty(vn, "confirmation-frames"), 25);
}

TEST(AudioNotifierElement, ShortFormatIsNotReported)
{
    // Caps that carry no usable audio description give no report but pass through.
    AppSrcHarness h("orvaudionotifier name=an");
    MessageSink sink;
    GstElement* an = h.Element("an");
    ASSERT_NE(an, nullptr);
    g_object_set(an, "format-target", guint64(sink.Handle()), "format-reporting", TRUE, nullptr);
    h.Push("application/x-weird", QByteArray(4, 'a'));
    ASSERT_EQ(h.Run(), "");
    EXPECT_TRUE(sink.Of(WM_ORV_AUDIOFORMAT).empty());
    EXPECT_EQ(h.Out().size(), 1u);
}

TEST(AVDummyElement, CopiesSamplesWithTheirProperties)
{
    AppSrcHarness h("orvavdummy");
    ASSERT_TRUE(h.ok());
    const char* caps = "audio/x-raw, format=S16LE, layout=interleaved, rate=48000, channels=2";
    // Timestamps, offset and two flags are set so the output can be compared with the input field
    // by field.
    GstBuffer* in = gst_buffer_new_memdup("abcdefgh", 8);
    GST_BUFFER_PTS(in) = 40 * GST_MSECOND;
    GST_BUFFER_DTS(in) = 39 * GST_MSECOND;
    GST_BUFFER_DURATION(in) = 20 * GST_MSECOND;
    GST_BUFFER_OFFSET(in) = 1920;
    GST_BUFFER_FLAG_SET(in, GstBufferFlags(GST_BUFFER_FLAG_DISCONT | GST_BUFFER_FLAG_DELTA_UNIT));
    gst_buffer_ref(in);  // kept to compare with the copy
    h.PushBuffer(caps, in);
    // An empty sample must also pass, coming out with size 0.
    h.Push(caps, QByteArray());  // an empty sample
    ASSERT_EQ(h.Run(), "");
    ASSERT_EQ(h.Out().size(), 2u);
    GstBuffer* out = h.Out()[0];
    // A different buffer object here and different mapped memory below show the element copied the
    // data rather than forwarding the same buffer.
    EXPECT_NE(out, in);
    EXPECT_EQ(AppSrcHarness::Bytes(out), "abcdefgh");
    EXPECT_EQ(GST_BUFFER_PTS(out), 40 * GST_MSECOND);
    EXPECT_EQ(GST_BUFFER_DTS(out), 39 * GST_MSECOND);
    EXPECT_EQ(GST_BUFFER_DURATION(out), 20 * GST_MSECOND);
    EXPECT_EQ(GST_BUFFER_OFFSET(out), 1920u);
    EXPECT_TRUE(GST_BUFFER_FLAG_IS_SET(out, GST_BUFFER_FLAG_DISCONT));
    EXPECT_TRUE(GST_BUFFER_FLAG_IS_SET(out, GST_BUFFER_FLAG_DELTA_UNIT));
    GstMapInfo a, b;
    ASSERT_TRUE(gst_buffer_map(in, &a, GST_MAP_READ));
    ASSERT_TRUE(gst_buffer_map(out, &b, GST_MAP_READ));
    EXPECT_NE(a.data, b.data);
    gst_buffer_unmap(out, &b);
    gst_buffer_unmap(in, &a);
    // Drops the extra reference the test took before pushing.
    gst_buffer_unref(in);
    EXPECT_EQ(gst_buffer_get_size(h.Out()[1]), 0u);
}

TEST(AVDummyElement, RefusesStreamsThatAreNeitherAudioNorVideo)
{
    AppSrcHarness h("orvavdummy");
    // Text caps are neither audio nor video, so negotiation fails, the run reports an error and
    // nothing comes out.
    h.Push("text/x-raw, format=utf8", QByteArray("hello"));
    EXPECT_NE(h.Run(), "");
    EXPECT_TRUE(h.Out().empty());
}

TEST(FramesNotifierElement, PassesEverySampleUnchanged)
{
    AppSrcHarness h("orvframesnotifier");
    GstBuffer* in = gst_buffer_new_memdup("frame", 5);
    // The extra reference keeps in valid after the run, so its memory can be compared with the
    // output's.
    gst_buffer_ref(in);
    h.PushBuffer("text/x-raw, format=utf8", in);
    ASSERT_EQ(h.Run(), "");
    ASSERT_EQ(h.Out().size(), 1u);
    // The source may re-wrap the buffer, but the memory is the same: nothing was copied.
    GstMapInfo a, b;
    ASSERT_TRUE(gst_buffer_map(in, &a, GST_MAP_READ));
    ASSERT_TRUE(gst_buffer_map(h.Out()[0], &b, GST_MAP_READ));
    EXPECT_EQ(a.data, b.data);
    gst_buffer_unmap(h.Out()[0], &b);
    gst_buffer_unmap(in, &a);
    gst_buffer_unref(in);
}

TEST(VideoNotifierElement, SequenceHeaderInSamplesAndDurationChanges)
{
    AppSrcHarness h("orvvideonotifier name=vn");
    MessageSink formats, durations;
    ASSERT_NE(Observe(h, formats, durations), nullptr);
    // A demuxer that gives no size: the sequence header at the start of a sample does.
    const char* bare = "video/mpeg, mpegversion=2, systemstream=false, framerate=25/1";
    // Ten bytes that open with the sequence header; one description built from it is expected to
    // read "MPEG2 (16x9)" at 720x405.
    h.Push(bare, QByteArray("\x00\x00\x01\xB3\x2D\x02\x40\x33\x00\x00", 10));
    h.Push(bare, QByteArray("\x00\x00\x01\x00\x00\x00\x00\x00", 8));  // a picture: no header
    // Only the frame rate changes, from 25 to 50, so a second duration report follows: 1e7 / 25 =
    // 400000 and 1e7 / 50 = 200000, in 100-ns units.
    h.Push("video/mpeg, mpegversion=2, systemstream=false, framerate=50/1", QByteArray(8, '\0'));
    ASSERT_EQ(h.Run(), "");
    const auto d = Descriptions(formats);
    ASSERT_GE(d.size(), 2u);
    // The first description comes from caps that carry no size, hence "0x0".
    EXPECT_EQ(d.front().SizeText, "0x0");
    // The header's values may appear in any description, since later caps and samples post more.
    bool sawHeader = false;
    for (const TVideoData& v : d)
        sawHeader |= v.FormatText == "MPEG2 (16x9)" && v.SizeText == "720x405";
    EXPECT_TRUE(sawHeader);
    const auto dur = durations.Of(WM_ORV_FRAMEDURATION);
    ASSERT_EQ(dur.size(), 2u);
    EXPECT_EQ(dur[0].WParam, 400000);
    EXPECT_EQ(dur[1].WParam, 200000);
}

TEST(AudioNotifierElement, MidStreamCapsChangeIsReportedAgain)
{
    AppSrcHarness h("orvaudionotifier name=an");
    MessageSink sink;
    GstElement* an = h.Element("an");
    ASSERT_NE(an, nullptr);
    g_object_set(an, "format-target", guint64(sink.Handle()), "format-reporting", TRUE, nullptr);
    // Two MP3 caps differing in rate and channels; each accepted caps gives a first and a second
    // report, so at least four records are expected.
    h.Push("audio/mpeg, mpegversion=1, layer=3, rate=44100, channels=2", QByteArray(100, 'a'));
    h.Push("audio/mpeg, mpegversion=1, layer=3, rate=48000, channels=1", QByteArray(100, 'b'));
    // Another codec is refused: the stored subtype no longer matches.
    h.Push("audio/x-ac3, rate=48000, channels=6", QByteArray(100, 'c'));
    EXPECT_NE(h.Run(), "");
    std::vector<TAudioData> reports;
    for (const TMessage& m : sink.Of(WM_ORV_AUDIOFORMAT)) {
        const TAudioData* a = m.RecordAs<TAudioData>();
        ASSERT_NE(a, nullptr);
        reports.push_back(*a);
    }
    ASSERT_GE(reports.size(), 4u);
    EXPECT_EQ(reports.front().SampleRate, 44100);
    EXPECT_EQ(reports.back().SampleRate, 48000);
    // The last report describes the second caps: 48000 Hz, one channel.
    EXPECT_EQ(reports.back().Description, "MP3 48000 Hz mono");
    // The AC-3 sample is refused, so two of the three samples pass.
    EXPECT_EQ(h.Out().size(), 2u);
}

TEST(OrvElementTable, EveryRowIsRegisteredFoundAndLogs)
{
    // Five rows, each found by its factory name, registered with the row's type and with rank
    // NONE, so autoplugging never picks it.
    ASSERT_EQ(OrvElements().size(), 5u);
    for (const TOrvElement& e : OrvElements()) {
        SCOPED_TRACE(e.Factory);
        GstElementFactory* f = gst_element_factory_find(e.Factory);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(gst_element_factory_get_element_type(f), e.Type());
        EXPECT_EQ(gst_plugin_feature_get_rank(GST_PLUGIN_FEATURE(f)), guint(GST_RANK_NONE));
        gst_object_unref(f);
        // Class ids match without regard to case: the table text and its lower-case form give the
        // same factory.
        EXPECT_EQ(FactoryForClsid(QString::fromLatin1(e.Clsid)), e.Factory);
        EXPECT_EQ(FactoryForClsid(QString::fromLatin1(e.Clsid).toLower()), e.Factory);
        // The debug category, named like the factory, exists once the class does.
        GstElement* made = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make(e.Factory, nullptr)));
        ASSERT_NE(made, nullptr);
        bool category = false;
        GSList* all = gst_debug_get_all_categories();
        for (GSList* l = all; l; l = l->next)
            category |= g_strcmp0(gst_debug_category_get_name(static_cast<GstDebugCategory*>(l->data)), e.Factory) == 0;
        // Only the list is freed; the categories stay owned by GStreamer.
        g_slist_free(all);
        EXPECT_TRUE(category);
        gst_object_unref(made);
    }
    EXPECT_EQ(FactoryForClsid("{00000000-0000-0000-0000-000000000000}"), "");
    // An empty id gives an empty factory name.
    EXPECT_EQ(FactoryForClsid(""), "");
}

TEST(OrvElementTable, SettingsAreProperties)
{
    struct Case {
        const char* factory;
        const char* property;
        int expected;  // default, read back as an int
    };
    // Each row reads an integer setting straight after creation, before any stream.
    const Case cases[] = {
        {"orvvideonotifier", "date-tolerance", 2000},
        {"orvvideonotifier", "confirmation-interval", 1000},
        {"orvvideonotifier", "ring-index", 0},
        {"orvvideonotifier", "confirmation-frames", 0},
        {"orvaudionotifier", "ring-index", 0},
        {"orvaudionotifier", "segment-first-ring-index", 0},
        {"orvresampler", "output-rate", 44100},
        {"orvresampler", "output-channels", 2},
    };
    for (const Case& c : cases) {
        GstElement* e = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make(c.factory, nullptr)));
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(IntProperty(e, c.property), c.expected) << c.factory << " " << c.property;
        gst_object_unref(e);
    }

    GstElement* vn = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("orvvideonotifier", nullptr)));
    // A 64-bit target reads back unchanged, and the boolean and integer settings read back as set.
    g_object_set(vn, "format-target", guint64(0x1234567890ULL), "date-tolerance", 500, "dv-type1-naming", TRUE,
                 nullptr);
    guint64 target = 0;
    gboolean naming = FALSE;
    g_object_get(vn, "format-target", &target, "dv-type1-naming", &naming, nullptr);
    EXPECT_EQ(target, 0x1234567890ULL);
    EXPECT_TRUE(naming);
    EXPECT_EQ(IntProperty(vn, "date-tolerance"), 500);
    // Before any stream: the reset records, and empty ring slots inside and outside 1..48.
    const TDVframeData f = FrameData(vn);
    EXPECT_EQ(f.FrameNumber, -1);
    EXPECT_EQ(f.DateTimeFormat, "ddddd - tt");
    EXPECT_FALSE(GetRecordProperty<TVideoData>(vn, "video-data").Valid);
    for (int slot : {-1, 0, 1, 48, 49})
        EXPECT_EQ(RingSlotRecord<TVideoData>(vn, slot), TVideoData{}) << slot;
    gst_object_unref(vn);

    GstElement* an = GST_ELEMENT(gst_object_ref_sink(gst_element_factory_make("orvaudionotifier", nullptr)));
    // The audio element's "dv" flag reads back as set, and its audio record starts equal to a
    // default TAudioData.
    g_object_set(an, "dv", TRUE, nullptr);
    gboolean dv = FALSE;
    g_object_get(an, "dv", &dv, nullptr);
    EXPECT_TRUE(dv);
    EXPECT_EQ(GetRecordProperty<TAudioData>(an, "audio-data"), TAudioData{});
    gst_object_unref(an);
}

TEST(FramesNotifierElement, CountsWhatPassed)
{
    AppSrcHarness h("orvframesnotifier name=fn");
    for (int i = 0; i < 3; ++i)
        h.Push("text/x-raw, format=utf8", QByteArray("frame"));
    ASSERT_EQ(h.Run(), "");
    // "frames" counts every sample that passed, three here.
    guint64 frames = 0;
    g_object_get(h.Element("fn"), "frames", &frames, nullptr);
    EXPECT_EQ(frames, 3u);
    EXPECT_EQ(h.Out().size(), 3u);
}
