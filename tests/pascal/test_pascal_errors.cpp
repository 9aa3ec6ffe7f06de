// Compiler messages, run-time errors and the limits that keep bad scripts harmless.
#include "PascalRun.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

TEST(CompileMessages, FirstErrorOnlyWithLineAndColumn)
{
    // 'Foo' is indented by four spaces, so with 1-based columns it starts at column 5, which the
    // expected message below shows.
    const PascalRun r = runPascal("begin\n  writeln('a');\n    Foo;\n  Bar := 1;\nend.");
    EXPECT_FALSE(r.compiled);
    EXPECT_EQ(r.messages, QStringList{"[Error] (3:5): Unknown identifier 'Foo'"});
}

TEST(CompileMessages, TableOfErrors)
{
    // Each case pairs a script that must be refused with the exact text of the last message the
    // compiler gives for it.
    struct E {
        const char* script;
        const char* message;
    };
    // Columns are 1-based and point at the token where the parser stopped. In the first case the
    // 19 characters "begin writeln('a') " come before the second writeln, so the error is at
    // column 20.
    const E cases[] = {
        {"begin writeln('a') writeln('b') end.", "[Error] (1:20): ';' expected but identifier 'writeln' found"},
        {"var i: Integer; begin i := 'x'; end.", "[Error] (1:28): Incompatible types: 'Integer' and 'Char'"},
        {"var i: Integer; begin i := 'xy'; end.", "[Error] (1:28): Incompatible types: 'Integer' and 'string'"},
        {"begin if 1 then ; end.", "[Error] (1:10): Boolean expression expected"},
        {"begin writeln('abc); end.", "[Error] (1:15): Unterminated string"},
        {"begin { never closed end.", "[Error] (1:7): Unterminated comment"},
        {"begin Break; end.", "[Error] (1:7): 'Break' outside of a loop"},
        {"procedure P; forward; begin end.", "[Error] (1:11): Unsatisfied forward declaration 'P'"},
        {"var x: TNothing; begin end.", "[Error] (1:8): Unknown type 'TNothing'"},
        {"procedure P(s: string); begin end; begin P('a', 'b'); end.", "[Error] (1:49): Too many actual parameters for 'P'"},
        // writeln takes Pascal's arguments; what cannot be written is refused.
        {"type TRec = record x: Integer; end; var v: TRec; begin writeln(v); end.", "[Error] (1:64): Cannot write values of type 'TRec'"},
        {"begin writeln('a':3:1); end.", "[Error] (1:21): Decimals are only allowed for real values"},
        {"var a: Integer; a: string; begin end.", "[Error] (1:17): Duplicate identifier 'a'"},
        {"begin end", "[Error] (1:10): '.' expected but end of file found"},
        {"{$IFDEF X} begin end.", "[Error] (1:22): Missing {$ENDIF}"},
        {"const C = 1 div 0; begin end.", "[Error] (1:13): Division by zero"},
        {"var s: string; begin s := s + 1; end.", "[Error] (1:29): Operator not applicable to 'string' and 'Integer'"},
        {"begin writeln('x' ; end.", "[Error] (1:19): ')' expected but ';' found"},
        {"var a: array[1..2000000000] of Integer; begin end.", "[Error] (1:14): Invalid array bounds"},
        {"type R = record a: array[1..1000] of Integer; end; var a: array[1..100000] of R; begin end.", "[Error] (1:59): Array too large"},
        {"begin if 'a' in ['ab'] then ; end.", "[Error] (1:14): Operator not applicable to 'Char' and 'set of string'"},
    };
    for (const E& c : cases) {
        const PascalRun r = runPascal(QString::fromUtf8(c.script));
        EXPECT_FALSE(r.compiled) << c.script;
        // Only the last message is compared, so earlier hints cannot disturb the check. When the
        // list is empty, value(-1) returns an empty string, so the test fails instead of indexing
        // out of range.
        EXPECT_EQ(r.messages.value(r.messages.size() - 1).toStdString(), std::string(c.message)) << c.script;
    }
}

TEST(CompileMessages, HintForUnusedVariableThenSuccess)
{
    const PascalRun r = runPascal("var unused: Integer;\nprocedure P; var x, y: Integer; begin y := 1; end;\nbegin P; end.");
    EXPECT_TRUE(r.compiled);
    EXPECT_EQ(r.messages, (QStringList{"[Hint] (2:18): Variable 'x' never used", "[Hint] (1:5): Variable 'unused' never used"}));
}

