#pragma once
// The one SQLite layer of the program, shared by the hive and the catalogue: owners
// for a connection, a prepared statement and a transaction, UTF-16 binding and
// reading (values are always bound, never written into the SQL), the connection's
// own lock, and the error text of a connection for the logs. Outside this file only
// the catalogue's journal VFS speaks to SQLite directly.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;
struct sqlite3_mutex;

struct TSqlCloser {
    void operator()(sqlite3* db) const;  // sqlite3_close_v2: closes once its statements are gone
};
// Owner of a connection.
using TSqlConnection = std::unique_ptr<sqlite3, TSqlCloser>;

struct TSqlOpenOptions {
    int flags = 0;              // SQLITE_OPEN_* flags
    const char* vfs = nullptr;  // null: the default
    int busyTimeoutMs = 0;      // 0: a locked file fails at once
    bool extendedCodes = false;
};
// Opens fileName (the file system's encoding); *rc gets the result code. On failure
// the connection is still returned when SQLite made one, so that its error text can
// be read; check *rc.
TSqlConnection SqlOpen(const QString& fileName, const TSqlOpenOptions& options, int* rc);
// Closes the connection now: true when it closed. A connection whose statements are
// still open is closed once they are finalized; *error gets SQLite's text then.
// conn is cleared in every case.
bool SqlClose(TSqlConnection& conn, QString* error = nullptr);

// sqlite3_errmsg of the connection, or a plain text when there is none.
QString SqlErrorText(sqlite3* db);
// Runs SQL without results or parameters (pragmas, BEGIN, COMMIT...); the result code.
int SqlExec(sqlite3* db, const char* sql);
// Runs every statement of script in turn, stepping each until it stops returning
// rows; stops at the first failure and returns its code. A transaction the script
// opened and left open by the failure is rolled back. *error gets SQLite's text of
// the failure.
int SqlExecScript(sqlite3* db, const QString& script, QString* error = nullptr);

bool SqlInTransaction(sqlite3* db);  // false in autocommit mode
qint64 SqlLastInsertId(sqlite3* db);
int SqlChanges(sqlite3* db);          // rows changed by the last statement
qint64 SqlTotalChanges(sqlite3* db);  // rows changed since the connection opened

// A collation comparing UTF-16 texts; compare returns <0, 0 or >0.
bool SqlCreateCollation(sqlite3* db, const char* name, int (*compare)(const QString&, const QString&));
// A deterministic one-argument function of a text giving a text; NULL reads as ''.
bool SqlCreateTextFunction(sqlite3* db, const char16_t* name, QString (*function)(const QString&));

// Texts are bound as UTF-16; an empty text is bound as '', never NULL.
int BindText(sqlite3_stmt* stmt, int index, const QString& text);
// Binds the texts to parameters 1..n in order; the first failure's code, else SQLITE_OK.
int BindTexts(sqlite3_stmt* stmt, const QStringList& texts);
// A text column as UTF-16; NULL reads as an empty text.
QString ColumnText(sqlite3_stmt* stmt, int index);

// Owner of one prepared statement, finalized on every path out.
class TSqlStatement {
public:
    TSqlStatement() = default;
    explicit TSqlStatement(sqlite3_stmt* stmt) : m_stmt(stmt) {}
    // Prepares one statement (UTF-8 text); Prepared() and PrepareCode() tell how it went.
    TSqlStatement(sqlite3* db, const char* sql);

    // One UTF-16 statement; empty on failure (or without a connection), with the
    // result code in *rc when given. persistent: kept and run many times (a hint).
    static TSqlStatement Prepare(sqlite3* db, const QString& sql, bool persistent = false, int* rc = nullptr);

    sqlite3_stmt* get() const { return m_stmt.get(); }
    explicit operator bool() const { return static_cast<bool>(m_stmt); }
    void reset(sqlite3_stmt* stmt = nullptr) { m_stmt.reset(stmt); }
    bool Prepared() const { return m_stmt && m_rc == 0; }
    int PrepareCode() const { return m_rc; }

    int BindInt(int index, int value);
    int BindInt64(int index, qint64 value);
    int BindDouble(int index, double value);
    int BindText(int index, const QString& text) { return ::BindText(get(), index, text); }
    int BindTexts(const QStringList& texts) { return ::BindTexts(get(), texts); }
    int BindBlob(int index, const QByteArray& data);  // an empty array binds an empty blob

    int Step();
    // Back to the start, bindings kept (rebind what changes).
    void Reset();
    // Back to the start, bindings cleared, ready for the next run.
    void Rewind();

    int ColumnCount() const;
    qint64 Int64(int col) const;
    int Int(int col) const;
    double Double(int col) const;
    QString Text(int col) const { return ColumnText(get(), col); }
    QByteArray Blob(int col) const;

private:
    struct TFinalizer {
        void operator()(sqlite3_stmt* stmt) const;
    };
    std::unique_ptr<sqlite3_stmt, TFinalizer> m_stmt;
    int m_rc = 0;
};

// One transaction: begun by the constructor, rolled back when left without a
// successful Commit(). A failed commit (a reader holding the file) leaves it open,
// to be committed again or rolled back at the end of the scope.
class TSqlTransaction {
public:
    enum TKind { Deferred, Immediate };
    explicit TSqlTransaction(sqlite3* db, TKind kind = Deferred);
    ~TSqlTransaction();
    TSqlTransaction(const TSqlTransaction&) = delete;
    TSqlTransaction& operator=(const TSqlTransaction&) = delete;

    int BeginCode() const { return m_rc; }
    bool Began() const { return m_began; }
    // Still open: begun, not committed, and not ended by SQLite itself (it rolls a
    // transaction back on some disk errors).
    bool Open() const;
    int Commit();
    void Rollback();

private:
    sqlite3* m_db;
    int m_rc;
    bool m_began = false;
};

// The connection's own lock, held across several calls: in serialized mode every call
// (each column read included) otherwise takes and releases it on its own, and a row
// count must be read before another thread's statement changes it.
class TSqlLock {
public:
    explicit TSqlLock(sqlite3* db);
    ~TSqlLock();
    TSqlLock(const TSqlLock&) = delete;
    TSqlLock& operator=(const TSqlLock&) = delete;

private:
    sqlite3_mutex* m_mutex;
};
