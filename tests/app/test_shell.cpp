// The main window as a user meets it: first start, preferences in both stores, side
// pages, layout switch, the run log, the options page's checks, bad stores.
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "actions/uSavePrefs.h"
#include "app/mainPlayer.h"
#include "catalogue/uExif.h"
#include "app/uAboutFrame.h"
#include "app/uBaseCommon.h"
#include "app/uMainActions.h"
#include "app/uMainPopupMenu.h"
#include "app/uMainStatusBar.h"
#include "app/uOptionsFrame.h"
#include "app/uOrvAppliMan.h"
#include "orvpack/uAudioMan.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "orvview/uplaque.h"
#include "scripting/uScriptForm.h"
#include "app/uSidePageWindow.h"
#include "app/uStoreGuard.h"
#include "app/uVideoFrame.h"
#include "catalogue/uDataVue.h"
#include "app/uFrench.h"
#include "app/uHardwareDecoders.h"
#include "orvpack/uDecoderBin.h"
#include "controls/uLinkEdit.h"
#include "controls/uWideDialogEdit.h"
#include "platform/uHive.h"
#include "common/TestEvents.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QGroupBox>
#include <QTabWidget>
#include <QLabel>
#include <QGuiApplication>
#include <QAbstractButton>
#include <QButtonGroup>
#include <QContextMenuEvent>
#include <QMenu>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QRegularExpression>
#include <gst/gst.h>
#include <optional>
#include <gtest/gtest.h>
#include <memory>

namespace {

// One run of the program: the window, then the data module, with the ini beside a
// temporary program folder and the catalogue inside it.
struct TRun {
    // Builds the window first, links it to a fresh data module, then points the preferences at the
    // temporary folder and gives the switch handler an empty argument list, so no switches are
    // applied. The three callbacks replace what a user would see: errors are collected in errors,
    // the save question is answered with atExit without a dialog, and URLs are recorded in opened
    // and reported as opened.
    explicit TRun(const QString& folder, TSavePreferences atExit = spNone)
    {
        form = std::make_unique<Tmainform>();
        base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->gp->SetProgramFolder(folder + "/");
        form->sw->SetArguments({});
        // The lambdas capture this, so a TRun must stay where it was built and outlive its window;
        // the destructor resets the window first for that reason.
        form->ShowError = [this](const QString&, const QString& text) { errors << text; };
        // Returning true means the question counts as answered; tests that must prove no question
        // is asked replace this with a lambda that fails.
        form->gp->AskMode = [atExit](TSavePreferences& m) { m = atExit; return true; };
        form->am->UrlOpener = [this](const QUrl& u) { opened << u; return true; };
    }
    // The window goes before the data module it was linked to, so it never holds a pointer to a
    // destroyed module.
    ~TRun()
    {
        form.reset();
        base.reset();
    }
    // processEvents lets the show and first layout events run before a test reads geometry or
    // visibility.
    void Show()
    {
        form->show();
        QCoreApplication::processEvents();
    }
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TBaseCommon> base;
    QStringList errors;
    QList<QUrl> opened;
};

// Clears every store a start can read: the ini in the program folder, the key tree in the hive and
// the default catalogue, so each test begins as a first start whatever earlier tests in this
// process left.
void RemoveStores(const QString& folder)
{
    QFile::remove(folder + "/Cinelune.ini");
    THive hive;
    hive.DeleteKeyTree(hive.Root(), "Software\\Orvalis");
    // An earlier test of this process may have listed files in the default catalogue.
    QFile::remove(TBaseCommon::DefaultCatalogueFile());
}

// Key clicks go to the active window; this returns false when activation does not happen within
// QTest's default wait, and callers assert on it.
bool ActivateWindow(QWidget& w)
{
    w.activateWindow();
    return QTest::qWaitForWindowActive(&w);
}

} // namespace

TEST(Shell, FirstStartIsCentredAtTheDesignSize)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    Tmainform& w = *run.form;
    // With no store present, no preference mode is known yet.
    EXPECT_EQ(w.gp->Mode(), spNone);
    EXPECT_EQ(w.size(), QSize(Tmainform::DesignWidth, Tmainform::DesignHeight));
    // The available area excludes panels and docks, and is what the centring is measured against.
    const QRect area = w.screen()->availableGeometry();
    // The stored rectangle is the centred one, its corner on the screen when the
    // window is larger; the platform may shift the shown window by its frame margin.
    const TRect r = w.am->raFormSave->Value();
    // Say the area starts at x 0 and is 1920 wide and the design width is 1000: Left is 0 + (1920
    // − 1000) / 2 = 460. On a narrower screen the difference is negative and max clamps it to 0,
    // leaving the corner at the area's left edge.
    EXPECT_EQ(r.Left, area.left() + std::max(0, (area.width() - Tmainform::DesignWidth) / 2));
    EXPECT_EQ(r.Top, area.top() + std::max(0, (area.height() - Tmainform::DesignHeight) / 2));
    EXPECT_TRUE(area.contains(w.frameGeometry().topLeft()));
    EXPECT_EQ(r.Right - r.Left, Tmainform::DesignWidth);
    EXPECT_EQ(r.Bottom - r.Top, Tmainform::DesignHeight);
    // The gap between client and frame origin is the decoration the platform may add; clamping at
    // zero covers platforms that report no frame, leaving an exact match as the only pass.
    const int margin = std::max(w.geometry().x() - w.frameGeometry().x(), 0);
    EXPECT_LE(std::abs(w.x() - r.Left), margin);
    EXPECT_LE(std::abs(w.y() - r.Top), std::max(w.geometry().y() - w.frameGeometry().y(), 0));
    // The minimum height includes the status bar's actual height, so it can only be checked after
    // the window is shown.
    EXPECT_EQ(w.minimumSize(), QSize(920, 580 + w.StatusBar->height() + 41 + 50));
    EXPECT_EQ(w.windowTitle(), "Cinelune 1.0.0 fr");
    // Empty catalogue: the counts read none of none.
    EXPECT_EQ(w.CountsText(), "Aucun fichier sélectionné sur 0");
    // Opening the default catalogue creates its file, which RemoveStores deleted beforehand.
    EXPECT_EQ(run.base->CatalogueFile(), TBaseCommon::DefaultCatalogueFile());
    EXPECT_TRUE(QFile::exists(TBaseCommon::DefaultCatalogueFile()));
}

