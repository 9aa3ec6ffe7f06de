/*
 * Tests the action classes through what they show to scripts: the Pascal macro line each class
 * writes while recording, which applies get recorded and which nested ones do not, the prepare
 * step a triggered valued action needs, how ApplyText reads each kind of value, the declarations
 * and switch texts each class builds, and how procedures registered on a script host replay values
 * into the actions. Recording is switched on only by pointing the global MacroLines at a list,
 * which the Recording helper does for the length of a test.
 */
#include "FakeScriptHost.h"
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Turns recording on for the scope of a test.
struct Recording {
    QStringList lines;
    // The destructor sets both globals back, so no later test writes into a list that no longer
    // exists.
    Recording() { MacroLines = &lines; MacroNesting = false; }
    ~Recording() { MacroLines = nullptr; MacroNesting = false; }
};

template <class A>
A* make(TOrvActionList& list, const QString& id, const QString& scriptName)
{
    auto* a = new A(id, &list);  // owned by the list's owner (here the list itself)
    a->ScriptName = scriptName;
    return a;
}

} // namespace

TEST(Actions, MacroLinesOfEveryClass)
{
    // Under a French default locale 1.5 would be written with a comma; the expected line keeps the
    // dot, so recorded numbers do not follow the default locale.
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    TOrvActionList list;
    Recording rec;
    make<TIntegerAction>(list, "iaVolume", "Volume")->SetValue(5000);
    make<TCheckAction>(list, "caFullScreen", "FullScreen")->SetChecked(true);
    make<TNopeAction>(list, "naQuit", "Quit")->Apply();
    // The single quote inside the text is doubled in the recorded Pascal string, giving 'l''été'.
    make<TWidestringAction>(list, "waTitre", "Titre")->SetValue("l'été");
    // clRed is recorded as $0000FF, and ApplyText reads the same hex form back, as
    // ApplyTextConversions shows.
    make<TColorAction>(list, "iaCouleur", "Couleur")->SetValue(clRed);
    make<TDoubleAction>(list, "daVitesse", "Vitesse")->SetValue(1.5);
    make<TPointAction>(list, "paPos", "Pos")->SetValue(TPoint{10, -20});
    // TRect{1,2,3,4} is recorded as Bounds(1,3,2,4): the middle two values swap to follow the
    // procedure's left,right,top,bottom order.
    make<TRectAction>(list, "raBounds", "Bounds")->SetValue(TRect{1, 2, 3, 4});
    make<TBooleanAction>(list, "baMute", "Mute")->SetValue(true);
    // A list becomes a bracketed Pascal list of quoted strings with each quote doubled; the empty
    // list below gives [].
    make<TWStringsAction>(list, "saListe", "Liste")->SetValue({"a", "b'c"});
    make<TWStringsAction>(list, "saVide", "Vide")->SetValue({});
    TFont f;
    f.Name = "Arial";
    f.Size = 12;
    f.Color = 0x00FF00;
    f.Bold = true;
    f.StrikeOut = true;
    // The font is written as name, size, colour, then the style flags in the order bold, italic,
    // underline, strike-out, matching the Fonte declaration.
    make<TFontAction>(list, "faFonte", "Fonte")->SetValue(f);
    // Put back here so the following tests run under the C locale.
    QLocale::setDefault(QLocale::c());

    const QStringList expected = {
        "    Volume(5000);",
        "    setFullScreen(True);",
        "    Quit;",
        "    Titre('l''été');",
        "    Couleur($0000FF);",
        "    Vitesse(1.5);",
        "    Pos(10,-20);",
        "    Bounds(1,3,2,4);",
        "    Mute(True);",
        "    Liste(['a', 'b''c']);",
        "    Vide([]);",
        "    Fonte('Arial', 12, $00FF00, True, False, False, True);",
    };
    EXPECT_EQ(rec.lines, expected);
}

