#include "uThumbnailCache.h"

#include "uCatalogueLog.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <QTemporaryFile>
#include <QUrl>

#include <cstdio>

namespace {

// Key names of the freedesktop.org thumbnail scheme, embedded as PNG text.
const QString kUri = QStringLiteral("Thumb::URI");
const QString kMTime = QStringLiteral("Thumb::MTime");
const QString kSize = QStringLiteral("Thumb::Size");

// 0700: read, write and enter for the owner only.
constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// 128 or below goes to normal, above goes to large: a request of 100 uses normal/, one of 200 uses
// large/.
QString Folder(int size) { return size <= TThumbnailCache::NormalSize ? QStringLiteral("normal") : QStringLiteral("large"); }

} // namespace

// The root is made absolute and cleaned so IsInsideCache compares like with like. Each version
// string gets its own fail folder, so another version's failure records are not read.
TThumbnailCache::TThumbnailCache(const QString& software, const QString& version, const QString& root)
    : m_software(software), m_failFolder(QStringLiteral("fail/cinelune-") + version),
      m_root(QDir::cleanPath(QFileInfo(root.isEmpty() ? DefaultRoot() : root).absoluteFilePath()))
{
}

QString TThumbnailCache::DefaultRoot()
{
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    // A relative XDG_CACHE_HOME is ignored, the same as an unset one.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::homePath() + QStringLiteral("/.cache");
    return base + QStringLiteral("/thumbnails");
}

QByteArray TThumbnailCache::UriOf(const QString& file)
{
    // The path is made absolute first, so a relative and an absolute name for one file give the
    // same URI and hash.
    return QUrl::fromLocalFile(QFileInfo(file).absoluteFilePath()).toEncoded();
}

QString TThumbnailCache::HashOf(const QString& file)
{
    // 32 lowercase hex digits, which become the file name.
    return QString::fromLatin1(QCryptographicHash::hash(UriOf(file), QCryptographicHash::Md5).toHex());
}

QString TThumbnailCache::PathFor(const QString& file, int size) const
{
    return m_root + QLatin1Char('/') + Folder(size) + QLatin1Char('/') + HashOf(file) + QStringLiteral(".png");
}

QString TThumbnailCache::FailPathFor(const QString& file) const
{
    return m_root + QLatin1Char('/') + m_failFolder + QLatin1Char('/') + HashOf(file) + QStringLiteral(".png");
}

bool TThumbnailCache::IsInsideCache(const QString& file) const
{
    // cleanPath removes ".." before the test. Comparing against root plus "/" keeps a sibling
    // folder such as ".../thumbnails-old" from counting as inside.
    const QString path = QDir::cleanPath(QFileInfo(file).absoluteFilePath());
    return path.startsWith(m_root + QLatin1Char('/'));
}

// A thumbnail belongs to the file as it is when its URI and modification time match,
// and its size too when it records one.
bool TThumbnailCache::Matches(const QString& png, const QString& file, QImage* image) const
{
    // Keys are read from the decoded picture: QImageReader::text splits keys at their
    // first colon, which cuts "Thumb::URI" short.
    QImageReader reader(png, "png");
    // A missing or undecodable PNG is simply no match.
    QImage img = reader.read();
    if (img.isNull())
        return false;
    const QFileInfo info(file);
    // The URI must match byte for byte, so a moved file has no thumbnail.
    if (img.text(kUri).toUtf8() != UriOf(file))
        return false;
    bool ok = false;
    // The MTime key must be present, parse as a number and equal the file's whole seconds.
    const qint64 mtime = img.text(kMTime).toLongLong(&ok);
    if (!ok || mtime != info.lastModified().toSecsSinceEpoch())
        return false;
    const QString size = img.text(kSize);
    // A thumbnail without a Size key is still accepted, but one with a different size is not.
    if (!size.isEmpty() && size.toLongLong() != info.size())
        return false;
    // *image is written only on a full match, so a failed check leaves it untouched.
    if (image)
        *image = img;
    return true;
}

