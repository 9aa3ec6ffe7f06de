// The blocks view on real widgets over a real catalogue file: layout arithmetic, the
// block cap, the too-small message, paging that reads one page of rows, selection by
// mouse and keys, the select callback on key release, wheel, drag, and the counts.
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uSRFichierBloc.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uDropSourceW.h"

#include <QDrag>
#include <QKeyEvent>
#include <QLabel>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

// The file box's kind of source, counting what it reads.
class CountingSource : public TFileBoxSource {
public:
    // opens counts calls to Open, rows counts the rows Next actually delivered, and lastLimit
    // keeps the limit of the latest Open, so a test can check how much one action read.
    int opens = 0, rows = 0, lastLimit = 0;
    bool Open(int offset, int limit) override
    {
        ++opens;
        // The limit is kept before delegating, so it is recorded even when the base Open fails.
        lastLimit = limit;
        return TFileBoxSource::Open(offset, limit);  // its first row comes through Next
    }
    bool Next() override
    {
        const bool ok = TFileBoxSource::Next();
        // Adds one only when Next returned true, so the final false call that ends a page is not
        // counted as a row.
        rows += ok;
        return ok;
    }
    // Called right before a measured action, so the counts cover that action alone and not the
    // layout or earlier keys.
    void ResetCounts() { opens = rows = lastLimit = 0; }
};

// Name of the record at a position of the list (the list is sorted by name).
QString NameAt(int position)
{
    // Pads the position to six digits, e.g. 7 gives "clip000007.mp4", the same form as
    // printf('clip%06d.mp4') in Fill; the zero padding makes text order match numeric order, so
    // position p in the ListName-sorted list is record p.
    return QStringLiteral("clip%1.mp4").arg(position, 6, 10, QLatin1Char('0'));
}

