/*
 * Reads zip archives and extracts their entries to disk with zlib. Open finds the end record near
 * the end of the file, reads the central directory into a list of entries and builds two lookups,
 * by ASCII-folded name and by local header offset; the archive stays open in m_stream for later
 * calls. ExtractAll walks the entries through ExtractEntry, which vets the output path, then
 * ExtractToStream, which reads the local header and copies or inflates the data into a QSaveFile.
 * Failures set m_lastError through fail; messages go to MessageSink.
 */
#include "ZipMcpt.h"

#include "uControlsLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QSaveFile>
#include <QStringDecoder>
#include <QThread>
#include <zlib.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <algorithm>

namespace {

// Zip record signatures and the fixed sizes of the end record, central header and local header,
// before their variable-length fields.
constexpr uint32_t kEndSig = 0x06054B50;
constexpr uint32_t kCentralSig = 0x02014B50;
constexpr uint32_t kLocalSig = 0x04034B50;
constexpr qint64 kEndSize = 22;
constexpr qint64 kCentralSize = 46;
constexpr qint64 kLocalSize = 30;
// The end record is searched for in the last 20 record lengths of the file.
constexpr qint64 kSearchWindow = kEndSize * 20;
// Output and stored-copy buffers are 64 KiB; compressed input is read 8 KiB at a time. kMaxStalls
// bounds the inflate rounds in a row that yield no output.
constexpr int kBufSize = 64 * 1024;
constexpr int kReadChunk = 8192;
constexpr int kMaxStalls = 100;

// Assembles a little-endian 16-bit value: bytes 0x34 0x12 give 0x1234. The cast to unsigned char
// keeps bytes above 0x7F from sign-extending.
uint16_t le16(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint16_t(u[0] | (u[1] << 8));
}

uint32_t le32(const char* p)
{
    const auto* u = reinterpret_cast<const unsigned char*>(p);
    return uint32_t(u[0]) | (uint32_t(u[1]) << 8) | (uint32_t(u[2]) << 16) | (uint32_t(u[3]) << 24);
}

// Lowercases ASCII letters only and leaves every other byte alone, so UTF-8 and Latin-1 names fold
// without decoding; "Read.ME" and "read.me" give one key.
QByteArray foldAscii(QByteArray name)
{
    for (char& c : name)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return name;
}

// A short read counts as failure, so no header is parsed from a partly filled buffer.
bool readExactly(QIODevice& dev, char* dst, qint64 n)
{
    return dev.read(dst, n) == n;
}

bool writeAll(QIODevice* target, const char* data, qint64 n)
{
    return n == 0 || target->write(data, n) == n;
}

} // namespace

QString TZipFileEntry::Name() const
{
    // Bit 11: the name is UTF-8. Names from tools that do not flag it are usually UTF-8
    // on Linux too; anything else is kept byte for byte as Latin-1.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString s = utf8(RawName);
    // A flagged name keeps the UTF-8 result even with errors; an unflagged name with an invalid
    // byte such as a lone 0xE9 falls back to Latin-1 and gives é.
    if ((Flags & 0x0800) || !utf8.hasError())
        return s;
    return QString::fromLatin1(RawName);
}

// A folder is an entry with the DOS directory bit in its external attributes or a name ending in a
// slash or backslash.
bool TZipFileEntry::IsDirectory() const
{
    return (ExternalAttributes & 0x10) || RawName.endsWith('/') || RawName.endsWith('\\');
}

namespace {
QMutex g_sinkLock;
TZipMessageSink& defaultSink()
{
    static TZipMessageSink sink = [](const QString& text) { qCWarning(lcControls).noquote() << text; };
    return sink;
}
} // namespace

// Returns a copy under the lock, so an object keeps the sink it was built with even if the default
// changes later.
TZipMessageSink TMiniZip::DefaultMessageSink()
{
    QMutexLocker lock(&g_sinkLock);
    return defaultSink();
}

void TMiniZip::SetDefaultMessageSink(TZipMessageSink sink)
{
    QMutexLocker lock(&g_sinkLock);
    defaultSink() = std::move(sink);
}

