// The thumbnail cache shared with file managers: names checked against md5sum, keys
// read back by exiftool, owner-only permissions, a changed file made again, fail
// entries, and a picture written by another program taken as it is.
#include "catalogue/uThumbnailCache.h"

#include "catalogue/Clips.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Writes an RGB PNG with tEXt chunks using nothing but Python's zlib, as a file
// manager's thumbnailer would: no Qt on that side.
const char* kPngWriter = R"(
import struct, zlib, sys
def chunk(t, d): return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xffffffff)
out, w, h = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
raw = b"".join(b"\0" + bytes([255, 0, 0]) * w for _ in range(h))
png = b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 2, 0, 0, 0))
for k in sys.argv[4:]:
    name, val = k.split("=", 1)
    png += chunk(b"tEXt", name.encode("latin-1") + b"\0" + val.encode("latin-1"))
png += chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
open(out, "wb").write(png)
)";

// The digest is computed by the md5sum program, outside Qt, as an independent check on HashOf.
// md5sum prints the digest before the name, so the first space-separated field is kept.
QString Md5sum(const QByteArray& text)
{
    QProcess p;
    p.start(QStringLiteral("md5sum"), {});
    p.write(text);
    p.closeWriteChannel();
    p.waitForFinished(60000);
    return QString::fromLatin1(p.readAllStandardOutput()).section(QLatin1Char(' '), 0, 0);
}

// exiftool -j prints a JSON array with one object per file. An empty array, as from a failed read,
// gives an empty object, so key lookups then yield default values.
QJsonObject ExiftoolPng(const QString& png)
{
    const QJsonArray a = QJsonDocument::fromJson(clips::run(QStringLiteral("exiftool"), {"-j", "-PNG:all", "--", png})).array();
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

// Each test gets a fresh temporary folder holding a 1000-byte file whose name has an accent,
// spaces and '#', which exercises URI escaping. The cache root is inside that folder, not the
// user's own cache.
class ThumbnailCacheTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    QString video;
    std::unique_ptr<TThumbnailCache> cache;

    void SetUp() override
    {
        video = tmp.path() + QStringLiteral("/un été #1.mp4");
        QFile f(video);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1000, 'x'));
        f.close();
        cache = std::make_unique<TThumbnailCache>(QStringLiteral("Cinelune 1.0.0"), QStringLiteral("1.0.0"),
                                                  tmp.path() + QStringLiteral("/cache/thumbnails"));
    }
    QImage Picture() const
    {
        QImage img(128, 72, QImage::Format_RGB32);
        img.fill(Qt::darkCyan);
        return img;
    }
    // setFileTime needs an open file, so the file is opened read-write. The ASSERTs here end only
    // this helper, not the calling test.
    void SetMTime(const QString& file, const QDateTime& when)
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    }
};

TEST(ThumbnailName, UriAndMd5MatchAnIndependentReading)
{
    struct Case {
        QString path;
        QByteArray uri;
    };
    // The expected URIs percent-encode UTF-8 bytes, spaces, '%' and '#' while keeping '/'. A
    // literal '%' must become %25 so it is not read as an escape.
    const Case cases[] = {
        {QStringLiteral("/home/anne/clip.mp4"), "file:///home/anne/clip.mp4"},
        {QStringLiteral("/home/anne/Vidéos/un été.mp4"), "file:///home/anne/Vid%C3%A9os/un%20%C3%A9t%C3%A9.mp4"},
        {QStringLiteral("/media/x/100% #2.mp4"), "file:///media/x/100%25%20%232.mp4"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TThumbnailCache::UriOf(c.path), c.uri) << c.path.toStdString();
        // The name is the MD5 of the URI bytes, not of the plain path.
        EXPECT_EQ(TThumbnailCache::HashOf(c.path), Md5sum(c.uri)) << c.path.toStdString();
    }
    // One constant computed by Python's hashlib.md5 of the same URI.
    EXPECT_EQ(TThumbnailCache::HashOf(QStringLiteral("/home/anne/clip.mp4")),
              QStringLiteral("4ccd53a247bce64a8405722bdae1da45"));
}