// Each test gets a fresh catalogue in its own temporary folder; Fill sets the source's query and
// Make builds a frame bound to that source, and selects collects every position passed to
// OnSelect, in call order.
class BlocsFrameTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    TDbConnection conn;
    CountingSource source;
    std::unique_ptr<TBlocsFrame> frame;
    std::vector<int> selects;

    void SetUp() override
    {
        QString error;
        // The catalogue file is created inside the temporary folder, so no test sees another's
        // rows; the error text is printed when opening fails.
        ASSERT_TRUE(OpenCatalogue(conn, tmp.path() + "/Cinelune.db3", &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The frame goes first, so it and its blocks are destroyed before the connection its
        // source reads through is closed.
        frame.reset();
        CloseDatabase(conn);
    }

    // n listed records named clip000000.mp4 ..., numbered 1 .. n in name order.
    void Fill(int n)
    {
        // The recursive CTE yields x = 0 .. n-1, e.g. n = 3 gives clip000000.mp4 to
        // clip000002.mp4, each with Caption "/v/" plus its name and Listed = 1.
        const QString sql = QStringLiteral(
                                "WITH RECURSIVE k(x) AS (SELECT 0 UNION ALL SELECT x + 1 FROM k WHERE x + 1 < %1) "
                                "INSERT INTO VideoFichiers (Caption, ListName, Folder, Extension, Listed) "
                                "SELECT '/v/' || printf('clip%06d.mp4', x), printf('clip%06d.mp4', x), '/v/', '.mp4', 1 "
                                "FROM k")
                                .arg(n);
        // The CTE's seed row SELECT 0 is produced even when n is 0, so the script would still
        // insert one record; skipping it keeps the table empty.
        if (n > 0) {
            ASSERT_TRUE(TryExecScript(conn.get(), sql));
        }
        // Only rows with Listed=1 are read, in ListName order; ShorterListBringsThePageBack relies
        // on this filter to shrink the list.
        source.SetQuery(conn.get(), QStringLiteral("VideoFichiers"), QStringLiteral("ListName ASC"),
                        QStringLiteral("Listed=1"));
    }

    void Make(int w, int h, int bw = 300, int bh = 20)
    {
        // A new frame replaces any earlier one, so LayoutSpacingArithmetic can call Make once per
        // case.
        frame = std::make_unique<TBlocsFrame>();
        frame->resize(w, h);
        frame->OnSelect = [this](int p) { selects.push_back(p); };
        frame->SetBlockClass<TSRFichierBloc>(bw, bh);
        frame->SetSource(&source);
        frame->show();
        // Lets the show and resize events be delivered, so the blocks are laid out before the test
        // asserts anything.
        QCoreApplication::processEvents();
    }

    TSRFichierBloc* Bloc(int i) const { return static_cast<TSRFichierBloc*>(frame->Blocks().at(size_t(i))); }
    QString Shown(int i) const { return Bloc(i)->labListName->text(); }

    // Keys are sent to the frame's scroll bar, the widget the frame keeps focused (see
    // ShiftClickSelectsFromTheAnchor).
    void Key(int key, Qt::KeyboardModifiers mods = Qt::NoModifier) { QTest::keyClick(frame->sb, Qt::Key(key), mods); }
    void Click(int block, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
    {
        // Clicks at (5, 5), which is inside even the smallest block used here.
        QTest::mouseClick(Bloc(block), b, mods, QPoint(5, 5));
    }
    // Selected numbers, sorted.
    std::vector<int> Selected() const
    {
        // Selection is read by index and sorted, so comparisons do not depend on the order in
        // which records were selected.
        std::vector<int> v;
        for (int i = 0; i < frame->Selection().Count(); ++i)
            v.push_back(frame->Selection()[i]);
        std::sort(v.begin(), v.end());
        return v;
    }
    // Numbers of the records at positions a..b (numbered from 1 in name order).
    static std::vector<int> Numbers(int a, int b)
    {
        std::vector<int> v;
        for (int p = a; p <= b; ++p)
            v.push_back(p + 1);
        return v;
    }
};

} // namespace

TEST(BlocsCounts, TextsForNoneOneAndMany)
{
    // Each case gives a selected count s, a total n and the expected French text: none, one and
    // several take different wordings.
    const struct {
        int s, n;
        const char* text;
    } cases[] = {
        {0, 0, "Aucun fichier sélectionné sur 0"},
        {0, 12, "Aucun fichier sélectionné sur 12"},
        {1, 12, "Un fichier sélectionné sur 12"},
        {2, 12, "2 fichiers sélectionnés sur 12"},
        {100000, 100000, "100000 fichiers sélectionnés sur 100000"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BlocsCountsText(c.s, c.n), QString::fromUtf8(c.text)) << c.s << " " << c.n;
}

// The frame keeps a 20-pixel scroll bar at its right edge, so the blocks share w - 20 pixels;
// spare pixels become equal gaps between columns and rows, with the remainder split into margins.
TEST_F(BlocsFrameTest, LayoutSpacingArithmetic)
{
    Fill(100);
    const struct {
        int w, h, bw, bh;
        int cols, rows;
        int k;           // a block to look at
        int left, top;   // where it stands
    } cases[] = {
        // Exact fit: no spacing, no margin.
        {320, 240, 300, 20, 1, 12, 3, 0, 60},
        // 10 pixels to spare each way: h = 10 / 2, v = 10 / 13 = 0, margins 5.
        {330, 250, 300, 20, 1, 12, 3, 5, 65},
        // Six columns: h = (620 - 600) / 7 = 2, left margin (640 - 630) / 2 = 5.
        {640, 100, 100, 20, 6, 5, 7, 5 + 102, 20},
        // Rows spaced: v = (110 - 100) / 6 = 1, top margin (110 - (100 + 4)) / 2 = 3.
        {120, 110, 100, 20, 1, 5, 2, 0, 3 + 2 * 21},
    };
    // Make rebuilds the frame with each case's sizes over the same 100 records.
    for (const auto& c : cases) {
        Make(c.w, c.h, c.bw, c.bh);
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " blocks " << c.bw << "x" << c.bh);
        EXPECT_EQ(frame->Cols(), c.cols);
        EXPECT_EQ(frame->Rows(), c.rows);
        EXPECT_EQ(frame->Capacity(), c.cols * c.rows);
        ASSERT_EQ(int(frame->Blocks().size()), c.cols * c.rows);
        EXPECT_EQ(Bloc(c.k)->objectName(), QStringLiteral("Bloc%1").arg(c.k));
        EXPECT_EQ(Bloc(c.k)->pos(), QPoint(c.left, c.top));
        EXPECT_EQ(Bloc(c.k)->size(), QSize(c.bw, c.bh));
        // The scroll bar fills the right 20 pixels at full height; this is why 320 wide is an
        // exact fit for 300-pixel blocks.
        EXPECT_EQ(frame->sb->geometry(), QRect(c.w - 20, 0, 20, c.h));
        // The scroll bar moves by rows: with 6 columns, 100 records fill rows 0 to (100 - 1) / 6 =
        // 16, and one page is rows rows.
        EXPECT_EQ(frame->sb->maximum(), (100 - 1) / c.cols);
        EXPECT_EQ(frame->sb->pageStep(), c.rows);
    }
}

// With no rows, every block is hidden, and navigation keys and Ctrl+A leave the current position
// at 0 and call OnSelect nothing.
TEST_F(BlocsFrameTest, EmptyListShowsNoBlockAndKeysDoNothing)
{
    Fill(0);
    Make(320, 200);
    EXPECT_EQ(frame->Total(), 0);
    EXPECT_EQ(frame->VisibleCount(), 0);
    for (TBloc* b : frame->Blocks())
        EXPECT_TRUE(b->isHidden());
    for (int key : {Qt::Key_Down, Qt::Key_End, Qt::Key_PageDown, Qt::Key_Home})
        Key(key);
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(frame->Current(), 0);
    EXPECT_EQ(frame->FirstShown(), 0);
    EXPECT_TRUE(selects.empty());
    EXPECT_EQ(frame->Selection().Count(), 0);
    EXPECT_EQ(BlocsCountsText(frame->Selection().Count(), frame->Total()), "Aucun fichier sélectionné sur 0");
}

TEST_F(BlocsFrameTest, NoSourceShowsNothing)
{
    Make(320, 200);
    // Unbinding after a bound source must leave no visible block; the asserted maximum of 1 is the
    // scroll bar's value in that state.
    frame->SetSource(nullptr);
    EXPECT_EQ(frame->VisibleCount(), 0);
    EXPECT_EQ(frame->sb->maximum(), 1);
    Key(Qt::Key_Down);
    EXPECT_TRUE(selects.empty());
}

TEST_F(BlocsFrameTest, ThreeHundredOneRowsMakeThreeHundredBlocks)
{
    // 301 records is one more than the cap, so the frame has to stop at 300 blocks even with
    // records left over.
    Fill(301);
    // 20 x 20 blocks: 16 columns and 20 rows fit, 320 blocks capped at 300.
    Make(16 * 20 + 20, 20 * 20, 20, 20);
    // 340 - 20 = 320 pixels give 16 columns and 400 / 20 = 20 rows, 320 places in all.
    EXPECT_EQ(frame->Cols() * frame->Rows(), 320);
    EXPECT_EQ(frame->Capacity(), 300);
    EXPECT_EQ(frame->Blocks().size(), 300u);
    EXPECT_EQ(frame->VisibleCount(), 300);
    // The frame must own no block widgets beyond the 300 it reports.
    EXPECT_EQ(frame->findChildren<TBloc*>().size(), 300);
    EXPECT_EQ(Shown(299), NameAt(299));
}

TEST_F(BlocsFrameTest, TooSmallFrameShowsTheMessageOncePerResize)
{
    Fill(10);
    // A height of 10 cannot hold a 20-pixel block, so no block is made and the message shows
    // instead.
    Make(320, 10);
    EXPECT_TRUE(frame->Blocks().empty());
    EXPECT_EQ(frame->VisibleCount(), 0);
    EXPECT_FALSE(frame->labMessage->isHidden());
    EXPECT_EQ(frame->labMessage->text(), "La BlocsFrame est trop petite pour contenir un Bloc de taille 300 x 20");
    // Showing and resizing may each display the message, so the count is taken as a baseline
    // rather than as a fixed number.
    const int shown = frame->SizeMessages();
    EXPECT_GE(shown, 1);
    frame->resize(320, 15);
    QCoreApplication::processEvents();
    // A resize that is still too small shows the message exactly once more.
    EXPECT_EQ(frame->SizeMessages(), shown + 1);
    EXPECT_TRUE(frame->Blocks().empty());
    // Keys do nothing in an empty frame.
    Key(Qt::Key_Down);
    EXPECT_TRUE(selects.empty());
    // Growing lays the blocks out again.
    frame->resize(320, 100);
    QCoreApplication::processEvents();
    EXPECT_TRUE(frame->labMessage->isHidden());
    EXPECT_EQ(frame->VisibleCount(), 5);
    EXPECT_EQ(frame->SizeMessages(), shown + 1);
}

TEST_F(BlocsFrameTest, OnlyOnePageOfRowsIsRead)
{
    // 5000 rows against a ten-block page make any read beyond one page show in the counts.
    Fill(5000);
    source.ResetCounts();
    Make(320, 200);  // ten blocks
    EXPECT_EQ(frame->Total(), 5000);
    EXPECT_LE(source.rows, 2 * frame->Capacity());  // layout and SetSource each show the page
    for (int key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_Home, Qt::Key_Down}) {
        source.ResetCounts();
        Key(key);
        SCOPED_TRACE(key);
        // Each move reads at most one page of rows, and never asks the source for more than the
        // page's size.
        EXPECT_LE(source.rows, frame->Capacity());
        EXPECT_LE(source.lastLimit, frame->Capacity());
    }
    source.ResetCounts();
    // With one column a scroll bar row is one record, so value 2500 shows records 2500 to 2509:
    // exactly 10 rows read.
    frame->sb->setValue(2500);
    EXPECT_EQ(source.rows, 10);
    EXPECT_EQ(Shown(0), NameAt(2500));
    source.ResetCounts();
    // Refresh reads the shown page again, ten rows and no more.
    frame->Refresh();
    EXPECT_EQ(source.rows, 10);
}

