// The document file manager: states, recent files and their captions, suggested
// names, overwrite and save prompts, atomic writes, files changed on disk, clipboard
// and dropped files.
#include "scripting/uFichierMan.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QFile>
#include <QMimeData>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// Creates or truncates the file and writes the bytes; a failed open is a fatal gtest failure, but
// in this void helper it only ends the helper, and the calling test goes on.
void Write(const QString& name, const QByteArray& bytes)
{
    QFile f(name);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Returns the whole file, or the marker "<missing>" when it cannot be opened, so a test expecting
// text never matches a file that is not there.
QByteArray Read(const QString& name)
{
    QFile f(name);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// A document owner: what the manager asked, what it answered.
struct Owner {
    // The manager under test; every callback and dialog it uses is wired below to record into the
    // fields that follow, so no real dialog opens.
    TFichierMan man;
    // One line per callback in call order ("new", "open <name>", "save <name>", "close <name>",
    // "error ..."), so tests compare the exact sequence.
    QStringList events;
    // The text that OnSaveFile writes and that OnOpenFile replaces with the opened file's content.
    QString document = "text";
    // Every question put by AskYesNo or AskSave, as "title|text".
    QStringList asked;
    bool answer = false;
    TSaveAnswer saveAnswer = TSaveAnswer::Cancel;
    QString saveTarget;  // empty: the dialog is cancelled
    QStringList shown;

    Owner()
    {
        man.CreateDesignActions();
        man.DefaultExtension = ".txt";
        man.NewFileName = "script.txt";
        man.OnNewFile = [this] { events << "new"; };
        man.OnOpenFile = [this](const QString& n) {
            events << "open " + n;
            // The opened file's bytes become the document, so a test can tell which file was
            // opened by the text it holds.
            document = QString::fromUtf8(Read(n));
            return true;
        };
        man.OnSaveFile = [this](const QString& n) {
            events << "save " + n;
            // Saving goes through the atomic writer, so the manager receives false when the write
            // fails.
            return TFichierMan::WriteFileAtomically(n, document.toUtf8());
        };
        man.OnCloseFile = [this](const QString& n) { events << "close " + n; };
        man.Dialogs.AskYesNo = [this](const QString& a, const QString& b) {
            asked << a + "|" + b;
            return answer;
        };
        man.Dialogs.AskSave = [this](const QString& a, const QString& b) {
            asked << a + "|" + b;
            return saveAnswer;
        };
        man.Dialogs.ShowError = [this](const QString& a, const QString& b) { events << "error " + a + b; };
        man.Dialogs.SaveFile = [this](const QString&, const QString&, const QString&, QString& name) {
            events << "save dialog " + name;
            // With no saveTarget the dialog reports a cancel; otherwise the chosen name is handed
            // back through the reference parameter.
            if (saveTarget.isEmpty())
                return false;
            name = saveTarget;
            return true;
        };
        // The open dialog always cancels; the tests open files by name instead.
        man.Dialogs.OpenFile = [](const QString&, const QString&, const QString&, QString&) { return false; };
        man.Dialogs.ShowInFileManager = [this](const QString& f) { shown << f; };
        man.Dialogs.DragFile = [](const QString&) {};
    }
};

} // namespace

// The expected captions show the shape: the index, a space, then the path; an over-long path keeps
// its beginning, "...", and an end that starts at a separator, and an empty path leaves only "2 ".
TEST(FichierMan, RecentCaptions)
{
    const QString longName = QString(60, u'n');
    struct Case {
        int index;
        QString path;
        int limit;
        QString caption;
    } cases[] = {
        {1, "/home/u/a.txt", 50, "1 /home/u/a.txt"},
        {2, "", 50, "2 "},
        {3, "/home/user/docs/" + longName, 50, "3 /hom.../" + longName.left(46)},
        {4, "/a/very/long/folder/name/that/goes/on/x.txt", 20, "4 /a/very/long/fo.../x.txt"},
    };
    // On failure the path is printed to tell the cases apart.
    for (const Case& c : cases)
        EXPECT_EQ(TFichierMan::RecentCaption(c.index, c.path, c.limit), c.caption) << c.path.toStdString();
}

TEST(FichierMan, SuggestedSaveNames)
{
    QTemporaryDir dir;
    Owner o;
    // The initial folder ends with "/", yet the expected suggestions contain one separator only.
    o.man.waInitialDir->SetValue(dir.path() + "/");
    o.man.NewFile();
    // A name not on disk is suggested as it is.
    EXPECT_EQ(o.man.SuggestedSaveName(), dir.filePath("script.txt"));

    Write(dir.filePath("script.txt"), "a");
    o.man.OpenFile(dir.filePath("script.txt"));
    // Once script.txt exists the suggestion gets the suffix _001; with _001 also on disk, _002 is
    // next.
    EXPECT_EQ(o.man.SuggestedSaveName(), dir.filePath("script_001.txt"));
    Write(dir.filePath("script_001.txt"), "b");
    EXPECT_EQ(o.man.SuggestedSaveName(), dir.filePath("script_002.txt"));

    Write(dir.filePath("script_007.txt"), "c");
    o.man.OpenFile(dir.filePath("script_007.txt"));
    // The current file is script_007.txt, yet the numbering starts again from the bare name and
    // takes the first free number, 002, not 008.
    EXPECT_EQ(o.man.SuggestedSaveName(), dir.filePath("script_002.txt"));
    for (int k = 2; k <= 7; ++k)
        Write(dir.filePath(QString::asprintf("script_%.3d.txt", k)), "d");
    // With 001 to 007 all on disk, the first free number is 008.
    EXPECT_EQ(o.man.SuggestedSaveName(), dir.filePath("script_008.txt"));
}

TEST(FichierMan, NewOpenCloseStates)
{
    QTemporaryDir dir;
    Owner o;
    EXPECT_EQ(o.man.State(), TFichierState::None);
    // With no document, CloseFile calls no OnCloseFile.
    o.man.CloseFile();  // nothing to close
    EXPECT_TRUE(o.events.isEmpty());

    o.man.waInitialDir->SetValue(dir.path());
    o.man.naNewFile->Execute();
    EXPECT_EQ(o.man.State(), TFichierState::New);
    // The new document is named from the initial folder, given here without a trailing "/", and
    // NewFileName.
    EXPECT_EQ(o.man.CurrentFile(), dir.filePath("script.txt"));
    EXPECT_EQ(o.events, QStringList{"new"});

    // A file that does not exist, or whose extension is refused, is ignored.
    o.man.OpenFile(dir.filePath("missing.txt"));
    Write(dir.filePath("a.pas"), "x");
    // OnTestExtension receives the extension with its dot.
    o.man.OnTestExtension = [](const QString& ext, const QString&) { return ext == ".txt"; };
    o.man.OpenFile(dir.filePath("a.pas"));
    // Neither refused open changed the state.
    EXPECT_EQ(o.man.State(), TFichierState::New);

    o.man.ExistingOnly = true;
    o.events.clear();
    o.man.NewFile();
    // With ExistingOnly set, NewFile does nothing at all: no new document, and no close of the
    // current one.
    EXPECT_TRUE(o.events.isEmpty());
}

TEST(FichierMan, RecentListOrderCaptionsAndVisibility)
{
    QTemporaryDir dir;
    Owner o;
    // With an empty recent list the first entry is hidden.
    EXPECT_FALSE(o.man.naRecent1->isVisible());
    const QString a = dir.filePath("a.txt"), b = dir.filePath("b.txt"), c = dir.filePath("c.txt");
    for (const QString& n : {a, b, c})
        Write(n, n.toUtf8());
    for (const QString& n : {a, b, c})
        o.man.OpenFile(n);
    // Reads the four recent slots; an unused slot holds an empty string.
    auto recent = [&] {
        QStringList l;
        for (int i = 0; i < 4; ++i)
            l << o.man.RecentFilename(i)->Value();
        return l;
    };
    EXPECT_EQ(recent(), (QStringList{c, b, a, ""}));
    // The second becomes first; the former first is second; the others keep their places.
    o.man.OpenFile(b);
    EXPECT_EQ(recent(), (QStringList{b, c, a, ""}));
    EXPECT_EQ(o.man.naRecent1->text(), "1 " + b);
    // Three filled slots are shown and the empty fourth is hidden.
    EXPECT_TRUE(o.man.naRecent3->isVisible());
    EXPECT_FALSE(o.man.naRecent4->isVisible());

    // A recent entry whose file went away is hidden.
    QFile::remove(a);
    // Writing the slot's value again makes the manager check it against the disk.
    o.man.waRecentFilename3->SetValue(a);
    EXPECT_FALSE(o.man.naRecent3->isVisible());

    // The list is b, c, a, so the second entry is c; opening it makes c current and moves it to
    // the front.
    o.man.naRecent2->Execute();
    EXPECT_EQ(o.man.CurrentFile(), c);
    EXPECT_EQ(recent().first(), c);

    // A shorter caption limit recomputes every caption.
    o.man.SetRecentLength(10);
    EXPECT_EQ(o.man.naRecent1->text(), TFichierMan::RecentCaption(1, c, 10));
}

TEST(FichierMan, SaveAsOntoAnExistingFileAsks)
{
    QTemporaryDir dir;
    Owner o;
    const QString cur = dir.filePath("cur.txt"), other = dir.filePath("other.txt");
    Write(cur, "mine");
    Write(other, "theirs");
    o.man.OpenFile(cur);
    // The document is changed and marked modified, so a save has new text to write.
    o.document = "changed";
    o.man.SetModified(true);

    o.saveTarget = other;
    o.answer = false;
    // With answer false the overwrite question is asked once; the other file, the current name and
    // the modified flag are all left as they were.
    o.man.waSaveFileAs->Execute();
    EXPECT_EQ(o.asked, QStringList{"Voulez-vous écraser le fichier existant:|" + other + " ?"});
    EXPECT_EQ(Read(other), "theirs");
    EXPECT_EQ(o.man.CurrentFile(), cur);
    EXPECT_TRUE(o.man.Modified());

    o.answer = true;
    // Answered yes: the text goes to the other file, which becomes current and no longer modified.
    o.man.waSaveFileAs->Execute();
    EXPECT_EQ(Read(other), "changed");
    EXPECT_EQ(o.man.CurrentFile(), other);
    EXPECT_FALSE(o.man.Modified());
    // The saved name took the old one's place at the front of the recent list.
    EXPECT_EQ(o.man.waRecentFilename1->Value(), other);
    EXPECT_EQ(o.man.waRecentFilename2->Value(), QString());

    // Never overwrite: refused without a question.
    o.asked.clear();
    // With ctNever, choosing an existing file (cur) is refused without asking, and its content is
    // kept.
    o.man.DeleteExisting = ctNever;
    o.saveTarget = cur;
    o.man.waSaveFileAs->Execute();
    EXPECT_TRUE(o.asked.isEmpty());
    EXPECT_EQ(Read(cur), "mine");
}

TEST(FichierMan, WritesAreAtomic)
{
    QTemporaryDir dir;
    const QString name = dir.filePath("s.txt");
    ASSERT_TRUE(TFichierMan::WriteFileAtomically(name, "one"));
    ASSERT_TRUE(TFichierMan::WriteFileAtomically(name, "two"));
    EXPECT_EQ(Read(name), "two");
    // Two writes to the same name leave only the final file in the folder.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList{"s.txt"});  // no temporary left behind

    QString error;
    // A write into a missing folder returns false and fills the optional error text.
    EXPECT_FALSE(TFichierMan::WriteFileAtomically(dir.filePath("no/such/folder/s.txt"), "x", &error));
    EXPECT_FALSE(error.isEmpty());

    // A folder we may not write into: the old file stays whole.
    if (geteuid() != 0) {
        // Without write permission on the folder no new entry can be created there, so the write
        // fails while the existing file keeps its last content.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::ExeOwner);
        EXPECT_FALSE(TFichierMan::WriteFileAtomically(name, "three"));
        // Write permission is restored before reading, which also lets QTemporaryDir remove the
        // folder.
        QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        EXPECT_EQ(Read(name), "two");
    }
}

TEST(FichierMan, AFileChangedOnDiskIsNoticedBeforeItIsOverwritten)
{
    QTemporaryDir dir;
    Owner o;
    const QString name = dir.filePath("s.txt");
    Write(name, "first");
    o.man.OpenFile(name);
    // Right after an open, the file on disk matches what was opened.
    EXPECT_FALSE(o.man.ChangedOnDisk());
    o.document = "mine";
    o.man.SetModified(true);

    // Another program writes the file after it was opened.
    Write(name, "another program's text");
    EXPECT_TRUE(o.man.ChangedOnDisk());
    o.answer = false;
    // Saving now asks first; answered no, the other program's text stays on disk and the document
    // remains modified.
    o.man.naSaveFile->Execute();
    ASSERT_EQ(o.asked.size(), 1);
    EXPECT_TRUE(o.asked[0].startsWith("Le fichier a été modifié par un autre programme"));
    EXPECT_EQ(Read(name), "another program's text");
    EXPECT_TRUE(o.man.Modified());

    o.answer = true;
    // Answered yes, the document's text replaces the file, and both the modified and the
    // changed-on-disk flags are cleared.
    o.man.naSaveFile->Execute();
    EXPECT_EQ(Read(name), "mine");
    EXPECT_FALSE(o.man.Modified());
    EXPECT_FALSE(o.man.ChangedOnDisk());
    // Our own save is no outside change.
    o.asked.clear();
    o.man.naSaveFile->Execute();
    EXPECT_TRUE(o.asked.isEmpty());
}

TEST(FichierMan, PastesAFileFromTheClipboardInBothFormats)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a b.txt"), b = dir.filePath("b.txt");
    Write(a, "A");
    Write(b, "B");

    // QClipboard::setMimeData takes ownership of the data, so it is not deleted here.
    auto* uris = new QMimeData;
    // Of the two URLs the first is opened; its name contains a space.
    uris->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QApplication::clipboard()->setMimeData(uris);
    Owner o;
    o.man.naPasteFile->Execute();
    EXPECT_EQ(o.man.CurrentFile(), a);
    EXPECT_EQ(o.document, "A");

    auto* gnome = new QMimeData;
    // The GNOME format is an operation line, "copy", followed by one encoded URL per line.
    gnome->setData("x-special/gnome-copied-files", "copy\n" + QUrl::fromLocalFile(b).toEncoded() + "\n");
    QApplication::clipboard()->setMimeData(gnome);
    o.man.naPasteFile->Execute();
    EXPECT_EQ(o.man.CurrentFile(), b);
    EXPECT_EQ(o.document, "B");

    // Text without files opens nothing (the document was closed first).
    QApplication::clipboard()->setText("just words");
    o.man.naPasteFile->Execute();
    // The state is None: the previous document was closed even though nothing was opened.
    EXPECT_EQ(o.man.State(), TFichierState::None);
}

