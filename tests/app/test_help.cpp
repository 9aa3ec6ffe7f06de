// The help page as the main window fills it: every action of the application manager
// and the file box in the product's tab, the three sort orders, the details, and a
// double click that runs the action.
#include "actions/uOrvActionList.h"
#include "actions/uPreferences.h"
#include "actions/uScriptAction.h"
#include "app/mainPlayer.h"
#include "catalogue/uBaseCommon.h"
#include "appman/uMainActions.h"
#include "appman/uHelpForm.h"
#include "appman/uHelpPages.h"
#include "appman/uOrvAppliMan.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uLinkEdit.h"
#include "orvpack/uTimerNavMan.h"
#include "platform/uShortcuts.h"
#include "scripting/uActionObjet.h"
#include "scripting/uObjetListbox.h"

#include <Qsci/qsciscintilla.h>
#include <QFile>
#include <QSet>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct THelpRun {
    explicit THelpRun(const QString& folder)
    {
        // The form is built, handed its base and given a program folder and an empty argument list
        // before show(); each window in these tests uses a temporary directory as that folder.
        form = std::make_unique<Tmainform>();
        base = std::make_unique<TBaseCommon>();
        form->SetBaseCommon(base.get());
        form->gp->SetProgramFolder(folder + "/");
        form->sw->SetArguments({});
        // The lambda sets the save mode to spNone and returns true, so the run answers the
        // preferences-mode question without the user.
        form->gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };
        form->show();
        // Lets queued events run once, so the window's pages exist before the tests read them.
        QCoreApplication::processEvents();
    }
    // The form is released before base, because base was handed to it as a raw pointer and must
    // outlive it.
    ~THelpRun()
    {
        form.reset();
        base.reset();
    }
    // Dereferences the manager's help form without a null check.
    THelpForm& Help() { return *form->am->HelpForm(); }
    std::unique_ptr<Tmainform> form;
    std::unique_ptr<TBaseCommon> base;
};

// Row texts in the order the list currently shows them, row 0 first; an empty list gives an empty
// result.
QStringList Entries(const TObjetListBox& lb)
{
    QStringList out;
    for (int i = 0; i < lb.count(); ++i)
        out << lb.item(i)->text();
    return out;
}

// Script names of the list's family actions as a set, so two actions with the same script name
// count once.
QSet<QString> ScriptNames(const TCustomOrvActionList* list)
{
    QSet<QString> out;
    for (const TCustomAbstractAction* a : list->FamilyActions())
        out << a->ScriptName;
    return out;
}

// Drops order and duplicate rows, which is why the row count is checked apart from the set.
QSet<QString> EntrySet(const TObjetListBox* lb)
{
    const QStringList entries = Entries(*lb);
    return QSet<QString>(entries.cbegin(), entries.cend());
}

// Row of the first entry whose text matches exactly, or -1 when none does.
int Row(const TObjetListBox& lb, const QString& text)
{
    for (int i = 0; i < lb.count(); ++i)
        if (lb.item(i)->text() == text)
            return i;
    return -1;
}

} // namespace

