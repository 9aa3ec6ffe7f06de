#include "uCleanPath.h"

#include <QDir>

QString CleanAbsolutePath(const QString& path, const QString& base)
{
    if (path.isEmpty())
        return path;
    QString full = path;
    if (!full.startsWith(u'/'))
        full = (base.isEmpty() ? QDir::currentPath() : base) + u'/' + full;
    // A folder named with a trailing '/', "." or ".." stays a folder.
    const bool folder = path.endsWith(u'/') || path == u'.' || path == QLatin1String("..")
                        || path.endsWith(QLatin1String("/.")) || path.endsWith(QLatin1String("/.."));
    QString clean = QDir::cleanPath(full);
    // cleanPath keeps ".." that climb above the root: the root has no parent.
    while (clean.startsWith(QLatin1String("/..")) && (clean.size() == 3 || clean[3] == u'/'))
        clean = clean.size() == 3 ? QStringLiteral("/") : clean.mid(3);
    if (folder && !clean.endsWith(u'/'))
        clean += u'/';
    return clean;
}
