/*
 * Tests THive, a store of nested keys and typed values kept in an SQLite file, through its public
 * calls. Each fixture test uses a registry.db3 inside a sub folder of a fresh temporary folder
 * that does not exist yet, so the hive itself must create the missing folder. Key paths use
 * backslashes and compare without case, and values read back as raw bytes plus a type. Several
 * tests open two THive objects on one file, to check that writes, and the setting aside of an
 * unusable file, are seen by the other connection.
 */
#include "platform/uHive.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <functional>

namespace {

class HiveTest : public ::testing::Test {
protected:
    // This folder is removed with its contents when the fixture is destroyed, after the THive
    // objects that the test body declared as locals.
    QTemporaryDir dir;
    QString file() const { return dir.path() + "/sub/registry.db3"; }
};

// Returns an empty array both for a missing file and for an empty one; callers only compare it
// with another ReadAll result.
QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE in a void helper only returns from the helper, so the calling test goes on even
// after a failed open.
void WriteAll(const QString& path, const QByteArray& bytes)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

} // namespace

TEST_F(HiveTest, DefaultFileLivesUnderTheConfigFolder)
{
    // The expected file sits under the real XDG config folder, so the test deletes its key tree at
    // the end.
    const QString expected = qEnvironmentVariable("XDG_CONFIG_HOME") + "/Orvalis/registry.db3";
    EXPECT_EQ(THive::DefaultFileName(), expected);
    THive hive;
    ASSERT_TRUE(hive.CreateKey("Software\\Test").IsValid());
    EXPECT_TRUE(QFileInfo::exists(expected));
    EXPECT_TRUE(hive.DeleteKeyTree(hive.Root(), "Software\\Test"));
}

TEST_F(HiveTest, KeysNestAndCompareWithoutCase)
{
    THive hive(file());
    const THiveKey k = hive.CreateKey("Software\\Orvalis\\Cinelune");
    ASSERT_TRUE(k.IsValid());
    // Leading, trailing and doubled backslashes are ignored, so all these spellings resolve to the
    // same id.
    EXPECT_EQ(hive.OpenKey("SOFTWARE\\orvalis\\CINELUNE").id, k.id);
    EXPECT_EQ(hive.OpenKey("\\Software\\\\Orvalis\\Cinelune\\").id, k.id);
    EXPECT_EQ(hive.CreateKey("software\\ORVALIS\\cinelune").id, k.id);  // no duplicate
    EXPECT_FALSE(hive.OpenKey("Software\\Orvalis\\Other").IsValid());

    const THiveKey sw = hive.OpenKey("software");
    QStringList names;
    ASSERT_TRUE(hive.SubKeyNames(sw, names));
    EXPECT_EQ(names, QStringList{"Orvalis"});  // the case of creation is kept
    EXPECT_EQ(hive.OpenKey(sw, "orvalis\\cinelune").id, k.id);
    // An empty relative path opens the base key itself.
    EXPECT_EQ(hive.OpenKey(k, "").id, k.id);
}

