#include "uBase.h"
#include "uCatalogueLog.h"
#include "uJournalVfs.h"

#include <QCollator>
#include <QLocale>
#include <string>
#include <sqlite3.h>

// ---- Connection and statements -------------------------------------------------

namespace {

// Locale-aware comparison ignoring case (accented capitals included). One collator per
// thread: the connection is shared by the main thread and the listing worker.
int NoWideCaseCompare(const QString& a, const QString& b)
{
    // The lambda runs once in each thread on its first call, so every thread builds its own
    // collator from the system locale.
    thread_local QCollator collator = [] {
        QCollator c(QLocale::system());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    return collator.compare(a, b);
}

QString WideUpper(const QString& text)
{
    return text.toUpper();
}

} // namespace

// An empty path returns an empty connection without touching the file system.
TDbConnection OpenDatabase(const QString& path)
{
    if (path.isEmpty())
        return {};
    TSqlOpenOptions options;
    // FULLMUTEX: serialized mode whatever the library's default, since the listing
    // worker and the main thread share the connection.
    options.flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    options.vfs = JournalVfsName();
    int rc = SQLITE_OK;
    TDbConnection conn = SqlOpen(path, options, &rc);
    // The handle is taken before rc is checked so that the warning can use the connection's error
    // text.
    sqlite3* raw = conn.get();
    if (rc != SQLITE_OK) {
        qCWarning(lcCatalogue) << "cannot open the catalogue" << path << ":" << SqlErrorText(raw);
        return {};
    }
    // A new file stores its texts as UTF-16, like the statements and bindings; an
    // existing file keeps its encoding (the pragma is then ignored).
    SqlExec(raw, "PRAGMA encoding = 'UTF-16le'");
    // Pages are read through a memory map instead of one read call each; a listing
    // visits every row of the list.
    SqlExec(raw, "PRAGMA mmap_size = 268435456");
    // Room for the pages one listing transaction changes (32 MB): with the default
    // 2 MB, relisting a few thousand records spills changed pages into the files
    // before the commit.
    SqlExec(raw, "PRAGMA cache_size = -32768");
    // The collation is registered last; if it fails the whole open fails, so a caller never holds
    // a connection that lacks NOWIDECASE.
    if (!SqlCreateCollation(raw, "NOWIDECASE", &NoWideCaseCompare)) {
        qCWarning(lcCatalogue) << "catalogue" << path << ": cannot register NOWIDECASE:" << SqlErrorText(raw);
        return {};
    }
    return conn;
}

bool CloseDatabase(TDbConnection& conn)
{
    // SqlClose fills error with the text that is logged when closing fails.
    QString error;
    const bool ok = SqlClose(conn, &error);
    if (!ok)
        qCWarning(lcCatalogue) << "closing the catalogue:" << error;
    return ok;
}

// This is not part of OpenDatabase, so each connection that needs wideupper must call it
// separately; a null connection gives false.
bool RegisterWideUpper(sqlite3* db)
{
    if (!db)
        return false;
    if (!SqlCreateTextFunction(db, u"wideupper", &WideUpper)) {
        qCWarning(lcCatalogue) << "cannot register wideupper:" << SqlErrorText(db);
        return false;
    }
    return true;
}

void ExecScript(sqlite3* db, const QString& script)
{
    // A missing connection throws, as any other failure does, instead of returning quietly.
    if (!db)
        throw ESQLiteError("no database connection");
    QString error;
    if (SqlExecScript(db, script, &error) != SQLITE_OK)
        throw ESQLiteError(error.toStdString());
}

// Turns ExecScript's exception into a result; the log keeps only the first 200 characters of the
// script so that long scripts do not flood it.
bool TryExecScript(sqlite3* db, const QString& script, QString* error)
{
    try {
        ExecScript(db, script);
        return true;
    } catch (const std::exception& e) {
        qCWarning(lcCatalogue) << "script failed:" << e.what() << "in" << script.left(200);
        if (error)
            *error = QString::fromUtf8(e.what());
        return false;
    }
}

TStmt PrepareStmt(sqlite3* db, const QString& sql, bool persistent)
{
    // Without a connection every statement fails silently: the catalogue is not open yet.
    if (!db)
        return {};
    TStmt stmt = TSqlStatement::Prepare(db, sql, persistent);
    if (!stmt)
        qCWarning(lcCatalogue) << "cannot prepare" << sql << ":" << SqlErrorText(db);
    return stmt;
}

// SQLITE_DONE gives a quiet false, so read loops simply end; only other codes are logged. An empty
// statement is not logged again, since PrepareStmt already reported it.
bool StepRow(sqlite3* db, TStmt& stmt, const char* what)
{
    if (!stmt)
        return false;
    const int rc = stmt.Step();
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        qCWarning(lcCatalogue) << what << "failed:" << SqlErrorText(db);
    return false;
}

// The mirror of StepRow: a row where none was expected gives false without a warning, and only
// real errors are logged.
bool StepDone(sqlite3* db, TStmt& stmt, const char* what)
{
    if (!stmt)
        return false;
    const int rc = stmt.Step();
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW)
        qCWarning(lcCatalogue) << what << "failed:" << SqlErrorText(db);
    return false;
}

