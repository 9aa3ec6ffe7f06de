// The script page: the new script, runs with their status lines, the cursor on an
// error's line, the recorder's lines and their replay for every kind of value.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "scripting/uFichierMan.h"
#include "scripting/uOrvScript.h"
#include "scripting/uScriptForm.h"

#include <QApplication>
#include <QAbstractButton>
#include <QClipboard>
#include <QDir>
#include <QDropEvent>
#include <QFileInfo>
#include <QMessageBox>
#include <QTimer>
#include <QFile>
#include <QMimeData>
#include <QUrl>
#include <QLocale>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <Qsci/qsciscintilla.h>
#include <gtest/gtest.h>

namespace {

// EditorLines keeps empty pieces, so the blank line between begin and end counts: "begin\n\nend."
// gives three entries, and a text ending in a newline gets an empty last entry.
QStringList EditorLines(const TScriptForm& f)
{
    return f.EditorText().split(u'\n');
}

QStringList MemoLines(const TScriptForm& f)
{
    // MemoLines drops empty pieces, so blank lines in the output memo never change the counts or
    // indexes the tests compare.
    return f.Memo->toPlainText().split(u'\n', Qt::SkipEmptyParts);
}

// Shows the page and makes it the active window, so its keys reach its actions.
void ShowActive(TScriptForm& f)
{
    f.ShowPage();
    f.activateWindow();
    // An ASSERT inside a void helper only leaves the helper, so a page that never becomes active
    // still lets the calling test go on and fail on its own checks.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f));
}

} // namespace

TEST(ScriptForm, StartsWithTheNewScript)
{
    TScriptForm f;
    EXPECT_EQ(EditorLines(f), (QStringList{"//Ecrivez un script entre begin et end.",
                                           "//N'oubliez pas de finir chaque commande par ;", "begin", "", "end."}));
    // A new page is in the New state and unmodified, and it already carries a file name ending in
    // script.txt before anything is saved.
    EXPECT_EQ(f.ficman_script->State(), TFichierState::New);
    EXPECT_FALSE(f.ficman_script->Modified());
    EXPECT_TRUE(f.ficman_script->CurrentFile().endsWith("/script.txt"));
    EXPECT_EQ(f.StatusText(0), "script.txt");
    EXPECT_EQ(f.StatusText(1), "Nouveau");
    // clInfoBk is the paper while not recording; the recording test expects white during a
    // recording and clInfoBk again after it stops.
    EXPECT_EQ(f.EditorPaper(), ToQColor(clInfoBk));
}

TEST(ScriptForm, F5RunsTheNewScriptWithBothStatusLines)
{
    TScriptForm f;
    ShowActive(f);
    // F5 reaches the run action only because ShowActive made the page the active window; a clean
    // run writes exactly one compile line and one run line.
    QTest::keyClick(&f, Qt::Key_F5);
    EXPECT_EQ(MemoLines(f), (QStringList{"*** Compilation succeeded ***", "*** Exécution réussie ***"}));
}

TEST(ScriptForm, SyntaxErrorShowsTheMessageAndPutsTheCursorOnItsLine)
{
    TScriptForm f;
    ShowActive(f);
    // The faulty statement is on the third line of this text; the compiler names 3, while the
    // editor's cursor line is zero-based, hence the 2 expected below.
    f.Editor->setText("begin\n  showmessage('a');\n  x := ;\nend.");
    QTest::keyClick(&f, Qt::Key_F5);
    const QStringList memo = MemoLines(f);
    ASSERT_GE(memo.size(), 3);
    // The two failure lines close the memo, after the compiler's own message, so at least three
    // lines are required before indexing from the end.
    EXPECT_EQ(memo[memo.size() - 2], "### Compilation Failed");
    EXPECT_EQ(memo.last(), "### Compilation non prête");
    // The compiler's own message comes first and names the line.
    EXPECT_TRUE(memo.first().contains("3")) << memo.first().toStdString();
    int line = -1, index = -1;
    f.Editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 2);
    // A failed compile leaves the text exactly as typed.
    EXPECT_EQ(f.EditorText(), "begin\n  showmessage('a');\n  x := ;\nend.");
}

