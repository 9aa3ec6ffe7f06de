// The script page in the program: F12 shows it, its buttons carry the application
// manager's actions, and a macro recorded across windows replays the full screen.
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "app/uOrvAppliMan.h"
#include "orvpack/uVideoMan.h"
#include "scripting/uFichierMan.h"
#include "scripting/uOrvScript.h"
#include "scripting/uScriptForm.h"
#include "controls/uOrvControls.h"

#include <QPlainTextEdit>
#include <Qsci/qsciscintilla.h>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace {

bool Activate(QWidget& w)
{
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

TEST(ScriptPage, IsTheApplicationManagersPage)
{
    QTemporaryDir dir;
    Tmainform w;
    w.gp->SetProgramFolder(dir.path() + "/");
    w.gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    TScriptForm* page = w.am->ScriptForm();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->windowTitle(), "Script pour Cinelune 1.0.0 fr");
    EXPECT_EQ(page->PascalScript(), w.am->PascalScript());
    EXPECT_EQ(page->HelpBtn->Action(), w.am->caHelp);
    EXPECT_EQ(page->ScriptPageBtn->Action(), w.am->caScript);
    EXPECT_EQ(page->al_script->PascalScript(), w.am->PascalScript());
    EXPECT_EQ(page->ficman_script->PascalScript(), w.am->PascalScript());
    EXPECT_TRUE(page->EditorText().startsWith("//Ecrivez un script entre begin et end."));

    w.show();
    ASSERT_TRUE(Activate(w));
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_TRUE(page->isVisible());
    page->close();
    EXPECT_FALSE(w.am->caScript->Checked());
    EXPECT_TRUE(w.close());
}

TEST(ScriptPage, RecordsFullScreenAcrossWindowsAndReplaysIt)
{
    QTemporaryDir dir;
    Tmainform w;
    w.gp->SetProgramFolder(dir.path() + "/");
    w.gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    // The main window's video manager, attached to the one script host, its keys
    // working anywhere in the window.
    TVideoMan& vidman = *w.vidman;
    int fullScreens = 0, windowed = 0;
    auto chain = [](auto previous, int& count) {
        return [previous, &count](QObject* sender) {
            if (previous)
                previous(sender);
            ++count;
        };
    };
    vidman.caFullscreen->OnAfterTrueApply = chain(vidman.caFullscreen->OnAfterTrueApply, fullScreens);
    vidman.caFullscreen->OnAfterFalseApply = chain(vidman.caFullscreen->OnAfterFalseApply, windowed);

    w.show();
    ASSERT_TRUE(Activate(w));
    QTest::keyClick(&w, Qt::Key_F12);
    TScriptForm* page = w.am->ScriptForm();
    ASSERT_TRUE(page->isVisible());
    ASSERT_TRUE(Activate(*page));

    QTest::keyClick(page, Qt::Key_F3);
    ASSERT_TRUE(Activate(w));
    QTest::keyClick(&w, Qt::Key_Return, Qt::AltModifier);
    ASSERT_TRUE(vidman.IsFullScreen());
    EXPECT_TRUE(vidman.Plate()->isVisible());
    // The plate is the active window while full screen: Escape is its key.
    ASSERT_TRUE(QTest::qWaitForWindowActive(vidman.Plate()));
    QTest::keyClick(vidman.Plate(), Qt::Key_Escape);
    EXPECT_FALSE(vidman.IsFullScreen());
    EXPECT_FALSE(vidman.Plate()->isVisible());
    ASSERT_TRUE(Activate(*page));
    QTest::keyClick(page, Qt::Key_F4);

    const QStringList lines = page->EditorText().split(u'\n');
    ASSERT_EQ(lines.size(), 6) << page->EditorText().toStdString();
    EXPECT_TRUE(lines[0].startsWith("//Macro enregistrée le ")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"", "begin", "    setFullScreen(True);", "    setFullScreen(False);", "end."}));
    EXPECT_EQ(fullScreens, 1);
    EXPECT_EQ(windowed, 1);

    // F5: the window goes full screen and back.
    QTest::keyClick(page, Qt::Key_F5);
    EXPECT_EQ(page->Memo->toPlainText().split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"*** Compilation succeeded ***", "*** Exécution réussie ***"}));
    EXPECT_EQ(fullScreens, 2);
    EXPECT_EQ(windowed, 2);
    EXPECT_FALSE(vidman.IsFullScreen());
    EXPECT_FALSE(vidman.caFullscreen->Checked());
    // Replaying recorded nothing: the recorder is off.
    EXPECT_EQ(page->EditorText().split(u'\n').size(), 6);
    EXPECT_TRUE(w.close());
}

TEST(ScriptPage, ItsProceduresAreRegisteredOnce)
{
    QTemporaryDir dir;
    Tmainform w;
    w.gp->SetProgramFolder(dir.path() + "/");
    TScriptForm* page = w.am->ScriptForm();
    page->Editor->setText("begin\n  Recent1;\n  setScript(False);\nend.");
    // A second registration would be refused with a warning.
    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& m) {
        if (type >= QtWarningMsg)
            warnings << m;
    });
    page->RunScript();
    qInstallMessageHandler(previous);
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join('\n').toStdString();
    EXPECT_EQ(page->Memo->toPlainText().split(u'\n', Qt::SkipEmptyParts),
              (QStringList{"*** Compilation succeeded ***", "*** Exécution réussie ***"}));
}
