#pragma once
// The one SQLite layer of the program, shared by the hive and the catalogue: owners
// for a connection and a prepared statement, UTF-16 binding and reading, and the
// error text of a connection for the logs. Connections are opened by their users
// (each has its own flags and setup); everything else goes through here.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

struct sqlite3;
struct sqlite3_stmt;

struct TSqlCloser {
    void operator()(sqlite3* db) const;  // sqlite3_close_v2: closes once its statements are gone
};
// Owner of a connection.
using TSqlConnection = std::unique_ptr<sqlite3, TSqlCloser>;

// sqlite3_errmsg of the connection, or a plain text when there is none.
QString SqlErrorText(sqlite3* db);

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

    int BindInt64(int index, qint64 value);
    int BindDouble(int index, double value);
    int BindText(int index, const QString& text) { return ::BindText(get(), index, text); }
    int BindBlob(int index, const QByteArray& data);  // an empty array binds an empty blob

    int Step();
    // Back to the start, bindings cleared, ready for the next run.
    void Rewind();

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
