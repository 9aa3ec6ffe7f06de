// The list side of the main window: the blocks view bound to the file box when the
// catalogue opens, blocks for a listed folder, a click showing the record's Exif
// summary, the counts line, and the Exif panel switching to the full view.
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "appman/uMainActions.h"
#include "MainFormRun.h"
#include "catalogue/test_filebox_fixture.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uDataVue.h"
#include "catalogue/uSRFichierBloc.h"
#include "controls/uLinkEdit.h"

#include <QLabel>
#include <QScrollBar>
#include <QTest>

TEST(PlayerList, ListedFolderShowsBlocksAndAClickShowsTheExif)
{
    ASSERT_TRUE(fbtest::haveTools()) << "exiftool and ffmpeg are installed by scripts/setup";
    SetExifToolPath(DefaultExifToolPath());
    QTemporaryDir dir;
    for (const char* n : {"a.mp4", "b.mp4", "c.mp4"})
        ASSERT_TRUE(fbtest::copyClip(dir.path() + "/clips/" + n));
    TMainFormRun run(dir.path());
    Tmainform& w = *run.form;
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.ChooseCatalogueFile(dir.path() + "/cat.db3"));

    // Bound at the catalogue's opening, laid out with the template block's size.
    EXPECT_EQ(w.box->BlocsView(), static_cast<TBlocsView*>(w.Bframe));
    EXPECT_TRUE(w.Dummy->isHidden());
    EXPECT_EQ(w.Bframe->BlockWidth(), 300);
    EXPECT_EQ(w.Bframe->BlockHeight(), 20);
    EXPECT_EQ(w.Bframe->Cols(), 1);
    EXPECT_EQ(w.Bframe->Rows(), w.Bframe->height() / 20);
    EXPECT_EQ(w.Bframe->VisibleCount(), 0);
    EXPECT_EQ(w.CountsText(), "Aucun fichier sélectionné sur 0");

    w.box->OpenFolder(dir.path() + "/clips");
    ASSERT_TRUE(w.box->WaitForIdle(120000));
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Bframe->VisibleCount(), 3);
    EXPECT_EQ(w.CountsText(), "Aucun fichier sélectionné sur 3");

    auto* b1 = static_cast<TSRFichierBloc*>(w.Bframe->Blocks()[1]);
    EXPECT_EQ(b1->labListName->text(), "b.mp4");
    QTest::mouseClick(b1, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    EXPECT_EQ(w.CountsText(), "Un fichier sélectionné sur 3");
    const QString summary = w.DataFrame->leLimitedExif->PlainText();
    EXPECT_TRUE(summary.contains("b.mp4")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("  Image Width:   64")) << summary.toStdString();
    EXPECT_TRUE(summary.contains("  Compressor ID:   avc1")) << summary.toStdString();

    QTest::keyClick(w.Bframe->sb, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(w.CountsText(), "3 fichiers sélectionnés sur 3");
    QTest::keyClick(w.Bframe->sb, Qt::Key_Down);
    EXPECT_EQ(w.Bframe->Current(), 2);
    EXPECT_EQ(w.CountsText(), "Un fichier sélectionné sur 3");
    EXPECT_TRUE(w.DataFrame->leLimitedExif->PlainText().contains("c.mp4"));

    // The Exif panel switches the full view on and off through the action.
    EXPECT_FALSE(w.al->caShowFullExif->Checked());
    QTest::mouseClick(w.DataFrame->ExifPanel, Qt::LeftButton);
    EXPECT_TRUE(w.al->caShowFullExif->Checked());
    EXPECT_FALSE(w.DataFrame->leFullExif->isHidden());
    EXPECT_TRUE(w.DataFrame->leLimitedExif->isHidden());
    EXPECT_TRUE(w.DataFrame->leFullExif->PlainText().contains("  File Type:   MP4"));
    EXPECT_EQ(w.DataFrame->ExifPanel->toolTip(), "Cliquez pour afficher l'Exif résumé");
    w.al->caShowFullExif->SetChecked(false);
    EXPECT_TRUE(w.DataFrame->leFullExif->isHidden());
    EXPECT_EQ(w.DataFrame->ExifPanel->toolTip(), "Cliquez pour afficher l'Exif complet");

    // Emptying the list.
    w.box->naVider->Execute();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.Bframe->VisibleCount(), 0);
    EXPECT_EQ(w.CountsText(), "Aucun fichier sélectionné sur 0");
}

TEST(PlayerList, TheCommonVideoContainersAreListedAndChangingTheExtensionsListsTheSourceAgain)
{
    ASSERT_TRUE(fbtest::haveTools()) << "exiftool and ffmpeg are installed by scripts/setup";
    SetExifToolPath(DefaultExifToolPath());
    QTemporaryDir dir;
    // Only the name counts for the listing: every file is the same small clip.
    const QStringList videos{"a.mp4", "b.MOV", "c.mkv", "d.webm", "e.avi", "f.mts", "g.m2ts", "h.ts",
                             "i.mpg", "j.dv",  "k.3gp", "l.flv",  "m.lrf", "n.m4v", "o.ogv", "p.wmv"};
    for (const QString& n : videos)
        ASSERT_TRUE(fbtest::copyClip(dir.path() + "/clips/" + n));
    ASSERT_TRUE(fbtest::copyClip(dir.path() + "/clips/q.vid"));
    TMainFormRun run(dir.path());
    Tmainform& w = *run.form;
    w.show();
    QCoreApplication::processEvents();
    ASSERT_TRUE(w.ChooseCatalogueFile(dir.path() + "/cat.db3"));

    w.box->OpenFolder(dir.path() + "/clips");
    ASSERT_TRUE(w.box->WaitForIdle(120000));
    EXPECT_EQ(w.box->Count(), videos.size());

    // A new extension: the same folder is listed again, and its file shows.
    w.al->waExtensions->SetValue(w.al->waExtensions->Value() + ";.vid");
    ASSERT_TRUE(w.box->WaitForIdle(120000));
    EXPECT_EQ(w.box->Count(), videos.size() + 1);

    // Once the list was emptied there is no source to list again.
    w.box->ClearList();
    w.al->waExtensions->SetValue(".mp4");
    ASSERT_TRUE(w.box->WaitForIdle(120000));
    EXPECT_EQ(w.box->Count(), 0);
}
