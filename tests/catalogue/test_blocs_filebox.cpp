// The blocks view bound to the real file box over a real catalogue: the blocks appear
// while a folder is being listed, a click selects, a drag carries the selection.
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uSRFichierBloc.h"
#include "controls/uDropSourceW.h"
#include "test_filebox_fixture.h"

#include <QLabel>
#include <QTest>

TEST(BlocsFileBox, BlocksAppearWhileListingAndAClickSelects)
{
    ASSERT_TRUE(fbtest::haveTools()) << "exiftool and ffmpeg are installed by scripts/setup";
    QTemporaryDir tmp;
    // The real ExifTool, given each file a fifth of a second late: the job lasts long
    // enough for the main thread, however busy the machine, to show the first blocks.
    const QString slow = tmp.path() + "/exiftool-slow";
    fbtest::writeFile(slow, QStringLiteral("#!/bin/sh\nwhile IFS= read -r line; do\n"
                                           "  case \"$line\" in -execute*) sleep 0.2 ;; esac\n"
                                           "  printf '%s\\n' \"$line\"\ndone | exec '%1' \"$@\"\n")
                                .arg(DefaultExifToolPath())
                                .toUtf8());
    QFile::setPermissions(slow, QFile::permissions(slow) | QFileDevice::ExeOwner);
    SetExifToolPath(slow);
    const QStringList names = {"a.mp4", "b.mp4", "c été.mp4", "d.mp4", "e.mp4"};
    for (const QString& n : names)
        ASSERT_TRUE(fbtest::copyClip(tmp.path() + "/clips/" + n));
    TDbConnection conn;
    ASSERT_TRUE(OpenCatalogue(conn, tmp.path() + "/Cinelune.db3"));
    {
        TOrvFileBox box;
        box.CreateDesignActions();
        box.SetTableName(QStringLiteral("VideoFichiers"));
        box.SetConnection(conn.get());
        TBlocsFrame frame;
        frame.resize(320, 200);
        frame.SetBlockClass<TSRFichierBloc>(300, 20);
        frame.show();
        box.SetBlocsView(&frame);
        EXPECT_EQ(frame.Source(), &box.View());
        EXPECT_EQ(frame.VisibleCount(), 0);

        std::vector<int> visible;
        std::vector<bool> busy;
        box.OnOpenTestExtension = [](const QString& e) { return e == ".mp4"; };
        box.OnOpenFileFound = [&](TBaseSRFichier*) {
            frame.Refresh();
            visible.push_back(frame.VisibleCount());
            busy.push_back(box.Busy());
        };
        box.OnListCountChange = [&] { frame.Refresh(); };
        box.OpenFolder(tmp.path() + "/clips");
        ASSERT_TRUE(box.WaitForIdle(120000));
        frame.Refresh();

        // Each found file showed the blocks listed so far, the job still running.
        ASSERT_EQ(visible.size(), size_t(names.size()));
        EXPECT_GE(visible.front(), 1);
        EXPECT_TRUE(std::is_sorted(visible.begin(), visible.end()));
        EXPECT_TRUE(busy.front());
        EXPECT_EQ(frame.VisibleCount(), 5);
        for (int i = 0; i < names.size(); ++i)
            EXPECT_EQ(static_cast<TSRFichierBloc*>(frame.Blocks()[size_t(i)])->labListName->text(), names[i]);

        std::vector<int> selects;
        frame.OnSelect = [&](int p) { selects.push_back(p); };
        QTest::mouseClick(frame.Blocks()[2], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
        EXPECT_EQ(selects, std::vector<int>{2});
        EXPECT_EQ(box.CaptionsOfSelection(), QStringList{tmp.path() + "/clips/c été.mp4"});
        QTest::mouseClick(frame.Blocks()[4], Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
        EXPECT_EQ(BlocsCountsText(frame.Selection().Count(), box.Count()), "3 fichiers sélectionnés sur 5");

        // A drag of the selection: the box fills the files at the drop.
        QStringList dropped;
        frame.DragSource()->DragRunner = [&](TDropSource* s, QDrag*, Qt::DropActions) {
            s->GiveFeedback(deCopy);
            EXPECT_EQ(s->QueryContinueDrag(false, false), TDragContinue::Drop);
            dropped = static_cast<TDropFileSourceW*>(s)->Files;
            return Qt::CopyAction;
        };
        QWidget* b = frame.Blocks()[3];
        QTest::mousePress(b, Qt::LeftButton, Qt::ShiftModifier, QPoint(5, 5));
        QMouseEvent move(QEvent::MouseMove, QPointF(5, 25), b->mapToGlobal(QPointF(5, 25)), Qt::NoButton,
                         Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(b, &move);
        QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 25));
        EXPECT_EQ(dropped, (QStringList{tmp.path() + "/clips/c été.mp4", tmp.path() + "/clips/d.mp4"}));

        // Emptying the list empties the view and the selection.
        box.ClearList();
        EXPECT_EQ(frame.VisibleCount(), 0);
        EXPECT_EQ(frame.Selection().Count(), 0);
    }
    CloseDatabase(conn);
    SetExifToolPath(DefaultExifToolPath());
}
