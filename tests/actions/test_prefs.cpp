/*
 * Exercises the preferences component against a program folder and hive file of its own. The tests
 * cover the first run, round trips in the registry and ini stores, which store wins at start-up,
 * switching modes, and how malformed values and an unreadable hive are read. Each test builds a
 * component with Make() and calls DetectAndLoad(), which picks a store and fires OnLoadPrefs. It
 * then ends with SaveAtClose() or destruction, which is when an ini file reaches disk. AskMode
 * stands in for the exit dialog: returning false refuses the close, and returning true commits the
 * mode it sets. SetMode(spNone) erases what a pass stored before the next one starts.
 */
#include "test_prefs_fixture.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>

TEST_F(PrefsTest, FirstRunStoresNothingAndAsksUntilAChoiceIsMade)
{
    auto gp = Make();
    int loads = 0, saves = 0, asks = 0;
    gp->OnLoadPrefs = [&](TOrvalisPreferences*) { ++loads; };
    gp->OnSavePrefs = [&](TOrvalisPreferences*) { ++saves; };
    gp->AskMode = [&](TSavePreferences&) { ++asks; return false; };

    // With neither an ini file nor a hive, detection leaves the mode at spNone but still fires
    // OnLoadPrefs once.
    gp->DetectAndLoad();
    EXPECT_EQ(gp->Mode(), spNone);
    EXPECT_EQ(loads, 1);
    // Without a store, every key call and write fails, and every read returns its default;
    // ReadStrings hands back the default list.
    EXPECT_FALSE(gp->OpenKey("Tmainform"));
    EXPECT_FALSE(gp->CloseKey());
    QStringList keys;
    EXPECT_FALSE(gp->GetKeyNames(keys));
    EXPECT_EQ(gp->ReadInteger("Volume", 50), 50);
    EXPECT_EQ(gp->ReadString("Name", "def"), "def");
    EXPECT_FALSE(gp->WriteInteger("Volume", 3));
    EXPECT_FALSE(gp->WriteHeader("v"));
    QStringList l;
    gp->ReadStrings("List", {"a"}, l);
    EXPECT_EQ(l, QStringList{"a"});

    // No choice: the closing is refused and asked again the next time.
    EXPECT_FALSE(gp->SaveAtClose());
    EXPECT_FALSE(gp->SaveAtClose());
    EXPECT_EQ(asks, 2);
    EXPECT_EQ(saves, 0);
    gp.reset();
    // With no mode chosen, destruction writes no ini file.
    EXPECT_FALSE(QFileInfo::exists(IniFile()));
    EXPECT_FALSE(QFileInfo::exists(HiveFile()));  // lookups alone create no hive
}