TEST(HelpPage, ListsEveryActionOfTheManagerAndTheFileBoxUnderTheProductName)
{
    QTemporaryDir dir;
    THelpRun run(dir.path());
    THelpForm& help = run.Help();
    EXPECT_EQ(help.windowTitle(), "Aide pour Raccourcis, Script et Macros");
    ASSERT_GT(help.pc->count(), 0);
    EXPECT_EQ(help.pc->tabText(0), "Cinelune");
    TObjetListBox* lb = help.List("Cinelune");
    ASSERT_TRUE(lb);
    EXPECT_EQ(lb->objectName(), "lb1");

    const QSet<QString> listed = EntrySet(lb);
    // The tab lists both components: if the manager had 30 names and the box 12, with none shared,
    // the expected set holds 42.
    const QSet<QString> expected = ScriptNames(run.form->am) | ScriptNames(run.form->box);
    EXPECT_EQ(listed, expected);
    // The sets can match while a name appears on two rows; equal counts rule that out.
    EXPECT_EQ(lb->count(), expected.size());  // one entry per script name

    // Alphabetical at first, the first entry current and shown.
    QStringList sorted = Entries(*lb);
    // Case-insensitive, so an entry such as "about" would sort beside "About" rather than after
    // every capital.
    std::sort(sorted.begin(), sorted.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(Entries(*lb), sorted);
    EXPECT_EQ(lb->currentRow(), 0);
    EXPECT_TRUE(help.leName->PlainText().startsWith(lb->item(0)->text()));
    // The tooltip counts the entries, for example "un item sélectionné sur 42" for 42 rows.
    EXPECT_EQ(lb->toolTip(), QString("un item sélectionné sur %1").arg(lb->count()));

    // The other components have tabs of their own.
    ASSERT_TRUE(help.List("Navigation"));
    EXPECT_EQ(EntrySet(help.List("Navigation")), ScriptNames(run.form->navman));
    ASSERT_TRUE(help.List("Réglages"));
    EXPECT_EQ(EntrySet(help.List("Réglages")), ScriptNames(run.form->al) | ScriptNames(run.base->al));
}

TEST(HelpPage, SortingByShortcutPutsTheActionsWithoutOneLastAndKeepsTheSelection)
{
    QTemporaryDir dir;
    THelpRun run(dir.path());
    THelpForm& help = run.Help();
    TObjetListBox* lb = help.List("Cinelune");
    ASSERT_TRUE(lb);
    // Chosen before sorting, to check that the selection survives the new order.
    lb->SelectIndex(Row(*lb, "Help"));

    help.SortAll(TSortIndex::Raccourci());
    EXPECT_EQ(lb->SortIndex.KeyName, "raccourci");
    QStringList without;
    bool seenWithout = false;
    QString previous;
    for (int i = 0; i < lb->count(); ++i) {
        const auto* o = dynamic_cast<TActionObjet*>(lb->Objet(i));
        ASSERT_TRUE(o);
        // A shortcut value of 0 means the action has none.
        const bool has = o->Action()->ShortCut() != 0;
        // Once an entry without a shortcut has been seen, any later entry with one breaks the
        // required order.
        EXPECT_FALSE(has && seenWithout) << "an action with a shortcut after one without: " << lb->item(i)->text().toStdString();
        seenWithout = seenWithout || !has;
        if (!has)
            without << lb->item(i)->text();
        // The key is the shortcut's text followed by the script name.
        const QString key = o->SortKey(TSortIndex::Raccourci());
        // Entries without a shortcut get a key starting with "zzz", which places them after the
        // shortcut texts, and among themselves by script name.
        EXPECT_TRUE(key.startsWith(has ? ShortCutToText(o->Action()->ShortCut()) : "zzz"));
        // Starting from an empty string, each key must be strictly greater than the last, which
        // also proves no two keys are equal.
        EXPECT_LT(QString::compare(previous, key, Qt::CaseInsensitive), 0);
        previous = key;
    }
    EXPECT_TRUE(seenWithout);
    QStringList byName = without;
    std::sort(byName.begin(), byName.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    EXPECT_EQ(without, byName);  // without shortcut: by script name
    // The entry that was current still is, and its details are on show.
    ASSERT_TRUE(lb->currentItem());
    EXPECT_EQ(lb->currentItem()->text(), "Help");
    // Plain text is the name, four spaces, then the shortcut text.
    EXPECT_EQ(help.leName->PlainText(), "Help    F1");

    // No action carries a switch: sorting by switch is the alphabetical order.
    const QStringList before = Entries(*lb);
    help.SortAll(TSortIndex::Switch());
    QStringList alpha = Entries(*lb);
    help.SortAll(TSortIndex::Alpha());
    EXPECT_EQ(alpha, Entries(*lb));
    EXPECT_NE(before, alpha);
}

TEST(HelpPage, DetailsShowNameShortcutHintDeclarationAndNoSwitch)
{
    QTemporaryDir dir;
    THelpRun run(dir.path());
    THelpForm& help = run.Help();
    TObjetListBox* lb = help.List("Cinelune");
    ASSERT_TRUE(lb);
    lb->SelectIndex(Row(*lb, "Vider"));
    // Built from the action's own shortcut, so the test holds whatever key the action carries.
    const QString keys = ShortCutToText(run.form->box->naVider->ShortCut());
    EXPECT_FALSE(keys.isEmpty());
    EXPECT_EQ(help.leName->RichText(), "Vider    <size 12><color Black>" + keys + "</color></size>");
    EXPECT_EQ(help.leHint->PlainText(), "Vider la Liste");
    EXPECT_EQ(help.leSyntaxe->text(), "procedure Vider;");
    EXPECT_EQ(help.leSwitch->RichText(), "<i>Switch:    </i><B><color Navy><size 10>N/A</size></color></B>");

    // A check action declares both procedures.
    lb->SelectIndex(Row(*lb, "About"));
    // The setter taking a Boolean comes first, then the plain procedure, joined by CR LF.
    EXPECT_EQ(help.leSyntaxe->text(), "procedure setAbout(const fisTrue:Boolean);\r\nprocedure About;");
}

TEST(HelpPage, DoubleClickingViderLaListeEmptiesTheList)
{
    QTemporaryDir dir;
    QFile::remove(TBaseCommon::DefaultCatalogueFile());  // no record of an earlier test
    THelpRun run(dir.path());
    TOrvFileBox* box = run.form->box;
    ASSERT_TRUE(box->Connection());
    // Three listed records go into the box's catalogue, giving it something for Vider to empty.
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) {
        TVideoFichier v;
        v.Caption = dir.path() + "/" + name;
        v.ListName = name;
        v.Listed = true;
        ASSERT_TRUE(v.Insert());
    }
    ASSERT_EQ(box->Count(), 3);

    THelpForm& help = run.Help();
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    TObjetListBox* lb = help.List("Cinelune");
    ASSERT_TRUE(lb);
    const int row = Row(*lb, "Vider");
    ASSERT_GE(row, 0);
    ASSERT_EQ(dynamic_cast<TActionObjet*>(lb->Objet(row))->Action()->Hint(), "Vider la Liste");
    // Scrolls first so that the item's rectangle lies inside the viewport before the click.
    lb->scrollToItem(lb->item(row));
    const QPoint at = lb->visualItemRect(lb->item(row)).center();
    // A single click selects the entry; the double click that follows runs its action.
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(lb->viewport(), Qt::LeftButton, {}, at);
    EXPECT_EQ(box->Count(), 0);
    // Text before the first space, e.g. "Vider" from "Vider    " followed by the keys.
    EXPECT_EQ(help.leName->PlainText().section(' ', 0, 0), "Vider");
}

TEST(HelpPage, DoubleClickingTheHelpEntryClosesThePage)
{
    QTemporaryDir dir;
    THelpRun run(dir.path());
    // Checking the help action is what shows the page here; show() is never called.
    run.form->am->caHelp->SetChecked(true);
    THelpForm& help = run.Help();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    TObjetListBox* lb = help.List("Cinelune");
    const QPoint at = lb->visualItemRect(lb->item(Row(*lb, "Help"))).center();
    QTest::mouseClick(lb->viewport(), Qt::LeftButton, {}, at);
    QTest::mouseDClick(lb->viewport(), Qt::LeftButton, {}, at);
    // Running Help from its own page toggles the check off and hides the page.
    EXPECT_FALSE(run.form->am->caHelp->Checked());
    EXPECT_FALSE(help.isVisible());
}

TEST(HelpPage, ResizingKeepsTheDetailsAlongTheRightEdge)
{
    // A help form built alone, with no main window behind it.
    THelpForm help;
    help.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&help));
    help.resize(1000, 700);
    // With a height of 700 the tabs are 690 tall, the comment box 466, and a width of 1000 gives
    // the detail fields 657.
    EXPECT_EQ(help.pc->height(), 700 - 2 - 8);
    EXPECT_EQ(help.leCommentaire->height(), 700 - 226 - 8);
    EXPECT_EQ(help.leName->width(), 1000 - 335 - 8);
    for (QWidget* w : std::initializer_list<QWidget*>{help.leHint, help.leSwitch, help.leSyntaxe, help.leCommentaire})
        EXPECT_EQ(w->width(), help.leName->width());
}

