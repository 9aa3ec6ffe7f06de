// Bad input at the picture and the sound: a video stream nothing decodes leaves the
// no-video panel and the sound playing.
#include "LogCapture.h"
#include "orvpack/uAudioMan.h"
#include "orvpack/uVideoMan.h"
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
    orvtest::TLogCapture log("cinelune.orvpack");
    QWidget host;
    host.resize(320, 240);
    TVideoMan vm;
    vm.CreateDesignActions();
    vm.SetWindow(&host);
    host.show();
    graphtest::Player<TGrapheMan> p;
    p.chain.VideoRenderer = vm.Renderer();
    ASSERT_EQ(p.Open(clip), kOpenAudioOnly);
    EXPECT_EQ(log.Warnings().filter("no decoder for the stream").size(), 1);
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
