#pragma once
// The small object-relational layer of the catalogue: column descriptors, table
// descriptions that generate their own SQL, the base record class and a paged query
// source, over the program's SQLite layer (serialized mode, texts bound and read as UTF-16).
#include "platform/uDates.h"
#include "platform/uSqlite.h"

#include <QString>
#include <QStringList>
#include <atomic>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <vector>

// ---- Connection and statements -------------------------------------------------

// Owner of a catalogue connection; tables and items hold plain references to it.
using TDbConnection = TSqlConnection;
using TStmt = TSqlStatement;

// Opens (creating when missing) a catalogue file in serialized mode and registers the
// "NOWIDECASE" collation. Empty on failure.
TDbConnection OpenDatabase(const QString& path);
// True when the connection closed or there was none; conn is cleared in every case.
bool CloseDatabase(TDbConnection& conn);
// Registers "wideupper" (full Unicode upper-casing, one argument, deterministic).
bool RegisterWideUpper(sqlite3* db);

class ESQLiteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Runs every statement of script in turn, stepping each until it stops returning rows.
// Throws ESQLiteError with the connection's message on failure; a transaction the
// script opened and left open by the failure is rolled back first.
void ExecScript(sqlite3* db, const QString& script);
// Same, reporting through the result instead of throwing.
bool TryExecScript(sqlite3* db, const QString& script, QString* error = nullptr);

// Prepares one UTF-16 statement; empty on failure (logged with SQLite's text) or
// without a connection. persistent: the statement is kept and run many times (a hint).
TStmt PrepareStmt(sqlite3* db, const QString& sql, bool persistent = false);
// Steps a statement that returns no row; a failure is logged with SQLite's text and
// what (the operation) as context. True on SQLITE_DONE.
bool StepDone(sqlite3* db, TStmt& stmt, const char* what);
// Steps a statement for its next row: true on a row, false at the end or on a failure
// (logged as StepDone does).
bool StepRow(sqlite3* db, TStmt& stmt, const char* what);

// Line lists are stored as their lines joined with CR LF.
QString JoinLines(const QStringList& lines);
QStringList SplitLines(const QString& text);

// ---- Columns and tables ---------------------------------------------------------

struct TGridColumn {
    QString Name;
    QString Title;
    QString SqlType;  // "int", "double" or "text"
};

// Ordered list of columns; index 0 is always Numero. Copying a list copies its
// columns, which is how a level inherits the columns of its parent.
class TGridColumnsList {
public:
    TGridColumnsList() = default;
    TGridColumnsList(const TGridColumnsList&) = default;

    void Add(const QString& name, const QString& sqlType, const QString& title = QString());
    int Count() const { return static_cast<int>(m_columns.size()); }
    const TGridColumn& operator[](int i) const { return m_columns[static_cast<size_t>(i)]; }
    int IndexOf(const QString& name) const;  // case ignored; -1 when absent

private:
    std::vector<TGridColumn> m_columns;
};

class TTable {
public:
    TTable(const QString& name, const TGridColumnsList& columns);
    TTable(const TTable&) = delete;
    TTable& operator=(const TTable&) = delete;

    const QString Name;
    const TGridColumnsList& Columns;
    const QString SetClause;
    const QString InsertClause;
    const QString CreateClause;

    // The connection the table was created in; null until CreateInDatabase succeeds.
    sqlite3* Db() const { return m_db.load(); }
    // Forgets the connection (before it is closed).
    void Detach() { m_db.store(nullptr); }

    bool CreateInDatabase(sqlite3* conn, QString* error = nullptr);
    QString CreateScript() const;
    bool HasCaptionColumn() const;
    // Columns of this description that the stored table lacks (an older layout).
    QStringList MissingColumns(sqlite3* conn) const;

private:
    std::atomic<sqlite3*> m_db{nullptr};
};

// An ORDER BY text made only of this table's column names, each optionally followed
// by ASC or DESC, separated by commas; empty when the text is anything else. Keeps
// user-supplied sort texts from changing what a statement does.
QString SafeOrderText(const QString& order, const TGridColumnsList& columns);

// Column lists built once: base (Numero, DateCatalogue, DateModify, Commentaire) and
// caption (base + Caption).
const TGridColumnsList& BaseColumns();
const TGridColumnsList& CaptionColumns();

// ---- Rows source ------------------------------------------------------------------

class TBlocsSource {
public:
    virtual ~TBlocsSource() = default;
    virtual int Count() = 0;
    virtual bool Open(int offset, int limit) = 0;
    virtual bool Next() = 0;
    virtual void Close() = 0;
    virtual void Range(int value, int& first, int& last) { first = last = value; }
    virtual int CurrentNumero() = 0;
};

class TTableSource : public TBlocsSource {
public:
    void SetQuery(sqlite3* conn, const QString& tableName, const QString& order, const QString& where);

    int Count() override;
    bool Open(int offset, int limit) override;
    bool Next() override;
    void Close() override;
    int CurrentNumero() override;

    sqlite3* Db = nullptr;
    QString TableName;
    QString WhereText;
    QString OrderText;
    TStmt Stmt;
};

// ---- Records ----------------------------------------------------------------------

class TBaseItem {
public:
    TBaseItem() = default;
    virtual ~TBaseItem() = default;

    TTable* Table = nullptr;
    int32_t Numero = 0;
    TDateTime DateCatalogue = 0;
    TDateTime DateModify = 0;
    QStringList Commentaire;

    virtual bool BindValues(TStmt& stmt);
    virtual bool ReadRow(const TStmt& stmt);
    virtual bool SameAsRow(const TStmt& stmt);
    virtual bool Update();
    bool Insert();
    void Delete();
    virtual void Clear();
    virtual QString GetText() const;
    virtual bool HasCaption() const { return false; }

    bool LoadByNumero();
    bool ReadFromSource(TTableSource& source);

protected:
    sqlite3* Db() const { return Table ? Table->Db() : nullptr; }
    // Columns a row must hold for ReadRow: those of the item's own table.
    int RowColumns() const;
};

class TBaseCaption : public TBaseItem {
public:
    QString Caption;

    bool BindValues(TStmt& stmt) override;
    bool ReadRow(const TStmt& stmt) override;
    bool SameAsRow(const TStmt& stmt) override;
    void Clear() override;
    QString GetText() const override { return Caption; }
    bool HasCaption() const override { return true; }

    // Finds the stored row whose Caption is exactly this one (paths compare as the
    // file system does) and loads it.
    bool FindByCaption();
};

class TCaption : public TBaseCaption {};

// Column indexes of the base and caption levels.
enum TBaseColumn { colNumero = 0, colDateCatalogue = 1, colDateModify = 2, colCommentaire = 3, colCaption = 4 };