TEST_F(HiveTest, TypedValuesAreStoredAsTheirBytes)
{
    THive hive(file());
    const THiveKey k = hive.CreateKey("Software\\Types");
    ASSERT_TRUE(hive.SetString(k, "Texte", QString::fromUtf8("é€")));
    ASSERT_TRUE(hive.SetString(k, "Vide", QString()));
    ASSERT_TRUE(hive.SetDword(k, "Nombre", 0x12345678u));
    ASSERT_TRUE(hive.SetBinary(k, "Octets", QByteArray("\x00\x01\xFF", 3)));
    // An empty name addresses the key's default value.
    ASSERT_TRUE(hive.SetString(k, QString(), "défaut"));

    struct Case { const char* name; TRegValueType type; QByteArray bytes; };
    // Strings are stored as UTF-16 little-endian with a two-byte terminating null, so the empty
    // string is just 00 00. A DWORD is stored low byte first, so 0x12345678 becomes 78 56 34 12.
    // The names here differ in case from the ones written.
    const Case cases[] = {
        {"texte", REG_SZ, QByteArray("\xE9\x00\xAC\x20\x00\x00", 6)},
        {"VIDE", REG_SZ, QByteArray("\x00\x00", 2)},
        {"nombre", REG_DWORD, QByteArray("\x78\x56\x34\x12", 4)},
        {"Octets", REG_BINARY, QByteArray("\x00\x01\xFF", 3)},
    };
    for (const auto& c : cases) {
        TRegValueType type = REG_NONE;
        QByteArray data;
        ASSERT_TRUE(hive.QueryValue(k, c.name, type, data)) << c.name;
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_EQ(data, c.bytes) << c.name;
    }
    // s starts non-empty, so the test shows that QueryString really overwrites it with an empty
    // string.
    QString s = "x";
    EXPECT_TRUE(hive.QueryString(k, "Vide", s));
    EXPECT_EQ(s, QString());
    // The default value written under a null QString is read back under an empty name.
    EXPECT_TRUE(hive.QueryString(k, "", s));
    EXPECT_EQ(s, "défaut");
    uint32_t n = 0;
    EXPECT_TRUE(hive.QueryDword(k, "Nombre", n));
    EXPECT_EQ(n, 0x12345678u);
    // Typed reads refuse other types.
    EXPECT_FALSE(hive.QueryDword(k, "Texte", n));
    EXPECT_FALSE(hive.QueryString(k, "Nombre", s));
    // A missing value also fails rather than yielding an empty string.
    EXPECT_FALSE(hive.QueryString(k, "Absent", s));
}

TEST(HiveStrings, DecodeAcceptsMissingNullAndShortData)
{
    struct Case { QByteArray bytes; const char* text; };
    const Case cases[] = {
        {QByteArray(), ""},
        {QByteArray("\x41", 1), ""},
        {QByteArray("\x41\x00", 2), "A"},            // no terminating null
        {QByteArray("\x41\x00\x00\x00", 4), "A"},
        {QByteArray("\x41\x00\x42\x00\x43", 5), "AB"},  // odd byte dropped
        {QByteArray("\x41\x00\x00\x00\x42\x00", 6), "A"},  // cut at the first null
    };
    // The hex dump of the input labels a failing case.
    for (const auto& c : cases)
        EXPECT_EQ(THive::DecodeString(c.bytes), QString(c.text)) << c.bytes.toHex().constData();
}

TEST_F(HiveTest, EnumerationFollowsCreationOrder)
{
    THive hive(file());
    const THiveKey k = hive.CreateKey("Order");
    // Values and subkeys are created interleaved in the order b, a, c, so an enumeration sorted by
    // name would fail.
    for (const char* n : {"b", "a", "c"}) {
        ASSERT_TRUE(hive.SetDword(k, n, 1));
        ASSERT_TRUE(hive.CreateKey(k, QString(n) + "key").IsValid());
    }
    ASSERT_TRUE(hive.SetDword(k, "A", 2));  // overwrite keeps place and name
    QStringList values, keys;
    ASSERT_TRUE(hive.ValueNames(k, values));
    ASSERT_TRUE(hive.SubKeyNames(k, keys));
    EXPECT_EQ(values, (QStringList{"b", "a", "c"}));
    EXPECT_EQ(keys, (QStringList{"bkey", "akey", "ckey"}));
    // Deleting matches without case, so deleting B removes b and a second delete finds nothing.
    ASSERT_TRUE(hive.DeleteValue(k, "B"));
    EXPECT_FALSE(hive.DeleteValue(k, "b"));
    // A re-created value goes to the end of the order instead of its old place, giving a, c, b.
    ASSERT_TRUE(hive.SetDword(k, "b", 3));
    values.clear();
    ASSERT_TRUE(hive.ValueNames(k, values));
    EXPECT_EQ(values, (QStringList{"a", "c", "b"}));
}

TEST_F(HiveTest, EveryWriteIsVisibleAtOnceToAnotherConnection)
{
    THive writer(file());
    const THiveKey k = writer.CreateKey("Shared");
    ASSERT_TRUE(writer.SetString(k, "v", "un"));
    // The reader opens after the first write, and reads again after a later write, so any state
    // cached on the reader's side would show the old value.
    THive reader(file());
    QString s;
    ASSERT_TRUE(reader.QueryString(reader.OpenKey("shared"), "V", s));
    EXPECT_EQ(s, "un");
    ASSERT_TRUE(writer.SetString(k, "v", "deux"));
    ASSERT_TRUE(reader.QueryString(reader.OpenKey("shared"), "V", s));
    EXPECT_EQ(s, "deux");
}

