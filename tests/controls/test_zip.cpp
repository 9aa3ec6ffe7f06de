// The zip reader on archives made at test time by `zip`, by Python's zipfile (also
// streamed to a pipe, so entries carry data descriptors) and by hand.
#include "controls/ZipMcpt.h"
#include "common/TestUtil.h"

#include <QBuffer>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// A file that cannot be opened reads as "<missing>", so comparing it with expected content fails
// even when the expected content is empty.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Parent folders are made first so callers can write deep paths such as src/a/b/c.txt; the asserts
// end only this helper, not the calling test.
void writeAll(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(f.write(data), data.size());
}

// Runs a Python snippet; its standard output (a pipe) is returned.
QByteArray python(const QString& code, const QStringList& args = {})
{
    QProcess p;
    p.start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), code} + args);
    // Waits up to 60 seconds; a non-zero exit code prints the script's standard error with the
    // failure, and whatever was written to standard output is returned either way.
    EXPECT_TRUE(p.waitForFinished(60000));
    EXPECT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    return p.readAllStandardOutput();
}

// Reads four bytes starting at at as a little-endian unsigned value, the byte order of zip header
// fields; there is no bounds check, so at + 4 must lie within b.
uint32_t le32(const QByteArray& b, qsizetype at)
{
    const auto* u = reinterpret_cast<const unsigned char*>(b.constData() + at);
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

// Little-endian store matching le32; b must already hold at + 4 bytes.
void put32(QByteArray& b, qsizetype at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = char((v >> (8 * i)) & 0xFF);
}

// Offsets of the local and central headers of the entry called name.
std::pair<qsizetype, qsizetype> headersOf(const QByteArray& zip, const QByteArray& name)
{
    qsizetype local = -1, central = -1;
    // A local header has 30 fixed bytes before its name and a central header 46, hence the offsets
    // compared; the first matching local header is kept, while a later matching central header
    // replaces an earlier one.
    for (qsizetype i = 0; (i = zip.indexOf("PK", i)) >= 0; ++i) {
        if (zip.mid(i, 4) == QByteArray("PK\x03\x04", 4) && zip.mid(i + 30, name.size()) == name && local < 0)
            local = i;
        if (zip.mid(i, 4) == QByteArray("PK\x01\x02", 4) && zip.mid(i + 46, name.size()) == name)
            central = i;
    }
    return {local, central};
}

QByteArray pseudoText(int size)
{
    QByteArray b;
    b.reserve(size);
    // A fixed seed gives the same word sequence on every run, so the text is reproducible and
    // compresses well.
    QRandomGenerator rng(42);
    static const char* words[] = {"vidéo ", "Cinelune ", "image ", "son ", "plan\n", "séquence "};
    while (b.size() < size)
        b += words[rng.bounded(6)];
    b.truncate(size);
    return b;
}

// Uniform bytes from a seeded generator: content deflate can hardly shrink, with the same bytes
// for the same seed.
QByteArray randomBytes(int size, quint32 seed)
{
    QByteArray b(size, Qt::Uninitialized);
    QRandomGenerator rng(seed);
    for (char& c : b)
        c = char(rng.bounded(256));
    return b;
}

class ZipTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(tmp.isValid());
        // Every message of the shared reader is kept so tests can require none, or exactly one
        // with a given text.
        zip.MessageSink = [this](const QString& m) { messages << m; };
    }
    QString at(const QString& rel) const { return tmp.filePath(rel); }

    // Every file under dir, relative, sorted.
    static QStringList filesUnder(const QString& dir)
    {
        QStringList out;
        // Hidden files count too, so nothing written under dir escapes the comparisons.
        QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext())
            out << QDir(dir).relativeFilePath(it.next());
        out.sort();
        return out;
    }

    QTemporaryDir tmp;
    TMiniZip zip;
    QStringList messages;
};

} // namespace

