#include "uListStatements.h"

#include "uCatalogueLog.h"

#include <sqlite3.h>

namespace {

// Leaves the statement ready for the next file whatever happened to this one.
struct TRewinder {
    TStmt& stmt;
    ~TRewinder() { stmt.Rewind(); }
};

} // namespace

TListStatements::TListStatements(sqlite3* db, const QString& table)
    : m_db(db), m_table(table)
{
}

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
                      && StepDone(m_db, stmt.get(), "marking a record listed");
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
    TRewinder rewind{m_load};
    if (m_load.BindInt64(1, item->Numero) != SQLITE_OK)
        return false;
    const int rc = m_load.Step();
    if (rc != SQLITE_ROW) {
        if (rc != SQLITE_DONE)
            qCWarning(lcCatalogue) << "reading record" << item->Numero << "failed:" << SqlErrorText(m_db);
        return false;
    }
    // As the item's own load: a failing read is a false result, never an exception.
    try {
        return item->ReadRow(m_load.get());
    } catch (const std::exception& e) {
        qCWarning(lcCatalogue) << "reading record" << item->Numero << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcCatalogue) << "reading record" << item->Numero << "failed";
    }
    return false;
}
