// Registration of host routines, constants and types.
#include "PascalRun.h"

#include <gtest/gtest.h>

namespace {

// Host routines receive their arguments as a QVariantList. Integer parameters arrive as qint64 and
// clRed, through the TColor alias, arrives as 255. An integer literal passed to a Double arrives
// as 2.0. Open arrays arrive as one nested list, which is empty for []. Values written back into
// var slots reach the script, so n = 1, s = 'x' becomes "2xx".
TEST(HostRegistration, RoutinesReceiveValuesAsVariantsAndWriteBackVarParameters)
{
    QVariantList seen;
    const PascalRun r = runPascal(
        "type TFlags = set of Byte; var n: Integer; s: string; begin "
        "Volume(5000); setFullScreen(True); Bounds(1, 2, 3, 4); Ratio(1.5); Ratio(2); "
        "Fonte('Arial', 12, clRed, True, False, False, True); Liste(['a', 'b']); Liste([]); "
        "n := 1; s := 'x'; Twice(n, s); writeln(IntToStr(n) + s); writeln(findfirst('/tmp', '*.txt')); writeln(findnext); end.",
        {}, [&](pas::Engine& e) {
            // Each recording call appends its whole argument list as a single QVariant, one entry
            // per call.
            auto record = [&](QVariantList& a) {
                seen << QVariant(a);
                return QVariant();
            };
            EXPECT_TRUE(e.addType("TColor", "Integer"));
            EXPECT_TRUE(e.addConstant("clRed", "TColor", 255));
            EXPECT_TRUE(e.addFunction("procedure Volume(const aInteger:integer);", record));
            EXPECT_TRUE(e.addFunction("procedure setFullScreen(const aBoolean:Boolean);", record));
            EXPECT_TRUE(e.addFunction("procedure Bounds(const left,right,top,bottom:integer);", record));
            EXPECT_TRUE(e.addFunction("procedure Ratio(const aDouble:Double);", record));
            EXPECT_TRUE(e.addFunction("procedure Fonte(aName:widestring;aSize:integer;aColor:TColor;isBold:Boolean;"
                                      "isItalic:Boolean;isUnderline:Boolean;isStrikeOut:Boolean);", record));
            EXPECT_TRUE(e.addFunction("procedure Liste(ws:array of widestring);", record));
            // Twice replaces a[0] and a[1] in place; these replacements are what flows back into n
            // and s.
            EXPECT_TRUE(e.addFunction("procedure Twice(var n: Integer; var s: string);", [](QVariantList& a) {
                a[0] = a[0].toLongLong() * 2;
                a[1] = a[1].toString() + a[1].toString();
                return QVariant();
            }));
            EXPECT_TRUE(e.addFunction("function findfirst(dossier:widestring;masque:widestring):widestring;",
                                      [](QVariantList& a) { return QVariant(a[0].toString() + "/" + a[1].toString()); }));
            // findnext returns a null QString, which writeln prints as an empty line.
            EXPECT_TRUE(e.addFunction("function findnext:widestring;", [](QVariantList&) { return QVariant(QString()); }));
        });
    ASSERT_TRUE(r.ran) << r.messages.join('\n').toStdString() << r.error.toStdString();
    EXPECT_EQ(r.out, (QStringList{"2xx", "/tmp/*.txt", ""}));
    // Eight calls go through record: Volume, setFullScreen, Bounds, Ratio twice, Fonte and Liste
    // twice. Twice, findfirst and findnext use their own lambdas.
    ASSERT_EQ(seen.size(), 8);
    EXPECT_EQ(seen[0].toList(), QVariantList{qint64(5000)});
    EXPECT_EQ(seen[0].toList()[0].typeId(), QMetaType::LongLong);
    EXPECT_EQ(seen[1].toList(), QVariantList{true});
    EXPECT_EQ(seen[2].toList(), (QVariantList{qint64(1), qint64(2), qint64(3), qint64(4)}));
    EXPECT_EQ(seen[3].toList()[0].typeId(), QMetaType::Double);
    EXPECT_EQ(seen[4].toList()[0].toDouble(), 2.0);
    EXPECT_EQ(seen[5].toList(), (QVariantList{"Arial", qint64(12), qint64(255), true, false, false, true}));
    EXPECT_EQ(seen[6].toList(), (QVariantList{QVariantList{"a", "b"}}));
    EXPECT_EQ(seen[7].toList(), (QVariantList{QVariantList{}}));
}

// Each refused registration returns false. The refusals cover a repeated name, an unknown
// parameter or constant type, an unfinished header and text that is no declaration.
TEST(HostRegistration, BadOrDuplicateRegistrationsFailAndChangeNothing)
{
    const PascalRun r = runPascal("begin Known; writeln(IntToStr(Ord(B2))); end.", {}, [](pas::Engine& e) {
        auto nop = [](QVariantList&) { return QVariant(); };
        EXPECT_TRUE(e.addFunction("procedure Known;", nop));
        EXPECT_FALSE(e.addFunction("procedure Known;", nop));
        EXPECT_FALSE(e.addFunction("procedure Broken(a: NoSuchType);", nop));
        EXPECT_FALSE(e.addFunction("procedure Half(", nop));
        EXPECT_FALSE(e.addFunction("not a declaration", nop));
        EXPECT_FALSE(e.addConstant("C", "NoSuchType", 1));
        EXPECT_TRUE(e.addType("TA", "(A1, A2)"));
        // B1 is taken by nothing but A2 is: the whole type is refused, B1 stays unknown.
        EXPECT_FALSE(e.addType("TB", "(B1, A2)"));
        // TB was refused because A2 already belongs to TA, and none of TB was kept, so B1 is still
        // free here. Ord(B2) is 1, which the script prints.
        EXPECT_TRUE(e.addType("TB2", "(B1, B2)"));
        EXPECT_FALSE(e.addType("TBad", "record x: ; end;"));
    });
    ASSERT_TRUE(r.ran) << r.messages.join('\n').toStdString();
    EXPECT_EQ(r.out, QStringList{"1"});
    // A failed addFunction adds nothing, so the script sees 'Broken' as unknown at column 7.
    const PascalRun broken = runPascal("begin Broken(1); end.", {}, [](pas::Engine& e) {
        e.addFunction("procedure Broken(a: NoSuchType);", [](QVariantList&) { return QVariant(); });
    });
    EXPECT_EQ(broken.messages, QStringList{"[Error] (1:7): Unknown identifier 'Broken'"});
}

// Types are described in Pascal text: records with array fields, an alias (TCLSID of TGUID, which
// makes c := g valid), an enumeration and a set over it. The printed sum is c.D4[7] + p.x +
// r.Bottom = 9 + 3 + 4 = 16.
TEST(HostRegistration, TypesFromPascalText)
{
    const PascalRun r = runPascal(
        "var g: TGUID; p: TPoint; r: TRect; s: TOwnerDrawState; c: TCLSID; begin g.D4[7] := 9; c := g; p.x := 3; "
        "r.Bottom := 4; s := [odSelected, odFocused]; if odFocused in s then writeln(IntToStr(c.D4[7] + p.x + r.Bottom)); "
        "writeln(IntToStr(SecsPerDay)); end.",
        {}, [](pas::Engine& e) {
            EXPECT_TRUE(e.addConstant("SecsPerDay", "Longint", 86400));
            EXPECT_TRUE(e.addType("TGUID", "record D1: LongWord; D2: Word; D3: Word; D4: array[0..7] of Byte; end;"));
            EXPECT_TRUE(e.addType("TCLSID", "TGUID"));
            EXPECT_TRUE(e.addType("TPoint", "record x,y: Longint; end;"));
            EXPECT_TRUE(e.addType("TRect", "record Left, Top, Right, Bottom: Integer; end;"));
            EXPECT_TRUE(e.addType("TEOwnerDrawState", "(odSelected, odGrayed, odDisabled, odChecked, odFocused)"));
            EXPECT_TRUE(e.addType("TOwnerDrawState", "set of TEOwnerDrawState"));
            // Spaces inside the parentheses of an enumeration are accepted.
            EXPECT_TRUE(e.addType("TTextLayout", "( tlTop, tlCenter, tlBottom )"));
        });
    ASSERT_TRUE(r.ran) << r.messages.join('\n').toStdString() << r.error.toStdString();
    EXPECT_EQ(r.out, (QStringList{"16", "86400"}));
}

TEST(HostRegistration, ExceptionsInHostRoutinesBecomeRunTimeErrors)
{
    const PascalRun r = runPascal("begin\n Fail('bad');\n writeln('never'); end.", {}, [](pas::Engine& e) {
        // A C++ exception thrown by a host routine becomes a script run-time error. Its what()
        // text is the message and the line is that of the calling statement (2), and the following
        // writeln never runs.
        e.addFunction("procedure Fail(s: string);", [](QVariantList& a) -> QVariant {
            throw std::runtime_error(a[0].toString().toStdString());
        });
    });
    EXPECT_FALSE(r.ran);
    EXPECT_EQ(r.error, "Runtime error at line 2: bad");
    EXPECT_TRUE(r.out.isEmpty());
}

} // namespace