TEST_F(ZipTest, InfoZipArchiveExtractsContentsTimesAndProgress)
{
    // Without zip the test fails instead of being skipped.
    if (!testutil::haveProgram("zip"))
        FAIL() << "zip not installed";
    const QByteArray big = pseudoText(700 * 1024);  // several 64 KiB output rounds
    const QByteArray noise = randomBytes(100 * 1024, 7);
    writeAll(at("src/a/b/c.txt"), "profond\n");
    writeAll(at("src/big.txt"), big);
    writeAll(at("src/noise.bin"), noise);
    writeAll(at("src/empty.txt"), "");
    writeAll(at("src/stored.dat"), "stocké tel quel");
    // An even number of seconds: DOS times stored in zip headers keep seconds in steps of two, so
    // 10 survives the round trip while 11 would not.
    const QDateTime when(QDate(2021, 6, 15), QTime(13, 45, 10));
    // Sources get the same time before zipping, so every extracted file can be compared with when.
    for (const QString& f : filesUnder(at("src"))) {
        QFile file(at("src/") + f);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        file.setFileTime(when, QFileDevice::FileModificationTime);
    }
    QProcess p;
    p.setWorkingDirectory(at("src"));
    // .dat is stored (-n), the rest deflated.
    p.start("zip", {"-q", "-r", "-n", ".dat", at("t.zip"), "."});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0);

    QMap<QString, qint64> lastProgress;
    int progressCalls = 0;
    // Progress for each destination name must never go down; the last value seen per name is kept
    // for the check after extraction.
    zip.OnProgress = [&](TMiniZip* sender, PrgsType type, const QString& name, qint64 done) {
        EXPECT_EQ(sender, &zip);
        EXPECT_EQ(type, ptUnzip);
        EXPECT_GE(done, lastProgress.value(name, 0));
        lastProgress[name] = done;
        ++progressCalls;
    };
    QStringList seen;
    // Called once per extracted file with its stored time and size; can arrives true, and dest is
    // the absolute destination path, made relative here to compare with expected.
    zip.OnUnzipFile = [&](TMiniZip*, const QDateTime& t, qint64 size, qint64, const QString& dest, bool& can) {
        EXPECT_EQ(t, when) << dest.toStdString();
        EXPECT_TRUE(can);
        EXPECT_GE(size, 0);
        seen << QDir(at("out")).relativeFilePath(dest);
    };
    ASSERT_TRUE(zip.OpenAndExtractAll(at("t.zip"), at("out"))) << zip.LastError().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();

    const QStringList expected{"a/b/c.txt", "big.txt", "empty.txt", "noise.bin", "stored.dat"};
    EXPECT_EQ(filesUnder(at("out")), expected);
    seen.sort();
    EXPECT_EQ(seen, expected);
    for (const QString& f : expected) {
        EXPECT_EQ(readAll(at("out/") + f), readAll(at("src/") + f)) << f.toStdString();
        EXPECT_EQ(QFileInfo(at("out/") + f).lastModified(), when) << f.toStdString();
    }
    EXPECT_GT(progressCalls, 2);
    // big.txt is 700 × 1024 = 716800 bytes, and its final progress value must reach exactly that.
    EXPECT_EQ(lastProgress.value(at("out/big.txt")), big.size());

    // The lookup ignores case: an upper-case query finds the entry, whose stored name keeps its
    // own case.
    const int i = zip.FindEntry("A/B/C.TXT");
    ASSERT_GE(i, 0);
    EXPECT_EQ(zip.Entry(i).Name(), "a/b/c.txt");
    EXPECT_EQ(zip.FindEntry("nope"), -1);
}

TEST_F(ZipTest, StreamedPythonArchiveUsesDataDescriptors)
{
    // Written to a pipe, zipfile cannot seek back: sizes and CRC follow the data.
    // Two names differing only in case must each get their own sizes.
    const QByteArray data = python(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.stdout.buffer, 'w')
z.writestr('doc/long.txt', 'ligne de texte 0\n' * 20000, zipfile.ZIP_DEFLATED)
z.writestr('Same.txt', 'UPPER ' * 3000, zipfile.ZIP_DEFLATED)
z.writestr('same.txt', 'lower', zipfile.ZIP_DEFLATED)
z.writestr('raw.bin', bytes(range(256)) * 10, zipfile.ZIP_STORED)
z.writestr('vide.txt', '', zipfile.ZIP_DEFLATED)
z.writestr('dossier/', '')
z.writestr('été/ça.txt', 'accents', zipfile.ZIP_DEFLATED)
z.close()
)");
    ASSERT_FALSE(data.isEmpty());
    // The archive really has data descriptors (bit 3) and zero sizes in local headers.
    const auto [local, central] = headersOf(data, "doc/long.txt");
    ASSERT_GE(local, 0);
    // Byte 6 of a local header holds the low bits of the flags, where 0x08 marks a data
    // descriptor, and bytes 18 to 21 hold the compressed size.
    EXPECT_TRUE(data[local + 6] & 0x08);
    EXPECT_EQ(le32(data, local + 18), 0u);
    writeAll(at("p.zip"), data);

    ASSERT_TRUE(zip.OpenAndExtractAll(at("p.zip"), at("out"))) << zip.LastError().toStdString();
    EXPECT_TRUE(messages.isEmpty()) << messages.join('|').toStdString();
    EXPECT_EQ(readAll(at("out/doc/long.txt")), QByteArray("ligne de texte 0\n").repeated(20000));
    EXPECT_EQ(readAll(at("out/Same.txt")), QByteArray("UPPER ").repeated(3000));
    EXPECT_EQ(readAll(at("out/same.txt")), QByteArray("lower"));
    QByteArray raw;
    for (int i = 0; i < 256; ++i)
        raw += char(i);
    EXPECT_EQ(readAll(at("out/raw.bin")), raw.repeated(10));
    EXPECT_EQ(readAll(at("out/vide.txt")), QByteArray());
    EXPECT_EQ(readAll(at("out/été/ça.txt")), QByteArray("accents"));
    EXPECT_FALSE(QFileInfo::exists(at("out/dossier")));  // directory entries are skipped
}

