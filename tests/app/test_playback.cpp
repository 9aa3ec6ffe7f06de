// Selection and playback in the main window: a folder of generated clips is listed
// into a fresh catalogue, records are selected through the list's view, and what the
// video frame, the navigation bar, the gauge and the file label show is checked.
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "app/uBaseCommon.h"
#include "app/uBuildThread.h"
#include "app/uVideoFrame.h"
#include "catalogue/uBloc.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uDataVue.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uGaugeVolume.h"
#include "controls/uLinkEdit.h"
#include "controls/uNavBar.h"
#include "orvpack/OrvTestUtil.h"
#include "orvpack/uAudioMan.h"
#include "orvview/uPreviewForm.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "orvview/uVideoPresenter.h"
#include "platform/uFileSystem.h"
#include "platform/uHive.h"
#include "common/TestEvents.h"

#include <algorithm>

#include <QAtomicInt>
#include <QDir>
#include <QElapsedTimer>
#include <QSemaphore>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QThread>
#include <gtest/gtest.h>
#include <memory>

namespace {

using testutil::WaitFor;

// 2 s of 1280x720 H.264 at 25 fps with AAC, dated, its index in front.
QString MakeClip(const QString& name, const QStringList& extra = {})
{
    QStringList args{"-f", "lavfi", "-i", "testsrc=size=1280x720:rate=25", "-f", "lavfi", "-i",
                     "sine=frequency=440:sample_rate=48000", "-t", "2", "-c:v", "libx264", "-preset", "ultrafast",
                     "-pix_fmt", "yuv420p", "-g", "5", "-c:a", "aac", "-movflags", "+faststart", "-metadata",
                     "creation_time=2024-05-17T10:00:00Z"};
    args << extra;
    return orvtest::Clip(name, args);
}

// 60 s of small H.264 at 25 fps with AAC: long enough to play on through a test.
QString MakeLongClip()
{
    return orvtest::Clip("app_long.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x180:rate=25", "-f", "lavfi", "-i",
                                          "sine=frequency=440:sample_rate=48000", "-t", "60", "-c:v", "libx264",
                                          "-preset", "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac"});
}

struct TPlayerRun {
    TPlayerRun()
    {
        form = std::make_unique<Tmainform>();
        base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->gp->SetProgramFolder(dir.path() + "/");
        form->sw->SetArguments({});
        form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
        form->resize(1196, 738);
        form->show();
        QCoreApplication::processEvents();
        // A catalogue of its own.
        EXPECT_TRUE(form->ChooseCatalogueFile(dir.path() + "/catalogue.db3"));
        form->audman->SetMuted(true);
    }
    ~TPlayerRun()
    {
        form->close();
        form.reset();
        base.reset();
    }

    // Lists these files into the catalogue and waits for them.
    void List(const QStringList& files)
    {
        form->box->OpenFiles(files);
        ASSERT_TRUE(WaitFor([&] { return form->box->WaitForIdle(0) && form->box->Count() == files.size(); }, 60000))
            << "listed " << form->box->Count() << " of " << files.size();
    }

    // Position of the listed file and its record number.
    int PositionOf(const QString& file, int* numero = nullptr)
    {
        TFileBoxSource& v = form->box->View();
        for (int i = 0; i < v.Count(); ++i) {
            TVideoFichier rec;
            if (v.Open(i, 1) && rec.ReadFromSource(v) && rec.Caption == file) {
                v.Close();
                if (numero)
                    *numero = rec.Numero;
                return i;
            }
            v.Close();
        }
        return -1;
    }

    // A click on the file's block in the list.
    void Select(const QString& file)
    {
        int numero = 0;
        ASSERT_GE(PositionOf(file, &numero), 0) << file.toStdString();
        for (TBloc* b : form->Bframe->Blocks())
            if (b->isVisible() && b->GetNumero() == numero) {
                QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                return;
            }
        FAIL() << "no block shows " << file.toStdString();
    }

    // Waits for the build of the selection to be taken over by the window.
    bool Settled(int builds)
    {
        return WaitFor([&] {
            return form->BuildThread()->Builds() >= builds && !form->BuildThread()->Building()
                   && form->VideoFrame->Message() != vmLoading;
        });
    }

    QString TimeCode()
    {
        QCoreApplication::processEvents();
        return TTimerNavman::TimeCodeText(form->navman->FrameDuration(), form->navman->RefreshPosition());
    }
    // Waits for a seek to land on this time code.
    bool LandsOn(const QString& code)
    {
        const bool ok = WaitFor([&] { return TimeCode() == code; }, 5000);
        if (!ok)
            ADD_FAILURE() << "the position reads " << TimeCode().toStdString() << ", not " << code.toStdString();
        return ok;
    }

    QString Markup() const { return form->VideoFrame->rxVue->RichText(); }

    QTemporaryDir dir;
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TBaseCommon> base;
};

QString CopyInto(const QString& from, const QString& folder, const QString& name)
{
    const QString to = folder + "/" + name;
    EXPECT_TRUE(QFile::copy(from, to)) << from.toStdString();
    return to;
}

} // namespace

