// The script page in the program: F12 shows it, its buttons carry the application
// manager's actions, and a macro recorded across windows replays the full screen.
#include "actions/uOrvActionList.h"
#include "actions/uPreferences.h"
#include "actions/uScriptAction.h"
#include "app/mainPlayer.h"
#include "app/uOrvAppliMan.h"
#include "orvview/uVideoMan.h"
#include "scripting/uFichierMan.h"
#include "scripting/uOrvScript.h"
#include "scripting/uScriptForm.h"
#include "controls/uOrvControls.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QUrl>
#include <memory>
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
    // The recording is not kept.
    page->ficman_script->Dialogs.AskSave = [](const QString&, const QString&) { return TSaveAnswer::Discard; };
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

namespace {

// The modified text on the page: an opened file typed into, a recorded macro (a new
// document), or a text typed after its file was closed.
enum class Doc { Opened, Macro, Closed };
// What would replace or drop it.
enum class Path { Nouveau, Ouvrir, Recent, Drop, F3, Fermer, Quit };
// The answer to the question, and what becomes of the save it asks for.
enum class Answer { Save, Discard, Cancel, SaveFails, SaveDialogCancelled };

QString Read(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QStringLiteral("<none>");
}

void Write(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// The user at the page's dialogs.
struct User {
    TSaveAnswer answer = TSaveAnswer::Discard;
    QStringList asked, errors;
    // What each save dialog is given, in turn; an empty name (or none left) cancels it.
    QStringList saveTargets;
    int saveDialogs = 0;
    QString openTarget;

    void Attend(TFichierMan& man)
    {
        man.Dialogs.AskSave = [this](const QString& a, const QString& b) {
            asked << a + "|" + b;
            return answer;
        };
        man.Dialogs.ShowError = [this](const QString& a, const QString& b) { errors << a + "|" + b; };
        man.Dialogs.AskYesNo = [](const QString&, const QString&) { return true; };
        man.Dialogs.SaveFile = [this](const QString&, const QString&, const QString&, QString& name) {
            ++saveDialogs;
            name = saveTargets.isEmpty() ? QString() : saveTargets.takeFirst();
            return !name.isEmpty();
        };
        man.Dialogs.OpenFile = [this](const QString&, const QString&, const QString&, QString& name) {
            name = openTarget;
            return true;
        };
    }
};

void DropFile(QWidget* target, const QString& file)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(file)});
    QDragEnterEvent enter(QPoint(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    ASSERT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(20, 20), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
}

// The program with its script page shown and active.
struct Program {
    QTemporaryDir home;
    Tmainform w;
    TScriptForm* page = nullptr;
    Program()
    {
        w.gp->SetProgramFolder(home.path() + "/");
        w.gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
        w.show();
        page = w.am->ScriptForm();
    }
};

} // namespace