TEST_F(ZipTest, EndRecordCommentLimit)
{
    // The end record is looked for in the last 444 bytes: a 422-byte comment is the most.
    struct Case {
        int comment;
        bool opens;
    } cases[] = {{0, true}, {100, true}, {422, true}, {423, false}, {2000, false}};
    // Path and comment length go as argument pairs so one Python run writes every archive.
    QStringList args;
    for (const Case& c : cases)
        args << at(QString("c%1.zip").arg(c.comment)) << QString::number(c.comment);
    python(R"(
import sys, zipfile
for path, n in zip(sys.argv[1::2], sys.argv[2::2]):
    z = zipfile.ZipFile(path, 'w')
    z.writestr('a.txt', 'contenu')
    z.comment = b'#' * int(n)
    z.close()
)",
           args);
    // The 22-byte end record plus a 422-byte comment fills exactly 444 bytes; with 423 the
    // record's start falls outside the searched tail and opening fails with an error text.
    for (const Case& c : cases) {
        const QString file = at(QString("c%1.zip").arg(c.comment));
        TMiniZip z;
        z.MessageSink = [](const QString&) {};
        EXPECT_EQ(z.Open(file), c.opens) << c.comment;
        if (c.opens) {
            EXPECT_EQ(z.Count(), 1);
            EXPECT_TRUE(z.ExtractAll(at(QString("o%1").arg(c.comment))));
            EXPECT_EQ(readAll(at(QString("o%1/a.txt").arg(c.comment))), "contenu");
        } else {
            EXPECT_FALSE(z.LastError().isEmpty());
        }
    }
}

TEST_F(ZipTest, DamagedCrcIsReportedOnceAndStillExtracts)
{
    const QString make = R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('deflated.txt', 'abc' * 5000, zipfile.ZIP_DEFLATED)
z.writestr('stored.txt', 'tel quel', zipfile.ZIP_STORED)
z.close()
)";
    python(make, {at("crc.zip")});
    QByteArray data = readAll(at("crc.zip"));
    for (const char* name : {"deflated.txt", "stored.txt"}) {
        const auto [local, central] = headersOf(data, name);
        ASSERT_GE(local, 0);
        ASSERT_GE(central, 0);
        // Offset 14 of a local header and 16 of a central header hold the CRC; both get the same
        // altered value so the headers agree and only the data no longer matches.
        const uint32_t bad = le32(data, local + 14) ^ 0x5A5A5A5A;
        put32(data, local + 14, bad);
        put32(data, central + 16, bad);
    }
    writeAll(at("crc.zip"), data);

    ASSERT_TRUE(zip.OpenAndExtractAll(at("crc.zip"), at("out")));
    // Only the deflated entry is checked; stored entries are copied as they are.
    EXPECT_EQ(messages, QStringList{"Wrong CRC, so file could be wrong"});
    EXPECT_EQ(readAll(at("out/deflated.txt")), QByteArray("abc").repeated(5000));
    EXPECT_EQ(readAll(at("out/stored.txt")), "tel quel");
}