TEST(Actions, RecordingRules)
{
    TOrvActionList list;
    auto* inner = make<TIntegerAction>(list, "iaInner", "Inner");
    auto* outer = make<TNopeAction>(list, "naOuter", "Outer");
    int innerApplies = 0;
    inner->HookApply = [&](const int32_t&) { ++innerApplies; };
    outer->HookApply = [&] { inner->SetValue(7); };  // applied by a recorded action
    auto* silent = make<TNopeAction>(list, "naSilent", "");
    auto* mute = make<TBooleanAction>(list, "baMute", "Mute");
    int muteApplies = 0;
    mute->HookApply = [&](const bool&) { ++muteApplies; };
    auto* script = make<TCheckAction>(list, "caScript", "Script");
    bool nestedDuringScript = false;
    // Runs while the script action is being applied; MacroNesting is read here to show that it is
    // set during that apply.
    script->HookTrueApply = [&] {
        nestedDuringScript = MacroNesting;
        inner->SetValue(9);
    };
    auto* check = make<TCheckAction>(list, "caLoop", "Loop");
    int checkApplies = 0;
    check->HookFalseApply = [&] { ++checkApplies; };

    // Recording starts only after the hooks are wired, so only the applies below can reach
    // rec.lines.
    Recording rec;
    outer->Apply();
    // An empty ScriptName leaves nothing to record.
    silent->Apply();
    mute->SetValue(false);  // already false: nothing at all
    script->SetChecked(true);
    check->SetChecked(false);  // same state, still applies and records
    check->SetChecked(false);

    // Outer is recorded, but neither the SetValue(7) its hook makes nor the SetValue(9) made
    // inside the script hook.
    EXPECT_EQ(rec.lines, (QStringList{"    Outer;", "    setLoop(False);", "    setLoop(False);"}));
    EXPECT_EQ(inner->Value(), 9);
    // One apply comes from the outer hook (7) and one from the script hook (9), which leaves the
    // value at 9.
    EXPECT_EQ(innerApplies, 2);
    EXPECT_EQ(muteApplies, 0);
    EXPECT_TRUE(nestedDuringScript);
    EXPECT_EQ(checkApplies, 2);
    // Nesting is cleared again once the outermost apply returns.
    EXPECT_FALSE(MacroNesting);
}

TEST(Actions, ExecuteNeedsPrepareForValuedActions)
{
    TOrvActionList list;
    auto* vol = make<TIntegerAction>(list, "iaVolume", "Volume");
    int applies = 0;
    vol->HookApply = [&](const int32_t&) { ++applies; };
    // Triggering a valued action that has no OnPrepare does not apply it.
    vol->trigger();
    EXPECT_EQ(applies, 0);

    vol->OnPrepare = [](QObject*, int32_t& v) { v = 42; return true; };
    vol->HookPrepare = [](int32_t& v) { v += 1; return true; };
    vol->trigger();
    // OnPrepare runs first and sets 42, then HookPrepare adds one, giving 43; the other order
    // would have left 42.
    EXPECT_EQ(vol->Value(), 43);
    EXPECT_EQ(applies, 1);

    vol->HookPrepare = [](int32_t&) { return false; };  // a cancelled dialog
    vol->trigger();
    // The refused prepare leaves the value at 43.
    EXPECT_EQ(vol->Value(), 43);

    auto* check = make<TCheckAction>(list, "caX", "X");
    check->SetTrueCaption("Oui");
    check->SetFalseCaption("Non");
    check->SetDefaultValue(false);
    // With the default false, the caption is the false text.
    EXPECT_EQ(check->Caption(), QString("Non"));
    check->trigger();  // a button click toggles through the action, not Qt
    EXPECT_TRUE(check->Checked());
    EXPECT_TRUE(check->isChecked());
    EXPECT_EQ(check->Caption(), QString("Oui"));
    check->setEnabled(false);
    // A disabled action refuses Execute and keeps its state.
    EXPECT_FALSE(check->Execute());
    EXPECT_TRUE(check->Checked());
}