TEST(VideoFrame, MessagesCarryTheirMarkup)
{
    const QString h = "<br><br><b><i><SIZE 14>Pas de Vidéo</size></i></b><br><br>";
    struct Case {
        TVideoMessage message;
        QString expected;
    } cases[] = {
        {vmWelcome, "<br><br><br><b><i><SIZE 14>Bienvenue dans Cinelune</size></i></b><br><br>Commencez par lister "
                    "des vidéos mp4 <br> puis sélectionnez-en une pour l'afficher"},
        {vmNoSelection, "<br><br><br><b><i><SIZE 14>Aucune Vidéo Sélectionnée</size></i></b><br><br>Sélectionnez une "
                        "vidéo en cliquant dans la liste ci-contre."},
        {vmCannotRead, h + "<b><color blue>clip.mp4</color></b><br><br>ne peut pas être lu par Cinelune<br>Vérifiez si "
                           "tous les codecs utiles sont installés ou si la vidéo est corrompue"},
        {vmAudioOnly, h + "<b><color navy>clip.mp4</color></b><br><br>ne comprend que de l'audio"},
        {vmLoading, "<br><br><b><i><SIZE 14><color Gray>Patience</color></size></i></b><br><br><color navy>clip.mp4"
                    "</size></color></b><br><br><color Gray>est en train d'être chargé</color>"},
        {vmNotFound, h + "<b><color blue>clip.mp4</color></b><br><br>est introuvable sur votre système<br>Vérifiez si "
                         "le disque /media/moi/DISQUE/ est connecté<br>et n'a pas changé de lettre de Lecteur."},
        {vmCannotPlay, "<br><br><b><i><SIZE 14><color Blue>Désolé</color></size></i></b><br><br><b><color navy>"
                       "clip.mp4</color></b><br><br>ne peut pas être joué par Cinelune.<br>  Il semble exotique ou "
                       "corrompu ou votre système n'est pas assez puissant."},
    };
    TVideoFrame frame;
    frame.resize(800, 600);
    frame.show();
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.message));
        // The list name is shown in lower case.
        EXPECT_EQ(TVideoFrame::MessageMarkup(c.message, "Clip.MP4", "/media/moi/DISQUE/"), c.expected);
        frame.ShowMessage(c.message, "Clip.MP4", "/media/moi/DISQUE/");
        EXPECT_EQ(frame.rxVue->RichText(), c.expected);
        EXPECT_TRUE(frame.rxVue->isVisible());
        EXPECT_FALSE(frame.PanelVideo->isVisible());
        // Only the loading message turns the animation.
        EXPECT_EQ(frame.an->isVisible(), c.message == vmLoading);
        EXPECT_EQ(frame.an->Running(), c.message == vmLoading);
    }
    EXPECT_EQ(TFrameAnimation::kInterval, 500);
}

TEST(VideoFrame, AreaArithmeticFollowsTheSize)
{
    TVideoFrame frame;
    frame.resize(872, 600);
    frame.show();
    const int sb = frame.sbVideo->height();
    EXPECT_EQ(frame.sbVideo->PanelWidth(0), 872 / 3);
    EXPECT_EQ(frame.sbVideo->PanelWidth(1), 872 / 3);
    EXPECT_EQ(frame.sbVideo->PanelText(0), "Tome");
    EXPECT_EQ(frame.sbVideo->PanelText(1), "Chapitre");
    EXPECT_EQ(frame.sbVideo->PanelText(2), "Séquence");
    const QRect area = frame.VideoArea();
    EXPECT_EQ(area.topLeft(), QPoint(16, 66));
    EXPECT_EQ(area.bottomRight(), QPoint(872 - 16, 600 - sb - 16));
    const int aw = 872 - 32, ah = 600 - sb - 16 - 66;
    struct Case {
        int w, h;
        QSize expected;
    } cases[] = {
        {0, 0, {aw, ah}},                         // unknown: the whole area
        {1280, 720, {aw, aw * 720 / 1280}},       // wide: full width
        {720, 1280, {ah * 720 / 1280, ah}},       // upright: full height
        {1280, 0, {aw, 0}},                       // one side unknown: empty height
        {0, 720, {0, ah}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QString("%1x%2").arg(c.w).arg(c.h).toStdString());
        frame.SetPictureSize(c.w, c.h);
        const QRect r = frame.PanelVideo->geometry();
        EXPECT_EQ(r.size(), c.expected);
        // Centred in the area.
        EXPECT_LE(std::abs((r.left() - 16) - (aw - r.width() - (r.left() - 16))), 1);
        EXPECT_LE(std::abs((r.top() - 66) - (ah - r.height() - (r.top() - 66))), 1);
    }
    // The message panel is centred in the area, the animation just above it.
    const QPoint c = QRect(16, 66, aw, ah).center();
    EXPECT_LE((frame.rxVue->geometry().center() - c).manhattanLength(), 2);
    EXPECT_LT(frame.an->geometry().bottom(), frame.rxVue->y());
    EXPECT_LE(std::abs(frame.an->geometry().center().x() - c.x()), 1);
}

TEST(BuildThread, RequestsDuringABuildMergeIntoOneMore)
{
    QAtomicInt running{0};
    QStringList built;
    QStringList messages;
    TMessageWindow window([&](TMessage& m) {
        messages << (m.Msg == WM_BUILD_STARTING ? "3029" : "3027");
    });
    QSemaphore inBuild, release;
    TBuildThread thread(window.Handle(), [&](const QString& path) {
        built << path;
        inBuild.release();
        release.acquire();
        return 2;
    });
    thread.SetPath("a.mp4");
    thread.Signal();
    // The build runs on its own thread once the main thread took the start message.
    ASSERT_TRUE(WaitFor([&] { return inBuild.tryAcquire(); }));
    EXPECT_EQ(thread.WorkingCopy(), "a.mp4");
    // Three requests while it builds: one more build, of the last one.
    for (const char* p : {"b.mp4", "c.mp4", "d.mp4"}) {
        thread.SetPath(p);
        thread.Signal();
    }
    release.release();
    ASSERT_TRUE(WaitFor([&] { return inBuild.tryAcquire(); }));
    release.release();
    ASSERT_TRUE(thread.WaitIdle(5000, [] { QCoreApplication::processEvents(); }));
    EXPECT_EQ(built, QStringList({"a.mp4", "d.mp4"}));
    EXPECT_EQ(messages, QStringList({"3029", "3027", "3029", "3027"}));
    EXPECT_EQ(thread.Result(), 2);
    EXPECT_TRUE(thread.WorkingCopy().isEmpty());
    // The stop waits for the loop even while the main thread owes it a message.
    thread.Signal();
    thread.Stop([] { QCoreApplication::processEvents(); });
    EXPECT_TRUE(thread.isFinished());
    (void)running;
}

