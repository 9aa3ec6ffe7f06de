/*
 * Tests the import of registry export text into a THive, and a small command tool that imports and
 * deletes keys. RegFileTest gives each test an empty hive in a temporary folder, plus helpers that
 * write an input file and read back a value's raw bytes. Sections under HKEY_CURRENT_USER land at
 * the hive's root, while other roots are reported as skipped. The same export is fed as UTF-16 in
 * both byte orders and as UTF-8, and a REGEDIT4 file is read in a single-byte code page. Bad lines
 * are reported with their line in the input while the valid lines still apply.
 */
#include "platform/uHive.h"
#include "platform/uRegFile.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtEndian>
#include <gtest/gtest.h>

namespace {

class RegFileTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Declared after dir, so the folder exists when the hive opens and the hive is destroyed
    // before the folder is removed.
    THive hive{dir.path() + "/registry.db3"};

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = dir.path() + "/" + name;
        QFile f(path);
        // This is EXPECT rather than ASSERT because ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        return path;
    }

    // Returns the marker <missing> when either the key or the value is absent, so one comparison
    // covers both; type is written only on success.
    QByteArray Value(const QString& key, const QString& name, TRegValueType* type = nullptr)
    {
        TRegValueType t = REG_NONE;
        QByteArray data;
        if (!hive.QueryValue(hive.OpenKey(key), name, t, data))
            return "<missing>";
        if (type)
            *type = t;
        return data;
    }
};

// Writes the FF FE byte order mark and then each UTF-16 code unit low byte first.
QByteArray Utf16LeWithBom(const QString& text)
{
    QByteArray out("\xFF\xFE");
    for (QChar c : text) {
        char b[2];
        qToLittleEndian<uint16_t>(c.unicode(), b);
        out.append(b, 2);
    }
    return out;
}

QByteArray Utf16BeWithBom(const QString& text)
{
    QByteArray out("\xFE\xFF");
    for (QChar c : text) {
        char b[2];
        qToBigEndian<uint16_t>(c.unicode(), b);
        out.append(b, 2);
    }
    return out;
}

// The export covers the default value @, escaped quotes and backslashes, an empty string, a dword,
// hex data continued over lines with a trailing backslash, hex(2) and hex(7) data, a value set and
// then removed with =-, a key under HKEY_LOCAL_MACHINE, and a key tree removed by a later [-...]
// section.
const char* const kExport =
    "Windows Registry Editor Version 5.00\r\n"
    "\r\n"
    "; written by hand\r\n"
    "[HKEY_CURRENT_USER\\Software\\LBV]\r\n"
    "@=\"défaut\"\r\n"
    "\"Texte\"=\"a \\\"quoted\\\" C:\\\\path\\\\\"\r\n"
    "\"Vide\"=\"\"\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\LBV\\Video]\r\n"
    "\"HWAccel\"=dword:00000003\r\n"
    "\"Bin\"=hex:01,02,ff,\\\r\n"
    "  10,\\\r\n"
    "  20\r\n"
    "\"Expand\"=hex(2):25,00,41,00,00,00\r\n"
    "\"Multi\"=hex(7):61,00,00,00,00,00\r\n"
    "\"Gone\"=dword:1\r\n"
    "\"Gone\"=-\r\n"
    "\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\LBV]\r\n"
    "\"Machine\"=dword:00000001\r\n"
    "\r\n"
    "[HKEY_CURRENT_USER\\Software\\Old\\Deep]\r\n"
    "\"x\"=dword:00000001\r\n"
    "[-HKEY_CURRENT_USER\\Software\\Old]\r\n";

} // namespace

TEST_F(RegFileTest, ImportsAnExportOfTheOtherPlatform)
{
    struct Enc { const char* what; QByteArray bytes; };
    const QString text = QString::fromUtf8(kExport);
    const Enc encodings[] = {
        {"UTF-16 LE", Utf16LeWithBom(text)},
        {"UTF-16 BE", Utf16BeWithBom(text)},
        {"UTF-8", text.toUtf8()},
    };
    for (const auto& e : encodings) {
        SCOPED_TRACE(e.what);
        // Clears the previous pass's import, so each encoding starts from an empty Software tree.
        hive.DeleteKeyTree(hive.Root(), "Software");
        const TRegImportReport r = RegImportFile(hive, Write("export.reg", e.bytes));
        EXPECT_TRUE(r.ok) << r.errors.join("; ").toStdString();
        EXPECT_EQ(r.skipped, QStringList{"HKEY_LOCAL_MACHINE\\SOFTWARE\\LBV"});

        TRegValueType type = REG_NONE;
        EXPECT_EQ(Value("Software\\LBV", "", &type), THive::EncodeString("défaut"));
        EXPECT_EQ(type, REG_SZ);
        EXPECT_EQ(Value("Software\\LBV", "texte"), THive::EncodeString("a \"quoted\" C:\\path\\"));
        EXPECT_EQ(Value("Software\\LBV", "Vide"), THive::EncodeString(""));
        EXPECT_EQ(Value("Software\\LBV\\Video", "HWAccel", &type), QByteArray("\x03\0\0\0", 4));
        EXPECT_EQ(type, REG_DWORD);
        // The continuation lines join into the five bytes 01 02 FF 10 20.
        EXPECT_EQ(Value("Software\\LBV\\Video", "Bin", &type), QByteArray("\x01\x02\xFF\x10\x20", 5));
        EXPECT_EQ(type, REG_BINARY);
        // hex(2) and hex(7) keep their bytes exactly as given and only set the type.
        EXPECT_EQ(Value("Software\\LBV\\Video", "Expand", &type), QByteArray("%\0A\0\0\0", 6));
        EXPECT_EQ(type, REG_EXPAND_SZ);
        EXPECT_EQ(Value("Software\\LBV\\Video", "Multi", &type), QByteArray("a\0\0\0\0\0", 6));
        EXPECT_EQ(type, REG_MULTI_SZ);
        EXPECT_EQ(Value("Software\\LBV\\Video", "Gone"), "<missing>");
        // Old\Deep was created and then removed with its parent by the later delete section, so
        // sections apply in file order.
        EXPECT_FALSE(hive.OpenKey("Software\\Old").IsValid());
        EXPECT_FALSE(hive.OpenKey("SOFTWARE\\LBV\\Machine").IsValid());
        QStringList names;
        hive.ValueNames(hive.OpenKey("Software\\LBV\\Video"), names);
        // The remaining values keep the order of the file, and Gone, set and then removed, takes
        // no place in it.
        EXPECT_EQ(names, (QStringList{"HWAccel", "Bin", "Expand", "Multi"}));
    }
}

