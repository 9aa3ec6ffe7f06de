#include "uListStatements.h"

#include "uBaseSRFichiers.h"
#include "uCatalogueLog.h"

#include <sqlite3.h>  // result codes

namespace {

// Leaves the statement ready for the next file whatever happened to this one.
struct TRewinder {
    TStmt& stmt;
    ~TRewinder() { stmt.Rewind(); }
};

// Up to this many entries a folder's rows are read whole with the folder: they are
// held in memory until the folder is left.
constexpr size_t kWholeRowsUpTo = 2000;

} // namespace

TListStatements::TListStatements(sqlite3* db, const QString& table,
                                 std::function<std::unique_ptr<TBaseSRFichier>()> newItem)
    : m_db(db), m_table(table), m_newItem(std::move(newItem))
{
}

TListStatements::~TListStatements() = default;

bool TListStatements::Locate(TBaseCaption* item, double* dateModify, bool* listed)
{
    if (!m_db || !item->Table || item->Table->Db() != m_db)
        return false;
    // The column's own comparison lets the Caption index narrow the rows; the
    // binary one keeps only the exact path.
    if (!m_locate)
        m_locate = PrepareStmt(m_db, QStringLiteral("SELECT numero, DateModify, Listed IS 1 FROM ") + m_table
                                         + QStringLiteral(" WHERE Caption = ?1 AND Caption = ?1 COLLATE BINARY"),
                               true);
    if (!m_locate) {
        // Unlikely, but a lookup is still owed: the item's own, which reads the row.
        const bool found = item->FindByCaption();
        *dateModify = item->DateModify;
        if (listed)
            *listed = false;  // not known: Listed is written
        return found;
    }
    // A folder being listed: its map, then the row itself, found by number. Not
    // there (or changed since): a new file, or one stored meanwhile; the search
    // below tells.
    if (const int numero = Mapped(item->Caption); numero > 0 && Check(numero, item->Caption, dateModify, listed)) {
        item->Numero = numero;
        return true;
    }
    TRewinder rewind{m_locate};
    if (m_locate.BindText(1, item->Caption) != SQLITE_OK)
        return false;
    const int rc = m_locate.Step();
    if (rc == SQLITE_ROW) {
        item->Numero = m_locate.Int(0);
        *dateModify = m_locate.Double(1);
        if (listed)
            *listed = m_locate.Int(2) != 0;
        return true;
    }
    if (rc != SQLITE_DONE)
        qCWarning(lcCatalogue) << "lookup of" << item->Caption << "failed:" << SqlErrorText(m_db);
    return false;
}

bool TListStatements::Touch(int numero, double dateModify, bool listed)
{
    TStmt& stmt = listed ? m_touchDate : m_touch;
    if (!stmt)
        stmt = PrepareStmt(m_db, QStringLiteral("UPDATE ") + m_table
                                     + (listed ? QStringLiteral(" SET DateModify=?1 WHERE numero=?2")
                                               : QStringLiteral(" SET Listed=1, DateModify=?1 WHERE numero=?2")),
                           true);
    if (!stmt)
        return false;
    TRewinder rewind{stmt};
    const bool done = stmt.BindDouble(1, dateModify) == SQLITE_OK && stmt.BindInt64(2, numero) == SQLITE_OK
                      && StepDone(m_db, stmt, "marking a record listed");
    if (done)
        ++m_touched;
    return done;
}

bool TListStatements::Load(TBaseItem* item)
{
    if (!m_db || !item->Table || item->Table->Db() != m_db)
        return false;
    if (!m_load)
        m_load = PrepareStmt(m_db, QStringLiteral("SELECT * FROM ") + m_table + QStringLiteral(" WHERE numero=?1"), true);
    if (!m_load)
        return false;
    const TSqlLock lock(m_db);
    TRewinder rewind{m_load};
    if (m_load.BindInt64(1, item->Numero) != SQLITE_OK)
        return false;
    const int rc = m_load.Step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            qCWarning(lcCatalogue) << "reading record" << item->Numero << "failed:" << SqlErrorText(m_db);
        return false;
    }
    return ReadInto(item, m_load);
}