TEST(HelpPage, TheDocumentationListsWhatTheHelpPageShows)
{
    // docs/ACTIONS.md comes from `cinelune-cli actions`, which builds the components
    // itself: it must name every action the window's help page lists.
    QFile doc(QStringLiteral(CINELUNE_SOURCE "/docs/ACTIONS.md"));
    ASSERT_TRUE(doc.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(doc.readAll());
    QTemporaryDir dir;
    THelpRun run(dir.path());
    THelpForm& help = run.Help();
    for (int t = 0; t < help.pc->count(); ++t) {
        // Each tab title must appear as a level-two heading on a line of its own.
        EXPECT_TRUE(text.contains("\n## " + help.pc->tabText(t) + "\n")) << help.pc->tabText(t).toStdString();
        const TObjetListBox* lb = help.List(help.pc->tabText(t));
        for (int i = 0; i < lb->count(); ++i) {
            QString decl;
            dynamic_cast<TActionObjet*>(lb->Objet(i))->Action()->GetScriptDeclaration(decl);
            // Only the first line of a declaration is searched, e.g. "procedure setAbout(const
            // fisTrue:Boolean);" for About, opening a table cell in backquotes.
            EXPECT_TRUE(text.contains("| `" + decl.section("\r\n", 0, 0) + "`")) << decl.toStdString();
        }
    }
}