// Each instance starts with the current default sink and two 64 KiB buffers reused by every
// extraction.
TMiniZip::TMiniZip()
    : MessageSink(DefaultMessageSink()), m_inBuf(kBufSize, Qt::Uninitialized), m_outBuf(kBufSize, Qt::Uninitialized)
{
}

TMiniZip::~TMiniZip() = default;

// Counts every message, even with no sink, so ExtractAll can tell whether a failing entry reported
// itself.
void TMiniZip::message(const QString& text)
{
    ++m_messages;
    if (MessageSink)
        MessageSink(text);
}

bool TMiniZip::fail(const QString& why)
{
    m_lastError = why;
    return false;
}

void TMiniZip::Close()
{
    m_stream.reset();
    m_endOfCentralDir.clear();
    m_entries.clear();
    m_byFoldedName.clear();
    m_byOffset.clear();
}

// Opening the archive already open is a no-op that keeps its parsed directory. On a bad directory
// the state is dropped but a specific reason survives; a generic one is used only when none was
// set.
bool TMiniZip::Open(const QString& archive)
{
    if (m_stream && archive == m_archiveName)
        return true;
    Close();
    m_archiveName = archive;
    m_lastError.clear();
    // Read only: the archive is never written, and Linux has no share modes to lock it with.
    auto f = std::make_unique<QFile>(archive);
    if (!f->open(QIODevice::ReadOnly))
        return fail(QStringLiteral("Impossible d'ouvrir l'archive « %1 » : %2").arg(archive, f->errorString()));
    m_stream = std::move(f);
    if (!findEndOfCentralDir() || !readCentralDir()) {
        const QString why = m_lastError;
        Close();
        return fail(why.isEmpty() ? QStringLiteral("« %1 » n'est pas une archive zip lisible.").arg(archive) : why);
    }
    return true;
}

// The signature is checked at each offset from size - 5 backward for kSearchWindow offsets, so the
// match nearest the end wins; the 22 bytes there become m_endOfCentralDir.
bool TMiniZip::findEndOfCentralDir()
{
    QFile& f = *m_stream;
    const qint64 size = f.size();
    const qint64 limit = size - kSearchWindow;
    qint64 pos = size;
    qint64 found = -1;
    // Steps back one byte at a time: each read covers [pos - 5, pos - 1).
    while (pos > limit && pos - 5 >= 0) {
        char sig[4];
        if (!f.seek(pos - 5) || !readExactly(f, sig, 4))
            break;
        pos -= 1;
        if (le32(sig) == kEndSig) {
            found = pos - 4;
            break;
        }
    }
    if (found <= 0)
        return fail(QStringLiteral("Fin de répertoire zip introuvable dans « %1 ».").arg(m_archiveName));
    QByteArray rec(kEndSize, '\0');
    if (!f.seek(found) || !readExactly(f, rec.data(), kEndSize))
        return fail(QStringLiteral("Fin de répertoire zip tronquée dans « %1 ».").arg(m_archiveName));
    m_endOfCentralDir = rec;
    return true;
}