TEST_F(ZipTest, OverwriteAndWithoutPathOptions)
{
    python(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('un.txt', 'nouveau 1')
z.writestr('a/b/c.txt', 'nouveau c')
z.writestr('trois.txt', 'nouveau 3')
z.close()
)",
           {at("o.zip")});

    // Without path: only the file-name parts.
    zip.UzWithoutPath = true;
    // Extracting without paths drops a/b, so c.txt lands directly in flat.
    ASSERT_TRUE(zip.OpenAndExtractAll(at("o.zip"), at("flat")));
    EXPECT_EQ(filesUnder(at("flat")), (QStringList{"c.txt", "trois.txt", "un.txt"}));

    // No overwrite: stops at the existing file, which is kept, and goes no further.
    TMiniZip z;
    z.MessageSink = [this](const QString& m) { messages << m; };
    // A second reader with overwriting off, sharing the fixture's message list.
    z.UzOverwrite = false;
    writeAll(at("keep/a/b/c.txt"), "ancien");
    EXPECT_FALSE(z.OpenAndExtractAll(at("o.zip"), at("keep")));
    EXPECT_EQ(readAll(at("keep/un.txt")), "nouveau 1");
    EXPECT_EQ(readAll(at("keep/a/b/c.txt")), "ancien");
    EXPECT_FALSE(QFileInfo::exists(at("keep/trois.txt")));

    // The event may allow it per file.
    z.OnUnzipFile = [](TMiniZip*, const QDateTime&, qint64, qint64, const QString& dest, bool& can) {
        can = dest.endsWith("c.txt");
    };
    // un.txt is already in keep from the run above and the handler refuses it, so this extraction
    // reports failure.
    EXPECT_TRUE(z.ExtractAll(at("keep")) == false);  // un.txt now exists and is refused
    writeAll(at("keep2/a/b/c.txt"), "ancien");
    // In keep2 only a/b/c.txt exists beforehand and the handler allows it, so it is replaced and
    // the call succeeds.
    EXPECT_TRUE(z.ExtractAll(at("keep2")));
    EXPECT_EQ(readAll(at("keep2/a/b/c.txt")), "nouveau c");
}

TEST_F(ZipTest, HostileNamesNeverLeaveTheFolder)
{
    struct Case {
        const char* name;
        bool refused;
        const char* landsAt;  // relative to the destination, when accepted
    } cases[] = {
        {"../evil.txt", true, nullptr},
        {"a/../../evil.txt", true, nullptr},
        {"..\\evil.txt", true, nullptr},
        {"/tmp/abs.txt", true, nullptr},
        {"a/../ok.txt", true, nullptr},  // ".." is refused wherever it stands
        {"\\lead.txt", false, "lead.txt"},
        {"dos\\style.txt", false, "dos/style.txt"},
        {"./dot.txt", false, "dot.txt"},
        {"..dots..txt", false, "..dots..txt"},
    };
    // One Python run writes every archive: first.txt, the hostile entry, last.txt.
    QStringList args;
    for (const Case& c : cases) {
        // The case index is the pointer difference from the start of the array, giving one folder
        // per case.
        const QString dir = at(QString("case%1").arg(&c - cases));
        QDir().mkpath(dir + "/dest");
        // The hostile name goes in as an argument; the script sets it on the ZipInfo after
        // construction.
        args << dir + "/h.zip" << QString::fromUtf8(c.name);
    }
    python(R"(
import sys, zipfile
for path, name in zip(sys.argv[1::2], sys.argv[2::2]):
    z = zipfile.ZipFile(path, 'w')
    z.writestr(zipfile.ZipInfo('first.txt'), 'premier')
    zi = zipfile.ZipInfo('x')
    zi.filename = name
    z.writestr(zi, 'hostile')
    z.writestr(zipfile.ZipInfo('last.txt'), 'dernier')
    z.close()
)",
           args);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString dir = at(QString("case%1").arg(&c - cases));
        TMiniZip z;
        QStringList msgs;
        z.MessageSink = [&](const QString& m) { msgs << m; };
        const bool ok = z.OpenAndExtractAll(dir + "/h.zip", dir + "/dest");
        EXPECT_EQ(ok, !c.refused);
        EXPECT_EQ(readAll(dir + "/dest/first.txt"), "premier");
        // Apart from the archive itself, every file in the case folder must be under dest/.
        QStringList outside = filesUnder(dir);
        outside.removeAll("h.zip");
        for (const QString& f : outside)
            EXPECT_TRUE(f.startsWith("dest/")) << f.toStdString();
        // The absolute-path case must not reach the real /tmp; a file there counts as a failure
        // only if it holds the hostile content.
        EXPECT_FALSE(QFileInfo::exists("/tmp/abs.txt") && readAll("/tmp/abs.txt") == "hostile");
        if (c.refused) {
            ASSERT_EQ(msgs.size(), 1);
            EXPECT_TRUE(msgs[0].contains(QString::fromUtf8(c.name))) << msgs[0].toStdString();
            // Refused and reported, and the rest of the archive still comes out.
            EXPECT_EQ(readAll(dir + "/dest/last.txt"), "dernier");
        } else {
            EXPECT_TRUE(msgs.isEmpty());
            EXPECT_EQ(readAll(dir + "/dest/" + c.landsAt), "hostile");
        }
    }
}

