// The graph manager on real pipelines: opening files into chains, state changes, the
// end of the stream, and bad files.
#include "test_graph_fixture.h"

#include "orvpack/uDVMan.h"
#include "orvpack/uMediaDevices.h"
#include "orvpack/uSourceBin.h"
#include "orvpack/uTimerNavMan.h"

#include <QFileInfo>
#include <QRegularExpression>

using graphtest::Player;

namespace {

bool HasFilter(TGrapheMan& man, const QString& name)
{
    return bool(man.Graph()->FindFilterByName(name));
}

struct OpenCase {
    const char* label;
    QString (*clip)();
    int result;
    bool video, audio;
};

class OpenResult : public ::testing::TestWithParam<OpenCase> {};

} // namespace

TEST_P(OpenResult, BuildsTheChainTheStreamsAskFor)
{
    const OpenCase& c = GetParam();
    const QString clip = c.clip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<TGrapheMan> p;
    ASSERT_EQ(p.Open(clip), c.result);
    TGrapheMan& m = p.man;
    EXPECT_EQ(HasFilter(m, "Orv Video Notifier"), c.video);
    EXPECT_EQ(HasFilter(m, "Orv VideoWindow"), c.video);
    EXPECT_EQ(HasFilter(m, "LAV Video Decoder"), c.video);
    EXPECT_EQ(HasFilter(m, "Orv Audio Notifier"), c.audio);
    EXPECT_EQ(HasFilter(m, "Orv Audio Renderer"), c.audio);
    EXPECT_EQ(HasFilter(m, "LAV Audio Decoder"), c.audio);
    EXPECT_TRUE(HasFilter(m, "LAV Splitter Source"));

    // Paused, the chain prerolls and each renderer holds a frame.
    EXPECT_TRUE(m.Pause());
    EXPECT_TRUE(m.StateCompleted);
    if (c.video) {
        EXPECT_GT(p.video.FramesDrawn(), 0);
    }
    if (c.audio) {
        EXPECT_GT(p.audio.FramesDrawn(), 0);
    }
    int64_t d = 0;
    EXPECT_EQ(m.Graph()->GetDuration(d), S_OK);
    EXPECT_NEAR(double(d), c.audio && !c.video ? 1e7 : 2e7, 0.1e7);
}

INSTANTIATE_TEST_SUITE_P(Clips, OpenResult,
                         ::testing::Values(OpenCase{"av", graphtest::VideoAudioClip, kOpenVideoAudio, true, true},
                                           OpenCase{"v", graphtest::VideoOnlyClip, kOpenVideoOnly, true, false},
                                           OpenCase{"a", graphtest::AudioOnlyClip, kOpenAudioOnly, false, true}),
                         [](const auto& info) { return std::string(info.param.label); });

TEST(GraphBadInput, FailsQuicklyAndLeavesAnEmptyGraph)
{
    const QString truncated = graphtest::TruncatedClip();
    if (truncated.isEmpty())
        FAIL() << "ffmpeg unavailable";
    const QStringList bad{graphtest::TextClip(), truncated, testutil::fixtureDir() + "/orvpack/missing.mp4",
                          QString()};
    Player<TGrapheMan> p;
    for (const QString& file : bad) {
        SCOPED_TRACE(file.toStdString());
        EXPECT_EQ(p.Open(file), kOpenFailed);
        EXPECT_TRUE(p.man.Graph()->Filters().empty());
        EXPECT_EQ(GST_STATE(p.man.Graph()->Pipeline()), GST_STATE_NULL);
    }
    // The next good file builds as if nothing had happened.
    const QString good = graphtest::VideoAudioClip();
    EXPECT_EQ(p.Open(good), kOpenVideoAudio);
    EXPECT_TRUE(p.man.Pause());
    EXPECT_TRUE(p.man.StateCompleted);
    EXPECT_GT(p.video.FramesDrawn(), 0);
}