TEST(FichierMan, DroppingAFileOnTheDragControlOpensIt)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    Write(a, "A");
    QPlainTextEdit edit;
    edit.resize(200, 100);
    edit.show();
    Owner o;
    // A QPlainTextEdit receives drops on its viewport, so that is where acceptance is checked and
    // the events are sent.
    o.man.SetDragControl(&edit);
    EXPECT_TRUE(edit.viewport()->acceptDrops());

    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(a)});
    auto drop = [&] {
        // A drop goes to the widget that accepted the drag's entry.
        QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &enter);
        // A fatal assertion inside the lambda ends only the lambda, not the test.
        ASSERT_TRUE(enter.isAccepted());
        QDropEvent e(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &e);
    };
    drop();
    // Opened once the drop is over.
    ASSERT_TRUE(QTest::qWaitFor([&] { return o.man.CurrentFile() == a; }));
    EXPECT_TRUE(edit.toPlainText().isEmpty());  // the file is opened, not its name typed
    // The file that is already current: nothing happens, now or once the drop is over.
    o.events.clear();
    drop();
    // Posted events are delivered so that any open postponed until after the drop would have taken
    // place.
    QCoreApplication::sendPostedEvents();
    EXPECT_TRUE(o.events.isEmpty());

    o.man.naParentFolder->Execute();
    // The parent-folder action hands the current file to ShowInFileManager.
    EXPECT_EQ(o.shown, QStringList{a});
}

