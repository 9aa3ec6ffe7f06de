// Toolbar buttons follow the action they are bound to: caption (as LinkCaption or
// ShowCaption decide), hint, image, enabled and checked state; clicks run the action.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "controls/uOrvControls.h"
#include "controls/uOrvImages.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

namespace {

// Builds a form carrying kOrvFormProperty, an action list under it that uses the shared pack image
// list, a two-state play action and a single-step action. playing and steps count the hook calls,
// so each test can tell whether an action really ran.
class ButtonFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        form = std::make_unique<QWidget>();
        form->setProperty(kOrvFormProperty, true);
        list = new TOrvActionList(form.get());
        // Paired with ReleaseImages in TearDown. The icon test compares against this same list,
        // through dmOrvPackImages.
        list->SetImages(TdmOrvPackImages::AcquireImages()->ilOrvPack);

        play = new TCheckAction(QStringLiteral("caPlay"), list);
        play->SetTrueCaption(QStringLiteral("Pause"));
        play->SetFalseCaption(QStringLiteral("Play"));
        play->SetTrueHint(QStringLiteral("Mettre en pause"));
        play->SetFalseHint(QStringLiteral("Jouer le flux vidéo et/ou audio"));
        play->SetTrueImageIndex(8);
        play->SetFalseImageIndex(9);
        // Checking increments playing and unchecking decrements it. So playing is 1 while checked
        // and back to 0 after one toggle off, and a double run would show as 2 or -1.
        play->HookTrueApply = [this] { ++playing; };
        play->HookFalseApply = [this] { --playing; };

        step = new TNopeAction(QStringLiteral("naAvanceHigh"), list);
        step->SetCaption(QStringLiteral("Avancer d'une ou 10 minutes"));
        // The hint uses a CR LF line break. Tooltips are expected with a bare LF, and TOrvButton's
        // tooltip with exactly one.
        step->SetHint(QStringLiteral("Cliquez pour avancer d'une minute.\r\nSi vous pressez Shift vous avancerez de dix minutes"));
        step->SetImageIndex(5);
        step->HookApply = [this] { ++steps; };
    }
    void TearDown() override
    {
        // The form goes first, so every widget and action it owns is destroyed before the images
        // are released.
        form.reset();
        TdmOrvPackImages::ReleaseImages();
    }

    std::unique_ptr<QWidget> form;
    TOrvActionList* list = nullptr;
    TCheckAction* play = nullptr;
    TNopeAction* step = nullptr;
    int playing = 0;
    int steps = 0;
};

} // namespace

TEST_F(ButtonFixture, SpeedButtonShowsGlyphOnlyUnlessLinked)
{
    auto* b = new TOrvImgSpeedButton(form.get());
    b->SetAction(step);
    EXPECT_EQ(b->Caption(), QString());
    EXPECT_EQ(b->toolButtonStyle(), Qt::ToolButtonIconOnly);
    EXPECT_EQ(b->toolTip(), QStringLiteral("Cliquez pour avancer d'une minute.\nSi vous pressez Shift vous avancerez de dix minutes"));
    EXPECT_EQ(b->ImageIndex(), 5);
    EXPECT_FALSE(b->icon().isNull());
    // Equal cache keys mean the same icon data from image 5, not an icon that merely looks alike.
    EXPECT_EQ(b->icon().cacheKey(), dmOrvPackImages->ilOrvPack->Icon(5).cacheKey());

    // A designed caption survives the action's caption changes while not linked.
    auto* designed = new TOrvImgSpeedButton(form.get());
    // A caption set before the action is bound becomes the button's own caption. Action captions
    // do not overwrite it until linking is turned on.
    designed->SetCaption(QStringLiteral("Vite"));
    designed->SetAction(step);
    EXPECT_EQ(designed->OwnCaption(), QStringLiteral("Vite"));
    step->SetCaption(QStringLiteral("Autre"));
    EXPECT_EQ(designed->Caption(), QStringLiteral("Vite"));

    // Linking shows the action's caption; unlinking brings the own caption back.
    designed->SetLinkCaption(true);
    EXPECT_EQ(designed->Caption(), QStringLiteral("Autre"));
    EXPECT_EQ(designed->toolButtonStyle(), Qt::ToolButtonTextBesideIcon);
    designed->SetLinkCaption(false);
    EXPECT_EQ(designed->Caption(), QStringLiteral("Vite"));
}

