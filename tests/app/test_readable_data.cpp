// What the main window tells a person: names shown as they stand in every message,
// keys that do nothing saying why, the mute state on the gauge, and one channel count
// for the file label and the data view.
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "app/uBuildThread.h"
#include "appman/uOrvAppliMan.h"
#include "app/uVideoFrame.h"
#include "catalogue/uBloc.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uDataVue.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "common/TestUtil.h"
#include "controls/uGaugeVolume.h"
#include "controls/uLinkEdit.h"
#include "orvpack/uAudioMan.h"
#include "platform/uHive.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

const char* const kOddNames[] = {"<url>lien & co.mp4", "<color red><size 30>gros.mp4", "<b>gras</b> <br>.mp4",
                                 "<link retour>x</link>.mp4", "a < b > c.mp4"};

// A window of its own, with a catalogue of its own and no stored preferences.
struct TWindowRun {
    TWindowRun()
    {
        QFile::remove(dir.path() + "/Cinelune.ini");
        form = std::make_unique<Tmainform>();
        base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->gp->SetProgramFolder(dir.path() + "/");
        form->sw->SetArguments({});
        form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
        form->am->UrlOpener = [this](const QUrl&) { return opens; };
        form->resize(1196, 738);
        form->show();
        QCoreApplication::processEvents();
        EXPECT_TRUE(form->ChooseCatalogueFile(dir.path() + "/catalogue.db3"));
    }
    ~TWindowRun()
    {
        form->close();
        form.reset();
        base.reset();
    }
    bool Active()
    {
        form->activateWindow();
        return QTest::qWaitForWindowActive(form.get());
    }
    // Lists the files and waits until the list holds them all.
    bool List(const QStringList& files)
    {
        form->box->OpenFiles(files);
        return QTest::qWaitFor([&] { return form->box->WaitForIdle(0) && form->box->Count() == files.size(); }, 60000);
    }
    // A click on the block that shows the file.
    bool Select(const QString& file)
    {
        TFileBoxSource& v = form->box->View();
        int numero = -1;
        for (int i = 0; i < v.Count() && numero < 0; ++i) {
            TVideoFichier rec;
            if (v.Open(i, 1) && rec.ReadFromSource(v) && rec.Caption == file)
                numero = rec.Numero;
            v.Close();
        }
        for (TBloc* b : form->Bframe->Blocks())
            if (b->isVisible() && b->GetNumero() == numero) {
                QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
                return true;
            }
        return false;
    }

    QTemporaryDir dir;
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TBaseCommon> base;
    bool opens = false;  // whether the desktop has a program for a link
};

// A clip with one audio channel: AAC in MP4, whose header says 2 channels anyway.
QString MakeMonoClip(const QString& path)
{
    QProcess p;
    p.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25", "-f", "lavfi",
                       "-i", "sine=frequency=440:sample_rate=48000", "-t", "1", "-c:v", "libx264", "-preset",
                       "ultrafast", "-pix_fmt", "yuv420p", "-c:a", "aac", "-ac", "1", path});
    p.waitForFinished(120000);
    return p.exitCode() == 0 && QFileInfo(path).size() > 0 ? path : QString();
}

} // namespace

TEST(VideoFrame, NamesShowAsTheyStandInEveryMessageAndTheNotice)
{
    TVideoFrame frame;
    frame.resize(800, 600);
    frame.show();
    for (const char* n : kOddNames) {
        const QString name = QString::fromUtf8(n);
        SCOPED_TRACE(n);
        for (TVideoMessage m : {vmCannotRead, vmAudioOnly, vmLoading, vmNotFound, vmCannotPlay}) {
            frame.ShowMessage(m, name, "/media/moi/<b>DISQUE</b>/");
            const QString shown = frame.rxVue->PlainText();
            EXPECT_TRUE(shown.contains(name.toLower())) << int(m) << shown.toStdString();
            EXPECT_TRUE(frame.rxVue->Links().isEmpty()) << int(m);
            if (m == vmNotFound) {
                EXPECT_TRUE(shown.contains("le disque /media/moi/<b>DISQUE</b>/ est connecté"));
            }
        }
        frame.ShowExternalNotice(name);
        EXPECT_TRUE(frame.leExternalPreview->PlainText().startsWith("La vidéo " + name + "\r\n"));
        ASSERT_EQ(frame.leExternalPreview->Links().size(), 1);
        EXPECT_EQ(frame.leExternalPreview->Links().first().Target, "retour");
        // Labels show names as plain text, never as rich text.
        frame.SetPanels(name, name, name);
        EXPECT_EQ(frame.sbVideo->PanelText(0), name);
    }
    EXPECT_EQ(frame.labFileName->textFormat(), Qt::PlainText);
}

