// The catalogue's rollback journal gathers its writes: a transaction far larger than
// what is gathered at once still rolls back, commits, and survives a process that
// dies in the middle of it after the database file was already changed.
#include "catalogue/uBase.h"
#include "catalogue/uJournalVfs.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <cstdlib>

namespace {

const char* const kChildDb = "CINELUNE_JOURNAL_CHILD_DB";
constexpr int kRows = 600;  // about 2.4 MB of rows: many times the gathered bytes

QString Filler(int row, char c)
{
    return QString(1000, QChar(c)) + QString::number(row);
}

void Exec(sqlite3* db, const char* sql)
{
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(db, sql, nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
}

void Fill(sqlite3* db)
{
    Exec(db, "CREATE TABLE t (id INTEGER PRIMARY KEY, body TEXT)");
    Exec(db, "BEGIN");
    TStmt insert = PrepareStmt(db, "INSERT INTO t (id, body) VALUES (?, ?)");
    ASSERT_TRUE(insert);
    for (int i = 0; i < kRows; ++i) {
        sqlite3_bind_int(insert.get(), 1, i);
        BindText(insert.get(), 2, Filler(i, 'a'));
        ASSERT_EQ(sqlite3_step(insert.get()), SQLITE_DONE);
        sqlite3_reset(insert.get());
    }
    insert.reset();
    Exec(db, "COMMIT");
}

// Rows whose body is the filler of letter c; -1 when the file cannot be read.
int RowsOf(sqlite3* db, char c)
{
    TStmt s = PrepareStmt(db, "SELECT id, body FROM t");
    if (!s)
        return -1;
    int n = 0;
    while (sqlite3_step(s.get()) == SQLITE_ROW)
        n += ColumnText(s.get(), 1) == Filler(sqlite3_column_int(s.get(), 0), c);
    return n;
}

QString Integrity(sqlite3* db)
{
    TStmt s = PrepareStmt(db, "PRAGMA integrity_check");
    return s && sqlite3_step(s.get()) == SQLITE_ROW ? ColumnText(s.get(), 0) : QString();
}

void UpdateAll(sqlite3* db, char c)
{
    TStmt update = PrepareStmt(db, "UPDATE t SET body=? WHERE id=?");
    ASSERT_TRUE(update);
    for (int i = 0; i < kRows; ++i) {
        BindText(update.get(), 1, Filler(i, c));
        sqlite3_bind_int(update.get(), 2, i);
        ASSERT_EQ(sqlite3_step(update.get()), SQLITE_DONE);
        sqlite3_reset(update.get());
    }
}

} // namespace

TEST(CatalogueJournal, LargeTransactionsRollBackAndCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("j.db3");
    TDbConnection db = OpenDatabase(path);
    ASSERT_TRUE(db);
    Fill(db.get());

    Exec(db.get(), "BEGIN");
    UpdateAll(db.get(), 'b');
    EXPECT_EQ(RowsOf(db.get(), 'b'), kRows);
    Exec(db.get(), "ROLLBACK");
    EXPECT_EQ(RowsOf(db.get(), 'a'), kRows);

    Exec(db.get(), "BEGIN");
    UpdateAll(db.get(), 'c');
    Exec(db.get(), "COMMIT");
    CloseDatabase(db);
    EXPECT_FALSE(QFile::exists(path + "-journal"));

    db = OpenDatabase(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(RowsOf(db.get(), 'c'), kRows);
    EXPECT_EQ(Integrity(db.get()), "ok");
}

namespace {

// A file layer over the catalogue's that lets the first write into the database file
// through, then ends the process: the worst moment for the journal.
const sqlite3_io_methods* g_catalogueMethods = nullptr;
sqlite3_io_methods g_dyingMethods;
sqlite3_vfs g_dyingVfs;

int DieAfterWrite(sqlite3_file* f, const void* data, int amount, sqlite3_int64 offset)
{
    g_catalogueMethods->xWrite(f, data, amount, offset);
    std::_Exit(3);
}

int OpenDying(sqlite3_vfs*, sqlite3_filename name, sqlite3_file* f, int flags, int* out)
{
    sqlite3_vfs* catalogue = sqlite3_vfs_find(JournalVfsName());
    const int rc = catalogue->xOpen(catalogue, name, f, flags, out);
    if (rc == SQLITE_OK && (flags & SQLITE_OPEN_MAIN_DB) && f->pMethods) {
        g_catalogueMethods = f->pMethods;
        g_dyingMethods = *f->pMethods;
        g_dyingMethods.xWrite = DieAfterWrite;
        f->pMethods = &g_dyingMethods;
    }
    return rc;
}

} // namespace

// The child: changes every row with a page cache so small that SQLite must write
// changed pages into the database file before the end, and dies at the first one.
TEST(CatalogueJournalChild, DiesInTheMiddleOfATransaction)
{
    if (qEnvironmentVariableIsEmpty(kChildDb))
        GTEST_SKIP() << "runs only as the child of DeathInATransaction";
    ASSERT_TRUE(JournalVfsName());
    g_dyingVfs = *sqlite3_vfs_find(JournalVfsName());
    g_dyingVfs.zName = "dying";
    g_dyingVfs.xOpen = OpenDying;
    ASSERT_EQ(sqlite3_vfs_register(&g_dyingVfs, 0), SQLITE_OK);
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(qEnvironmentVariable(kChildDb).toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, "dying"),
              SQLITE_OK);
    TDbConnection db(raw);
    Exec(db.get(), "PRAGMA cache_size=8");
    Exec(db.get(), "BEGIN");
    UpdateAll(db.get(), 'z');
}

TEST(CatalogueJournal, DeathInATransactionLeavesTheLastCommit)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("j.db3");
    {
        TDbConnection db = OpenDatabase(path);
        ASSERT_TRUE(db);
        Fill(db.get());
    }
    const QByteArray before = [&] {
        QFile f(path);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildDb, path);
    child.setProcessEnvironment(env);
    child.setStandardOutputFile(QProcess::nullDevice());
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CatalogueJournalChild.*"});
    ASSERT_TRUE(child.waitForFinished(120000));
    ASSERT_EQ(child.exitCode(), 3) << "the child should die at its first write into the database\n"
                                   << child.readAllStandardError().toStdString();

    // The child died just after changing the file: the journal is what brings it back.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_NE(f.readAll(), before) << "the child never wrote into the database file";
    ASSERT_TRUE(QFile::exists(path + "-journal"));

    TDbConnection db = OpenDatabase(path);
    ASSERT_TRUE(db);
    EXPECT_EQ(RowsOf(db.get(), 'a'), kRows);
    EXPECT_EQ(Integrity(db.get()), "ok");
}