TEST(Shell, PortableWritesTheIniAndTheNextStartReadsIt)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    {
        TRun run(dir.path(), spPortable);
        run.Show();
        // Two non-default values, so the ini can only contain them if the settings were really
        // written.
        run.form->al->caVideoRight->SetChecked(false);
        run.form->al->iaHWDecoder->SetValue(2);
        // close() returns true when the close is accepted; the save runs then with the mode
        // spPortable from AskMode, and leaving the block destroys the run before the file is read.
        EXPECT_TRUE(run.form->close());
    }
    QFile ini(dir.path() + "/Cinelune.ini");
    ASSERT_TRUE(ini.open(QIODevice::ReadOnly));
    const QByteArray bytes = ini.readAll();
    ASSERT_GE(bytes.size(), 2);
    // The first two bytes are the UTF-16 little-endian byte order mark, so the rest is decoded as
    // UTF-16 units; dividing by two drops an odd trailing byte.
    EXPECT_EQ(uchar(bytes[0]), 0xFF);
    EXPECT_EQ(uchar(bytes[1]), 0xFE);
    const QString text = QString::fromUtf16(reinterpret_cast<const char16_t*>(bytes.constData() + 2), (bytes.size() - 2) / 2);
    EXPECT_TRUE(text.contains("[mainform]")) << text.toStdString();
    EXPECT_TRUE(text.contains("VideoRight=False"));
    // The portable mode writes nothing into the hive.
    EXPECT_FALSE(THive().KeyExists("Software\\Orvalis\\Cinelune"));

    TRun again(dir.path());
    // From here on, any call to AskMode fails the test: the mode must come from the ini alone.
    again.form->gp->AskMode = [](TSavePreferences&) -> bool { ADD_FAILURE() << "a mode is known"; return false; };
    again.Show();
    EXPECT_EQ(again.form->gp->Mode(), spPortable);
    EXPECT_FALSE(again.form->al->caVideoRight->Checked());
    // VideoRight follows the loaded action state.
    EXPECT_FALSE(again.form->VideoRight());
    EXPECT_EQ(again.form->al->iaHWDecoder->Value(), 2);
    // The options page's radio groups show the loaded values: decoder button 2 and preference
    // button 1 for this portable store.
    EXPECT_TRUE(again.form->Options()->rgHWDecoderButtons->button(2)->isChecked());
    EXPECT_TRUE(again.form->Options()->rgPrefsButtons->button(1)->isChecked());
}

TEST(Shell, NormalWritesTheHive)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    {
        TRun run(dir.path(), spRegistre);
        run.Show();
        EXPECT_TRUE(run.form->close());
    }
    // The registry mode leaves no ini beside the program.
    EXPECT_FALSE(QFile::exists(dir.path() + "/Cinelune.ini"));
    THive hive;
    EXPECT_TRUE(hive.KeyExists("Software\\Orvalis\\Cinelune\\mainform"));
    EXPECT_TRUE(hive.KeyExists("Software\\Orvalis\\Cinelune\\mainform\\FormSave"));
    {
        TRun again(dir.path());
        again.Show();
        // The mode is read back from the hive alone, as no ini exists.
        EXPECT_EQ(again.form->gp->Mode(), spRegistre);
        again.form->gp->SetMode(spNone);  // leave no store behind for the other tests
    }
    // Run again after the test because the hive outlives the temporary folder and is shared by
    // every test of this process.
    RemoveStores(dir.path());
}

