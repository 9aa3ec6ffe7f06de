// The run-time library.
#include "PascalRun.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {

// Pairs one RTL expression with the exact text that writeln must print for it.
struct Case {
    const char* expr; // a string expression
    const char* expected;
};

TEST(Rtl, StringAndConversionRoutines)
{
    // Sets QLocale's default to C, so any conversion that follows it uses a dot as the decimal
    // separator, as in '2.5' and 3.14.
    QLocale::setDefault(QLocale::c());
    // Several cases probe edge rules. StrToInt trims spaces and reads $1F as 31, so 17 + 31 = 48.
    // Round(2.5) is 2 while Round(3.5) is 4. Copy treats a start of 0 as 1. Pos of an empty needle
    // is 0. Format with too few arguments raises and so prints ERR. Day 45000.5 is 15 March 2023
    // at noon.
    const Case cases[] = {
        {"IntToStr(-42)", "-42"},
        {"IntToStr(StrToInt(' 17 ') + StrToInt('$1F'))", "48"},
        {"IntToStr(StrToIntDef('abc', -1))", "-1"},
        {"FloatToStr(StrToFloat('2.5') * 2)", "5"},
        {"FloatToStr(0.1 + 0.2)", "0.3"},
        {"Copy('abcdef', 2, 3) + '|' + Copy('abc', 0, 2) + '|' + Copy('abc', 3, 100) + '|' + Copy('abc', 9, 1)", "bcd|ab|c|"},
        {"IntToStr(Pos('cd', 'abcdcd')) + IntToStr(Pos('x', 'abc')) + IntToStr(Pos('', 'abc'))", "300"},
        {"UpperCase('éte abc') + LowerCase('ÀBC')", "ÉTE ABCàbc"},
        {"'[' + Trim('  a b  ') + '][' + TrimLeft('  a ') + '][' + TrimRight(' a  ') + ']'", "[a b][a ][ a]"},
        {"IntToStr(Ord('A')) + Chr(97) + IntToStr(Ord(True))", "65a1"},
        {"IntToStr(Abs(-5)) + FloatToStr(Abs(-2.5)) + FloatToStr(Sqrt(16))", "52.54"},
        {"IntToStr(Round(2.5)) + IntToStr(Round(3.5)) + IntToStr(Round(-1.6)) + IntToStr(Trunc(-1.6))", "24-2-1"},
        {"StringOfChar('-', 3) + StringOfChar('x', 0) + StringOfChar('y', -2)", "---"},
        {"Format('%d|%5d|%-4s|%s|%.2f|%x|%%|%3:s', [42, 7, 'ab', 'c', 3.14159, 255])", "42|    7|ab  |c|3.14|FF|%|c"},
        {"Format('%s %s', ['only'])", "ERR"},
        {"IntToHex(255, 4) + IntToStr(CompareText('abc', 'ABC'))", "00FF0"},
        {"FormatDateTime('yyyy-mm-dd hh:nn:ss', EncodeDate(2024, 3, 9) + EncodeTime(14, 5, 7, 0))", "2024-03-09 14:05:07"},
        {"FormatDateTime('d/m/yy h:n', 45000.5)", "15/3/23 12:0"},
        {"TimeToStr(EncodeTime(1, 2, 3, 0))", "01:02:03"},
        {"IntToStr(Trunc(Now - Date)) + IntToStr(Ord(Time < 1))", "01"},
    };
    for (const Case& c : cases) {
        // Each expression runs in its own program inside try/except, so an expression that raises
        // prints ERR instead of stopping the run.
        const QString script = QStringLiteral("begin try writeln(%1); except writeln('ERR'); end; end.").arg(QString::fromUtf8(c.expr));
        const PascalRun r = runPascal(script);
        // Compiler messages are printed with the failing expression so the broken case is
        // identified.
        ASSERT_TRUE(r.compiled) << c.expr << " " << r.messages.join('\n').toStdString();
        EXPECT_EQ(r.text().toStdString(), std::string(c.expected)) << c.expr << " " << r.error.toStdString();
    }
}

TEST(Rtl, VarParameterRoutines)
{
    // Insert past the end appends, Delete from 0 or past the end changes nothing, and SetLength(s,
    // 2) truncates. The integer i goes 5, 6, 16, 13, and a Byte at 255 wraps to 0 when
    // incremented.
    const PascalRun r = runPascal(
        "var s: string; i: Integer; b: Byte; begin s := 'abcdef'; Delete(s, 2, 2); writeln(s); Insert('XY', s, 2); writeln(s); "
        "Insert('!', s, 100); Delete(s, 0, 5); Delete(s, 50, 1); writeln(s); SetLength(s, 2); writeln(s); "
        "i := 5; Inc(i); Inc(i, 10); Dec(i, 3); b := 255; Inc(b); writeln(IntToStr(i) + ' ' + IntToStr(b)); end.");
    ASSERT_TRUE(r.ran) << r.messages.join('\n').toStdString() << r.error.toStdString();
    EXPECT_EQ(r.out, (QStringList{"adef", "aXYdef", "aXYdef!", "aX", "13 0"}));
}

TEST(Rtl, RandomStaysInRange)
{
    // A thousand draws check that Random(10) stays within 0..9 and that Random stays within [0,
    // 1); Random(0) must print 0 rather than fail.
    const PascalRun r = runPascal(
        "var i, n: Integer; f: Double; ok: Boolean; begin ok := True; Randomize; for i := 1 to 1000 do begin n := Random(10); "
        "f := Random; if (n < 0) or (n > 9) or (f < 0) or (f >= 1) then ok := False; end; if ok then writeln('ok'); "
        "writeln(IntToStr(Random(0))); end.");
    ASSERT_TRUE(r.ran);
    EXPECT_EQ(r.out, (QStringList{"ok", "0"}));
}

} // namespace
