#include "uListStatements.h"

#include <sqlite3.h>

namespace {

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
    : m_db(db), m_table(table)
{
}

bool TListStatements::Locate(TBaseCaption* item, double* dateModify)
{
    if (!m_db || !item->Table || item->Table->Db() != m_db)
        return false;
    // The column's own comparison lets the Caption index narrow the rows; the
    // binary one keeps only the exact path.
    if (!m_locate)
        m_locate = PrepareStmt(m_db, QStringLiteral("SELECT numero, DateModify FROM ") + m_table
                                         + QStringLiteral(" WHERE Caption = ?1 AND Caption = ?1 COLLATE BINARY"),
                               true);
    if (!m_locate) {
        // Unlikely, but a lookup is still owed: the item's own, which reads the row.
        const bool found = item->FindByCaption();
        *dateModify = item->DateModify;
        return found;
    }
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
        m_touch = PrepareStmt(m_db, QStringLiteral("UPDATE ") + m_table
                                        + QStringLiteral(" SET Listed=1, DateModify=?1 WHERE numero=?2"),
                              true);
    if (!m_touch)
        return false;
    TResetter reset{m_touch.get()};
    return sqlite3_bind_double(m_touch.get(), 1, dateModify) == SQLITE_OK
           && sqlite3_bind_int(m_touch.get(), 2, numero) == SQLITE_OK && sqlite3_step(m_touch.get()) == SQLITE_DONE;
}