TEST(Shell, FunctionKeysSwitchTheSidePages)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    Tmainform& w = *run.form;
    ASSERT_TRUE(ActivateWindow(w));
    TOrvAppliMan& am = *w.am;

    // F11 opens the about page; the window must be active for the key to reach it.
    QTest::keyClick(&w, Qt::Key_F11);
    EXPECT_TRUE(am.caAbout->Checked());
    EXPECT_TRUE(am.AboutPanel()->isVisible());
    EXPECT_EQ(w.AboutFrame->labTitre->text(), "Cinelune 1.0.0 fr");
    EXPECT_TRUE(w.AboutFrame->leInfos->PlainText().contains("Le Programme Cinelune a été écrit par Orvalis"));

    QTest::keyClick(&w, Qt::Key_F10);  // the about page closes, the options page opens
    EXPECT_FALSE(am.caAbout->Checked());
    EXPECT_FALSE(am.AboutPanel()->isVisible());
    EXPECT_TRUE(am.caOptions->Checked());
    EXPECT_TRUE(am.OptionsPanel()->isVisible());
    // The panel centres its frame.
    const QRect panel = am.OptionsPanel()->rect();
    // Integer centring: for a panel 900 wide and a frame 700 wide, x is (900 − 700) / 2 = 100.
    EXPECT_EQ(w.Options()->x(), (panel.width() - w.Options()->width()) / 2);

    // Calls the link handler with the link's name, as a click on that link in the page text would.
    am.CustomLinkClick("closeOptions");  // "cliquez ici"
    EXPECT_FALSE(am.caOptions->Checked());
    EXPECT_FALSE(am.OptionsPanel()->isVisible());

    // F12 opens the script form as a separate window.
    QTest::keyClick(&w, Qt::Key_F12);
    EXPECT_TRUE(am.caScript->Checked());
    EXPECT_TRUE(am.ScriptForm()->isVisible());
    am.ScriptForm()->close();  // its close box unchecks the action
    EXPECT_FALSE(am.caScript->Checked());

    EXPECT_EQ(am.naQuit->Hint(), "Quitter Cinelune");
    EXPECT_EQ(am.naEMail->Hint(), "Envoyer un e-mail à Orvalis");
}

TEST(Shell, AltWSwapsTheLayoutAndThePanelTextsFollowTheirRoles)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    Tmainform& w = *run.form;
    ASSERT_TRUE(ActivateWindow(w));
    // The default layout puts the video on the right; the positions below depend on it.
    ASSERT_TRUE(w.VideoRight());
    w.SetCountsText("compte");
    w.SetMessageText("message");
    EXPECT_EQ(w.StatusBar->PanelText(0), "compte");
    // 324 is the 2-pixel margin, the 320-pixel data frame and another 2 pixels, matching the
    // mirrored position checked after the switch.
    EXPECT_EQ(w.DataFrame->x(), 2);
    EXPECT_EQ(w.VideoFrame->x(), 324);

    QTest::keyClick(&w, Qt::Key_W, Qt::AltModifier);
    EXPECT_FALSE(w.VideoRight());
    EXPECT_EQ(w.VideoFrame->x(), 2);
    EXPECT_EQ(w.DataFrame->x(), w.width() - 320 - 2);
    // The panels swap with the layout: the message moves to panel 0 and the counts to panel 1.
    EXPECT_EQ(w.StatusBar->PanelText(0), "message");
    EXPECT_EQ(w.StatusBar->PanelText(1), "compte");
    // Panel 0 spans all but the data column: for a window 1200 wide it is 1200 − 324 = 876.
    EXPECT_EQ(w.StatusBar->PanelWidth(0), w.width() - 324);
    // CountsText returns the counts whichever panel now shows them.
    EXPECT_EQ(w.CountsText(), "compte");

    QTest::keyClick(&w, Qt::Key_W, Qt::AltModifier);
    EXPECT_TRUE(w.VideoRight());
    EXPECT_EQ(w.VideoFrame->x(), 324);
    EXPECT_EQ(w.StatusBar->PanelText(0), "compte");
    EXPECT_EQ(w.StatusBar->PanelText(1), "message");
}

TEST(Shell, TheRunLogEndsWithItsEndLine)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    {
        // The log is written even when the preferences are not saved.
        TRun run(dir.path(), spNone);
        run.Show();
        EXPECT_TRUE(run.form->close());
    }
    QFile log(Tmainform::RunLogFile());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly | QIODevice::Text));
    // SkipEmptyParts drops blank lines, so the checks count only written lines; six covers the
    // opening lines, the end line and at least one line between.
    const QStringList lines = QString::fromUtf8(log.readAll()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 6);
    EXPECT_EQ(lines[0], TRunLog::Separator);
    EXPECT_EQ(lines[1], "*** Fichier Log pour Cinelune ***");
    EXPECT_TRUE(lines[2].startsWith("Commencé le "));
    // The end line is written at close, after everything else, so it must come last.
    EXPECT_TRUE(lines.last().startsWith("Terminé le ")) << lines.last().toStdString();
    EXPECT_TRUE(lines.last().contains(" à "));
}