TEST(ScriptForm, RunTimeErrorPutsTheCursorOnTheFailingLine)
{
    TScriptForm f;
    f.Editor->setText("var i: integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend.");
    f.RunScript();
    const QStringList memo = MemoLines(f);
    ASSERT_EQ(memo.size(), 2);
    EXPECT_EQ(memo[0], "*** Compilation succeeded ***");
    EXPECT_TRUE(memo[1].startsWith("### Erreur pendant l'exécution: ")) << memo[1].toStdString();
    int line = -1, index = -1;
    f.Editor->getCursorPosition(&line, &index);
    EXPECT_EQ(line, 3);
}

TEST(ScriptForm, RecordingColoursTheEditorAndWritesTheHeader)
{
    TScriptForm f;
    ShowActive(f);
    TOrvActionList list;
    auto* quiet = new TNopeAction("naQuiet", &list);  // no script name: no line
    auto* beep = new TNopeAction("naBeep", &list);
    beep->ScriptName = "Beep";

    // F3 starts recording and F4 stops it, both through the active page's keys.
    QTest::keyClick(&f, Qt::Key_F3);
    EXPECT_TRUE(f.Recording());
    EXPECT_EQ(f.EditorPaper(), QColor(Qt::white));
    quiet->Apply();
    beep->Apply();
    // Header comment, blank line, begin, then one line for Beep: four lines, because the quiet
    // action wrote nothing.
    QStringList lines = EditorLines(f);
    ASSERT_EQ(lines.size(), 4);
    EXPECT_TRUE(lines[0].startsWith("//Macro enregistrée le ")) << lines[0].toStdString();
    EXPECT_TRUE(lines[0].contains(" à ")) << lines[0].toStdString();
    EXPECT_EQ(lines.mid(1), (QStringList{"", "begin", "    Beep;"}));
    // Recorded lines count as an edit, so the file manager reports the text as modified.
    EXPECT_TRUE(f.ficman_script->Modified());
    EXPECT_EQ(f.StatusText(1), "Modifié");

    QTest::keyClick(&f, Qt::Key_F4);
    EXPECT_FALSE(f.Recording());
    // MacroLines, the global the recorder writes through, is null again once recording stops.
    EXPECT_EQ(MacroLines, nullptr);
    EXPECT_EQ(f.EditorPaper(), ToQColor(clInfoBk));
    lines = EditorLines(f);
    EXPECT_EQ(lines.last(), "end.");
    // Stopping appends end., taking the text from four lines to five.
    EXPECT_EQ(lines.size(), 5);

    // Stopping again only recolours.
    QTest::keyClick(&f, Qt::Key_F4);
    EXPECT_EQ(EditorLines(f).size(), 5);
}

TEST(ScriptForm, StartingAgainRestartsInAnEmptiedEditor)
{
    TScriptForm f;
    TOrvActionList list;
    auto* beep = new TNopeAction("naBeep", &list);
    beep->ScriptName = "Beep";
    QStringList asked;
    // The hook stands in for the save question; answering Discard lets the new recording replace
    // the old text without saving.
    f.ficman_script->Dialogs.AskSave = [&](const QString& a, const QString&) {
        asked << a;
        return TSaveAnswer::Discard;
    };
    f.StartRecording();
    beep->Apply();
    // The recording so far is a modified text: given up only when the user says so.
    EXPECT_TRUE(f.StartRecording());
    EXPECT_EQ(asked, QStringList{"Voulez-vous sauver le fichier ouvert ?"});
    f.StopRecording();
    const QStringList lines = EditorLines(f);
    // After the restart the earlier Beep line is gone: only the fresh header, blank line, begin
    // and the closing end. remain.
    EXPECT_EQ(lines.mid(1), (QStringList{"", "begin", "end."}));
}

TEST(ScriptForm, DestroyedWhileRecordingStopsTheRecorder)
{
    {
        TScriptForm f;
        // Recording sets the global MacroLines, which outlives the page.
        f.StartRecording();
        EXPECT_NE(MacroLines, nullptr);
    }
    // Leaving the scope destroys the page, and the test expects that to reset MacroLines to null,
    // so the later Apply has no recorder to write into.
    EXPECT_EQ(MacroLines, nullptr);
    TOrvActionList list;
    auto* beep = new TNopeAction("naBeep", &list);
    beep->ScriptName = "Beep";
    beep->Apply();  // nothing left to write into
}

TEST(ScriptForm, AScriptThatRunsThePageIsNotRunAgainInside)
{
    TScriptForm f;
    // ExecuteMacro inside a running script must not start a nested run: the memo shows one compile
    // line and one run line, not two of each.
    f.Editor->setText("begin\n  ExecuteMacro;\nend.");
    f.RunScript();
    EXPECT_EQ(MemoLines(f), (QStringList{"*** Compilation succeeded ***", "*** Exécution réussie ***"}));
}