TEST(GraphBadInput, AFailedBuildKeepsItsReason)
{
    if (graphtest::VideoAudioClip().isEmpty())
        FAIL() << "ffmpeg unavailable";
    struct Case {
        QString file;
        const char* reason;  // what the reason holds
    };
    const Case cases[] = {
        // Plain words; GStreamer's own text stays in the log.
        {graphtest::TextClip(), "le format du fichier n'est pas reconnu"},
        {testutil::fixtureDir() + "/orvpack/missing.mp4", "le fichier ne peut pas être lu"},  // never reaches GStreamer
        {testutil::fixtureDir() + "/orvpack", "le fichier ne peut pas être lu"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file.toStdString());
        Player<TGrapheMan> p;
        EXPECT_EQ(p.Open(c.file), kOpenFailed);
        EXPECT_TRUE(p.man.LastError().contains(QString::fromUtf8(c.reason))) << p.man.LastError().toStdString();
        // A success clears it.
        EXPECT_EQ(p.Open(graphtest::VideoAudioClip()), kOpenVideoAudio);
        EXPECT_EQ(p.man.LastError(), QString());
    }
}

// Cut files whose demuxer gives up at once: the first quarter of a file with its index
// at the end, and a file with its index first cut inside the index. The demuxer's
// error can be lost inside the splitter (it drops the errors of an element it is still
// starting); loading must still end when nothing reads the file any more, not run
// out its time. After a played file, as in the player.
TEST(GraphBadInput, ACutFileFailsWhenItsDemuxerGivesUp)
{
    const QString tail = orvtest::Clip("graph_cut_tail.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25",
                                                              "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p"});
    const QString front =
        orvtest::Clip("graph_cut_front.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "2", "-c:v",
                                              "libx264", "-pix_fmt", "yuv420p", "-movflags", "+faststart"});
    ASSERT_FALSE(tail.isEmpty());
    ASSERT_FALSE(front.isEmpty());
    const auto cut = [](const QString& whole, const QString& name, qint64 bytes) {
        return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/" + name, [&](const QString& tmp) {
            QFile in(whole), out(tmp);
            return in.open(QIODevice::ReadOnly) && out.open(QIODevice::WriteOnly) && out.write(in.read(bytes)) > 0;
        });
    };
    // The front file's index starts after its 32-byte type box: cut in its middle.
    QFile frontFile(front);
    ASSERT_TRUE(frontFile.open(QIODevice::ReadOnly));
    const QByteArray head = frontFile.read(64);
    ASSERT_EQ(head.mid(36, 4), QByteArray("moov"));
    const qint64 moov = (qint64(quint8(head[32])) << 24) | (qint64(quint8(head[33])) << 16)
                        | (qint64(quint8(head[34])) << 8) | qint64(quint8(head[35]));
    const QStringList cuts{cut(tail, "graph_cut_tail_quarter.mp4", QFileInfo(tail).size() / 4),
                           cut(front, "graph_cut_in_index.mp4", 32 + moov / 2)};
    Player<TTimerNavman> p;
    for (int round = 0; round < 4; ++round)
        for (const QString& file : cuts) {
            SCOPED_TRACE(file.toStdString() + " round " + std::to_string(round));
            ASSERT_EQ(p.Open(graphtest::VideoOnlyClip()), kOpenVideoOnly);
            ASSERT_TRUE(p.Preroll());
            EXPECT_EQ(p.Open(file), kOpenFailed);
            // The demuxer's failure, or that the source stopped reading; never the end
            // of the wait.
            const QString reason = p.man.LastError();
            EXPECT_TRUE(reason.contains("endommagé") || reason.contains("n'est pas reconnu")) << reason.toStdString();
            EXPECT_TRUE(p.man.Graph()->Filters().empty());
        }
}

// Flash video without metadata: the length comes from the time stamps, and the last
// frame lasts as long as the others (a second of 25 frames, not 24).
TEST(GraphDuration, FlashVideoCountsItsLastFrame)
{
    for (const bool metadata : {false, true}) {
        SCOPED_TRACE(metadata ? "with metadata" : "without metadata");
        QStringList args{"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-t", "1", "-c:v", "flv1"};
        if (!metadata)
            args << "-flvflags" << "no_metadata";
        const QString clip = orvtest::Clip(metadata ? "graph_meta.flv" : "graph_nometa.flv", args);
        ASSERT_FALSE(clip.isEmpty());
        Player<TTimerNavman> p;
        ASSERT_EQ(p.Open(clip), kOpenVideoOnly);
        ASSERT_TRUE(p.Preroll());
        EXPECT_EQ(p.man.Duration(), 10000000);
        EXPECT_EQ(p.man.DurationText(), "0:00:01:00");
    }
}