TEST(Shell, OptionsPageRefusesBadFilesAndKeepsWhatWasThere)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    Tmainform& w = *run.form;
    // The catalogue chosen at start; every refusal below must leave it in place.
    const QString before = run.base->CatalogueFile();
    ASSERT_FALSE(before.isEmpty());

    QFile junk(dir.path() + "/notes.db3");
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    // 4096 bytes that form no catalogue, under a name with the catalogue's extension.
    junk.write(QByteArray(4096, 'x'));
    junk.close();
    // A refusal reports exactly one error and leaves the catalogue file, its open connection and
    // the options page's file field on the previous file.
    EXPECT_FALSE(w.ChooseCatalogueFile(junk.fileName()));
    ASSERT_EQ(run.errors.size(), 1);
    EXPECT_TRUE(run.errors[0].contains("Impossible d'utiliser")) << run.errors[0].toStdString();
    EXPECT_EQ(run.base->CatalogueFile(), before);
    EXPECT_NE(run.base->Connection(), nullptr);
    EXPECT_EQ(w.Options()->feBase->FileName(), before);

    // A good new file is taken.
    EXPECT_TRUE(w.ChooseCatalogueFile(dir.path() + "/autre/Cinelune.db3"));
    EXPECT_EQ(run.base->CatalogueFile(), dir.path() + "/autre/Cinelune.db3");

    // ExifTool must be a program.
    const QString exifBefore = w.al->waFichierExifTool->Value();
    // A plain data file is refused as the tool, adding a second error and keeping the previous
    // setting.
    EXPECT_FALSE(w.ChooseExifTool(junk.fileName()));
    EXPECT_EQ(run.errors.size(), 2);
    EXPECT_EQ(w.al->waFichierExifTool->Value(), exifBefore);
    // A folder is refused as well.
    EXPECT_FALSE(w.ChooseExifTool(dir.path()));
    // An executable file is accepted and stored as the setting.
    EXPECT_TRUE(w.ChooseExifTool("/bin/sh"));
    EXPECT_EQ(w.al->waFichierExifTool->Value(), "/bin/sh");
    // The listing runs the chosen program; an empty setting goes back to the one on PATH.
    EXPECT_EQ(ExifToolPath(), "/bin/sh");
    w.al->waFichierExifTool->SetValue(QString());
    EXPECT_EQ(ExifToolPath(), DefaultExifToolPath());
}

TEST(Shell, AcceptedExtensionsAreASetting)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    Tmainform& w = *run.form;
    EXPECT_EQ(w.al->waExtensions->Value(),
              ".mp4;.m4v;.mov;.mkv;.webm;.avi;.mts;.m2ts;.ts;.mpg;.mpeg;.vob;.dv;.3gp;.flv;.wmv;.ogv;.lrf");
    for (const char* ext : {".mp4", ".lrf", ".mkv", ".mov", ".avi", ".mts", ".m2ts", ".webm", ".3gp", ".dv"})
        EXPECT_TRUE(w.AcceptsExtension(ext)) << ext;
    EXPECT_FALSE(w.AcceptsExtension(".txt"));
    // Mimics a user edit: setText emits no editingFinished in Qt, so the field is marked modified
    // and the signal is emitted by hand.
    w.Options()->edExtensions->setText("mkv, .MOV;.webm");
    w.Options()->edExtensions->setModified(true);
    emit w.Options()->edExtensions->editingFinished();
    // The edit is normalised: the missing dot is added, case is lowered, commas and semicolons
    // both separate, and spaces are dropped.
    EXPECT_EQ(w.al->waExtensions->Value(), ".mkv;.mov;.webm");
    EXPECT_TRUE(w.AcceptsExtension(".mov"));
    // The setting replaces the list rather than adding to it, so .mp4 is no longer accepted.
    EXPECT_FALSE(w.AcceptsExtension(".mp4"));
}

TEST(Shell, CorruptStoresAreSetAsideAndTheWindowStarts)
{
    struct Case {
        const char* name;
        bool hive;  // else the ini file
        // The mode the exit question answers with in this case.
        TSavePreferences chosen;
    } cases[] = {{"hive", true, spRegistre}, {"ini", false, spPortable}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        RemoveStores(dir.path());
        const QString iniFile = dir.path() + "/Cinelune.ini";
        if (c.hive) {
            // The hive's own file is replaced by 8192 filler bytes so the hive cannot be read.
            const QString hiveFile = THive::DefaultFileName();
            QFile::remove(hiveFile);
            QDir().mkpath(QFileInfo(hiveFile).absolutePath());
            QFile bad(hiveFile);
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            bad.write(QByteArray(8192, '\x5a'));
        } else {
            QFile bad(iniFile);
            ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
            // The explicit length of 10 is needed because the bytes hold NULs that would end a C
            // string early.
            bad.write(QByteArray("\xff\xfe[\x00m\x00\x01\x00\x00\xd8", 10));
        }
        {
            TRun run(dir.path(), c.chosen);
            run.Show();
            EXPECT_TRUE(run.form->isVisible());
            // An unreadable store gives no known mode and the default settings, and the window
            // still starts.
            EXPECT_EQ(run.form->gp->Mode(), spNone);
            EXPECT_TRUE(run.form->al->caVideoRight->Checked());  // defaults
            // Closing with the chosen mode writes a fresh store in place of the bad one.
            EXPECT_TRUE(run.form->close());
        }
        if (c.hive) {
            THive hive;
            // The hive is readable again and holds the window's key.
            EXPECT_TRUE(hive.IsReadable());
            EXPECT_TRUE(hive.KeyExists("Software\\Orvalis\\Cinelune\\mainform"));
        } else {
            // The bad ini is kept aside under the .corrompu suffix, and the new one is readable,
            // so the next start finds the portable mode.
            EXPECT_TRUE(QFile::exists(iniFile + ".corrompu"));
            EXPECT_TRUE(IniFileLooksSound(iniFile));
            TRun again(dir.path());
            again.Show();
            EXPECT_EQ(again.form->gp->Mode(), spPortable);
        }
        RemoveStores(dir.path());
    }
}

