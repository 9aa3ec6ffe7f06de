// The toolbar's layout arithmetic: tracked controls, the alignment pass and the
// stretching separators.
#include "controls/uOrvControls.h"

#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace {

// A plain control of a given width (buttons keep their own width in the bar).
QWidget* control(TOrvBar* bar, int width)
{
    auto* w = new QWidget(bar);
    w->resize(width, 10);
    return w;
}

TOrvSeparator* separator(TOrvBar* bar, int width = 10)
{
    auto* s = new TOrvSeparator(bar);
    s->resize(width, 10);
    return s;
}

struct Place {
    int x, w;
    friend bool operator==(const Place&, const Place&) = default;
};

std::vector<Place> places(const QList<QWidget*>& ws)
{
    std::vector<Place> out;
    for (QWidget* w : ws)
        out.push_back({w->x(), w->width()});
    return out;
}

void PrintTo(const Place& p, std::ostream* os)
{
    *os << "{" << p.x << "," << p.w << "}";
}

} // namespace

TEST(OrvBar, MainWindowBarGivesTheSeparatorTheMiddle)
{
    // The main window's bar: 38-pixel buttons, five at each end, the separator between.
    TOrvBar bar;
    bar.resize(1157, 41);
    bar.SetButtonHeight(38);
    bar.SetButtonWidth(38);
    bar.SetAutoSeparation(true);
    QList<QWidget*> left, right;
    for (int i = 0; i < 5; ++i) {
        auto* b = new TOrvImgSpeedButton(&bar);
        b->resize(38, 38);
        left.append(b);
    }
    auto* sep = separator(&bar);
    for (int i = 0; i < 5; ++i) {
        auto* b = new TOrvImgSpeedButton(&bar);
        b->resize(38, 38);
        right.append(b);
    }
    bar.AlignControls();

    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(left[i]->geometry(), QRect(38 * i, 4, 38, 38)) << i;
        EXPECT_EQ(right[i]->geometry(), QRect(967 + 38 * i, 4, 38, 38)) << i;
    }
    EXPECT_EQ(sep->geometry(), QRect(190, 4, 777, 38));
    EXPECT_EQ(right.last()->geometry().right(), 1156);  // flush with the right end

    // Resizing the shown bar lays it out again.
    bar.show();
    bar.resize(1000, 41);
    EXPECT_EQ(sep->width(), 620);
    EXPECT_EQ(right.last()->x() + 38, 1000);
    EXPECT_EQ(bar.ButtonWidth(), 38);  // kept, no effect on the layout
}

