/*
 * Tests action lists, action components, command-line switches and preference storage together.
 * Lists find actions by exact name and link a script host and a switch to their actions, chaining
 * and unchaining their registrations. Components either build their actions from a static table at
 * design time or find existing children in Loaded. Switches apply command-line arguments to the
 * matching actions, typed values survive a save and reload in both stores, and exceptions thrown
 * by preference hooks are expected to reach the log as warnings.
 */
#include "FakeScriptHost.h"
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "actions/uActionTable.h"
#include "actions/uActionsLog.h"
#include "actions/uScriptAction.h"
#include "actions/uWndComponent.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>
#include <stdexcept>

TEST(ActionLists, FindActionIsExactAndFirst)
{
    TOrvActionList list;
    // Two actions share the name, and the first one added is the one found.
    auto* first = new TNopeAction("naQuit", &list);
    new TNopeAction("naQuit", &list);
    list.AddAction(new QAction(&list));  // not of the family: skipped
    EXPECT_EQ(list.FindAction("naQuit"), first);
    // The search is case-sensitive.
    EXPECT_EQ(list.FindAction("NAQUIT"), nullptr);
    EXPECT_EQ(list.FindAction("naNothing"), nullptr);
    // Deleting the first leaves the second to be found; the plain QAction is not counted in the
    // family.
    delete first;
    EXPECT_NE(list.FindAction("naQuit"), nullptr);
    EXPECT_EQ(list.FamilyActions().size(), 1);
}

TEST(ActionLists, ActionsBelongToTheEnclosingForm)
{
    QWidget form;
    auto* list = new TOrvActionList(&form);
    auto* a = new TIntegerAction("iaVolume", list);
    // The action's parent is the widget that owns the list, not the list itself.
    EXPECT_EQ(a->parent(), &form);
    // An action created this way starts in the internal category, with no image, and included in
    // the preferences.
    EXPECT_EQ(a->Category, QString("internal"));
    EXPECT_EQ(a->ImageIndex(), -1);
    EXPECT_TRUE(a->IncludePrefs);
}

TEST(ActionLists, TwoListsChainOnOneHost)
{
    FakeScriptHost host;
    const auto original = host.CompileHandler();
    TOrvActionList one, two;
    (new TNopeAction("naA", &one))->ScriptName = "Alpha";
    (new TNopeAction("naB", &two))->ScriptName = "Beta";
    // Each list attached to the host adds its registrations after those already there, so the
    // declarations follow attach order.
    one.SetPascalScript(&host);
    two.SetPascalScript(&host);
    host.Compile();
    EXPECT_EQ(host.declarations,
              (QStringList{"function findnext:widestring;", "procedure Alpha;", "procedure Beta;"}));

    two.SetPascalScript(nullptr);  // the host gets back what `two` had found
    host.Compile();
    EXPECT_EQ(host.declarations, (QStringList{"function findnext:widestring;", "procedure Alpha;"}));
    one.SetPascalScript(nullptr);
    host.Compile();
    EXPECT_EQ(host.declarations, (QStringList{"function findnext:widestring;"}));
    (void)original;
}

TEST(ActionLists, DestroyedListOrHostLeavesNothingDangling)
{
    FakeScriptHost host;
    {
        TOrvActionList gone;
        (new TNopeAction("naA", &gone))->ScriptName = "Alpha";
        gone.SetPascalScript(&host);
    }
    host.Compile();  // the chain skips the destroyed list
    EXPECT_EQ(host.declarations, (QStringList{"function findnext:widestring;"}));

    TOrvActionList list;
    {
        FakeScriptHost temporary;
        list.SetPascalScript(&temporary);
        TOrvSwitch sw;
        list.SetSwitch(&sw);
    }
    // Both pointers read null once their objects have been destroyed in the inner scope.
    EXPECT_EQ(list.PascalScript(), nullptr);
    EXPECT_EQ(list.Switch(), nullptr);
}