TEST(Playback, EmptyCatalogueWelcomes)
{
    TPlayerRun run;
    EXPECT_EQ(run.form->VideoFrame->Message(), vmWelcome);
    EXPECT_EQ(run.form->CountsText(), "Aucun fichier sélectionné sur 0");
    run.form->SelectAndPlay(0);
    EXPECT_EQ(run.form->VideoFrame->Message(), vmWelcome);
    EXPECT_EQ(run.Markup(), TVideoFrame::MessageMarkup(vmWelcome));
    EXPECT_FALSE(run.form->NavBar->isVisible());
    EXPECT_FALSE(run.form->GaugeVolume->isVisible());
    EXPECT_EQ(run.form->BuildThread()->Builds(), 0);
    // With nothing to play the window never made a pipeline (nor waited for GStreamer).
    EXPECT_FALSE(run.form->navman->GraphMade());
}

TEST(Playback, AFolderListingNamesEachFolderThenSaysReady)
{
    const QString source = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString top = run.dir.path() + "/Vidéos";
    ASSERT_TRUE(QDir().mkpath(top + "/vide"));
    ASSERT_TRUE(QDir().mkpath(top + "/été"));
    CopyInto(source, top + "/été", "a.mp4");
    // The window's own handler runs first; what it wrote is read right after.
    QStringList seen;
    const auto handler = f.box->OnOpenFolderFound;
    ASSERT_TRUE(handler);
    f.box->OnOpenFolderFound = [&](const QString& folder) {
        handler(folder);
        seen << f.MessageText();
    };
    f.box->OpenFolder(top);
    ASSERT_TRUE(WaitFor([&] { return f.box->WaitForIdle(0) && f.box->Count() == 1; }, 60000));
    ASSERT_TRUE(WaitFor([&] { return f.MessageText() == "Prêt"; }));
    // Every folder is named, the empty one included.
    for (const QString& folder : {top + "/vide", top + "/été"})
        EXPECT_TRUE(std::any_of(seen.begin(), seen.end(), [&](const QString& t) { return t.startsWith("Scan de " + folder); }))
            << folder.toStdString() << " not in " << seen.join('|').toStdString();
    EXPECT_EQ(f.StatusMode(), smNormal);
    EXPECT_EQ(f.CountsText(), "Aucun fichier sélectionné sur 1");
}

TEST(Playback, ASelectedClipLoadsThenPlaysAndSteps)
{
    const QString source = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(source, run.dir.path(), "Vacances Été.mp4");
    run.List({clip});

    // Listed but nothing selected: the no-selection message.
    EXPECT_EQ(f.VideoFrame->Message(), vmNoSelection);
    EXPECT_EQ(f.CountsText(), "Aucun fichier sélectionné sur 1");
    f.SelectAndPlay(0);
    EXPECT_EQ(f.VideoFrame->Message(), vmNoSelection);

    run.Select(clip);
    // At once: the loading message with its animation, the busy status.
    EXPECT_EQ(f.VideoFrame->Message(), vmLoading);
    EXPECT_EQ(run.Markup(), TVideoFrame::MessageMarkup(vmLoading, "Vacances Été.mp4"));
    EXPECT_TRUE(f.VideoFrame->an->isVisible());
    EXPECT_EQ(f.StatusMode(), smBusy);
    EXPECT_EQ(f.MessageText(), "En train de lire " + clip);
    EXPECT_EQ(f.CountsText(), "Un fichier sélectionné sur 1");
    EXPECT_TRUE(f.DataFrame->leLimitedExif->PlainText().contains("Vacances Été.mp4"));

    ASSERT_TRUE(run.Settled(1));
    EXPECT_EQ(f.BuildThread()->Result(), 1);
    EXPECT_EQ(f.VideoFrame->Message(), vmNone);
    EXPECT_FALSE(f.VideoFrame->rxVue->isVisible());
    EXPECT_TRUE(f.VideoFrame->PanelVideo->isVisible());
    EXPECT_TRUE(f.NavBar->isVisible());
    EXPECT_TRUE(f.GaugeVolume->isVisible());
    EXPECT_EQ(f.StatusMode(), smPlaying);
    EXPECT_EQ(f.MessageText(), clip);
    // The picture is painted, paused at the start.
    ASSERT_TRUE(WaitFor([&] { return f.vidman->FramesDrawn() > 0; }));
    EXPECT_FALSE(f.navman->caPlay->Checked());
    EXPECT_EQ(run.TimeCode(), "0:00:00:00");
    // The file label: the video then the audio description.
    ASSERT_TRUE(WaitFor([&] { return !f.AudioFormatText().isEmpty() && !f.VideoFormatText().isEmpty(); }));
    EXPECT_TRUE(f.VideoFrame->labFileName->text().startsWith("avc1 (16x9) - 1280x720 - "))
        << f.VideoFrame->labFileName->text().toStdString();
    EXPECT_EQ(f.VideoFrame->labFileName->text(), f.VideoFormatText() + " - " + f.AudioFormatText());
    // The panel has the picture's proportions.
    const QSize panel = f.VideoFrame->PanelVideo->size();
    EXPECT_NEAR(double(panel.width()) / panel.height(), 16.0 / 9.0, 0.02);
    // The recording date: year, month, long date.
    const TVideoFichier* rec = f.CurrentRecord();
    EXPECT_EQ(f.VideoFrame->sbVideo->PanelText(0), "Année 2024");
    EXPECT_EQ(f.VideoFrame->sbVideo->PanelText(1), rec->Chapitre);
    EXPECT_EQ(f.VideoFrame->sbVideo->PanelText(2), rec->Sequence);
    EXPECT_FALSE(rec->Chapitre.isEmpty());
    EXPECT_TRUE(rec->Sequence.contains("2024"));

    // Keys on the picture: Right steps one frame, End goes to the last frame, Home back.
    QWidget* picture = f.vidman->Presenter();
    ASSERT_NE(picture, nullptr);
    const int64_t F = f.navman->FrameDuration();
    ASSERT_EQ(F, 400000);
    QTest::keyClick(picture, Qt::Key_Right);
    run.LandsOn("0:00:00:01");
    QTest::keyClick(picture, Qt::Key_Right);
    run.LandsOn("0:00:00:02");
    QTest::keyClick(picture, Qt::Key_End);
    EXPECT_EQ(f.navman->EndTime(), f.navman->Duration() - F);
    run.LandsOn(TTimerNavman::TimeCodeText(F, f.navman->EndTime()));
    QTest::keyClick(picture, Qt::Key_Home);
    run.LandsOn("0:00:00:00");
    EXPECT_FALSE(f.navman->caPlay->Checked());
}