TEST_F(ButtonFixture, PlayButtonFollowsTheCheckAction)
{
    auto* b = new TOrvImgSpeedButton(form.get());
    b->SetLinkCaption(true);
    b->SetAction(play);
    EXPECT_EQ(b->Caption(), QStringLiteral("Play"));
    EXPECT_EQ(b->ImageIndex(), 9);
    EXPECT_FALSE(b->isChecked());

    // Set from elsewhere (a script, a shortcut): the checked state is set with the
    // action's signals blocked, and the button still follows.
    play->SetChecked(true);
    EXPECT_EQ(playing, 1);
    EXPECT_EQ(b->Caption(), QStringLiteral("Pause"));
    EXPECT_EQ(b->toolTip(), QStringLiteral("Mettre en pause"));
    EXPECT_EQ(b->ImageIndex(), 8);
    EXPECT_TRUE(b->isChecked());

    // A click toggles the action, once.
    b->click();
    EXPECT_FALSE(play->Checked());
    EXPECT_EQ(playing, 0);
    EXPECT_EQ(b->Caption(), QStringLiteral("Play"));
    EXPECT_FALSE(b->isChecked());
    b->click();
    EXPECT_TRUE(play->Checked());
    EXPECT_TRUE(b->isChecked());
}

TEST_F(ButtonFixture, EnabledAndVisibleFollowTheAction)
{
    QWidget parent;
    auto* b = new TOrvImgSpeedButton(&parent);
    b->SetAction(step);
    step->SetEnabled(false);
    EXPECT_FALSE(b->isEnabled());
    // QAbstractButton::click does nothing on a disabled button, so the step hook is not reached.
    b->click();  // a disabled button does nothing
    EXPECT_EQ(steps, 0);
    step->SetEnabled(true);
    EXPECT_TRUE(b->isEnabled());
    b->click();
    EXPECT_EQ(steps, 1);

    // isHidden is checked, not isVisible, because the parent is never shown and isVisible would be
    // false either way.
    step->SetVisible(false);
    EXPECT_TRUE(b->isHidden());
    step->SetVisible(true);
    EXPECT_FALSE(b->isHidden());

    step->SetImageIndex(4);
    EXPECT_EQ(b->ImageIndex(), 4);
}

TEST_F(ButtonFixture, OwnClickHandlersReplaceTheAction)
{
    auto* b = new TOrvImgSpeedButton(form.get());
    b->SetAction(step);
    int own = 0;
    // The sender is the button itself, and the step action is not executed while OnClick is set.
    b->OnClick = [&](QObject* sender) {
        EXPECT_EQ(sender, b);
        ++own;
    };
    b->click();
    EXPECT_EQ(own, 1);
    EXPECT_EQ(steps, 0);

    // Bound through the meta-object, as a library that cannot see this class does.
    auto* c = new TOrvImgSpeedButton(form.get());
    // Only the QToolButton interface and declared properties are used from here on.
    QToolButton* generic = c;
    ASSERT_TRUE(generic->setProperty("Action", QVariant::fromValue<QAction*>(step)));
    ASSERT_TRUE(generic->setProperty("OwnClick", true));
    int heard = 0;
    QObject::connect(generic, &QAbstractButton::clicked, [&] { ++heard; });
    generic->click();
    EXPECT_EQ(heard, 1);
    EXPECT_EQ(steps, 0);
    // Binding through the property still copies the action's hint into the tooltip. The first ten
    // characters are enough to show that.
    EXPECT_EQ(generic->toolTip().left(10), QStringLiteral("Cliquez po"));
}

