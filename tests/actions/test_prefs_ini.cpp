#include "actions/uIniPreferencesMan.h"
#include "test_prefs_fixture.h"

#include <QFileInfo>
#include <QStringEncoder>

namespace {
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
        EXPECT_EQ(ini.Lines(), QStringList{"[]"});
    }
    EXPECT_EQ(ReadFile(IniFile()), QByteArray("\xFF\xFE[\0]\0\r\0\n\0", 10));

    {
        TIniPreferencesMan ini(IniFile());
        ASSERT_TRUE(ini.WriteString("Version", QString::fromUtf8("é")));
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
    EXPECT_EQ(ReadFile(IniFile()),
              IniBytes({"[]", QString::fromUtf8("Version=é"), "", "Late=x", "[Form]", "a=2", "B=False", "",
                        "[Form\\Sub]"}));
    EXPECT_TRUE(QDir(Prog()).entryList(QDir::Files | QDir::Hidden).size() == 1);  // no temporary left
}

TEST_F(PrefsTest, HandWrittenIniFilesReadInEveryEncoding)
{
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
            EXPECT_EQ(names, (QStringList{"Nom", "A"}));
            ini.GetKeyNames(keys);
            EXPECT_EQ(keys, QStringList{"Sub"});
            EXPECT_FALSE(ini.OpenKey("Missing", false));
            EXPECT_EQ(ini.CurrentPath(), "FORM");
        }
        // Written back as the program writes.
        EXPECT_TRUE(ReadFile(IniFile()).startsWith(IniBytes({"; a comment", "[]", "Root=1"})));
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
    EXPECT_EQ(ini.Lines().first(), "[]");
}

TEST_F(PrefsTest, ALineBreakCannotForgeEntriesOrSections)
{
    TIniPreferencesMan ini(IniFile());
    EXPECT_FALSE(ini.WriteString("Note", "a\r\n[Evil]\r\nx=1"));
    EXPECT_FALSE(ini.WriteString("Bad\nName", "v"));
    EXPECT_FALSE(ini.WriteString("a=b", "v"));
    EXPECT_EQ(ini.Lines(), QStringList{"[]"});
}

TEST_F(PrefsTest, DamagedIniFilesAreReadAsFarAsPossibleAndKeptAside)
{
    struct Case { const char* what; QByteArray bytes; bool folder; };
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
            EXPECT_EQ(gp->Mode(), spPortable);
            EXPECT_EQ(gp->ReadInteger("Missing", 4), 4);
            EXPECT_TRUE(gp->WriteInteger("New", 5));
            EXPECT_EQ(c.folder ? QByteArray() : ReadFile(IniFile()), c.bytes);  // untouched until the end
        }
        const QStringList aside = QDir(Prog()).entryList({"Cinelune.ini.bad-*"}, QDir::AllEntries);
        ASSERT_EQ(aside.size(), 1);
        const QString kept = Prog() + aside.first();
        if (c.folder)
            EXPECT_TRUE(QFileInfo::exists(kept + "/inside"));
        else
            EXPECT_EQ(ReadFile(kept), c.bytes);
        {
            TIniPreferencesMan ini(IniFile());
            EXPECT_FALSE(ini.WasDamaged());
            int32_t n = 0;
            EXPECT_TRUE(ini.ReadInteger("New", n));
            EXPECT_EQ(n, 5);
        }
        QDir(kept).removeRecursively();
        QFile::remove(kept);
        QFile::remove(IniFile());
    }
}