TEST(Playback, MessagesForAudioOnlyMissingAndCorruptFiles)
{
    const QString good = MakeClip("app_clip720.mp4");
    const QString audio = orvtest::Clip("app_audio.mp4", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                                          "-t", "1", "-c:a", "aac"});
    ASSERT_FALSE(good.isEmpty() || audio.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(good, run.dir.path(), "bon.mp4");
    const QString sound = CopyInto(audio, run.dir.path(), "Son.mp4");
    const QString gone = CopyInto(good, run.dir.path(), "Parti.mp4");
    const QString corrupt = run.dir.path() + "/abime.mp4";
    {
        QFile c(corrupt);
        ASSERT_TRUE(c.open(QIODevice::WriteOnly));
        c.write("ceci n'est pas une vidéo\n");
    }
    run.List({clip, sound, gone, corrupt});
    ASSERT_TRUE(QFile::remove(gone));

    // Audio only: its message, no picture, the gauge.
    run.Select(sound);
    ASSERT_TRUE(run.Settled(1));
    EXPECT_EQ(f.BuildThread()->Result(), 3);
    EXPECT_EQ(f.VideoFrame->Message(), vmAudioOnly);
    EXPECT_EQ(run.Markup(), TVideoFrame::MessageMarkup(vmAudioOnly, "son.mp4"));
    EXPECT_FALSE(f.VideoFrame->PanelVideo->isVisible());
    EXPECT_TRUE(f.GaugeVolume->isVisible());
    EXPECT_TRUE(f.NavBar->isVisible());

    // A deleted file: not found, naming the mount point of its folder; no build.
    run.Select(gone);
    EXPECT_EQ(f.VideoFrame->Message(), vmNotFound);
    const QString mount = fsys::MountPointOf(run.dir.path());
    EXPECT_EQ(run.Markup(), TVideoFrame::MessageMarkup(vmNotFound, "parti.mp4", mount));
    EXPECT_TRUE(run.Markup().contains("Vérifiez si le disque " + mount + " est connecté"));
    EXPECT_FALSE(f.NavBar->isVisible());
    EXPECT_TRUE(f.VideoFrame->labFileName->text().isEmpty());
    EXPECT_FALSE(f.BuildThread()->Event().IsSet());
    EXPECT_FALSE(f.BuildThread()->Building());
    EXPECT_EQ(f.BuildThread()->Builds(), 1);

    // A corrupt file: cannot be read; the record stays the selected one. Its build is
    // the second: none ran for the missing file before it.
    run.Select(corrupt);
    ASSERT_TRUE(run.Settled(2));
    EXPECT_EQ(f.BuildThread()->Builds(), 2);
    EXPECT_EQ(f.BuildThread()->Result(), 4);
    EXPECT_EQ(f.VideoFrame->Message(), vmCannotRead);
    EXPECT_EQ(run.Markup(), TVideoFrame::MessageMarkup(vmCannotRead, "abime.mp4"));
    EXPECT_EQ(f.CurrentRecord()->Caption, corrupt);

    // The next good file plays.
    run.Select(clip);
    ASSERT_TRUE(run.Settled(3));
    EXPECT_EQ(f.BuildThread()->Result(), 1);
    EXPECT_EQ(f.VideoFrame->Message(), vmNone);
    EXPECT_TRUE(f.VideoFrame->PanelVideo->isVisible());
    ASSERT_TRUE(WaitFor([&] { return f.vidman->FramesDrawn() > 0; }));
}