TEST(FichierMan, OpenLastFileAtLoad)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    Write(a, "A");
    Owner o;
    o.man.waCurrentFileName->SetValue(a);
    o.man.baOpenLastFile->SetValue(false);
    // Turned off then on; turning it on opens the file named by waCurrentFileName.
    o.man.baOpenLastFile->SetValue(true);
    EXPECT_EQ(o.man.State(), TFichierState::Open);
    EXPECT_EQ(o.document, "A");

    Owner fresh;
    fresh.man.waInitialDir->SetValue(dir.path());
    fresh.man.waCurrentFileName->SetValue(dir.filePath("gone.txt"));
    fresh.man.baOpenLastFile->SetValue(false);
    fresh.man.baOpenLastFile->SetValue(true);
    // When the last file no longer exists, a new document with the default name in the initial
    // folder is created instead.
    EXPECT_EQ(fresh.man.State(), TFichierState::New);
    EXPECT_EQ(fresh.man.CurrentFile(), dir.filePath("script.txt"));
}

TEST(FichierMan, DraggingOutOfTheControlOffersTheCurrentFile)
{
    QTemporaryDir dir;
    const QString a = dir.filePath("a.txt");
    Write(a, "A");
    QPlainTextEdit edit;
    edit.resize(200, 100);
    edit.show();
    Owner o;
    QStringList dragged;
    // Records each file the manager offers for dragging out.
    o.man.Dialogs.DragFile = [&](const QString& f) { dragged << f; };
    o.man.SetDragControl(&edit);
    o.man.OpenFile(a);

    auto press = [&](QPoint p) {
        QMouseEvent e(QEvent::MouseButtonPress, p, edit.viewport()->mapToGlobal(p), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &e);
    };
    auto move = [&](QPoint p) {
        // A move carries the left button as held, with no button changing, as in a real drag.
        QMouseEvent e(QEvent::MouseMove, p, edit.viewport()->mapToGlobal(p), Qt::NoButton, Qt::LeftButton,
                      Qt::NoModifier);
        QApplication::sendEvent(edit.viewport(), &e);
    };
    press({20, 20});
    move({25, 25});  // under 10 pixels: no drag yet
    EXPECT_TRUE(dragged.isEmpty());
    // Eleven pixels down from the press, far enough for a drag, so the current file is offered.
    move({20, 31});
    EXPECT_EQ(dragged, QStringList{a});

    // Where the owner allows no drag (the text of an editor, which a drag selects).
    dragged.clear();
    // DragStartArea allows a drag only where x < 10; the press at x = 50 is outside, so even a
    // 30-pixel move starts none.
    o.man.DragStartArea = [](const QPoint& p) { return p.x() < 10; };
    press({50, 20});
    move({80, 20});
    EXPECT_TRUE(dragged.isEmpty());
}
