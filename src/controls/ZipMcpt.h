#pragma once
// TMiniZip: opens a zip archive, reads its central directory and extracts every entry
// into a folder (stored and raw-deflated entries, CRC-32 checked with zlib).
// Only 32-bit sizes and offsets; no multi-disk archives, no encryption.
#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QString>
#include <QVector>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

enum PrgsType { ptZip, ptUnzip, ptZipStart, ptZipping };

class TMiniZip;

using TPrgsEvent = std::function<void(TMiniZip* Sender, PrgsType ProgrType, const QString& Filename,
                                      qint64 uncompressed_size)>;
using TUnzipFileEvent = std::function<void(TMiniZip* Sender, const QDateTime& LastWriteTime,
                                           qint64 uncompressed_size, qint64 compressed_size,
                                           const QString& DestFilename, bool& CanOverwrite)>;
// Where the reader's user messages go: a message box in the GUI, standard error in the CLI.
using TZipMessageSink = std::function<void(const QString& message)>;

// One central directory header (46 bytes, little-endian in the archive) and its strings.
struct TZipFileEntry {
    uint32_t Signature = 0;
    uint16_t VersionMadeBy = 0;
    uint16_t VersionNeeded = 0;
    uint16_t Flags = 0;
    uint16_t Method = 0;
    uint16_t DosTime = 0;
    uint16_t DosDate = 0;
    uint32_t Crc32 = 0;
    uint32_t CompressedSize = 0;
    uint32_t UncompressedSize = 0;
    uint16_t NameLength = 0;
    uint16_t ExtraLength = 0;
    uint16_t CommentLength = 0;
    uint16_t DiskNumberStart = 0;
    uint16_t InternalAttributes = 0;
    uint32_t ExternalAttributes = 0;
    uint32_t LocalHeaderOffset = 0;
    QByteArray RawName;  // as stored
    QByteArray Comment;
    QByteArray Extra;

    QString Name() const;  // decoded: UTF-8 when flagged or valid, else Latin-1
    bool IsDirectory() const;
};

class TMiniZip {
public:
    TMiniZip();
    ~TMiniZip();
    TMiniZip(const TMiniZip&) = delete;
    TMiniZip& operator=(const TMiniZip&) = delete;

    bool UzWithoutPath = false;  // drop the entry's folders
    bool UzOverwrite = true;
    TPrgsEvent OnProgress;
    TUnzipFileEvent OnUnzipFile;
    TZipMessageSink MessageSink;  // starts as DefaultMessageSink(); empty drops messages

    // The sink new readers start with: a log warning until the program installs its own
    // (ZipMessageBoxSink() in the GUI, standard error in the CLI).
    static TZipMessageSink DefaultMessageSink();
    static void SetDefaultMessageSink(TZipMessageSink sink);

    bool Open(const QString& archive);
    void Close();
    bool IsOpen() const { return m_stream != nullptr; }
    QString ArchiveName() const { return m_archiveName; }

    int Count() const { return m_entries.size(); }
    const TZipFileEntry& Entry(int index) const { return m_entries.at(index); }
    int FindEntry(const QString& name);  // ignores ASCII case; -1 when absent

    bool ExtractToStream(QIODevice* target, qint64 offset);
    bool ExtractEntry(int index, const QString& folder);
    // Extracts every entry it can: a failing entry is reported and skipped, and the
    // result is false; only an abort or a refused overwrite stops it.
    bool ExtractAll(const QString& folder);
    bool OpenAndExtractAll(const QString& archive, const QString& folder);

    // Stops ExtractAll before its next entry; safe from another thread.
    void Abort() { m_abort = true; }
    // Why the last operation failed, for callers that print it.
    QString LastError() const { return m_lastError; }

    // Converts an MS-DOS date and time (local time); invalid on a bad field.
    static QDateTime DosDateTimeToDateTime(uint16_t dosDate, uint16_t dosTime);

private:
    struct LocalHeader {
        uint16_t Method = 0, DosTime = 0, DosDate = 0;
        uint32_t Crc32 = 0, CompressedSize = 0, UncompressedSize = 0;
    };

    bool findEndOfCentralDir();
    bool readCentralDir();
    bool readLocalHeader(qint64 offset, LocalHeader& h);
    bool inflateTo(QIODevice* target, const LocalHeader& h);
    bool copyStored(QIODevice* target, const LocalHeader& h);
    // Output path for an entry, or empty when its name would leave the folder.
    QString outputPath(const TZipFileEntry& e, const QString& folder) const;
    void message(const QString& text);
    bool fail(const QString& why);

    QString m_archiveName;
    std::unique_ptr<QFile> m_stream;
    QByteArray m_endOfCentralDir;  // the 22-byte record
    QVector<TZipFileEntry> m_entries;
    QHash<QByteArray, int> m_byFoldedName;  // ASCII-lower-cased raw name -> first index
    QHash<uint32_t, int> m_byOffset;        // local header offset -> entry index
    QString m_currentOutput;
    std::atomic_bool m_abort{false};
    bool m_stopAll = false;  // an entry failed in a way that ends ExtractAll
    int m_messages = 0;      // messages shown so far
    QString m_lastError;
    QByteArray m_inBuf, m_outBuf;
};
