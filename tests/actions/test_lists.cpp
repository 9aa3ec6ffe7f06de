#include "FakeScriptHost.h"
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "actions/uScriptAction.h"
#include "actions/uWndComponent.h"

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QWidget>
#include <gtest/gtest.h>

TEST(ActionLists, FindActionIsExactAndFirst)
{
    TOrvActionList list;
    auto* first = new TNopeAction("naQuit", &list);
    new TNopeAction("naQuit", &list);
    list.AddAction(new QAction(&list));  // not of the family: skipped
    EXPECT_EQ(list.FindAction("naQuit"), first);
    EXPECT_EQ(list.FindAction("NAQUIT"), nullptr);
    EXPECT_EQ(list.FindAction("naNothing"), nullptr);
    delete first;
    EXPECT_NE(list.FindAction("naQuit"), nullptr);
    EXPECT_EQ(list.FamilyActions().size(), 1);
}

TEST(ActionLists, ActionsBelongToTheEnclosingForm)
{
    QWidget form;
    auto* list = new TOrvActionList(&form);
    auto* a = new TIntegerAction("iaVolume", list);
    EXPECT_EQ(a->parent(), &form);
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
    vol->OnDefault = [](QObject*, int32_t& d) { d = 60; return true; };
    int applies = 0;
    vol->ApplyWhenLoad = true;
    vol->HookApply = [&](const int32_t&) { ++applies; };
    auto* hidden = new TIntegerAction("iaHidden", &list);
    hidden->ScriptName = "Hidden";
    hidden->SetDefaultValue(5);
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
    EXPECT_EQ(nopeSaves, 1);
    EXPECT_FALSE(vol->SaveToPrefs(&gp));
    EXPECT_TRUE(nope->SaveToPrefs(&gp));
}

namespace {

// A component with two actions, wired to its own methods.
class TDemoMan : public TOrvActionComponent {
public:
    using TOrvActionComponent::TOrvActionComponent;
    TIntegerAction* iaVolume = nullptr;
    TNopeAction* naStop = nullptr;
    int stops = 0;
    QList<quint32> messages;

    void CreateActions() override
    {
        iaVolume = new TIntegerAction("iaVolume", this);
        naStop = new TNopeAction("naStop", this);
    }
    void InitActions() override
    {
        iaVolume->ScriptName = "Volume";
        iaVolume->SetShortCut(TextToShortCut("CTRL+U"));
        naStop->ScriptName = "Stop";
        naStop->SetHint("###");
    }
    void FetchActions() override
    {
        iaVolume = Fetch<TIntegerAction>("iaVolume");
        naStop = Fetch<TNopeAction>("naStop");
    }
    void WireActions() override
    {
        if (naStop) {
            naStop->HookApply = [this] { ++stops; };
            if (!Designing() && naStop->Hint() == QLatin1String("###"))
                naStop->SetHint("Arrête la lecture");
        }
    }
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
    designed.naStop->trigger();
    EXPECT_EQ(designed.stops, 1);

    // At run time a component creates nothing; it finds its actions in Loaded.
    TDemoMan runtime;
    EXPECT_EQ(runtime.Actions().size(), 0);
    auto* stop = new TNopeAction("naStop", &runtime);
    stop->SetHint("###");
    runtime.Loaded();
    EXPECT_EQ(runtime.naStop, stop);
    EXPECT_EQ(runtime.iaVolume, nullptr);  // missing: skipped silently
    EXPECT_EQ(stop->Hint(), QString("Arrête la lecture"));
    stop->Apply();
    EXPECT_EQ(runtime.stops, 1);

    PostMessage(runtime.Handle(), 0x2421);
    QCoreApplication::processEvents();
    EXPECT_EQ(runtime.messages, (QList<quint32>{0x2421}));
}

namespace {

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
        list.SetSwitch(&sw);
        sw.OnNoCommandLine = [this](QObject*) { noCommandLine = true; };
    }
    void run(const QStringList& args)
    {
        sw.SetArguments(args);
        sw.Activate();
    }
};

} // namespace

TEST(Switches, ArgumentForms)
{
    SwitchFixture f;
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
    g.run({"+volume", "/full", "-full", "/full"});
    EXPECT_EQ(g.vol->Value(), -1);  // no value: ApplyText("") on an integer
    EXPECT_TRUE(g.full->Checked());
}

TEST(Switches, QuitDisabledAndNameTable)
{
    SwitchFixture onlyQuit;
    onlyQuit.run({"/quit"});
    EXPECT_TRUE(onlyQuit.noCommandLine);

    SwitchFixture f;
    QWidget window;
    window.show();
    f.sw.MainWindow = &window;
    f.vol->setEnabled(false);
    f.run({"/volume=5", "/open", "-quit"});
    EXPECT_EQ(f.vol->Value(), 0);
    EXPECT_EQ(f.opens, 1);
    EXPECT_TRUE(f.sw.QuitRequested());
    EXPECT_FALSE(window.isVisible());

    const int names = f.sw.NameCount();
    f.list.SetSwitch(&f.sw);
    EXPECT_EQ(f.sw.NameCount(), names);
    TOrvSwitch other;
    f.list.SetSwitch(&other);
    EXPECT_EQ(f.sw.NameCount(), 0);
    EXPECT_EQ(other.NameCount(), names);
}

namespace {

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
    saveAndReload(spRegistre, dir.path() + "/");
    saveAndReload(spPortable, dir.path() + "/");
}