// Every kind of valued action records a line that replays to the same value, with
// the French decimal comma in the user's locale.
TEST(ScriptForm, RecordedValuesReplayToTheSameValues)
{
    // The current default locale is kept and restored by the struct's destructor, which also runs
    // when an ASSERT leaves the test early, so later tests are not left in French.
    const QLocale saved;
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    struct RestoreLocale {
        QLocale l;
        ~RestoreLocale() { QLocale::setDefault(l); }
    } restore{saved};

    TScriptForm f;
    TOrvActionList list;
    // The list is given the page's script engine, so the script run below can reach these actions
    // through their ScriptName.
    list.SetPascalScript(f.PascalScript());
    auto* i = new TIntegerAction("iaVolume", &list);
    i->ScriptName = "Volume";
    auto* d = new TDoubleAction("daRate", &list);
    d->ScriptName = "Rate";
    auto* c = new TColorAction("iaBack", &list);
    c->ScriptName = "Back";
    auto* w = new TWidestringAction("waTitle", &list);
    w->ScriptName = "Title";
    auto* p = new TPointAction("paWhere", &list);
    p->ScriptName = "Where";
    auto* r = new TRectAction("raBox", &list);
    r->ScriptName = "Box";
    auto* fo = new TFontAction("faText", &list);
    fo->ScriptName = "TextFont";
    auto* s = new TWStringsAction("saNames", &list);
    s->ScriptName = "Names";
    auto* b = new TBooleanAction("baOn", &list);
    b->ScriptName = "On";

    TFont font;
    font.Name = "DejaVu Sans";
    font.Size = 14;
    font.Color = 0x3366CC;
    font.Bold = true;
    font.StrikeOut = true;
    // The text mixes CRLF, accented letters and an apostrophe, and the list holds a space, an
    // apostrophe and an empty string: values a Pascal string literal cannot hold as-is.
    const QString text = "l'été\r\ndeux";
    const QStringList names{"a b", "it's", ""};

    f.StartRecording();
    i->SetValue(-5000);
    d->SetValue(1.25);
    c->SetValue(0x00A0B0);
    w->SetValue(text);
    p->SetValue(TPoint{10, -20});
    r->SetValue(TRect{1, 2, 3, 4});
    fo->SetValue(font);
    s->SetValue(names);
    b->SetValue(true);
    f.StopRecording();
    const QStringList lines = EditorLines(f);
    // Three header lines (comment, blank, begin), one line per action (nine), and the closing end.
    ASSERT_EQ(lines.size(), 3 + 9 + 1) << f.EditorText().toStdString();
    EXPECT_EQ(lines[3], "    Volume(-5000);");
    // The recorded number uses a dot even under the French default locale, and still replays to
    // 1.25.
    EXPECT_EQ(lines[4], "    Rate(1.25);");
    // Colours are written as Pascal hex with six digits.
    EXPECT_EQ(lines[5], "    Back($00A0B0);");
    // TRect{1, 2, 3, 4} is recorded as Box(1,3,2,4), an argument order unlike the constructor's,
    // yet the replay below gives back {1, 2, 3, 4}.
    EXPECT_EQ(lines[8], "    Box(1,3,2,4);");
    EXPECT_EQ(lines[11], "    On(True);");

    // Every value is reset first, so equality after the run shows the replayed script set it and
    // not the earlier SetValue.
    i->SetValue(0);
    d->SetValue(0);
    c->SetValue(0);
    w->SetValue({});
    p->SetValue({});
    r->SetValue({});
    fo->SetValue(TFont{});
    s->SetValue({});
    b->SetValue(false);

    f.RunScript();
    EXPECT_EQ(MemoLines(f), (QStringList{"*** Compilation succeeded ***", "*** Exécution réussie ***"}))
        << f.EditorText().toStdString();
    EXPECT_EQ(i->Value(), -5000);
    EXPECT_EQ(d->Value(), 1.25);
    EXPECT_EQ(c->Value(), 0x00A0B0);
    EXPECT_EQ(w->Value(), text);
    EXPECT_EQ(p->Value(), (TPoint{10, -20}));
    EXPECT_EQ(r->Value(), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(fo->Value().Name, font.Name);
    EXPECT_EQ(fo->Value().Size, font.Size);
    EXPECT_EQ(fo->Value().Color, font.Color);
    EXPECT_EQ(fo->Value().Bold, true);
    // Italic was never set, so the replay must leave it false while setting Bold and StrikeOut.
    EXPECT_EQ(fo->Value().Italic, false);
    EXPECT_EQ(fo->Value().StrikeOut, true);
    EXPECT_EQ(s->Value(), names);
    EXPECT_TRUE(b->Value());
}

TEST(ScriptForm, CtrlVInTheEditorPastesText)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("other.txt");
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("begin end.");
    }
    TScriptForm f;
    ShowActive(f);
    f.Memo->setFocus();
    // QTRY_VERIFY spins the event loop until the focus change has been processed.
    QTRY_VERIFY(f.Memo->hasFocus());
    // While the memo has focus, the file manager's paste action owns Ctrl+V.
    EXPECT_EQ(f.ficman_script->naPasteFile->ShortCut(), TextToShortCut("CTRL+V"));
    f.Editor->setFocus();
    QTRY_VERIFY(f.Editor->hasFocus());
    // With the editor focused, that shortcut is cleared, so Ctrl+V goes to the editor's own paste.
    EXPECT_EQ(f.ficman_script->naPasteFile->ShortCut(), 0);

    // The clipboard holds a file and its name as text: the editor gets the text.
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(file)});
    data->setText("PASTED");
    QApplication::clipboard()->setMimeData(data);
    f.Editor->setText("");
    QTest::keyClick(f.Editor, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.EditorText(), "PASTED");
    // The URL in the clipboard is ignored here: no file is opened.
    EXPECT_NE(f.ficman_script->CurrentFile(), file);

    f.Memo->setFocus();
    QTRY_VERIFY(f.Memo->hasFocus());
    // The shortcut comes back as soon as focus leaves the editor.
    EXPECT_EQ(f.ficman_script->naPasteFile->ShortCut(), TextToShortCut("CTRL+V"));
}

