// Navigation: time codes, the action table, and every step on a real clip, checked
// against the time code the arithmetic gives and the frame the renderer received.
#include "test_graph_fixture.h"

#include "controls/uNavBar.h"
#include "controls/uOrvControls.h"
#include "orvpack/uTimerNavMan.h"

#include <QAction>
#include <QSignalSpy>
#include <QTest>

using graphtest::Player;

namespace {

class ShiftNavman : public TTimerNavman {
public:
    bool shift = false;

protected:
    bool ShiftDown() const override { return shift; }
};

} // namespace

TEST(NavTimeCode, TextAndParsing)
{
    struct Case {
        int64_t f, p;
        const char* text;
    };
    const Case cases[] = {
        {400000, 9850000, "0:00:01:00"},     // within half a frame of the next second
        {400000, 9750000, "0:00:00:24"},
        {400000, 0, "0:00:00:00"},
        {400000, 37231600000, "1:02:03:04"},
        {0, 15000, "0:00:00:02"},            // F = 0 counts as 10 000 (1.5 rounds to even)
        {1, 12345, "0:00:00:12345"},         // audio only: the frames field counts 100 ns
        {400000, 200000, "0:00:00:00"},      // half a frame rounds to even
        {400000, 600000, "0:00:00:02"},
        {20000000, 360600000000, "10:01:00:00"},  // frames of up to 2 s keep the rule
        {20000000, 360599000000, "10:01:00:00"},
        {30000000, 360600000000, "10:01:00:00"},  // a frame of 3 s: no second added
        {30000000, 360599000000, "10:00:59:00"},
        {600000000, 15000000, "0:00:01:00"},      // one frame a minute
    };
    for (const Case& c : cases)
        EXPECT_EQ(TTimerNavman::TimeCodeText(c.f, c.p), QString::fromLatin1(c.text)) << c.p;

    EXPECT_EQ(TTimerNavman::ParseTimeCode("0:00:00:00", 400000), 0);
    EXPECT_EQ(TTimerNavman::ParseTimeCode("1:02:03:04", 400000), 37231600000);
    EXPECT_EQ(TTimerNavman::ParseTimeCode("12:02:03:04", 400000), 12 * 36000000000LL + 1231600000);
    // Fixed places, separators unchecked; fields that fail give 0.
    EXPECT_EQ(TTimerNavman::ParseTimeCode("x:0a:03:zz", 400000), 30000000);
    EXPECT_EQ(TTimerNavman::ParseTimeCode("", 400000), 0);
    EXPECT_EQ(TTimerNavman::ParseTimeCode("garbage text", 400000), 0);
}

TEST(NavTimeCode, OnlyTimeCodesAreTypedAndHugeOnesStayHuge)
{
    const int64_t F = 400000;
    struct Case {
        const char* text;
        bool accepted;
    } const forms[] = {
        {"0:00:00:00", true},
        {"12:34:56:24", true},
        {"999999999:00:00:00", true},
        {"00:01:05", true},       // minutes, seconds, frames
        {"0:00:00:25", false},    // a 26th frame at 25 per second
        {"0:60:00:00", false},
        {"1:2:3:4", false},
        {"0:00:00:1", false},
        {"-1:00:00:00", false},
        {" 0:00:00:00", false},
        {"abc", false},
        {"", false},
    };
    for (const Case& c : forms)
        EXPECT_EQ(TTimerNavman::IsTimeCodeText(c.text, F), c.accepted) << c.text;
    // Without frames known (no video) the frames field is not limited.
    EXPECT_TRUE(TTimerNavman::IsTimeCodeText("0:00:00:99", 1));

    // Past 64 bits the target stays at the far end instead of wrapping to 0 or below.
    constexpr int64_t far = std::numeric_limits<int64_t>::max();
    EXPECT_EQ(TTimerNavman::ParseTimeCode("999999999:00:00:00", F), far);
    EXPECT_EQ(TTimerNavman::ParseTimeCode("99999999999999999999:00:00:00", F), far);
    EXPECT_EQ(TTimerNavman::ParseTimeCode("00:01:05", F), 10000000 + 5 * F);
    EXPECT_EQ(TTimerNavman::ParseTimeCode("256204778:48:05:47", 1), 256204778LL * 36000000000 + 28850000047);
}