TEST_F(PrefsTest, EveryKindOfValueRoundTripsInBothStores)
{
    const PrefsSample sample;
    // Each pass saves the sample in one store through the exit path. A fresh component must then
    // find that store by itself and read it back.
    for (TSavePreferences mode : {spRegistre, spPortable}) {
        SCOPED_TRACE(mode == spRegistre ? "registry" : "ini");
        {
            auto gp = Make();
            gp->DetectAndLoad();
            ASSERT_EQ(gp->Mode(), spNone);
            // The chooser answers with this pass's mode, so SaveAtClose switches to it before
            // OnSavePrefs writes.
            gp->AskMode = [mode](TSavePreferences& m) { m = mode; return true; };
            gp->OnSavePrefs = [&](TOrvalisPreferences* p) { sample.Write(*p); };
            ASSERT_TRUE(gp->SaveAtClose());
            EXPECT_EQ(gp->Mode(), mode);
        }
        // The component was destroyed at the closing brace; only the chosen store exists on disk.
        EXPECT_EQ(QFileInfo::exists(IniFile()), mode == spPortable);
        EXPECT_EQ(KeyExists("Software\\Orvalis\\Cinelune"), mode == spRegistre);

        auto gp = Make();
        bool checked = false;
        gp->OnLoadPrefs = [&](TOrvalisPreferences* p) {
            sample.Check(*p);
            checked = true;
        };
        gp->DetectAndLoad();
        EXPECT_EQ(gp->Mode(), mode);
        EXPECT_TRUE(checked);
        // Root entries of the save.
        EXPECT_EQ(gp->ReadString("Version", ""), "1.2.3 de Orvalis");
        // The pattern checks only the shape of the save time (two digits, two digits, four digits,
        // then hours, minutes and seconds), not its value.
        EXPECT_TRUE(QRegularExpression("^\\d\\d/\\d\\d/\\d{4} \\d\\d:\\d\\d:\\d\\d$")
                        .match(gp->ReadString(QString::fromUtf8("Dernière Sauvegarde"), ""))
                        .hasMatch());
        EXPECT_EQ(gp->ReadString("ExeName", ""), QCoreApplication::applicationFilePath());
        QStringList keys;
        // Version, the save time and ExeName are values, so the only root key is Tmainform.
        ASSERT_TRUE(gp->GetKeyNames(keys));
        EXPECT_EQ(keys, QStringList{"Tmainform"});
        ASSERT_TRUE(gp->OpenKey("Tmainform"));
        keys.clear();
        ASSERT_TRUE(gp->GetKeyNames(keys));
        // Sub-keys come back in the order PrefsSample::Write created them. Pos is stored as values
        // of Tmainform, not as a key.
        EXPECT_EQ(keys, (QStringList{"Bounds", "List", "Font"}));
        gp->CloseKey();
        gp->SetMode(spNone);  // clean up for the next store
    }
}

TEST_F(PrefsTest, AnIniFileWinsOverTheRegistryWhichIsThenDeleted)
{
    // The sibling pass puts another program's key under the maker's key, so the test can check
    // that the cleanup leaves it alone.
    for (bool sibling : {false, true}) {
        SCOPED_TRACE(sibling ? "another program of the maker" : "alone");
        {
            THive hive(HiveFile());
            ASSERT_TRUE(hive.SetDword(hive.CreateKey("Software\\Orvalis\\Cinelune\\Tmainform"), "Int", 7));
            if (sibling) {
                ASSERT_TRUE(hive.CreateKey("Software\\Orvalis\\Autre").IsValid());
            }
        }
        // The ini file holds a different Int than the hive, so reading 5 later proves the ini was
        // chosen.
        WriteFile(IniFile(), IniBytes({"[]", "", "[Tmainform]", "Int=5"}));
        auto gp = Make();
        std::vector<TSavePreferences> changes;
        gp->OnChangeMode = [&](TSavePreferences m) { changes.push_back(m); };
        gp->DetectAndLoad();
        EXPECT_EQ(gp->Mode(), spPortable);
        // Detection reports exactly one change, to portable.
        EXPECT_EQ(changes, std::vector<TSavePreferences>{spPortable});
        gp->OpenKey("Tmainform");
        EXPECT_EQ(gp->ReadInteger("Int", 0), 5);
        // Loading from the ini deletes the registry copy; the maker's key goes too unless another
        // program's key lives under it.
        EXPECT_FALSE(KeyExists("Software\\Orvalis\\Cinelune"));
        EXPECT_EQ(KeyExists("Software\\Orvalis"), sibling);
        EXPECT_EQ(KeyExists("Software\\Orvalis\\Autre"), sibling);
        // Resets the mode and wipes Software, so the next pass starts from an empty hive.
        gp->SetMode(spNone);
        THive hive(HiveFile());
        hive.DeleteKeyTree(hive.Root(), "Software");
    }
}