TEST(Actions, ApplyTextConversions)
{
    TOrvActionList list;
    auto* i = make<TIntegerAction>(list, "ia", "I");
    auto* d = make<TDoubleAction>(list, "da", "D");
    auto* b = make<TBooleanAction>(list, "ba", "B");
    auto* c = make<TCheckAction>(list, "ca", "C");
    auto* col = make<TColorAction>(list, "co", "Col");
    auto* p = make<TPointAction>(list, "pa", "P");
    auto* r = make<TRectAction>(list, "ra", "R");
    auto* s = make<TWStringsAction>(list, "sa", "S");
    auto* f = make<TFontAction>(list, "fa", "F");

    i->ApplyText("12");
    EXPECT_EQ(i->Value(), 12);
    // Text that is not an integer gives -1 rather than keeping the previous 12.
    i->ApplyText("douze");
    EXPECT_EQ(i->Value(), -1);
    d->ApplyText("2.25");
    EXPECT_DOUBLE_EQ(d->Value(), 2.25);
    // Text that is not a number gives 0.0.
    d->ApplyText("abc");
    EXPECT_DOUBLE_EQ(d->Value(), 0.0);

    struct B { const char* text; bool value; };
    // Boolean and check actions read text alike: surrounding spaces are ignored, "Vrai", "2", "T",
    // "v" and "true" give true, while "non", "0" and the empty text give false.
    for (const B& t : {B{"  Vrai ", true}, B{"2", true}, B{"non", false}, B{"T", true}, B{"v", true},
                       B{"true", true}, B{"0", false}, B{"", false}}) {
        b->ApplyText(t.text);
        EXPECT_EQ(b->Value(), t.value) << t.text;
        c->ApplyText(t.text);
        EXPECT_EQ(c->Checked(), t.value) << t.text;
    }

    col->ApplyText("clRed");
    EXPECT_EQ(col->Value(), clRed);
    // Hex text is read in the order it is recorded in: $FF0000 gives clBlue.
    col->ApplyText("$FF0000");
    EXPECT_EQ(col->Value(), clBlue);
    // An unreadable colour keeps the previous value instead of resetting it.
    col->ApplyText("pas une couleur");
    EXPECT_EQ(col->Value(), clBlue);

    p->ApplyText("(10, 20)");
    EXPECT_EQ(p->Value(), (TPoint{10, 20}));
    // The parentheses are optional, and a part that is not a number becomes 0.
    p->ApplyText("10,20");
    EXPECT_EQ(p->Value(), (TPoint{10, 20}));
    p->ApplyText(" (x, 5) ");
    EXPECT_EQ(p->Value(), (TPoint{0, 5}));
    r->ApplyText("(1,2,3,4)");
    EXPECT_EQ(r->Value(), (TRect{1, 2, 3, 4}));
    // Three numbers are not a rectangle, so the value stays as it was.
    r->ApplyText("(1,2,3)");
    EXPECT_EQ(r->Value(), (TRect{1, 2, 3, 4}));

    // Items split on commas and on unquoted spaces; quotes keep "b c" together, a doubled quote
    // stands for one, and the trailing comma adds an empty last item.
    s->ApplyText("a,\"b c\", d e,\"x\"\"y\",");
    EXPECT_EQ(s->Value(), (QStringList{"a", "b c", "d", "e", "x\"y", ""}));

    const TFont before = f->Value();
    // A bare name is not a font text, so the value is unchanged.
    f->ApplyText("Arial");
    EXPECT_EQ(f->Value(), before);
}

