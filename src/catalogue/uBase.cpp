#include "uBase.h"
#include "uCatalogueLog.h"
#include "uJournalVfs.h"

#include <QCollator>
#include <QLocale>
#include <string>
#include <sqlite3.h>

// ---- Connection and statements -------------------------------------------------

namespace {

const void* Utf16(const QString& s)
{
    static const char16_t kEmpty[1] = {0};
    return s.isEmpty() ? static_cast<const void*>(kEmpty) : static_cast<const void*>(s.utf16());
}

QString FromUtf16(const void* p, int bytes)
{
    if (!p || bytes <= 0)
        return QString();
    return QString(static_cast<const QChar*>(p), bytes / 2);
}

// Locale-aware comparison ignoring case (accented capitals included). One collator per
// thread: the connection is shared by the main thread and the listing worker.
int NoWideCaseCompare(void*, int n1, const void* s1, int n2, const void* s2)
{
    thread_local QCollator collator = [] {
        QCollator c(QLocale::system());
        c.setCaseSensitivity(Qt::CaseInsensitive);
        return c;
    }();
    const QString a = FromUtf16(s1, n1);
    const QString b = FromUtf16(s2, n2);
    const int r = collator.compare(a, b);
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

void WideUpper(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    if (argc < 1 || sqlite3_value_type(argv[0]) == SQLITE_NULL) {
        sqlite3_result_text16(ctx, u"", 0, SQLITE_STATIC);
        return;
    }
    const void* p = sqlite3_value_text16(argv[0]);
    const QString up = FromUtf16(p, sqlite3_value_bytes16(argv[0])).toUpper();
    sqlite3_result_text16(ctx, Utf16(up), static_cast<int>(up.size() * 2), SQLITE_TRANSIENT);
}

} // namespace

TDbConnection OpenDatabase(const QString& path)
{
    if (path.isEmpty())
        return {};
    sqlite3* raw = nullptr;
    // FULLMUTEX: serialized mode whatever the library's default, since the listing
    // worker and the main thread share the connection.
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &raw,
                                   SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX, JournalVfsName());
    TDbConnection conn(raw);
    if (rc != SQLITE_OK) {
        qCWarning(lcCatalogue) << "cannot open the catalogue" << path << ":" << SqlErrorText(raw);
        return {};
    }
    // A new file stores its texts as UTF-16, like the statements and bindings; an
    // existing file keeps its encoding (the pragma is then ignored).
    sqlite3_exec(raw, "PRAGMA encoding = 'UTF-16le'", nullptr, nullptr, nullptr);
    // Pages are read through a memory map instead of one read call each; a listing
    // visits every row of the list.
    sqlite3_exec(raw, "PRAGMA mmap_size = 268435456", nullptr, nullptr, nullptr);
    // Room for the pages one listing transaction changes (32 MB): with the default
    // 2 MB, relisting a few thousand records spills changed pages into the files
    // before the commit.
    sqlite3_exec(raw, "PRAGMA cache_size = -32768", nullptr, nullptr, nullptr);
    if (sqlite3_create_collation(raw, "NOWIDECASE", SQLITE_UTF16LE, nullptr, &NoWideCaseCompare) != SQLITE_OK) {
        qCWarning(lcCatalogue) << "catalogue" << path << ": cannot register NOWIDECASE:" << SqlErrorText(raw);
        return {};
    }
    return conn;
}

bool CloseDatabase(TDbConnection& conn)
{
    if (!conn)
        return true;
    sqlite3* raw = conn.release();
    const bool ok = sqlite3_close(raw) == SQLITE_OK;
    if (!ok) {
        qCWarning(lcCatalogue) << "closing the catalogue:" << SqlErrorText(raw);
        sqlite3_close_v2(raw);  // statements still open: closes once they are finalized
    }
    return ok;
}

bool RegisterWideUpper(sqlite3* db)
{
    if (!db)
        return false;
    if (sqlite3_create_function16(db, u"wideupper", 1, SQLITE_UTF16 | SQLITE_DETERMINISTIC, nullptr, &WideUpper,
                                  nullptr, nullptr)
        != SQLITE_OK) {
        qCWarning(lcCatalogue) << "cannot register wideupper:" << SqlErrorText(db);
        return false;
    }
    return true;
}

void ExecScript(sqlite3* db, const QString& script)
{
    if (!db)
        throw ESQLiteError("no database connection");
    const bool wasAutocommit = sqlite3_get_autocommit(db) != 0;
    const QString text = script;  // keeps the tail pointers valid
    const void* tail = text.utf16();
    const void* end = text.utf16() + text.size();
    while (tail && tail < end) {
        sqlite3_stmt* raw = nullptr;
        const void* next = nullptr;
        const int bytes = static_cast<int>(static_cast<const char*>(end) - static_cast<const char*>(tail));
        int rc = sqlite3_prepare16_v2(db, tail, bytes, &raw, &next);
        TStmt stmt(raw);
        if (rc == SQLITE_OK && stmt) {
            do
                rc = sqlite3_step(stmt.get());
            while (rc == SQLITE_ROW);
        }
        if (rc != SQLITE_OK && rc != SQLITE_ROW && rc != SQLITE_DONE) {
            const std::string message = SqlErrorText(db).toStdString();
            stmt.reset();
            if (wasAutocommit && !sqlite3_get_autocommit(db))
                sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
            throw ESQLiteError(message);
        }
        if (next == tail)
            break;
        tail = next;
    }
}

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