TEST(Shell, ExitDialogShowsItsMarkup)
{
    QTemporaryDir dir;
    TRun run(dir.path());
    // The markup widget does not exist until the dialog is first asked for.
    EXPECT_EQ(run.form->SavePrefsMarkup, nullptr);  // made at the first close, not at the start
    // SavePrefsForm builds the dialog and its markup on this first call.
    TSavePrefsForm* dlg = run.form->gp->SavePrefsForm();
    TLinkEdit* text = run.form->SavePrefsMarkup;
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->parentWidget(), dlg);
    EXPECT_TRUE(text->PlainText().contains("Voulez-vous enregistrer vos préférences"));
    // The text is rendered, so no tag shows in the plain text.
    EXPECT_FALSE(text->toPlainText().contains("<i>"));
    const QString plain = text->toPlainText();
    QTextCursor c(text->document());
    // QTextCursor::charFormat gives the format of the character before the cursor, hence the + 1
    // to land inside the word.
    c.setPosition(plain.indexOf("Voulez") + 1);
    EXPECT_TRUE(c.charFormat().fontItalic());
    c.setPosition(plain.indexOf("soit pour les enregistrer dans le registre") + 1);
    EXPECT_FALSE(c.charFormat().fontItalic());
    // All three choice buttons carry an icon.
    for (QPushButton* b : {dlg->NormalBtn, dlg->PortableBtn, dlg->AucunBtn})
        EXPECT_FALSE(b->icon().isNull()) << b->objectName().toStdString();
}

TEST(Shell, MailComposingEncodesEveryField)
{
    // Every field is percent-encoded: spaces become %20, é its UTF-8 bytes %C3%A9, and & and ?
    // become %26 and %3F so they cannot be read as query separators.
    const QUrl url = ComposeMailUrl("cinelune@orvalis.fr", "A propos de Cinelune 1.0.0 fr", "été & co?");
    EXPECT_EQ(url.toEncoded(),
              "mailto:cinelune@orvalis.fr?subject=A%20propos%20de%20Cinelune%201.0.0%20fr&body=%C3%A9t%C3%A9%20%26%20co%3F");
    QTemporaryDir dir;
    TRun run(dir.path());
    // The action goes through UrlOpener, so the URL is recorded instead of opening a mail program.
    run.form->am->naEMail->Execute();
    ASSERT_EQ(run.opened.size(), 1);
    EXPECT_TRUE(run.opened[0].toEncoded().startsWith("mailto:"));
    EXPECT_TRUE(run.opened[0].toEncoded().contains("subject=A%20propos%20de%20Cinelune"));
}

TEST(Switches, AnEmptyNameWithAValueReachesTheDefaultAction)
{
    TOrvActionList list;
    auto* text = new TWidestringAction("waTexte", &list);
    text->Switch = "texte";
    auto* other = new TWidestringAction("waAutre", &list);
    other->Switch = "autre";
    TOrvSwitch sw;
    sw.AddActions(&list);
    // Arguments that name no known switch, or no switch at all, go to this action.
    sw.DefaultAction = text;
    struct Case {
        const char* arg;
        TWidestringAction* action;
        const char* value;
    } cases[] = {
        {"/=valeur", text, "valeur"},
        {"/autre=x=y", other, "x=y"},
        {"/AUTRE", other, ""},
        {"sans-signe.mp4", text, "sans-signe.mp4"},
        {"/inconnu=z", text, "z"},
    };
    for (const Case& c : cases) {
        // Reset before each case so each check proves that case's own write.
        text->SetValue("?");
        other->SetValue("?");
        sw.SetArguments({c.arg});
        sw.ProcessCommandLine();
        EXPECT_EQ(c.action->Value(), c.value) << c.arg;
    }
}

TEST(Switches, LaterActivationsCallOnActivateOnly)
{
    TOrvActionList list;
    auto* text = new TWidestringAction("waTexte", &list);
    text->Switch = "texte";
    TOrvSwitch sw;
    sw.AddActions(&list);
    int activations = 0;
    sw.OnActivate = [&](QObject*) { ++activations; };
    sw.SetArguments({"/texte=un"});
    // The first activation applies the command line and calls OnActivate.
    sw.Activate();
    EXPECT_EQ(activations, 1);
    EXPECT_EQ(text->Value(), "un");
    text->SetValue("deux");
    // Had the command line run again, "un" would overwrite "deux".
    sw.Activate();  // the command line runs once
    EXPECT_EQ(text->Value(), "deux");
}