TEST_F(ZipTest, TruncatedAndDamagedArchivesFailCleanly)
{
    python(R"(
import sys, zipfile
import random
random.seed(1)
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
z.writestr('a.txt', ''.join(random.choice('abcdefgh ') for _ in range(3000)))
z.writestr('b/b.txt', 'beta ' * 3000)
z.close()
)",
           {at("t.zip")});
    const QByteArray good = readAll(at("t.zip"));

    // Every truncation either fails to open or fails to extract; never a crash, never
    // a false success with wrong content.
    for (qsizetype len = 0; len < good.size(); len += 7) {
        writeAll(at("cut.zip"), good.left(len));
        TMiniZip z;
        z.MessageSink = [](const QString&) {};
        const QString out = at(QString("cut%1").arg(len));
        if (z.OpenAndExtractAll(at("cut.zip"), out)) {
            ADD_FAILURE() << "truncated at " << len << " reported success";
        }
    }

    // Damaged deflate data (an invalid block type): the entry fails and a file already
    // there is left alone.
    QByteArray bad = good;
    const auto [local, central] = headersOf(bad, "a.txt");
    ASSERT_GE(local, 0);
    // 30 header bytes plus the five bytes of a.txt reach the first byte of the deflate stream;
    // 0x07 sets BFINAL to 1 and the two block-type bits to 11, a reserved type.
    bad[local + 30 + 5] = char(0x07);
    writeAll(at("bad.zip"), bad);
    writeAll(at("kept/a.txt"), "précieux");
    EXPECT_FALSE(zip.OpenAndExtractAll(at("bad.zip"), at("kept")));
    EXPECT_EQ(readAll(at("kept/a.txt")), "précieux");
    // The damaged entry costs only itself.
    EXPECT_EQ(filesUnder(at("kept")), (QStringList{"a.txt", "b/b.txt"}));
    EXPECT_EQ(readAll(at("kept/b/b.txt")), QByteArray("beta ").repeated(3000));
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].contains("a.txt")) << messages[0].toStdString();

    // Damaged bytes all over the archive: whatever the result, no crash and nothing written
    // outside the destination.
    for (qsizetype i = 0; i < good.size(); i += 3) {
        QByteArray flipped = good;
        flipped[i] = char(flipped[i] ^ 0xA5);
        writeAll(at("flip/f.zip"), flipped);
        TMiniZip z;
        z.MessageSink = [](const QString&) {};
        z.OpenAndExtractAll(at("flip/f.zip"), at("flip/out"));
    }
    for (const QString& f : filesUnder(at("flip")))
        EXPECT_TRUE(f == "f.zip" || f.startsWith("out/")) << f.toStdString();

    // A central directory pointing past the end, and one with a bad count.
    QByteArray far = good;
    // The last end-of-central-directory signature; offset 16 in that record holds the central
    // directory's start offset, here pointed far past the file.
    const qsizetype end = far.lastIndexOf(QByteArray("PK\x05\x06", 4));
    put32(far, end + 16, 0x7FFFFFF0);
    writeAll(at("far.zip"), far);
    EXPECT_FALSE(TMiniZip().Open(at("far.zip")));
    QByteArray many = good;
    // Offset 8 holds the entry count for this disk; its low byte set to 0xFF claims far more
    // entries than the two stored.
    many[end + 8] = char(0xFF);
    writeAll(at("many.zip"), many);
    EXPECT_FALSE(TMiniZip().Open(at("many.zip")));

    // Not a zip at all, and a missing file.
    writeAll(at("text.zip"), QByteArray("just text, PK but no records").repeated(50));
    EXPECT_FALSE(TMiniZip().Open(at("text.zip")));
    TMiniZip missing;
    EXPECT_FALSE(missing.Open(at("nowhere.zip")));
    EXPECT_FALSE(missing.LastError().isEmpty());
}

