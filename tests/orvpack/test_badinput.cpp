// Bad input at the picture and the sound: a video stream nothing decodes leaves the
// no-video panel and the sound playing.
#include "orvpack/uAudioMan.h"
#include "orvview/uVideoMan.h"
#include "test_graph_fixture.h"

#include <QFile>

namespace {

// An AVI whose video stream carries a codec tag no decoder knows, with PCM sound.
QString UnknownVideoCodecClip()
{
    const QString good = orvtest::Clip("badinput_good.avi", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f",
                                                              "lavfi", "-i", "sine=frequency=1000:sample_rate=48000",
                                                              "-t", "2", "-c:v", "mpeg4", "-c:a", "pcm_s16le"});
    if (good.isEmpty())
        return QString();
    return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/badinput_unknown_codec.avi", [&](const QString& tmp) {
        QFile in(good), out(tmp);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        QByteArray bytes = in.readAll();
        bytes.replace("FMP4", "ZZZZ").replace("fmp4", "ZZZZ");
        return out.write(bytes) == bytes.size();
    });
}

TEST(BadInput, UndecodableVideoShowsTheNoVideoPanelAndKeepsTheSound)
{
    const QString clip = UnknownVideoCodecClip();
    ASSERT_FALSE(clip.isEmpty());
    QWidget host;
    host.resize(320, 240);
    TVideoMan vm;
    vm.CreateDesignActions();
    vm.SetWindow(&host);
    host.show();
    graphtest::Player<TGrapheMan> p;
    p.chain.VideoRenderer = vm.Renderer();
    ASSERT_EQ(p.Open(clip), kOpenAudioOnly);
    EXPECT_TRUE(p.man.LeftOutText().startsWith("aucun décodeur pour la vidéo")) << p.man.LeftOutText().toStdString();
    p.man.Graph()->SetSyncSource(false);
    ASSERT_TRUE(p.man.Play());
    EXPECT_TRUE(graphtest::WaitFor([&] { return p.audio.FramesDrawn() >= 10; }, 10000));
    EXPECT_EQ(vm.VideoState(), NoVideo);
    EXPECT_TRUE(vm.StatusText()->isVisible());
    EXPECT_TRUE(vm.StatusPicture()->isVisible());
    EXPECT_EQ(vm.FramesDrawn(), 0);
    vm.SetWinBorderWidth(4);  // a layout change does not bring the picture back
    EXPECT_FALSE(vm.Presenter() && vm.Presenter()->isVisible());
}

} // namespace

namespace {

// What keeps a file from playing is said once, in plain words, by the codec's name:
// never a pad name nor GStreamer's source paths.
TEST(BadInput, OpenFailuresNameWhatIsMissing)
{
    const QStringList dirac = {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "1", "-c:v", "vc2", "-strict", "-2"};
    const struct {
        const char* file;
        QStringList ffmpeg;
        int result;
        const char* reason;   // LastError
        const char* leftOut;  // LeftOutText
    } cases[] = {
        {"badinput_dirac.mkv", dirac, kOpenFailed, "aucun décodeur pour la vidéo Dirac", "aucun décodeur pour la vidéo Dirac"},
        {"badinput_dirac_aac.mkv",
         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
          "-t", "1", "-c:v", "vc2", "-strict", "-2", "-c:a", "aac"},
         kOpenAudioOnly, "", "aucun décodeur pour la vidéo Dirac"},
        {"badinput_cenc.mp4",
         {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p",
          "-encryption_scheme", "cenc-aes-ctr", "-encryption_key", "00112233445566778899aabbccddeeff",
          "-encryption_kid", "00112233445566778899aabbccddeeff"},
         kOpenFailed, "la vidéo H.264", "chiffrée"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const QString clip = orvtest::Clip(c.file, c.ffmpeg);
        ASSERT_FALSE(clip.isEmpty());
        graphtest::Player<TGrapheMan> p;
        EXPECT_EQ(p.Open(clip), c.result);
        if (c.result == kOpenFailed) {
            EXPECT_TRUE(p.man.LastError().startsWith(QString::fromUtf8(c.reason))) << p.man.LastError().toStdString();
            EXPECT_FALSE(p.man.LastError().contains(".c(")) << p.man.LastError().toStdString();
        } else
            EXPECT_TRUE(p.man.LastError().isEmpty());
        EXPECT_TRUE(p.man.LeftOutText().contains(QString::fromUtf8(c.leftOut))) << p.man.LeftOutText().toStdString();
    }
}

} // namespace

namespace {

// AAC whose header gives a rate its frames do not have: the stream opens, then the
// decoder fails during the preroll.
QString BadAacHeaderClip()
{
    const QString good = orvtest::Clip("badinput_aac.mp4", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                                            "-t", "1", "-c:a", "aac"});
    if (good.isEmpty())
        return QString();
    return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/badinput_aac_header.mp4", [&](const QString& tmp) {
        QFile in(good), out(tmp);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        QByteArray bytes = in.readAll();
        // The decoder config in the esds: AAC LC, 48 kHz, mono becomes AAC LC, 96 kHz.
        const QByteArray config = QByteArray::fromHex("0580808005118856e5");
        const qsizetype at = bytes.indexOf(config);
        if (at < 0)
            return false;
        bytes[at + 5] = char(0x10);
        bytes[at + 6] = char(0x08);
        return out.write(bytes) == bytes.size();
    });
}

// Vorbis whose setup header is scrambled: the stream is found, its decoder gives up
// before the first sound.
[[maybe_unused]] QString BrokenVorbisSetupClip()
{
    const QString good =
        orvtest::Clip("badinput_vorbis.ogg", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000", "-t", "1",
                                              "-c:a", "libvorbis"});
    if (good.isEmpty())
        return QString();
    return testutil::MakeOnce(testutil::fixtureDir() + "/orvpack/badinput_vorbis_setup.ogg", [&](const QString& tmp) {
        QFile in(good), out(tmp);
        if (!in.open(QIODevice::ReadOnly) || !out.open(QIODevice::WriteOnly))
            return false;
        QByteArray bytes = in.readAll();
        const qsizetype at = bytes.indexOf(QByteArray("\x05vorbis", 7));
        if (at < 0 || at + 40 > bytes.size())
            return false;
        for (qsizetype i = at + 7; i < at + 40; ++i)
            bytes[i] = char(bytes[i] ^ 0x5A);
        return out.write(bytes) == bytes.size();
    });
}

// A chain whose preroll failed has no streaming thread left: stopping it is done at
// once, not after the state wait has run out.
TEST(BadInput, AFailedPrerollStopsAtOnce)
{
    const struct {
        const char* label;
        QString (*make)();
    } cases[] = {
        {"aac with a wrong header", BadAacHeaderClip},
        // A Vorbis stream with a scrambled setup header belongs here too, but its
        // preroll sometimes never ends (about one run in six): see the open issue.
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const QString clip = c.make();
        ASSERT_FALSE(clip.isEmpty());
        graphtest::Player<TGrapheMan> p;
        ASSERT_EQ(p.Open(clip), kOpenAudioOnly);
        p.man.Pause();
        ASSERT_TRUE(p.man.StateCompleted);
        TFilterState state;
        EXPECT_EQ(p.man.Graph()->GetState(0, state), E_FAIL);
        EXPECT_TRUE(graphtest::WaitFor([&] { return !p.man.Graph()->FailureText().isEmpty(); }));
        EXPECT_TRUE(p.man.Stop());
        EXPECT_TRUE(p.man.StateCompleted) << "waited " << p.man.WaitCount() << " polls";
    }
}

} // namespace