TEST_F(HiveTest, DeletingATreeRemovesEverythingBelowAndOnlyThat)
{
    THive hive(file());
    // Builds a deep branch with a value, a second branch beside it, and a sibling key that must
    // survive the tree delete.
    const THiveKey deep = hive.CreateKey("Software\\Orvalis\\Cinelune\\Tmainform\\Font");
    ASSERT_TRUE(hive.SetDword(deep, "Size", 8));
    ASSERT_TRUE(hive.SetDword(hive.CreateKey("Software\\Orvalis\\Cinelune\\Other"), "x", 1));
    const THiveKey sibling = hive.CreateKey("Software\\Orvalis\\Autre");
    ASSERT_TRUE(hive.SetDword(sibling, "Keep", 1));

    EXPECT_FALSE(hive.DeleteKey(hive.Root(), "Software\\Orvalis"));  // has sub-keys
    EXPECT_FALSE(hive.DeleteKeyTree(hive.Root(), ""));             // the root stays
    EXPECT_FALSE(hive.DeleteKeyTree(hive.Root(), "Software\\Nothing"));
    ASSERT_TRUE(hive.DeleteKeyTree(hive.Root(), "software\\orvalis\\cinelune"));

    EXPECT_FALSE(hive.OpenKey("Software\\Orvalis\\Cinelune").IsValid());
    EXPECT_FALSE(hive.SetDword(deep, "Size", 9));  // the handle of a deleted key fails
    TRegValueType type;
    QByteArray data;
    EXPECT_FALSE(hive.QueryValue(deep, "Size", type, data));
    uint32_t keep = 0;
    // The sibling's value is still there and is found under a name of different case.
    EXPECT_TRUE(hive.QueryDword(hive.OpenKey("Software\\Orvalis\\Autre"), "keep", keep));
    EXPECT_EQ(keep, 1u);

    // DeleteKey removes only a key with no sub-keys, so the sibling goes first and then the
    // parent, which is empty by then.
    ASSERT_TRUE(hive.DeleteKey(hive.Root(), "Software\\Orvalis\\Autre"));
    ASSERT_TRUE(hive.DeleteKey(hive.Root(), "Software\\Orvalis"));
    // Nothing is left behind in the tables.
    hive.CreateKey("Software\\Orvalis\\Cinelune");
    QStringList names;
    ASSERT_TRUE(hive.ValueNames(hive.OpenKey("Software\\Orvalis\\Cinelune"), names));
    EXPECT_TRUE(names.isEmpty());
}