// Takes the entry count from offset 8 and the directory start from offset 16 of the end record;
// any wrong signature or short name, extra or comment fails the whole directory.
bool TMiniZip::readCentralDir()
{
    QFile& f = *m_stream;
    const char* end = m_endOfCentralDir.constData();
    const int count = le16(end + 8);
    const uint32_t dirOffset = le32(end + 16);
    const QString bad = QStringLiteral("Répertoire central de « %1 » illisible.").arg(m_archiveName);
    m_entries.clear();
    m_byFoldedName.clear();
    m_byOffset.clear();
    if (!f.seek(dirOffset))
        return fail(bad);
    m_entries.reserve(count);
    char h[kCentralSize];
    for (int i = 0; i < count; ++i) {
        if (!readExactly(f, h, kCentralSize) || le32(h) != kCentralSig)
            return fail(bad);
        TZipFileEntry e;
        e.Signature = le32(h);
        e.VersionMadeBy = le16(h + 4);
        e.VersionNeeded = le16(h + 6);
        e.Flags = le16(h + 8);
        e.Method = le16(h + 10);
        e.DosTime = le16(h + 12);
        e.DosDate = le16(h + 14);
        e.Crc32 = le32(h + 16);
        e.CompressedSize = le32(h + 20);
        e.UncompressedSize = le32(h + 24);
        e.NameLength = le16(h + 28);
        e.ExtraLength = le16(h + 30);
        e.CommentLength = le16(h + 32);
        e.DiskNumberStart = le16(h + 34);
        e.InternalAttributes = le16(h + 36);
        e.ExternalAttributes = le32(h + 38);
        e.LocalHeaderOffset = le32(h + 42);
        e.RawName = f.read(e.NameLength);
        e.Extra = f.read(e.ExtraLength);
        e.Comment = f.read(e.CommentLength);
        if (e.RawName.size() != e.NameLength || e.Extra.size() != e.ExtraLength
            || e.Comment.size() != e.CommentLength)
            return fail(bad);
        // When names or offsets repeat, the first entry keeps the lookup slot; later ones are
        // reachable only by index.
        const int index = m_entries.size();
        const QByteArray folded = foldAscii(e.RawName);
        if (!m_byFoldedName.contains(folded))
            m_byFoldedName.insert(folded, index);
        if (!m_byOffset.contains(e.LocalHeaderOffset))
            m_byOffset.insert(e.LocalHeaderOffset, index);
        m_entries.push_back(std::move(e));
    }
    return m_entries.size() == count;
}

// Returns an index or -1. The name is tried as UTF-8 then as Latin-1 bytes, both folded, so
// "Readme.TXT" finds "README.txt".
int TMiniZip::FindEntry(const QString& name)
{
    if (!m_stream) {
        message(QStringLiteral("No Zipfile opened"));
        return -1;
    }
    // Names are compared as stored; try both decodings the entry names may have used.
    auto it = m_byFoldedName.constFind(foldAscii(name.toUtf8()));
    if (it == m_byFoldedName.cend())
        it = m_byFoldedName.constFind(foldAscii(name.toLatin1()));
    return it == m_byFoldedName.cend() ? -1 : it.value();
}

// Reads the fixed header at offset and skips its name and extra field, leaving the stream at the
// entry's data for copyStored or inflateTo.
bool TMiniZip::readLocalHeader(qint64 offset, LocalHeader& lh)
{
    QFile& f = *m_stream;
    char h[kLocalSize];
    if (!f.seek(offset) || !readExactly(f, h, kLocalSize) || le32(h) != kLocalSig)
        return fail(QStringLiteral("En-tête local illisible à la position %1.").arg(offset));
    lh.Method = le16(h + 8);
    lh.DosTime = le16(h + 10);
    lh.DosDate = le16(h + 12);
    lh.Crc32 = le32(h + 14);
    lh.CompressedSize = le32(h + 18);
    lh.UncompressedSize = le32(h + 22);
    const uint16_t nameLen = le16(h + 26);
    const uint16_t extraLen = le16(h + 28);
    const QByteArray name = f.read(nameLen);
    if (name.size() != nameLen || !f.seek(f.pos() + extraLen))
        return fail(QStringLiteral("En-tête local tronqué à la position %1.").arg(offset));

    // The entry of this very header first, so that two names differing only in case
    // each get their own sizes; then any entry of that name.
    int index = -1;
    const QByteArray folded = foldAscii(name);
    const auto byOff = m_byOffset.constFind(uint32_t(offset));
    if (byOff != m_byOffset.cend() && foldAscii(m_entries.at(byOff.value()).RawName) == folded)
        index = byOff.value();
    else
        index = m_byFoldedName.value(folded, -1);
    if (index >= 0) {
        // Entries written with a trailing data descriptor carry zeros here.
        const TZipFileEntry& e = m_entries.at(index);
        if (lh.UncompressedSize == 0) lh.UncompressedSize = e.UncompressedSize;
        if (lh.CompressedSize == 0) lh.CompressedSize = e.CompressedSize;
        if (lh.Method == 0) lh.Method = e.Method;
        if (lh.DosTime == 0) lh.DosTime = e.DosTime;
        if (lh.DosDate == 0) lh.DosDate = e.DosDate;
        if (lh.Crc32 == 0) lh.Crc32 = e.Crc32;
        return true;
    }
    // A header with no matching entry is still used as read when its name is empty or both its
    // sizes are non-zero.
    if (name.isEmpty() || (lh.CompressedSize != 0 && lh.UncompressedSize != 0))
        return true;
    return fail(QStringLiteral("En-tête local sans entrée correspondante à la position %1.").arg(offset));
}

