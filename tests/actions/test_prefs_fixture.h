/*
 * Provides the PrefsTest fixture and the PrefsSample value set shared by the preferences tests.
 * Make() builds a component that Setup() has wired to the fixture's folders. KeyExists() opens the
 * hive file anew for each query. The file helpers read and write raw bytes, so tests can compare
 * disk contents exactly. PrefsSample::Write and Check use the same key and value names, with Check
 * changing their letter case.
 */
#pragma once
// Shared set-up of the preferences tests: a program folder and a hive file of their own
// in a temporary folder, and a sample of every kind of value.
#include "actions/uPreferences.h"
#include "platform/uHive.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

class PrefsTest : public ::testing::Test {
protected:
    // Removed with its contents when the fixture is destroyed, so every test starts without an ini
    // file or a hive.
    QTemporaryDir dir;

    QString Prog() const { return dir.path() + "/prog/"; }
    QString HiveFile() const { return dir.path() + "/config/Orvalis/registry.db3"; }
    QString IniFile() const { return Prog() + "Cinelune.ini"; }

    // Only the program folder is made here; a test that writes the hive file by hand makes that
    // file's folder itself.
    void SetUp() override { QDir().mkpath(Prog()); }

    void Setup(TOrvalisPreferences& gp) const
    {
        // titre matches the ini file name that IniFile() expects and the dialog caption checked in
        // the form tests.
        gp.titre = "Cinelune";
        gp.version = "1.2.3 de Orvalis";
        gp.SetProgramFolder(Prog());
        gp.SetHiveFile(HiveFile());
    }

    std::unique_ptr<TOrvalisPreferences> Make() const
    {
        auto gp = std::make_unique<TOrvalisPreferences>();
        Setup(*gp);
        return gp;
    }

    bool KeyExists(const QString& path) const
    {
        THive hive(HiveFile());
        return hive.KeyExists(path);
    }

    void WriteFile(const QString& path, const QByteArray& bytes) const
    {
        QFile f(path);
        // An ASSERT in a void helper only returns from the helper; the calling test carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(bytes);
    }

    static QByteArray ReadFile(const QString& path)
    {
        QFile f(path);
        // An absent or unreadable file gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // UTF-16 LE with BOM and CR LF, as the program writes ini files.
    static QByteArray IniBytes(const QStringList& lines)
    {
        QByteArray out("\xFF\xFE");
        for (const QString& line : lines)
            for (QChar c : line + "\r\n") {
                // Low byte first, then high byte, for each UTF-16 unit; for example, "[" becomes
                // 5B 00.
                out.append(char(c.unicode() & 0xFF));
                out.append(char(c.unicode() >> 8));
            }
        return out;
    }
};

// One value of every kind, written and checked inside the key "Tmainform".
struct PrefsSample {
    bool b = true;
    int32_t i = -42;
    TColor color = clBtnFace;
    // The accent, apostrophe, equals sign and quotes exercise escaping in the ini store.
    QString s = QString::fromUtf8("Vidéos d'été = \"1\"");
    double f = 1.25;
    TPoint pt{10, -20};
    TRect rect{1, 2, 300, 400};
    // The empty middle item checks that empty entries survive in a list.
    QStringList list{"un", "", QString::fromUtf8("trois é")};
    TFont font = [] {
        TFont f;
        f.Name = "Arial";
        f.Size = 12;
        f.Color = clRed;
        f.Bold = true;
        f.Underline = true;
        return f;
    }();

    void Write(TOrvalisPreferences& gp) const
    {
        ASSERT_TRUE(gp.OpenKey("Tmainform"));
        EXPECT_TRUE(gp.WriteBool("Bool", b));
        EXPECT_TRUE(gp.WriteInteger("Int", i));
        EXPECT_TRUE(gp.WriteInteger("Color", color));
        EXPECT_TRUE(gp.WriteString("Str", s));
        EXPECT_TRUE(gp.WriteString("Empty", QString()));
        EXPECT_TRUE(gp.WriteFloat("Float", f));
        EXPECT_TRUE(gp.WritePoint("Pos", pt));
        EXPECT_TRUE(gp.WriteRect("Bounds", rect));
        EXPECT_TRUE(gp.WriteStrings("List", list));
        EXPECT_TRUE(gp.WriteFont("Font", font));
        EXPECT_TRUE(gp.CloseKey());
    }

    void Check(TOrvalisPreferences& gp) const
    {
        // The letter case here differs from Write's, to show that key and value lookups ignore
        // case.
        ASSERT_TRUE(gp.OpenKey("tmainform"));
        EXPECT_EQ(gp.ReadBool("bool", false), b);
        EXPECT_EQ(gp.ReadInteger("INT", 0), i);
        EXPECT_EQ(gp.ReadInteger("Color", 0), color);
        EXPECT_EQ(gp.ReadString("Str", "def"), s);
        EXPECT_EQ(gp.ReadString("Empty", "def"), QString());
        EXPECT_DOUBLE_EQ(gp.ReadFloat("Float", 0), f);
        EXPECT_EQ(gp.ReadPoint("Pos", {}), pt);
        EXPECT_EQ(gp.ReadRect("Bounds", {}), rect);
        QStringList l;
        gp.ReadStrings("List", {"def"}, l);
        EXPECT_EQ(l, list);
        TFont fnt;
        gp.ReadFont("Font", TFont(), fnt);
        EXPECT_EQ(fnt, font);
        EXPECT_TRUE(gp.CloseKey());
    }
};