TThumbnailCache::TLookup TThumbnailCache::Find(const QString& file, int size, QImage* image) const
{
    // Refused before any cache file is read.
    if (IsInsideCache(file) || !QFileInfo(file).isFile())
        return TLookup::Refused;
    const int wanted = SizeFor(size);
    if (Matches(PathFor(file, wanted), file, image))
        return TLookup::Found;
    // Only a normal request falls back to large, scaled to fit 128: 256×144 becomes 128×72. A
    // large request never uses a normal picture.
    if (wanted == NormalSize && Matches(PathFor(file, LargeSize), file, image)) {
        if (image)
            *image = image->scaled(NormalSize, NormalSize, Qt::KeepAspectRatio, Qt::SmoothTransformation);
        return TLookup::Found;
    }
    // The fail entry is checked last, so a valid picture from any program wins over this program's
    // failure record.
    if (Matches(FailPathFor(file), file, nullptr))
        return TLookup::Failed;
    return TLookup::Missing;
}

bool TThumbnailCache::MakeFolder(const QString& folder) const
{
    // Every folder from the root down is the owner's alone.
    if (!QDir().mkpath(folder))
        return false;
    // Walks from the new folder up through its parents, setting 0700 on each, and stops at the
    // root. The length test also ends the walk if the path never passes through the root.
    for (QString f = folder; f.size() >= m_root.size(); f = QFileInfo(f).path()) {
        QFile::setPermissions(f, kOwnerOnlyFolder);
        if (f == m_root)
            break;
    }
    return true;
}

// Written to a private temporary file (0600) in the same folder, then renamed over
// the old one, so a reader never sees half a picture.
bool TThumbnailCache::Write(const QString& file, const QString& path, const QImage& image,
                            const TThumbFacts& facts) const
{
    const QString folder = QFileInfo(path).path();
    if (!MakeFolder(folder)) {
        qCWarning(lcCatalogue) << "thumbnail: cannot make folder" << folder;
        return false;
    }
    // Created next to the target so the rename stays on one file system; the X's become a unique
    // suffix.
    QTemporaryFile tmp(path + QStringLiteral(".XXXXXX"));
    // While auto-remove is on, every early return deletes the temporary file.
    tmp.setAutoRemove(true);
    if (!tmp.open()) {
        qCWarning(lcCatalogue) << "thumbnail: cannot write in" << folder << tmp.errorString();
        return false;
    }
    // Keys go through QImage::setText: QImageWriter::setText cuts keys at a colon.
    const QFileInfo info(file);
    // The keys go on a copy, so the caller's image gets no keys.
    QImage keyed = image;
    keyed.setText(kUri, QString::fromUtf8(UriOf(file)));
    // Written in the same whole-second unit that Matches compares against.
    keyed.setText(kMTime, QString::number(info.lastModified().toSecsSinceEpoch()));
    keyed.setText(kSize, QString::number(info.size()));
    if (!facts.MimeType.isEmpty())
        keyed.setText(QStringLiteral("Thumb::Mimetype"), facts.MimeType);
    if (facts.LengthSeconds > 0)
        keyed.setText(QStringLiteral("Thumb::Movie::Length"), QString::number(facts.LengthSeconds));
    if (facts.Width > 0 && facts.Height > 0) {
        keyed.setText(QStringLiteral("Thumb::Image::Width"), QString::number(facts.Width));
        keyed.setText(QStringLiteral("Thumb::Image::Height"), QString::number(facts.Height));
    }
    keyed.setText(QStringLiteral("Software"), m_software);
    QImageWriter writer(&tmp, "png");
    // Flushed so the whole picture is in the file before it takes the target's name.
    if (!writer.write(keyed) || !tmp.flush()) {
        qCWarning(lcCatalogue) << "thumbnail: cannot write" << path << writer.errorString();
        return false;
    }
    // 0600, the file's own owner-only rights.
    tmp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // rename replaces an existing thumbnail in one step, so readers see either the old file or the
    // new one.
    if (std::rename(QFile::encodeName(tmp.fileName()).constData(), QFile::encodeName(path).constData()) != 0) {
        qCWarning(lcCatalogue) << "thumbnail: cannot rename into" << path;
        return false;
    }
    // After the rename the temporary name no longer exists, so auto-remove is turned off.
    tmp.setAutoRemove(false);
    return true;
}

bool TThumbnailCache::Store(const QString& file, int size, const QImage& image, const TThumbFacts& facts) const
{
    // A null image is never stored.
    if (image.isNull() || IsInsideCache(file))
        return false;
    return Write(file, PathFor(file, SizeFor(size)), image, facts);
}

bool TThumbnailCache::StoreFailure(const QString& file) const
{
    if (IsInsideCache(file))
        return false;
    // A 1×1 transparent picture: only its URI, time and size keys matter.
    QImage empty(1, 1, QImage::Format_ARGB32);
    empty.fill(Qt::transparent);
    return Write(file, FailPathFor(file), empty, {});
}