TEST(GraphBadInput, UnreadableFileFails)
{
    const QString good = graphtest::VideoOnlyClip();
    if (good.isEmpty())
        FAIL() << "ffmpeg unavailable";
    const QString locked = testutil::fixtureDir() + "/orvpack/graph_locked.mp4";
    QFile::remove(locked);
    ASSERT_TRUE(QFile::copy(good, locked));
    QFile::setPermissions(locked, QFileDevice::Permissions());
    if (QFileInfo(locked).isReadable())
        GTEST_SKIP() << "running with permissions that read anything";
    Player<TGrapheMan> p;
    EXPECT_EQ(p.Open(locked), kOpenFailed);
}

TEST(GraphPlayback, PlayToTheEndRaisesGraphCompletedOnce)
{
    const QString clip = graphtest::VideoAudioClip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<TGrapheMan> p;
    int completed = 0;
    std::vector<TGrapheManState> states;
    p.man.OnGraphCompleted = [&] { ++completed; };
    p.man.OnStateChange = [&](TGrapheManState s) { states.push_back(s); };
    ASSERT_EQ(p.Open(clip), kOpenVideoAudio);
    ASSERT_TRUE(p.man.Pause());
    // Unclocked, so the test does not wait for the clip's real length.
    p.man.Graph()->SetSyncSource(false);
    ASSERT_TRUE(p.man.Play());
    EXPECT_TRUE(graphtest::WaitFor([&] { return completed > 0; }, 10000));
    QCoreApplication::processEvents();
    EXPECT_EQ(completed, 1);
    EXPECT_GE(p.video.FramesDrawn(), 50);
    EXPECT_EQ(states, (std::vector<TGrapheManState>{gmPaused, gmPlaying}));
}

TEST(GraphPlayback, EndOfAResetGraphIsNotReported)
{
    Player<TGrapheMan> p;
    int completed = 0;
    p.man.OnGraphCompleted = [&] { ++completed; };
    TMessage stale{WM_ORV_GRAPHEVENT, S_OK, -1, {}, 0};
    p.man.WndProc(stale);
    TMessage failure{WM_ORV_GRAPHEVENT, E_FAIL, 0, {}, 0};
    p.man.WndProc(failure);
    EXPECT_EQ(completed, 0);
    TMessage ok{WM_ORV_GRAPHEVENT, S_OK, 0, {}, 0};
    p.man.WndProc(ok);
    EXPECT_EQ(completed, 1);
}

TEST(GraphPlayback, GraphEditWritesTheChainAsDot)
{
    const QString clip = graphtest::VideoOnlyClip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<TGrapheMan> p;
    QFile::remove(TGrapheMan::DotFileName());
    p.man.SetGraphEdit(true);
    ASSERT_EQ(p.Open(clip), kOpenVideoOnly);
    QFile dot(TGrapheMan::DotFileName());
    ASSERT_TRUE(dot.open(QIODevice::ReadOnly));
    const QByteArray text = dot.readAll();
    EXPECT_TRUE(text.startsWith("digraph"));
    EXPECT_TRUE(text.contains("Orv Video Notifier"));
}

TEST(GraphSources, NoneEntriesJoinAndLeaveTheManagersLists)
{
    const TNoneEntries& none = NoneEntries();
    EXPECT_EQ(none.Video->Text(), QString::fromUtf8("Aucune Vidéo"));
    EXPECT_EQ(none.Audio->Text(), "Aucun Audio");
    EXPECT_EQ(none.Subtitles->Text(), "Pas de sous-titres");
    EXPECT_EQ(none.DV->Text(), "Aucun DV");
    EXPECT_EQ(none.Stream->Text(), "Aucun Stream");
    TVideoSource second("Camera", 2, nullptr, {});
    EXPECT_EQ(second.Text(), "Camera #2");

    TGrapheMan a, b;
    none.Video->AttachTo(&a);
    none.Video->AttachTo(&a);  // already there: nothing
    EXPECT_EQ(a.VideoSources, QList<TGraphChunk*>{none.Video});
    none.Video->Reattach(&b);
    EXPECT_TRUE(a.VideoSources.isEmpty());
    EXPECT_EQ(b.VideoSources, QList<TGraphChunk*>{none.Video});
    none.Video->Detach();
    EXPECT_TRUE(b.VideoSources.isEmpty());
    {
        TAudioSource gone("Temporary", 1, nullptr, {});
        gone.AttachTo(&a);
        EXPECT_EQ(a.AudioSources.size(), 1);
    }
    EXPECT_TRUE(a.AudioSources.isEmpty());
}

