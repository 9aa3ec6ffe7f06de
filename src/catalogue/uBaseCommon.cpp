/*
 * Holds the program's catalogue connection and opens it from the FichierBase preference. That
 * preference's action-table row applies the stored path on load through OpenCatalogueFileFor, with
 * DefaultCatalogueFile as its default. Listeners hear of each switch through OnCatalogueClosing
 * before OpenCatalogue replaces m_conn, and through OnCatalogueOpened afterwards, even when
 * opening failed. CanOpen checks a path by a trial open without keeping that connection.
 */
#include "uBaseCommon.h"

#include "actions/uActionTable.h"
#include "catalogue/uVideoFichiers.h"
#include "platform/uFolders.h"
#include "uCatalogueLog.h"

#include <QDir>
#include <QFileInfo>

namespace {

const TActionTable<TBaseCommonActions>& Table()
{
    using L = TBaseCommonActions;
    static const TActionTable<L> table = {
        TActionRow{ORV_ACTION(L, waFichierBase), .ScriptName = "FichierBase", .Caption = "FichierBase",
                   .Category = "Orvalis", .IncludePrefs = true, .ApplyWhenLoad = true,
                   .HookApply = [](L& l, const QString& path) { l.Module->OpenCatalogueFileFor(path); },
                   .HookDefault = [](L&, QString& v) { v = TBaseCommon::DefaultCatalogueFile(); return true; }},
    };
    return table;
}

} // namespace

TBaseCommonActions::TBaseCommonActions(TBaseCommon* module) : TOrvActionList(module), Module(module)
{
    setObjectName(QStringLiteral("al"));
    // The table rows run in three steps, in this order: Create, Init, Wire.
    for (TActionStep step : {TActionStep::Create, TActionStep::Init, TActionStep::Wire})
        Table().Run(*this, step);
}

TBaseCommon::TBaseCommon(QObject* owner) : QObject(owner)
{
    setObjectName(QStringLiteral("BaseCommon"));
    setProperty(kOrvFormProperty, true);
    al = new TBaseCommonActions(this);
}

TBaseCommon::~TBaseCommon()
{
    // Listeners are warned first, then the table forgets the connection, so Db() returns null
    // before the connection is closed.
    if (OnCatalogueClosing)
        OnCatalogueClosing();
    for (TTable* t : {&VideoFichiersTable()})
        t->Detach();
    CloseDatabase(m_conn);
}

QString TBaseCommon::DefaultCatalogueFile()
{
    return folders::WithSlash(folders::UserAppData()) + QStringLiteral("Cinelune/Cinelune.db3");
}

bool TBaseCommon::CanOpen(const QString& path, QString& why)
{
    if (path.trimmed().isEmpty()) {
        why = QStringLiteral("aucun fichier n'est indiqué");
        return false;
    }
    const QFileInfo info(path);
    // A path that exists but is not a file, such as a folder, is refused before anything is
    // created.
    if (info.exists() && !info.isFile()) {
        why = QStringLiteral("ce n'est pas un fichier");
        return false;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        why = QStringLiteral("le dossier %1 ne peut pas être créé").arg(info.absolutePath());
        return false;
    }
    // This is recorded before the probe, since opening with SQLITE_OPEN_CREATE creates the file.
    const bool existed = info.exists();
    bool ok = false;
    {
        TDbConnection probe = OpenDatabase(path);
        QString error;
        // The query makes SQLite read the file, so a file that is not a database fails here and
        // not just at open time.
        ok = probe && TryExecScript(probe.get(), QStringLiteral("SELECT count(*) FROM sqlite_master;"), &error);
        if (!probe)
            why = QStringLiteral("le fichier ne peut pas être ouvert");
        else if (!ok)
            why = QStringLiteral("ce n'est pas une base de données lisible (%1)").arg(error);
        CloseDatabase(probe);
    }
    if (!existed)
        QFile::remove(path);  // the probe leaves no empty file behind
    return ok;
}

void TBaseCommon::OpenCatalogueFileFor(const QString& path)
{
    if (OnCatalogueClosing)
        OnCatalogueClosing();
    QString why;
    if (!OpenCatalogue(m_conn, path, &why))
        qCWarning(lcCatalogue) << "opening the catalogue" << path << "failed:" << why;
    // After a failed open the file name is cleared and OnCatalogueOpened receives a null
    // connection along with the requested path.
    m_file = m_conn ? path : QString();
    if (OnCatalogueOpened)
        OnCatalogueOpened(m_conn.get(), path);
}
