#include "uListStatements.h"

#include <sqlite3.h>

namespace {

TStmt PreparePersistent(sqlite3* db, const QString& sql)
{
    if (!db)
        return {};
    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare16_v3(db, sql.utf16(), -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        sqlite3_finalize(raw);
        return {};
    }
    return TStmt(raw);
}

// Leaves the statement ready for the next file whatever happened to this one.
struct TResetter {
    sqlite3_stmt* stmt;
    ~TResetter()
    {
        sqlite3_reset(stmt);
        sqlite3_clear_bindings(stmt);
    }
};

} // namespace

TListStatements::TListStatements(sqlite3* db, const QString& table)
    : m_db(db)
{
    // The column's own comparison lets the Caption index narrow the rows; the
    // binary one keeps only the exact path.
    m_find = PreparePersistent(db, QStringLiteral("SELECT * FROM ") + table
                                       + QStringLiteral(" WHERE Caption = ?1 AND Caption = ?1 COLLATE BINARY"));
    m_locate = PreparePersistent(db, QStringLiteral("SELECT numero, DateModify FROM ") + table
                                         + QStringLiteral(" WHERE Caption = ?1 AND Caption = ?1 COLLATE BINARY"));
    m_touch = PreparePersistent(db, QStringLiteral("UPDATE ") + table
                                        + QStringLiteral(" SET Listed=1, DateModify=?1 WHERE numero=?2"));
}

bool TListStatements::Find(TBaseCaption* item)
{
    if (!m_find)
        return item->FindByCaption();
    if (!item->Table || item->Table->Db() != m_db)
        return false;
    TResetter reset{m_find.get()};
    if (BindText(m_find.get(), 1, item->Caption) != SQLITE_OK || sqlite3_step(m_find.get()) != SQLITE_ROW)
        return false;
    try {
        item->ReadRow(m_find.get());
    } catch (...) {
        // A row that cannot be read is still the file's row: it gets rewritten.
    }
    item->Numero = sqlite3_column_int(m_find.get(), 0);
    return true;
}

bool TListStatements::Locate(TBaseCaption* item, double* dateModify)
{
    if (!m_locate) {
        const bool found = item->FindByCaption();
        *dateModify = item->DateModify;
        return found;
    }
    if (!item->Table || item->Table->Db() != m_db)
        return false;
    TResetter reset{m_locate.get()};
    if (BindText(m_locate.get(), 1, item->Caption) != SQLITE_OK || sqlite3_step(m_locate.get()) != SQLITE_ROW)
        return false;
    item->Numero = sqlite3_column_int(m_locate.get(), 0);
    *dateModify = sqlite3_column_double(m_locate.get(), 1);
    return true;
}

bool TListStatements::Touch(int numero, double dateModify)
{
    if (!m_touch)
        return false;
    TResetter reset{m_touch.get()};
    return sqlite3_bind_double(m_touch.get(), 1, dateModify) == SQLITE_OK
           && sqlite3_bind_int(m_touch.get(), 2, numero) == SQLITE_OK && sqlite3_step(m_touch.get()) == SQLITE_DONE;
}
