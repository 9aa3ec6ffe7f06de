#pragma once
// TThumbnailCache: the thumbnail cache shared with file managers
// ($XDG_CACHE_HOME/thumbnails). A thumbnail is a PNG named after the MD5 of the
// file's file:// URI, carrying the URI, modification time and size of the file it
// shows, so a changed file is recognised and made again. Pictures that any program
// made are used as they are; files we fail to decode get an entry of our own under
// fail/ and are not tried again until they change.
#include <QImage>
#include <QString>

// What the writer records beside the picture (zero or empty values are left out).
struct TThumbFacts {
    QString MimeType;
    qint64 LengthSeconds = 0;
    int Width = 0;   // of the video itself
    int Height = 0;
};

class TThumbnailCache {
public:
    static constexpr int NormalSize = 128;
    static constexpr int LargeSize = 256;

    // software: the program's name and version written in the Software key;
    // version: the folder name under fail/ is "cinelune-" + version.
    // root: the thumbnails folder; empty means $XDG_CACHE_HOME/thumbnails
    // (~/.cache/thumbnails without the variable).
    explicit TThumbnailCache(const QString& software, const QString& version, const QString& root = QString());

    QString Root() const { return m_root; }
    static QString DefaultRoot();

    // The absolute file:// URI, percent-encoded, and the hex MD5 of it.
    static QByteArray UriOf(const QString& file);
    static QString HashOf(const QString& file);

    // The folder for a block of the given size: normal/ up to 128 pixels, large/ above.
    static int SizeFor(int blockSize) { return blockSize <= NormalSize ? NormalSize : LargeSize; }
    QString PathFor(const QString& file, int size) const;
    QString FailPathFor(const QString& file) const;
    bool IsInsideCache(const QString& file) const;

    enum class TLookup {
        Found,    // a valid thumbnail, in *image
        Missing,  // none, or one made before the file changed: make it
        Failed,   // our fail entry matches the file as it is: do not try again
        Refused,  // a file of the cache itself, or a file that does not exist
    };
    // Reads the thumbnail for a file, the larger one standing in for a missing normal one.
    TLookup Find(const QString& file, int size, QImage* image = nullptr) const;

    // Writes the picture (already scaled to fit size × size) with its keys.
    bool Store(const QString& file, int size, const QImage& image, const TThumbFacts& facts = {}) const;
    // Records that the file could not be decoded as it is now.
    bool StoreFailure(const QString& file) const;

private:
    bool Write(const QString& file, const QString& path, const QImage& image, const TThumbFacts& facts) const;
    bool MakeFolder(const QString& folder) const;
    bool Matches(const QString& png, const QString& file, QImage* image) const;

    QString m_software;
    QString m_failFolder;
    QString m_root;
};
