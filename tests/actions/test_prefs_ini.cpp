/*
 * Tests TIniPreferencesMan directly. The cases cover the exact bytes it writes, hand-written files
 * in several encodings and line endings, escaping of multi-line text, locale-independent floats
 * and damaged files. An instance reads the file when built and writes it when destroyed, so most
 * tests use it in an inner block and check the bytes afterwards. Sections are key paths joined by
 * backslashes, and an empty section name stands for the root.
 */
#include "actions/uIniPreferencesMan.h"
#include "test_prefs_fixture.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace {
// Encodes text in the given encoding, with a byte order mark when bom is set.
QByteArray Encode(QStringConverter::Encoding enc, const QString& text, bool bom)
{
    QStringEncoder e(enc, bom ? QStringConverter::Flag::WriteBom : QStringConverter::Flag::Default);
    return e(text);
}
} // namespace

TEST_F(PrefsTest, IniFilesAreWrittenByteForByte)
{
    {
        TIniPreferencesMan ini(IniFile());
        // A new file starts with only the root section header.
        EXPECT_EQ(ini.Lines(), QStringList{"[]"});
    }
    // Destruction writes even without a change: the BOM, then "[]" and CR LF, in UTF-16 LE.
    EXPECT_EQ(ReadFile(IniFile()), QByteArray("\xFF\xFE[\0]\0\r\0\n\0", 10));

    {
        TIniPreferencesMan ini(IniFile());
        ASSERT_TRUE(ini.WriteString("Version", QString::fromUtf8("é")));
        // The second argument lets OpenKey create the section; the reads below pass false.
        ASSERT_TRUE(ini.OpenKey("Form", true));
        ASSERT_TRUE(ini.WriteInteger("A", -1));
        ASSERT_TRUE(ini.WriteBool("B", false));
        ASSERT_TRUE(ini.WriteInteger("a", 2));  // same entry (names ignore case), written as given
        ASSERT_TRUE(ini.OpenKey("Sub", true));
        EXPECT_EQ(ini.CurrentPath(), "Form\\Sub");
        ASSERT_TRUE(ini.CloseKey());
        ASSERT_TRUE(ini.CloseKey());
        EXPECT_EQ(ini.CurrentPath(), "");
        ASSERT_TRUE(ini.WriteString("Late", "x"));  // at the end of the root section
    }
    // WriteBool stores "False" with a capital F. The blank line ending the root section stays in
    // place, so Late lands after it, just before [Form], and a new section goes at the end of the
    // file.
    EXPECT_EQ(ReadFile(IniFile()),
              IniBytes({"[]", QString::fromUtf8("Version=é"), "", "Late=x", "[Form]", "a=2", "B=False", "",
                        "[Form\\Sub]"}));
    EXPECT_TRUE(QDir(Prog()).entryList(QDir::Files | QDir::Hidden).size() == 1);  // no temporary left
}

