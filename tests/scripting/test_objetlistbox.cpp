// The list of objects kept in the order of a sort key: insertion, replacement of equal
// keys, re-sorting, the count hint and the Delete key; and the help's action entries.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "platform/uShortcuts.h"
#include "scripting/uActionObjet.h"
#include "scripting/uObjetListbox.h"

#include <QTest>
#include <gtest/gtest.h>

namespace {

// A list object whose display text and sort name are the same; it counts its own destruction
// through an optional counter, so a test can see when the list frees it.
struct TNamed : TAbstractListObjet {
    explicit TNamed(const QString& name, int* freed = nullptr) : m_freed(freed) { DisplayText = SortName = name; }
    ~TNamed() override
    {
        if (m_freed)
            ++*m_freed;
    }
    // Null means destruction is not counted.
    int* m_freed;
};

// The row texts from top to bottom.
QStringList Texts(const TObjetListBox& lb)
{
    QStringList out;
    for (int i = 0; i < lb.count(); ++i)
        out << lb.item(i)->text();
    return out;
}

} // namespace

TEST(ObjetListBox, KeepsTheOrderOfTheKeysAndReplacesAnEqualKey)
{
    TObjetListBox lb;
    int freed = 0;
    lb.AddObjet(std::make_unique<TNamed>("Moyen"));
    EXPECT_EQ(lb.currentRow(), 0);  // the only entry becomes current
    lb.AddObjet(std::make_unique<TNamed>("zèbre"));
    // Only this object counts its destruction, so a later replacement can be checked.
    lb.AddObjet(std::make_unique<TNamed>("Abeille", &freed));
    EXPECT_EQ(Texts(lb), QStringList({"Abeille", "Moyen", "zèbre"}));
    EXPECT_EQ(lb.currentRow(), 1);  // the cursor stayed on its entry
    EXPECT_EQ(lb.CurrentObjet()->DisplayText, "Moyen");

    // The same key (whatever the case): the newer object replaces the older one, the
    // text stays.
    auto later = std::make_unique<TNamed>("ABEILLE");
    TAbstractListObjet* kept = later.get();
    // AddObjet returns the row the object went to, 0 here; the list owns its objects, so the older
    // "Abeille" is destroyed, exactly once.
    EXPECT_EQ(lb.AddObjet(std::move(later)), 0);
    EXPECT_EQ(freed, 1);
    EXPECT_EQ(lb.Objet(0), kept);
    EXPECT_EQ(lb.item(0)->text(), "Abeille");
    EXPECT_EQ(lb.count(), 3);
}

TEST(ObjetListBox, CountHintAndSelection)
{
    TObjetListBox lb;
    QList<std::pair<int, int>> counts;
    // Receives the number of selected entries and the total after each change.
    lb.OnCountsChange = [&](int selected, int count) { counts.append({selected, count}); };
    for (const char* n : {"a", "b", "c"})
        lb.AddObjet(std::make_unique<TNamed>(n));
    EXPECT_EQ(lb.toolTip(), "un item sélectionné sur 3");
    // One call per insertion; with the current row as the only selected entry the hint is
    // singular.
    EXPECT_EQ(counts.size(), 3);
    lb.item(0)->setSelected(true);
    lb.item(2)->setSelected(true);
    // After selecting two rows by hand, RefreshCounts recomputes the hint and reports (2, 3).
    lb.RefreshCounts();
    EXPECT_EQ(lb.toolTip(), "2 items sélectionnés sur 3");
    EXPECT_EQ(counts.last(), std::make_pair(2, 3));

    // Indexes outside the list are ignored; -1 clears the cursor.
    lb.SelectIndex(1);
    EXPECT_EQ(lb.currentRow(), 1);
    lb.SelectIndex(7);
    EXPECT_EQ(lb.currentRow(), 1);
    lb.SelectIndex(-1);
    EXPECT_EQ(lb.currentRow(), -1);
    EXPECT_EQ(lb.CurrentObjet(), nullptr);
}

TEST(ObjetListBox, DeleteRemovesTheSelectionOnlyWhenAllowed)
{
    TObjetListBox lb;
    for (const char* n : {"a", "b", "c", "d"})
        lb.AddObjet(std::make_unique<TNamed>(n));
    lb.show();
    // The list must be shown and exposed for the key click to reach it.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&lb));
    lb.clearSelection();
    lb.item(2)->setSelected(true);
    lb.item(3)->setSelected(true);
    QTest::keyClick(&lb, Qt::Key_Delete);
    EXPECT_EQ(lb.count(), 4);  // KeyDelete is off at creation

    lb.KeyDelete = true;
    // Rows 2 and 3 are selected again before each key press, so every press acts on the same
    // selection.
    lb.item(2)->setSelected(true);
    lb.item(3)->setSelected(true);
    QTest::keyClick(&lb, Qt::Key_Delete, Qt::ShiftModifier);
    EXPECT_EQ(lb.count(), 4);  // not with Shift
    lb.item(2)->setSelected(true);
    lb.item(3)->setSelected(true);
    QTest::keyClick(&lb, Qt::Key_Delete);
    EXPECT_EQ(Texts(lb), QStringList({"a", "b"}));
    EXPECT_EQ(lb.currentRow(), 1);  // the entry before the last removed
    EXPECT_EQ(lb.toolTip(), "un item sélectionné sur 2");
}