bool StepRow(sqlite3* db, sqlite3_stmt* stmt, const char* what)
{
    if (!stmt)
        return false;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_ROW)
        return true;
    if (rc != SQLITE_DONE)
        qCWarning(lcCatalogue) << what << "failed:" << SqlErrorText(db);
    return false;
}

bool StepDone(sqlite3* db, sqlite3_stmt* stmt, const char* what)
{
    if (!stmt)
        return false;
    const int rc = sqlite3_step(stmt);
    if (rc == SQLITE_DONE)
        return true;
    if (rc != SQLITE_ROW)
        qCWarning(lcCatalogue) << what << "failed:" << SqlErrorText(db);
    return false;
}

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
        qsizetype cr = text.indexOf(u'\r', start);
        while (cr >= 0 && (cr + 1 >= text.size() || text.at(cr + 1) != u'\n'))
            cr = text.indexOf(u'\r', cr + 1);
        if (cr < 0) {
            lines << text.mid(start);
            return lines;
        }
        lines << text.mid(start, cr - start);
        start = cr + 2;
    }
}

// ---- Columns and tables ---------------------------------------------------------

void TGridColumnsList::Add(const QString& name, const QString& sqlType, const QString& title)
{
    m_columns.push_back({name, title.isEmpty() ? name : title, sqlType});
}

int TGridColumnsList::IndexOf(const QString& name) const
{
    for (int i = 0; i < Count(); ++i)
        if (m_columns[static_cast<size_t>(i)].Name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

namespace {

QString MakeSetClause(const TGridColumnsList& c)
{
    QString s;
    for (int i = 1; i < c.Count(); ++i)
        s += (i == 1 ? QStringLiteral(" ") : QStringLiteral(", ")) + c[i].Name + QStringLiteral("=?");
    return s;
}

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

QString MakeCreateClause(const TGridColumnsList& c)
{
    QString s = QStringLiteral("(Numero INTEGER PRIMARY KEY AUTOINCREMENT");
    for (int i = 1; i < c.Count(); ++i)
        s += QStringLiteral(", ") + c[i].Name + u' ' + c[i].SqlType + QStringLiteral(" COLLATE NOCASE");
    return s + QStringLiteral(");");
}

} // namespace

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
    m_db.store(conn);
    return true;
}

QStringList TTable::MissingColumns(sqlite3* conn) const
{
    QStringList missing;
    TStmt stmt = PrepareStmt(conn, QStringLiteral("SELECT name FROM pragma_table_info(?)"));
    if (!stmt)
        return missing;
    BindText(stmt.get(), 1, Name);
    QStringList present;
    while (StepRow(conn, stmt.get(), "reading the columns of a table"))
        present << ColumnText(stmt.get(), 0).toLower();
    for (int i = 0; i < Columns.Count(); ++i)
        if (!present.contains(Columns[i].Name.toLower()))
            missing << Columns[i].Name;
    return missing;
}

QString SafeOrderText(const QString& order, const TGridColumnsList& columns)
{
    QStringList parts;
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
        TGridColumnsList l(BaseColumns());
        l.Add(QStringLiteral("Caption"), QStringLiteral("text"), QStringLiteral("Libellé"));
        return l;
    }();
    return list;
}

// ---- Rows source ------------------------------------------------------------------

void TTableSource::SetQuery(sqlite3* conn, const QString& tableName, const QString& order, const QString& where)
{
    Close();
    Db = conn;
    TableName = tableName;
    WhereText = where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where;
    OrderText = order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order;
}

int TTableSource::Count()
{
    TStmt stmt = PrepareStmt(Db, QStringLiteral("SELECT COUNT(*) FROM ") + TableName + WhereText);
    if (StepRow(Db, stmt.get(), "counting rows"))
        return sqlite3_column_int(stmt.get(), 0);
    return 0;
}

bool TTableSource::Open(int offset, int limit)
{
    if (offset < 0)
        return false;
    Stmt = PrepareStmt(Db, QStringLiteral("SELECT * FROM ") + TableName + WhereText + OrderText
                               + QStringLiteral(" LIMIT ") + QString::number(limit) + QStringLiteral(" OFFSET ")
                               + QString::number(offset));
    if (Stmt && Next())
        return true;
    Close();
    return false;
}

bool TTableSource::Next()
{
    return StepRow(Db, Stmt.get(), "reading rows");
}

void TTableSource::Close()
{
    Stmt.reset();
}

int TTableSource::CurrentNumero()
{
    return Stmt ? sqlite3_column_int(Stmt.get(), 0) : -1;
}

// ---- Records ----------------------------------------------------------------------