// Writes one entry's data to target. Uncompressed size zero writes nothing and succeeds; method 0
// is copied as is and every other method goes to inflateTo.
bool TMiniZip::ExtractToStream(QIODevice* target, qint64 offset)
{
    if (!m_stream || !target || offset < 0 || offset >= m_stream->size())
        return fail(QStringLiteral("Extraction impossible : pas d'archive ouverte ou position invalide."));
    LocalHeader h;
    if (!readLocalHeader(offset, h))
        return false;
    if (h.UncompressedSize == 0)
        return true;
    if (h.Method == 0)
        return copyStored(target, h);
    return inflateTo(target, h);
}

// Copies exactly UncompressedSize bytes from the current position in chunks of up to 64 KiB; an
// early end is reported as truncation.
bool TMiniZip::copyStored(QIODevice* target, const LocalHeader& h)
{
    qint64 left = h.UncompressedSize;
    while (left > 0) {
        const qint64 n = m_stream->read(m_inBuf.data(), std::min<qint64>(left, kBufSize));
        if (n <= 0)
            return fail(QStringLiteral("Archive tronquée : « %1 ».").arg(m_currentOutput));
        if (!writeAll(target, m_inBuf.constData(), n))
            return fail(QStringLiteral("Écriture impossible : « %1 ».").arg(m_currentOutput));
        left -= n;
    }
    return true;
}

