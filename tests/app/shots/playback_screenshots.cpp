// Takes the playback screenshots of docs/ (run under Xvfb): the main window playing a
// generated clip with its list and Exif summary, the separate window with the notice left in the main window, and
// the not-found message. Needs ffmpeg and exiftool.
// Usage: playback_screenshots OUTPUT_FOLDER
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "app/uBaseCommon.h"
#include "app/uBuildThread.h"
#include "app/uFrench.h"
#include "app/uVideoFrame.h"
#include "catalogue/uBloc.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "orvview/uPreviewForm.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "common/TestEvents.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <cstdio>
#include <memory>

namespace {

// Makes a four-second clip with ffmpeg plus a copy that is deleted once listed, then grabs three
// states of the main window into the output folder: paused after about 1.5 s of play, the separate
// preview window composed beside it, and the missing copy selected. Settle takes a round count, 20
// where playback or a new window needs longer to paint. Run starts an external program and
// succeeds only on a normal exit with code 0. SaveImage writes an image and prints the result;
// results are folded into ok, so a failure gives exit code 1 without stopping later shots.
void Settle(int rounds = 10)
{
    for (int i = 0; i < rounds; ++i) {
        QCoreApplication::processEvents();
        QTest::qWait(30);
    }
}

using testutil::WaitFor;

bool SaveImage(const QImage& image, const QString& file)
{
    const bool ok = image.save(file);
    std::printf("%s %s\n", ok ? "wrote" : "FAILED", qPrintable(file));
    return ok;
}

bool Run(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // waitForFinished returns false on timeout or when the program never started, so a missing
    // ffmpeg counts as failure.
    return p.waitForFinished(120000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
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
        std::fprintf(stderr, "usage: playback_screenshots OUTPUT_FOLDER\n");
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(out);
    SetProgramIdentity();  // French dates in the panels, as the program shows them
    InstallQtFrench(app);

    const QString clip = home.path() + "/Vidéos/Marché de Noël.mp4";
    QDir().mkpath(home.path() + "/Vidéos");
    if (!Run("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                        "testsrc2=size=1280x720:rate=25", "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                        "-t", "4", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac", "-metadata",
                        "creation_time=2024-12-14T16:30:00Z", "-movflags", "+faststart", clip})) {
        std::fprintf(stderr, "ffmpeg failed\n");
        return 1;
    }
    const QString gone = home.path() + "/Vidéos/Anniversaire.mp4";
    // The copy is listed while present and removed afterwards, so its record stays in the list
    // while its file is gone.
    QFile::copy(clip, gone);

    auto form = std::make_unique<Tmainform>();
    auto base = std::make_unique<TBaseCommon>();
    form->SetBaseCommon(base.get());
    form->gp->SetProgramFolder(home.path() + "/");
    form->sw->SetArguments({});
    form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
    form->show();
    form->resize(Tmainform::DesignWidth, Tmainform::DesignHeight);
    Settle();
    form->box->OpenFiles({clip, gone});
    WaitFor([&] { return form->box->WaitForIdle(0) && form->box->Count() == 2; });
    // Removed only after the list holds both records.
    QFile::remove(gone);

    // A click on the file's block.
    const auto select = [&](const QString& file) {
        TFileBoxSource& v = form->box->View();
        int numero = -1;
        // Opens each row of the box's view to find the record whose caption is the file; the loop
        // stops at the first match, and numero stays -1 when none matches.
        for (int i = 0; i < v.Count() && numero < 0; ++i) {
            TVideoFichier rec;
            if (v.Open(i, 1) && rec.ReadFromSource(v) && rec.Caption == file)
                numero = rec.Numero;
            v.Close();
        }
        // Only visible blocks are clicked, at (5, 5) inside their top-left corner.
        for (TBloc* b : form->Bframe->Blocks())
            if (b->isVisible() && b->GetNumero() == numero)
                QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    };

    // Playing, then paused a little way in.
    const int builds = form->BuildThread()->Builds();
    select(clip);
    WaitFor([&] { return form->BuildThread()->Builds() > builds && form->VideoFrame->Message() != vmLoading; });
    // About 1.5 s of play, then pause, so the grab shows a frame a little way in.
    form->navman->caPlay->SetChecked(true);
    QTest::qWait(1500);
    form->navman->caPlay->SetChecked(false);
    Settle(20);
    bool ok = SaveImage(form->grab().toImage(), out + "/playing.png");

    // The separate window, drawn over the main window where it would float.
    form->vidman->caExternalPreview->SetChecked(true);
    form->vidman->PreviewForm()->resize(480, 290);
    Settle(20);
    const QImage main = form->grab().toImage();
    const QImage preview = form->vidman->PreviewForm()->grab().toImage();
    // Side by side on a desktop-like ground, the separate window framed.
    QImage both(main.width() + preview.width() + 40, std::max(main.height(), preview.height() + 40),
                QImage::Format_RGB32);
    both.fill(QColor(0x3c, 0x3f, 0x41));
    {
        // The painter lives in its own block so its painting ends before both is saved.
        QPainter p(&both);
        p.drawImage(0, 0, main);
        // The preview sits 20 px right of the main grab, centred vertically.
        const QPoint at(main.width() + 20, (both.height() - preview.height()) / 2);
        // A 3 px dark grey frame, drawn first so the preview covers its inside.
        p.fillRect(QRect(at - QPoint(3, 3), preview.size() + QSize(6, 6)), Qt::darkGray);
        p.drawImage(at, preview);
    }
    ok = SaveImage(both, out + "/external-window.png") && ok;
    // Unchecked before the next selection, so the last shot shows the main window alone.
    form->vidman->caExternalPreview->SetChecked(false);

    // This file was deleted after listing, so selecting it shows the not-found message.
    select(gone);
    Settle(20);
    ok = SaveImage(form->grab().toImage(), out + "/not-found.png") && ok;

    form->close();
    form.reset();
    base.reset();
    return ok ? 0 : 1;
}
