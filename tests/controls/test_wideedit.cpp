// The path edits: layout arithmetic and dialogs replaced by scripted ones.
#include "controls/uWideDialogEdit.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QToolButton>
#include <gtest/gtest.h>

// At width 320 the edit gets 295 and the button starts at x 295 with width 21, so 295 + 21 = 316
// leaves 4 pixels to the frame; at height 21 the edit is 19 high and the button 17, two and four
// pixels less than the widget.
TEST(WideDialogEdit, Layout)
{
    TWideDirectoryEdit e;
    EXPECT_EQ(e.height(), 21);
    EXPECT_EQ(e.ButtonWidth(), 21);
    e.resize(320, 21);
    e.show();  // a hidden widget gets its resize event when shown
    const QPoint o = e.contentsRect().topLeft();
    EXPECT_EQ(e.Edit()->geometry(), QRect(o + QPoint(0, 1), QSize(295, 19)));
    EXPECT_EQ(e.Button()->geometry(), QRect(o + QPoint(295, 1), QSize(21, 17)));
    EXPECT_TRUE(e.Edit()->isReadOnly());
    EXPECT_FALSE(e.Edit()->hasFrame());

    // Same arithmetic with a 30-pixel button: 400 - 4 = 396 wide, 396 - 30 = 366 for the edit, and
    // at height 25 the edit is 23 high and the button 21.
    e.SetButtonWidth(30);
    e.resize(400, 25);
    EXPECT_EQ(e.Edit()->geometry(), QRect(o + QPoint(0, 1), QSize(366, 23)));
    EXPECT_EQ(e.Button()->geometry(), QRect(o + QPoint(366, 1), QSize(30, 21)));
    e.SetButtonHint("Choisir");
    EXPECT_EQ(e.Button()->toolTip(), "Choisir");
}

TEST(WideDialogEdit, FileEditDialog)
{
    TWideFileEdit e;
    e.DialogTitle = "Base de données";
    e.InitialDir = "/tmp";
    e.Filter = "Bases (*.db3)|*.db3|Tous les fichiers|*.*";
    e.FilterIndex = 2;
    e.DefaultExt = "db3";
    e.DialogOptions = QFileDialog::DontConfirmOverwrite;
    e.SetFileName("/tmp/ancien.db3");
    EXPECT_EQ(e.Text(), "/tmp/ancien.db3");

    TOpenDialogRequest seen;
    bool accept = true;
    // The runner stands in for the file dialog: it receives the parent and the request built from
    // the edit's properties, writes its pick into chosen, and its return value says whether the
    // pick was accepted.
    e.DialogRunner = [&](QWidget* parent, const TOpenDialogRequest& r, QString& chosen) {
        EXPECT_EQ(parent, &e);
        seen = r;
        chosen = "/tmp/nouveau.db3";
        return accept;
    };
    QStringList events;
    e.OnAfterDialog = [&](TWideDialogEdit* s, const QString& f) {
        EXPECT_EQ(s, &e);
        events << "after " + f;
    };
    e.OnAbortDialog = [&](TWideDialogEdit*, const QString& f) { events << "abort " + f; };

    e.Button()->click();
    EXPECT_EQ(seen.Title, "Base de données");
    EXPECT_EQ(seen.InitialDir, "/tmp");
    EXPECT_EQ(seen.Filter, e.Filter);
    EXPECT_EQ(seen.FilterIndex, 2);
    EXPECT_EQ(seen.DefaultExt, "db3");
    EXPECT_EQ(seen.Options, QFileDialog::DontConfirmOverwrite);
    EXPECT_EQ(e.FileName(), "/tmp/nouveau.db3");
    EXPECT_EQ(e.Text(), "/tmp/nouveau.db3");

    // A refused run leaves the file name as it was and reports the current name through
    // OnAbortDialog, so the events list ends with the abort.
    accept = false;
    e.Button()->click();
    EXPECT_EQ(e.FileName(), "/tmp/nouveau.db3");
    EXPECT_EQ(events, (QStringList{"after /tmp/nouveau.db3", "abort /tmp/nouveau.db3"}));
    EXPECT_EQ(e.FilterIndex, 2);
}

// Each label|pattern pair gives one name filter: the patterns, with semicolons turned into spaces,
// are added in parentheses unless the label already shows them, so Programme|exiftool;*.pl becomes
// Programme (exiftool *.pl); a label without a pattern gives nothing.
TEST(WideDialogEdit, FilterTexts)
{
    struct Case {
        const char* filter;
        QStringList expected;
    } cases[] = {
        {"", {}},
        {"Bases (*.db3)|*.db3", {"Bases (*.db3)"}},
        {"Programme|exiftool;*.pl|Tous|*.*", {"Programme (exiftool *.pl)", "Tous (*.*)"}},
        {"Sans motif", {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TWideFileEdit::NameFilters(c.filter), c.expected) << c.filter;
}

TEST(WideDialogEdit, DirectoryEditPreselectsAndAddsSlash)
{
    QTemporaryDir tmp;
    TWideDirectoryEdit e;
    e.DialogTitle = "Dossier";
    e.CanCreateNew = true;
    e.Root = "/";
    e.SetFolder(tmp.path() + "/");

    TFolderDialogRequest seen;
    QString answer = tmp.path() + "/choisi";
    bool accept = true;
    e.DialogRunner = [&](QWidget*, const TFolderDialogRequest& r, QString& chosen) {
        seen = r;
        chosen = answer;
        return accept;
    };
    QStringList events;
    e.OnAfterDialog = [&](TWideDialogEdit*, const QString& f) { events << "after " + f; };
    e.OnAbortDialog = [&](TWideDialogEdit*, const QString& f) { events << "abort " + f; };

    e.Button()->click();
    EXPECT_EQ(seen.Folder, tmp.path() + "/");  // an existing folder is preselected
    EXPECT_EQ(seen.Title, "Dossier");
    EXPECT_EQ(seen.Root, "/");
    EXPECT_TRUE(seen.CanCreateNew);
    // The runner answered without a trailing slash; the edit adds one to both Folder and Text.
    EXPECT_EQ(e.Folder(), tmp.path() + "/choisi/");
    EXPECT_EQ(e.Text(), tmp.path() + "/choisi/");

    // Already ending with "/": not doubled. The chosen folder no longer exists here,
    // so the next browse starts without preselection and a cancel reports "".
    answer = tmp.path() + "/autre/";
    e.Button()->click();
    EXPECT_EQ(seen.Folder, "");
    EXPECT_EQ(e.Folder(), tmp.path() + "/autre/");
    accept = false;
    e.Button()->click();
    EXPECT_EQ(seen.Folder, "");
    EXPECT_EQ(events.last(), "abort ");
    // Two accepted browses and one cancel make three events.
    EXPECT_EQ(events.size(), 3);
}
