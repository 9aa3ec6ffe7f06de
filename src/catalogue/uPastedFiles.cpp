/*
 * Collects the local file paths a clipboard or drop offers. The URL list is tried first. Only when
 * it yields no local file is the GNOME copied-files text parsed. Both routes go through AddLocal,
 * so remote URLs and empty paths are dropped.
 */
#include "uPastedFiles.h"

#include <QMimeData>
#include <QUrl>

namespace {

void AddLocal(const QUrl& url, QStringList& paths)
{
    if (url.isLocalFile() && !url.toLocalFile().isEmpty())
        paths << url.toLocalFile();
}

} // namespace

QStringList PastedFilePaths(const QMimeData* data)
{
    QStringList paths;
    if (!data)
        return paths;
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls())
            AddLocal(url, paths);
        // A URL list holding only remote links falls through to the GNOME format.
        if (!paths.isEmpty())
            return paths;
    }
    const QString gnome = QStringLiteral("x-special/gnome-copied-files");
    if (!data->hasFormat(gnome))
        return paths;
    // "copy" or "cut" on the first line, then one URL per line.
    const QList<QByteArray> lines = data->data(gnome).split('\n');
    // Starting at 1 skips the "copy" or "cut" line.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        if (!line.isEmpty())
            AddLocal(QUrl::fromEncoded(line), paths);
    }
    return paths;
}
