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

} // namespace