TEST_F(BlocsFrameTest, EndThenHomeMoveCurrentAndPage)
{
    Fill(100);
    Make(320, 200);
    // With 100 records and ten blocks, End makes 99 current and shows 90 to 99, the last full
    // page, with 99 in the tenth block.
    Key(Qt::Key_End);
    EXPECT_EQ(frame->Current(), 99);
    EXPECT_EQ(frame->FirstShown(), 90);
    EXPECT_EQ(frame->sb->value(), 90);
    EXPECT_EQ(Shown(9), NameAt(99));
    // Moving by key also makes the current record the only one selected: position 99 is record
    // number 100.
    EXPECT_EQ(Selected(), Numbers(99, 99));
    EXPECT_TRUE(Bloc(9)->Selected());
    Key(Qt::Key_Home);
    EXPECT_EQ(frame->Current(), 0);
    EXPECT_EQ(frame->FirstShown(), 0);
    EXPECT_EQ(Shown(0), NameAt(0));
    EXPECT_EQ(Selected(), Numbers(0, 0));
    // One OnSelect per key, with the position reached.
    EXPECT_EQ(selects, (std::vector<int>{99, 0}));
}

TEST_F(BlocsFrameTest, ArrowsAndPagesStayInBounds)
{
    // 25 records on ten one-column rows. PageDown moves current by ten and first by ten: 2 and 0
    // become 12 and 3, then 22 and 13; the third clamps current to 24 while first only reaches 23,
    // showing just 23 and 24. PageUp puts first at the new current; End puts first at 25 - 10 =
    // 15. With one column, Right and Left move by one like Down and Up.
    Fill(25);
    Make(320, 200);
    const struct {
        int key;
        int current, first;
    } steps[] = {
        {Qt::Key_Up, 0, 0},         {Qt::Key_Left, 0, 0},       {Qt::Key_Down, 1, 0},      {Qt::Key_Right, 2, 0},
        {Qt::Key_PageDown, 12, 3},  {Qt::Key_PageDown, 22, 13}, {Qt::Key_PageDown, 24, 23}, {Qt::Key_Up, 23, 23},
        {Qt::Key_Up, 22, 22},       {Qt::Key_Right, 23, 22},    {Qt::Key_PageUp, 13, 13},  {Qt::Key_PageUp, 3, 3},
        {Qt::Key_PageUp, 0, 0},     {Qt::Key_End, 24, 15},      {Qt::Key_Right, 24, 15},   {Qt::Key_Home, 0, 0},
    };
    for (const auto& s : steps) {
        Key(s.key);
        SCOPED_TRACE(testing::Message() << "key " << std::hex << s.key);
        EXPECT_EQ(frame->Current(), s.current);
        EXPECT_EQ(frame->FirstShown(), s.first);
        // The block at current - first must show the current record's name, so the page content
        // follows the moves.
        EXPECT_EQ(Shown(frame->Current() - frame->FirstShown()), NameAt(s.current));
    }
}

