#include "uVideoFichiers.h"

#include "uCatalogueLog.h"
#include "uOrvFileBox.h"
#include "uSNFichiers.h"
#include "uSRFichiers.h"

#include <QDir>
#include <QFileInfo>
#include <sqlite3.h>

TTable& VideoFichiersTable()
{
    static TTable table(QStringLiteral("VideoFichiers"), VideoColumns());
    return table;
}

bool OpenCatalogue(TDbConnection& conn, const QString& path, QString* error)
{
    const auto fail = [&](const QString& why) {
        if (error)
            *error = why;
        CloseDatabase(conn);
        return false;
    };
    // Tables must never keep a connection that is about to be closed.
    for (TTable* t : {&VideoFichiersTable(), &SNFichiersTable(), &SRFichiersTable()})
        t->Detach();
    CloseDatabase(conn);
    if (path.isEmpty())
        return fail(QStringLiteral("no catalogue file"));
    const QString folder = QFileInfo(path).absolutePath();
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("cannot create the folder %1").arg(folder));
    conn = OpenDatabase(path);
    if (!conn)
        return fail(QStringLiteral("cannot open %1").arg(path));
    QString why;
    if (!VideoFichiersTable().CreateInDatabase(conn.get(), &why))
        return fail(QStringLiteral("%1: %2").arg(path, why.isEmpty() ? QStringLiteral("cannot create the table") : why));
    if (!RegisterWideUpper(conn.get()))
        return fail(QStringLiteral("%1: cannot register wideupper").arg(path));
    // The list is read a page at a time in name order: without this index every page
    // sorts the whole table. A catalogue that cannot take it still works, only slower.
    QString indexWhy;
    if (!TryExecScript(conn.get(),
                       QStringLiteral("CREATE INDEX IF NOT EXISTS xVideoFichiers_List ON VideoFichiers (Listed, ListName)"),
                       &indexWhy))
        qCWarning(lcCatalogue) << "cannot index the list of" << path << ":" << indexWhy;
    return true;
}

bool OpenCatalogue(TDbConnection& conn, const QString& path, TOrvFileBox& box, QString* error)
{
    box.SetConnection(nullptr);  // stops the running job first
    if (!OpenCatalogue(conn, path, error))
        return false;
    box.SetConnection(conn.get());
    return true;
}
