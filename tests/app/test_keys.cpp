// Keys and windows: every key of the main window reaches exactly one action, in the
// main window, on the full-screen plate and in the separate window; closing those two
// windows unchecks their actions; quitting ends the program whatever is open; the
// main window and the separate window come back where they were.
#include "actions/uPreferences.h"
#include "actions/uScriptAction.h"
#include "actions/uOrvSwitch.h"
#include "actions/uWindowPlace.h"
#include "app/mainPlayer.h"
#include "app/uBaseCommon.h"
#include "app/uHelpForm.h"
#include "app/uOrvAppliMan.h"
#include "app/uVideoFrame.h"
#include "catalogue/uOrvFileBox.h"
#include "common/TestXServer.h"
#include "orvview/uPreviewForm.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "orvview/uplaque.h"
#include "platform/uHive.h"
#include "scripting/uScriptForm.h"

#include <QApplication>
#include <QFile>
#include <QGuiApplication>
#include <QMap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

QStringList g_messages;
QtMessageHandler g_previous = nullptr;

void Capture(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    g_messages << text;
    if (g_previous)
        g_previous(type, context, text);
}

// Qt's own messages while it lives.
struct TMessageCapture {
    TMessageCapture()
    {
        g_messages.clear();
        g_previous = qInstallMessageHandler(Capture);
    }
    ~TMessageCapture() { qInstallMessageHandler(g_previous); }
    QStringList Ambiguous() const { return g_messages.filter(QStringLiteral("Ambiguous")); }
};

// No preferences from an earlier test of this process.
void ClearStores()
{
    THive hive;
    hive.DeleteKeyTree(hive.Root(), "Software\\Orvalis");
    QFile::remove(TBaseCommon::DefaultCatalogueFile());
}

// One start of the program, its preferences in an ini of its own folder.
struct TKeysRun {
    explicit TKeysRun(const QString& folder)
    {
        form = std::make_unique<Tmainform>();
        base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->gp->SetProgramFolder(folder + "/");
        form->sw->SetArguments({});
        form->gp->AskMode = [](TSavePreferences& m) { m = spPortable; return true; };
        form->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    }
    ~TKeysRun()
    {
        form->close();
        form.reset();
        base.reset();
    }
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TBaseCommon> base;
};

bool Activate(QWidget* w)
{
    w->activateWindow();
    return QTest::qWaitForWindowActive(w);
}

// The window manager has framed the window and the frame stands where it goes (at
// once on a platform without frames).
bool Framed(QWidget& w)
{
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return true;
    return QTest::qWaitFor([&] {
        return !FrameMargins(&w).isNull() && !w.findChild<QObject*>(QStringLiteral("FrameCorner"))
               && w.frameGeometry() != w.geometry();
    });
}

std::string Text(const QRect& r)
{
    return QStringLiteral("%1,%2 %3x%4").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()).toStdString();
}

// Sends a key sequence of one chord as a user types it.
void Type(QWidget* w, const QKeySequence& key)
{
    const QKeyCombination chord = key[0];
    QTest::keyClick(w, chord.key(), chord.keyboardModifiers());
}

} // namespace

// Every action with a key, sent to each of the three windows: that action runs, and it
// alone, without Qt finding the key ambiguous.
TEST(Keys, EveryShortcutRunsExactlyOneActionInEachWindow)
{
    QTemporaryDir dir;
    ClearStores();
    TKeysRun run(dir.path());
    Tmainform& w = *run.form;
    const QList<TCustomAbstractAction*> keyed = w.KeyedActions();
    ASSERT_GT(keyed.size(), 40);

    // The actions only count their runs here: what they do is the other tests' matter
    // (dialogs, quitting, pages).
    QMap<QAction*, int> runs;
    for (TCustomAbstractAction* a : keyed) {
        QObject::disconnect(a, &QAction::triggered, a, nullptr);
        QObject::connect(a, &QAction::triggered, a, [&runs, a] { ++runs[a]; });
    }

    struct Window {
        const char* name;
        std::function<QWidget*()> open;
        QList<QKeySequence> ownKeys;
    };
    const Window windows[] = {
        {"main window", [&] { return static_cast<QWidget*>(&w); }, {}},
        {"full-screen plate",
         [&] {
             w.vidman->caFullscreen->SetChecked(true);
             return static_cast<QWidget*>(w.vidman->Plate());
         },
         Tplaque::OwnKeys()},
        {"separate window",
         [&] {
             w.vidman->caFullscreen->SetChecked(false);
             w.vidman->caExternalPreview->SetChecked(true);
             return static_cast<QWidget*>(w.vidman->PreviewForm());
         },
         TPreviewForm::OwnKeys()},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        QWidget* target = window.open();
        ASSERT_TRUE(target->isVisible());
        for (TCustomAbstractAction* a : keyed)
            for (const QKeySequence& key : a->shortcuts()) {
                if (window.ownKeys.contains(key))
                    continue;
                SCOPED_TRACE((a->InternalId + " " + key.toString()).toStdString());
                ASSERT_TRUE(Activate(target));
                runs.clear();
                const TMessageCapture messages;
                Type(target, key);
                EXPECT_EQ(runs.value(a), 1);
                EXPECT_EQ(runs.size(), 1) << "other actions ran";
                EXPECT_TRUE(messages.Ambiguous().isEmpty()) << messages.Ambiguous().join('\n').toStdString();
            }
    }
}