TEST_F(PrefsTest, HandWrittenIniFilesReadInEveryEncoding)
{
    // Includes a comment line, a blank line and a section with no entries.
    const QString text = QString::fromUtf8("; a comment\n[]\nRoot=1\n\n[Form]\nNom=Été\nA=3\n[Form\\Sub]\n");
    struct Case { const char* what; QByteArray bytes; };
    const Case cases[] = {
        {"UTF-8", text.toUtf8()},
        {"UTF-8 with BOM", Encode(QStringConverter::Utf8, text, true)},
        {"UTF-16 BE", Encode(QStringConverter::Utf16BE, text, true)},
        {"UTF-16 LE", Encode(QStringConverter::Utf16LE, text, true)},
        {"CR LF", text.toUtf8().replace("\n", "\r\n")},
        {"CR", text.toUtf8().replace("\n", "\r")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(IniFile(), c.bytes);
        {
            TIniPreferencesMan ini(IniFile());
            EXPECT_FALSE(ini.WasDamaged());
            int32_t n = 0;
            EXPECT_TRUE(ini.ReadInteger("root", n));
            EXPECT_EQ(n, 1);
            ASSERT_TRUE(ini.OpenKey("FORM", false));
            QString s;
            EXPECT_TRUE(ini.ReadString("nom", s));
            EXPECT_EQ(s, QString::fromUtf8("Été"));
            QStringList names, keys;
            ini.GetValueNames(names);
            // Value names keep the case used in the file, although lookups ignore case.
            EXPECT_EQ(names, (QStringList{"Nom", "A"}));
            ini.GetKeyNames(keys);
            EXPECT_EQ(keys, QStringList{"Sub"});
            EXPECT_FALSE(ini.OpenKey("Missing", false));
            // A failed OpenKey keeps the current path, spelled as it was opened.
            EXPECT_EQ(ini.CurrentPath(), "FORM");
        }
        // Written back as the program writes.
        EXPECT_TRUE(ReadFile(IniFile()).startsWith(IniBytes({"; a comment", "[]", "Root=1"})));
        // None of these inputs counts as damage, so nothing is moved aside.
        EXPECT_EQ(QDir(Prog()).entryList({"*.bad-*"}).size(), 0);
    }
}

TEST_F(PrefsTest, EntriesAboveTheFirstSectionBelongToTheRoot)
{
    WriteFile(IniFile(), "Version=1\r\n[Form]\r\nA=1\r\n");
    TIniPreferencesMan ini(IniFile());
    QString v;
    EXPECT_TRUE(ini.ReadString("Version", v));
    EXPECT_EQ(v, "1");
    // Loading adds the "[]" header, giving the root entries a section of their own.
    EXPECT_EQ(ini.Lines().first(), "[]");
}

TEST_F(PrefsTest, ALineBreakCannotForgeEntriesOrSections)
{
    {
        TIniPreferencesMan ini(IniFile());
        // The value is kept, escaped on its own line: no entry or section of its own.
        EXPECT_TRUE(ini.WriteString("Note", "a\r\n[Evil]\r\nx=1"));
        // Names containing a line break or an equals sign are refused.
        EXPECT_FALSE(ini.WriteString("Bad\nName", "v"));
        EXPECT_FALSE(ini.WriteString("a=b", "v"));
        // "\=" marks an escaped value, and CR and LF are written as \r and \n, so the whole value
        // stays on one line.
        EXPECT_EQ(ini.Lines(), (QStringList{"[]", "Note=\\=a\\r\\n[Evil]\\r\\nx=1"}));
    }
    TIniPreferencesMan ini(IniFile());
    EXPECT_EQ(ini.Lines(), (QStringList{"[]", "Note=\\=a\\r\\n[Evil]\\r\\nx=1"}));
    // Reopening the file shows the text produced neither a section nor an entry.
    EXPECT_FALSE(ini.OpenKey("Evil", false));
    QString v, x;
    EXPECT_TRUE(ini.ReadString("Note", v));
    EXPECT_EQ(v, "a\r\n[Evil]\r\nx=1");
    EXPECT_FALSE(ini.ReadString("x", x));
}

TEST_F(PrefsTest, TextValuesRoundTripThroughTheFile)
{
    struct Case { const char* what; QString value; QString stored; };
    // Text without line breaks or nulls is stored as is, backslashes included. Any other text, or
    // text that itself begins with "\=", gets the "\=" prefix, with backslash, CR, LF and null
    // escaped.
    const Case cases[] = {
        {"plain", "abc", "abc"},
        {"empty", "", ""},
        {"backslashes stay as they are", "C:\\new\\table\\", "C:\\new\\table\\"},
        {"UNC path", "\\\\server\\share", "\\\\server\\share"},
        {"escape-like text", "a\\nb\\\\c", "a\\nb\\\\c"},
        {"LF", "one\ntwo", "\\=one\\ntwo"},
        {"CR LF and a backslash", "C:\\x\r\ny", "\\=C:\\\\x\\r\\ny"},
        {"final line break", "end\n", "\\=end\\n"},
        {"only line breaks", "\n\n\r", "\\=\\n\\n\\r"},
        {"a null", QString("a") + QChar(0) + "b", "\\=a\\0b"},
        {"begins with the mark", "\\=x", "\\=\\\\=x"},
        {"the mark alone", "\\=", "\\=\\\\="},
        {"non-ASCII", QString::fromUtf8("Été\n€"), QString::fromUtf8("\\=Été\\n€")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            TIniPreferencesMan ini(IniFile());
            ASSERT_TRUE(ini.OpenKey("Form", true));
            ASSERT_TRUE(ini.WriteString("Text", c.value));
            ASSERT_TRUE(ini.WriteString("After", "1"));
        }
        EXPECT_EQ(ReadFile(IniFile()), IniBytes({"[]", "", "[Form]", "Text=" + c.stored, "After=1"}));
        {
            TIniPreferencesMan ini(IniFile());
            EXPECT_FALSE(ini.WasDamaged());
            ASSERT_TRUE(ini.OpenKey("Form", false));
            QString v, after;
            EXPECT_TRUE(ini.ReadString("Text", v));
            EXPECT_EQ(v, c.value);
            EXPECT_TRUE(ini.ReadString("After", after));
            EXPECT_EQ(after, "1");
        }
        QFile::remove(IniFile());
    }
    // A hand-edited escaped value with an unknown sequence or a lone final backslash keeps them.
    EXPECT_EQ(TIniPreferencesMan::UnescapeValue("\\=a\\tb\\"), "a\\tb\\");
}

TEST_F(PrefsTest, MultiLineTextsSurviveThePortableMode)
{
    // Mixes kinds of line ending, a backslash and text that looks like a section header.
    const QString note = "first line\r\nsecond \\ line\n[Form]\nx=1";
    {
        auto gp = Make();
        gp->SetMode(spPortable);
        // No key is opened, so the value goes to the root section.
        EXPECT_TRUE(gp->WriteString("Note", note));
    }
    auto gp = Make();
    gp->DetectAndLoad();
    EXPECT_EQ(gp->Mode(), spPortable);
    EXPECT_EQ(gp->ReadString("Note", "default"), note);
}

TEST_F(PrefsTest, FloatsReadBackTheSameInEveryLocale)
{
    const QLocale locales[] = {
        QLocale::c(),
        QLocale(QLocale::English, QLocale::UnitedStates),
        QLocale(QLocale::French, QLocale::France),
        QLocale(QLocale::German, QLocale::Germany),
        QLocale(QLocale::Swedish, QLocale::Sweden),
        QLocale(QLocale::Arabic, QLocale::Egypt),
    };
    // Includes a value that needs 17 significant digits, the largest double, and very small
    // magnitudes.
    const double values[] = {0.0, 1.5, -2.25, 0.1 + 0.2, 1234567.125, 1e20, 1.5e-7, -1e-300,
                             1.7976931348623157e308, 3.141592653589793, 100000.0};
    // Written in one locale, read in the same one and in every other one.
    for (const QLocale& writer : locales) {
        for (const QLocale& reader : locales) {
            SCOPED_TRACE((writer.name() + " -> " + reader.name()).toStdString());
            {
                TIniPreferencesMan ini(IniFile(), writer);
                for (size_t i = 0; i < std::size(values); ++i)
                    ASSERT_TRUE(ini.WriteFloat(QString("F%1").arg(i), values[i]));
            }
            TIniPreferencesMan ini(IniFile(), reader);
            for (size_t i = 0; i < std::size(values); ++i) {
                double v = -42.0;
                EXPECT_TRUE(ini.ReadFloat(QString("F%1").arg(i), v));
                // Exact equality: the written text must carry enough digits to rebuild the same
                // double.
                EXPECT_EQ(v, values[i]) << i;
            }
        }
    }
}

TEST_F(PrefsTest, FloatsAreWrittenWithTheLocaleDecimalSeparator)
{
    const QLocale fr(QLocale::French, QLocale::France);
    struct Case { QLocale locale; double value; const char* text; };
    // The text uses the locale's decimal separator, the shortest digits that read back exactly,
    // and an upper-case E with no plus sign or leading zeros. 1E15 and 1,5E-7 take the exponent
    // form, while 100000 and 0.00001 stay plain.
    const Case cases[] = {
        {fr, 1.5, "1,5"},          {fr, -1234567.125, "-1234567,125"}, {fr, 1e20, "1E20"},
        {fr, 1.5e-7, "1,5E-7"},    {fr, 0.1 + 0.2, "0,30000000000000004"},
        {QLocale::c(), 2.25, "2.25"}, {QLocale::c(), 100000.0, "100000"}, {QLocale::c(), 0.0, "0"},
        {QLocale::c(), 0.00001, "0.00001"}, {QLocale::c(), 1e15, "1E15"}, {QLocale::c(), -1e-300, "-1E-300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(TIniPreferencesMan::FloatText(c.value, c.locale), QString::fromUtf8(c.text));
    }
}

TEST_F(PrefsTest, FloatTextsOfEarlierFilesStillRead)
{
    struct Case { const char* what; QLocale locale; QString text; double value; };
    const QLocale fr(QLocale::French, QLocale::France), de(QLocale::German, QLocale::Germany),
        en(QLocale::English, QLocale::UnitedStates);
    // A comma or a dot reads as the decimal separator whatever the reader's locale, never as a
    // thousands group. Surrounding spaces are trimmed, and the Arabic separator and the Unicode
    // minus sign are accepted. Unreadable text still reads successfully, as 0.
    const Case cases[] = {
        {"French comma, French reader", fr, "1234,5", 1234.5},
        {"French comma, English reader", en, "1234,5", 1234.5},
        {"French comma, C reader", QLocale::c(), "0,1", 0.1},
        {"French exponent, C reader", QLocale::c(), "1,5E+20", 1.5e20},
        {"dot, French reader", fr, "2.5", 2.5},
        {"dot, German reader: not a thousands group", de, "1.500", 1.5},
        {"comma, English reader: not a thousands group", en, "1,500", 1.5},
        {"15 digits, C reader", QLocale::c(), "0.3", 0.3},
        {"spaces around", QLocale::c(), " 7.25 ", 7.25},
        {"Delphi exponent, French reader", fr, "1,5E-7", 1.5e-7},
        {"C exponent, French reader", fr, "1.5e-07", 1.5e-7},
        {"Arabic separator, C reader", QLocale::c(), QString::fromUtf8("2٫5"), 2.5},
        {"Swedish minus, C reader", QLocale::c(), QString::fromUtf8("−2,5"), -2.5},
        {"not a number reads as 0", fr, "abc", 0.0},
        {"two commas read as 0", en, "1,2,3", 0.0},
        {"empty reads as 0", fr, "", 0.0},
        {"German comma, German reader", QLocale(QLocale::German, QLocale::Germany), "-2,25", -2.25},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(IniFile(), QString("[]\r\nF=" + c.text + "\r\n").toUtf8());
        TIniPreferencesMan ini(IniFile(), c.locale);
        double v = -42.0;
        // ReadFloat returns true even for unreadable text, giving 0.
        EXPECT_TRUE(ini.ReadFloat("F", v));
        EXPECT_EQ(v, c.value);
    }
}

TEST_F(PrefsTest, DamagedIniFilesAreReadAsFarAsPossibleAndKeptAside)
{
    struct Case { const char* what; QByteArray bytes; bool folder; };
    // Garbage bytes, UTF-16 with an odd byte count, UTF-16 without a BOM, and a folder where the
    // file should be.
    const Case cases[] = {
        {"binary garbage", QByteArray("\x00\x01\x02[]\x00\xFF\xFEZZ", 11), false},
        {"odd UTF-16", QByteArray("\xFF\xFE[\0]\0\r\0\n\0A\0=\0" "1\0\r", 17), false},
        {"UTF-16 without a mark", QByteArray("[\0]\0\r\0\n\0", 8), false},
        {"a folder in its place", QByteArray(), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.folder)
            QDir().mkpath(IniFile() + "/inside");
        else
            WriteFile(IniFile(), c.bytes);
        {
            auto gp = Make();
            gp->DetectAndLoad();
            // A damaged file still selects portable mode; reads fall back to defaults, and writes
            // succeed in memory.
            EXPECT_EQ(gp->Mode(), spPortable);
            EXPECT_EQ(gp->ReadInteger("Missing", 4), 4);
            EXPECT_TRUE(gp->WriteInteger("New", 5));
            EXPECT_EQ(c.folder ? QByteArray() : ReadFile(IniFile()), c.bytes);  // untouched until the end
        }
        // At destruction, the damaged file or folder is renamed with a ".bad-" suffix, and a fresh
        // file is written in its place.
        const QStringList aside = QDir(Prog()).entryList({"Cinelune.ini.bad-*"}, QDir::AllEntries);
        ASSERT_EQ(aside.size(), 1);
        const QString kept = Prog() + aside.first();
        if (c.folder)
            EXPECT_TRUE(QFileInfo::exists(kept + "/inside"));
        else
            EXPECT_EQ(ReadFile(kept), c.bytes);
        {
            TIniPreferencesMan ini(IniFile());
            // The fresh file is not damaged and holds the entry written during the damaged
            // session.
            EXPECT_FALSE(ini.WasDamaged());
            int32_t n = 0;
            EXPECT_TRUE(ini.ReadInteger("New", n));
            EXPECT_EQ(n, 5);
        }
        // Removes both forms of the kept copy and the new file, so the next case starts clean.
        QDir(kept).removeRecursively();
        QFile::remove(kept);
        QFile::remove(IniFile());
    }
}