// Every way the page's modified text could be replaced or dropped asks first; cancel
// leaves everything as it was, a failed save says why and keeps the text, and a saved
// or given-up text makes way.
TEST(ScriptPage, AModifiedTextIsNeverLostUnasked)
{
    const QString question = "Voulez-vous sauver le fichier ouvert ?|Sinon, toutes les modifications seront perdues";
    TOrvActionList actions;
    auto* beep = new TNopeAction("naBeep", &actions);
    beep->ScriptName = "Beep";
    std::unique_ptr<Program> shared;

    for (Doc doc : {Doc::Opened, Doc::Macro, Doc::Closed})
        for (Path path : {Path::Nouveau, Path::Ouvrir, Path::Recent, Path::Drop, Path::F3, Path::Fermer, Path::Quit})
            for (Answer answer : {Answer::Save, Answer::Discard, Answer::Cancel, Answer::SaveFails,
                                  Answer::SaveDialogCancelled}) {
                // An opened file is saved without a dialog.
                if (doc == Doc::Opened && answer == Answer::SaveDialogCancelled)
                    continue;
                SCOPED_TRACE(testing::Message() << "document " << int(doc) << ", path " << int(path) << ", answer "
                                                << int(answer));
                // Quitting ends its program; the other paths share one.
                std::unique_ptr<Program> own;
                if (path == Path::Quit)
                    own = std::make_unique<Program>();
                else if (!shared)
                    shared = std::make_unique<Program>();
                Program& program = own ? *own : *shared;
                TScriptForm* page = program.page;
                TFichierMan& man = *page->ficman_script;
                User user;
                user.Attend(man);

                QTemporaryDir dir;
                const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt"), saved = dir.filePath("saved.txt"),
                              kept = dir.filePath("kept.txt");
                Write(a, "text of a");
                Write(b, "text of b");
                user.openTarget = b;

                // The document, from a clean page: the recent list holds a, then b.
                program.w.am->caScript->SetChecked(true);
                ASSERT_TRUE(Activate(*page));
                if (page->Recording())
                    page->StopRecording();
                man.OpenFile(b);
                man.OpenFile(a);
                switch (doc) {
                case Doc::Opened:
                    QTest::keyClicks(page->Editor, "mine ");
                    break;
                case Doc::Macro:
                    QTest::keyClick(page, Qt::Key_F3);
                    beep->Apply();
                    QTest::keyClick(page, Qt::Key_F4);
                    break;
                case Doc::Closed:
                    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
                    ASSERT_EQ(man.State(), TFichierState::None);
                    QTest::keyClicks(page->Editor, "mine ");
                    break;
                }
                ASSERT_TRUE(man.Modified());
                ASSERT_TRUE(user.asked.isEmpty());
                const QString text = page->EditorText(), file = man.CurrentFile();
                const TFichierState state = man.State();

                user.answer = answer == Answer::Discard  ? TSaveAnswer::Discard
                              : answer == Answer::Cancel ? TSaveAnswer::Cancel
                                                         : TSaveAnswer::Save;
                if (answer == Answer::SaveFails && doc == Doc::Opened) {
                    // The file's name is now a folder's.
                    ASSERT_TRUE(QFile::remove(a));
                    ASSERT_TRUE(QDir().mkdir(a));
                }
                if (doc != Doc::Opened)
                    user.saveTargets << (answer == Answer::Save        ? saved
                                         : answer == Answer::SaveFails ? "/proc/cinelune-script.txt"
                                                                       : QString());

                bool quit = false;
                switch (path) {
                case Path::Nouveau:
                    QTest::keyClick(page, Qt::Key_N, Qt::ControlModifier);
                    break;
                case Path::Ouvrir:
                    QTest::keyClick(page, Qt::Key_O, Qt::ControlModifier);
                    break;
                case Path::Recent:
                    ASSERT_EQ(man.waRecentFilename2->Value(), b);
                    man.naRecent2->trigger();
                    break;
                case Path::Drop:
                    DropFile(page->Editor->viewport(), b);
                    break;
                case Path::F3:
                    QTest::keyClick(page, Qt::Key_F3);
                    break;
                case Path::Fermer:
                    QTest::keyClick(page, Qt::Key_F, Qt::ControlModifier);
                    break;
                case Path::Quit:
                    // The page was closed before the program is.
                    page->close();
                    ASSERT_FALSE(page->isVisible());
                    quit = program.w.close();
                    break;
                }
                // A drop is answered once it is over.
                ASSERT_TRUE(QTest::qWaitFor([&] { return !user.asked.isEmpty(); }));
                EXPECT_EQ(user.asked, QStringList{question});

                const bool keeps = answer == Answer::Cancel || answer == Answer::SaveFails
                                   || answer == Answer::SaveDialogCancelled;
                // What is on disk.
                const QString savedTo = doc == Doc::Opened ? a : saved;
                EXPECT_EQ(Read(savedTo), answer == Answer::Save ? text
                                         : doc == Doc::Opened && answer != Answer::SaveFails ? "text of a"
                                                                                             : "<none>");
                EXPECT_EQ(Read(b), "text of b");
                if (answer == Answer::SaveFails) {
                    // Why, in a message and in the status bar.
                    ASSERT_EQ(user.errors.size(), 1);
                    EXPECT_TRUE(user.errors[0].startsWith("Le fichier n'a pas pu être enregistré:|")) << user.errors[0].toStdString();
                    EXPECT_EQ(page->StatusText(1), "Non enregistré");
                    EXPECT_GT(page->StatusText(0).size(), QString(" : ").size() + 5) << page->StatusText(0).toStdString();
                } else {
                    EXPECT_TRUE(user.errors.isEmpty()) << user.errors.join('\n').toStdString();
                }

                if (keeps) {
                    EXPECT_EQ(page->EditorText(), text);
                    EXPECT_TRUE(man.Modified());
                    EXPECT_EQ(man.CurrentFile(), file);
                    EXPECT_EQ(man.State(), state);
                    EXPECT_FALSE(page->Recording());
                    if (path == Path::Quit) {
                        EXPECT_FALSE(quit);
                        // Shown for the question, and still there.
                        EXPECT_TRUE(page->isVisible());
                        EXPECT_TRUE(program.w.am->caScript->Checked());
                    }
                    continue;
                }
                // What the path puts in place of the text is not modified, but for a new recording.
                if (path != Path::F3 && path != Path::Quit) {
                    EXPECT_FALSE(man.Modified()) << page->EditorText().toStdString();
                }
                switch (path) {
                case Path::Nouveau:
                    EXPECT_TRUE(page->EditorText().startsWith("//Ecrivez un script entre begin et end."));
                    EXPECT_EQ(man.State(), TFichierState::New);
                    break;
                case Path::Ouvrir:
                case Path::Recent:
                case Path::Drop:
                    EXPECT_EQ(page->EditorText(), "text of b");
                    EXPECT_EQ(man.CurrentFile(), b);
                    break;
                case Path::F3: {
                    EXPECT_TRUE(page->Recording());
                    EXPECT_EQ(man.State(), TFichierState::New);
                    // The macro is a new document: saving it asks for a name, whatever was open.
                    QTest::keyClick(page, Qt::Key_F4);
                    const int dialogs = user.saveDialogs;
                    user.saveTargets.clear();
                    QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier);
                    EXPECT_EQ(user.saveDialogs, dialogs + 1);
                    EXPECT_EQ(Read(savedTo), answer == Answer::Save ? text : doc == Doc::Opened ? "text of a" : "<none>");
                    break;
                }
                case Path::Fermer:
                    // The text stays on the page, without a file, and can still be saved.
                    EXPECT_EQ(man.State(), TFichierState::None);
                    EXPECT_EQ(page->EditorText(), text);
                    user.saveTargets = {kept};
                    QTest::keyClick(page, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
                    EXPECT_EQ(Read(kept), text);
                    EXPECT_EQ(man.CurrentFile(), kept);
                    break;
                case Path::Quit:
                    EXPECT_TRUE(quit);
                    break;
                }
            }
}