// Example: "a", "b" gives "a\r\nb". A list holding one empty line joins to an empty text, which
// SplitLines reads back as an empty list.
QString JoinLines(const QStringList& lines)
{
    return lines.join(QLatin1String("\r\n"));
}

QStringList SplitLines(const QString& text)
{
    if (text.isEmpty())
        return {};
    // As split("\r\n"), empty parts kept; a one-character search is much quicker on
    // the long Exif texts read for every listed file.
    QStringList lines;
    qsizetype start = 0;
    for (;;) {
        // Looks for the next CR that begins a CR LF pair; a lone CR, or a CR at the very end, is
        // skipped and stays inside its line.
        qsizetype cr = text.indexOf(u'\r', start);
        while (cr >= 0 && (cr + 1 >= text.size() || text.at(cr + 1) != u'\n'))
            cr = text.indexOf(u'\r', cr + 1);
        // With no pair left, the rest becomes the last line even when it is empty: "a\r\n" gives
        // "a" and "".
        if (cr < 0) {
            lines << text.mid(start);
            return lines;
        }
        lines << text.mid(start, cr - start);
        // Steps over both characters: in "a\r\nb", cr is 1, "a" is kept, start becomes 3 and the
        // next pass returns "b".
        start = cr + 2;
    }
}

// ---- Columns and tables ---------------------------------------------------------

void TGridColumnsList::Add(const QString& name, const QString& sqlType, const QString& title)
{
    // An empty title falls back to the column name.
    m_columns.push_back({name, title.isEmpty() ? name : title, sqlType});
}