TEST(ActionObjet, SortKeysByNameShortcutAndSwitch)
{
    TOrvActionList list;
    auto* quit = new TNopeAction("naQuit", &list);
    quit->ScriptName = "Quit";
    quit->SetShortCut(TextToShortCut("Alt+F4"));
    auto* folder = new TWidestringAction("waFolder", &list);
    folder->ScriptName = "Folder";
    auto* help = new TCheckAction("caHelp", &list);
    help->ScriptName = "Help";
    help->SetShortCut(TextToShortCut("F1"));

    struct Case {
        TCustomAbstractAction* action;
        QString alpha, raccourci, sw;
    };
    // Alpha sorts by script name; Raccourci by shortcut text plus name, or "zzz" plus name without
    // a shortcut, so such actions sort last; Switch by switch plus name, or "zzz" plus name
    // without one.
    const Case cases[] = {
        {quit, "Quit", ShortCutToText(quit->ShortCut()) + "Quit", "zzzQuit"},
        {folder, "Folder", "zzzFolder", "zzzFolder"},
        {help, "Help", ShortCutToText(help->ShortCut()) + "Help", "zzzHelp"},
    };
    for (const Case& c : cases) {
        const TActionObjet o(c.action);
        EXPECT_EQ(o.SortKey(TSortIndex::Alpha()), c.alpha);
        EXPECT_EQ(o.SortKey(TSortIndex::Raccourci()), c.raccourci);
        EXPECT_EQ(o.SortKey(TSortIndex::Switch()), c.sw);
        // A sort index the object does not know gives an empty key.
        EXPECT_EQ(o.SortKey(TSortIndex{"autre", "", ""}), "");
    }
    folder->Switch = "dossier";
    // Once the switch is set, it replaces the "zzz" prefix.
    EXPECT_EQ(TActionObjet(folder).SortKey(TSortIndex::Switch()), "dossierFolder");

    // Sorted by shortcut, the action without one comes last.
    TObjetListBox lb;
    lb.SortIndex = TSortIndex::Raccourci();
    for (TCustomAbstractAction* a : list.FamilyActions())
        lb.AddObjet(std::make_unique<TActionObjet>(a));
    EXPECT_EQ(Texts(lb).last(), "Folder");
}

TEST(ActionObjet, TextsOfTheHelp)
{
    TOrvActionList list;
    auto* volume = new TIntegerAction("iaVolume", &list);
    volume->ScriptName = "Volume";
    volume->SetDefaultValue(42);
    volume->SetHint("Le volume");
    volume->Comments = QStringList{"Entre 0 et 100"};
    TActionHelpTexts t = TActionObjet::Texts(volume);
    EXPECT_EQ(t.ScriptName, "Volume");
    EXPECT_EQ(t.ShortCut, "");
    // An integer action is declared as a procedure taking one const integer named aInteger.
    EXPECT_EQ(t.Declaration, "procedure Volume(const aInteger:integer);");
    EXPECT_EQ(t.Switch, "");
    EXPECT_EQ(t.Hint, "Le volume");
    EXPECT_EQ(t.Default, "42");
    EXPECT_EQ(t.Comments, QStringList{"Entre 0 et 100"});

    volume->Switch = "volume";
    // The switch text is "/" plus the switch, "=", and the parameter name.
    EXPECT_EQ(TActionObjet::Texts(volume).Switch, "/volume=aInteger");
    // When HookDefault supplies the value, the help shows ComputedDefault() instead of the stored
    // 42.
    volume->HookDefault = [](int32_t& v) { v = 7; return true; };
    EXPECT_EQ(TActionObjet::Texts(volume).Default, TActionObjet::ComputedDefault());

    auto* check = new TCheckAction("caPlein", &list);
    check->ScriptName = "Plein";
    check->SetDefaultValue(true);
    EXPECT_EQ(TActionObjet::Texts(check).Default, "True");
    auto* nope = new TNopeAction("naRien", &list);
    nope->ScriptName = "Rien";
    EXPECT_EQ(TActionObjet::Texts(nope).Default, "");
    // A boolean default reads "True", an action with no value has no default, and a null action
    // gives empty texts.
    EXPECT_EQ(TActionObjet::Texts(nullptr).ScriptName, "");
}
