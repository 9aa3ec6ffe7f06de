// The dialect's own results where Free Pascal on a 64-bit system gives others: 32-bit
// Integer expressions, %e with 15 digits, variant text codes, procedural values compared
// with nil. Expected values are the platform compiler's documented behaviour.
#include "PascalRun.h"

#include <gtest/gtest.h>

namespace {

// name becomes the test name, and expected holds the writeln lines joined by newlines.
struct Case {
    const char* name;
    const char* script;
    const char* expected;
};

// 100000 * 100000 = 10^10 wraps mod 2^32 to 1410065408, and 65535 * 65535 as an Integer is
// -131071. 4000000000 + 4000000000 as a Cardinal is 3705032704, while Cardinal plus Integer gives
// 6147483647. A shift count of 32 keeps five bits, which is 0, so 1 shl 32 is 1 and -1 shr 32 is
// -1, while -1 shr 28 is 15. %e writes 1234.5 as 1.23450000000000E+003.
const Case kCases[] = {
    {"Integer expressions wrap at 32 bits, Int64 ones do not",
     "var i, k: Integer; j: Int64; w: Word; c: Cardinal; begin i := 100000; writeln(i * i); writeln(100000 * 100000);"
     " j := i * i; writeln(j); j := i; writeln(j * i, ' ', Int64(i) * i); k := MaxInt; writeln(k + 1, ' ', -(-k - 1));"
     " w := 65535; writeln(w * w); c := 4000000000; writeln(c + c, ' ', c + k, ' ', not Cardinal(0));"
     " writeln(Sqr(i), ' ', Abs(-MaxInt - 1), ' ', (-MaxInt - 1) div -1); end.",
     "1410065408\n1410065408\n1410065408\n10000000000 10000000000\n-2147483648 -2147483648\n-131071\n"
     "3705032704 6147483647 4294967295\n1410065408 -2147483648 -2147483648"},
    {"shifts of a 32-bit Integer use five bits of the count",
     "var i: Integer; begin i := 1; writeln(i shl 31, ' ', i shl 32, ' ', Int64(1) shl 32, ' ', -1 shr 28, ' ', -1 shr 32); end.",
     "-2147483648 1 4294967296 15 -1"},
    {"StrToInt gives an Integer, StrToInt64 an Int64",
     "var i: Integer; begin i := StrToInt('100000'); writeln(i * i, ' ', StrToInt64('100000') * i); "
     "try i := StrToInt('3000000000'); except writeln(ExceptionMessage); end; end.",
     "1410065408 10000000000\n'3000000000' is not a valid integer value"},
    {"%e writes 15 significant digits",
     "begin writeln(Format('%e|%e|%e|%.3e|%.1e', [1234.5, -1.5e-7, 0.0, 1234.5, 12.0])); end.",
     "1.23450000000000E+003|-1.50000000000000E-007|0.00000000000000E+000|1.23E+003|1.2E+001"},
    {"procedural values compare with nil",
     "type TProc = procedure; var p: TProc; procedure Hello; begin writeln('hello'); end;\n"
     "begin writeln(p = nil, ' ', p <> nil); p := Hello; writeln(p = nil, ' ', p <> nil, ' ', p = @Hello); if Assigned(p) then p; end.",
     "TRUE FALSE\nFALSE TRUE TRUE\nhello"},
    {"variants of text are varUString; Unassigned counts as empty",
     "var v, w: Variant; s: string; i: Integer; begin v := 'abc'; s := 'x'; w := s; writeln(VarType(v), ' ', VarType(w));"
     " v := Unassigned; writeln(v + 'x', ' ', v + 1, ' ', VarToStr(Null), '|', VarToStrDef(Null, 'none'));"
     " i := 3; v := i + 1; writeln(VarType(v)); v := 5; writeln(Format('%d|%s|%.1f', [v, v, v])); end.",
     "258 258\nx 1 |none\n3\n5|5|5.0"},
    {"a variant conversion error names both types",
     "var v: Variant; i: Integer; begin v := Null; try i := v; except writeln(ExceptionMessage); end; v := 'abc';"
     " try i := v; except writeln(ExceptionMessage); end; writeln(i); end.",
     "Could not convert variant of type (Null) into type (Integer)\n"
     "Could not convert variant of type (UnicodeString) into type (Integer)\n0"},
};

class Dialect : public ::testing::TestWithParam<Case> {};

// Compile and run failures are asserted first, so their messages show instead of a text diff.
TEST_P(Dialect, ProducesOutput)
{
    const Case& c = GetParam();
    // No defines are passed, so any {$IFDEF FPC} block is skipped.
    const PascalRun r = runPascal(QString::fromUtf8(c.script));
    ASSERT_TRUE(r.compiled) << r.messages.join("\n").toStdString();
    ASSERT_TRUE(r.ran) << r.error.toStdString();
    EXPECT_EQ(r.text().toStdString(), std::string(c.expected));
}

// gtest names allow only letters, digits and underscores, so every other character becomes _, and
// "%e writes 15 significant digits" becomes _e_writes_15_significant_digits.
INSTANTIATE_TEST_SUITE_P(Cases, Dialect, ::testing::ValuesIn(kCases), [](const auto& info) {
    std::string n;
    for (const char* p = info.param.name; *p; ++p)
        n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
    return n;
});

} // namespace