TEST_F(PrefsTest, AucunLeavesNeitherIniNorRegistry)
{
    {
        auto gp = Make();
        gp->AskMode = [](TSavePreferences& m) { m = spRegistre; return true; };
        gp->OnSavePrefs = [](TOrvalisPreferences* p) { PrefsSample().Write(*p); };
        gp->DetectAndLoad();
        ASSERT_TRUE(gp->SaveAtClose());
    }
    ASSERT_TRUE(KeyExists("Software\\Orvalis\\Cinelune"));

    auto gp = Make();
    gp->DetectAndLoad();
    ASSERT_EQ(gp->Mode(), spRegistre);
    // The options page turns saving off: the registry copy goes at once.
    gp->SetMode(spNone);
    // The maker's key goes with the program key, since nothing else is under it.
    EXPECT_FALSE(KeyExists("Software\\Orvalis"));
    int saves = 0;
    gp->OnSavePrefs = [&](TOrvalisPreferences*) { ++saves; };
    gp->AskMode = [](TSavePreferences& m) { m = spNone; return true; };  // "Aucun"
    // Choosing Aucun lets the close succeed without calling OnSavePrefs.
    EXPECT_TRUE(gp->SaveAtClose());
    EXPECT_EQ(saves, 0);
    gp.reset();
    EXPECT_FALSE(QFileInfo::exists(IniFile()));
    EXPECT_FALSE(KeyExists("Software\\Orvalis\\Cinelune"));
    EXPECT_FALSE(KeyExists("Software\\Orvalis"));
}

TEST_F(PrefsTest, PortableToNormalDeletesTheIniAtOnceAndSavesAtExit)
{
    WriteFile(IniFile(), IniBytes({"[]", "", "[Tmainform]", "Int=5"}));
    auto gp = Make();
    int changes = 0;
    gp->OnChangeMode = [&](TSavePreferences) { ++changes; };
    gp->DetectAndLoad();
    ASSERT_EQ(gp->Mode(), spPortable);

    gp->SetMode(spPortable);  // same mode: nothing happens
    EXPECT_EQ(changes, 1);
    // Switching to the registry counts as the second change. It deletes the ini file at once and
    // creates an empty program key.
    gp->SetMode(spRegistre);
    EXPECT_EQ(changes, 2);
    EXPECT_FALSE(QFileInfo::exists(IniFile()));
    ASSERT_TRUE(KeyExists("Software\\Orvalis\\Cinelune"));
    {
        THive hive(HiveFile());
        QStringList names;
        hive.ValueNames(hive.OpenKey("Software\\Orvalis\\Cinelune"), names);
        EXPECT_TRUE(names.isEmpty());  // values come at exit
    }
    int asks = 0;
    gp->AskMode = [&](TSavePreferences&) { ++asks; return true; };
    gp->OnSavePrefs = [](TOrvalisPreferences* p) { PrefsSample().Write(*p); };
    EXPECT_TRUE(gp->SaveAtClose());
    EXPECT_EQ(asks, 0);  // a mode is chosen: no dialog
    gp.reset();
    // In registry mode, destruction does not write the ini file again.
    EXPECT_FALSE(QFileInfo::exists(IniFile()));

    auto again = Make();
    again->OnLoadPrefs = [](TOrvalisPreferences* p) { PrefsSample().Check(*p); };
    again->DetectAndLoad();
    EXPECT_EQ(again->Mode(), spRegistre);
}