TEST(RuntimeErrors, CarryTheLineOfTheFailingStatement)
{
    struct E {
        const char* script;
        const char* error;
    };
    const E cases[] = {
        {"var i: Integer;\nbegin\n  i := 0;\n  i := 10 div i;\nend.", "Runtime error at line 4: Division by zero"},
        {"var a: array[1..3] of Integer; i: Integer;\nbegin i := 4;\n a[i] := 1; end.", "Runtime error at line 3: Index out of range (4)"},
        {"var s: string;\nbegin s := 'ab';\n writeln(s[3]); end.", "Runtime error at line 3: String index out of range (3)"},
        {"var d: Double;\nbegin\n d := 1 / (d * 0); end.", "Runtime error at line 3: Division by zero"},
        {"begin\n\n RaiseException(0, 'custom'); end.", "Runtime error at line 3: custom"},
        {"var x: Int64;\nbegin\n x := Round(1e300); end.", "Runtime error at line 3: Invalid floating point operation"},
        {"var s: string;\nbegin\n SetLength(s, 2000000000); end.", "Runtime error at line 3: Out of memory"},
        {"var a: array of Integer;\nbegin\n SetLength(a, 100000000); end.", "Runtime error at line 3: Out of memory"},
        {"var s: string;\nbegin\n s := StringOfChar('x', Int64(1) shl 40); end.", "Runtime error at line 3: Out of memory"},
        {"procedure R(n: Integer); begin R(n + 1); end;\nbegin R(0); end.", "Runtime error at line 1: Stack overflow"},
    };
    for (const E& c : cases) {
        const PascalRun r = runPascal(QString::fromUtf8(c.script));
        // ASSERT ends the whole test at the first case that does not compile and prints its
        // messages, because the run-time checks would be meaningless.
        ASSERT_TRUE(r.compiled) << c.script << r.messages.join('\n').toStdString();
        // ran is false whenever execution ends in an error, and error then holds the formatted
        // text.
        EXPECT_FALSE(r.ran) << c.script;
        EXPECT_EQ(r.error.toStdString(), std::string(c.error)) << c.script;
    }
}

// In C++, dividing the lowest Int64 by -1 overflows. The engine must instead give
// -9223372036854775808 for div, 0 for mod, and the same value for Abs. 1 shl 70 prints 64, which
// matches a shift count taken modulo 64 (70 - 64 = 6, and 2^6 = 64).
TEST(RuntimeErrors, Int64EdgeCasesDoNotTrap)
{
    // m is built as -9223372036854775807 - 1 because the literal 9223372036854775808 does not fit
    // an Int64.
    const PascalRun r = runPascal(
        "var m, d: Int64; begin m := -9223372036854775807 - 1; d := -1; writeln(IntToStr(m div d)); "
        "writeln(IntToStr(m mod d)); writeln(IntToStr(Abs(m))); writeln(IntToStr(1 shl 70)); end.");
    ASSERT_TRUE(r.ran) << r.error.toStdString();
    EXPECT_EQ(r.out, (QStringList{"-9223372036854775808", "0", "-9223372036854775808", "64"}));
}

TEST(Limits, DeepOrLongScriptsAreRefusedNotCrashing)
{
    // Each of the four scripts breaks a depth or complexity limit: 100000 nested parentheses,
    // 50000 nested begin blocks, a 50001-term sum chain and 20000 chained else-ifs. Each must
    // yield one compile error rather than exhaust the native stack.
    const QString parens = "var x: Integer; begin x := " + QString(100000, '(') + "1" + QString(100000, ')') + "; end.";
    const QString blocks = "begin " + QString("begin ").repeated(50000) + QString("end; ").repeated(50000) + "end.";
    QString chain = "var x: Integer; begin x := x";
    for (int k = 0; k < 50000; ++k)
        chain += " + x";
    chain += "; end.";
    QString ifs = "var x: Integer; begin ";
    for (int k = 0; k < 20000; ++k)
        ifs += "if x = 1 then x := 2 else ";
    ifs += "x := 3; end.";
    for (const QString& s : {parens, blocks, chain, ifs}) {
        const PascalRun r = runPascal(s);
        EXPECT_FALSE(r.compiled);
        // Exactly one message is required; ASSERT also guards the messages[0] access below.
        ASSERT_EQ(r.messages.size(), 1);
        EXPECT_TRUE(r.messages[0].contains("Nesting too deep") || r.messages[0].contains("Expression too complex"))
            << r.messages[0].toStdString();
    }
    // A long flat script is fine.
    QString flat = "var x: Integer; begin ";
    // Twenty thousand statements at one level are accepted, so only depth is limited, not length.
    // x starts at 0, so the loop leaves 20000.
    for (int k = 0; k < 20000; ++k)
        flat += "x := x + 1; ";
    flat += "writeln(IntToStr(x)); end.";
    const PascalRun ok = runPascal(flat);
    ASSERT_TRUE(ok.ran) << ok.messages.join('\n').toStdString();
    EXPECT_EQ(ok.text(), "20000");
}