// Without a root argument, the cache lives under XDG_CACHE_HOME. Sizes up to 128 go to normal and
// larger ones to large, and failures go to a folder named from the lowercased application name and
// its version.
TEST(ThumbnailName, FolderFollowsTheBlockSizeAndTheDefaultRootTheEnvironment)
{
    TThumbnailCache cache(QStringLiteral("Cinelune"), QStringLiteral("1.0.0"));
    EXPECT_EQ(cache.Root(), qEnvironmentVariable("XDG_CACHE_HOME") + QStringLiteral("/thumbnails"));
    const QString hash = TThumbnailCache::HashOf(QStringLiteral("/a.mp4"));
    EXPECT_EQ(cache.PathFor(QStringLiteral("/a.mp4"), 96), cache.Root() + "/normal/" + hash + ".png");
    EXPECT_EQ(cache.PathFor(QStringLiteral("/a.mp4"), 128), cache.Root() + "/normal/" + hash + ".png");
    EXPECT_EQ(cache.PathFor(QStringLiteral("/a.mp4"), 200), cache.Root() + "/large/" + hash + ".png");
    EXPECT_EQ(cache.FailPathFor(QStringLiteral("/a.mp4")), cache.Root() + "/fail/cinelune-1.0.0/" + hash + ".png");
}

TEST_F(ThumbnailCacheTest, KeysReadBackByExiftoolAndOwnerOnlyPermissions)
{
    // The braced list gives the mime type, the movie length and the video's width and height.
    // exiftool reads these back below as the ThumbMimetype, ThumbMovieLength, ThumbImageWidth and
    // ThumbImageHeight keys.
    ASSERT_TRUE(cache->Store(video, 128, Picture(), {QStringLiteral("video/mp4"), 95, 1920, 1080}));
    const QString png = cache->PathFor(video, 128);
    const QJsonObject keys = ExiftoolPng(png);
    EXPECT_EQ(keys["ThumbURI"].toString().toUtf8(), TThumbnailCache::UriOf(video));
    // ThumbMTime must be the video's modification time in whole seconds since the epoch, and
    // ThumbSize its byte size of 1000.
    EXPECT_EQ(keys["ThumbMTime"].toVariant().toLongLong(), QFileInfo(video).lastModified().toSecsSinceEpoch());
    EXPECT_EQ(keys["ThumbSize"].toInt(), 1000);
    EXPECT_EQ(keys["ThumbMimetype"].toString(), "video/mp4");
    EXPECT_EQ(keys["ThumbMovieLength"].toInt(), 95);
    EXPECT_EQ(keys["ThumbImageWidth"].toInt(), 1920);
    EXPECT_EQ(keys["ThumbImageHeight"].toInt(), 1080);
    EXPECT_EQ(keys["Software"].toString(), "Cinelune 1.0.0");
    EXPECT_EQ(keys["ImageWidth"].toInt(), 128);

    // Modes as stat(1) reads them.
    const auto mode = [](const QString& path) {
        return QString::fromLatin1(clips::run(QStringLiteral("stat"), {"-c", "%a", path})).trimmed();
    };
    // The picture is readable only by its owner (mode 600), and the cache folders are open only to
    // their owner (mode 700).
    EXPECT_EQ(mode(png), "600");
    for (const QString& folder : {cache->Root(), cache->Root() + "/normal"})
        EXPECT_EQ(mode(folder), "700") << folder.toStdString();
    // Nothing but the picture is left in the folder (the temporary name was renamed).
    EXPECT_EQ(QDir(cache->Root() + "/normal").entryList(QDir::Files | QDir::Hidden),
              QStringList{QFileInfo(png).fileName()});
}

