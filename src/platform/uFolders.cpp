/*
 * Builds the user's and the program's folder paths from Qt standard locations, XDG environment
 * variables and the application directory, passing each result through WithSlash so it ends with
 * '/'.
 */
#include "uFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>

namespace folders {

QString WithSlash(const QString& folder)
{
    // Empty text stays empty rather than becoming a bare "/".
    if (folder.isEmpty() || folder.endsWith('/'))
        return folder;
    return folder + '/';
}

namespace {
QString envFolder(const char* var, const QString& fallback)
{
    const QString v = qEnvironmentVariable(var);
    // An unset or empty variable uses the fallback path.
    return WithSlash(v.isEmpty() ? fallback : v);
}
QString orHome(const QString& p)
{
    // When Qt reports no location, the home folder stands in.
    return WithSlash(p.isEmpty() ? QDir::homePath() : p);
}
} // namespace

QString Documents()
{
    return orHome(QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
}

QString Videos()
{
    return orHome(QStandardPaths::writableLocation(QStandardPaths::MoviesLocation));
}

QString UserAppData()
{
    return envFolder("XDG_DATA_HOME", QDir::homePath() + "/.local/share");
}

QString CommonAppData()
{
    const QString dirs = qEnvironmentVariable("XDG_DATA_DIRS");
    // Only the first colon-separated entry is used; "/a:/b" gives "/a/".
    const QString first = dirs.section(':', 0, 0);
    return WithSlash(first.isEmpty() ? QStringLiteral("/usr/local/share") : first);
}

QString ConfigHome()
{
    return envFolder("XDG_CONFIG_HOME", QDir::homePath() + "/.config");
}

QString ProgramFolder()
{
    return WithSlash(QCoreApplication::applicationDirPath());
}

} // namespace folders