TEST(ScriptForm, OpenAndSaveGoThroughTheEditor)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("macro.txt");
    {
        QFile file(name);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("begin\n  showmessage('été');\nend.");
    }
    TScriptForm f;
    f.ficman_script->OpenFile(name);
    // The file is read as UTF-8, so été arrives intact.
    EXPECT_EQ(f.EditorText(), "begin\n  showmessage('été');\nend.");
    EXPECT_EQ(f.StatusText(0), "macro.txt");
    EXPECT_EQ(f.StatusText(1), "Ouvert");
    EXPECT_FALSE(f.ficman_script->Modified());

    // append adds the text as given, so its leading newline is the only one between end. and the
    // new comment.
    f.Editor->append("\n// two");
    EXPECT_TRUE(f.ficman_script->Modified());
    f.ficman_script->naSaveFile->Execute();
    EXPECT_FALSE(f.ficman_script->Modified());
    // Saving writes the editor text back in UTF-8, clears the modified flag and sets the status to
    // Enregistré.
    EXPECT_EQ(f.StatusText(1), "Enregistré");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(QString::fromUtf8(file.readAll()), "begin\n  showmessage('été');\nend.\n// two");
}

// A file asked about, then gone or turned into a folder before it is read: the page
// keeps its text, its name and its flag, says why, and a save still goes to its own file.
TEST(ScriptForm, AFileThatCannotBeReadLeavesThePageAsItWas)
{
    // Each case pairs a way of asking for the other file (Open action, second recent entry, drop
    // on the editor) with that file either deleted or replaced by a folder.
    enum class Way { Open, Recent, Drop };
    const struct {
        const char* name;
        Way way;
        bool folder;
    } cases[] = {
        {"Ouvrir, parti", Way::Open, false},     {"Ouvrir, dossier", Way::Open, true},
        {"récent, parti", Way::Recent, false},   {"récent, dossier", Way::Recent, true},
        {"déposé, parti", Way::Drop, false},     {"déposé, dossier", Way::Drop, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTemporaryDir dir;
        const QString mine = dir.filePath("macro.txt"), other = dir.filePath("autre.txt");
        for (const QString& n : {mine, other}) {
            QFile file(n);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write("begin\nend.");
        }
        TScriptForm f;
        f.ficman_script->OpenFile(other);
        // Opening other and then mine leaves mine as the current file and other in the second
        // recent slot.
        f.ficman_script->OpenFile(mine);
        ASSERT_EQ(f.ficman_script->waRecentFilename2->Value(), other);
        f.Editor->append("// à garder");
        const QString text = f.EditorText();
        ASSERT_TRUE(f.ficman_script->Modified());

        QStringList asked, errors;
        // The file is removed, and sometimes replaced by a folder, inside the save question, after
        // the page has chosen to open it and before it reads it.
        f.ficman_script->Dialogs.AskSave = [&](const QString& a, const QString&) {
            asked << a;
            EXPECT_TRUE(QFile::remove(other));
            if (c.folder) {
                EXPECT_TRUE(QDir().mkdir(other));
            }
            return TSaveAnswer::Discard;
        };
        // Errors are collected as text instead of being shown in a box.
        f.ficman_script->Dialogs.ShowError = [&](const QString& a, const QString& b) { errors << a + ' ' + b; };
        switch (c.way) {
        case Way::Open:
            // Setting the open action's value is how it receives the path to open.
            f.ficman_script->waOpenFile->SetValue(other);
            break;
        case Way::Recent:
            f.ficman_script->naRecent2->Execute();
            break;
        case Way::Drop: {
            QMimeData data;
            data.setUrls({QUrl::fromLocalFile(other)});
            // A drag enter is sent first, as a real drag would send one, then the drop on the
            // editor's viewport.
            QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.Editor->viewport(), &enter);
            QDropEvent e(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(f.Editor->viewport(), &e);
            // The open started by the drop can finish after sendEvent returns, so the test waits
            // up to 30 seconds for the error.
            ASSERT_TRUE(QTest::qWaitFor([&] { return !errors.isEmpty(); }, 30000));
            break;
        }
        }
        EXPECT_EQ(asked, QStringList{"Voulez-vous sauver le fichier ouvert ?"});
        ASSERT_EQ(errors.size(), 1);
        EXPECT_TRUE(errors[0].startsWith("Le fichier n'a pas pu être ouvert: " + other + " (")) << errors[0].toStdString();
        EXPECT_EQ(f.ficman_script->CurrentFile(), mine);
        EXPECT_EQ(f.EditorText(), text);
        EXPECT_TRUE(f.ficman_script->Modified());
        // The name part of the status shows the file that failed, followed by the reason.
        EXPECT_TRUE(f.StatusText(0).startsWith("autre.txt : ")) << f.StatusText(0).toStdString();
        EXPECT_EQ(f.StatusText(1), "Non ouvert");

        // Ctrl+S writes the kept text into its own file, and nothing where the other was.
        f.ficman_script->naSaveFile->Execute();
        EXPECT_FALSE(f.ficman_script->Modified());
        QFile saved(mine);
        ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
        EXPECT_EQ(QString::fromUtf8(saved.readAll()), text);
        // The save created nothing at the other path: a folder stays a folder and no file appears.
        EXPECT_EQ(QFileInfo(other).isDir(), c.folder);
        EXPECT_FALSE(QFileInfo(other).isFile());
    }
}

// The questions show a file's name as it is: markup in it is no markup.
TEST(ScriptForm, AQuestionShowsAFileNameLiterally)
{
    QTemporaryDir dir;
    // A name full of markup characters, which the file system accepts as an ordinary name.
    const QString name = dir.filePath("<b>gras<i> & co.txt");
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("begin\nend.");
    file.close();
    TScriptForm f;
    f.ficman_script->OpenFile(name);
    ASSERT_EQ(f.ficman_script->CurrentFile(), name);
    f.Editor->append("// plus");
    // Another program writes the file: the save asks before overwriting it.
    ASSERT_TRUE(file.open(QIODevice::Append));
    file.write("\n// ailleurs\n");
    file.close();

    Qt::TextFormat format = Qt::AutoText;
    QString shown;
    // The zero-delay timer fires inside the modal box's event loop, started by the save below; it
    // polls for the active modal widget, records its format and text, then answers No.
    QTimer::singleShot(0, &f, [&] {
        QMessageBox* box = nullptr;
        // If no box appears within 30 seconds the lambda returns, leaving the format AutoText so
        // the check below fails.
        if (!QTest::qWaitFor([&] { return (box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())); },
                             30000))
            return;
        format = box->textFormat();
        shown = box->text();
        box->button(QMessageBox::No)->click();
    });
    f.ficman_script->naSaveFile->Execute();
    // PlainText means the angle brackets and ampersand are shown as characters, not read as tags
    // or entities.
    EXPECT_EQ(format, Qt::PlainText);
    EXPECT_TRUE(shown.contains(name)) << shown.toStdString();
    EXPECT_TRUE(f.ficman_script->Modified());  // "Non": nothing written
}