// A linear search that ignores case; the first match wins.
int TGridColumnsList::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_columns[static_cast<size_t>(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

// Index 0 (Numero) is skipped, so the key is never updated. The base columns give "
// DateCatalogue=?, DateModify=?, Commentaire=?", with the leading space expected after "SET".
QString MakeSetClause(const TGridColumnsList& c)
{
    QString s;
    for (int i = 1; i < c.Count(); ++i)
        s += (i == 1 ? QStringLiteral(" ") : QStringLiteral(", ")) + c[i].Name + QStringLiteral("=?");
    return s;
}

// Numero is left out, so parameter n is column n: the base columns give " (DateCatalogue,
// DateModify, Commentaire) VALUES (?, ?, ?)", which is what lets BindValues bind by the column
// enum. Fewer than two columns give no clause.
QString MakeInsertClause(const TGridColumnsList& c)
{
    if (c.Count() < 2)
        return QString();
    QString names = QStringLiteral(" (") + c[1].Name;
    QString marks = QStringLiteral("?");
    for (int i = 2; i < c.Count(); ++i) {
        names += QStringLiteral(", ") + c[i].Name;
        marks += QStringLiteral(", ?");
    }
    return names + QStringLiteral(") VALUES (") + marks + QStringLiteral(")");
}

// Numero is always written as the AUTOINCREMENT key whatever c[0] says; each other column gets its
// declared type and NOCASE. The trailing ";" lets CreateScript append the next statement.
QString MakeCreateClause(const TGridColumnsList& c)
{
    QString s = QStringLiteral("(Numero INTEGER PRIMARY KEY AUTOINCREMENT");
    for (int i = 1; i < c.Count(); ++i)
        s += QStringLiteral(", ") + c[i].Name + u' ' + c[i].SqlType + QStringLiteral(" COLLATE NOCASE");
    return s + QStringLiteral(");");
}

} // namespace

// Columns is kept by reference, so the list passed in must outlive the table (the static
// BaseColumns and CaptionColumns lists do). The clauses are built here once and do not follow
// later changes to the list.
TTable::TTable(const QString& name, const TGridColumnsList& columns)
    : Name(name),
      Columns(columns),
      SetClause(MakeSetClause(columns)),
      InsertClause(MakeInsertClause(columns)),
      CreateClause(MakeCreateClause(columns))
{
}

bool TTable::HasCaptionColumn() const
{
    return Columns.IndexOf(QStringLiteral("Caption")) >= 0;
}

// For a table "Films" with a caption this gives "BEGIN TRANSACTION;CREATE TABLE IF NOT EXISTS
// Films (...);CREATE INDEX IF NOT EXISTS xFilms_Caption ON Films (Caption);COMMIT;". IF NOT EXISTS
// makes a rerun on an existing file do nothing, but it adds no columns the stored table lacks.
QString TTable::CreateScript() const
{
    QString s = QStringLiteral("BEGIN TRANSACTION;CREATE TABLE IF NOT EXISTS ") + Name + u' ' + CreateClause;
    if (HasCaptionColumn())
        s += QStringLiteral("CREATE INDEX IF NOT EXISTS x") + Name + QStringLiteral("_Caption ON ") + Name
             + QStringLiteral(" (Caption);COMMIT;");
    else
        s += QStringLiteral("COMMIT;");
    return s;
}

bool TTable::CreateInDatabase(sqlite3* conn, QString* error)
{
    if (!conn || !TryExecScript(conn, CreateScript(), error))
        return false;
    // The connection is stored only once the script has succeeded. The store is atomic, so a
    // thread reading Db() sees either null or the whole pointer.
    m_db.store(conn);
    return true;
}

QStringList TTable::MissingColumns(sqlite3* conn) const
{
    QStringList missing;
    TStmt stmt = PrepareStmt(conn, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    if (!stmt)
        return missing;
    stmt.BindText(1, Name);
    QStringList present;
    while (StepRow(conn, stmt, "reading the columns of a table"))
        present << stmt.Text(0).toLower();
    for (int i = 0; i < Columns.Count(); ++i)
        if (!present.contains(Columns[i].Name.toLower()))
            missing << Columns[i].Name;
    return missing;
}

QString SafeOrderText(const QString& order, const TGridColumnsList& columns)
{
    QStringList parts;
    // Example: "caption desc, Numero" gives "Caption DESC, Numero", with each name spelled as in
    // the list. An empty text, an empty term such as a trailing comma, an unknown column or a
    // third word makes the whole result empty.
    for (const QString& term : order.split(u',')) {
        const QStringList words = term.simplified().split(u' ', Qt::SkipEmptyParts);
        if (words.isEmpty() || words.size() > 2)
            return QString();
        const int i = columns.IndexOf(words[0]);
        if (i < 0)
            return QString();
        QString part = columns[i].Name;
        if (words.size() == 2) {
            const QString dir = words[1].toUpper();
            if (dir != QLatin1String("ASC") && dir != QLatin1String("DESC"))
                return QString();
            part += u' ' + dir;
        }
        parts << part;
    }
    return parts.join(QStringLiteral(", "));
}

const TGridColumnsList& BaseColumns()
{
    // A function-local static is built on the first call, and C++ makes that first build safe when
    // several threads reach it at once.
    static const TGridColumnsList list = [] {
        TGridColumnsList l;
        l.Add(QStringLiteral("Numero"), QStringLiteral("int"));
        l.Add(QStringLiteral("DateCatalogue"), QStringLiteral("double"));
        l.Add(QStringLiteral("DateModify"), QStringLiteral("double"));
        l.Add(QStringLiteral("Commentaire"), QStringLiteral("text"));
        return l;
    }();
    return list;
}

const TGridColumnsList& CaptionColumns()
{
    static const TGridColumnsList list = [] {
        // Copying the base list first places Caption at index 4, where colCaption expects it.
        TGridColumnsList l(BaseColumns());
        l.Add(QStringLiteral("Caption"), QStringLiteral("text"), QStringLiteral("Libellé"));
        return l;
    }();
    return list;
}

// ---- Rows source ------------------------------------------------------------------

void TTableSource::SetQuery(sqlite3* conn, const QString& tableName, const QString& order, const QString& where)
{
    // Any open statement is released before the query it belonged to is replaced.
    Close();
    Db = conn;
    TableName = tableName;
    // where and order are pasted into the SQL as given, only prefixed; an empty text means no
    // clause.
    WhereText = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    OrderText = order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order;
}

int TTableSource::Count()
{
    // A new statement is prepared on each call; a failure returns 0, which looks the same as an
    // empty table.
    TStmt stmt = PrepareStmt(Db, QStringLiteral("SELECT COUNT(*) FROM ") + TableName + WhereText);
    if (StepRow(Db, stmt, "counting rows"))
        return stmt.Int(0);
    return 0;
}

bool TTableSource::Open(int offset, int limit)
{
    if (offset < 0)
        return false;
    // offset 100 and limit 50 give "SELECT * FROM T WHERE ... ORDER BY ... LIMIT 50 OFFSET 100".
    Stmt = PrepareStmt(Db, QStringLiteral("SELECT * FROM ") + TableName + WhereText + OrderText
                               + QStringLiteral(" LIMIT ") + QString::number(limit) + QStringLiteral(" OFFSET ")
                               + QString::number(offset));
    // Open already steps onto the first row, so the caller reads the current row before calling
    // Next; an empty page closes the statement and returns false.
    if (Stmt && Next())
        return true;
    Close();
    return false;
}

bool TTableSource::Next()
{
    return StepRow(Db, Stmt, "reading rows");
}

void TTableSource::Close()
{
    Stmt.reset();
}

int TTableSource::CurrentNumero()
{
    // Column 0 is Numero; -1 means no statement is open.
    return Stmt ? Stmt.Int(0) : -1;
}

// ---- Records ----------------------------------------------------------------------

int TBaseItem::RowColumns() const
{
    // Without a table, 4 is the number of base columns.
    return Table ? Table->Columns.Count() : 4;
}

bool TBaseItem::BindValues(TStmt& stmt)
{
    // The parameter indexes reuse the column enum because InsertClause and SetClause leave Numero
    // out, making parameter n column n.
    return stmt.BindDouble(colDateCatalogue, DateCatalogue) == SQLITE_OK
           && stmt.BindDouble(colDateModify, DateModify) == SQLITE_OK
           && stmt.BindText(colCommentaire, JoinLines(Commentaire)) == SQLITE_OK;
}

bool TBaseItem::ReadRow(const TStmt& stmt)
{
    // A row of an older layout lacks columns: reading past its end is undefined.
    if (!stmt || stmt.ColumnCount() < RowColumns())
        return false;
    Numero = stmt.Int(colNumero);
    DateCatalogue = stmt.Double(colDateCatalogue);
    DateModify = stmt.Double(colDateModify);
    Commentaire = SplitLines(stmt.Text(colCommentaire));
    return true;
}

// Only the comment text is compared; the dates are not checked.
bool TBaseItem::SameAsRow(const TStmt& stmt)
{
    if (!stmt || stmt.ColumnCount() < RowColumns())
        return false;
    return stmt.Text(colCommentaire) == JoinLines(Commentaire);
}

namespace {

// The boundary of a record operation: whatever went wrong is logged with the record
// and the caller gets false, as every catalogue operation reports failure.
template <class F>
bool Guarded(const char* operation, const TBaseItem& item, F&& run)
{
    // Both a std::exception and anything else thrown become a logged false, so no exception leaves
    // a record operation.
    try {
        return run();
    } catch (const std::exception& e) {
        qCWarning(lcCatalogue) << operation << "of record" << item.Numero << "in"
                               << (item.Table ? item.Table->Name : QString()) << "failed:" << e.what();
    } catch (...) {
        qCWarning(lcCatalogue) << operation << "of record" << item.Numero << "in"
                               << (item.Table ? item.Table->Name : QString()) << "failed";
    }
    return false;
}

bool BindFailed(sqlite3* db, const char* operation, const TBaseItem& item)
{
    qCWarning(lcCatalogue) << "binding the values of record" << item.Numero << "for" << operation
                           << "failed:" << SqlErrorText(db);
    // Always false, so a caller can return this call directly.
    return false;
}

} // namespace

bool TBaseItem::Insert()
{
    sqlite3* db = Db();
    if (!db)
        return false;
    return Guarded("insert", *this, [&] {
        // Both dates are set to now before binding; if the insert then fails, the item keeps these
        // new dates.
        DateCatalogue = NowOle();
        DateModify = DateCatalogue;
        TStmt stmt = PrepareStmt(db, QStringLiteral("INSERT INTO ") + Table->Name + u' ' + Table->InsertClause);
        if (!stmt)
            return false;
        if (!BindValues(stmt))
            return BindFailed(db, "insert", *this);
        if (!StepDone(db, stmt, "insert"))
            return false;
        // The rowid is narrowed to 32 bits to fit Numero.
        Numero = static_cast<int32_t>(SqlLastInsertId(db));
        return true;
    });
}

bool TBaseItem::Update()
{
    sqlite3* db = Db();
    if (!db)
        return false;
    return Guarded("update", *this, [&] {
        // The Numero is written into the SQL as a number rather than bound.
        const QString where = QStringLiteral(" WHERE numero=") + QString::number(Numero);
        {
            // The stored creation date replaces the one in memory, so an update never changes it;
            // if no row is found, the value in memory is kept. The inner scope ends this statement
            // before the UPDATE runs.
            TStmt stmt = PrepareStmt(db, QStringLiteral("SELECT Datecatalogue FROM ") + Table->Name + where);
            if (StepRow(db, stmt, "reading the catalogue date"))
                DateCatalogue = stmt.Double(0);
        }
        DateModify = NowOle();
        TStmt stmt = PrepareStmt(db, QStringLiteral("UPDATE ") + Table->Name + QStringLiteral(" SET")
                                         + Table->SetClause + where);
        if (!stmt)
            return false;
        if (!BindValues(stmt))
            return BindFailed(db, "update", *this);
        return StepDone(db, stmt, "update");
    });
}

void TBaseItem::Delete()
{
    // Without a table Db() is null, so nothing is prepared and nothing is logged; a Numero that
    // matches no row still ends in SQLITE_DONE.
    TStmt stmt = PrepareStmt(Db(), QStringLiteral("DELETE FROM ") + (Table ? Table->Name : QString())
                                       + QStringLiteral(" WHERE numero= ") + QString::number(Numero));
    StepDone(Db(), stmt, "delete");
}

void TBaseItem::Clear()
{
    Numero = 0;
    DateCatalogue = 0;
    DateModify = 0;
    Commentaire.clear();
}

QString TBaseItem::GetText() const
{
    return QString::number(Numero);
}

bool TBaseItem::LoadByNumero()
{
    return Guarded("load", *this, [&] {
        // Without a table or connection the prepare gives an empty statement and the load returns
        // false.
        TStmt stmt = PrepareStmt(Db(), QStringLiteral("SELECT * FROM ") + (Table ? Table->Name : QString())
                                           + QStringLiteral(" WHERE numero= ") + QString::number(Numero));
        return StepRow(Db(), stmt, "loading a record") && ReadRow(stmt);
    });
}

bool TBaseItem::ReadFromSource(TTableSource& source)
{
    // Reads the row the source is positioned on; it does not step the source.
    return Guarded("read", *this, [&] { return ReadRow(source.Stmt); });
}

bool TBaseCaption::BindValues(TStmt& stmt)
{
    // Caption is bound as parameter 4, the last column of the caption layout.
    return TBaseItem::BindValues(stmt) && stmt.BindText(colCaption, Caption) == SQLITE_OK;
}

bool TBaseCaption::ReadRow(const TStmt& stmt)
{
    if (!TBaseItem::ReadRow(stmt))
        return false;
    Caption = stmt.Text(colCaption);
    return true;
}

bool TBaseCaption::SameAsRow(const TStmt& stmt)
{
    return TBaseItem::SameAsRow(stmt) && stmt.Text(colCaption) == Caption;
}

void TBaseCaption::Clear()
{
    TBaseItem::Clear();
    Caption.clear();
}

bool TBaseCaption::FindByCaption()
{
    sqlite3* db = Db();
    if (!db)
        return false;
    const bool found = Guarded("lookup by caption", *this, [&] {
        // The column's own (NOCASE) comparison lets the Caption index narrow the rows;
        // the binary one keeps only the exact path.
        TStmt stmt = PrepareStmt(db, QStringLiteral("SELECT numero FROM ") + Table->Name
                                         + QStringLiteral(" WHERE Caption = ?1 AND Caption = ?1 COLLATE BINARY"));
        if (!stmt || stmt.BindText(1, Caption) != SQLITE_OK)
            return false;
        const int rc = stmt.Step();
        if (rc == SQLITE_ROW) {
            // Numero is overwritten only when a row matches, and the first matching row wins.
            Numero = stmt.Int(0);
            return true;
        }
        if (rc != SQLITE_DONE)
            qCWarning(lcCatalogue) << "lookup of" << Caption << "failed:" << SqlErrorText(db);
        return false;
    });
    // found reflects the lookup alone; the result of the load is not consulted.
    if (found)
        LoadByNumero();
    return found;
}