bool TMiniZip::inflateTo(QIODevice* target, const LocalHeader& h)
{
    // Negative window bits ask zlib for raw deflate with no header or checksum, the form zip
    // stores; the CRC is kept below.
    z_stream zs{};
    if (inflateInit2(&zs, -MAX_WBITS) != Z_OK)
        return fail(QStringLiteral("zlib : initialisation impossible."));
    struct End {
        z_stream* z;
        ~End() { inflateEnd(z); }
    } end{&zs};

    qint64 remainingIn = h.CompressedSize;
    qint64 remainingOut = h.UncompressedSize;
    qint64 produced = 0;
    uLong crc = crc32(0L, Z_NULL, 0);
    int ret = Z_OK;
    bool broken = false;  // zlib error, short read or write, more output than declared
    int stalls = 0;
    auto* out = reinterpret_cast<Bytef*>(m_outBuf.data());

    // Writes what the last inflate call produced; false stops the extraction.
    auto flush = [&]() {
        // A round that produced nothing counts as a stall; output beyond the declared size, such
        // as 70 KiB for a 64 KiB entry, breaks the entry before it is written.
        const qint64 have = kBufSize - zs.avail_out;
        if (have == 0)
            ++stalls;
        if (have > remainingOut) {
            broken = true;
            return false;
        }
        if (!writeAll(target, m_outBuf.constData(), have)) {
            broken = true;
            return false;
        }
        crc = crc32(crc, out, uInt(have));
        remainingOut -= have;
        produced += have;
        return true;
    };

    // Input is refilled only once zlib has used all of it, and fresh input clears the stall count.
    while (remainingIn > 0 && !broken && ret != Z_STREAM_END) {
        if (zs.avail_in == 0) {
            const qint64 n = m_stream->read(m_inBuf.data(), std::min<qint64>(remainingIn, kReadChunk));
            if (n <= 0) {
                broken = true;
                break;
            }
            remainingIn -= n;
            zs.next_in = reinterpret_cast<Bytef*>(m_inBuf.data());
            zs.avail_in = uInt(n);
            stalls = 0;
        }
        do {
            zs.next_out = out;
            zs.avail_out = kBufSize;
            ret = inflate(&zs, Z_NO_FLUSH);
            // Z_BUF_ERROR only means no progress this round; the stall count catches it if it
            // repeats.
            if (ret < 0 && ret != Z_BUF_ERROR) {
                broken = true;
                break;
            }
            if (!flush())
                break;
        } while ((zs.avail_in > 0 || zs.avail_out == 0) && remainingOut > 0 && ret != Z_STREAM_END
                 && stalls <= kMaxStalls);
        // Reported once per input chunk with the total bytes produced so far.
        if (OnProgress)
            OnProgress(this, ptUnzip, m_currentOutput, produced);
        if (stalls > kMaxStalls) {
            message(QStringLiteral("Error at ExtractToStream"));
            broken = true;
        }
    }
    // Z_NEED_DICT is positive and passes the ret < 0 checks, so it is turned into a failure here.
    if (ret == Z_NEED_DICT)
        broken = true;

    // Whatever zlib still holds once all input is in.
    for (int rounds = 0; !broken && ret != Z_STREAM_END && rounds <= kMaxStalls; ++rounds) {
        zs.next_out = out;
        zs.avail_out = kBufSize;
        ret = inflate(&zs, Z_FINISH);
        if (ret < 0 && ret != Z_BUF_ERROR) {
            broken = true;
            break;
        }
        if (!flush())
            break;
        if (ret == Z_BUF_ERROR && zs.avail_out > 0)
            break;  // no more input and nothing pending: the stream is cut short
    }

    // Success needs the output to match the declared size exactly; a CRC mismatch only produces a
    // message, and a stored CRC of zero skips the check.
    if (broken || remainingOut != 0 || produced != h.UncompressedSize)
        return fail(QStringLiteral("Données compressées invalides : « %1 ».").arg(m_currentOutput));
    if (h.Crc32 != 0 && h.Crc32 != uint32_t(crc))
        message(QStringLiteral("Wrong CRC, so file could be wrong"));
    return true;
}

// Unpacks MS-DOS fields: year since 1980, month and day in 7, 4 and 5 bits; hours, minutes and
// halved seconds in 5, 6 and 5 bits, so (13 << 11) | (45 << 5) | 15 gives 13:45:30. A month or day
// of zero yields an invalid result.
QDateTime TMiniZip::DosDateTimeToDateTime(uint16_t dosDate, uint16_t dosTime)
{
    const QDate d(1980 + (dosDate >> 9), (dosDate >> 5) & 0x0F, dosDate & 0x1F);
    const QTime t((dosTime >> 11) & 0x1F, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2);
    if (!d.isValid() || !t.isValid())
        return {};
    return QDateTime(d, t);
}

// Returns the path under folder or empty to refuse. "\a\b.txt" gives folder/a/b.txt, or
// folder/b.txt with UzWithoutPath. Absolute names, a NUL, any ".." part or a cleaned path outside
// folder are refused; a folder of "/" is its own prefix.
QString TMiniZip::outputPath(const TZipFileEntry& e, const QString& folder) const
{
    QString name = e.Name();
    // Zip names use "/"; names made on Windows may use "\".
    if (name.startsWith(QLatin1Char('\\')))
        name.remove(0, 1);
    name.replace(QLatin1Char('\\'), QLatin1Char('/'));
    if (UzWithoutPath)
        name = name.mid(name.lastIndexOf(QLatin1Char('/')) + 1);
    if (name.isEmpty() || name.startsWith(QLatin1Char('/')) || name.contains(QChar(0)))
        return {};
    for (const QString& part : name.split(QLatin1Char('/')))
        if (part == QLatin1String(".."))
            return {};
    const QString base = QDir::cleanPath(folder);
    const QString out = QDir::cleanPath(base + QLatin1Char('/') + name);
    if (!out.startsWith(base == QLatin1String("/") ? base : base + QLatin1Char('/')))
        return {};
    return out;
}

