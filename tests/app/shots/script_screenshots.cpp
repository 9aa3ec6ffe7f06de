// Takes the screenshot of the script page after a recording (run under Xvfb).
// Usage: script_screenshots OUTPUT_FOLDER
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "app/uOrvAppliMan.h"
#include "orvview/uVideoMan.h"
#include "scripting/uFichierMan.h"
#include "scripting/uScriptForm.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>

// Records a short macro on the script page by changing video actions between the start and stop
// commands, replays it, and saves a grab of the page to script-page.png in the output folder. The
// main window here gets no data module; a separate video manager is given the window's video frame
// and its PascalScript object before recording starts. HOME and the XDG folders point at a
// temporary folder, and AskMode answers spNone so closing the window asks no preference question.
int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: script_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    // Set before the window is built.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));

    Tmainform form;
    form.gp->SetProgramFolder(home.path() + "/");
    form.gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    TVideoMan vidman;
    vidman.CreateDesignActions();
    vidman.SetWindow(form.VideoFrame);
    vidman.SetPascalScript(form.am->PascalScript());
    form.show();
    TScriptForm* page = form.am->ScriptForm();
    form.am->caScript->SetChecked(true);
    // Sized after the page is shown, so the grab has a fixed size.
    page->resize(800, 560);

    // A recording of a few actions, then its replay.
    page->naStartMacro->Execute();
    vidman.caFlipVertical->SetChecked(true);
    vidman.iaBorderColor->SetValue(0x336699);
    vidman.daInsertTransparency->SetValue(0.75);
    vidman.caFlipVertical->SetChecked(false);
    page->naStopMacro->Execute();
    // Replay follows stop, so the page holds the finished recording when grabbed.
    page->naExecuteMacro->Execute();

    // About 300 ms of event rounds so the replay and paint settle before the grab.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
    const QString file = out + "/script-page.png";
    // Only the page is grabbed, not the whole window.
    const bool ok = page->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    // The recording is not kept: no question at the end.
    page->ficman_script->Dialogs.AskSave = [](const QString&, const QString&) { return TSaveAnswer::Discard; };
    form.close();
    return ok ? 0 : 1;
}