bool TListStatements::ReadInto(TBaseItem* item, const TStmt& stmt)
{
    // As the item's own load: a failing read is a false result, never an exception.
    try {
        return item->ReadRow(stmt);
    } catch (const std::exception& e) {
        qCWarning(lcCatalogue) << "reading record" << item->Numero << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcCatalogue) << "reading record" << item->Numero << "failed";
    }
    return false;
}

TListStatements::TFolderRows* TListStatements::FolderOf(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    const auto folder = m_folders.find(path.left(slash + 1));
    if (folder == m_folders.end() || !(folder->second.read || ReadFolder(folder->first, folder->second)))
        return nullptr;
    return &folder->second;
}

int TListStatements::Mapped(const QString& path)
{
    const TFolderRows* rows = FolderOf(path);
    return rows ? rows->numeros.value(path, 0) : 0;
}

std::unique_ptr<TBaseSRFichier> TListStatements::TakeUnchanged(const QString& path, double fileTime, double now)
{
    TFolderRows* folder = m_db ? FolderOf(path) : nullptr;
    if (!folder || !folder->whole)
        return nullptr;
    const auto row = folder->rows.find(path);
    if (row == folder->rows.end() || !row->second.rec || row->second.dateModify < fileTime)
        return nullptr;
    std::unique_ptr<TBaseSRFichier> rec = std::move(row->second.rec);
    const bool listed = row->second.listed;
    folder->rows.erase(row);
    // The row may have changed since the folder was read: the mark checks it again.
    if (!MarkUnchanged(rec->Numero, path, fileTime, now))
        return nullptr;
    if (!listed && !Touch(rec->Numero, now))
        qCWarning(lcCatalogue) << "marking record" << rec->Numero << "listed failed";
    rec->DateModify = now;
    return rec;
}

TListStatements::TRefresh TListStatements::RefreshUnchanged(TBaseCaption* item, double fileTime, double now)
{
    if (!m_db || !item->Table || item->Table->Db() != m_db)
        return TRefresh::None;
    const int numero = Mapped(item->Caption);
    if (numero <= 0)
        return TRefresh::None;
    // The check and the mark in one statement, the read of the row as marked in a
    // second. (An UPDATE ... RETURNING would do all three, but builds a table for its
    // rows on every run, which costs more than the second statement.)
    if (!m_readBack)
        m_readBack = PrepareStmt(m_db, QStringLiteral("SELECT *, Listed IS 1 FROM ") + m_table
                                           + QStringLiteral(" WHERE numero=?1"),
                                 true);
    if (!m_readBack)
        return TRefresh::None;
    // The mark, its count and the read of the row as marked, with the main thread
    // kept out of the connection.
    const TSqlLock lock(m_db);
    if (!MarkUnchanged(numero, item->Caption, fileTime, now))
        return TRefresh::None;
    item->Numero = numero;
    bool read = false, listed = false;
    {
        TRewinder rewind{m_readBack};
        if (m_readBack.BindInt64(1, numero) == SQLITE_OK && m_readBack.Step() == SQLITE_ROW) {
            const int columns = m_readBack.ColumnCount();
            listed = m_readBack.Int(columns - 1) != 0;
            // The last column is ours: a row of an older layout must not pass it for its own.
            read = columns - 1 >= item->Table->Columns.Count() && ReadInto(item, m_readBack);
        }
    }
    // Setting Listed, even to the same value, rewrites the row's entry in the list's
    // index: only done when it was not 1.
    if (!listed && !Touch(numero, now))
        qCWarning(lcCatalogue) << "marking record" << numero << "listed failed";
    if (!read)
        item->DateModify = now;
    return read ? TRefresh::Read : TRefresh::Marked;
}

bool TListStatements::MarkUnchanged(int numero, const QString& path, double fileTime, double now)
{
    if (!m_refresh)
        m_refresh = PrepareStmt(m_db, QStringLiteral("UPDATE ") + m_table
                                          + QStringLiteral(" SET DateModify=?1 WHERE numero=?2 AND Caption=?3 COLLATE BINARY"
                                                           " AND CAST(DateModify AS REAL) >= ?4"),
                                true);
    if (!m_refresh)
        return false;
    // The count must be this statement's: the main thread shares the connection.
    const TSqlLock lock(m_db);
    TRewinder rewind{m_refresh};
    if (m_refresh.BindDouble(1, now) != SQLITE_OK || m_refresh.BindInt64(2, numero) != SQLITE_OK
        || m_refresh.BindText(3, path) != SQLITE_OK || m_refresh.BindDouble(4, fileTime) != SQLITE_OK)
        return false;
    // Nothing written: changed, or the row is another's now.
    if (m_refresh.Step() != SQLITE_DONE || SqlChanges(m_db) != 1)
        return false;
    ++m_touched;
    return true;
}

