// Thumbnails in the main window: the maker with the real decoder over the user's
// cache (a made picture, a fail entry not tried twice, a picture another program
// made taken without decoding), and the Vignettes action switching the blocks view
// between names and pictures with the selection and the current block kept.
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "appman/uMainActions.h"
#include "app/uThumbnails.h"
#include "MainFormRun.h"
#include "catalogue/test_filebox_fixture.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uSRFichierBloc.h"
#include "catalogue/uThumbnailBloc.h"

#include <QLabel>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTest>

namespace {

std::vector<int> Numbers(const TintegerList& list)
{
    std::vector<int> out;
    for (int i = 0; i < list.Count(); ++i)
        out.push_back(list[i]);
    return out;
}

} // namespace

TEST(Thumbnails, MadeOnceFailedOnceAndOthersPicturesTakenAsTheyAre)
{
    ASSERT_TRUE(fbtest::haveTools());
    QTemporaryDir dir;
    const QString clip = dir.path() + "/clip.mp4";
    ASSERT_TRUE(fbtest::copyClip(clip));
    const QString corrupt = dir.path() + "/corrupt.mp4";
    fbtest::writeFile(corrupt, QByteArray(32 * 1024, '\x33'));
    const QString other = dir.path() + "/other.mp4";
    fbtest::writeFile(other, QByteArray(100, '\x33'));  // not a video: only the cache can answer

    std::unique_ptr<TThumbnailMaker> maker = MakeThumbnailMaker();
    EXPECT_EQ(maker->Cache().Root(), qEnvironmentVariable("XDG_CACHE_HOME") + "/thumbnails");
    QSignalSpy ready(maker.get(), &TThumbnailMaker::ThumbnailReady);
    QSignalSpy failed(maker.get(), &TThumbnailMaker::ThumbnailFailed);

    EXPECT_TRUE(maker->Request(clip, 128).isNull());
    ASSERT_TRUE(ready.wait(60000));
    EXPECT_EQ(ready.first().at(0).toString(), clip);
    EXPECT_TRUE(QFileInfo::exists(maker->Cache().PathFor(clip, 128)));
    EXPECT_EQ(maker->Decodes(), 1);
    EXPECT_FALSE(maker->Request(clip, 128).isNull());  // now at hand

    maker->Request(corrupt, 128);
    ASSERT_TRUE(failed.wait(60000));
    EXPECT_TRUE(QFileInfo::exists(maker->Cache().FailPathFor(corrupt)));
    EXPECT_EQ(maker->Decodes(), 2);
    maker->Request(corrupt, 128);
    ASSERT_TRUE(failed.wait(60000));
    EXPECT_EQ(maker->Decodes(), 2);  // the fail entry answered

    QImage red(128, 96, QImage::Format_RGB32);
    red.fill(Qt::red);
    TThumbnailCache("another file manager", "9").Store(other, 128, red);
    maker->Request(other, 128);
    ASSERT_TRUE(ready.wait(60000));
    EXPECT_EQ(ready.last().at(0).toString(), other);
    EXPECT_EQ(ready.last().at(2).value<QImage>().pixelColor(5, 5), QColor(Qt::red));
    EXPECT_EQ(maker->Decodes(), 2);
}

