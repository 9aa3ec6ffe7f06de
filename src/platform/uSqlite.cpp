/*
 * Wraps the SQLite C calls so the rest of the program passes QString values and gets result codes
 * back. Texts cross in UTF-16: Utf16 and FromUtf16 convert at each crossing. The collation and
 * text-function callbacks receive the caller's plain function pointer as SQLite user data and call
 * it with QStrings. Connections and statements are closed or finalized by their unique_ptr
 * deleters. TSqlTransaction begins in its constructor and rolls back in its destructor unless
 * Commit cleared m_began. TSqlLock holds the connection's mutex from construction to destruction.
 */
#include "uSqlite.h"

#include <QFile>
#include <sqlite3.h>

namespace {

// An empty text gets a pointer to a static terminator, so SQLite never receives a null pointer,
// which it would bind or return as NULL instead of ''.
const void* Utf16(const QString& s)
{
    static const char16_t kEmpty[1] = {0};
    return s.isEmpty() ? static_cast<const void*>(kEmpty) : static_cast<const void*>(s.utf16());
}

QString FromUtf16(const void* p, int bytes)
{
    // A null pointer or a zero length gives an empty text, which is how NULL columns and NULL
    // arguments read.
    if (!p || bytes <= 0)
        return QString();
    // SQLite counts bytes and QChar is two bytes, so 10 bytes give 5 characters; an odd trailing
    // byte is dropped.
    return QString(static_cast<const QChar*>(p), bytes / 2);
}

// The collation callback: SQLite hands back the registered comparator as the first argument, and
// the result is clamped to -1, 0 or 1.
int CompareTexts(void* compare, int n1, const void* s1, int n2, const void* s2)
{
    const int r = reinterpret_cast<int (*)(const QString&, const QString&)>(compare)(FromUtf16(s1, n1),
                                                                                    FromUtf16(s2, n2));
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void CallTextFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    const auto function = reinterpret_cast<QString (*)(const QString&)>(sqlite3_user_data(ctx));
    // A missing or NULL argument reaches the function as an empty text.
    const QString in = argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL
                           ? QString()
                           : FromUtf16(sqlite3_value_text16(argv[0]), sqlite3_value_bytes16(argv[0]));
    const QString out = function(in);
    // SQLITE_TRANSIENT makes SQLite copy the text before out is destroyed at the end of this call.
    sqlite3_result_text16(ctx, Utf16(out), static_cast<int>(out.size() * 2), SQLITE_TRANSIENT);
}

} // namespace

TSqlConnection SqlOpen(const QString& fileName, const TSqlOpenOptions& options, int* rc)
{
    sqlite3* raw = nullptr;
    const int code = sqlite3_open_v2(QFile::encodeName(fileName).constData(), &raw, options.flags, options.vfs);
    // The handle is owned before the code is checked, so a connection SQLite made on failure is
    // still closed later and its error text can be read.
    TSqlConnection conn(raw);
    if (rc)
        *rc = code;
    // The busy timeout and extended codes are set only on a connection that opened.
    if (code == SQLITE_OK && raw) {
        if (options.busyTimeoutMs > 0)
            sqlite3_busy_timeout(raw, options.busyTimeoutMs);
        if (options.extendedCodes)
            sqlite3_extended_result_codes(raw, 1);
    }
    return conn;
}

bool SqlClose(TSqlConnection& conn, QString* error)
{
    if (!conn)
        return true;
    // Released first, so conn is empty whatever sqlite3_close returns.
    sqlite3* raw = conn.release();
    if (sqlite3_close(raw) == SQLITE_OK)
        return true;
    // The text is read while the handle is still certainly valid; after sqlite3_close_v2 it may
    // already be freed.
    if (error)
        *error = SqlErrorText(raw);
    sqlite3_close_v2(raw);  // statements still open: closes once they are finalized
    return false;
}

int SqlExec(sqlite3* db, const char* sql)
{
    return sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
}

int SqlExecScript(sqlite3* db, const QString& script, QString* error)
{
    if (!db) {
        if (error)
            *error = SqlErrorText(db);
        return SQLITE_MISUSE;
    }
    // Remembers whether a transaction was already open, so that a failure rolls back only a
    // transaction the script itself began.
    const bool wasAutocommit = sqlite3_get_autocommit(db) != 0;
    const QString text = script;  // keeps the tail pointers valid
    const void* tail = text.utf16();
    const void* end = text.utf16() + text.size();
    while (tail && tail < end) {
        sqlite3_stmt* raw = nullptr;
        const void* next = nullptr;
        // sqlite3_prepare16_v2 takes a length in bytes: 12 characters left give 24 bytes.
        const int bytes = static_cast<int>(static_cast<const char*>(end) - static_cast<const char*>(tail));
        int rc = sqlite3_prepare16_v2(db, tail, bytes, &raw, &next);
        TSqlStatement stmt(raw);
        // A tail of only whitespace or comments prepares to no statement with SQLITE_OK; it is
        // then skipped without stepping.
        if (rc == SQLITE_OK && stmt) {
            do
                rc = stmt.Step();
            while (rc == SQLITE_ROW);
        }
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
            if (error)
                *error = SqlErrorText(db);  // before the rollback replaces it
            // The failed statement is finalized before ROLLBACK runs, so it is no longer pending
            // on the connection.
            stmt.reset();
            if (wasAutocommit && !sqlite3_get_autocommit(db))
                SqlExec(db, "ROLLBACK");
            return rc;
        }
        // No progress through the text would loop forever, so the script ends here.
        if (next == tail)
            break;
        tail = next;
    }
    return SQLITE_OK;
}