TEST(Playback, NotFoundNamesTheDiskOfTheFile)
{
    TPlayerRun run;
    struct Case {
        QString path, expected;
    } cases[] = {
        {"/media/moi/DISQUE/vidéos/a.mp4", "/media/moi/DISQUE/"},
        {"/run/media/moi/CLE USB/a.mp4", "/run/media/moi/CLE USB/"},
        {"/mnt/archives/2019/a.mp4", "/mnt/archives/"},
        {run.dir.path() + "/absent/a.mp4", fsys::MountPointOf(run.dir.path())},
        {run.dir.path() + "/a.mp4", fsys::MountPointOf(run.dir.path())},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Tmainform::DrivePartOf(c.path), c.expected) << c.path.toStdString();
}

TEST(Playback, RotationOf180FlipsBothWaysAnd90TurnsThePicture)
{
    const QString plain = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(plain.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString a = CopyInto(plain, run.dir.path(), "a.mp4");
    const QString b = CopyInto(plain, run.dir.path(), "b.mp4");
    const QString c = CopyInto(plain, run.dir.path(), "c.mp4");
    // The rotation a camera writes in the track header.
    for (const auto& [file, degrees] : {std::pair{a, "180"}, std::pair{b, "90"}})
        ASSERT_FALSE(orvtest::RunProgram("exiftool", {"-q", QString("-Rotation=") + degrees, "-overwrite_original", file})
                         .isNull());
    run.List({a, b, c});

    run.Select(a);
    ASSERT_TRUE(run.Settled(1));
    EXPECT_EQ(f.CurrentRecord()->Rotation, 180);
    EXPECT_TRUE(f.vidman->caFlipVertical->Checked());
    EXPECT_TRUE(f.vidman->caFlipHorizontal->Checked());
    EXPECT_EQ(f.vidman->Rotation(), 0);
    EXPECT_TRUE(f.vidman->Presenter()->Look().FlipVertical);
    EXPECT_TRUE(f.vidman->Presenter()->Look().FlipHorizontal);

    // 90 (filmed upright): no flips, the picture turned and the panel upright.
    run.Select(b);
    ASSERT_TRUE(run.Settled(2));
    EXPECT_FALSE(f.vidman->caFlipVertical->Checked());
    EXPECT_FALSE(f.vidman->caFlipHorizontal->Checked());
    EXPECT_EQ(f.vidman->Rotation(), 90);
    EXPECT_EQ(f.vidman->Presenter()->Look().Rotation, 90);
    const QSize panel = f.VideoFrame->PanelVideo->size();
    EXPECT_LT(panel.width(), panel.height());

    run.Select(c);
    ASSERT_TRUE(run.Settled(3));
    EXPECT_FALSE(f.vidman->caFlipVertical->Checked());
    EXPECT_EQ(f.vidman->Rotation(), 0);
}

TEST(Playback, SeparateWindowShowsItsNoticeAndComesBack)
{
    const QString source = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(source, run.dir.path(), "Sortie.mp4");
    const QString other = CopyInto(source, run.dir.path(), "Suite & fin.mp4");
    run.List({clip, other});
    run.Select(clip);
    ASSERT_TRUE(run.Settled(1));

    // A picture a little way in stays where it is through the moves.
    ASSERT_NE(f.vidman->Presenter(), nullptr);
    for (int i = 0; i < 5; ++i)
        QTest::keyClick(f.vidman->Presenter(), Qt::Key_Right);
    run.LandsOn("0:00:00:05");

    f.vidman->caExternalPreview->SetChecked(true);
    run.LandsOn("0:00:00:05");
    TLinkEdit* notice = f.VideoFrame->leExternalPreview;
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->RichText(), TVideoFrame::ExternalNoticeMarkup("Sortie.mp4"));
    EXPECT_TRUE(notice->RichText().contains("<color Blue>Sortie.mp4</color>"));
    EXPECT_FALSE(f.VideoFrame->PanelVideo->isVisible());
    EXPECT_TRUE(f.vidman->PreviewForm()->isVisible());
    EXPECT_TRUE(f.vidman->PreviewForm()->PanelVideoExterne->isVisible());

    // The "retour" link brings the picture back.
    notice->OnCustomLinkClick("retour");
    EXPECT_FALSE(f.vidman->caExternalPreview->Checked());
    EXPECT_FALSE(notice->isVisible());
    EXPECT_TRUE(f.VideoFrame->PanelVideo->isVisible());
    EXPECT_FALSE(f.vidman->PreviewForm()->isVisible());
    run.LandsOn("0:00:00:05");
    // A flip repaints the paused picture in place.
    f.vidman->caFlipVertical->SetChecked(true);
    run.LandsOn("0:00:00:05");
    f.vidman->caFlipVertical->SetChecked(false);

    // Alt+Backspace goes out and back again.
    f.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
    QTest::keyClick(&f, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_TRUE(f.vidman->caExternalPreview->Checked());

    // Another record selected meanwhile: the notice and the window name it.
    run.Select(other);
    ASSERT_TRUE(run.Settled(2));
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->RichText(), TVideoFrame::ExternalNoticeMarkup("Suite & fin.mp4"));
    EXPECT_TRUE(notice->PlainText().startsWith("La vidéo Suite & fin.mp4\r\n"));
    EXPECT_EQ(f.vidman->PreviewForm()->windowTitle(), other);
    EXPECT_TRUE(f.vidman->PreviewForm()->PanelVideoExterne->isVisible());

    QTest::keyClick(&f, Qt::Key_Backspace, Qt::AltModifier);
    EXPECT_FALSE(f.vidman->caExternalPreview->Checked());
}