TEST(Actions, DeclarationsAndSwitchTexts)
{
    TOrvActionList list;
    struct Case { TCustomAbstractAction* a; const char* decl; const char* sw; const char* vars; };
    auto* rect = make<TRectAction>(list, "raB", "Bounds");
    auto* rect2 = make<TRectAction>(list, "raC", "Cadre");
    auto* font = make<TFontAction>(list, "faF", "Fonte");
    auto* check = make<TCheckAction>(list, "caFS", "FullScreen");
    auto* nope = make<TNopeAction>(list, "naQ", "Quit");
    auto* vol = make<TIntegerAction>(list, "iaV", "Volume");
    auto* named = make<TWidestringAction>(list, "waN", "Nom");
    // Each switch name is the lowercased ScriptName, which is why the switch texts below start
    // with /bounds, /fonte and so on.
    for (auto* a : list.FamilyActions())
        a->Switch = a->ScriptName.toLower();
    // A preset Variables is taken as the parameter name in both texts instead of the class's own
    // default.
    named->Variables = "leNom";

    // The check action declares a set procedure taking the Boolean plus a bare procedure, and its
    // switch accepts /name, +name and -name; an action without a value has empty Variables.
    const Case cases[] = {
        {rect, "procedure Bounds(const left,right,top,bottom:integer);", "/bounds=left,right,top,bottom", "left,right,top,bottom"},
        {font, "procedure Fonte(aName:widestring;aSize:integer;aColor:TColor;isBold:Boolean;isItalic:Boolean;isUnderline:Boolean;isStrikeOut:Boolean);",
         "/fonte=aFont", "aFont"},
        {check, "procedure setFullScreen(const fisTrue:Boolean);\r\nprocedure FullScreen;", "/fullscreen +fullscreen -fullscreen", "fisTrue"},
        {nope, "procedure Quit;", "/quit", ""},
        {vol, "procedure Volume(const aInteger:integer);", "/volume=aInteger", "aInteger"},
        {named, "procedure Nom(const leNom:widestring);", "/nom=leNom", "leNom"},
    };
    // Each case asks for the declaration before the switch text, so Variables holds the names the
    // declaration chose, and the switch text reuses them.
    for (const Case& c : cases) {
        QString decl, sw;
        c.a->GetScriptDeclaration(decl);
        c.a->GetSwitchSyntax(sw);
        EXPECT_EQ(decl, QString(c.decl));
        EXPECT_EQ(sw, QString(c.sw));
        EXPECT_EQ(c.a->Variables, QString(c.vars));
    }
    // The switch text first: its own default stays in Variables.
    QString sw;
    rect2->GetSwitchSyntax(sw);
    EXPECT_EQ(sw, QString("/cadre=aRect"));
    EXPECT_EQ(rect2->Variables, QString("aRect"));
}

TEST(Actions, RegisteredProceduresReplayRecordedValues)
{
    TOrvActionList list;
    FakeScriptHost host;
    // The list is attached before any action exists; the actions are still declared at Compile,
    // because registration reads the list when the host compiles.
    list.SetPascalScript(&host);
    auto* rect = make<TRectAction>(list, "raB", "Bounds");
    auto* check = make<TCheckAction>(list, "caFS", "FullScreen");
    auto* strings = make<TWStringsAction>(list, "saL", "Liste");
    auto* font = make<TFontAction>(list, "faF", "Fonte");
    // An action without ScriptName is not registered.
    make<TNopeAction>(list, "naAnon", "");
    host.Compile();

    // The host's own handler runs first, then the list's actions are added.
    EXPECT_EQ(host.declarations.first(), QString("function findnext:widestring;"));
    EXPECT_TRUE(host.declarations.contains("procedure setFullScreen(const aBoolean:Boolean);"));
    EXPECT_TRUE(host.declarations.contains("procedure FullScreen;"));
    EXPECT_EQ(host.declarations.size(), 6);  // built-in, rect, 2 for the check, list, font

    // Recorded as Bounds(L,R,T,B); replayed through the procedure with that order.
    host.Call("Bounds", {1, 3, 2, 4});
    EXPECT_EQ(rect->Value(), (TRect{1, 2, 3, 4}));
    host.Call("setFullScreen", {true});
    EXPECT_TRUE(check->Checked());
    // The bare procedure toggles the check, turning true into false.
    host.Call("FullScreen");
    EXPECT_FALSE(check->Checked());
    // A list argument arrives as a QVariantList of strings.
    host.Call("Liste", {QVariantList{"x", "y"}});
    EXPECT_EQ(strings->Value(), (QStringList{"x", "y"}));
    // The colour argument 255 arrives as clRed; the flags follow in the order bold, italic,
    // underline, strike-out.
    host.Call("Fonte", {"Arial", 12, 255, true, false, true, false});
    EXPECT_EQ(font->Value().Name, QString("Arial"));
    EXPECT_EQ(font->Value().Color, clRed);
    EXPECT_TRUE(font->Value().Bold && font->Value().Underline && !font->Value().Italic);
}