TEST(NavActions, TableOfTheNavigationActions)
{
    TTimerNavman nav;
    nav.CreateDesignActions();
    EXPECT_EQ(nav.FamilyActions().size(), 29);
    EXPECT_EQ(nav.caPlay->ScriptName, "Play");
    EXPECT_EQ(nav.caPlay->ShortCut(), TextToShortCut("Ctrl+Space"));
    EXPECT_EQ(nav.caPlay->Caption(), "Play");
    EXPECT_EQ(nav.caPlay->Hint(), QString::fromUtf8("Jouer le flux vidéo et/ou audio"));
    EXPECT_EQ(nav.naReculeTrack->Hint(),
              QString::fromUtf8("Reculer à la scène précédente\r\nou tenez Shift pour Reculer au Début"));
    EXPECT_EQ(nav.naAvance10Minutes->Caption(), "Avancer de 10 minutes");
    EXPECT_EQ(nav.naAvanceMinute->ShortCut(), TextToShortCut("Ctrl+PgUp"));
    EXPECT_EQ(nav.naRecule10Frames->ShortCut(), TextToShortCut("Shift+Ctrl+Left"));
    EXPECT_EQ(nav.naAvanceFrame->ImageIndex(), 3);
    EXPECT_EQ(nav.caVitesseCompatible->Caption(), "Vitesse Normale");
    EXPECT_TRUE(nav.caVitesseCompatible->ApplyWhenLoad);
    EXPECT_EQ(nav.iaSeekPrepos->DefaultValue(), 1000);
    EXPECT_EQ(nav.waStrPosition->DefaultValue(), "0:00:00:00");
    EXPECT_FALSE(nav.waStrPosition->ApplyWhenLoad);
    // Two actions share Ctrl+Home; the first in list order is naReculeScene.
    TCustomAbstractAction* first = nullptr;
    for (TCustomAbstractAction* a : nav.FamilyActions())
        if (a->ShortCut() == TextToShortCut("Ctrl+Home")) {
            first = a;
            break;
        }
    EXPECT_EQ(first, nav.naReculeScene);
    nav.iaSeekPrepos->SetValue(250);
    EXPECT_EQ(nav.PrePositioning(), 2500000);
}

TEST(NavActions, BeforeAnyFileTheEndIsOpen)
{
    ShiftNavman nav;
    nav.CreateDesignActions();
    int64_t target = -1;
    nav.onAbsolutePosition = [&](int64_t rt) { target = rt; };
    EXPECT_EQ(nav.EndTime(), std::numeric_limits<int64_t>::max());
    nav.waStrPosition->SetValue("100:00:00:00");
    EXPECT_EQ(target, 3600000000000LL);
    nav.naReculeScene->Execute();  // no scene list: the start
    EXPECT_EQ(target, 0);
}

namespace {

class NavClip : public ::testing::Test {
protected:
    void SetUp() override
    {
        clip = graphtest::VideoOnlyClip();
        if (clip.isEmpty())
            FAIL() << "ffmpeg unavailable";
        ASSERT_EQ(p.Open(clip), kOpenVideoOnly);
        ASSERT_TRUE(p.man.Pause());
        // The observer reports the frame duration through the component's window.
        ASSERT_TRUE(graphtest::WaitFor([&] { return p.man.FrameDuration() == 400000; }));
        F = p.man.FrameDuration();
    }

    // Waits for the seek to settle, then reads what the graph and the renderer show.
    int64_t Settled()
    {
        graphtest::WaitSteady(p.man);
        return p.man.RefreshPosition();
    }

    QString clip;
    Player<ShiftNavman> p;
    int64_t F = 0;
};

} // namespace

TEST_F(NavClip, EveryStepLandsWhereTheArithmeticSays)
{
    ShiftNavman& n = p.man;
    const int64_t D = n.Duration();
    ASSERT_NEAR(double(D), 2e7, 1e5);
    EXPECT_EQ(n.EndTime(), D - F);
    struct Step {
        TNopeAction* action;
        bool shift;
        int64_t expected;
    };
    const int64_t last = D - F;  // the last frame
    const Step steps[] = {
        {n.naAvanceFrame, false, F},
        {n.naAvance10Frames, false, 11 * F},
        {n.naAvanceLow, true, 21 * F},
        {n.naAvanceSeconde, false, 21 * F + 10000000},
        {n.naReculeFrame, false, 20 * F + 10000000},
        {n.naReculeLow, false, 19 * F + 10000000},
        {n.naReculeMedium, false, 19 * F},
        {n.naRecule10Frames, false, 9 * F},
        {n.naRecule10Secondes, false, 0},  // clamped to the start
        {n.naAvanceFin, false, last},
        {n.naAvanceSeconde, false, last},  // clamped to the last frame
        {n.naAvanceMinute, false, last},
        {n.naReculeSeconde, false, last - 10000000},
        {n.naAvanceTrack, true, last},     // Shift: the end
        {n.naReculeScene, false, 0},       // no scene list: the start
        {n.naAvanceScene, false, last},
        {n.naReculeTrack, true, 0},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.action->InternalId.toStdString());
        n.shift = s.shift;
        s.action->Execute();
        const int64_t pos = Settled();
        EXPECT_EQ(TTimerNavman::TimeCodeText(F, pos), TTimerNavman::TimeCodeText(F, s.expected));
        EXPECT_EQ(pos, s.expected);
        // Paused, the renderer received the frame of the new position: the seek goes a
        // little past it (never half a frame) to make up for the rounding of the frame
        // duration.
        EXPECT_GE(p.video.HeldFrameTime(), s.expected);
        EXPECT_LT(p.video.HeldFrameTime(), s.expected + F / 2);
    }
}