TEST(Playback, EndOfStreamUnchecksPlayAndClearingTheListResets)
{
    const QString source = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(source, run.dir.path(), "fin.mp4");
    run.List({clip});
    run.Select(clip);
    ASSERT_TRUE(run.Settled(1));

    f.navman->caPlay->SetChecked(true);
    ASSERT_TRUE(WaitFor([&] { return !f.navman->caPlay->Checked(); }, 20000)) << "the clip never ended";
    run.LandsOn("0:00:00:00");

    f.box->naVider->Execute();
    QCoreApplication::processEvents();
    EXPECT_EQ(f.VideoFrame->Message(), vmWelcome);
    EXPECT_FALSE(f.NavBar->isVisible());
    EXPECT_FALSE(f.GaugeVolume->isVisible());
    EXPECT_TRUE(f.VideoFrame->labFileName->text().isEmpty());
    EXPECT_EQ(f.VideoFrame->sbVideo->PanelText(0), "Tome");
    EXPECT_EQ(f.VideoFrame->sbVideo->PanelText(2), "Séquence");
}

TEST(Playback, QuickSelectionsMergeAndTheLastOnePlays)
{
    const QString source = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    QStringList files;
    for (int i = 0; i < 4; ++i)
        files << CopyInto(source, run.dir.path(), QString("rapide%1.mp4").arg(i));
    run.List(files);
    // Key repeat through the list: each selection lands while the previous one builds.
    const int rounds = 20;
    for (int i = 0; i < rounds; ++i) {
        run.Select(files[i % files.size()]);
        QCoreApplication::processEvents();
    }
    const QString last = files[(rounds - 1) % files.size()];
    ASSERT_TRUE(WaitFor([&] {
        return !f.BuildThread()->Building() && !f.BuildThread()->Event().IsSet()
               && f.VideoFrame->Message() == vmNone && f.MessageText() == last;
    }));
    EXPECT_LT(f.BuildThread()->Builds(), rounds);
    EXPECT_EQ(f.BuildThread()->Path(), last);
    EXPECT_EQ(f.BuildThread()->Result(), 1);
    EXPECT_TRUE(f.VideoFrame->PanelVideo->isVisible());
    ASSERT_TRUE(WaitFor([&] { return f.vidman->FramesDrawn() > 0; }));
}

TEST(Playback, ANewerSelectionOrAClearDropsTheFinishStillWaiting)
{
    const QString source = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString a = CopyInto(source, run.dir.path(), "premier.mp4");
    const QString b = CopyInto(source, run.dir.path(), "second.mp4");
    run.List({a, b});
    // The finish mutes the sound until the picture is there; a dropped finish gives it back.
    f.audman->SetMuted(false);

    // Until the window took the build over: only posted messages are delivered, so the
    // finish has not had its picture yet.
    const auto takenOver = [&](int builds) {
        QElapsedTimer t;
        t.start();
        while (!(f.BuildThread()->Builds() >= builds && !f.BuildThread()->Building()) && t.elapsed() < 15000)
            QCoreApplication::sendPostedEvents();
        return f.BuildThread()->Builds() >= builds && !f.BuildThread()->Building();
    };
    int builds = 0, caught = 0;
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        run.Select(a);
        ASSERT_TRUE(takenOver(++builds));
        if (f.VideoFrame->Message() == vmLoading && f.audman->Muted())
            ++caught;
        // B while A waits for its picture: nothing of A may show from now on.
        run.Select(b);
        ++builds;
        bool early = false;
        ASSERT_TRUE(WaitFor([&] {
            const bool takenB = f.BuildThread()->Builds() >= builds && !f.BuildThread()->Building();
            // The loading message stays until B's own finish takes it away.
            early |= !takenB && f.VideoFrame->Message() != vmLoading;
            early |= f.MessageText() == a;
            return takenB && f.VideoFrame->Message() == vmNone;
        }));
        EXPECT_FALSE(early);
        EXPECT_EQ(f.MessageText(), b);
        EXPECT_EQ(f.CurrentRecord()->Caption, b);
        EXPECT_TRUE(f.VideoFrame->PanelVideo->isVisible());
        EXPECT_FALSE(f.audman->Muted());
        EXPECT_FALSE(f.navman->caPlay->Checked());
        EXPECT_EQ(run.TimeCode(), "0:00:00:00");
    }
    EXPECT_GT(caught, 0) << "no selection was made while a finish waited";

    // Clearing the list while the finish waits: the welcome stays, the sound comes back.
    run.Select(a);
    ASSERT_TRUE(takenOver(++builds));
    f.box->naVider->Execute();
    // The finish was driven by the chain's pictures and its poll: once the build is
    // idle, the pictures posted before the clear are handled and a timer longer than
    // the poll, started after it, has fired, a finish still armed would have shown.
    ASSERT_TRUE(WaitFor([&] { return !f.BuildThread()->Building() && !f.BuildThread()->Event().IsSet(); }));
    bool pollPassed = false;
    QTimer::singleShot(50, &f, [&] { pollPassed = true; });
    ASSERT_TRUE(WaitFor([&] { return pollPassed; }));
    EXPECT_EQ(f.VideoFrame->Message(), vmWelcome);
    EXPECT_FALSE(f.VideoFrame->PanelVideo->isVisible());
    EXPECT_FALSE(f.NavBar->isVisible());
    EXPECT_FALSE(f.audman->Muted());
    EXPECT_TRUE(f.MessageText().isEmpty());
}

