// Takes the screenshots of docs/ (run under Xvfb): the main window with an empty
// catalogue, each tab of the options page, the about page, the help page and the exit
// dialog.
// Usage: app_screenshots OUTPUT_FOLDER
#include "actions/uPreferences.h"
#include "actions/uSavePrefs.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "appman/uHelpForm.h"
#include "app/uOptionsFrame.h"
#include "appman/uOrvAppliMan.h"
#include "scripting/uObjetListbox.h"

#include <QApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>
#include <cstdio>
#include <memory>

namespace {

// Drives one main window through its pages and saves a grab of each as a PNG in the folder named
// on the command line: the empty window, the four options tabs, the about page, the help page and
// the save-preferences dialog. HOME and the XDG folders point at a temporary folder before the
// application is built, so no user settings are read or written. Settle pumps the event loop so
// layout and paint finish before Save grabs a widget and prints the result. Each result is folded
// into ok, so one failed image makes the exit code 1 while the later shots are still taken.
void Settle()
{
    // Ten rounds of events with a 30 ms wait each, about 300 ms in all, let queued layout and
    // paint events run.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
}

bool Save(QWidget* w, const QString& file)
{
    Settle();
    // save picks the image format from the file's extension, here PNG.
    const bool ok = w->grab().save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    // Set before QApplication exists so anything reading these folders during start-up already
    // sees the temporary one.
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QApplication app(argc, argv);
    // Checked after QApplication is built, which removes from argc and argv the options Qt itself
    // recognises.
    if (argc < 2) {
        std::fprintf(stderr, "usage: app_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    QTranslator fr;
    // Qt's own French strings are installed only if the load succeeds; otherwise the default texts
    // stay.
    if (fr.load(QLocale(QLocale::French), "qt", "_", QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&fr);

    auto form = std::make_unique<Tmainform>();
    auto base = std::make_unique<TBaseCommon>();
    form->SetBaseCommon(base.get());
    form->gp->SetProgramFolder(home.path() + "/");
    form->sw->SetArguments({});
    form->show();
    form->resize(Tmainform::DesignWidth, Tmainform::DesignHeight);
    bool ok = Save(form.get(), out + "/mainwindow.png");

    form->am->caOptions->SetChecked(true);
    const char* tabs[] = {"options-preferences", "options-fichiers", "options-dossiers", "options-hardware"};
    for (int i = 0; i < 4; ++i) {
        form->Options()->pc->setCurrentIndex(i);
        // Save comes before && ok so a failed shot never skips the remaining ones.
        ok = Save(form.get(), out + "/" + tabs[i] + ".png") && ok;
    }
    form->am->caAbout->SetChecked(true);
    ok = Save(form.get(), out + "/about.png") && ok;
    form->am->caAbout->SetChecked(false);

    // The help page on the file box's "Vider" entry.
    form->am->caHelp->SetChecked(true);
    THelpForm* help = form->am->HelpForm();
    if (TObjetListBox* lb = help->List(QStringLiteral("Cinelune")))
        for (int i = 0; i < lb->count(); ++i)
            if (lb->item(i)->text() == QLatin1String("Vider"))
                lb->SelectIndex(i);
    ok = Save(help, out + "/help.png") && ok;
    form->am->caHelp->SetChecked(false);

    TSavePrefsForm* dlg = form->gp->SavePrefsForm();
    dlg->setWindowTitle(form->gp->SaveDialogCaption());
    dlg->show();
    ok = Save(dlg, out + "/exit-dialog.png") && ok;
    dlg->hide();
    // Set only after the dialog shot, so closing the window takes spNone without asking.
    form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    form->close();
    // The window goes before the data module it was given.
    form.reset();
    base.reset();
    return ok ? 0 : 1;
}