TEST_F(ZipTest, OpenTwiceDoesNotRereadAndFindNeedsAnArchive)
{
    // Looking up a name with no archive open reports one message.
    EXPECT_EQ(zip.FindEntry("a.txt"), -1);
    EXPECT_EQ(messages, QStringList{"No Zipfile opened"});
    QBuffer sink;
    EXPECT_FALSE(zip.ExtractToStream(&sink, 0));
    EXPECT_EQ(messages.size(), 1);  // silent without an archive

    python(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w')
z.writestr('a.txt', 'A')
z.writestr('b.txt', 'B')
z.close()
)",
           {at("two.zip")});
    ASSERT_TRUE(zip.Open(at("two.zip")));
    ASSERT_EQ(zip.Count(), 2);
    // Rewritten in place behind the reader's back: the second Open keeps what it read.
    writeAll(at("two.zip"), "garbage");
    EXPECT_TRUE(zip.Open(at("two.zip")));
    EXPECT_EQ(zip.Count(), 2);
}

// A DOS date packs year minus 1980 in bits 9 to 15, month in 5 to 8 and day in 0 to 4; a time
// packs hour in 11 to 15, minute in 5 to 10 and halved seconds in 0 to 4, so year field 41 gives
// 1980 + 41, seconds field 5 gives 10 and 29 gives 58.
TEST(ZipDosTime, Conversion)
{
    struct Case {
        uint16_t date, time;
        QDateTime expected;
    } cases[] = {
        {uint16_t((41 << 9) | (6 << 5) | 15), uint16_t((13 << 11) | (45 << 5) | 5),
         QDateTime(QDate(2021, 6, 15), QTime(13, 45, 10))},
        {uint16_t((0 << 9) | (1 << 5) | 1), 0, QDateTime(QDate(1980, 1, 1), QTime(0, 0))},
        {uint16_t((127 << 9) | (12 << 5) | 31), uint16_t((23 << 11) | (59 << 5) | 29),
         QDateTime(QDate(2107, 12, 31), QTime(23, 59, 58))},
        {0, 0, QDateTime()},                                         // month and day 0
        {uint16_t((41 << 9) | (13 << 5) | 1), 0, QDateTime()},       // month 13
        {uint16_t((41 << 9) | (2 << 5) | 30), 0, QDateTime()},       // 30 February
        {uint16_t((41 << 9) | (1 << 5) | 1), uint16_t(24 << 11), QDateTime()},
    };
    // Any field out of range, such as month 0 or 13, day 30 in February or hour 24, gives a null
    // QDateTime.
    for (const Case& c : cases)
        EXPECT_EQ(TMiniZip::DosDateTimeToDateTime(c.date, c.time), c.expected) << c.date << " " << c.time;
}

TEST_F(ZipTest, BadLocalHeaderCostsOnlyItsEntry)
{
    python(R"(
import sys, zipfile
z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)
for n in ('un.txt', 'deux.txt', 'trois.txt'):
    z.writestr(n, n * 100)
z.close()
)",
           {at("h.zip")});
    // Each entry in turn gets a local header whose signature is broken.
    for (const char* broken : {"un.txt", "deux.txt", "trois.txt"}) {
        SCOPED_TRACE(broken);
        QByteArray data = readAll(at("h.zip"));
        const auto [local, central] = headersOf(data, broken);
        ASSERT_GE(local, 0);
        // Byte 2 of a local header signature is 0x03; replacing it with X leaves the central
        // directory intact but the entry's local header unrecognized.
        data[local + 2] = 'X';
        const QString dir = at(QString("h-") + broken);
        writeAll(dir + "/h.zip", data);
        TMiniZip z;
        QStringList msgs;
        z.MessageSink = [&](const QString& m) { msgs << m; };
        EXPECT_FALSE(z.OpenAndExtractAll(dir + "/h.zip", dir + "/out"));
        EXPECT_FALSE(z.LastError().isEmpty());
        // Exactly one message per archive: only the broken entry fails, and the other two are
        // still extracted with their content.
        EXPECT_EQ(msgs.size(), 1);
        for (const QString n : {"un.txt", "deux.txt", "trois.txt"}) {
            if (n == broken)
                EXPECT_FALSE(QFileInfo::exists(dir + "/out/" + n));
            else
                EXPECT_EQ(readAll(dir + "/out/" + n), n.toUtf8().repeated(100));
        }
    }
}