TEST_F(NavClip, TypedPositionAndBoundBar)
{
    ShiftNavman& n = p.man;
    TNavBar bar;
    QLineEdit* edit = bar.CurrentEdit;
    QSlider* slider = bar.tb;
    QAbstractButton* low = bar.AvanceLowBtn;
    QLabel* dur = bar.DureeLab;
    bar.Bind(&n);
    EXPECT_TRUE(n.TypedSeek);
    EXPECT_EQ(low->toolTip(), n.naAvanceLow->Hint());
    EXPECT_EQ(dur->text(), TTimerNavman::TimeCodeText(F, n.Duration()));
    EXPECT_EQ(slider->maximum(), int(n.EndTime() / 1024));

    // Enter in the edit seeks to the typed time code.
    bar.show();
    edit->setFocus();
    edit->setText("0:00:01:05");
    QTest::keyClick(edit, Qt::Key_Return);
    EXPECT_EQ(Settled(), 10000000 + 5 * F);
    EXPECT_EQ(edit->text(), "0:00:01:05");

    // The bar's button runs the single step, ten of them with Shift.
    n.shift = true;
    low->click();
    EXPECT_EQ(Settled(), 10000000 + 15 * F);
    n.shift = false;
    low->click();
    EXPECT_EQ(Settled(), 10000000 + 16 * F);
    EXPECT_EQ(slider->value(), int((10000000 + 16 * F) / 1024));

    // Moving the slider seeks.
    slider->setValue(int(5 * F / 1024) + 1);
    EXPECT_NEAR(double(Settled()), double(5 * F), 1024.0);
}

TEST_F(NavClip, TheEditTakesTimeCodesShowsWhereTheSeekLandedAndEscapeRestores)
{
    ShiftNavman& n = p.man;
    n.naAvanceFin->Execute();
    const int64_t last = Settled();
    n.SeekTo(0);
    Settled();

    TNavBar bar;
    bar.Bind(&n);
    QLineEdit* edit = bar.CurrentEdit;
    // A shortcut of the window on Escape does not take the edit's Escape.
    QAction windowEscape(&bar);
    windowEscape.setShortcut(Qt::Key_Escape);
    bar.addAction(&windowEscape);
    QSignalSpy escapes(&windowEscape, &QAction::triggered);
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    const auto type = [&](const QString& text) {
        edit->setFocus();
        EXPECT_TRUE(QTest::qWaitFor([&] { return edit->hasFocus(); }));
        edit->clear();
        QTest::keyClicks(edit, text);
    };
    const auto left = [&] { return QTest::qWaitFor([&] { return !edit->hasFocus(); }); };

    // Letters are not taken.
    type("a1b:");
    EXPECT_EQ(edit->text(), "1:");

    struct Case {
        QString typed;
        int64_t lands;  // -1: refused, nothing seeks
    } const cases[] = {
        {"999999999:00:00:00", last},
        {"00:01:05", 10000000 + 5 * F},
        {"99999999999999999999:00:00:00", last},
        {"0:00:00:03", 3 * F},
        {"0:00:00:25", -1},  // no 26th frame in a second
        {"0:00:1", -1},      // not finished
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        const int64_t before = n.RefreshPosition();
        type(c.typed);
        EXPECT_EQ(edit->text(), c.typed);
        QTest::keyClick(edit, Qt::Key_Return);
        if (c.lands < 0) {
            // The text stays to be put right; Escape gives the position back.
            EXPECT_EQ(Settled(), before);
            EXPECT_TRUE(edit->hasFocus());
            EXPECT_EQ(edit->text(), c.typed);
            QTest::keyClick(edit, Qt::Key_Escape);
            ASSERT_TRUE(left());
            EXPECT_EQ(edit->text(), TTimerNavman::TimeCodeText(F, before));
            continue;
        }
        EXPECT_EQ(Settled(), c.lands);
        // Once the edit is left it shows where the seek landed, not what was typed.
        ASSERT_TRUE(left());
        EXPECT_EQ(edit->text(), TTimerNavman::TimeCodeText(F, c.lands));
    }

    // Escape drops a typed time code without seeking.
    const int64_t before = n.RefreshPosition();
    type("0:00:01:00");
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_TRUE(left());
    EXPECT_EQ(Settled(), before);
    EXPECT_EQ(edit->text(), TTimerNavman::TimeCodeText(F, before));
    EXPECT_EQ(escapes.size(), 0);
}