// Keys that two actions declare go to the first of the list, the other one serving a
// button only.
TEST(Keys, ASharedKeyRunsTheFirstActionOfTheList)
{
    QTemporaryDir dir;
    ClearStores();
    TKeysRun run(dir.path());
    Tmainform& w = *run.form;
    struct Case {
        QKeySequence key;
        QAction* runs;
        TCustomAbstractAction* shows;  // the other action, which still shows the key
    };
    const Case cases[] = {
        {QKeySequence("Ctrl+Home"), w.navman->naReculeScene, w.navman->naReculeTrack},
        {QKeySequence("Ctrl+End"), w.navman->naAvanceScene, w.navman->naAvanceTrack},
        {QKeySequence("Ctrl+F"), w.box->waOpenFolder, w.box->waRecallFolder},
        {QKeySequence("Shift+Ctrl+X"), w.box->naVider, w.box->naClearBase},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key.toString().toStdString());
        int owners = 0;
        for (TCustomAbstractAction* a : w.KeyedActions())
            owners += a->shortcuts().contains(c.key) ? 1 : 0;
        EXPECT_EQ(owners, 1);
        EXPECT_TRUE(c.runs->shortcuts().contains(c.key));
        EXPECT_EQ(ShortCutToKeySequence(c.shows->ShortCut()), c.key);  // the help page's text
    }
}

// Ctrl+Home without a scene list goes to the start, in full screen as in the window.
TEST(Keys, CtrlHomeGoesToTheStartFromTheFullScreenPlate)
{
    QTemporaryDir dir;
    ClearStores();
    TKeysRun run(dir.path());
    Tmainform& w = *run.form;
    int seeks = 0;
    int64_t target = -1;
    w.navman->onAbsolutePosition = [&](int64_t t) { ++seeks, target = t; };
    w.vidman->caFullscreen->SetChecked(true);
    ASSERT_TRUE(Activate(w.vidman->Plate()));
    const TMessageCapture messages;
    QTest::keyClick(w.vidman->Plate(), Qt::Key_Home, Qt::ControlModifier);
    EXPECT_EQ(seeks, 1);
    EXPECT_EQ(target, 0);
    EXPECT_TRUE(messages.Ambiguous().isEmpty());
    EXPECT_TRUE(w.vidman->caFullscreen->Checked());
}