TEST_F(ThumbnailCacheTest, AChangedFileIsMadeAgain)
{
    ASSERT_TRUE(cache->Store(video, 128, Picture()));
    QImage img;
    ASSERT_EQ(cache->Find(video, 128, &img), TThumbnailCache::TLookup::Found);
    EXPECT_EQ(img.size(), QSize(128, 72));

    // Moving the modification time forward by a minute makes the stored MTime stale. Find then
    // reports Missing instead of returning the old picture.
    SetMTime(video, QFileInfo(video).lastModified().addSecs(60));  // touched
    EXPECT_EQ(cache->Find(video, 128, &img), TThumbnailCache::TLookup::Missing);
    ASSERT_TRUE(cache->Store(video, 128, Picture()));
    EXPECT_EQ(cache->Find(video, 128), TThumbnailCache::TLookup::Found);

    const QDateTime when = QFileInfo(video).lastModified();
    QFile f(video);  // same time, other size
    ASSERT_TRUE(f.open(QIODevice::Append));
    f.write("more");
    f.close();
    // The time is put back after the append, so only the size differs, and Find must still treat
    // the file as changed.
    SetMTime(video, when);
    EXPECT_EQ(cache->Find(video, 128), TThumbnailCache::TLookup::Missing);
}

TEST_F(ThumbnailCacheTest, AFailEntryHoldsUntilTheFileChanges)
{
    // A fail entry is one file per video whatever the block size, so it answers for both 256 and
    // 128.
    EXPECT_EQ(cache->Find(video, 256), TThumbnailCache::TLookup::Missing);
    ASSERT_TRUE(cache->StoreFailure(video));
    EXPECT_TRUE(QFileInfo::exists(cache->FailPathFor(video)));
    EXPECT_EQ(ExiftoolPng(cache->FailPathFor(video))["ThumbURI"].toString().toUtf8(), TThumbnailCache::UriOf(video));
    EXPECT_EQ(cache->Find(video, 256), TThumbnailCache::TLookup::Failed);
    EXPECT_EQ(cache->Find(video, 128), TThumbnailCache::TLookup::Failed);
    // Moving the time back an hour, not forward, shows that any MTime mismatch clears the failure.
    SetMTime(video, QFileInfo(video).lastModified().addSecs(-3600));
    EXPECT_EQ(cache->Find(video, 256), TThumbnailCache::TLookup::Missing);
}

TEST_F(ThumbnailCacheTest, AnotherProgramsThumbnailIsUsedAsItIs)
{
    // The "video" is not a video at all: only the cached picture can give a result.
    const QString png = cache->PathFor(video, 256);
    QDir().mkpath(QFileInfo(png).path());
    int code = -1;
    // The Python program receives the output path, size and tEXt keys as arguments. Thumb::Size is
    // left out, and Find must still accept the picture with only the URI and MTime keys.
    clips::run(QStringLiteral("python3"),
               {"-c", kPngWriter, png, "200", "150", "Thumb::URI=" + QString::fromUtf8(TThumbnailCache::UriOf(video)),
                "Thumb::MTime=" + QString::number(QFileInfo(video).lastModified().toSecsSinceEpoch()),
                "Software=other"},
               &code);
    ASSERT_EQ(code, 0);
    QImage img;
    ASSERT_EQ(cache->Find(video, 256, &img), TThumbnailCache::TLookup::Found);
    EXPECT_EQ(img.size(), QSize(200, 150));
    EXPECT_EQ(QColor(img.pixel(10, 10)), QColor(Qt::red));
    // A normal-size block takes the large picture scaled down.
    ASSERT_EQ(cache->Find(video, 128, &img), TThumbnailCache::TLookup::Found);
    // 200x150 scaled to fit a block of 128 keeps its 4:3 shape, which gives 128x96.
    EXPECT_EQ(img.size(), QSize(128, 96));
}

TEST_F(ThumbnailCacheTest, FilesOfTheCacheAreNeverThumbnailed)
{
    // Paths inside the cache are refused for both lookup and storing, so the cache never makes
    // thumbnails of its own pictures. A file that does not exist is refused as well.
    ASSERT_TRUE(cache->Store(video, 128, Picture()));
    const QString png = cache->PathFor(video, 128);
    EXPECT_EQ(cache->Find(png, 128), TThumbnailCache::TLookup::Refused);
    EXPECT_FALSE(cache->Store(png, 128, Picture()));
    EXPECT_FALSE(cache->StoreFailure(png));
    EXPECT_EQ(cache->Find(tmp.path() + "/missing.mp4", 128), TThumbnailCache::TLookup::Refused);
}

} // namespace