TEST(ActionLists, LoadAndSaveWithoutStorage)
{
    TOrvalisPreferences gp;  // spNone at creation
    TOrvActionList list;
    auto* vol = new TIntegerAction("iaVolume", &list);
    vol->ScriptName = "Volume";
    vol->SetDefaultValue(50);
    // OnDefault replaces the designed default 50 with 60 before loading, and the replacement stays
    // as DefaultValue.
    vol->OnDefault = [](QObject*, int32_t& d) { d = 60; return true; };
    int applies = 0;
    vol->ApplyWhenLoad = true;
    vol->HookApply = [&](const int32_t&) { ++applies; };
    auto* hidden = new TIntegerAction("iaHidden", &list);
    hidden->ScriptName = "Hidden";
    hidden->SetDefaultValue(5);
    // Left out of the preferences, this action is not loaded at all: not even its default 5
    // reaches the value, and its apply is not run.
    hidden->IncludePrefs = false;
    hidden->ApplyWhenLoad = true;
    int hiddenApplies = 0;
    hidden->HookApply = [&](const int32_t&) { ++hiddenApplies; };
    auto* check = new TCheckAction("caLoop", &list);
    check->ScriptName = "Loop";
    check->SetDefaultValue(true);
    auto* nope = new TNopeAction("naQuit", &list);
    nope->ScriptName = "Quit";
    bool listEvent = false;
    list.OnLoadFromPrefs = [&](TOrvalisPreferences*) { listEvent = true; return true; };

    // With no storage, values fall back to their defaults and the load still reports success.
    EXPECT_TRUE(list.LoadFromPrefs(&gp));
    EXPECT_EQ(vol->Value(), 60);
    EXPECT_EQ(vol->DefaultValue(), 60);  // OnDefault changes the default for good
    EXPECT_EQ(applies, 1);
    EXPECT_EQ(hidden->Value(), 0);
    EXPECT_EQ(hiddenApplies, 0);
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(listEvent);

    // Nothing is stored in this mode: every valued save fails, the walk goes on.
    int nopeSaves = 0;
    nope->HookBeforeSave = [&] { ++nopeSaves; return true; };
    EXPECT_FALSE(list.SaveToPrefs(&gp));
    // The action without a value still has its save hook run.
    EXPECT_EQ(nopeSaves, 1);
    EXPECT_FALSE(vol->SaveToPrefs(&gp));
    // With no storage, an action that holds no value saves successfully, while a valued one fails.
    EXPECT_TRUE(nope->SaveToPrefs(&gp));
}

namespace {

// A component with two actions, wired to its own methods.
class TDemoMan : public TOrvActionComponent {
public:
    // Attaching the table in the constructor ties each row to its member, so both
    // CreateDesignActions and Loaded can fill iaVolume and naStop.
    explicit TDemoMan(QObject* owner = nullptr) : TOrvActionComponent(owner) { Table().AttachTo(*this); }
    TIntegerAction* iaVolume = nullptr;
    TNopeAction* naStop = nullptr;
    int stops = 0;
    QList<quint32> messages;

    static const TActionTable<TDemoMan>& Table()
    {
        // The naStop row has both a design hint and a run-time hint; which one the action ends
        // with depends on the path that built it.
        static const TActionTable<TDemoMan> table = {
            TActionRow{ORV_ACTION(TDemoMan, iaVolume), .ScriptName = "Volume", .ShortCut = "CTRL+U"},
            TActionRow{ORV_ACTION(TDemoMan, naStop), .ScriptName = "Stop", .Hint = "###",
                       .RunHint = "Arrête la lecture", .HookApply = [](TDemoMan& m) { ++m.stops; }},
        };
        return table;
    }
    // Records the id of each message the component receives.
    void WndProc(TMessage& m) override { messages.append(m.Msg); }
};

} // namespace

