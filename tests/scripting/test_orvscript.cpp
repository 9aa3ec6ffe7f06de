// The script host: status lines, built-ins, registrations and the action lists' chain.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "scripting/uOrvScript.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs scripts and records the text of each showmessage call.
struct Host {
    TOrvScript script;
    QStringList shown;
    Host()
    {
        script.SetShowMessageSink([this](const QString& t) { shown << t; });
    }
    // Compiles, then executes, returning the compile messages followed by those of the run;
    // Messages after Execute holds only the run's lines, as StatusLines shows.
    QStringList run(const QString& text)
    {
        script.SetScriptText(text);
        script.Compile();
        QStringList all = script.Messages();
        script.Execute();
        return all + script.Messages();
    }
};

TEST(OrvScript, StatusLines)
{
    Host h;
    // Executing before any compilation is refused with a status line.
    h.script.Execute();
    EXPECT_EQ(h.script.Messages(), QStringList{"### Compilation non prête"});

    EXPECT_EQ(h.run("begin showmessage('a'); end."),
              (QStringList{"*** Compilation succeeded ***", "*** Exécution réussie ***"}));
    EXPECT_EQ(h.shown, QStringList{"a"});

    // Hints come before the success line.
    EXPECT_EQ(h.run("var x: Integer;\nbegin end."),
              (QStringList{"[Hint] (1:5): Variable 'x' never used", "*** Compilation succeeded ***", "*** Exécution réussie ***"}));

    h.script.SetScriptText("begin\n  Nope;\nend.");
    h.script.Compile();
    EXPECT_EQ(h.script.Messages(), (QStringList{"[Error] (2:3): Unknown identifier 'Nope'", "### Compilation Failed"}));
    // After a failed compile, Compiled() is false and Execute refuses to run.
    EXPECT_FALSE(h.script.Compiled());
    h.script.Execute();
    EXPECT_EQ(h.script.Messages(), QStringList{"### Compilation non prête"});

    // The compile succeeds; the division by zero is a runtime error reported with its line, 4.
    EXPECT_EQ(h.run("var i: Integer;\nbegin\n i := 0;\n i := 1 div i;\nend."),
              (QStringList{"*** Compilation succeeded ***",
                           "### Erreur pendant l'exécution: Runtime error at line 4: Division by zero"}));
    // The host stays usable after a failed run.
    EXPECT_EQ(h.run("begin end.").last(), "*** Exécution réussie ***");
}

TEST(OrvScript, BuiltInFileRoutines)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    // Two of the three files end in .txt, one in upper case.
    for (const char* name : {"b.txt", "a.TXT", "c.mp4"}) {
        QFile f(base + "/" + name);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    QDir(base).mkdir("sub");
    Host h;
    // findfirst takes a folder and a mask and returns a full path; findnext gives the next match
    // and "" at the end.
    const QStringList msgs = h.run(QStringLiteral(
        "var s, all: string; begin s := findfirst('%1', '*.txt'); while s <> '' do begin all := all + s + ';'; s := findnext; end; "
        "findclose; showmessage(all); s := findfirst('%1/', '*.*'); all := ''; while s <> '' do begin all := all + extractfilename(s) + ','; "
        "s := findnext; end; showmessage(all); showmessage(findfirst('%1', '*.none') + '|' + findnext); end.").arg(base));
    EXPECT_EQ(msgs.last(), "*** Exécution réussie ***") << msgs.join('\n').toStdString();
    ASSERT_EQ(h.shown.size(), 3);
    // The mask matches a.TXT as well, and the matches come sorted by name.
    EXPECT_EQ(h.shown[0], QStringLiteral("%1/a.TXT;%1/b.txt;").arg(base));
    // With "*.*" the listing also holds "." and ".." and the folder "sub".
    EXPECT_EQ(h.shown[1], ".,..,a.TXT,b.txt,c.mp4,sub,");
    // With no match, findfirst and findnext both return "".
    EXPECT_EQ(h.shown[2], "|");
}

TEST(OrvScript, BuiltInPathTexts)
{
    Host h;
    h.run("begin showmessage(extractfilename('/v/d/film.mp4') + '|' + extractfilepath('/v/d/film.mp4') + '|' + "
          "extractfileext('/v/d/film.mp4') + '|' + extractfileext('/v/d.x/noext') + '|' + changefileext('/v/a.b/noext', '.srt') + '|' + "
          "changefileext('/v/film.mp4', '.scn') + '|' + extractfilename('film')); end.");
    // extractfilepath keeps the trailing "/", a dot in a folder name is no extension, and
    // changefileext appends one to a name that has none.
    EXPECT_EQ(h.shown, QStringList{"film.mp4|/v/d/|.mp4||/v/a.b/noext.srt|/v/film.scn|film"});
}

