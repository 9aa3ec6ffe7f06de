// The same programs through our engine and through Free Pascal (Delphi Unicode mode):
// one table of cases per area, every line of output compared.
#include "FpcDiff.h"

namespace {

// Each entry gives a case name, declarations and statements. The test passes only if both
// compilers print identical lines. Here, Length, Copy and Pos on 'été' must count characters the
// same way in both.
TEST(SameAsFpc, Basics)
{
    // In 'loops and case', i mod 3 = 0 for 3, 6 and 9, giving n = 18. Remainder 1 adds 1, 4, 7 and
    // 10 to s, and the else adds '-' for 2, 5 and 8, so the line is "18 1-4-7-10". In the wrap
    // case, 100000 * 100000 = 10^10 stored in 32 bits is 1410065408, Byte 250 + 10 becomes 4, and
    // Word 65535 + 2 becomes 1.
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
    // i:1 is narrower than "42", so the value is printed in full. The real cases mix default,
    // width-only and width:decimals forms. Halfway values such as 2.5, 0.5, -0.5 and 1.005 check
    // that rounding of ties, and of values not exact in binary, matches.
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

TEST(SameAsFpc, NumbersAsText)
{
    // The FloatToStr list places neighbours such as 0.0001/0.00001 and 1e14/1e15 on both sides of
    // where the notation may change, and 0.1 + 0.2 exposes the last digits. In 'Integer and Int64'
    // the product is stored into k before writing, so both compilers truncate to 32 bits:
    // 1410065408. MaxInt + 1 becomes -2147483648, the Cardinal sum 8000000000 becomes 3705032704,
    // and -7 div 2 and -7 mod 3 truncate toward zero to -3 and -1.
    expectSameAsFpc({
        {"FloatToStr", "var a: array[0..15] of Double; i: Integer;",
         "a[0] := 1e20; a[1] := 1.5e-7; a[2] := 0.0001; a[3] := 0.00001; a[4] := 1e14; a[5] := 1e15;"
         " a[6] := 123456789012345678; a[7] := 1/3; a[8] := 2/3; a[9] := 100; a[10] := 0.000012345; a[11] := 0;"
         " a[12] := -0.5; a[13] := -1e20; a[14] := 1e-300; a[15] := 0.1 + 0.2;"
         " for i := 0 to 15 do writeln(FloatToStr(a[i]));"},
        {"Format of reals", "var a: array[0..5] of Double; i: Integer;",
         "a[0] := 1234.5; a[1] := -1.5e-7; a[2] := 2/3; a[3] := 0; a[4] := 123456789; a[5] := 2.675;"
         // %e without a precision is left out: Free Pascal writes 17 digits, the dialect's
         // run time 15 (checked in test_pascal_dialect.cpp).
         " for i := 0 to 5 do writeln(Format('%.3e|%.1e|%f|%.1f|%n|%10.2f|%-10.1f|', [a[i], a[i], a[i], a[i], a[i], a[i], a[i]]));"},
        {"Format of integers", "var i: Integer; j: Int64;",
         "i := -1; j := 255; writeln(Format('%*d|%-*d|%*.*f|%.*f|%x|%X|%.4x|%d|%u|%5.3d|%1:s|%0:d', [6, 42, 4, 7, 8, 2, 3.14159, 1, 2.25]));"
         " writeln(Format('%x|%d|%x|%u|%2:x', [i, i, j, i]));"},
        {"IntToHex", "var i: Integer; j: Int64;",
         "i := -1; j := -2; writeln(IntToHex(i, 8), ' ', IntToHex(-1, 2), ' ', IntToHex(255, 1), ' ', IntToHex(255, 4), ' ', IntToHex(-2, 16));"
         " j := $123456789; writeln(IntToHex(j, 4));"},
        // An Integer product written directly (i * i) is left out: Free Pascal computes it
        // in 64 bits on 64-bit systems, the dialect in 32 (checked in test_pascal_dialect.cpp).
        {"Integer and Int64", "var i, k: Integer; j: Int64; c: Cardinal;",
         "i := 100000; k := i * i; j := i; j := j * j; writeln(k, ' ', j); i := MaxInt; k := i + 1; writeln(k);"
         " c := 4000000000; c := c + c; writeln(c); k := -7; writeln(k div 2, ' ', k mod 3, ' ', k shr 28, ' ', Abs(k));"},
    });
}

TEST(SameAsFpc, UInt64)
{
    // a is 2^64 - 1 and b is 2^63, both negative if read as signed, so every comparison must be
    // unsigned: a > b holds. Worked values: a mod 10 = 5, a div b = 1, a xor b =
    // 9223372036854775807 and a shr 60 = 15. b + b wraps to 0, and b * 3 wraps back to
    // 9223372036854775808.
    expectSameAsFpc({
        {"above 2^63", "var a, b, m: UInt64;",
         "a := 18446744073709551615; b := 9223372036854775808; m := High(UInt64);"
         " writeln(a, ' ', b, ' ', m, ' ', a > b, ' ', b > 1, ' ', a = m, ' ', b < a, ' ', a >= 9223372036854775807, ' ', b <= 5);"
         " writeln(a div 3, ' ', a mod 10, ' ', b div 2, ' ', a - 1, ' ', b + b, ' ', b * 3, ' ', a div b, ' ', a xor b, ' ', a shr 60);"
         " writeln(IntToStr(a), ' ', UInt64ToStr(b), ' ', (b / 2):0:0, ' ', b > 1.5);"},
    });
}

TEST(SameAsFpc, ProceduralValues)
{
    // Hello and Twice are assigned without @, and q := p copies the routine, so the bare q call
    // prints "hello". f(4) gives 8 and Apply(Twice, 5) gives 2*5+1 = 11. Assigning nil makes
    // Assigned false again.
    expectSameAsFpc({
        {"routine assigned and passed without @",
         "type TProc = procedure; TF = function(i: Integer): Integer; var p, q: TProc; f: TF;"
         " procedure Hello; begin writeln('hello'); end;"
         " function Twice(i: Integer): Integer; begin Result := i * 2; end;"
         " function Apply(fn: TF; x: Integer): Integer; begin Result := fn(x) + 1; end;",
         // p = nil itself is left out: Free Pascal reads p as a call there (the dialect
         // compares; checked in test_pascal_dialect.cpp).
         "writeln(Assigned(p), ' ', @p = nil); p := Hello; q := p; f := Twice; q; writeln(f(4), ' ', Apply(Twice, 5), ' ',"
         " Assigned(p), ' ', @p = @q); p := nil; writeln(Assigned(p), ' ', @p = nil, ' ', @f <> nil); f := nil; writeln(@f = nil, ' ', Assigned(f));"},
    });
}

// Variant type codes of text are left out: Free Pascal 3.2 tags a string literal
// varString and a string variable varOleStr, the dialect varUString for both.
TEST(SameAsFpc, Variants)
{
    // The run of integer literals from 0 to 3000000000 checks which type code each literal stores
    // in both compilers. The two try blocks print fixed text, so only the fact that Null and 'abc'
    // cannot become an Integer is compared, not the exception message. 100000 * 100000 on Integer
    // variants checks the type that receives the overflowing product. In TVariantArray, a[0]
    // becomes 1 + 2.5 = 3.5.
    expectSameAsFpc({
        {"Null, Unassigned and the type codes",
         "var v: Variant; i: Integer; d: Double; b: Boolean; j: Int64; by: Byte; c: Cardinal; sm: SmallInt; u: UInt64; t: TDateTime;",
         "writeln(VarType(v), ' ', VarIsEmpty(v), ' ', VarIsNull(v)); v := Null; writeln(VarType(v), ' ', VarIsEmpty(v), ' ', VarIsNull(v));"
         " v := Unassigned; writeln(VarType(v), ' ', VarIsEmpty(v)); i := 42; v := i; writeln(VarType(v), ' ', v);"
         " d := 1.5; v := d; writeln(VarType(v), ' ', v); b := True; v := b; writeln(VarType(v), ' ', v);"
         " j := 10000000000; v := j; writeln(VarType(v), ' ', v); by := 200; v := by; writeln(VarType(v));"
         " c := 4000000000; v := c; writeln(VarType(v), ' ', v); sm := -5; v := sm; writeln(VarType(v)); u := 5; v := u; writeln(VarType(v));"
         " t := 2; v := t; writeln(VarType(v));"
         " v := 0; writeln(VarType(v)); v := 128; writeln(VarType(v)); v := 256; writeln(VarType(v)); v := 40000; writeln(VarType(v));"
         " v := 70000; writeln(VarType(v)); v := 3000000000; writeln(VarType(v)); v := -200; writeln(VarType(v)); v := 2 * 3; writeln(VarType(v));"
         " writeln(varEmpty, ' ', varNull, ' ', varSmallint, ' ', varInteger, ' ', varSingle, ' ', varDouble, ' ', varCurrency, ' ', varDate, ' ',"
         " varOleStr, ' ', varBoolean, ' ', varVariant, ' ', varUnknown, ' ', varShortInt, ' ', varByte, ' ', varWord, ' ', varLongWord, ' ',"
         " varInt64, ' ', varString, ' ', varUString, ' ', varArray, ' ', varByRef, ' ', varTypeMask);"},
        {"to and from the ordinary types", "var v: Variant; i: Integer; d: Double; s: string; c: Char;",
         "v := '12'; i := v; writeln(i + 1); v := 3.7; i := v; writeln(i); v := 2.5; i := v; writeln(i); v := -2.5; i := v; writeln(i);"
         " v := 42; s := v; writeln(s + '!'); v := 1.25; s := v; writeln(s); v := True; s := v; writeln(s); i := v; writeln(i);"
         " v := '3.5'; d := v; writeln(d:0:2); s := 'héllo'; v := s; s := v; writeln(s, ' ', Length(s), ' ', VarToStr(v)); c := 'z'; v := c; writeln(v);"
         " v := 5; i := v * 2 + 1; writeln(i); v := 'x'; s := 'a' + v; writeln(s); v := 5; writeln(IntToStr(v));"
         " try v := Null; i := v; writeln(i); except writeln('no Integer of Null'); end;"
         " try v := 'abc'; i := v; writeln(i); except writeln('no Integer of abc'); end;"},
        {"operators", "var v, w, x: Variant;",
         "v := 10; w := 5; x := v + w; writeln(x, ' ', VarType(x)); v := '10'; x := v + w; writeln(x, ' ', VarType(x));"
         " v := 'ab'; w := 'cd'; writeln(v + w); v := 10; w := 4; writeln(v - w, ' ', v * w, ' ', v / w, ' ', v div w, ' ', v mod w, ' ', VarType(v / w));"
         " w := 2.5; x := v * w; writeln(x, ' ', VarType(x)); writeln(v = 10, ' ', v > 5, ' ', v < 5, ' ', v <> 10, ' ', v = '10', ' ', v < '9');"
         " v := 'abc'; w := 'abd'; writeln(v < w, ' ', v = w, ' ', v = 'abc', ' ', v = 'ABC'); v := Null; writeln(VarIsNull(v + 1), ' ', v = Null, ' ', v = 1);"
         " v := True; w := False; writeln(v and w, ' ', v or w, ' ', not v, ' ', v xor w); v := True; w := 1; writeln(v + w, ' ', VarType(v + w));"
         " v := 6; w := 3; writeln(v and w, ' ', v or w, ' ', v xor w, ' ', -v); v := 100000; w := 100000; x := v * w; writeln(x, ' ', VarType(x));"
         " v := '2'; w := '3'; writeln(v * w, ' ', VarType(v * w), ' ', v - w); v := 1; if v = 1 then writeln('one');"},
        {"TVariantArray", "var a: TVariantArray; i: Integer;",
         "SetLength(a, 3); a[0] := 1; a[1] := 2.5; a[2] := True; for i := 0 to High(a) do writeln(a[i], ' ', VarType(a[i])); a[0] := a[0] + a[1]; writeln(a[0]);"},
    });
}

TEST(SameAsFpc, Exceptions)
{
    // In the last statement 1 div i raises before the assignment, so the handler still sees i = 0.
    // The TIFException loop covers every kind from Low to High, so the texts and ordinals of the
    // whole enumeration are compared. RaiseLastException re-raises inside the handler, so the
    // outer except sees the same parameter 'inner'.
    expectSameAsFpc({
        {"RaiseException and what the handler sees", "var i: Integer;",
         "try RaiseException(erCustomError, 'x'); except writeln(ExceptionType, ' ', Ord(ExceptionType), ' ', ExceptionParam, ' ',"
         " ExceptionToString(ExceptionType, ExceptionParam), ' ', GetExceptionMessage); end;"
         " try RaiseException(ErOutOfRange, 'p'); except writeln(ExceptionType, ' [', ExceptionToString(ExceptionType, ExceptionParam), ']'); end;"
         " try raise Exception.Create('boom'); except writeln(ExceptionType, ' ', ExceptionParam); end;"
         " i := 0; try i := 1 div i; except writeln(ExceptionType, ' ', i); end;"},
        {"every kind's text", "var k: TIFException;",
         "for k := Low(TIFException) to High(TIFException) do writeln(Ord(k), ' ', k, ' ', ExceptionToString(k, 'p'));"},
        {"RaiseLastException", "",
         "try try RaiseException(erCustomError, 'inner'); except writeln('handled ', ExceptionParam); RaiseLastException; end;"
         " except writeln('again ', ExceptionParam, ' ', ExceptionType); end;"},
    });
}

TEST(SameAsFpc, StandardRoutinesAndTypes)
{
    // The SizeOf lines cover the basic types, an enumeration, two records whose padding differs by
    // field order, and variables. The record sizes must match Free Pascal's alignment rules.
    expectSameAsFpc({
        {"padding and characters", "var s: string; w: WideString;",
         "writeln('[', PadL('ab', 5), '][', PadR('ab', 5), '][', PadZ('42', 5), '][', PadL('abcdef', 3), '][', Replicate('-', 4), ']');"
         " s := 'héllo'; w := 'wide'; writeln(StrGet(s, 2), StrGet2(s, 5)); StrSet('J', 1, s); WStrSet('W', 1, w); writeln(s, ' ', w, WStrGet(w, 2));"},
        {"64-bit and unsigned conversions", "var i: Int64; u: UInt64; c: Cardinal;",
         "i := StrToInt64('-9000000000'); writeln(Int64ToStr(i * 2), ' ', StrToInt64Def('x', -1), ' ', StrToInt64Def('12', 0));"
         " u := StrToUInt64('18446744073709551615'); writeln(UInt64ToStr(u), ' ', u); c := 4000000000; writeln(UIntToStr(c));"},
        {"SizeOf", "type TE = (a1, a2, a3); TR = record x: Integer; b: Byte; end; TR2 = record b: Byte; d: Double; c: Char; end;"
                   " var i: Integer; s: string; r: TR2; a: array[1..3] of Word;",
         "writeln(SizeOf(Integer), SizeOf(Byte), SizeOf(Word), SizeOf(Int64), SizeOf(Cardinal), SizeOf(Boolean), SizeOf(LongBool),"
         " SizeOf(WordBool), SizeOf(ByteBool)); writeln(SizeOf(Char), SizeOf(Double), SizeOf(string), SizeOf(TE), SizeOf(TR),"
         " SizeOf(TR2), SizeOf(UInt64), SizeOf(ShortInt), SizeOf(SmallInt)); writeln(SizeOf(i), SizeOf(s), SizeOf(r), SizeOf(a));"},
        {"boolean and string types", "var lb: LongBool; wb: WordBool; bb: ByteBool; ns: NativeString; u: UInt64;",
         "lb := True; wb := False; bb := 1 > 0; ns := 'n'; if lb and not wb and bb then writeln('yes ', ns);"
         " u := 10; writeln(u * 3);"},
    });
}

TEST(SameAsFpc, Language)
{
    // Worked outputs: the typed constants give "ac 43 1.5 32", and Log prints "[42-x-1.50]" and
    // "[none]". The goto case counts i to 5, leaves both nested loops at n = 3, and Find stops at
    // k = 8 for 50 but prints 'none' for 500 since 9*9 < 500. The procedural case prints 42,
    // Square(5)+1 = 26 and Twice(4)+1 = 9, and Count adds 3 to n. Twice doubles both arrays to
    // "246 101214", and the static array is indexed from 0 inside the open array.
    expectSameAsFpc({
        {"typed constant arrays",
         "const Noms: array[0..2] of string = ('a', 'b', 'c'); Grid: array[1..2, 1..3] of Integer = ((1, 2, 3), (4, 5, 6));"
         " var Days: array[1..2] of Double = (1.5, 2);",
         "writeln(Noms[0], Noms[2], ' ', Grid[2, 1], Grid[1, 3], ' ', Days[1]:0:1, ' ', Length(Noms), High(Grid));"},
        {"array of const passed on to Format",
         "function Say(const Fmt: string; const Args: array of const): string; begin Result := Format(Fmt, Args); end;"
         " procedure Log(const Fmt: string; const Args: array of const); begin writeln(Say('[' + Fmt + ']', Args)); end;",
         "Log('%d-%s-%.2f', [42, 'x', 1.5]); Log('none', []);"},
        {"label and goto", "label 10, done; var i, n: Integer;"
                           " procedure Find(x: Integer); label found; var k: Integer;"
                           " begin for k := 1 to 9 do if k * k >= x then goto found; writeln('none'); Exit; found: writeln('at ', k); end;",
         "i := 0; 10: i := i + 1; if i < 5 then goto 10; writeln(i); n := 0;"
         " for i := 1 to 10 do begin while True do begin n := n + 1; if n > 2 then goto done; end; end;"
         " done: writeln('done ', n); Find(50); Find(500);"},
        {"procedural types and @F",
         "type TProc = procedure; TF = function(i: Integer): Integer; TS = procedure(const s: string; var n: Integer);"
         " var p: TProc; f: TF; g: TS; n: Integer;"
         " procedure Hello; begin writeln('hello'); end;"
         " function Twice(i: Integer): Integer; begin Result := i * 2; end;"
         " function Square(i: Integer): Integer; begin Result := i * i; end;"
         " procedure Count(const s: string; var n: Integer); begin n := n + Length(s); end;"
         " function Apply(fn: TF; x: Integer): Integer; begin Result := fn(x) + 1; end;",
         "p := @Hello; p; p(); f := @Twice; writeln(f(21), ' ', Apply(@Square, 5), ' ', Apply(f, f(2)));"
         " g := @Count; n := 1; g('abc', n); writeln(n, ' ', Assigned(g)); f := nil; writeln(Assigned(f));"},
        {"dynamic array to a var open array",
         "procedure Twice(var a: array of Integer); var i: Integer; begin for i := Low(a) to High(a) do a[i] := a[i] * 2; end;"
         " var d: array of Integer; s: array[1..3] of Integer; i: Integer;",
         "SetLength(d, 3); for i := 0 to 2 do d[i] := i + 1; Twice(d); s[1] := 5; s[2] := 6; s[3] := 7; Twice(s);"
         " writeln(d[0], d[1], d[2], ' ', s[1], s[2], s[3]);"},
    });
}

} // namespace