TEST(Playback, AnAudioFileFinishesWithoutAPicture)
{
    const QString audio = orvtest::Clip("app_audio.mp4", {"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=48000",
                                                          "-t", "1", "-c:a", "aac"});
    ASSERT_FALSE(audio.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString sound = CopyInto(audio, run.dir.path(), "Chanson.mp4");
    run.List({sound});
    f.audman->SetMuted(false);
    // Playing on: the finish resumes playback after it paused at the start.
    f.navman->caPlay->SetChecked(true);
    run.Select(sound);
    ASSERT_TRUE(run.Settled(1));
    EXPECT_EQ(f.VideoFrame->Message(), vmAudioOnly);
    EXPECT_FALSE(f.audman->Muted());
    EXPECT_TRUE(f.navman->caPlay->Checked());
    EXPECT_EQ(f.navman->Graph()->LogicalState(), TFilterState::Running);
    EXPECT_EQ(f.StatusMode(), smPlaying);
}

TEST(Playback, APressOnTheOpenRecordKeepsItPlayingWhereItIs)
{
    const QString source = MakeLongClip();
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(source, run.dir.path(), "ouvert.mp4");
    const QString other = CopyInto(source, run.dir.path(), "autre.mp4");
    run.List({clip, other});
    run.Select(clip);
    ASSERT_TRUE(run.Settled(1));
    f.navman->caPlay->SetChecked(true);
    const int64_t F = f.navman->FrameDuration();
    ASSERT_TRUE(WaitFor([&] { return f.navman->RefreshPosition() > 5 * F; }));

    int numero = 0;
    ASSERT_GE(run.PositionOf(clip, &numero), 0);
    TBloc* bloc = nullptr;
    for (TBloc* b : f.Bframe->Blocks())
        if (b->isVisible() && b->GetNumero() == numero)
            bloc = b;
    ASSERT_NE(bloc, nullptr);
    // The right button (which opens the menu) and a plain click again: no new build,
    // no loading message, the play state and the position stay.
    for (Qt::MouseButton button : {Qt::RightButton, Qt::LeftButton}) {
        SCOPED_TRACE(int(button));
        const int64_t before = f.navman->RefreshPosition();
        QTest::mousePress(bloc, button, Qt::NoModifier, QPoint(5, 5));
        QTest::mouseRelease(bloc, button, Qt::NoModifier, QPoint(5, 5));
        EXPECT_FALSE(f.BuildThread()->Event().IsSet());
        EXPECT_EQ(f.BuildThread()->Builds(), 1);
        EXPECT_EQ(f.VideoFrame->Message(), vmNone);
        EXPECT_TRUE(f.VideoFrame->PanelVideo->isVisible());
        EXPECT_TRUE(f.NavBar->isVisible());
        EXPECT_TRUE(f.navman->caPlay->Checked());
        EXPECT_EQ(f.navman->Graph()->LogicalState(), TFilterState::Running);
        EXPECT_GE(f.navman->RefreshPosition(), before);
        EXPECT_EQ(f.CurrentRecord()->Caption, clip);
    }

    // Another record is built as before, and coming back to the first builds it again.
    run.Select(other);
    ASSERT_TRUE(run.Settled(2));
    EXPECT_EQ(f.MessageText(), other);
    run.Select(clip);
    ASSERT_TRUE(run.Settled(3));
    EXPECT_EQ(f.MessageText(), clip);
}

namespace {

// The colour of a pixel of a clip's first frame, as ffmpeg decodes it.
QColor FirstFramePixel(const QString& clip, int x, int y, int width)
{
    QProcess p;
    p.start("ffmpeg", {"-loglevel", "error", "-i", clip, "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    EXPECT_TRUE(p.waitForFinished(-1));
    const QByteArray rgb = p.readAllStandardOutput();
    const qsizetype at = (qsizetype(y) * width + x) * 3;
    if (rgb.size() < at + 3)
        return {};
    return QColor(uchar(rgb[at]), uchar(rgb[at + 1]), uchar(rgb[at + 2]));
}

bool Near(const QColor& a, const QColor& b)
{
    return std::abs(a.red() - b.red()) < 40 && std::abs(a.green() - b.green()) < 40
           && std::abs(a.blue() - b.blue()) < 40;
}

} // namespace

TEST(Playback, TheEmbeddedPictureFillsItsPanelWithoutABorder)
{
    const QString source = MakeClip("app_clip720.mp4");
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(source, run.dir.path(), "bord.mp4");
    run.List({clip});
    run.Select(clip);
    ASSERT_TRUE(run.Settled(1));
    ASSERT_TRUE(WaitFor([&] { return f.vidman->FramesDrawn() > 0; }));
    EXPECT_EQ(f.vidman->WinBorderWidth(), 0);
    TVideoPresenter* picture = f.vidman->Presenter();
    ASSERT_NE(picture, nullptr);
    ASSERT_TRUE(WaitFor([&] { return picture->PaintCount() > 0 && picture->size() == f.VideoFrame->PanelVideo->size(); }));
    EXPECT_EQ(picture->Look().BorderWidth, 0);
    // The picture's rectangle is the panel's own, not the panel less 8 pixels a side.
    const TPoint aspect = f.vidman->VideoAspect();
    EXPECT_EQ(picture->Look().VideoRect,
              ComputeVideoRect(aspect.X, aspect.Y, {0, 0, picture->width(), picture->height()}, 0));

    // The corners show the picture's own pixels, not a silver frame.
    const QImage shown = picture->grab().toImage();
    const QColor silver(0xC0, 0xC0, 0xC0);
    for (const QPoint corner : {QPoint(2, 2), QPoint(shown.width() - 3, shown.height() - 3)}) {
        SCOPED_TRACE(corner.x());
        const int sx = corner.x() * 1280 / shown.width(), sy = corner.y() * 720 / shown.height();
        const QColor expected = FirstFramePixel(clip, sx, sy, 1280);
        ASSERT_TRUE(expected.isValid());
        const QColor seen = shown.pixelColor(corner);
        EXPECT_TRUE(Near(seen, expected)) << seen.name().toStdString() << " for " << expected.name().toStdString();
        EXPECT_FALSE(Near(seen, silver) && !Near(expected, silver)) << seen.name().toStdString();
    }
}

TEST(Playback, CtrlBKeepsThePositionAndThePlayState)
{
    const QString source = MakeLongClip();
    ASSERT_FALSE(source.isEmpty()) << "ffmpeg is needed";
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(source, run.dir.path(), "vitesse.mp4");
    run.List({clip});
    run.Select(clip);
    ASSERT_TRUE(run.Settled(1));
    ASSERT_TRUE(run.form->isActiveWindow() || QTest::qWaitForWindowActive(run.form.get()));
    const int64_t second = 10000000;
    f.navman->SeekTo(20 * second);
    f.navman->caPlay->SetChecked(true);
    ASSERT_TRUE(WaitFor([&] { return f.navman->RefreshPosition() > 20 * second + second / 2; }));

    for (bool unclocked : {true, false}) {
        SCOPED_TRACE(unclocked);
        const int64_t before = f.navman->RefreshPosition();
        QTest::keyClick(run.form.get(), Qt::Key_B, Qt::ControlModifier);
        EXPECT_EQ(f.navman->caVitesseCompatible->Checked(), unclocked);
        EXPECT_TRUE(f.navman->caPlay->Checked());
        EXPECT_EQ(f.navman->Graph()->LogicalState(), TFilterState::Running);
        // It plays on from there, a second later still playing, never back at the start.
        int64_t lowest = f.navman->RefreshPosition();
        ASSERT_TRUE(WaitFor([&] {
            const int64_t p = f.navman->RefreshPosition();
            lowest = std::min(lowest, p);
            return p > before + second || !f.navman->caPlay->Checked();
        }));
        EXPECT_GE(lowest, before - second / 10);
        EXPECT_TRUE(f.navman->caPlay->Checked());
        EXPECT_LT(f.navman->RefreshPosition(), 50 * second);
    }

    // Paused, it stays paused where it is.
    f.navman->caPlay->SetChecked(false);
    // The pause completes on the streaming side: until then the frame held may still move on.
    ASSERT_TRUE(WaitFor([&] {
        TFilterState state{};
        return f.navman->Graph()->GetState(0, state) == S_OK && state == TFilterState::Paused;
    }));
    const int64_t paused = f.navman->RefreshPosition();
    QTest::keyClick(run.form.get(), Qt::Key_B, Qt::ControlModifier);
    EXPECT_TRUE(f.navman->caVitesseCompatible->Checked());
    EXPECT_EQ(f.navman->Graph()->LogicalState(), TFilterState::Paused);
    EXPECT_FALSE(f.navman->caPlay->Checked());
    EXPECT_EQ(run.TimeCode(), TTimerNavman::TimeCodeText(f.navman->FrameDuration(), paused));
}

// The exit dialog closed without an answer: the program goes on as it was, the clip
// playing and the listing running to its end.
TEST(Playback, AnUnansweredExitDialogKeepsPlaybackAndTheListing)
{
    const QString source = MakeClip("app_clip720.mp4");
    const QString small = orvtest::Clip("app_small.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t",
                                                         "0.2", "-c:v", "libx264", "-preset", "ultrafast", "-pix_fmt",
                                                         "yuv420p"});
    ASSERT_FALSE(source.isEmpty() || small.isEmpty()) << "ffmpeg is needed";
    // No storage chosen yet, so that closing asks.
    THive hive;
    hive.DeleteKeyTree(hive.Root(), "Software\\Orvalis");
    TPlayerRun run;
    Tmainform& f = *run.form;
    const QString clip = CopyInto(source, run.dir.path(), "clip.mp4");
    run.List({clip});
    run.Select(clip);
    ASSERT_TRUE(run.Settled(1));
    const QString many = run.dir.path() + "/many";
    ASSERT_TRUE(QDir().mkpath(many));
    const int copies = 150;
    for (int i = 0; i < copies; ++i)
        CopyInto(small, many, QString("petit %1.mp4").arg(i));

    f.navman->caPlay->SetChecked(true);
    f.box->OpenFolder(many);
    ASSERT_TRUE(WaitFor([&] { return f.box->Busy(); }, 5000)) << "the listing runs";
    f.gp->AskMode = [](TSavePreferences&) { return false; };
    EXPECT_FALSE(f.close());

    EXPECT_TRUE(f.isVisible());
    EXPECT_TRUE(f.navman->caPlay->Checked());
    EXPECT_EQ(f.BuildThread()->Path(), clip);
    const int64_t at = f.navman->RefreshPosition();
    EXPECT_TRUE(WaitFor([&] { return f.navman->RefreshPosition() > at; })) << "the clip plays on";
    EXPECT_TRUE(WaitFor([&] { return f.box->WaitForIdle(0) && f.box->Count() == copies + 1; }, 60000))
        << "listed " << f.box->Count() << " of " << copies + 1;
    f.gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
}