TEST_F(ButtonFixture, ButtonForgetsADestroyedAction)
{
    auto* b = new TOrvImgSpeedButton(form.get());
    b->SetLinkCaption(true);
    b->SetAction(step);
    // Clearing the pointer leaves the fixture holding no dangling action.
    delete step;
    step = nullptr;
    EXPECT_EQ(b->Action(), nullptr);
    b->click();  // nothing to run, nothing to crash
    // The next action link saves the caption shown now as the own caption.
    b->SetAction(play);
    // The caption still shown from the destroyed step action is what gets saved.
    EXPECT_EQ(b->OwnCaption(), QStringLiteral("Avancer d'une ou 10 minutes"));
    // After detaching, play's later state change no longer reaches the button, so its caption
    // stays Play.
    b->SetAction(nullptr);
    play->SetChecked(true);  // no longer followed
    EXPECT_EQ(b->Caption(), QStringLiteral("Play"));
}

// TOrvButton updates its caption through a posted message. Every change is followed by
// processEvents before the text is read.
TEST_F(ButtonFixture, PushButtonCaptionSettlesAfterItsMessage)
{
    auto* hidden = new TOrvButton(form.get());
    auto* shown = new TOrvButton(form.get());
    shown->SetShowCaption(true);
    hidden->SetAction(step);
    shown->SetAction(step);
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden->text(), QString());
    // The caption is kept even while it is not shown, so turning ShowCaption on later can restore
    // it.
    EXPECT_EQ(hidden->RememberedCaption(), QStringLiteral("Avancer d'une ou 10 minutes"));
    EXPECT_EQ(shown->text(), QStringLiteral("Avancer d'une ou 10 minutes"));
    EXPECT_FALSE(hidden->icon().isNull());
    EXPECT_EQ(hidden->toolTip().count('\n'), 1);

    // A later caption of the action: shown where captions are shown, nowhere else.
    step->SetCaption(QStringLiteral("Plus loin"));
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden->text(), QString());
    EXPECT_EQ(shown->text(), QStringLiteral("Plus loin"));

    // Turning ShowCaption on brings back the remembered caption.
    hidden->SetShowCaption(true);
    QCoreApplication::processEvents();
    EXPECT_EQ(hidden->text(), QStringLiteral("Plus loin"));

    hidden->click();
    EXPECT_EQ(steps, 1);

    auto* checked = new TOrvButton(form.get());
    checked->SetAction(play);
    play->SetChecked(true);
    // No event processing is needed here, so the checked state follows immediately.
    EXPECT_TRUE(checked->isChecked());
}

TEST_F(ButtonFixture, BarMakesRoomWhenAnActionHidesItsButton)
{
    TOrvBar bar;
    bar.resize(300, 41);
    bar.SetButtonHeight(38);
    bar.SetAutoSeparation(true);
    auto* first = new TOrvImgSpeedButton(&bar);
    first->resize(38, 38);
    first->SetAction(step);
    auto* sep = new TOrvSeparator(&bar);
    auto* last = new TOrvImgSpeedButton(&bar);
    last->resize(38, 38);
    last->SetAction(play);
    bar.AlignControls();
    // The separator gets what the two 38-pixel buttons leave: 224 pixels.
    EXPECT_EQ(sep->width(), 300 - 76);

    step->SetVisible(false);
    // The hidden first button takes no width. The separator starts at 0 and widens to 262, and the
    // last button sits at 262, ending flush at 300.
    EXPECT_EQ(sep->x(), 0);
    EXPECT_EQ(sep->width(), 300 - 38);
    EXPECT_EQ(last->x(), 262);
    step->SetVisible(true);
    // Showing the button again restores the earlier layout: the separator is back to 224 pixels
    // starting at 38.
    EXPECT_EQ(sep->geometry(), QRect(38, 4, 224, 38));
}
