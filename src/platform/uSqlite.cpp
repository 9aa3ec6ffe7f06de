#include "uSqlite.h"

#include <sqlite3.h>

namespace {

const void* Utf16(const QString& s)
{
    static const char16_t kEmpty[1] = {0};
    return s.isEmpty() ? static_cast<const void*>(kEmpty) : static_cast<const void*>(s.utf16());
}

} // namespace

void TSqlCloser::operator()(sqlite3* db) const
{
    sqlite3_close_v2(db);
}

void TSqlStatement::TFinalizer::operator()(sqlite3_stmt* stmt) const
{
    sqlite3_finalize(stmt);
}

QString SqlErrorText(sqlite3* db)
{
    return db ? QString::fromUtf8(sqlite3_errmsg(db)) : QStringLiteral("no database connection");
}

int BindText(sqlite3_stmt* stmt, int index, const QString& text)
{
    return sqlite3_bind_text16(stmt, index, Utf16(text), static_cast<int>(text.size() * 2), SQLITE_TRANSIENT);
}

int BindTexts(sqlite3_stmt* stmt, const QStringList& texts)
{
    for (int i = 0; i < texts.size(); ++i) {
        const int rc = BindText(stmt, i + 1, texts[i]);
        if (rc != SQLITE_OK)
            return rc;
    }
    return SQLITE_OK;
}

QString ColumnText(sqlite3_stmt* stmt, int index)
{
    const void* p = sqlite3_column_text16(stmt, index);
    const int bytes = sqlite3_column_bytes16(stmt, index);
    if (!p || bytes <= 0)
        return QString();
    return QString(static_cast<const QChar*>(p), bytes / 2);
}

TSqlStatement::TSqlStatement(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    m_rc = sqlite3_prepare_v2(db, sql, -1, &raw, nullptr);
    m_stmt.reset(raw);
}

TSqlStatement TSqlStatement::Prepare(sqlite3* db, const QString& sql, bool persistent, int* rc)
{
    if (!db) {
        if (rc)
            *rc = SQLITE_MISUSE;
        return {};
    }
    sqlite3_stmt* raw = nullptr;
    const int code =
        sqlite3_prepare16_v3(db, sql.utf16(), -1, persistent ? SQLITE_PREPARE_PERSISTENT : 0, &raw, nullptr);
    if (rc)
        *rc = code;
    TSqlStatement stmt(raw);
    if (code != SQLITE_OK)
        stmt.reset();
    return stmt;
}

int TSqlStatement::BindInt64(int index, qint64 value)
{
    return sqlite3_bind_int64(get(), index, value);
}

int TSqlStatement::BindDouble(int index, double value)
{
    return sqlite3_bind_double(get(), index, value);
}

int TSqlStatement::BindBlob(int index, const QByteArray& data)
{
    if (data.isEmpty())
        return sqlite3_bind_zeroblob(get(), index, 0);
    return sqlite3_bind_blob(get(), index, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
}

int TSqlStatement::Step()
{
    return sqlite3_step(get());
}

void TSqlStatement::Rewind()
{
    sqlite3_reset(get());
    sqlite3_clear_bindings(get());
}

qint64 TSqlStatement::Int64(int col) const
{
    return sqlite3_column_int64(get(), col);
}

int TSqlStatement::Int(int col) const
{
    return sqlite3_column_int(get(), col);
}

double TSqlStatement::Double(int col) const
{
    return sqlite3_column_double(get(), col);
}

QByteArray TSqlStatement::Blob(int col) const
{
    const void* p = sqlite3_column_blob(get(), col);
    const int n = sqlite3_column_bytes(get(), col);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}