TEST(OrvScript, FoldersTrashAndRename)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString base = dir.path();
    const QString ro = base + "/ro.txt";
    {
        QFile f(ro);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    }
    // The file is made read-only; it still goes to the trash, and the script shows "trashed".
    QFile::setPermissions(ro, QFileDevice::ReadOwner);
    {
        QFile f(base + "/old.txt");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    Host h;
    const QStringList msgs = h.run(QStringLiteral(
        "begin forcedirectories('%1/x/y/z'); renamefile('%1/old.txt', '%1/x/new.txt'); "
        "if deletefiletorecyclebin('%1/ro.txt') then showmessage('trashed'); "
        "if not deletefiletorecyclebin('%1/missing.txt') then showmessage('missing'); end.").arg(base));
    EXPECT_EQ(msgs.last(), "*** Exécution réussie ***") << msgs.join('\n').toStdString();
    EXPECT_TRUE(QDir(base + "/x/y/z").exists());
    EXPECT_TRUE(QFile::exists(base + "/x/new.txt"));
    EXPECT_FALSE(QFile::exists(base + "/old.txt"));
    EXPECT_FALSE(QFile::exists(ro));
    EXPECT_EQ(h.shown, (QStringList{"trashed", "missing"}));

    const QStringList bad = h.run("begin\n forcedirectories(''); end.");
    EXPECT_EQ(bad.last(), "### Erreur pendant l'exécution: Runtime error at line 2: Cannot create a folder with an empty name");
}

TEST(OrvScript, DeclarationsOfTheHost)
{
    Host h;
    int compiles = 0;
    h.script.OnCompile = [&](TOrvScript* sender) {
        ++compiles;
        EXPECT_EQ(sender, &h.script);
        // Declared inside OnCompile; the argument arrives as a number, which Extra shows.
        EXPECT_TRUE(sender->AddMethod("procedure Extra(const aColor:TColor);", [&](TScriptArgs& a) {
            h.shown << QString::number(a[0].toLongLong());
            return QVariant();
        }));
    };
    const QStringList msgs = h.run(
        "var p: TPoint; r: TRect; g: TGUID; m: TSavePreferences; a: TAlignment; b: TBorderIcons; w: TSHORTCUT; "
        "begin p.x := 1; r.Right := 2; g.D4[0] := 3; m := spNone; a := taCenter; b := [biHelp]; w := 65535; "
        "Extra(clMoneyGreen); Extra(clRed); Extra(clSkyBlue + clCream - SecsPerDay + MSecPerDay); Extra(Ord(m) + Ord(a)); "
        "if (biHelp in b) and (w = 65535) then Extra(p.x + r.Right + g.D4[0]); end.");
    EXPECT_EQ(msgs.last(), "*** Exécution réussie ***") << msgs.join('\n').toStdString();
    EXPECT_EQ(compiles, 1);
    // The last value is 1 + 2 + 3 = 6 from p.x, r.Right and g.D4[0]; OnCompile ran once for the
    // single compilation.
    EXPECT_EQ(h.shown, (QStringList{"12639424", "255", QString::number(15780518LL + 15793151 - 86400 + 86400000), "4", "6"}));
    // Registration outside a compilation is refused.
    EXPECT_FALSE(h.script.AddMethod("procedure Late;", [](TScriptArgs&) { return QVariant(); }));
}

TEST(OrvScript, ActionListsChainTheirProcedures)
{
    TOrvScript host;
    TOrvActionList first, second;
    auto* volume = new TIntegerAction(QStringLiteral("iaVolume"), &first);
    volume->setParent(&first);
    volume->ScriptName = QStringLiteral("Volume");
    auto* full = new TCheckAction(QStringLiteral("caFullScreen"), &second);
    full->setParent(&second);
    full->ScriptName = QStringLiteral("FullScreen");
    auto* hidden = new TNopeAction(QStringLiteral("naHidden"), &second);
    hidden->setParent(&second);
    // Both lists attach to the same host, so one script can call the procedures of either.
    first.SetPascalScript(&host);
    second.SetPascalScript(&host);

    // The integer action is called with its value; the check action is set through "set" plus its
    // script name.
    host.SetScriptText("begin\n    Volume(5000);\n    setFullScreen(True);\nend.");
    host.Compile();
    EXPECT_EQ(host.Messages().last(), "*** Compilation succeeded ***") << host.Messages().join('\n').toStdString();
    host.Execute();
    EXPECT_EQ(host.Messages().last(), "*** Exécution réussie ***") << host.Messages().join('\n').toStdString();
    EXPECT_EQ(volume->Value(), 5000);
    EXPECT_TRUE(full->isChecked());

    // An action without a script name is not callable.
    host.SetScriptText("begin naHidden; end.");
    host.Compile();
    // The action's object name does not make it callable either.
    EXPECT_EQ(host.Messages().last(), "### Compilation Failed");
}

TEST(OrvScript, SleepProcessMessagesAndNestedRuns)
{
    Host h;
    bool delivered = false;
    // A queued call that only runs when events are processed; processmessages in the script
    // delivers it.
    QMetaObject::invokeMethod(&h.script, [&] { delivered = true; }, Qt::QueuedConnection);
    h.script.OnCompile = [&](TOrvScript* sender) {
        // An action that runs the script again while it runs is refused, not re-entered.
        sender->AddMethod("procedure Again;", [&](TScriptArgs&) {
            h.script.Execute();
            h.shown << h.script.Messages();
            return QVariant();
        });
    };
    const QStringList msgs = h.run("begin sleep(5); processmessages; Again; end.");
    EXPECT_EQ(msgs.last(), "*** Exécution réussie ***") << msgs.join('\n').toStdString();
    EXPECT_TRUE(delivered);
    // The nested Execute is refused with an error line, while the outer run still succeeds.
    EXPECT_EQ(h.shown, QStringList{"### Erreur pendant l'exécution: A script is running"});
}

TEST(OrvScript, ClearsMacroNestingAtCreation)
{
    // MacroNesting is global state; creating a host clears it.
    MacroNesting = true;
    TOrvScript host;
    EXPECT_FALSE(MacroNesting);
}

} // namespace