TEST(Program, HelpAndVersionPrintAndExit)
{
    // The built program's path comes from the build as a macro; the test stops if the file is
    // missing.
    const QString exe = QStringLiteral(CINELUNE_EXE);
    ASSERT_TRUE(QFile::exists(exe)) << exe.toStdString();
    for (const char* option : {"--help", "--version"}) {
        QProcess p;
        p.start(exe, {option});
        // Waits up to 20 seconds; a program that opened its window instead of exiting would fail
        // here.
        ASSERT_TRUE(p.waitForFinished(20000));
        EXPECT_EQ(p.exitCode(), 0);
        const QString out = QString::fromUtf8(p.readAllStandardOutput());
        if (QByteArray(option) == "--help")
            EXPECT_TRUE(out.contains("Usage : cinelune")) << out.toStdString();
        else
            EXPECT_EQ(out.trimmed(), "Cinelune 1.0.0 fr");
    }
}

TEST(Program, SpeaksFrenchAndNamesItself)
{
    // Installs the French translations of Qt's own texts, such as the Cancel of the platform
    // dialogs.
    ASSERT_TRUE(InstallQtFrench(*QCoreApplication::instance()));
    EXPECT_EQ(QCoreApplication::translate("QPlatformTheme", "Cancel"), "Annuler");
    SetProgramIdentity();
    EXPECT_EQ(QCoreApplication::applicationName(), "Cinelune");
    EXPECT_EQ(QCoreApplication::organizationName(), "Orvalis");
    EXPECT_EQ(QGuiApplication::desktopFileName(), "cinelune");
    EXPECT_FALSE(QGuiApplication::windowIcon().isNull());
    // A 32-pixel pixmap checks that the icon yields a real image at that size.
    EXPECT_FALSE(QGuiApplication::windowIcon().pixmap(32, 32).isNull());
}

TEST(Shell, CompatibilityValueLivesAsLongAsTheWindow)
{
    const QString key = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers";
    // Opens a new hive on each call so each read sees the current stored values.
    auto names = [&] {
        THive hive;
        QStringList list;
        hive.ValueNames(hive.OpenKey(key), list);
        return list;
    };
    QTemporaryDir dir;
    RemoveStores(dir.path());
    {
        TRun run(dir.path());
        // Counts calls to OnFirstPainted; the repaint below must not add a second call.
        int firstPainted = 0;  // main starts GStreamer there
        run.form->OnFirstPainted = [&] { ++firstPainted; };
        run.Show();
        // Written once the window is painted, off the start-up path.
        testutil::WaitFor([&] { return names().contains(QCoreApplication::applicationFilePath()); });
        EXPECT_TRUE(names().contains(QCoreApplication::applicationFilePath()));
        EXPECT_FALSE(run.form->windowIcon().isNull());  // given at the same moment
        // A second paint must not call OnFirstPainted again.
        run.form->repaint();
        QCoreApplication::processEvents();
        EXPECT_EQ(firstPainted, 1);
    }
    // Destroying the window removes the value.
    EXPECT_FALSE(names().contains(QCoreApplication::applicationFilePath()));
}

namespace {
// Global because a Qt message handler is a plain function pointer and cannot capture.
int g_appLines = 0;
// Counts only messages of the cinelune.app category; qstrcmp also accepts a null category.
void CountAppLines(QtMsgType, const QMessageLogContext& context, const QString&)
{
    if (qstrcmp(context.category, "cinelune.app") == 0)
        ++g_appLines;
}
} // namespace

TEST(Shell, AMissingHardwareFamilyFallsBackWithOneLine)
{
    for (int choice = 0; choice <= 5; ++choice) {
        g_appLines = 0;
        // The counting handler is installed only around the call and the previous one put back, so
        // other output is not counted.
        const QtMessageHandler previous = qInstallMessageHandler(CountAppLines);
        const bool missing = ReportMissingHardwareFamily(choice);
        qInstallMessageHandler(previous);
        // A choice is reported missing exactly when its family is not installed, with a single log
        // line then.
        EXPECT_EQ(missing, !HardwareFamilyInstalled(choice)) << choice;
        EXPECT_EQ(g_appLines, missing ? 1 : 0) << choice;
        if (choice == 0 || choice == 5) {
            EXPECT_FALSE(missing) << "software choices never fall back";
        }
    }
}