// The recursion grows a string argument on every call until the stack limit is hit. The overflow
// is raised as an ordinary script exception, so the handler prints its message and execution
// continues to 'after'.
TEST(Limits, StackOverflowIsCatchableAndTheEngineStaysUsable)
{
    const PascalRun r = runPascal(
        "function Deep(n: Integer; s: string): Integer; begin Result := Deep(n + 1, s + 'x') + 1; end;\n"
        "begin try Deep(0, ''); except writeln(ExceptionMessage); end; writeln('after'); end.");
    ASSERT_TRUE(r.ran) << r.error.toStdString();
    EXPECT_EQ(r.out, (QStringList{"Stack overflow", "after"}));
}

// The empty except swallows every script exception, so a stop request must end the loop some other
// way. calls staying at exactly 100 shows that no tick runs after stop() is requested inside the
// 100th call.
TEST(Limits, StopEndsEvenLoopsThatCatchEverything)
{
    pas::Engine e;
    int calls = 0;
    e.setScript("begin while True do try tick; except end; end.");
    // The handler captures calls and e by reference; both live on the test's stack for as long as
    // the engine runs.
    e.setRegisterHandler([&](pas::Engine& en) {
        en.addFunction("procedure tick;", [&](QVariantList&) {
            if (++calls == 100)
                e.stop();
            return QVariant();
        });
    });
    ASSERT_TRUE(e.compile());
    EXPECT_FALSE(e.execute());
    EXPECT_TRUE(e.lastError().contains("Script stopped")) << e.lastError().toStdString();
    EXPECT_EQ(calls, 100);
    // Runs again after a stop.
    calls = 0;
    // A second execute on the same compiled engine starts cleanly. The earlier stop does not carry
    // over, and the loop again runs until the 100th tick stops it.
    EXPECT_FALSE(e.execute());
    EXPECT_EQ(calls, 100);
}

TEST(Preprocessor, DefinesConditionsAndIncludes)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile inc(dir.filePath("inc.pas"));
    ASSERT_TRUE(inc.open(QIODevice::WriteOnly));
    inc.write("procedure Included; begin writeln('included'); end;\n");
    inc.close();
    // self.pas includes itself, which exercises the limit on include depth.
    QFile self(dir.filePath("self.pas"));
    ASSERT_TRUE(self.open(QIODevice::WriteOnly));
    self.write("{$I self.pas}");
    self.close();

    // Each call builds a fresh engine with the temporary folder as include path and a host writeln
    // that appends to r.out. The script only executes if compile succeeded.
    auto run = [&](const QString& script, const QStringList& defines) {
        PascalRun r;
        pas::Engine e;
        e.setScript(script);
        e.setDefines(defines);
        e.setIncludeFolder(dir.path());
        e.setRegisterHandler([&](pas::Engine& en) {
            en.addFunction("procedure writeln(s: string);", [&](QVariantList& a) {
                r.out << a[0].toString();
                return QVariant();
            });
        });
        r.compiled = e.compile();
        for (const auto& m : e.messages())
            r.messages << m.toString();
        if (r.compiled)
            r.ran = e.execute();
        return r;
    };
    const QString script = "{$I inc.pas}\nbegin {$IFDEF LINUX} writeln('linux'); {$ELSE} writeln('other'); {$ENDIF}\n"
                           "{$DEFINE LOCAL}{$IFNDEF LOCAL} writeln('no'); {$ENDIF}{$UNDEF LOCAL}{$IFDEF LOCAL} writeln('no'); {$ENDIF}\n"
                           "{$IFDEF A}{$IFDEF B} writeln('ab'); {$ELSE} writeln('a'); {$ENDIF}{$ENDIF} Included; end.";
    // The define "linux" satisfies {$IFDEF LINUX}, so define names match without regard to case.
    // LOCAL is defined and then undefined, so both of its branches stay silent. With A set but not
    // B, the nested block prints 'a'.
    PascalRun r = run(script, {"linux", "A"});
    ASSERT_TRUE(r.ran) << r.messages.join('\n').toStdString();
    EXPECT_EQ(r.out, (QStringList{"linux", "a", "included"}));
    // With no defines every IFDEF branch is skipped and the ELSE prints 'other'. The include still
    // supplies Included.
    r = run(script, {});
    EXPECT_EQ(r.out, (QStringList{"other", "included"}));

    // A missing include is reported at the directive's own position and stops compilation.
    r = run("{$I missing.pas} begin end.", {});
    EXPECT_EQ(r.messages, QStringList{"[Error] (1:1): Cannot include 'missing.pas': file not found"});
    // The self-include ends with a single error instead of recursing without bound.
    r = run("{$I self.pas} begin end.", {});
    ASSERT_EQ(r.messages.size(), 1);
    EXPECT_TRUE(r.messages[0].contains("Include files nested too deep")) << r.messages[0].toStdString();
    // An error inside an included file names that file.
    QFile bad(dir.filePath("bad.pas"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    bad.write("\nprocedure P; begin Nope; end;");
    bad.close();
    r = run("{$I bad.pas} begin end.", {});
    EXPECT_EQ(r.messages, QStringList{"[Error] bad.pas(2:20): Unknown identifier 'Nope'"});
}

} // namespace
