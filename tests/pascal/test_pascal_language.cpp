// The language: each case is a whole program and the lines it writes.
#include "PascalRun.h"

#include <gtest/gtest.h>

namespace {

// One parameterised case: a label, a whole Pascal program and the exact text it must write.
struct Case {
    // Becomes the gtest parameter name once every character other than a letter or digit is
    // replaced by an underscore, so labels must still differ after that mapping.
    const char* name;
    // Passed to runPascal as UTF-8; some scripts start with a program header and uses clause and
    // some go straight to begin, so both forms are covered.
    const char* script;
    // Compared as one string with the produced text, with a newline between written lines.
    const char* expected;
};

// Each entry becomes one instance of Language.ProducesOutput, and its expected text is worked out
// from Pascal rules. For example, 2 + 3 * 4 - 10 div 3 mod 2 is 2 + 12 - (3 mod 2) = 13. The value
// -7 div 2 truncates toward zero to -3, and -7 mod 2 keeps the dividend's sign, giving -1. $FF and
// not $0F xor 1 is ($FF and $F0) xor 1 = 241. In the case test, 'big' and '!' appear twice because
// both statements after else belong to it, for i = 5 and i = 6.
const Case kCases[] = {
    {"minimal", "begin writeln('hi') end.", "hi"},
    {"program header and uses",
     "program Demo; uses SysUtils, Classes;\nbegin writeln('x'); end.", "x"},
    {"integer arithmetic and precedence",
     "begin writeln(IntToStr(2 + 3 * 4 - 10 div 3 mod 2)); writeln(IntToStr(-7 div 2)); "
     "writeln(IntToStr(-7 mod 2)); writeln(IntToStr(1 shl 10 shr 2)); writeln(IntToStr($FF and not $0F xor 1)); end.",
     "13\n-3\n-1\n256\n241"},
    {"float promotion",
     "var d: Double; begin d := 7 / 2; writeln(FloatToStr(d)); d := 1 + 0.5; writeln(FloatToStr(d * 2)); end.",
     "3.5\n3"},
    {"integer widths wrap on store",
     "var b: Byte; w: Word; s: ShortInt; i: Integer; c: Cardinal; begin b := 255; b := b + 1; w := 65535 + 2; "
     "s := 127 + 1; i := 2147483647; i := i + 1; c := -1; "
     "writeln(IntToStr(b) + ' ' + IntToStr(w) + ' ' + IntToStr(s) + ' ' + IntToStr(i) + ' ' + IntToStr(c)); end.",
     "0 1 -128 -2147483648 4294967295"},
    {"strings, chars and indexing",
     "var s: string; c: Char; begin s := 'abc' + #65 + 'x'''; c := s[2]; s[1] := 'Z'; "
     "writeln(s); writeln(c + c); writeln(IntToStr(Length(s))); writeln(#$41#66'C'); end.",
     "ZbcAx'\nbb\n6\nABC"},
    {"boolean short-circuit",
     "var n: Integer; function T: Boolean; begin n := n + 1; Result := True; end;\n"
     "begin n := 0; if False and T then writeln('no'); if True or T then writeln('yes'); writeln(IntToStr(n)); "
     "if (n = 1) xor True then writeln('xor'); end.",
     "yes\n0\nxor"},
    {"if else chain", "var i: Integer; begin for i := 1 to 3 do if i = 1 then writeln('one') else if i = 2 then writeln('two') else writeln('many'); end.",
     "one\ntwo\nmany"},
    {"case with ranges, lists and else",
     "var i: Integer; begin for i := 0 to 6 do case i of 0: writeln('zero'); 1, 2: writeln('small'); 3..4: writeln('mid'); "
     "else writeln('big'); writeln('!'); end; end.",
     "zero\nsmall\nsmall\nmid\nmid\nbig\n!\nbig\n!"},
    {"case on strings",
     "procedure P(s: string); begin case s of 'a': writeln('A'); 'b', 'c': writeln('BC'); else writeln('?'); end; end;\n"
     "begin P('a'); P('c'); P('zz'); end.",
     "A\nBC\n?"},
    {"for to and downto, loop bounds evaluated once",
     "var i, n: Integer; s: string; begin n := 3; for i := 1 to n do begin n := 10; s := s + IntToStr(i); end; "
     "for i := 3 downto 1 do s := s + IntToStr(i); for i := 5 to 4 do s := s + 'never'; writeln(s); end.",
     "123321"},
    {"while, repeat, break and continue",
     "var i: Integer; s: string; begin i := 0; while True do begin Inc(i); if i > 5 then Break; if i mod 2 = 0 then Continue; "
     "s := s + IntToStr(i); end; repeat Dec(i, 2); until i < 0; writeln(s + ' ' + IntToStr(i)); end.",
     "135 -2"},
    {"procedures with value, var, const and out parameters",
     "procedure Swap(var a, b: Integer); var t: Integer; begin t := a; a := b; b := t; end;\n"
     "procedure Get(out x: string; const y: string); begin x := y + '!'; end;\n"
     "procedure NoChange(a: Integer); begin a := 99; end;\n"
     "var x, y: Integer; s: string; begin x := 1; y := 2; Swap(x, y); NoChange(x); Get(s, 'ok'); "
     "writeln(IntToStr(x) + IntToStr(y) + s); end.",
     "21ok!"},
    {"functions: Result, name assignment, exit, recursion",
     "function Fact(n: Integer): Int64; begin if n <= 1 then Fact := 1 else Fact := n * Fact(n - 1); end;\n"
     "function Sign(n: Integer): Integer; begin Result := 0; if n < 0 then begin Result := -1; Exit; end; "
     "if n > 0 then Exit(1); end;\n"
     "begin writeln(IntToStr(Fact(20))); writeln(IntToStr(Sign(-5)) + IntToStr(Sign(0)) + IntToStr(Sign(7))); end.",
     "2432902008176640000\n-101"},
    {"forward declarations and mutual recursion",
     "function IsOdd(n: Integer): Boolean; forward;\n"
     "function IsEven(n: Integer): Boolean; begin if n = 0 then Result := True else Result := IsOdd(n - 1); end;\n"
     "function IsOdd(n: Integer): Boolean; begin if n = 0 then Result := False else Result := IsEven(n - 1); end;\n"
     "begin if IsOdd(7) and IsEven(10) then writeln('ok'); end.",
     "ok"},
    {"const, type and local sections",
     "const N = 3 * 2; Greeting = 'hi' + '!'; Half = N / 4;\n"
     "type TNum = Integer; TColorKind = (ckRed, ckGreen, ckBlue);\n"
     "function F: string; const L = 'local'; var k: TColorKind; begin k := ckBlue; Result := L + IntToStr(Ord(k)); end;\n"
     "var t: TNum = 4; begin writeln(IntToStr(N + t) + Greeting + FloatToStr(Half) + F); end.",
     "10hi!1.5local2"},
    {"enumerations, Succ, Pred, Low, High",
     "type TDay = (Mon, Tue, Wed); var d: TDay; begin d := Succ(Mon); writeln(IntToStr(Ord(d))); d := Pred(Wed); "
     "writeln(IntToStr(Ord(d))); writeln(IntToStr(Ord(High(TDay))) + IntToStr(Ord(Low(TDay)))); if d < Wed then writeln('lt'); "
     "for d := Mon to Wed do writeln(IntToStr(Ord(d))); end.",
     "1\n1\n20\nlt\n0\n1\n2"},
    {"sets and in",
     "type TOpt = (oA, oB, oC, oD); TOpts = set of TOpt; var s: TOpts; c: Char; begin s := [oA, oC]; "
     "if oC in s then writeln('c'); if not (oB in s) then writeln('not b'); s := s + [oB..oD] - [oA]; Include(s, oA); Exclude(s, oD); "
     "if s = [oA, oB, oC] then writeln('eq'); if [oA] <= s then writeln('sub'); c := 'q'; if c in ['a'..'z', '_'] then writeln('lower'); "
     "if 300 in [1, 2] then writeln('never'); end.",
     "c\nnot b\neq\nsub\nlower"},
    {"records and with",
     "type TPt = record x, y: Integer; name: string; end; var p, q: TPt; "
     "function Mk(a: Integer): TPt; begin Result.x := a; Result.y := a * 2; Result.name := 'm'; end;\n"
     "begin p.x := 1; p.y := 2; q := p; q.x := 5; with p do begin x := x + 10; name := 'p'; end; "
     "writeln(IntToStr(p.x) + IntToStr(p.y) + p.name + IntToStr(q.x)); q := Mk(4); writeln(IntToStr(q.y) + q.name); "
     "with Mk(7) do writeln(IntToStr(y)); end.",
     "112p5\n8m\n14"},
    {"static arrays, multi-dimensional, value copy",
     "type TA = array[1..3] of Integer; var a, b: TA; m: array[0..1, 0..2] of string; i: Integer; "
     "begin for i := Low(a) to High(a) do a[i] := i * i; b := a; b[1] := 100; m[1, 2] := 'z'; m[0][0] := 'y'; "
     "writeln(IntToStr(a[1]) + ' ' + IntToStr(b[1]) + ' ' + IntToStr(a[3]) + m[1][2] + m[0, 0] + IntToStr(Length(a))); end.",
     "1 100 9zy3"},
    {"dynamic arrays",
     "var a: array of Integer; b: array of string; i: Integer; begin SetLength(a, 3); for i := 0 to High(a) do a[i] := i + 1; "
     "SetLength(a, 5); writeln(IntToStr(Length(a)) + IntToStr(a[2]) + IntToStr(a[4])); SetArrayLength(b, 2); b[1] := 'x'; "
     "writeln(IntToStr(GetArrayLength(b)) + b[1] + b[0]); SetLength(a, 0); writeln(IntToStr(Length(a))); end.",
     "530\n2x\n0"},
    {"open arrays and constructors",
     "function Sum(const v: array of Integer): Integer; var i: Integer; begin Result := 0; for i := Low(v) to High(v) do "
     "Result := Result + v[i]; end;\nfunction Join(v: array of string): string; var i: Integer; begin for i := 0 to High(v) do "
     "Result := Result + v[i]; end;\nvar d: array of Integer; begin SetLength(d, 2); d[0] := 5; d[1] := 6; "
     "writeln(IntToStr(Sum([1, 2, 3])) + ' ' + IntToStr(Sum(d)) + ' ' + IntToStr(Sum([])) + ' ' + Join(['a', 'bc'])); end.",
     "6 11 0 abc"},
    {"try except, raise, ExceptionMessage",
     "begin try raise Exception.Create('boom'); writeln('never'); except writeln('caught ' + ExceptionMessage); end; "
     "try RaiseException(erCustomError, 'two'); except writeln(GetExceptionMessage); end; "
     "try try raise 'inner'; except raise; end; except writeln('outer ' + ExceptionMessage); end; end.",
     "caught boom\ntwo\nouter inner"},
    {"on E: Exception do",
     "var i: Integer; begin i := 0; try i := 1 div i; except on E: Exception do writeln('E: ' + E.Message); end; "
     "try raise 'plain'; except on Exception do writeln('any'); end; end.",
     "E: Division by zero\nany"},
    {"run-time errors are catchable",
     "var a: array of Integer; i: Integer; begin i := 0; try i := 5 div i; except writeln(ExceptionMessage); end; "
     "try a[3] := 1; except writeln(ExceptionMessage); end; try i := StrToInt('x1'); except writeln(ExceptionMessage); end; end.",
     "Division by zero\nIndex out of range (3)\n'x1' is not a valid integer value"},
    {"try finally with exit and break",
     "procedure P; begin try Exit; finally writeln('fin'); end; writeln('never'); end;\n"
     "var i: Integer; begin P; for i := 1 to 3 do try if i = 2 then Break; finally writeln('f' + IntToStr(i)); end; "
     "try try raise 'x'; finally writeln('cleanup'); end; except writeln('handled'); end; end.",
     "fin\nf1\nf2\ncleanup\nhandled"},
    {"comments of all kinds",
     "begin // line\n { brace } (* paren *) writeln('c'); { multi\nline } end.", "c"},
    {"case-insensitive identifiers and keywords",
     "VAR Counter: integer; BEGIN counter := 2; WriteLn(inttostr(COUNTER)); END.", "2"},
    {"string comparison and concatenation with chars",
     "var c: Char; begin c := 'b'; if 'abc' < 'abd' then writeln('lt'); if c + 'x' = 'bx' then writeln('eq'); "
     "if c = 'b' then writeln('char'); end.",
     "lt\neq\nchar"},
    {"nested with and field shadowing",
     "type TIn = record v: Integer; end; TOut = record inner: TIn; v: Integer; end; var o: TOut; v: Integer; "
     "begin v := 1; o.v := 2; o.inner.v := 3; with o do with inner do writeln(IntToStr(v)); with o do writeln(IntToStr(v)); writeln(IntToStr(v)); end.",
     "3\n2\n1"},
    {"type casts", "type TE = (e0, e1, e2); var e: TE; begin e := TE(2); writeln(IntToStr(Ord(e)) + Char(66) + IntToStr(Integer('A'))); end.",
     "2B65"},
};

// The fixture adds nothing of its own; it only fixes the parameter type to Case so that TEST_P can
// read an entry through GetParam.
class Language : public ::testing::TestWithParam<Case> {};

// Checks compile, run and output in that order, so a failing case reports the earliest stage that
// went wrong.
TEST_P(Language, ProducesOutput)
{
    // This is the kCases entry that gtest chose for this instance.
    const Case& c = GetParam();
    // The result carries the compile flag and messages, the run flag and error, and the written
    // output.
    const PascalRun r = runPascal(QString::fromUtf8(c.script));
    // Stops here if compilation failed, printing every compiler message on its own line; checking
    // the run or the output after that would only add noise.
    ASSERT_TRUE(r.compiled) << r.messages.join("\n").toStdString();
    // A script that compiled but did not run to the end stops here and reports r.error.
    ASSERT_TRUE(r.ran) << r.error.toStdString();
    // Because the whole text is compared at once, a missing, extra or reordered line fails the
    // case.
    EXPECT_EQ(r.text().toStdString(), std::string(c.expected));
}

// The lambda names each instance after Case::name, because gtest accepts only letters, digits and
// underscores in parameter names.
INSTANTIATE_TEST_SUITE_P(Cases, Language, ::testing::ValuesIn(kCases), [](const auto& info) {
    // For example, "try except, raise, ExceptionMessage" becomes
    // try_except__raise__ExceptionMessage, since both the comma and the following space turn into
    // underscores.
    std::string n;
    // The cast to unsigned char keeps std::isalnum defined for bytes above 127, which a signed
    // char would pass as negative values.
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

} // namespace