// Compound values read from hand-written ini files and odd registry values.
TEST_F(PrefsTest, CompoundReadsFailAsAWholeAndKeepTheCurrentKey)
{
    // A hand-written UTF-8 file with CR LF line ends, holding values that do not parse as the
    // types read from them.
    WriteFile(IniFile(), QString::fromUtf8("[]\r\n\r\n[Tmainform]\r\nCount=abc\r\nHuge=99999999999\r\n"
                                           "Ratio=x\r\nFlag=true\r\nPos.X=5\r\n\r\n"
                                           "[Tmainform\\Font]\r\nCharset=1\r\nColor=255\r\nName=Arial\r\n"
                                           "Pitch=0\r\nPixelsperInch=96\r\nSize=10\r\nBold=true\r\n"
                                           "Italic=False\r\nStrikeOut=False\r\nUnderline=False\r\n"
                                           "[Tmainform\\Bounds]\r\nLeft=1\r\nTop=2\r\nRight=3\r\n")
                              .toUtf8());
    auto gp = Make();
    gp->DetectAndLoad();
    ASSERT_EQ(gp->Mode(), spPortable);
    ASSERT_TRUE(gp->OpenKey("Tmainform"));

    EXPECT_EQ(gp->ReadInteger("Count", 7), 0);  // not a number: 0, not the default
    // A number beyond the 32-bit range also reads as 0 rather than the default.
    EXPECT_EQ(gp->ReadInteger("Huge", 7), 0);
    EXPECT_DOUBLE_EQ(gp->ReadFloat("Ratio", 2.5), 0.0);
    EXPECT_TRUE(gp->ReadBool("Flag", true));    // "true" is no boolean: the default
    EXPECT_FALSE(gp->ReadBool("Flag", false));
    EXPECT_EQ(gp->ReadPoint("Pos", {8, 9}), (TPoint{8, 9}));  // no Pos.Y

    TFont def;
    def.Name = "Default";
    TFont font;
    font.Name = "Garbage";
    // The Font section holds Bold=true, which ReadBool rejects above. The whole font read fails,
    // so font becomes def entirely and none of the file's fields survive.
    gp->ReadFont("Font", def, font);
    EXPECT_EQ(font, def);
    EXPECT_EQ(gp->ReadRect("Bounds", {9, 9, 9, 9}), (TRect{9, 9, 9, 9}));  // no Bottom

    // Missing sub-keys: the reads fail and the owner's key stays current.
    gp->ReadFont("Absent", def, font);
    EXPECT_EQ(gp->ReadRect("Absent", {1, 1, 1, 1}), (TRect{1, 1, 1, 1}));
    QStringList l{"stale"};
    gp->ReadStrings("Absent", {"d"}, l);
    EXPECT_EQ(l, QStringList{"d"});
    EXPECT_EQ(gp->ReadInteger("Count", 7), 0);
    EXPECT_TRUE(gp->WriteInteger("After", 1));
    gp.reset();
    // The write went to the owner's section, at its end (just before the next section).
    const QByteArray bytes = ReadFile(IniFile());
    // mid(2) drops the two BOM bytes that IniBytes adds, so the expected run can be found anywhere
    // in the file, which was written back as UTF-16 LE.
    EXPECT_TRUE(bytes.contains(IniBytes({"Pos.X=5", "", "After=1", "[Tmainform\\Font]"}).mid(2)));
}