TEST(ActionComponents, DesignPathAndLoadedPath)
{
    TDemoMan designed;
    designed.CreateDesignActions();
    ASSERT_NE(designed.iaVolume, nullptr);
    EXPECT_EQ(designed.iaVolume->ShortCut(), TextToShortCut("CTRL+U"));
    EXPECT_EQ(designed.naStop->Hint(), QString("###"));  // kept while designing
    // Trigger runs the row's HookApply on this component.
    designed.naStop->trigger();
    EXPECT_EQ(designed.stops, 1);

    // At run time a component creates nothing; it finds its actions in Loaded.
    TDemoMan runtime;
    EXPECT_EQ(runtime.Actions().size(), 0);
    auto* stop = new TNopeAction("naStop", &runtime);
    stop->SetHint("###");
    // Loaded looks up each row's action among the component's children by name; the naStop it
    // finds gets the run-time hint in place of the ### placeholder, and also the row's hook.
    runtime.Loaded();
    EXPECT_EQ(runtime.naStop, stop);
    EXPECT_EQ(runtime.iaVolume, nullptr);  // missing: skipped silently
    EXPECT_EQ(stop->Hint(), QString("Arrête la lecture"));
    stop->Apply();
    EXPECT_EQ(runtime.stops, 1);

    // A posted message reaches WndProc only once the event loop runs.
    PostMessage(runtime.Handle(), 0x2421);
    QCoreApplication::processEvents();
    EXPECT_EQ(runtime.messages, (QList<quint32>{0x2421}));
}

namespace {

// One list of three switch-bearing actions bound to a switch object, with counters for the open
// action and for the no-command-line event.
struct SwitchFixture {
    TOrvActionList list;
    TOrvSwitch sw;
    TIntegerAction* vol;
    TCheckAction* full;
    TNopeAction* open;
    int opens = 0;
    bool noCommandLine = false;
    SwitchFixture()
    {
        vol = new TIntegerAction("iaVolume", &list);
        vol->Switch = "volume";
        full = new TCheckAction("caFull", &list);
        full->Switch = "full";
        open = new TNopeAction("naOpen", &list);
        open->Switch = "open";
        open->HookApply = [this] { ++opens; };
        // Binding the list gives the switch object the actions' switch names.
        list.SetSwitch(&sw);
        sw.OnNoCommandLine = [this](QObject*) { noCommandLine = true; };
    }
    void run(const QStringList& args)
    {
        // Arguments are set before Activate, which processes them.
        sw.SetArguments(args);
        sw.Activate();
    }
};

} // namespace

TEST(Switches, ArgumentForms)
{
    SwitchFixture f;
    // Switch names match regardless of case; the bare word and the unknown switch are passed over
    // without effect.
    f.run({"/VOLUME=30", "+full", "/open", "stray", "/unknown=1"});
    EXPECT_EQ(f.vol->Value(), 30);
    EXPECT_TRUE(f.full->Checked());
    EXPECT_EQ(f.opens, 1);
    EXPECT_FALSE(f.noCommandLine);
    EXPECT_FALSE(f.sw.QuitRequested());
    EXPECT_FALSE(f.sw.Executing());

    f.run({"/open"});  // a second activation processes nothing
    EXPECT_EQ(f.opens, 1);

    SwitchFixture g;
    // "+volume" carries no value, and the three switches on full leave it checked.
    g.run({"+volume", "/full", "-full", "/full"});
    EXPECT_EQ(g.vol->Value(), -1);  // no value: ApplyText("") on an integer
    EXPECT_TRUE(g.full->Checked());
}

TEST(Switches, QuitDisabledAndNameTable)
{
    SwitchFixture onlyQuit;
    // A command line holding only /quit counts as none, so OnNoCommandLine fires.
    onlyQuit.run({"/quit"});
    EXPECT_TRUE(onlyQuit.noCommandLine);

    SwitchFixture f;
    QWidget window;
    window.show();
    f.sw.MainWindow = &window;
    // The disabled action ignores its switch and keeps 0, while the other switches on the same
    // line still run.
    f.vol->setEnabled(false);
    f.run({"/volume=5", "/open", "-quit"});
    EXPECT_EQ(f.vol->Value(), 0);
    EXPECT_EQ(f.opens, 1);
    // -quit asks the program to quit and hides the main window given to the switch.
    EXPECT_TRUE(f.sw.QuitRequested());
    EXPECT_FALSE(window.isVisible());

    // Setting the same switch again adds no names; moving the list to another switch takes its
    // names away from the first.
    const int names = f.sw.NameCount();
    f.list.SetSwitch(&f.sw);
    EXPECT_EQ(f.sw.NameCount(), names);
    TOrvSwitch other;
    f.list.SetSwitch(&other);
    EXPECT_EQ(f.sw.NameCount(), 0);
    EXPECT_EQ(other.NameCount(), names);
}