namespace {

using testutil::RightClick;

// Chooses an item of an open menu with the mouse.
void Choose(QMenu* menu, QAction* item)
{
    // A failed ASSERT here ends only this helper; the calling test goes on. The click lands at the
    // centre of the item's own rectangle.
    ASSERT_TRUE(menu->isVisible());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

} // namespace

TEST(Shell, PopUpMenuHoldsThePlayerActions)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    Tmainform& w = *run.form;
    ASSERT_NE(w.PopupMenu, nullptr);
    QList<QAction*> items;
    QStringList captions;
    int separators = 0;
    // Separators are counted apart so the list compares only real items.
    for (QAction* a : w.PopupMenu->actions()) {
        if (a->isSeparator()) {
            ++separators;
            continue;
        }
        items << a;
        captions << a->text();
    }
    const QList<QAction*> expected{w.navman->caPlay,           w.audman->caMute,          w.vidman->caFullscreen,
                                   w.vidman->caExternalPreview, w.vidman->caKeepAspectRatio, w.vidman->caFlipVertical,
                                   w.vidman->caFlipHorizontal,  w.vidman->caInsertTextOn,  w.am->caOptions,
                                   w.am->caHelp,                w.am->caAbout,             w.am->naQuit};
    EXPECT_EQ(items, expected);
    // Twelve items in three groups split by three separators.
    EXPECT_EQ(separators, 3);
    EXPECT_EQ(captions, QStringList({"Play", "Couper le Son", "Plein écran", "Ouvrir l'écran séparé",
                                     "Ajuster l'Aspect Ratio", "Flip Vertical", "Flip Horizontal",
                                     "Désactiver l'incrustation", "Options", "Aide", "A Propos...", "Quitter"}));
    // A check item's caption follows its state.
    w.vidman->caInsertTextOn->SetChecked(false);
    EXPECT_EQ(w.vidman->caInsertTextOn->text(), "Activer l'incrustation");
}

TEST(Shell, PopUpMenuOpensOnTheWindowThePlateAndTheSeparateWindowAndRunsTheChosenAction)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    Tmainform& w = *run.form;
    ASSERT_TRUE(ActivateWindow(w));
    TMainPopupMenu* menu = w.PopupMenu;

    // On the embedded picture: the options page opens.
    RightClick(w.VideoFrame->PanelVideo);
    // The menu opens through queued events, so QTRY_VERIFY polls until it shows.
    QTRY_VERIFY(menu->isVisible());
    Choose(menu, w.am->caOptions);
    QTRY_VERIFY(!menu->isVisible());
    EXPECT_TRUE(w.am->caOptions->Checked());
    EXPECT_TRUE(w.am->OptionsPanel()->isVisible());
    // Closes the options page so the next right click starts from the plain window.
    w.am->caOptions->SetChecked(false);

    // Full screen, and back from the plate's own menu.
    RightClick(w.VideoFrame->PanelVideo);
    QTRY_VERIFY(menu->isVisible());
    Choose(menu, w.vidman->caFullscreen);
    QTRY_VERIFY(!menu->isVisible());
    ASSERT_TRUE(w.vidman->caFullscreen->Checked());
    ASSERT_TRUE(w.vidman->Plate()->isVisible());
    // The full-screen plate has its own area that opens the same menu.
    RightClick(w.vidman->Plate()->PanelQuit);
    QTRY_VERIFY(menu->isVisible());
    // The caption shows the way back while full screen is on.
    EXPECT_EQ(w.vidman->caFullscreen->text(), "Quitter le Plein écran");
    Choose(menu, w.vidman->caFullscreen);
    QTRY_VERIFY(!menu->isVisible());
    EXPECT_FALSE(w.vidman->caFullscreen->Checked());
    EXPECT_FALSE(w.vidman->Plate()->isVisible());

    // The separate window, closed from its own menu.
    RightClick(w.VideoFrame->PanelVideo);
    QTRY_VERIFY(menu->isVisible());
    Choose(menu, w.vidman->caExternalPreview);
    QTRY_VERIFY(!menu->isVisible());
    ASSERT_TRUE(w.vidman->PreviewForm()->isVisible());
    RightClick(w.vidman->PreviewForm()->PanelVideoExterne);
    QTRY_VERIFY(menu->isVisible());
    Choose(menu, w.vidman->caExternalPreview);
    QTRY_VERIFY(!menu->isVisible());
    EXPECT_FALSE(w.vidman->caExternalPreview->Checked());
    EXPECT_FALSE(w.vidman->PreviewForm()->isVisible());

    // "Quitter" closes the window.
    RightClick(w.StatusBar);
    QTRY_VERIFY(menu->isVisible());
    Choose(menu, w.am->naQuit);
    // Quitting hides the window; QTRY_VERIFY waits for the close to run.
    QTRY_VERIFY(!w.isVisible());
}

namespace {

// A decoder of a hardware family as a plugin registers it when it finds its device:
// only its name and class matter to the choice of a family.
struct TStandInDecoder {
    // GObject subclassing needs the parent instance as the first member, and the parent class
    // struct likewise.
    GstElement parent;
};
struct TStandInDecoderClass {
    GstElementClass parent_class;
};
// G_DEFINE_TYPE generates t_stand_in_decoder_get_type and needs the class_init and init functions
// defined below under these names.
G_DEFINE_TYPE(TStandInDecoder, t_stand_in_decoder, GST_TYPE_ELEMENT)
void t_stand_in_decoder_class_init(TStandInDecoderClass* klass)
{
    // The class string is the metadata a family check can read, alongside the element's registered
    // name.
    gst_element_class_set_static_metadata(GST_ELEMENT_CLASS(klass), "Stand-in decoder", "Codec/Decoder/Video/Hardware",
                                          "A decoder of a hardware family", "Cinelune");
}
// The element holds no state, so its instance init does nothing.
void t_stand_in_decoder_init(TStandInDecoder*) {}

// What gst-inspect-1.0 says of a plugin: absent, or the names of its features.
std::optional<QStringList> InspectPlugin(const QString& plugin)
{
    // gst-inspect-1.0 is waited for without a time limit; an output without Plugin Details or a
    // non-zero exit means the plugin is absent.
    QProcess p;
    p.start("gst-inspect-1.0", {plugin});
    EXPECT_TRUE(p.waitForFinished(-1));
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    if (p.exitCode() != 0 || !out.contains("Plugin Details"))
        return std::nullopt;
    // Its features are listed after the details, one "  name: description" a line.
    QStringList features;
    static const QRegularExpression row(R"(^  (\w+): )");
    // Only the text after the first blank line is scanned; a line "  xyzdec: text" yields xyzdec,
    // while "  xyzenc: text" is dropped because only names ending in dec are decoders.
    for (const QString& line : out.mid(out.indexOf("\n\n")).split('\n'))
        if (const QRegularExpressionMatch m = row.match(line); m.hasMatch() && m.captured(1).endsWith("dec"))
            features << m.captured(1);
    return features;
}

} // namespace