TEST_F(NavClip, BoundBarFollowsThePositionUnlessHeld)
{
    ShiftNavman& n = p.man;
    TNavBar bar;
    bar.Bind(&n);
    QSignalSpy seeking(&n, &TTimerNavman::SeekingChanged);
    n.SeekTo(10 * F);
    Settled();
    EXPECT_EQ(bar.CurrentEdit->text(), TTimerNavman::TimeCodeText(F, 10 * F));
    EXPECT_EQ(bar.tb->value(), int(10 * F / 1024));
    // The edit greys while the seek runs, and is back to black after it.
    ASSERT_EQ(seeking.size(), 2);
    EXPECT_TRUE(seeking.at(0).at(0).toBool());
    EXPECT_FALSE(seeking.at(1).at(0).toBool());
    EXPECT_FALSE(bar.CurrentEdit->font().italic());
    EXPECT_EQ(bar.CurrentEdit->palette().color(QPalette::Text), QColor(Qt::black));

    // A held slider stays under the mouse.
    bar.tb->setSliderDown(true);
    n.SeekTo(20 * F);
    Settled();
    EXPECT_EQ(bar.tb->value(), int(10 * F / 1024));
    bar.tb->setSliderDown(false);

    // The edit being typed in is left alone, and the timer waits for it.
    bar.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&bar));
    n.caPlay->SetChecked(true);
    n.caPlay->SetChecked(false);  // paused, with the timer stopped
    bar.CurrentEdit->setFocus();
    QCoreApplication::processEvents();
    bar.CurrentEdit->setText("0:00:00:1");
    n.SeekTo(30 * F);
    Settled();
    EXPECT_EQ(bar.CurrentEdit->text(), "0:00:00:1");
    EXPECT_FALSE(n.Timer()->isActive());
    bar.CurrentEdit->clearFocus();
    QCoreApplication::processEvents();
    EXPECT_TRUE(n.Timer()->isActive());

    // Unbound, the bar hears nothing more.
    bar.Bind<TTimerNavman>(nullptr);
    const QString shown = bar.DureeLab->text();
    n.SetFrameDuration(2 * F);
    EXPECT_EQ(bar.DureeLab->text(), shown);
}

TEST_F(NavClip, PlayPauseAndSpeed)
{
    ShiftNavman& n = p.man;
    std::vector<bool> vitesse;
    n.OnVitesse = [&](bool v) { vitesse.push_back(v); };

    // Switching speed while stopped leaves the graph paused, unclocked: the renderer
    // keeps to the clock but drops no late frame and asks for no skipping.
    GstElement* renderer = p.video.Renderer();
    gint64 lateness = 0;
    g_object_get(renderer, "max-lateness", &lateness, nullptr);
    const gint64 ownLateness = lateness;
    ASSERT_TRUE(n.Stop());
    n.caVitesseCompatible->SetChecked(true);
    EXPECT_EQ(n.Graph()->LogicalState(), TFilterState::Paused);
    EXPECT_TRUE(n.Graph()->EveryFrame());
    gboolean sync = FALSE, qos = TRUE;
    g_object_get(renderer, "sync", &sync, "qos", &qos, "max-lateness", &lateness, nullptr);
    EXPECT_TRUE(sync);
    EXPECT_FALSE(qos);
    EXPECT_EQ(lateness, -1);

    // Playing, it stays playing and goes back to the clock.
    n.caPlay->SetChecked(true);
    EXPECT_TRUE(n.Timer()->isActive());
    EXPECT_EQ(n.Graph()->LogicalState(), TFilterState::Running);
    const int64_t before = n.RefreshPosition();
    n.caVitesseCompatible->SetChecked(false);
    EXPECT_EQ(n.Graph()->LogicalState(), TFilterState::Running);
    EXPECT_FALSE(n.Graph()->EveryFrame());
    EXPECT_GE(n.RefreshPosition(), before);
    g_object_get(renderer, "max-lateness", &lateness, nullptr);
    EXPECT_EQ(lateness, ownLateness);
    EXPECT_EQ(vitesse, (std::vector<bool>{true, false}));

    n.caPlay->SetChecked(false);
    EXPECT_FALSE(n.Timer()->isActive());
    EXPECT_EQ(n.Graph()->LogicalState(), TFilterState::Paused);
}