namespace {

// One action of each valued class, each given a script name.
struct TypedList {
    TOrvActionList list;
    TIntegerAction* vol = new TIntegerAction("iaVolume", &list);
    TFontAction* font = new TFontAction("faFonte", &list);
    TRectAction* rect = new TRectAction("raBounds", &list);
    TWStringsAction* files = new TWStringsAction("saFiles", &list);
    TCheckAction* loop = new TCheckAction("caLoop", &list);
    TDoubleAction* speed = new TDoubleAction("daSpeed", &list);
    TWidestringAction* title = new TWidestringAction("waTitle", &list);
    TypedList()
    {
        vol->ScriptName = "Volume";
        font->ScriptName = "Fonte";
        rect->ScriptName = "Bounds";
        files->ScriptName = "Files";
        loop->ScriptName = "Loop";
        speed->ScriptName = "Speed";
        title->ScriptName = "Title";
    }
};

// Saves one set of values in the given mode, then reads them back into new objects under the same
// key; the writing side lives in its own scope, so its preferences object is gone before the
// reading side opens the key.
void saveAndReload(TSavePreferences mode, const QString& folder)
{
    TFont f;
    f.Name = "DejaVu Sans";
    f.Size = 14;
    f.Bold = true;
    {
        TOrvalisPreferences gp;
        gp.titre = "CineluneTest";
        gp.SetProgramFolder(folder);
        gp.SetMode(mode);
        TypedList out;
        out.vol->SetValue(7000);
        out.font->SetValue(f);
        out.rect->SetValue(TRect{1, 2, 3, 4});
        out.files->SetValue({"/a b.mp4", "/c.mp4"});
        out.loop->SetChecked(true);
        out.speed->SetValue(1.25);
        out.title->SetValue("Été");
        // Values are saved under the key opened here, and the reading side opens the same one.
        ASSERT_TRUE(gp.OpenKey("Tmainform"));
        EXPECT_TRUE(out.list.SaveToPrefs(&gp));
        gp.CloseKey();
    }  // the ini storage writes its file here
    TOrvalisPreferences gp;
    gp.titre = "CineluneTest";
    gp.SetProgramFolder(folder);
    gp.SetMode(mode);
    ASSERT_TRUE(gp.OpenKey("Tmainform"));
    TypedList in;
    EXPECT_TRUE(in.list.LoadFromPrefs(&gp));
    EXPECT_EQ(in.vol->Value(), 7000);
    EXPECT_EQ(in.font->Value(), f);
    EXPECT_EQ(in.rect->Value(), (TRect{1, 2, 3, 4}));
    EXPECT_EQ(in.files->Value(), (QStringList{"/a b.mp4", "/c.mp4"}));
    EXPECT_TRUE(in.loop->Checked());
    EXPECT_DOUBLE_EQ(in.speed->Value(), 1.25);
    EXPECT_EQ(in.title->Value(), QString("Été"));
    gp.SetMode(spNone);  // leaves nothing behind
}

} // namespace

TEST(ActionLists, TypedValuesSurviveBothStores)
{
    QTemporaryDir dir;
    // The same round trip runs for spRegistre, then spPortable, in one temporary folder.
    saveAndReload(spRegistre, dir.path() + "/");
    saveAndReload(spPortable, dir.path() + "/");
}

namespace {

// One row of each family, with the columns the tables use.
class TTableMan : public TOrvActionComponent {
public:
    explicit TTableMan(QObject* owner = nullptr) : TOrvActionComponent(owner) { Table().AttachTo(*this); }
    TCheckAction* caLoop = nullptr;
    TNopeAction* naFirst = nullptr;
    TNopeAction* naSecond = nullptr;
    TDoubleAction* daSpeed = nullptr;
    TRectAction* raBounds = nullptr;
    QStringList calls;
    double speed = 0;

    void Rewind() { calls << "rewind"; }