TEST(Thumbnails, TheVignettesActionSwitchesTheBlocksBothWaysKeepingTheSelection)
{
    ASSERT_TRUE(fbtest::haveTools());
    SetExifToolPath(DefaultExifToolPath());
    QTemporaryDir dir;
    for (const char* n : {"a.mp4", "b.mp4", "c.mp4", "d.mp4", "e.mp4"})
        ASSERT_TRUE(fbtest::copyClip(dir.path() + "/clips/" + n));
    TMainFormRun run(dir.path());
    Tmainform& w = *run.form;
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.ChooseCatalogueFile(dir.path() + "/cat.db3"));
    w.box->OpenFolder(dir.path() + "/clips");
    ASSERT_TRUE(w.box->WaitForIdle(120000));
    QCoreApplication::processEvents();
    ASSERT_EQ(w.Bframe->VisibleCount(), 5);

    QTest::mouseClick(w.Bframe->Blocks()[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(w.Bframe->Blocks()[3], Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
    const std::vector<int> selection = Numbers(w.Bframe->Selection());
    ASSERT_EQ(selection.size(), 2);
    ASSERT_EQ(w.Bframe->Current(), 3);

    struct Step {
        bool on;
        int width;
    };
    for (const Step& s : {Step{true, TThumbnailBloc::DesignWidth}, Step{false, 300}}) {
        w.al->caVignettes->Execute();
        EXPECT_EQ(w.al->caVignettes->Checked(), s.on);
        EXPECT_EQ(w.ThumbnailsShown(), s.on);
        EXPECT_EQ(w.Bframe->BlockWidth(), s.width);
        EXPECT_EQ(w.Bframe->VisibleCount(), 5);
        EXPECT_EQ(Numbers(w.Bframe->Selection()), selection);
        EXPECT_EQ(w.Bframe->Current(), 3);
        for (int i = 0; i < 5; ++i) {
            TBloc* b = w.Bframe->Blocks()[size_t(i)];
            EXPECT_EQ(dynamic_cast<TThumbnailBloc*>(b) != nullptr, s.on);
            EXPECT_EQ(dynamic_cast<TSRFichierBloc*>(b) != nullptr, !s.on);
            EXPECT_EQ(b->Selected(), i == 1 || i == 3) << i;
        }
        if (s.on) {
            EXPECT_GE(w.Bframe->Cols(), 2);
            auto* b1 = static_cast<TThumbnailBloc*>(w.Bframe->Blocks()[1]);
            EXPECT_EQ(b1->labName->text(), "b.mp4");
            // The name and the duration are readable on the block's face.
            for (QLabel* l : {b1->labName, b1->labInfo}) {
                const QPalette pal = l->palette();
                EXPECT_GT(std::abs(pal.color(QPalette::WindowText).lightness() - pal.color(QPalette::Window).lightness()), 120)
                    << l->objectName().toStdString();
            }
            // Its date, then its duration: the clip lasts a fifth of a second.
            EXPECT_FALSE(b1->Fichier().Sequence.isEmpty());
            // The whole line is in the tip; the block shows what fits, the duration whole.
            EXPECT_EQ(b1->labInfo->toolTip(), b1->Fichier().Sequence + "  0:00:00");
            EXPECT_TRUE(b1->labInfo->text().endsWith("  0:00:00"));
            EXPECT_LE(b1->labInfo->fontMetrics().horizontalAdvance(b1->labInfo->text()), b1->labInfo->width());
            // Every block gets its picture.
            EXPECT_TRUE(QTest::qWaitFor([&] {
                for (int i = 0; i < 5; ++i)
                    if (!static_cast<TThumbnailBloc*>(w.Bframe->Blocks()[size_t(i)])->HasPicture())
                        return false;
                return true;
            }, 120000));
            // Keys move the current block in the grid too.
            QTest::keyClick(w.Bframe->sb, Qt::Key_Left);
            EXPECT_EQ(w.Bframe->Current(), 2);
            QTest::keyClick(w.Bframe->sb, Qt::Key_Down);
            const int below = 2 + w.Bframe->Cols();
            EXPECT_EQ(w.Bframe->Current(), below < 5 ? below : 2);
            // Clicks in the grid make the same selection again.
            QTest::mouseClick(w.Bframe->Blocks()[1], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
            QTest::mouseClick(w.Bframe->Blocks()[3], Qt::LeftButton, Qt::ControlModifier, QPoint(5, 5));
            EXPECT_EQ(Numbers(w.Bframe->Selection()), selection);
            EXPECT_EQ(w.Bframe->Current(), 3);
        }
    }
}