TEST(GraphState, WaitGivesUpAfterItsLimitAndStillReports)
{
    TGrapheMan man;
    // A renderer that never gets data keeps the graph changing state.
    TElementRef sink = TElementRef::Adopt(gst_element_factory_make("fakesink", nullptr));
    ASSERT_EQ(man.Graph()->AddFilter(sink.get(), "Lonely"), S_OK);
    std::vector<TGrapheManState> states;
    man.OnStateChange = [&](TGrapheManState s) { states.push_back(s); };
    EXPECT_TRUE(man.Pause());
    EXPECT_FALSE(man.StateCompleted);
    EXPECT_EQ(man.WaitCount(), TGrapheMan::kStatePollMax);
    EXPECT_EQ(states, std::vector<TGrapheManState>{gmPaused});
}

TEST(GraphState, NothingIsBuiltBeforeTheFirstFile)
{
    const QString clip = graphtest::VideoAudioClip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<TGrapheMan> p;
    // A window that opens no file never waits for GStreamer: no pipeline, no observers,
    // even after the resets a clear or a close makes.
    p.man.ResetPlaybackGraph(p.chain);
    p.man.SetClocked(false);  // a preference applied at start
    int stopped = 0;
    p.man.OnStateChange = [&](TGrapheManState s) { stopped += s == gmStopped; };
    EXPECT_TRUE(p.man.Stop());
    EXPECT_EQ(stopped, 1);
    p.man.OnStateChange = nullptr;
    EXPECT_FALSE(p.man.GraphMade());
    EXPECT_FALSE(p.chain.VideoNotifier);
    EXPECT_FALSE(p.chain.AudioNotifier);
    ASSERT_EQ(p.Open(clip), kOpenVideoAudio);
    EXPECT_TRUE(p.man.GraphMade());
    ASSERT_TRUE(p.chain.VideoNotifier);
    ASSERT_TRUE(p.chain.AudioNotifier);
    EXPECT_TRUE(p.man.Graph()->Contains(p.chain.VideoNotifier.get()));
    EXPECT_TRUE(p.man.Graph()->EveryFrame()) << "the choice made before reaches the graph";
    EXPECT_TRUE(p.Preroll());
    EXPECT_GT(p.video.FramesDrawn(), 0);
    // From then on a reset renews the observers as before.
    GstElement* before = p.chain.VideoNotifier.get();
    p.man.ResetPlaybackGraph(p.chain);
    ASSERT_TRUE(p.chain.VideoNotifier);
    EXPECT_NE(p.chain.VideoNotifier.get(), before);
}

TEST(GraphState, OpensOnABuildThread)
{
    const QString clip = graphtest::VideoAudioClip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<TGrapheMan> p;
    int result = 0;
    // The main thread keeps its loop running while the build thread works.
    std::unique_ptr<QThread> build(QThread::create([&] { result = p.Open(clip); }));
    build->start();
    EXPECT_TRUE(graphtest::WaitFor([&] { return build->isFinished(); }, 10000));
    build->wait();
    EXPECT_EQ(result, kOpenVideoAudio);
    EXPECT_TRUE(p.man.Pause());
    EXPECT_GT(p.video.FramesDrawn(), 0);
}

TEST(GraphDV, CodesAndScenesFromTheObserverMessages)
{
    TDVMan dv;
    QStringList codes;
    std::vector<std::pair<int, int32_t>> scenes;
    dv.OnDVcode = [&](const QString& d, const QString& t) { codes << d + "|" + t; };
    dv.OnSceneStart = [&](const TDVframeData& f) { scenes.emplace_back(0, f.FrameNumber); };
    dv.OnSceneEnd = [&](const TDVframeData& f) { scenes.emplace_back(1, f.FrameNumber); };
    TDVframeData f;
    f.FrameNumber = 7;
    f.HasDate = true;
    f.DateText = "12/12/2026 - 10:00:00";
    f.TimecodeText = "0:00:01:02";
    TMessage code{WM_ORV_DVCODE, 0, 0, f, 0};
    dv.WndProc(code);
    f.HasDate = false;
    f.HasTimecode = true;
    TMessage code2{WM_ORV_DVCODE, 0, 0, f, 0};
    dv.WndProc(code2);
    TMessage start{WM_ORV_SCENE, 0, 0, f, 0};
    TMessage end{WM_ORV_SCENE, 0, 1, f, 0};
    dv.WndProc(start);
    dv.WndProc(end);
    TMessage junk{WM_ORV_DVCODE, 0, 0, QByteArray("junk"), 0};  // not a frame record
    dv.WndProc(junk);
    TMessage none{WM_ORV_DVCODE, 0, 0, {}, 0};
    dv.WndProc(none);
    dv.WndProc(junk);
    EXPECT_EQ(codes, (QStringList{"12/12/2026 - 10:00:00|  -  ", "  -  |0:00:01:02"}));
    EXPECT_EQ(scenes, (std::vector<std::pair<int, int32_t>>{{0, 7}, {1, 7}}));
}