    static const TActionTable<TTableMan>& Table()
    {
        using M = TTableMan;
        // Designated initializers fill only the columns a row needs. A column given two values,
        // like Caption, Hint, RunHint and ImageIndex for caLoop, holds the true-state value first
        // and the false-state value second. HookApply takes a member function pointer in one row
        // and lambdas in the others. An empty Category stays empty, unlike the default.
        // IncludePrefs false keeps naSecond out of the stored preferences.
        static const TActionTable<M> table = {
            TActionRow{ORV_ACTION(M, caLoop), .ScriptName = "Loop", .Caption = {"Boucle", "Une fois"},
                       .Hint = {"Cliquez pour jouer une fois", "Cliquez pour boucler"},
                       .RunHint = {"Jouer une fois", "Boucler"}, .ShortCut = "Ctrl+L", .ImageIndex = {4, 5},
                       .ApplyWhenLoad = true, .DefaultValue = true,
                       .HookDefault = [](M& m, bool&) { m.calls << "default"; return true; },
                       .HookTrueApply = [](M& m) { m.calls << "loop"; },
                       .HookFalseApply = [](M& m) { m.calls << "once"; }},
            TActionRow{ORV_ACTION(M, naFirst), .ScriptName = "First", .Caption = "Début", .ShortCut = "F9",
                       .ImageIndex = 7, .Category = "", .HookApply = &M::Rewind},
            TActionRow{ORV_ACTION(M, naSecond), .ScriptName = "Second", .ShortCut = "F9", .SharedShortCut = true,
                       .Category = "Dossiers", .IncludePrefs = false},
            TActionRow{ORV_ACTION(M, daSpeed), .ScriptName = "Speed", .DefaultValue = 1.5,
                       .HookApply = [](M& m, const double& v) { m.speed = v; }},
            TActionRow{ORV_ACTION(M, raBounds), .ScriptName = "Bounds", .DefaultValue = TRect{0, 0, 640, 480}},
        };
        return table;
    }
};

} // namespace

TEST(ActionTables, DesignPathGivesEveryColumn)
{
    TTableMan m;
    m.CreateDesignActions();
    // List order is table order.
    const QList<QAction*> expected{m.caLoop, m.naFirst, m.naSecond, m.daSpeed, m.raBounds};
    EXPECT_EQ(m.Actions(), expected);
    EXPECT_EQ(m.caLoop->InternalId, QString("caLoop"));
    EXPECT_EQ(m.caLoop->ScriptName, QString("Loop"));
    // Default true shows the True texts; the run-time hints replaced the design ones.
    EXPECT_TRUE(m.caLoop->Checked());
    EXPECT_EQ(m.caLoop->Caption(), QString("Boucle"));
    EXPECT_EQ(m.caLoop->TrueHint(), QString("Jouer une fois"));
    EXPECT_EQ(m.caLoop->FalseHint(), QString("Boucler"));
    // Hint follows the checked state and shows the true run-time hint.
    EXPECT_EQ(m.caLoop->Hint(), QString("Jouer une fois"));
    EXPECT_EQ(m.caLoop->ImageIndex(), 4);
    EXPECT_EQ(m.caLoop->FalseImageIndex(), 5);
    EXPECT_EQ(m.caLoop->ShortCut(), TextToShortCut("Ctrl+L"));
    EXPECT_TRUE(m.caLoop->ApplyWhenLoad);
    // A row with no Category column gets internal.
    EXPECT_EQ(m.caLoop->Category, QString("internal"));

    EXPECT_EQ(m.naFirst->Caption(), QString("Début"));
    EXPECT_EQ(m.naFirst->ImageIndex(), 7);
    EXPECT_TRUE(m.naFirst->Category.isEmpty());
    EXPECT_EQ(m.naFirst->shortcuts().size(), 1);
    // The second holder of F9 shows the key but leaves it to the first.
    EXPECT_EQ(m.naSecond->ShortCut(), TextToShortCut("F9"));
    EXPECT_TRUE(m.naSecond->shortcuts().isEmpty());
    EXPECT_EQ(m.naSecond->Category, QString("Dossiers"));
    EXPECT_FALSE(m.naSecond->IncludePrefs);

    EXPECT_EQ(m.daSpeed->DefaultValue(), 1.5);
    EXPECT_EQ(m.raBounds->DefaultValue(), (TRect{0, 0, 640, 480}));

    // Hooks: member function pointers and lambdas alike.
    m.naFirst->Execute();
    // naFirst calls Rewind; Execute on the checked caLoop turns it false and runs the false hook.
    // No "default" entry appears in calls, so creating the design actions did not run HookDefault.
    m.caLoop->Execute();
    m.daSpeed->SetValue(2.0);
    EXPECT_EQ(m.calls, (QStringList{"rewind", "once"}));
    // Setting the double applies it through the row's lambda.
    EXPECT_EQ(m.speed, 2.0);
    EXPECT_FALSE(m.naSecond->HookApply);  // no hook column: left unset
}

