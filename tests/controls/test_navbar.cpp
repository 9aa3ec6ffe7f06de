// The navigation bar's named children at their places, found and bound the way the
// navigation manager does it: by name, through standard Qt classes.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/uNavBar.h"
#include "controls/uOrvControls.h"

#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>
#include <QToolButton>
#include <gtest/gtest.h>

// Each child is found by object name with findChild. For the slider, panel, edit and label, the
// result must also be the same pointer as the public member. Renaming either the object or the
// member breaks name-based lookup.
TEST(NavBar, ChildrenByNameAtTheirPlaces)
{
    TNavBar nav;
    // The rows stack inside this size: the slider covers 0 to 30, the panel 32 to 72, and the edit
    // and label sit from 80 down.
    EXPECT_EQ(nav.size(), QSize(394, 115));

    auto* tb = nav.findChild<QSlider*>(QStringLiteral("tb"));
    ASSERT_EQ(tb, nav.tb);
    EXPECT_EQ(tb->geometry(), QRect(0, 0, 394, 30));
    EXPECT_EQ(tb->maximum(), 1000000);
    EXPECT_EQ(tb->singleStep(), 50000);

    auto* panel = nav.findChild<QFrame*>(QStringLiteral("Panel"));
    ASSERT_EQ(panel, nav.Panel);
    EXPECT_EQ(panel->geometry(), QRect(0, 32, 394, 40));

    // Left edge and width of the nine step buttons inside the panel. Each has top 4 and height 32.
    // Buttons are 8 pixels apart: ReculeLowBtn ends at 152 and PlayBtn starts at 160. PlayBtn runs
    // to 233 and AvanceLowBtn starts at 241. AvanceTrackBtn ends at 393, inside the 394-pixel
    // panel.
    const struct {
        const char* name;
        int left, width;
    } buttons[] = {
        {"ReculeTrackBtn", 0, 32},  {"ReculeHighBtn", 40, 32},   {"ReculeMediumBtn", 80, 32},
        {"ReculeLowBtn", 120, 32},  {"PlayBtn", 160, 73},        {"AvanceLowBtn", 241, 32},
        {"AvanceMediumBtn", 281, 32}, {"AvanceHighBtn", 321, 32}, {"AvanceTrackBtn", 361, 32},
    };
    for (const auto& b : buttons) {
        // All nine buttons share the same assertions, so the trace puts the failing button's name
        // in the output.
        SCOPED_TRACE(b.name);
        auto* w = nav.findChild<QToolButton*>(QLatin1String(b.name));
        ASSERT_NE(w, nullptr);
        EXPECT_EQ(w->parentWidget(), panel);
        EXPECT_EQ(w->geometry(), QRect(b.left, 4, b.width, 32));
        // The cast checks the real class, not just QToolButton.
        auto* s = qobject_cast<TOrvImgSpeedButton*>(w);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->HotTrackImageIndex(), 0);
        // The comparison yields a bool, so only PlayBtn is expected to link its caption to its
        // action. The other buttons show the glyph alone.
        EXPECT_EQ(s->LinkCaption(), QLatin1String(b.name) == QLatin1String("PlayBtn"));
    }

    auto* edit = nav.findChild<QLineEdit*>(QStringLiteral("CurrentEdit"));
    ASSERT_EQ(edit, nav.CurrentEdit);
    EXPECT_EQ(edit->geometry(), QRect(144, 80, 108, 29));
    EXPECT_EQ(edit->text(), QStringLiteral("0:00:00:00"));
    EXPECT_FALSE(edit->hasFrame());
    EXPECT_TRUE(edit->font().bold());
    EXPECT_EQ(edit->font().pixelSize(), 18);

    auto* lab = nav.findChild<QLabel*>(QStringLiteral("DureeLab"));
    ASSERT_EQ(lab, nav.DureeLab);
    EXPECT_EQ(lab->geometry(), QRect(278, 82, 67, 16));
    EXPECT_EQ(lab->text(), QStringLiteral("durée"));
    EXPECT_EQ(lab->toolTip(), QStringLiteral("Durée de la vidéo courante"));
    EXPECT_EQ(lab->palette().color(QPalette::WindowText), QColor(0x80, 0, 0));
}

// The Action property is set through QObject::setProperty. That returns true only when the
// property is declared in the meta-object, so a dynamic property added by mistake fails the
// assertion.
TEST(NavBar, BoundByNameThroughTheMetaObject)
{
    QWidget form;
    form.setProperty(kOrvFormProperty, true);
    TOrvActionList list(&form);
    auto* play = new TCheckAction(QStringLiteral("caPlay"), &list);
    play->SetTrueCaption(QStringLiteral("Pause"));
    play->SetFalseCaption(QStringLiteral("Play"));
    auto* high = new TNopeAction(QStringLiteral("naAvanceHigh"), &list);
    int minutes = 0;
    auto* minute = new TNopeAction(QStringLiteral("naAvanceMinute"), &list);
    minute->HookApply = [&] { ++minutes; };
    int highs = 0;
    high->HookApply = [&] { ++highs; };

    auto* nav = new TNavBar(&form);
    auto* playBtn = nav->findChild<QToolButton*>(QStringLiteral("PlayBtn"));
    // Play starts unchecked, so the button shows the false caption. The click toggles the action,
    // and the button switches to the true caption.
    ASSERT_TRUE(playBtn->setProperty("Action", QVariant::fromValue<QAction*>(play)));
    EXPECT_EQ(playBtn->text(), QStringLiteral("Play"));
    playBtn->click();
    EXPECT_TRUE(play->Checked());
    EXPECT_EQ(playBtn->text(), QStringLiteral("Pause"));

    // A step button with its own click handler runs the single step, not the combined action.
    auto* highBtn = nav->findChild<QToolButton*>(QStringLiteral("AvanceHighBtn"));
    highBtn->setProperty("Action", QVariant::fromValue<QAction*>(high));
    // With OwnClick on, the click does not execute the bound high action. Only the connected slot
    // runs minute's Execute, so minutes becomes 1 and highs stays 0.
    highBtn->setProperty("OwnClick", true);
    // minute is the connection's context object, so the slot is dropped if minute is destroyed.
    QObject::connect(highBtn, &QAbstractButton::clicked, minute, [minute] { minute->Execute(); });
    highBtn->click();
    EXPECT_EQ(minutes, 1);
    EXPECT_EQ(highs, 0);
    EXPECT_EQ(highBtn->text(), QString());  // no caption: glyph only
}

// The design width of 67 is a floor. Text set while hidden is measured once the bar is shown,
// longer text widens the label without moving it, and short text does not shrink it below 67.
TEST(NavBar, DurationLabelGrowsWithItsText)
{
    TNavBar nav;
    nav.DureeLab->setText(QStringLiteral("0:03:40:00"));  // set while hidden
    nav.show();
    EXPECT_GE(nav.DureeLab->width(), nav.DureeLab->sizeHint().width());
    nav.DureeLab->setText(QStringLiteral("10:03:40:00 et plus"));
    // Lets any posted resize run before the width is checked.
    QCoreApplication::processEvents();
    EXPECT_GE(nav.DureeLab->width(), nav.DureeLab->sizeHint().width());
    EXPECT_GT(nav.DureeLab->width(), 67);
    EXPECT_EQ(nav.DureeLab->pos(), QPoint(278, 82));
    nav.DureeLab->setText(QStringLiteral("0"));
    QCoreApplication::processEvents();
    EXPECT_GE(nav.DureeLab->width(), 67);
}