TEST_F(BlocsFrameTest, ShiftClickSelectsFromTheAnchor)
{
    Fill(20);
    Make(320, 200);
    // A plain click selects one record and sets the anchor at position 2.
    Click(2);
    EXPECT_EQ(Selected(), Numbers(2, 2));
    Click(5, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Numbers(2, 5));
    EXPECT_EQ(frame->AnchorFirst(), 2);
    // Shift ranges are taken from the anchor and not from the last click, so 5 then 3 shrinks 2..5
    // to 2..3.
    Click(3, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Numbers(2, 3));
    // Shift+Ctrl adds the range without clearing.
    Click(8, Qt::ControlModifier);
    // The Ctrl click moved the anchor to 8, so Shift+Ctrl on 9 adds 8..9 and keeps 2..3.
    Click(9, Qt::ShiftModifier | Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{2 + 1, 3 + 1, 8 + 1, 9 + 1}));
    // Each left click reports the clicked position, whatever its modifiers.
    EXPECT_EQ(selects, (std::vector<int>{2, 5, 3, 8, 9}));
    EXPECT_EQ(frame->Current(), 9);
    // The scroll bar takes focus on a click, which can only be checked when the window is active.
    EXPECT_TRUE(frame->sb->hasFocus() || !frame->isActiveWindow());
}