bool SqlInTransaction(sqlite3* db)
{
    return db && !sqlite3_get_autocommit(db);
}

qint64 SqlLastInsertId(sqlite3* db)
{
    return sqlite3_last_insert_rowid(db);
}

int SqlChanges(sqlite3* db)
{
    return sqlite3_changes(db);
}

qint64 SqlTotalChanges(sqlite3* db)
{
    return sqlite3_total_changes64(db);
}

bool SqlCreateCollation(sqlite3* db, const char* name, int (*compare)(const QString&, const QString&))
{
    // The comparator travels as user data and CompareTexts receives it back; texts are passed as
    // UTF-16LE.
    return sqlite3_create_collation(db, name, SQLITE_UTF16LE, reinterpret_cast<void*>(compare), &CompareTexts)
           == SQLITE_OK;
}

bool SqlCreateTextFunction(sqlite3* db, const char16_t* name, QString (*function)(const QString&))
{
    // One argument only; SQLITE_DETERMINISTIC lets SQLite treat calls with equal arguments as
    // equal results.
    return sqlite3_create_function16(db, name, 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC,
                                     reinterpret_cast<void*>(function), &CallTextFunction, nullptr, nullptr)
           == SQLITE_OK;
}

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
    return FromUtf16(p, sqlite3_column_bytes16(stmt, index));
}

TSqlStatement::TSqlStatement(sqlite3* db, const char* sql)
{
    sqlite3_stmt* raw = nullptr;
    // A length of -1 reads the SQL up to its terminating NUL; the code is kept for PrepareCode().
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
    // On failure the statement is emptied, so callers can test the returned object alone.
    if (code != SQLITE_OK)
        stmt.reset();
    return stmt;
}

int TSqlStatement::BindInt(int index, int value)
{
    return sqlite3_bind_int(get(), index, value);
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
    // An empty array binds a zero-length blob, not NULL.
    if (data.isEmpty())
        return sqlite3_bind_zeroblob(get(), index, 0);
    return sqlite3_bind_blob(get(), index, data.constData(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
}

int TSqlStatement::Step()
{
    return sqlite3_step(get());
}

void TSqlStatement::Reset()
{
    sqlite3_reset(get());
}

void TSqlStatement::Rewind()
{
    sqlite3_reset(get());
    // After the reset the bindings are cleared, so any parameter left unbound in the next run
    // reads as NULL.
    sqlite3_clear_bindings(get());
}

int TSqlStatement::ColumnCount() const
{
    return sqlite3_column_count(get());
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
    // The pointer is fetched before the size, the order SQLite requires for a valid byte count; a
    // NULL or zero-length value gives an empty array.
    const void* p = sqlite3_column_blob(get(), col);
    const int n = sqlite3_column_bytes(get(), col);
    return p ? QByteArray(static_cast<const char*>(p), n) : QByteArray();
}

TSqlTransaction::TSqlTransaction(sqlite3* db, TKind kind) : m_db(db)
{
    m_rc = db ? SqlExec(db, kind == Immediate ? "BEGIN IMMEDIATE" : "BEGIN") : SQLITE_MISUSE;
    // Only a successful BEGIN sets m_began, so the destructor never rolls back a transaction this
    // object did not start.
    m_began = m_rc == SQLITE_OK;
}

TSqlTransaction::~TSqlTransaction()
{
    Rollback();
}

bool TSqlTransaction::Open() const
{
    return m_began && !sqlite3_get_autocommit(m_db);
}

int TSqlTransaction::Commit()
{
    if (!m_began)
        return SQLITE_MISUSE;
    const int rc = SqlExec(m_db, "COMMIT");
    // A failed COMMIT that SQLite ended anyway (autocommit back on) clears m_began; a busy one
    // leaves it set so the destructor can still roll back.
    if (rc == SQLITE_OK || sqlite3_get_autocommit(m_db))
        m_began = false;
    return rc;
}

void TSqlTransaction::Rollback()
{
    // Open() checks autocommit, so no ROLLBACK is sent for a transaction SQLite already ended
    // itself.
    if (Open())
        SqlExec(m_db, "ROLLBACK");
    m_began = false;
}

TSqlLock::TSqlLock(sqlite3* db) : m_mutex(sqlite3_db_mutex(db))
{
    sqlite3_mutex_enter(m_mutex);
}

TSqlLock::~TSqlLock()
{
    sqlite3_mutex_leave(m_mutex);
}