// Files that cannot serve as a hive: reads fail, nothing is touched until a write, and
// the write first moves the file aside.
TEST_F(HiveTest, UnusableFilesAreKeptAsideBeforeBeingReplaced)
{
    struct Case {
        const char* what;
        // Builds at the given path a file that THive cannot use as a hive.
        std::function<void(const QString&)> make;
    };
    const Case cases[] = {
        {"garbage", [](const QString& p) { WriteAll(p, QByteArray(5000, '\x5A')); }},
        {"foreign database",
         [](const QString& p) {
             QDir().mkpath(QFileInfo(p).absolutePath());
             sqlite3* db = nullptr;
             sqlite3_open(QFile::encodeName(p).constData(), &db);
             // The result is a valid database whose keys table has a shape other than the hive's.
             sqlite3_exec(db, "CREATE TABLE keys(x); INSERT INTO keys VALUES(1);", nullptr, nullptr, nullptr);
             sqlite3_close(db);
         }},
        {"damaged pages",
         [](const QString& p) {
             {
                 THive h(p);
                 const THiveKey k = h.CreateKey("Software\\Big");
                 // Four hundred strings of 50 characters are at least 40000 bytes as UTF-16,
                 // enough to make the file span many pages.
                 for (int i = 0; i < 400; ++i)
                     h.SetString(k, QString("v%1").arg(i), QString(50, QChar('a' + i % 26)));
             }
             QFile f(p);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             // The overwrite keeps the first 4096 bytes and the last 100; for a file of 20000
             // bytes it writes 15804 bytes starting at offset 4096.
             ASSERT_GT(f.size(), 8192);
             f.seek(4096);
             f.write(QByteArray(f.size() - 4096 - 100, '\xEE'));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case gets its own folder, so "foreign database" becomes foreign_database.
        const QString path = dir.path() + "/" + QString(c.what).replace(' ', '_') + "/registry.db3";
        c.make(path);
        // The original bytes are kept to show that reads leave the file alone and that the
        // set-aside copy matches it byte for byte.
        const QByteArray original = ReadAll(path);
        {
            THive hive(path);
            EXPECT_FALSE(hive.IsReadable());
            EXPECT_FALSE(hive.OpenKey("Software\\Big").IsValid());
            TRegValueType type;
            QByteArray data;
            EXPECT_FALSE(hive.QueryValue(hive.Root(), "x", type, data));
            QStringList names;
            EXPECT_FALSE(hive.SubKeyNames(hive.Root(), names));
            EXPECT_FALSE(hive.DeleteKeyTree(hive.Root(), "Software"));
            // Nothing is set aside before a write.
            EXPECT_TRUE(hive.KeptAside().isEmpty());
            EXPECT_EQ(ReadAll(path), original);  // reads leave the file alone

            // The first write moves the file aside under the path followed by .bad- and then
            // starts a fresh hive in its place.
            const THiveKey k = hive.CreateKey("Software\\Fresh");
            ASSERT_TRUE(k.IsValid());
            EXPECT_TRUE(hive.SetDword(k, "n", 7));
            ASSERT_FALSE(hive.KeptAside().isEmpty());
            EXPECT_TRUE(hive.KeptAside().startsWith(path + ".bad-"));
            EXPECT_EQ(ReadAll(hive.KeptAside()), original);
        }
        // A new connection, opened after the first one closed, reads the fresh file, with names
        // matched without case.
        THive again(path);
        uint32_t n = 0;
        EXPECT_TRUE(again.QueryDword(again.OpenKey("software\\fresh"), "N", n));
        EXPECT_EQ(n, 7u);
    }
}

TEST_F(HiveTest, AnEmptyFileIsAnEmptyHive)
{
    // A zero-byte file counts as a new hive: it is readable at once, and writing sets nothing
    // aside.
    WriteAll(file(), QByteArray());
    THive hive(file());
    EXPECT_TRUE(hive.IsReadable());
    EXPECT_TRUE(hive.CreateKey("a").IsValid());
    EXPECT_TRUE(hive.KeptAside().isEmpty());
}

// Two connections find the same unusable file: the first write sets it aside once; the
// other connection then uses the new file instead of setting that one aside too.
TEST_F(HiveTest, AnUnusableFileIsSetAsideOnceForAllConnections)
{
    WriteAll(file(), QByteArray(2000, '\x01'));
    THive a(file());
    THive b(file());
    ASSERT_FALSE(a.IsReadable());
    ASSERT_FALSE(b.IsReadable());
    // a's write sets the file aside; b, opened on the old file, must then see the new one as
    // readable.
    ASSERT_TRUE(a.SetDword(a.CreateKey("Software\\A"), "n", 1));
    EXPECT_TRUE(b.IsReadable());
    ASSERT_TRUE(b.SetDword(b.CreateKey("Software\\B"), "n", 2));
    EXPECT_TRUE(b.KeptAside().isEmpty());
    // Exactly one .bad- copy exists, which shows that b did not set a's fresh file aside.
    EXPECT_EQ(QDir(dir.path() + "/sub").entryList({"registry.db3.bad-*"}).size(), 1);
    uint32_t n = 0;
    // Both connections see each other's writes in the one new file.
    EXPECT_TRUE(b.QueryDword(b.OpenKey("Software\\A"), "n", n));
    EXPECT_EQ(n, 1u);
    EXPECT_TRUE(a.QueryDword(a.OpenKey("Software\\B"), "n", n));
    EXPECT_EQ(n, 2u);
}