TEST(NavAudioOnly, FrameDurationStaysOne)
{
    const QString clip = graphtest::AudioOnlyClip();
    if (clip.isEmpty())
        FAIL() << "ffmpeg unavailable";
    Player<ShiftNavman> p;
    ASSERT_EQ(p.Open(clip), kOpenAudioOnly);
    ASSERT_TRUE(p.man.Pause());
    QCoreApplication::processEvents();
    EXPECT_EQ(p.man.FrameDuration(), 1);
    EXPECT_EQ(p.man.EndTime(), p.man.Duration() - 1);
}

// At 29.97 fps frame k starts at k × 1001 / 30000 s, between two 100 ns ticks: the
// position of a step of k frames, k × F, must lie inside frame k, not just before it.
TEST(NavNtscRate, StepsLandInsideTheFrameTheyCount)
{
    const QString clip = orvtest::Clip("nav_2997.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=30000/1001",
                                                        "-t", "1", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-g",
                                                        "5"});
    ASSERT_FALSE(clip.isEmpty());
    Player<ShiftNavman> p;
    ASSERT_EQ(p.Open(clip), kOpenVideoOnly);
    ASSERT_TRUE(p.man.Pause());
    ASSERT_TRUE(graphtest::WaitFor([&] { return p.man.FrameDuration() > 1; }));
    const int64_t F = p.man.FrameDuration();
    EXPECT_EQ(F, 333667);
    const auto frameStart = [](int64_t k) { return double(k) * 1001 * 1e7 / 30000; };
    // Every frame of a nine-hour recording (100 ns ticks cannot do better for ever).
    for (int64_t k = 1; k < 9 * 3600 * 30; ++k)
        if (double(k * F) < frameStart(k) || double(k * F) >= frameStart(k + 1)) {
            ADD_FAILURE() << "a step of " << k << " frames lands at " << k * F << ", outside frame " << k;
            break;
        }
    // And the chain goes there: the position read back is the step's.
    for (int k = 1; k <= 5; ++k) {
        p.man.naAvanceFrame->Execute();
        graphtest::WaitSteady(p.man);
        EXPECT_EQ(p.man.RefreshPosition(), k * F);
    }
}

// The bar's buttons show their actions: Play's caption, every glyph, hints that follow
// the state; the duration label reads "durée" until a file is open.
TEST(NavBarBinding, ButtonsShowTheirActions)
{
    ShiftNavman n;
    n.CreateDesignActions();
    TNavBar bar;
    bar.Bind(&n);
    EXPECT_EQ(bar.DureeLab->text(), QStringLiteral("durée"));
    EXPECT_EQ(bar.PlayBtn->text(), n.caPlay->Caption());
    EXPECT_EQ(bar.PlayBtn->text(), QStringLiteral("Play"));
    for (QAbstractButton* b : bar.Buttons()) {
        SCOPED_TRACE(b->objectName().toStdString());
        EXPECT_FALSE(b->icon().isNull());
        EXPECT_FALSE(b->toolTip().isEmpty());
    }
    EXPECT_TRUE(bar.AvanceLowBtn->text().isEmpty());  // glyph only
    const QString playHint = bar.PlayBtn->toolTip();
    n.caPlay->SetChecked(true);
    EXPECT_EQ(bar.PlayBtn->text(), QStringLiteral("Pause"));
    EXPECT_NE(bar.PlayBtn->toolTip(), playHint);
    n.caPlay->SetChecked(false);
    EXPECT_EQ(bar.PlayBtn->text(), QStringLiteral("Play"));
    // A click runs the single step once, not the combined action as well.
    int64_t target = -1, seeks = 0;
    n.onAbsolutePosition = [&](int64_t rt) {
        target = rt;
        ++seeks;
    };
    bar.AvanceMediumBtn->click();
    EXPECT_EQ(seeks, 1);
    // Unbound, the buttons let their actions go.
    bar.Bind<TTimerNavman>(nullptr);
    EXPECT_EQ(bar.PlayBtn->Action(), nullptr);
}