TEST(ActionTables, StoredPathFindsWhatExistsAndSkipsTheRest)
{
    TTableMan m;
    // A stored description with two of the five actions, one of them of another class.
    auto* loop = new TCheckAction("caLoop", &m);
    loop->SetFalseHint("gardé");
    // The name matches but the class does not.
    new TIntegerAction("daSpeed", &m);
    m.Loaded();
    EXPECT_EQ(m.caLoop, loop);
    EXPECT_EQ(m.daSpeed, nullptr);  // wrong class: not taken
    EXPECT_EQ(m.naFirst, nullptr);
    EXPECT_EQ(m.raBounds, nullptr);
    EXPECT_EQ(loop->FalseHint(), QString("Boucler"));  // not a placeholder: replaced
    // Loaded attached the row's hooks, so checking runs the true hook; nothing had run before.
    loop->SetChecked(true);
    EXPECT_EQ(m.calls, QStringList{"loop"});
    // Nothing was created on this path.
    EXPECT_EQ(m.Actions().size(), 2);
}

namespace {

QStringList* g_warnings = nullptr;

// Keeps only warnings in the actions category, and only while g_warnings points at a list.
void CollectWarnings(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (g_warnings && type == QtWarningMsg && QLatin1String(context.category) == QLatin1String("cinelune.actions"))
        g_warnings->append(text);
}

} // namespace

TEST(ActionFailures, PreferenceBoundariesLogWhatTheyCaught)
{
    TOrvalisPreferences gp;  // spNone at creation
    QStringList warnings;
    g_warnings = &warnings;
    const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);

    TOrvActionList list;
    auto* vol = new TIntegerAction("iaVolume", &list);
    vol->ScriptName = "Volume";
    // Each hook throws a different kind of exception: a std exception here, an int and a logic
    // error below.
    vol->HookDefault = [](int32_t&) -> bool { throw std::runtime_error("disque plein"); };
    auto* full = new TCheckAction("caFull", &list);
    full->HookBeforeSave = [](bool&) -> bool { throw 42; };
    auto* stop = new TNopeAction("naStop", &list);
    stop->HookBeforeSave = []() -> bool { throw std::logic_error("arrêt"); };

    // Each boundary catches what its hook throws and returns false instead of letting it escape.
    EXPECT_FALSE(vol->LoadFromPrefs(&gp));
    EXPECT_FALSE(full->SaveToPrefs(&gp));
    EXPECT_FALSE(stop->SaveToPrefs(&gp));

    // The handler and the pointer are restored before the ASSERT below, which would otherwise end
    // the test with the handler still writing into this local list.
    qInstallMessageHandler(previous);
    g_warnings = nullptr;
    ASSERT_EQ(warnings.size(), 3);
    // Each warning names the action's InternalId, the stage and the exception text, or "unknown
    // exception" for the int.
    EXPECT_TRUE(warnings[0].contains("iaVolume")) << warnings[0].toStdString();
    EXPECT_TRUE(warnings[0].contains("loading the preference"));
    EXPECT_TRUE(warnings[0].contains("disque plein"));
    EXPECT_TRUE(warnings[1].contains("caFull"));
    EXPECT_TRUE(warnings[1].contains("saving the preference"));
    EXPECT_TRUE(warnings[1].contains("unknown exception"));
    EXPECT_TRUE(warnings[2].contains("naStop"));
    EXPECT_TRUE(warnings[2].contains("arrêt"));
}