// However the plate or the separate window is closed, its action is unchecked and the
// picture comes back to the video area.
TEST(Keys, ClosingThePlateOrTheSeparateWindowUnchecksItsAction)
{
    QTemporaryDir dir;
    ClearStores();
    TKeysRun run(dir.path());
    Tmainform& w = *run.form;
    TVideoMan& v = *w.vidman;
    struct Case {
        const char* what;
        TCheckAction* action;
        QWidget* window;
        std::function<void(QWidget*)> close;
    };
    const auto closeBox = [](QWidget* window) { window->close(); };  // the window manager's close
    const auto altF4 = [](QWidget* window) { QTest::keyClick(window, Qt::Key_F4, Qt::AltModifier); };
    const Case cases[] = {
        {"plate, window manager", v.caFullscreen, v.Plate(), closeBox},
        {"plate, Alt+F4", v.caFullscreen, v.Plate(), altF4},
        {"plate, Escape", v.caFullscreen, v.Plate(), [](QWidget* window) { QTest::keyClick(window, Qt::Key_Escape); }},
        {"separate window, window manager", v.caExternalPreview, v.PreviewForm(), closeBox},
        {"separate window, Alt+F4", v.caExternalPreview, v.PreviewForm(), altF4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.action->SetChecked(true);
        ASSERT_TRUE(c.window->isVisible());
        ASSERT_TRUE(Activate(c.window));
        c.close(c.window);
        EXPECT_FALSE(c.action->Checked());
        EXPECT_FALSE(c.window->isVisible());
        EXPECT_FALSE(v.IsFullScreen());
        EXPECT_FALSE(v.IsExternalPreview());
        EXPECT_EQ(v.CurrentDisplay(), w.VideoFrame->PanelVideo);
        EXPECT_TRUE(w.isVisible()) << "the program goes on";
    }
}

// Quitter with the script page, the help page and the separate window open: no window
// is left to keep the program running, and the next start finds the separate window
// where it was.
TEST(Windows, QuitterEndsTheProgramWhateverIsOpen)
{
    QTemporaryDir dir;
    ClearStores();
    TRect place;
    {
        TKeysRun run(dir.path());
        Tmainform& w = *run.form;
        w.am->caScript->SetChecked(true);
        w.am->caHelp->SetChecked(true);
        w.vidman->caExternalPreview->SetChecked(true);
        ASSERT_TRUE(w.am->ScriptForm()->isVisible());
        ASSERT_TRUE(w.am->HelpForm()->isVisible());
        ASSERT_TRUE(w.vidman->PreviewForm()->isVisible());
        place = WindowPlace(w.vidman->PreviewForm());

        w.am->naQuit->Execute();
        EXPECT_FALSE(w.isVisible());
        for (QWidget* top : QApplication::topLevelWidgets())
            EXPECT_FALSE(top->isVisible() && top->testAttribute(Qt::WA_QuitOnClose))
                << top->metaObject()->className() << " keeps the program running";
        // The pages closed as their close boxes close them.
        EXPECT_FALSE(w.am->caScript->Checked());
        EXPECT_FALSE(w.am->caHelp->Checked());
    }
    TKeysRun again(dir.path());
    EXPECT_TRUE(again.form->vidman->caExternalPreview->Checked());
    EXPECT_TRUE(again.form->vidman->PreviewForm()->isVisible());
    EXPECT_EQ(WindowPlace(again.form->vidman->PreviewForm()), place);
}

// Ten starts in a row: the main window opens each time where the last one was left.
// Frames exist only under a window manager: run it under Xvfb with openbox.
TEST(Windows, TheMainWindowReopensWhereItWas)
{
    QTemporaryDir dir;
    ClearStores();
    QRect first;
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        TKeysRun run(dir.path());
        Tmainform& w = *run.form;
        // The window manager frames the window after it is shown.
        ASSERT_TRUE(Framed(w));
        if (round == 0) {
            const QPoint to = w.pos() + QPoint(13, 17);
            w.move(to);
            // The frame follows the inside a moment later under a window manager, which
            // may still be placing the new window: the move is made again until it holds.
            ASSERT_TRUE(QTest::qWaitFor([&] {
                if (w.pos() != to)
                    w.move(to);
                return w.pos() == to && w.frameGeometry() == w.geometry().marginsAdded(FrameMargins(&w));
            }, 30000)) << Text(w.frameGeometry()) << ", the inside " << Text(w.geometry());
            first = w.frameGeometry();
        } else {
            EXPECT_TRUE(QTest::qWaitFor([&] { return w.frameGeometry() == first; }))
                << "the frame is " << Text(w.frameGeometry()) << " not " << Text(first) << ", the inside "
                << Text(w.geometry());
        }
    }
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        return;
    // The same rounds again where a window manager puts a title bar above the window:
    // this test alone, in a program of its own on a private X server.
    testutil::TXServer x;
    ASSERT_TRUE(x.Start()) << x.Error().toStdString();
    QProcess rounds;
    rounds.setProcessEnvironment(x.Environment());
    rounds.setProcessChannelMode(QProcess::MergedChannels);
    rounds.start(QCoreApplication::applicationFilePath(),
                 {QStringLiteral("--gtest_filter=Windows.TheMainWindowReopensWhereItWas")});
    ASSERT_TRUE(rounds.waitForFinished(240000)) << "the rounds under X did not end";
    const QByteArray out = rounds.readAll();
    EXPECT_EQ(rounds.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(rounds.exitCode(), 0) << out.toStdString();
    // It ran under X and did not skip.
    EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
}

// The separate window opens whole on the main window's screen, its title bar in
// sight, from its default place as from a place no screen holds any more.
TEST(Windows, TheSeparateWindowOpensWholeOnTheScreen)
{
    QTemporaryDir dir;
    ClearStores();
    TKeysRun run(dir.path());
    Tmainform& w = *run.form;
    const QRect area = w.screen()->availableGeometry();
    const TRect places[] = {kDefaultPreviewPlace, TRect{-500, -300, 140, 180},
                            TRect{area.right() - 100, area.bottom() - 50, area.right() + 540, area.bottom() + 430},
                            TRect{0, 0, area.width() * 2, area.height() * 2}};
    for (const TRect& p : places) {
        SCOPED_TRACE(p.Left);
        w.vidman->raPreviewSave->SetValue(p);
        w.vidman->caExternalPreview->SetChecked(true);
        QWidget* preview = w.vidman->PreviewForm();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(preview));
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(preview->frameGeometry()); }))
            << preview->frameGeometry().x() << "," << preview->frameGeometry().y() << " "
            << preview->frameGeometry().width() << "x" << preview->frameGeometry().height();
        EXPECT_EQ(preview->screen(), w.screen());
        w.vidman->caExternalPreview->SetChecked(false);
    }
}

// The script page and the help page open whole on the screen.
TEST(Windows, TheSidePagesOpenWholeOnTheScreen)
{
    QTemporaryDir dir;
    ClearStores();
    TKeysRun run(dir.path());
    Tmainform& w = *run.form;
    const QRect area = w.screen()->availableGeometry();
    w.am->caScript->SetChecked(true);
    w.am->caHelp->SetChecked(true);
    for (QWidget* page : {static_cast<QWidget*>(w.am->ScriptForm()), static_cast<QWidget*>(w.am->HelpForm())}) {
        SCOPED_TRACE(page->metaObject()->className());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(page));
        EXPECT_TRUE(QTest::qWaitFor([&] { return area.contains(page->frameGeometry()); }))
            << page->frameGeometry().x() << "," << page->frameGeometry().y();
    }
}