// A key whose action cannot do anything says why in the status bar.
TEST(MainWindow, KeysThatDoNothingSayWhy)
{
    TWindowRun run;
    Tmainform& w = *run.form;
    ASSERT_TRUE(run.Active());
    const QString missing = run.dir.path() + "/absent";
    const struct {
        const char* what;
        std::function<void()> prepare;
        QKeySequence key;
        QString said;
    } cases[] = {
        {"F7, no folder", [&] { w.box->PreferredFolder.clear(); }, QKeySequence(Qt::Key_F7),
         "Aucun dossier préféré : choisissez-le dans les options, onglet Dossiers"},
        {"F7, folder gone", [&] { w.box->PreferredFolder = missing + "/"; }, QKeySequence(Qt::Key_F7),
         "Dossier préféré introuvable : " + missing + "/"},
        {"F8, no playlist", [&] { w.box->PreferredPlayList.clear(); }, QKeySequence(Qt::Key_F8),
         "Aucune playlist préférée : choisissez-la avec Shift+CTRL+L"},
        {"F8, playlist gone", [&] { w.box->PreferredPlayList = missing + ".m3u"; }, QKeySequence(Qt::Key_F8),
         "Playlist préférée introuvable : " + missing + ".m3u"},
        {"Alt+F5 without a mail program", [] {}, QKeySequence(Qt::ALT | Qt::Key_F5),
         "Aucun programme de messagerie pour écrire à cinelune@orvalis.fr"},
        {"Alt+F6 without a browser", [] {}, QKeySequence(Qt::ALT | Qt::Key_F6),
         "Aucun navigateur pour ouvrir " + TMakerInfo::HomePage()},
        {"Ctrl+V, nothing to paste", [] { QGuiApplication::clipboard()->setText("pas un fichier"); },
         QKeySequence(Qt::CTRL | Qt::Key_V), "Rien à coller : le presse-papiers ne contient aucun fichier"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        w.SetMessageText("avant");
        c.prepare();
        QTest::keySequence(&w, c.key);
        EXPECT_TRUE(QTest::qWaitFor([&] { return w.MessageText() != "avant"; }, 5000));
        EXPECT_EQ(w.MessageText(), c.said);
        EXPECT_FALSE(w.box->Busy());
    }
    // With a program for links, nothing is said.
    run.opens = true;
    w.SetMessageText("avant");
    QTest::keySequence(&w, QKeySequence(Qt::ALT | Qt::Key_F6));
    EXPECT_EQ(w.MessageText(), "avant");
}

TEST(MainWindow, CtrlMShowsTheMuteStateOnTheGauge)
{
    TWindowRun run;
    Tmainform& w = *run.form;
    ASSERT_TRUE(run.Active());
    w.audman->SetVolume(5000);
    w.audman->caMute->SetChecked(false);
    ASSERT_EQ(w.GaugeVolume->Text(), "50%");
    QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_TRUE(w.audman->Muted());
    EXPECT_EQ(w.GaugeVolume->Text(), "Muet");
    EXPECT_EQ(w.GaugeVolume->Progress(), 5000);  // the volume that comes back
    QTest::keySequence(&w, QKeySequence(Qt::CTRL | Qt::Key_M));
    EXPECT_FALSE(w.audman->Muted());
    EXPECT_EQ(w.GaugeVolume->Text(), "50%");
}

// The file label and the data view give the same channel count: the stream's.
TEST(MainWindow, LabelAndDataViewAgreeOnTheChannels)
{
    ASSERT_TRUE(testutil::haveProgram("ffmpeg") && testutil::haveProgram("exiftool"));
    TWindowRun run;
    Tmainform& w = *run.form;
    w.audman->SetMuted(true);
    const QString clip = MakeMonoClip(run.dir.path() + "/<color red><size 30>mono & <url x>co.mp4");
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_TRUE(run.List({clip}));
    ASSERT_TRUE(run.Select(clip));
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.VideoFrame->labFileName->text().contains("mono"); }, 60000))
        << w.VideoFrame->labFileName->text().toStdString();
    const auto channels = [](const QString& plain) {
        for (const QString& line : plain.split("\r\n"))
            if (line.startsWith("  Audio Channels:   "))
                return line.mid(20);
        return QString("<none>");
    };
    EXPECT_EQ(channels(w.DataFrame->leLimitedExif->PlainText()), "1");
    EXPECT_EQ(channels(w.DataFrame->leFullExif->PlainText()), "1");
    EXPECT_EQ(w.CurrentRecord()->AudioChannels, 1);
    // The name shows as it stands in the data view, the status bar and the window title.
    EXPECT_TRUE(w.DataFrame->leLimitedExif->PlainText().startsWith("\r\n<color red><size 30>mono & <url x>co.mp4\r\n"));
    EXPECT_TRUE(w.DataFrame->leLimitedExif->Links().isEmpty());
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.MessageText() == clip; }, 60000)) << w.MessageText().toStdString();
}