namespace {

// The streams gst-discoverer-1.0 lists in a file.
int DiscovererStreams(const QString& file)
{
    const QString out = orvtest::RunProgram("gst-discoverer-1.0", {file});
    static const QRegularExpression stream(QStringLiteral("^\\s+(video|audio) #\\d+:"),
                                           QRegularExpression::MultilineOption);
    int n = 0;
    for (auto it = stream.globalMatch(out); it.hasNext(); it.next())
        ++n;
    return n;
}

} // namespace

// The source knows it has every stream by an event (the demuxers' word, the end of every
// stream, a full queue), never by waiting for quiet or for its limit, whichever the
// container; and it finds the streams GStreamer's own inspector finds.
TEST(SourceLoad, EndsByAnEventInEveryContainer)
{
    const QStringList v = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25"};
    const QStringList a = {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000"};
    const QStringList av = v + a + QStringList{"-t", "2", "-shortest"};
    const struct {
        const char* file;
        QStringList ffmpeg;
    } cases[] = {
        {"load.mp4", av + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"load.mkv", av + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "libvorbis"}},
        {"load.flv", av + QStringList{"-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac"}},
        {"load.avi", av + QStringList{"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
        {"load.ts", av + QStringList{"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts"}},
        {"load.dv", {"-f", "lavfi", "-i", "testsrc=size=720x576:rate=25", "-t", "2", "-c:v", "dvvideo", "-pix_fmt",
                     "yuv420p", "-f", "dv"}},
        {"load.mp3", a + QStringList{"-t", "2", "-c:a", "libmp3lame"}},
        {"load.3gp", {"-f", "lavfi", "-i", "testsrc=size=176x144:rate=15", "-f", "lavfi", "-i",
                      "sine=frequency=440:sample_rate=16000", "-t", "2", "-c:v", "h263", "-c:a", "aac", "-ac", "1"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString clip = orvtest::Clip(c.file, c.ffmpeg);
        ASSERT_FALSE(clip.isEmpty());
        Player<TGrapheMan> p;
        ASSERT_NE(p.Open(clip), kOpenFailed) << p.man.LastError().toStdString();
        const TSourceLoadEnd end = SourceBinLoadEnd(p.chain.Source->Instance.get());
        EXPECT_TRUE(end == TSourceLoadEnd::Announced || end == TSourceLoadEnd::ReadingStopped) << int(end);
        int streams = 0;
        for (auto& pin : EnumPins(p.chain.Source->Instance.get()))
            streams += GST_PAD_DIRECTION(pin.get()) == GST_PAD_SRC;
        EXPECT_EQ(streams, DiscovererStreams(clip));
    }
}

// A state change is waited for on GStreamer's own condition: the event loop is not
// re-entered meanwhile, and the end of a preroll started without waiting is told
// by a signal.
TEST(GraphState, WaitsWithoutHandlingEventsAndTellsWhenSettled)
{
    const QString clip = graphtest::VideoAudioClip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<TGrapheMan> p;
    ASSERT_EQ(p.Open(clip), kOpenVideoAudio);
    bool handled = false;
    QMetaObject::invokeMethod(&p.man, [&] { handled = true; }, Qt::QueuedConnection);
    EXPECT_TRUE(p.man.Pause());
    EXPECT_TRUE(p.man.StateCompleted);
    EXPECT_FALSE(handled);
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(handled);

    ASSERT_EQ(p.Open(clip), kOpenVideoAudio);
    QSignalSpy settled(&p.man, &TGrapheMan::StateSettled);
    EXPECT_TRUE(p.man.PauseUnconfirmed());
    EXPECT_TRUE(settled.count() > 0 || settled.wait(10000));
    TFilterState state;
    EXPECT_EQ(p.man.Graph()->GetState(0, state), S_OK);
    EXPECT_GT(p.video.FramesDrawn(), 0);
}