TEST(Shell, TheHardwareTabOffersTheLinuxFamiliesGreyedWithTheirReason)
{
    QTemporaryDir dir;
    RemoveStores(dir.path());
    TRun run(dir.path());
    run.Show();
    TOptionsFrame* o = run.form->Options();
    QStringList captions;
    for (QAbstractButton* b : o->rgHWDecoderButtons->buttons())
        captions << b->text();
    EXPECT_EQ(captions, (QStringList{"Aucun", "VA-API", "NVIDIA NVDEC", "Intel QuickSync", "V4L2 stateless"}));

    // Each family is usable when gst-inspect-1.0 shows one of its decoders; greyed with
    // the plugin's state otherwise.
    struct Family {
        int value;
        QStringList plugins;
    } const families[] = {{0, {}}, {3, {"va", "vaapi"}}, {1, {"nvcodec"}}, {2, {"qsv", "msdk"}}, {6, {"v4l2codecs"}}};
    for (const Family& f : families) {
        SCOPED_TRACE(f.value);
        bool anyPlugin = false, anyDecoder = false;
        for (const QString& plugin : f.plugins)
            if (const auto features = InspectPlugin(plugin)) {
                anyPlugin = true;
                anyDecoder |= !features->isEmpty();
            }
        QAbstractButton* b = o->rgHWDecoderButtons->button(f.value);
        ASSERT_NE(b, nullptr);
        // A family is usable when it needs no plugin or any of its plugins lists a decoder.
        const bool usable = f.plugins.isEmpty() || anyDecoder;
        EXPECT_EQ(b->isEnabled(), usable);
        const QString reason = o->HWDecoderReason(f.value);
        EXPECT_EQ(b->toolTip(), reason);
        // The reason is empty when usable, and otherwise tells apart a plugin present without a
        // decoder from no plugin installed.
        if (usable)
            EXPECT_TRUE(reason.isEmpty()) << reason.toStdString();
        else if (anyPlugin)
            EXPECT_TRUE(reason.contains("ne trouve aucun décodeur matériel")) << reason.toStdString();
        else
            EXPECT_TRUE(reason.contains("n'est pas installé")) << reason.toStdString();
    }

    // Older stored values show as their family; a click stores the button's value.
    for (auto [stored, shown] : {std::pair{4, 3}, {5, 0}, {2, 2}, {0, 0}}) {
        run.form->al->iaHWDecoder->SetValue(stored);
        EXPECT_TRUE(o->rgHWDecoderButtons->button(shown)->isChecked()) << stored;
        EXPECT_EQ(run.form->al->iaHWDecoder->Value(), stored);
    }

    // A V4L2 stateless decoder appears: its choice can be taken.
    const bool hadOne = HardwareFamilyInstalled(6);
    if (!hadOne) {
        // A null plugin registers the element inside this process only, under a name of the
        // stateless family.
        ASSERT_TRUE(gst_element_register(nullptr, "v4l2slh264dec", GST_RANK_NONE, t_stand_in_decoder_get_type()));
    }
    // Rescans the registry so the new element enables the button and clears its reason.
    o->RefreshHWDecoders();
    QAbstractButton* v4l2 = o->rgHWDecoderButtons->button(6);
    EXPECT_TRUE(v4l2->isEnabled());
    EXPECT_TRUE(o->HWDecoderReason(6).isEmpty());
    // The tab holding the group is made current and the frame shown so the click reaches a visible
    // button.
    o->pc->setCurrentWidget(o->rgHWDecoder->parentWidget());
    o->show();
    // Clicks near the left edge, where the radio indicator sits.
    QTest::mouseClick(v4l2, Qt::LeftButton, {}, QPoint(4, v4l2->height() / 2));
    EXPECT_EQ(run.form->al->iaHWDecoder->Value(), 6);
    EXPECT_TRUE(InHWAccelFamily("v4l2slh264dec", 6));
    // The stateless and stateful drivers are told apart by name.
    EXPECT_FALSE(InHWAccelFamily("v4l2h264dec", 6));  // the stateful driver is another family
}