TEST_F(BlocsFrameTest, CtrlClickTogglesAndMarksFollow)
{
    Fill(20);
    Make(320, 200);
    Click(1);
    // Ctrl adds position 4 to the selection without clearing position 1; the numbers are 2 and 5.
    Click(4, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{2, 5}));
    EXPECT_TRUE(Bloc(4)->Selected());
    // Ctrl on a selected block removes it again.
    Click(1, Qt::ControlModifier);
    EXPECT_EQ(Selected(), (std::vector<int>{5}));
    EXPECT_FALSE(Bloc(1)->Selected());
    // The selected block's label turns bold on the tooltip colour.
    EXPECT_TRUE(Bloc(4)->labListName->font().bold());
    EXPECT_FALSE(Bloc(1)->labListName->font().bold());
    // Selected and unselected labels must differ in background colour, not only in weight.
    EXPECT_NE(Bloc(4)->labListName->palette().color(QPalette::Window),
              Bloc(1)->labListName->palette().color(QPalette::Window));
    // A plain click replaces the selection.
    Click(7);
    EXPECT_EQ(Selected(), (std::vector<int>{8}));
}

TEST_F(BlocsFrameTest, PressOnTheLabelCountsAsOnTheBlock)
{
    Fill(5);
    Make(320, 200);
    // The press lands on the label child, yet the frame takes it as a press on block 3.
    QTest::mouseClick(Bloc(3)->labListName, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    EXPECT_EQ(Selected(), Numbers(3, 3));
    EXPECT_EQ(selects, std::vector<int>{3});
}

TEST_F(BlocsFrameTest, RightPressOnlyReportsTheCurrentPosition)
{
    Fill(5);
    Make(320, 200);
    Click(2);
    // A right press moves neither the current record nor the selection, but OnSelect is called
    // again with the current position 2.
    Click(4, Qt::NoModifier, Qt::RightButton);
    EXPECT_EQ(frame->Current(), 2);
    EXPECT_EQ(Selected(), Numbers(2, 2));
    EXPECT_EQ(selects, (std::vector<int>{2, 2}));
}

TEST_F(BlocsFrameTest, ShiftKeysExtendAndCtrlATakesAll)
{
    Fill(30);
    Make(320, 200);
    Click(3);
    // Each Shift+Down extends the range from the anchor at 3: after two, 3..5.
    Key(Qt::Key_Down, Qt::ShiftModifier);
    Key(Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Numbers(3, 5));
    // Shift+Up shrinks the range back to 3..4 and leaves position 4 current.
    Key(Qt::Key_Up, Qt::ShiftModifier);
    EXPECT_EQ(Selected(), Numbers(3, 4));
    selects.clear();
    // Ctrl+A selects all 30 records; the single OnSelect call reports the unchanged current
    // position 4.
    Key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(Selected(), Numbers(0, 29));
    EXPECT_EQ(selects, std::vector<int>{4});
    EXPECT_EQ(BlocsCountsText(frame->Selection().Count(), frame->Total()), "30 fichiers sélectionnés sur 30");
    // Other keys are swallowed.
    selects.clear();
    // Keys with no binding are swallowed: no callback, and the selection stays whole.
    Key(Qt::Key_X);
    Key(Qt::Key_Return);
    EXPECT_TRUE(selects.empty());
    EXPECT_EQ(frame->Selection().Count(), 30);
    // ClearSelection must also clear each block's mark.
    frame->ClearSelection();
    EXPECT_EQ(frame->Selection().Count(), 0);
    EXPECT_FALSE(Bloc(0)->Selected());
}

TEST_F(BlocsFrameTest, HeldKeyCallsOnSelectOnceOnRelease)
{
    Fill(50);
    Make(320, 200);
    // Builds a Down key event with the given auto-repeat flag; sendEvent delivers it at once,
    // before the next line runs.
    auto send = [this](QEvent::Type type, bool autoRepeat) {
        QKeyEvent e(type, Qt::Key_Down, Qt::NoModifier, QString(), autoRepeat);
        QCoreApplication::sendEvent(frame->sb, &e);
    };
    // One real press and 14 auto-repeated pairs make 15 moves, from 0 to 15; with ten rows, first
    // becomes 15 - 9 = 6, keeping the current record in the last block.
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 14; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    // While the key repeats no OnSelect call is made, and the frame keeps a pending flag instead.
    EXPECT_TRUE(selects.empty());
    EXPECT_TRUE(frame->KeyPending());
    EXPECT_EQ(frame->Current(), 15);
    EXPECT_EQ(frame->FirstShown(), 6);
    EXPECT_EQ(Selected(), Numbers(15, 15));
    // The real release (not auto-repeated) makes the single call, with the final position 15.
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(selects, std::vector<int>{15});
    EXPECT_FALSE(frame->KeyPending());
    // A release without a press before it calls nothing.
    send(QEvent::KeyRelease, false);
    EXPECT_EQ(selects.size(), 1u);
}

TEST_F(BlocsFrameTest, WheelAndScrollBarMoveByRows)
{
    Fill(40);
    Make(320, 200);
    // Sends a vertical wheel delta to a widget and returns whether it took the event.
    auto wheel = [this](QWidget* target, int dy) {
        QWheelEvent e(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(), QPoint(0, dy), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(target, &e);
        return e.isAccepted();
    };
    // A notch of -120 scrolls one row, both on the frame and on its scroll bar, and +120 scrolls
    // back.
    EXPECT_TRUE(wheel(frame.get(), -120));  // toward the user: one row down
    EXPECT_EQ(frame->FirstShown(), 1);
    EXPECT_EQ(Shown(0), NameAt(1));
    wheel(frame->sb, -120);
    EXPECT_EQ(frame->FirstShown(), 2);
    wheel(frame.get(), 120);
    EXPECT_EQ(frame->FirstShown(), 1);
    wheel(frame->sb, -120);
    EXPECT_EQ(frame->FirstShown(), 2);
    // The page moved; the selection marks follow the numbers, not the places.
    Click(0);
    wheel(frame.get(), -120);
    EXPECT_FALSE(Bloc(0)->Selected());
    wheel(frame.get(), 120);
    EXPECT_TRUE(Bloc(0)->Selected());
}

TEST_F(BlocsFrameTest, ShorterListBringsThePageBack)
{
    Fill(100);
    Make(320, 200);
    Key(Qt::Key_End);
    EXPECT_EQ(frame->FirstShown(), 90);
    // Unlisting every record numbered above 20 leaves 20 rows, positions 0 to 19.
    ASSERT_TRUE(TryExecScript(conn.get(), "UPDATE VideoFichiers SET Listed=0 WHERE Numero > 20"));
    frame->Refresh();
    // Refresh sees the shorter list: the scroll bar maximum becomes 19 and first is clamped from
    // 90 down to it, so a single block shows the last record.
    EXPECT_EQ(frame->Total(), 20);
    EXPECT_EQ(frame->sb->maximum(), 19);
    EXPECT_EQ(frame->FirstShown(), 19);
    EXPECT_EQ(frame->VisibleCount(), 1);
    EXPECT_EQ(Shown(0), NameAt(19));
}

TEST_F(BlocsFrameTest, MovingTenPixelsStartsACopyDragFilledAtTheDrop)
{
    Fill(10);
    Make(320, 200);
    QStringList dropped;
    int drags = 0;
    // The drop callback supplies the files itself, whatever is selected.
    frame->SetOnDropFiles([](QStringList& files, bool&) { files = {"/v/one.mp4", "/v/two.mp4"}; });
    // DragRunner takes the place of the drag loop, so the test drives feedback and the drop by
    // hand; only copying is offered, and the file list stays empty until QueryContinueDrag answers
    // Drop.
    frame->DragSource()->DragRunner = [&](TDropSource* s, QDrag*, Qt::DropActions allowed) {
        ++drags;
        EXPECT_EQ(allowed, Qt::CopyAction);
        EXPECT_TRUE(static_cast<TDropFileSourceW*>(s)->Files.isEmpty());  // filled only at the drop
        s->GiveFeedback(deCopy);
        EXPECT_EQ(s->QueryContinueDrag(false, false), TDragContinue::Drop);
        dropped = static_cast<TDropFileSourceW*>(s)->Files;
        return Qt::CopyAction;
    };
    TSRFichierBloc* b = Bloc(1);
    QTest::mousePress(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 5));
    QMouseEvent small(QEvent::MouseMove, QPointF(29, 5), b->mapToGlobal(QPointF(29, 5)), Qt::NoButton,
                      Qt::LeftButton, Qt::NoModifier);
    // Moving 9 pixels, from x 20 to 29, is under the threshold and starts no drag.
    QCoreApplication::sendEvent(b, &small);
    EXPECT_EQ(drags, 0);
    QMouseEvent far(QEvent::MouseMove, QPointF(20, 15), b->mapToGlobal(QPointF(20, 15)), Qt::NoButton,
                    Qt::LeftButton, Qt::NoModifier);
    // Moving 10 pixels down starts exactly one drag.
    QCoreApplication::sendEvent(b, &far);
    EXPECT_EQ(drags, 1);
    EXPECT_EQ(dropped, (QStringList{"/v/one.mp4", "/v/two.mp4"}));
    // The release ends the press after the drag has run.
    QTest::mouseRelease(b, Qt::LeftButton, Qt::NoModifier, QPoint(20, 15));
}