// Directories produce nothing here, since mkpath makes the folders a file needs. An invalid DOS
// date fails before any file is touched.
bool TMiniZip::ExtractEntry(int index, const QString& folder)
{
    if (index < 0 || index >= m_entries.size())
        return fail(QStringLiteral("Entrée %1 inexistante.").arg(index));
    const TZipFileEntry& e = m_entries.at(index);
    if (e.IsDirectory())
        return true;

    const QString path = outputPath(e, folder);
    if (path.isEmpty()) {
        const QString why = QStringLiteral("Entrée refusée, son nom sort du dossier de destination : « %1 »")
                                .arg(e.Name());
        message(why);
        return fail(why);
    }
    m_currentOutput = path;

    const QDateTime when = DosDateTimeToDateTime(e.DosDate, e.DosTime);
    if (!when.isValid())
        return fail(QStringLiteral("Date invalide pour l'entrée « %1 ».").arg(e.Name()));

    bool canOverwrite = UzOverwrite;
    // OnUnzipFile gets the date, sizes, path and overwrite choice before the existence check uses
    // that choice.
    if (OnUnzipFile)
        OnUnzipFile(this, when, e.UncompressedSize, e.CompressedSize, path, canOverwrite);
    if (!canOverwrite && QFileInfo::exists(path)) {
        m_stopAll = true;  // the user's choice: nothing more is written
        return fail(QStringLiteral("Le fichier « %1 » existe déjà.").arg(path));
    }

    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return fail(QStringLiteral("Impossible de créer le dossier de « %1 ».").arg(path));
    // Written beside and renamed on success, so a damaged entry never replaces a good file.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Impossible de créer « %1 » : %2").arg(path, out.errorString()));
    if (!ExtractToStream(&out, e.LocalHeaderOffset)) {
        out.cancelWriting();
        return false;
    }
    if (!out.commit())
        return fail(QStringLiteral("Impossible d'écrire « %1 » : %2").arg(path, out.errorString()));

    // Linux keeps no settable creation time; the modification time is the entry's.
    const qint64 ms = when.toMSecsSinceEpoch();
    // Only the modification time is set; 1500 ms gives 1 s and 500000000 ns.
    struct timespec times[2];
    times[0].tv_sec = 0;
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = ms / 1000;
    times[1].tv_nsec = (ms % 1000) * 1000000;
    utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0);
    return true;
}

// m_abort is checked before each entry and a refused overwrite ends the loop through m_stopAll;
// other failures are collected, and the first becomes m_lastError at the end.
bool TMiniZip::ExtractAll(const QString& folder)
{
    QString dest = folder;
    if (!dest.endsWith(QLatin1Char('/')))
        dest += QLatin1Char('/');
    m_abort = false;
    m_stopAll = false;
    m_lastError.clear();
    // One damaged or hostile entry costs only itself: it is reported and the others
    // are still extracted. The result tells whether every entry came out.
    QString firstError;
    for (int i = 0; i < m_entries.size(); ++i) {
        if (m_abort)
            return fail(QStringLiteral("Extraction interrompue."));
        // If the failed entry sent no message since this count, its error is sent here, so each
        // failure is reported once; m_lastError is then cleared for the next entry.
        const int reported = m_messages;
        if (!ExtractEntry(i, dest)) {
            if (m_stopAll)
                return false;
            if (m_lastError.isEmpty())
                m_lastError = QStringLiteral("Extraction de l'entrée « %1 » impossible.").arg(m_entries.at(i).Name());
            if (m_messages == reported)
                message(m_lastError);
            if (firstError.isEmpty())
                firstError = m_lastError;
            m_lastError.clear();
        }
        // One pending message after each entry, on the main thread only: the listing
        // worker extracts too, and has no messages of its own.
        if (QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread())
            QCoreApplication::processEvents();
    }
    if (!firstError.isEmpty())
        return fail(firstError);
    return true;
}

bool TMiniZip::OpenAndExtractAll(const QString& archive, const QString& folder)
{
    return Open(archive) && ExtractAll(folder);
}
