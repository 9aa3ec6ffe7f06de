// Takes the screenshot of the main window with a listed folder (run under Xvfb): the
// blocks of a few generated clips, one selected, its Exif summary beside the list.
// Usage: list_screenshot OUTPUT_FILE
#include "actions/uPreferences.h"
#include "actions/uOrvSwitch.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "catalogue/Clips.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uExif.h"
#include "catalogue/uOrvFileBox.h"

#include <QApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

// Builds a folder of eight short generated clips with set sizes and creation dates, lists it in
// the main window, clicks the third block and saves a grab of the window to the file named on the
// command line. HOME and the XDG folders point at a temporary folder, so the clips and any
// settings go there. Settle pumps events for about 300 ms so layout and paint catch up. A clip
// that cannot be made, a listing that does not end, or fewer than three visible blocks ends the
// run with exit code 1 before any grab.
void Settle()
{
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
}

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", (home.path() + "/.config").toUtf8());
    qputenv("XDG_DATA_HOME", (home.path() + "/.local/share").toUtf8());
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: list_screenshot OUTPUT_FILE\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    const QString folder = home.path() + "/Vidéos/Vacances 2021";
    QDir().mkpath(folder);
    const struct {
        const char* name;
        int w, h;
        const char* date;
    } clipsToMake[] = {
        {"Arrivée au camping.mp4", 320, 180, "2021-07-14T09:12:00Z"},
        {"Baignade à la rivière.mp4", 320, 180, "2021-07-15T15:40:10Z"},
        {"Balade en vélo.mp4", 640, 360, "2021-07-16T10:05:30Z"},
        {"Coucher de soleil.mp4", 320, 180, "2021-07-16T21:30:00Z"},
        {"Feu d'artifice.mp4", 640, 360, "2021-07-17T23:02:45Z"},
        {"Marché du village.mp4", 320, 240, "2021-07-18T08:45:00Z"},
        {"Pique-nique.mp4", 320, 180, "2021-07-19T12:30:00Z"},
        {"Retour.mp4", 320, 180, "2021-07-20T18:00:00Z"},
    };
    // Each clip gets its listed width, height and date; the first failure stops the run, so no
    // partial folder is listed.
    for (const auto& c : clipsToMake)
        if (!clips::make(folder + "/" + QString::fromUtf8(c.name), c.w, c.h, QStringLiteral("25"), 1.0, true,
                         QString::fromLatin1(c.date))) {
            std::fprintf(stderr, "cannot make %s (ffmpeg)\n", c.name);
            return 1;
        }
    // The Exif tool path is set before the window is built and the folder listed.
    SetExifToolPath(DefaultExifToolPath());

    auto form = std::make_unique<Tmainform>();
    auto base = std::make_unique<TBaseCommon>();
    form->SetBaseCommon(base.get());
    form->gp->SetProgramFolder(home.path() + "/");
    // Set before the window shows, so no preference question can appear during the run.
    form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    form->sw->SetArguments({});
    form->show();
    form->resize(Tmainform::DesignWidth, Tmainform::DesignHeight);
    Settle();
    // The folder is opened only after the window is shown and settled at its design size.
    form->box->OpenFolder(folder);
    if (!form->box->WaitForIdle(120000)) {
        std::fprintf(stderr, "the listing did not end\n");
        return 1;
    }
    Settle();
    // Three blocks are needed because index 2, the third block, is clicked next.
    if (form->Bframe->VisibleCount() < 3) {
        std::fprintf(stderr, "only %d blocks\n", form->Bframe->VisibleCount());
        return 1;
    }
    // Point (5, 5) lies just inside the block's top-left corner.
    QTest::mouseClick(form->Bframe->Blocks()[2], Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    Settle();
    // The whole window is grabbed, so the list and the summary beside it are both in the image.
    const bool ok = form->grab().save(out);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(out));
    form->close();
    // The window goes before the data module it was given.
    form.reset();
    base.reset();
    return ok ? 0 : 1;
}