void TListStatements::EnterFolder(const QString& folder, size_t files)
{
    TFolderRows rows;
    rows.whole = m_newItem && files <= kWholeRowsUpTo;
    m_folders.insert_or_assign(folder, std::move(rows));
}

void TListStatements::LeaveFolder(const QString& folder)
{
    m_folders.erase(folder);
}

bool TListStatements::ReadFolder(const QString& folder, TFolderRows& rows)
{
    rows.read = true;
    if (!m_db || folder.isEmpty() || !folder.endsWith(u'/'))
        return false;
    // Every path that begins with "folder/" sorts between "folder/" and "folder0"
    // ('0' follows '/'), in the index's own order, case variants among them.
    TStmt& stmt = rows.whole ? m_rangeWhole : m_range;
    if (!stmt)
        stmt = PrepareStmt(m_db, (rows.whole ? QStringLiteral("SELECT *, Listed IS 1, CAST(DateModify AS REAL) FROM ")
                                             : QStringLiteral("SELECT numero, Caption FROM "))
                                     + m_table + QStringLiteral(" WHERE Caption >= ?1 AND Caption < ?2"),
                           true);
    if (!stmt)
        return false;
    // Whole rows: the record's columns, then ours.
    const int numeroAt = rows.whole ? colNumero : 0;
    const int captionAt = rows.whole ? colCaption : 1;
    const TSqlLock lock(m_db);
    TRewinder rewind{stmt};
    QString end = folder;
    end.back() = u'0';
    if (stmt.BindText(1, folder) != SQLITE_OK || stmt.BindText(2, end) != SQLITE_OK)
        return false;
    int rc;
    while ((rc = stmt.Step()) == SQLITE_ROW) {
        const QString path = stmt.Text(captionAt);
        // The folder's own files, exactly: not those of its sub-folders. Rows of
        // one path come in the order of their numbers: the first stays, as the
        // search by path would find it.
        if (!path.startsWith(folder) || path.indexOf(u'/', folder.size()) >= 0 || rows.numeros.contains(path))
            continue;
        rows.numeros.insert(path, stmt.Int(numeroAt));
        if (rows.whole) {
            const int columns = stmt.ColumnCount();
            TStoredRow row;
            row.listed = stmt.Int(columns - 2) != 0;
            row.dateModify = stmt.Double(columns - 1);
            row.rec = m_newItem();
            // Our two columns must not pass for the record's own: a row of an older
            // layout is left to the lookup of its file.
            if (row.rec && row.rec->Table && columns - 2 >= row.rec->Table->Columns.Count()
                && ReadInto(row.rec.get(), stmt))
                rows.rows.emplace(path, std::move(row));
        }
    }
    if (rc != SQLITE_DONE) {
        qCWarning(lcCatalogue) << "reading the records of" << folder << "failed:" << SqlErrorText(m_db);
        rows.numeros.clear();
        rows.rows.clear();
        return false;
    }
    return true;
}

bool TListStatements::Check(int numero, const QString& path, double* dateModify, bool* listed)
{
    // The map may be older than the row: what counts is read now.
    if (!m_check)
        m_check = PrepareStmt(m_db, QStringLiteral("SELECT DateModify, Listed IS 1 FROM ") + m_table
                                        + QStringLiteral(" WHERE numero=?1 AND Caption=?2 COLLATE BINARY"),
                              true);
    if (!m_check)
        return false;
    TRewinder rewind{m_check};
    if (m_check.BindInt64(1, numero) != SQLITE_OK || m_check.BindText(2, path) != SQLITE_OK
        || m_check.Step() != SQLITE_ROW)
        return false;
    *dateModify = m_check.Double(0);
    if (listed)
        *listed = m_check.Int(1) != 0;
    return true;
}
