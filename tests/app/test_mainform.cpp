/*
 * Tests the main window's storage-mode question and its command-line switches. The first test
 * refuses a close while no mode is chosen and saves the volume once "Portable" is picked. A second
 * window on the same folder reads the mode and volume back without asking. The second test checks
 * that `/volume=42` and `/quit` take effect only after `show()`.
 */
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "actions/uScriptAction.h"
#include "actions/uOrvActionList.h"
#include "app/mainPlayer.h"
#include "appman/uMainActions.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

TEST(MainForm, FirstRunAsksAtCloseThenRemembersTheMode)
{
    QTemporaryDir dir;
    int asked = 0;
    {
        Tmainform w;
        // The temporary folder is the program folder, so the settings file is written there and
        // removed with it.
        w.gp->SetProgramFolder(dir.path() + "/");
        auto* vol = new TIntegerAction("iaVolume", w.al);
        vol->ScriptName = "Volume";
        vol->SetDefaultValue(10);
        w.show();
        QCoreApplication::processEvents();
        EXPECT_EQ(w.gp->Mode(), spNone);
        EXPECT_EQ(vol->Value(), 10);
        vol->SetValue(80);

        // Closing without a choice is refused; the second time "Portable" is chosen.
        w.gp->AskMode = [&](TSavePreferences&) { ++asked; return false; };
        // While `AskMode` returns false the close is refused and the window stays open.
        EXPECT_FALSE(w.close());
        w.gp->AskMode = [&](TSavePreferences& m) { ++asked; m = spPortable; return true; };
        EXPECT_TRUE(w.close());
    }
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(QFile::exists(dir.path() + "/Cinelune.ini"));

    Tmainform again;
    again.gp->SetProgramFolder(dir.path() + "/");
    auto* vol = new TIntegerAction("iaVolume", again.al);
    vol->ScriptName = "Volume";
    vol->SetDefaultValue(10);
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.gp->Mode(), spPortable);
    EXPECT_EQ(vol->Value(), 80);
    // This fails the test if it is called, proving the question is skipped once a mode is stored.
    again.gp->AskMode = [](TSavePreferences&) -> bool { ADD_FAILURE() << "no question once a mode is set"; return false; };
    EXPECT_TRUE(again.close());
}

TEST(MainForm, SwitchesRunOnceAfterTheWindowIsShown)
{
    QTemporaryDir dir;
    Tmainform w;
    w.gp->SetProgramFolder(dir.path() + "/");
    auto* vol = new TIntegerAction("iaVolume", w.al);
    vol->ScriptName = "Volume";
    vol->Switch = "volume";
    w.al->SetSwitch(nullptr);
    w.al->SetSwitch(w.sw);
    w.sw->SetArguments({"/volume=42", "/quit"});
    // This answers the close question, so `/quit` can close the window without blocking.
    w.gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    w.show();
    // `QTRY_VERIFY` keeps running the event loop, giving the switches time to run after the show.
    QTRY_VERIFY(!w.isVisible());
    EXPECT_EQ(vol->Value(), 42);
}