TEST_F(PrefsTest, RegistryValuesOfTheWrongShapeReadAsDefaults)
{
    {
        THive hive(HiveFile());
        // Each value below has a registry type or byte length that does not suit the Read call
        // later made on it.
        const THiveKey k = hive.CreateKey("Software\\Orvalis\\Cinelune\\Tmainform");
        hive.SetDword(k, "Two", 2);
        hive.SetValue(k, "Short", REG_DWORD, QByteArray(2, '\1'));
        hive.SetValue(k, "NoNull", REG_SZ, QByteArray("a\0b\0", 4));
        hive.SetValue(k, "OneByte", REG_SZ, QByteArray("a", 1));
        hive.SetValue(k, "Float4", REG_BINARY, QByteArray(4, '\0'));
        hive.SetString(k, "Number", "12");
        const THiveKey list = hive.CreateKey(k, "List");
        hive.SetString(list, "String0", "a");
        hive.SetDword(list, "String1", 1);
    }
    auto gp = Make();
    gp->DetectAndLoad();
    ASSERT_EQ(gp->Mode(), spRegistre);
    ASSERT_TRUE(gp->OpenKey("Tmainform"));
    // A DWORD of 2 is neither 0 nor 1, so ReadBool returns the default, while ReadInteger accepts
    // it.
    EXPECT_TRUE(gp->ReadBool("Two", true));
    EXPECT_FALSE(gp->ReadBool("Two", false));
    EXPECT_EQ(gp->ReadInteger("Two", 0), 2);
    EXPECT_EQ(gp->ReadInteger("Short", 5), 5);
    // The four bytes are UTF-16 LE for "ab"; the missing terminating null does not stop the read.
    EXPECT_EQ(gp->ReadString("NoNull", ""), "ab");
    // One byte cannot hold a UTF-16 unit; it reads as an empty string, not as the default.
    EXPECT_EQ(gp->ReadString("OneByte", "def"), "");
    // Four binary bytes are too few for an 8-byte double, so the default comes back.
    EXPECT_DOUBLE_EQ(gp->ReadFloat("Float4", 1.5), 1.5);
    EXPECT_EQ(gp->ReadInteger("Number", 3), 3);  // a string is no integer in the registry
    QStringList l;
    // String1 is a DWORD, so the whole list falls back to the default rather than keeping "a".
    gp->ReadStrings("List", {"d"}, l);
    EXPECT_EQ(l, QStringList{"d"});
}

TEST_F(PrefsTest, AShorterStringListReplacesALongerOne)
{
    for (TSavePreferences mode : {spRegistre, spPortable}) {
        auto gp = Make();
        // SetMode alone, without DetectAndLoad, is enough to open keys and write.
        gp->SetMode(mode);
        ASSERT_TRUE(gp->OpenKey("Form"));
        ASSERT_TRUE(gp->WriteStrings("List", {"a", "b", "c"}));
        // Reading back only "z" proves the second write removed the surplus entries of the first.
        ASSERT_TRUE(gp->WriteStrings("List", {"z"}));
        QStringList l;
        gp->ReadStrings("List", {}, l);
        EXPECT_EQ(l, QStringList{"z"});
        ASSERT_TRUE(gp->WriteStrings("List", {}));
        gp->ReadStrings("List", {"d"}, l);
        EXPECT_TRUE(l.isEmpty());  // an empty list is a list
        gp->SetMode(spNone);
    }
}

TEST_F(PrefsTest, AnUnreadableHiveGivesDefaultsAndIsKeptAsideWhenSaving)
{
    QDir().mkpath(QFileInfo(HiveFile()).absolutePath());
    // 3000 bytes of one letter, which cannot be read as a hive.
    const QByteArray garbage(3000, 'G');
    WriteFile(HiveFile(), garbage);
    {
        auto gp = Make();
        gp->DetectAndLoad();
        EXPECT_EQ(gp->Mode(), spNone);  // the key cannot be opened
        // Loading leaves the unreadable file exactly as it was.
        EXPECT_EQ(ReadFile(HiveFile()), garbage);
        gp->AskMode = [](TSavePreferences& m) { m = spRegistre; return true; };
        gp->OnSavePrefs = [](TOrvalisPreferences* p) { PrefsSample().Write(*p); };
        EXPECT_TRUE(gp->SaveAtClose());
    }
    const QStringList aside = QDir(QFileInfo(HiveFile()).absolutePath())
                                  .entryList({"registry.db3.bad-*"}, QDir::Files);
    // Saving moved the unreadable file aside under a ".bad-" suffix and wrote a fresh hive that
    // the next load reads.
    ASSERT_EQ(aside.size(), 1);
    EXPECT_EQ(ReadFile(QFileInfo(HiveFile()).absolutePath() + "/" + aside.first()), garbage);
    auto gp = Make();
    gp->OnLoadPrefs = [](TOrvalisPreferences* p) { PrefsSample().Check(*p); };
    gp->DetectAndLoad();
    EXPECT_EQ(gp->Mode(), spRegistre);
}