TEST_F(RegFileTest, ReadsRegedit4FilesInTheAnsiCodePage)
{
    // The lone byte after caf must come out as é, so the file is not read as UTF-8.
    const QByteArray latin1 = "REGEDIT4\r\n\r\n[HKEY_CURRENT_USER\\Software\\Ansi]\r\n\"Nom\"=\"caf\xE9\"\r\n";
    const TRegImportReport r = RegImportFile(hive, Write("ansi.reg", latin1));
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(Value("Software\\Ansi", "Nom"), THive::EncodeString(QString::fromUtf8("café")));
}

TEST_F(RegFileTest, BadInputIsReportedAndTheRestApplied)
{
    // No header: nothing at all is imported.
    TRegImportReport r = RegImportText(hive, "[HKEY_CURRENT_USER\\Software\\X]\n\"a\"=dword:1\n");
    EXPECT_FALSE(r.ok);
    EXPECT_FALSE(hive.OpenKey("Software\\X").IsValid());

    // A missing file yields exactly one error.
    r = RegImportFile(hive, dir.path() + "/missing.reg");
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.errors.size(), 1);

    // Errors here include a value before any key, a dword with too many digits, a bad hex byte, an
    // unclosed name, an unknown type and an attempt to delete the whole root, while the valid
    // value among them still lands.
    r = RegImportText(hive,
                      "REGEDIT4\n"
                      "\"orphan\"=dword:1\n"                          // line 2
                      "[HKEY_CURRENT_USER\\Software\\Y]\n"
                      "\"bad\"=dword:123456789\n"                     // line 4: nine digits
                      "\"hex\"=hex:1,zz\n"                            // line 5
                      "\"open=\"no end\n"                             // line 6
                      "\"what\"=qword:1\n"                            // line 7
                      "\"good\"=dword:0000002a\n"
                      "[-HKEY_CURRENT_USER]\n");                      // line 9
    EXPECT_FALSE(r.ok);
    ASSERT_EQ(r.errors.size(), 6) << r.errors.join("; ").toStdString();
    // The first five errors carry, in order, the input lines they came from.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(r.errors.at(i).startsWith(QString("line %1:").arg(QList<int>{2, 4, 5, 6, 7}.at(i))))
            << r.errors.at(i).toStdString();
    EXPECT_TRUE(r.errors.at(5).startsWith("line 9:"));
    uint32_t n = 0;
    EXPECT_TRUE(hive.QueryDword(hive.OpenKey("Software\\Y"), "good", n));
    EXPECT_EQ(n, 42u);
    QStringList names;
    hive.ValueNames(hive.OpenKey("Software\\Y"), names);
    // Only good is stored, so the failed lines left no partial values behind.
    EXPECT_EQ(names, QStringList{"good"});
}

TEST_F(RegFileTest, TheToolDeletesAndImports)
{
    // A folder name with a space checks that the quoted path reaches the import whole.
    const QString sub = dir.path() + "/with space";
    QDir().mkpath(sub);
    const QString path = sub + "/LBV.reg";
    {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(Utf16LeWithBom("Windows Registry Editor Version 5.00\r\n\r\n"
                               "[HKEY_CURRENT_USER\\Software\\LBV\\Video]\r\n\"HWAccel\"=dword:00000001\r\n"));
    }
    QString out;
    EXPECT_EQ(RunRegTool(hive, "import \"" + path + "\"", &out), 0) << out.toStdString();
    EXPECT_TRUE(hive.OpenKey("Software\\LBV\\Video").IsValid());

    EXPECT_EQ(RunRegTool(hive, "delete HKCU\\Software\\LBV", &out), 1);  // no /F: nobody to ask
    EXPECT_TRUE(hive.OpenKey("Software\\LBV").IsValid());
    // With /F the key tree goes, while its parent Software stays.
    EXPECT_EQ(RunRegTool(hive, "delete HKCU\\Software\\LBV /F", &out), 0);
    EXPECT_FALSE(hive.OpenKey("Software\\LBV").IsValid());
    EXPECT_TRUE(hive.OpenKey("Software").IsValid());
    EXPECT_EQ(RunRegTool(hive, "delete HKEY_CURRENT_USER\\Software\\LBV /f", &out), 1);  // already gone

    // A key under HKLM, the root itself, the query command and a missing import file each end with
    // exit code 1.
    EXPECT_EQ(RunRegTool(hive, "delete HKLM\\Software /F", &out), 1);
    EXPECT_EQ(RunRegTool(hive, "delete HKCU /F", &out), 1);
    EXPECT_EQ(RunRegTool(hive, "query HKCU\\Software", &out), 1);
    EXPECT_EQ(RunRegTool(hive, "import \"" + dir.path() + "/none.reg\"", &out), 1);
}