TEST(OrvBar, LayoutCases)
{
    struct Case {
        const char* name;
        int barWidth, margin, spacing, minWidth;
        TAlignment alignment;
        bool autoSeparation;
        std::vector<int> widths;  // 0 = a separator of width 10
        std::vector<Place> expected;
    };
    const Case cases[] = {
        // 41 free pixels for two separators: 20 each, the odd pixel lost at the right.
        {"two separators", 101, 0, 0, 0, taLeftJustify, true, {20, 0, 20, 0, 20},
         {{0, 20}, {20, 20}, {40, 20}, {60, 20}, {80, 20}}},
        {"margin", 200, 5, 0, 0, taLeftJustify, true, {30, 30, 0, 30}, {{5, 30}, {35, 30}, {65, 100}, {165, 30}}},
        {"separators kept without AutoSeparation", 200, 0, 0, 0, taLeftJustify, false, {30, 0, 30},
         {{0, 30}, {30, 10}, {40, 30}}},
        {"spacing, left", 200, 4, 2, 0, taLeftJustify, false, {30, 30, 30}, {{4, 30}, {36, 30}, {68, 30}}},
        // total = 2 * margin - spacing + 3 * (30 + spacing) = 102
        {"spacing, right", 200, 4, 2, 0, taRightJustify, false, {30, 30, 30}, {{98, 30}, {130, 30}, {162, 30}}},
        {"spacing, centre", 200, 4, 2, 0, taCenter, false, {30, 30, 30}, {{49, 30}, {81, 30}, {113, 30}}},
        // The separator is computed from the unwidened widths (100 - 40), then the
        // buttons are widened to 30 and the row runs past the end.
        {"minimum width", 100, 0, 0, 30, taLeftJustify, true, {20, 0, 20}, {{0, 30}, {30, 60}, {90, 30}}},
        {"separator never negative", 50, 0, 0, 0, taLeftJustify, true, {30, 0, 30}, {{0, 30}, {30, 0}, {30, 30}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TOrvBar bar;
        bar.resize(c.barWidth, 40);
        // Set before the controls arrive: each setter lays out, and a layout widens
        // buttons to the minimum for good.
        bar.SetButtonMargin(c.margin);
        bar.SetButtonSpacing(c.spacing);
        bar.SetButtonMinWidth(c.minWidth);
        bar.SetAlignment(c.alignment);
        bar.SetAutoSeparation(c.autoSeparation);
        QList<QWidget*> ws;
        for (int w : c.widths)
            ws.append(w ? control(&bar, w) : separator(&bar));
        bar.AlignControls();
        EXPECT_EQ(places(ws), c.expected);
        for (QWidget* w : ws) {
            EXPECT_EQ(w->y(), 4);
            EXPECT_EQ(w->height(), 28);
        }
    }
}

TEST(OrvBar, HiddenControlKeepsItsPlaceButTakesNoWidth)
{
    TOrvBar bar;
    bar.resize(100, 40);
    QWidget* a = control(&bar, 20);
    QWidget* b = control(&bar, 20);
    QWidget* c = control(&bar, 20);
    TOrvSeparator* sep = separator(&bar);
    QWidget* d = control(&bar, 20);
    bar.SetAutoSeparation(true);
    b->hide();  // hiding lays the bar out again
    EXPECT_EQ(places({a, b, c, sep, d}), (std::vector<Place>{{0, 20}, {20, 20}, {20, 20}, {40, 40}, {80, 20}}));

    b->show();
    EXPECT_EQ(places({a, b, c, sep, d}), (std::vector<Place>{{0, 20}, {20, 20}, {40, 20}, {60, 20}, {80, 20}}));
    EXPECT_EQ(bar.Controls(), (QList<QWidget*>{a, b, c, sep, d}));

    // A hidden separator takes no room; with no visible separator nothing stretches.
    sep->hide();
    EXPECT_EQ(sep->width(), 20);
    EXPECT_EQ(d->x(), 60);
}

TEST(OrvBar, AlignmentPassOrdersByLeftKeepingTies)
{
    TOrvBar bar;
    bar.resize(300, 40);
    QWidget* a = control(&bar, 10);
    QWidget* b = control(&bar, 10);
    QWidget* c = control(&bar, 10);
    QWidget* d = control(&bar, 10);
    a->move(50, 0);
    b->move(10, 0);
    c->move(10, 0);
    d->move(0, 0);
    bar.AlignControls();
    EXPECT_EQ(bar.Controls(), (QList<QWidget*>{d, b, c, a}));
    // Each control's Tag holds its index before the sort.
    EXPECT_EQ(a->property("Tag").toInt(), 0);
    EXPECT_EQ(b->property("Tag").toInt(), 1);
    EXPECT_EQ(d->property("Tag").toInt(), 3);
    EXPECT_EQ(places({d, b, c, a}), (std::vector<Place>{{0, 10}, {10, 10}, {20, 10}, {30, 10}}));

    // A control added later at the far right joins the end.
    QWidget* e = control(&bar, 10);
    e->move(299, 0);
    EXPECT_EQ(bar.LastInserted(), e);
    QCoreApplication::processEvents();  // the deferred pass after an insertion
    EXPECT_EQ(bar.Controls().last(), e);
    EXPECT_EQ(e->x(), 40);
}

TEST(OrvBar, ControlsLeaveTheListWhenRemoved)
{
    TOrvBar bar;
    bar.resize(300, 40);
    QWidget* a = control(&bar, 10);
    QWidget* b = control(&bar, 10);
    QWidget* c = control(&bar, 10);
    bar.AlignControls();
    delete b;
    EXPECT_EQ(bar.Controls(), (QList<QWidget*>{a, c}));
    EXPECT_EQ(bar.LastInserted(), c);
    delete c;
    EXPECT_EQ(bar.LastInserted(), nullptr);
    bar.AlignControls();
    EXPECT_EQ(a->x(), 0);

    QWidget other;
    a->setParent(&other);  // moved to another parent: no longer tracked
    EXPECT_TRUE(bar.Controls().isEmpty());
    bar.AlignControls();  // nothing to do with an empty list
}

TEST(OrvBar, AutosizeFitsTheBarToItsButtons)
{
    // The script page's bar.
    TOrvBar bar;
    bar.resize(500, 60);
    for (int i = 0; i < 3; ++i)
        control(&bar, 37);
    bar.SetButtonHeight(37);
    bar.SetButtonTop(2);
    bar.SetButtonMargin(3);
    bar.SetAutosize(true);
    EXPECT_EQ(bar.size(), QSize(3 + 3 * 37 + 3, 2 * 2 + 37));
    EXPECT_EQ(bar.sizeHint(), bar.size());
}