int TBaseItem::RowColumns() const
{
    return Table ? Table->Columns.Count() : 4;
}

bool TBaseItem::BindValues(sqlite3_stmt* stmt)
{
    return sqlite3_bind_double(stmt, colDateCatalogue, DateCatalogue) == SQLITE_OK
           && sqlite3_bind_double(stmt, colDateModify, DateModify) == SQLITE_OK
           && BindText(stmt, colCommentaire, JoinLines(Commentaire)) == SQLITE_OK;
}

bool TBaseItem::ReadRow(sqlite3_stmt* stmt)
{
    // A row of an older layout lacks columns: reading past its end is undefined.
    if (!stmt || sqlite3_column_count(stmt) < RowColumns())
        return false;
    Numero = sqlite3_column_int(stmt, colNumero);
    DateCatalogue = sqlite3_column_double(stmt, colDateCatalogue);
    DateModify = sqlite3_column_double(stmt, colDateModify);
    Commentaire = SplitLines(ColumnText(stmt, colCommentaire));
    return true;
}

bool TBaseItem::SameAsRow(sqlite3_stmt* stmt)
{
    if (!stmt || sqlite3_column_count(stmt) < RowColumns())
        return false;
    return ColumnText(stmt, colCommentaire) == JoinLines(Commentaire);
}

namespace {

// The boundary of a record operation: whatever went wrong is logged with the record
// and the caller gets false, as every catalogue operation reports failure.
template <class F>
bool Guarded(const char* operation, const TBaseItem& item, F&& run)
{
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
    return false;
}

} // namespace

bool TBaseItem::Insert()
{
    sqlite3* db = Db();
    if (!db)
        return false;
    return Guarded("insert", *this, [&] {
        DateCatalogue = NowOle();
        DateModify = DateCatalogue;
        TStmt stmt = PrepareStmt(db, QStringLiteral("INSERT INTO ") + Table->Name + u' ' + Table->InsertClause);
        if (!stmt)
            return false;
        if (!BindValues(stmt.get()))
            return BindFailed(db, "insert", *this);
        if (!StepDone(db, stmt.get(), "insert"))
            return false;
        Numero = static_cast<int32_t>(sqlite3_last_insert_rowid(db));
        return true;
    });
}

bool TBaseItem::Update()
{
    sqlite3* db = Db();
    if (!db)
        return false;
    return Guarded("update", *this, [&] {
        const QString where = QStringLiteral(" WHERE numero=") + QString::number(Numero);
        {
            TStmt stmt = PrepareStmt(db, QStringLiteral("SELECT Datecatalogue FROM ") + Table->Name + where);
            if (StepRow(db, stmt.get(), "reading the catalogue date"))
                DateCatalogue = sqlite3_column_double(stmt.get(), 0);
        }
        DateModify = NowOle();
        TStmt stmt = PrepareStmt(db, QStringLiteral("UPDATE ") + Table->Name + QStringLiteral(" SET")
                                         + Table->SetClause + where);
        if (!stmt)
            return false;
        if (!BindValues(stmt.get()))
            return BindFailed(db, "update", *this);
        return StepDone(db, stmt.get(), "update");
    });
}

void TBaseItem::Delete()
{
    TStmt stmt = PrepareStmt(Db(), QStringLiteral("DELETE FROM ") + (Table ? Table->Name : QString())
                                       + QStringLiteral(" WHERE numero= ") + QString::number(Numero));
    StepDone(Db(), stmt.get(), "delete");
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
        TStmt stmt = PrepareStmt(Db(), QStringLiteral("SELECT * FROM ") + (Table ? Table->Name : QString())
                                           + QStringLiteral(" WHERE numero= ") + QString::number(Numero));
        return StepRow(Db(), stmt.get(), "loading a record") && ReadRow(stmt.get());
    });
}

bool TBaseItem::ReadFromSource(TTableSource& source)
{
    return Guarded("read", *this, [&] { return ReadRow(source.Stmt.get()); });
}

bool TBaseCaption::BindValues(sqlite3_stmt* stmt)
{
    return TBaseItem::BindValues(stmt) && BindText(stmt, colCaption, Caption) == SQLITE_OK;
}

bool TBaseCaption::ReadRow(sqlite3_stmt* stmt)
{
    if (!TBaseItem::ReadRow(stmt))
        return false;
    Caption = ColumnText(stmt, colCaption);
    return true;
}

bool TBaseCaption::SameAsRow(sqlite3_stmt* stmt)
{
    return TBaseItem::SameAsRow(stmt) && ColumnText(stmt, colCaption) == Caption;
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
        if (!stmt || BindText(stmt.get(), 1, Caption) != SQLITE_OK)
            return false;
        const int rc = sqlite3_step(stmt.get());
        if (rc == SQLITE_ROW) {
            Numero = sqlite3_column_int(stmt.get(), 0);
            return true;
        }
        if (rc != SQLITE_DONE)
            qCWarning(lcCatalogue) << "lookup of" << Caption << "failed:" << SqlErrorText(db);
        return false;
    });
    if (found)
        LoadByNumero();
    return found;
}
