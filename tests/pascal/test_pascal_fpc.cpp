// The same programs through our engine and through Free Pascal (Delphi Unicode mode):
// one table of cases per area, every line of output compared.
#include "FpcDiff.h"

namespace {

TEST(SameAsFpc, Basics)
{
    expectSameAsFpc({
        // UpperCase of non-ASCII letters is left out: ours maps every letter, as the
        // host's users expect of French text; Free Pascal maps only ASCII.
        {"strings", "var s: string;",
         "s := 'été'; writeln(s + ' ' + IntToStr(Length(s)) + ' ' + UpperCase('abc') + ' ' + Copy(s, 2, 2) + IntToStr(Pos('t', s)));"},
        {"loops and case", "var i, n: Integer; s: string;",
         "n := 0; s := ''; for i := 1 to 10 do case i mod 3 of 0: n := n + i; 1: s := s + IntToStr(i); else s := s + '-'; end;"
         " writeln(IntToStr(n) + ' ' + s);"},
        {"functions", "function F(a: Integer; const b: string): string; begin Result := b + IntToStr(a * 2); end;",
         "writeln(F(21, 'x'));"},
        {"integer assignment wraps", "var i, k: Integer; b: Byte; w: Word;",
         "i := 100000; k := i * i; b := 250; b := b + 10; w := 65535; w := w + 2;"
         " writeln(IntToStr(k) + ' ' + IntToStr(b) + ' ' + IntToStr(w));"},
    });
}

TEST(SameAsFpc, Writeln)
{
    expectSameAsFpc({
        {"values of every kind", "type TColor = (cRed, cGreen); var i: Integer; d: Double; b: Boolean; c: Char; e: TColor;",
         "i := -42; d := 3.5; b := True; c := 'z'; e := cGreen; writeln(i, ' ', b, c, e, 'é'); writeln;"
         " writeln('x = ', i); writeln(i * 2 + 1); writeln(False);"},
        {"widths", "var i: Integer; s: string;", "i := 42; s := 'ab'; writeln(i:5, '|', s:4, '|', 'c':3, '|', i:1, '|', s:-3, '|');"},
        {"reals", "var d, n, z: Double;",
         "d := 3.5; n := -1234.5678; z := 0; writeln(d); writeln(n); writeln(z); writeln(d:12); writeln(d:3); writeln(n:30);"
         " writeln(d:0:3, ' ', n:10:2, ' ', d:8:0, ' ', n:0:0); d := 1/3; writeln(d); writeln(d:0:20); writeln(d:25:17);"
         " d := 2.5; writeln(d:0:0, ' ', 0.125:0:2, ' ', 1.005:0:2, ' ', 0.4:0:0, ' ', 0.5:0:0, ' ', -0.5:0:0); d := 1e300; writeln(d);"
         " d := 123456789.0; writeln(d:0:1, ' ', d:15);"},
    });
}

} // namespace
