// Table model over real SQLite files in temporary folders.
#include "catalogue/uSNFichiers.h"
#include "catalogue/uSRFichiers.h"
#include "catalogue/uVideoFichiers.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <thread>

namespace {

// The layout of "VideoFichiers", written out independently of the code that builds it.
const char* const kVideoLayout[][2] = {
    {"Numero", "int"},        {"DateCatalogue", "double"}, {"DateModify", "double"},   {"Commentaire", "text"},
    {"Caption", "text"},      {"ListName", "text"},        {"Extension", "text"},      {"Folder", "text"},
    {"HSize", "int"},         {"LSize", "int"},            {"FileCreationDate", "double"}, {"FileModifyDate", "double"},
    {"Attribute", "int"},     {"Listed", "int"},           {"SerialNo", "int"},        {"HasVideo", "int"},
    {"HasAudio", "int"},      {"HasScn", "int"},           {"HasSrt", "int"},          {"Width", "int"},
    {"Height", "int"},        {"Fps", "double"},           {"Duration", "int"},        {"AspectRatioX", "int"},
    {"AspectratioY", "int"},  {"AudioFrequency", "int"},   {"Rotation", "int"},        {"AudioBits", "int"},
    {"AudioCompression", "text"}, {"VideoCompression", "text"}, {"AudioChannels", "int"}, {"Tome", "text"},
    {"Chapitre", "text"},     {"Sequence", "text"},        {"Description", "text"},    {"Exif", "text"},
};

// Builds the expected CREATE TABLE text from kVideoLayout alone: Numero goes in the fixed prefix
// as the key, and every other entry adds ", name type COLLATE NOCASE". For example, the second
// entry gives ", DateCatalogue double COLLATE NOCASE". The loop starts at 1 because entry 0 is
// already in the prefix; starting at 0 would list Numero twice.
QString ExpectedCreateTable()
{
    QString s = "CREATE TABLE VideoFichiers (Numero INTEGER PRIMARY KEY AUTOINCREMENT";
    for (size_t i = 1; i < std::size(kVideoLayout); ++i)
        s += QString(", %1 %2 COLLATE NOCASE").arg(kVideoLayout[i][0], kVideoLayout[i][1]);
    return s + ")";
}

// Each test gets a fresh temporary folder and a catalogue opened on it. Record methods such as
// Insert and FindByCaption take no connection, so they reach this database through
// VideoFichiersTable().
class Catalogue : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The sub/folder part does not exist yet in the fresh folder, so a successful open here
        // shows that OpenCatalogue makes the missing folders itself.
        path = dir.filePath("sub/folder/Cinelune.db3");
        QString error;
        ASSERT_TRUE(OpenCatalogue(conn, path, &error)) << error.toStdString();
    }
    void TearDown() override
    {
        // The table is shared by every test, so its link to the connection is dropped before the
        // connection closes. Without this, the next test would start with a table still pointing
        // at a closed database.
        VideoFichiersTable().Detach();
        CloseDatabase(conn);
    }

    // Returns the first column of the first row as an integer. It gives -1 when the statement does
    // not prepare or yields no row, so a query that really returns -1 cannot be told apart from a
    // failure.
    int64_t Scalar(const QString& sql)
    {
        TStmt s = PrepareStmt(conn.get(), sql);
        return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int64(s.get(), 0) : -1;
    }
    QString ScalarText(const QString& sql)
    {
        TStmt s = PrepareStmt(conn.get(), sql);
        return s && sqlite3_step(s.get()) == SQLITE_ROW ? ColumnText(s.get(), 0) : QString("<none>");
    }
    // ListName is the text after the last '/'; "/v/a.mp4" gives "a.mp4", and a caption with no
    // slash is kept whole because lastIndexOf returns -1. Listed is set so that sources filtered
    // on "Listed=1" see the row. Returns the number that Insert assigned.
    int AddVideo(const QString& caption)
    {
        TVideoFichier v;
        v.Caption = caption;
        v.ListName = caption.mid(caption.lastIndexOf('/') + 1);
        v.Listed = true;
        EXPECT_TRUE(v.Insert());
        return v.Numero;
    }

    QTemporaryDir dir;
    QString path;
    TDbConnection conn;
};

// Fills almost every field with values that are easy to mangle in a round trip: accents, double
// quotes, an em dash, an empty middle comment line, negative numbers, a long fraction and an
// emoji. DateCatalogue and DateModify are left out because Insert sets them.
TVideoFichier FullRecord()
{
    TVideoFichier v;
    v.Commentaire = QStringList{"première ligne", "", "dernière — ligne"};
    v.Caption = "/media/moi/Vidéos/été 2023/Plage \"n°1\".mp4";
    v.ListName = "Plage \"n°1\".mp4";
    v.Extension = ".mp4";
    v.Folder = "/media/moi/Vidéos/été 2023/";
    v.HSize = 1;
    // With HSize 1, the low word -5 is read by Size() as the unsigned 32-bit 0xFFFFFFFB, which is
    // 4294967291, giving 2^32 + 4294967291 in total.
    v.LSize = -5;
    v.FileCreationDate = 45123.123456789;
    v.FileModifyDate = 45124.987654321;
    // An octal literal; it is stored and read back like any other int column.
    v.Attribute = 0100644;
    v.Listed = true;
    v.SerialNo = -123456789;
    v.HasVideo = true;
    v.HasScn = true;
    v.Width = 1920;
    v.Height = 1080;
    v.Fps = 29.97002997;
    v.Duration = 83000;
    v.AspectRatioX = 16;
    v.AspectratioY = 9;
    v.AudioFrequency = 48000;
    v.Rotation = 90;
    v.AudioBits = 16;
    v.AudioCompression = "mp4a";
    v.VideoCompression = "avc1";
    v.AudioChannels = 2;
    v.Tome = "Année 2023";
    v.Chapitre = "Juillet";
    v.Sequence = "Vendredi 14 Juillet 2023";
    v.Exif = QStringList{"ExifTool Version Number         : 12.57", "Image Width                     : 1920", "Ünïcødé ✓ : 😀"};
    return v;
}

} // namespace

// A table whose only column is the key gets empty SET and INSERT clauses, because the key column
// never appears in them.
TEST(TableModel, GeneratedClauses)
{
    TGridColumnsList keyOnly;
    keyOnly.Add("Numero", "int");
    TTable bare("T", keyOnly);
    EXPECT_EQ(bare.SetClause, "");
    EXPECT_EQ(bare.InsertClause, "");
    EXPECT_EQ(bare.CreateClause, "(Numero INTEGER PRIMARY KEY AUTOINCREMENT);");
    EXPECT_FALSE(bare.HasCaptionColumn());
    EXPECT_EQ(bare.CreateScript(), "BEGIN TRANSACTION;CREATE TABLE IF NOT EXISTS T (Numero INTEGER PRIMARY KEY AUTOINCREMENT);COMMIT;");

    TTable small("S", CaptionColumns());
    // The clauses list every non-key column in layout order and start with a space, so they can
    // follow "UPDATE T SET" or "INSERT INTO T" directly.
    EXPECT_EQ(small.SetClause, " DateCatalogue=?, DateModify=?, Commentaire=?, Caption=?");
    EXPECT_EQ(small.InsertClause, " (DateCatalogue, DateModify, Commentaire, Caption) VALUES (?, ?, ?, ?)");
    EXPECT_TRUE(small.HasCaptionColumn());

    const TGridColumnsList& video = VideoColumns();
    // The column list is checked against the layout written out above, position by position, so
    // any reordering of VideoColumns shows up.
    ASSERT_EQ(video.Count(), 36);
    for (int i = 0; i < video.Count(); ++i) {
        EXPECT_EQ(video[i].Name, kVideoLayout[i][0]) << i;
        EXPECT_EQ(video[i].SqlType, kVideoLayout[i][1]) << i;
    }
    EXPECT_EQ(video[colCaption].Title, "Libellé");
    // The title is spelled AspectRatioY while the column name stays AspectratioY.
    EXPECT_EQ(video[colAspectratioY].Title, "AspectRatioY");
    EXPECT_EQ(SerialColumns().Count(), 15);
    EXPECT_EQ(FileColumns().Count(), 14);
    EXPECT_EQ(SRFichiersTable().Name, "SRFichiers");
    EXPECT_EQ(SNFichiersTable().Name, "SNFichiers");
}

TEST_F(Catalogue, FileOpensInTheSqliteShellWithTheSpecifiedSchema)
{
    // A missing shell makes the test fail instead of being skipped.
    if (QStandardPaths::findExecutable("sqlite3").isEmpty())
        FAIL() << "no sqlite3 shell";
    AddVideo("/v/a.mp4");
    QProcess p;
    p.start("sqlite3", {path, ".schema VideoFichiers"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString schema = QString::fromUtf8(p.readAllStandardOutput());
    // The schema text must match exactly, including column order, types and the NOCASE collation
    // on every non-key column.
    EXPECT_TRUE(schema.contains(ExpectedCreateTable() + ";")) << schema.toStdString();
    EXPECT_TRUE(schema.contains("CREATE INDEX xVideoFichiers_Caption ON VideoFichiers (Caption);")) << schema.toStdString();
    p.start("sqlite3", {path, "SELECT Caption, Listed FROM VideoFichiers"});
    ASSERT_TRUE(p.waitForFinished(30000));
    EXPECT_EQ(QString::fromUtf8(p.readAllStandardOutput()).trimmed(), "/v/a.mp4|1");
    // Text is stored as UTF-16 little endian.
    EXPECT_EQ(ScalarText("PRAGMA encoding"), "UTF-16le");
}

TEST_F(Catalogue, RecordsReadBackIdentical)
{
    TVideoFichier v = FullRecord();
    ASSERT_TRUE(v.Insert());
    EXPECT_GT(v.Numero, 0);
    // Insert gives both dates the same value.
    EXPECT_EQ(v.DateModify, v.DateCatalogue);

    TVideoFichier back;
    back.Numero = v.Numero;
    ASSERT_TRUE(back.LoadByNumero());
    TStmt row = PrepareStmt(conn.get(), QString("SELECT * FROM VideoFichiers WHERE numero=%1").arg(v.Numero));
    ASSERT_EQ(sqlite3_step(row.get()), SQLITE_ROW);
    // SameAsRow compares every field with a SELECT * row, so it must hold both for the record
    // written and for the one read back.
    EXPECT_TRUE(v.SameAsRow(row));
    EXPECT_TRUE(back.SameAsRow(row));
    EXPECT_EQ(back.Commentaire, v.Commentaire);
    EXPECT_EQ(back.Exif, v.Exif);
    EXPECT_EQ(back.Caption, v.Caption);
    EXPECT_EQ(back.Fps, v.Fps);
    EXPECT_EQ(back.LSize, -5);
    // The size is rebuilt from HSize 1 and LSize -5, as traced in FullRecord.
    EXPECT_EQ(back.Size(), (int64_t(1) << 32) + 0xFFFFFFFBLL);

    // One changed field is seen by the comparison.
    back.Rotation = 180;
    EXPECT_FALSE(back.SameAsRow(row));

    // Empty texts are stored as '' and never as NULL.
    TVideoFichier empty;
    empty.Caption = "/x.mp4";
    ASSERT_TRUE(empty.Insert());
    // Tome IS NOT NULL is checked apart from Tome='' so that a NULL, which matches neither, cannot
    // pass.
    EXPECT_EQ(Scalar(QString("SELECT count(*) FROM VideoFichiers WHERE numero=%1 AND Tome='' AND Exif='' "
                             "AND Commentaire='' AND Tome IS NOT NULL").arg(empty.Numero)), 1);
}

TEST_F(Catalogue, UpdateKeepsTheStoredDateCatalogue)
{
    TVideoFichier v = FullRecord();
    ASSERT_TRUE(v.Insert());
    const double stored = v.DateCatalogue;
    v.DateCatalogue = 0;
    v.DateModify = 0;
    v.Width = 640;
    // The cleared DateCatalogue in memory does not reach the file: Update puts the stored value
    // back and gives DateModify a fresh time at or after it.
    ASSERT_TRUE(v.Update());
    EXPECT_EQ(v.DateCatalogue, stored);
    EXPECT_GE(v.DateModify, stored);
    TVideoFichier back;
    back.Numero = v.Numero;
    ASSERT_TRUE(back.LoadByNumero());
    EXPECT_EQ(back.DateCatalogue, stored);
    EXPECT_EQ(back.DateModify, v.DateModify);
    EXPECT_EQ(back.Width, 640);

    // Once deleted, the number no longer loads.
    back.Delete();
    TVideoFichier gone;
    gone.Numero = v.Numero;
    EXPECT_FALSE(gone.LoadByNumero());
}

TEST_F(Catalogue, FindByCaptionComparesPathsExactlyThroughTheIndex)
{
    const int lower = AddVideo("/v/clip.mp4");
    const int upper = AddVideo("/v/CLIP.mp4");
    AddVideo("/v/été.mp4");
    EXPECT_NE(lower, upper);

    // Only exact byte-for-byte captions are found. A difference in case, an added leading or
    // trailing space, or accented capitals finds nothing, even though the column collates NOCASE.
    struct Case { const char* caption; int expected; } cases[] = {
        {"/v/clip.mp4", lower}, {"/v/CLIP.mp4", upper}, {"/v/Clip.mp4", 0},
        {" /v/clip.mp4", 0},    {"/v/clip.mp4 ", 0},    {"/v/ÉTÉ.mp4", 0},
    };
    for (const Case& c : cases) {
        TVideoFichier f;
        f.Caption = QString::fromUtf8(c.caption);
        EXPECT_EQ(f.FindByCaption(), c.expected != 0) << c.caption;
        if (c.expected) {
            EXPECT_EQ(f.Numero, c.expected);
            EXPECT_EQ(f.Caption, QString::fromUtf8(c.caption));  // loaded row
            EXPECT_TRUE(f.Listed);
        }
    }

    // The same comparison as FindByCaption's search: the plain "=" can use the NOCASE index, and
    // the BINARY repeat keeps the match exact. Column 3 of each plan row is its detail text, which
    // must name the index.
    TStmt plan = PrepareStmt(conn.get(), "EXPLAIN QUERY PLAN SELECT numero FROM VideoFichiers WHERE Caption = ?1 "
                                         "AND Caption = ?1 COLLATE BINARY");
    QString detail;
    while (sqlite3_step(plan.get()) == SQLITE_ROW)
        detail += ColumnText(plan.get(), 3);
    EXPECT_TRUE(detail.contains("xVideoFichiers_Caption")) << detail.toStdString();
}

// NOWIDECASE folds case beyond ASCII. It also orders 'a' before 'B', where a binary comparison
// would put 'B' first.
TEST_F(Catalogue, CollationAndUpperCaseFunction)
{
    struct Case { const char* sql; qint64 expected; } cases[] = {
        {"SELECT 'été' = 'ÉTÉ' COLLATE NOWIDECASE", 1},
        {"SELECT 'Ærøskøbing' = 'ærøSKØBING' COLLATE NOWIDECASE", 1},
        {"SELECT 'abc' = 'abd' COLLATE NOWIDECASE", 0},
        {"SELECT 'a' < 'B' COLLATE NOWIDECASE", 1},
        {"SELECT 'B' < 'a' COLLATE NOWIDECASE", 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Scalar(QString::fromUtf8(c.sql)), c.expected) << c.sql;

    // wideupper can lengthen text: ß becomes SS. The ǆ digraph becomes the single letter Ǆ.
    EXPECT_EQ(ScalarText("SELECT wideupper('straße été ǆ ω')"), QString("STRASSE ÉTÉ Ǆ Ω"));
    EXPECT_EQ(ScalarText("SELECT wideupper(NULL)"), "");
    EXPECT_EQ(ScalarText("SELECT wideupper('')"), "");

    // The re-listing statement of the file box finds accented folders whatever their case.
    AddVideo("/média/Été/a.mp4");
    AddVideo("/média/autre/b.mp4");
    TStmt s = PrepareStmt(conn.get(), "SELECT count(*) FROM VideoFichiers WHERE wideupper(Caption) LIKE ?");
    ASSERT_TRUE(s);
    // The pattern is uppercased by Qt and the column by wideupper, so both sides fold the accented
    // letters the same way and "/MÉDIA/ÉTÉ/%" matches only the Été folder.
    BindText(s.get(), 1, QString("/média/été/").toUpper() + "%");
    ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(s.get(), 0), 1);
}

TEST_F(Catalogue, TableSourceWalksPagesAndFailsQuietly)
{
    for (const char* name : {"c.mp4", "a.mp4", "b.mp4", "d.mp4"})
        AddVideo(QString("/v/") + name);
    TTableSource src;
    src.SetQuery(conn.get(), "VideoFichiers", "ListName ASC", "Listed=1");
    EXPECT_EQ(src.Count(), 4);
    // Before Open there is no current row, and a negative first row is refused.
    EXPECT_EQ(src.CurrentNumero(), -1);
    EXPECT_FALSE(src.Open(-1, 10));

    // A last row of -1 walks to the end; the rows come in the ListName order, not in insertion
    // order.
    ASSERT_TRUE(src.Open(0, -1));
    QStringList names;
    do {
        TSRFichier row;  // the blocks view reads video rows through the file level
        ASSERT_TRUE(row.ReadFromSource(src));
        EXPECT_EQ(row.Numero, src.CurrentNumero());
        names << row.ListName;
    } while (src.Next());
    src.Close();
    EXPECT_EQ(names, QStringList({"a.mp4", "b.mp4", "c.mp4", "d.mp4"}));

    // Open(1, 2) covers b.mp4 and c.mp4, so Next succeeds once and then reports the end. A first
    // row past the last row is refused.
    ASSERT_TRUE(src.Open(1, 2));
    TSRFichier second;
    second.ReadFromSource(src);
    EXPECT_EQ(second.ListName, "b.mp4");
    EXPECT_TRUE(src.Next());
    EXPECT_FALSE(src.Next());
    EXPECT_FALSE(src.Open(10, 5));

    int first = -1, last = -1;
    src.Range(7, first, last);
    EXPECT_EQ(first, 7);
    EXPECT_EQ(last, 7);

    // A where clause naming an unknown column, or a null connection, gives a count of 0 and a
    // failed Open rather than an exception.
    src.SetQuery(conn.get(), "VideoFichiers", "", "no_such_column = 1");
    EXPECT_EQ(src.Count(), 0);
    EXPECT_FALSE(src.Open(0, 10));
    src.SetQuery(nullptr, "VideoFichiers", "", "");
    EXPECT_EQ(src.Count(), 0);
}

TEST_F(Catalogue, ReopeningLeavesTableIndexAndRowsUnchanged)
{
    AddVideo("/v/a.mp4");
    // Opening the same file twice more must not re-create or add tables or indexes, nor touch the
    // row already there.
    const QString before = ScalarText("SELECT group_concat(sql, '|') FROM sqlite_master");
    ASSERT_TRUE(OpenCatalogue(conn, path));
    ASSERT_TRUE(OpenCatalogue(conn, path));
    EXPECT_EQ(ScalarText("SELECT group_concat(sql, '|') FROM sqlite_master"), before);
    EXPECT_EQ(Scalar("SELECT count(*) FROM VideoFichiers"), 1);
    TVideoFichier f;
    f.Caption = "/v/a.mp4";
    EXPECT_TRUE(f.FindByCaption());
}

TEST_F(Catalogue, SharedConnectionFromTwoThreads)
{
    std::atomic<bool> done{false};
    std::atomic<int> failures{0};
    // The worker inserts, finds and updates 40 rows on the shared connection while this thread
    // keeps paging and counting through it. Every worker call must succeed, and all 40 rows must
    // be listed at the end.
    std::thread worker([&] {
        for (int i = 0; i < 40; ++i) {
            TVideoFichier v;
            v.Caption = QString("/w/%1.mp4").arg(i);
            v.ListName = QString("%1.mp4").arg(i);
            v.Listed = true;
            if (!v.Insert() || !v.FindByCaption() || !v.Update())
                ++failures;
        }
        done = true;
    });
    TTableSource src;
    src.SetQuery(conn.get(), "VideoFichiers", "ListName", "Listed=1");
    int reads = 0;
    while (!done) {
        if (src.Open(0, 20)) {
            do {
                TSRFichier r;
                r.ReadFromSource(src);
                ++reads;
            } while (src.Next());
            src.Close();
        }
        // The count is taken only to keep a second kind of read running against the worker; its
        // value is not used.
        src.Count();
    }
    worker.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(src.Count(), 40);
}

TEST(CatalogueBadInput, LockedDatabaseFailsCleanlyAndRecovers)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("c.db3");
    TDbConnection conn;
    ASSERT_TRUE(OpenCatalogue(conn, path));
    TVideoFichier v;
    v.Caption = "/v/kept.mp4";
    ASSERT_TRUE(v.Insert());
    VideoFichiersTable().Detach();
    CloseDatabase(conn);

    // Another program holds the file locked while the catalogue opens.
    sqlite3* other = nullptr;
    ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &other), SQLITE_OK);
    // An exclusive transaction on a second connection keeps the catalogue from opening.
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    QString error;
    EXPECT_FALSE(OpenCatalogue(conn, path, &error));
    EXPECT_TRUE(error.contains("locked")) << error.toStdString();
    // A failed open leaves the connection empty and the table detached, so record calls fail
    // instead of using a stale handle.
    EXPECT_FALSE(conn);
    EXPECT_EQ(VideoFichiersTable().Db(), nullptr);
    TVideoFichier none;
    none.Caption = "/v/kept.mp4";
    EXPECT_FALSE(none.Insert());
    EXPECT_FALSE(none.FindByCaption());
    EXPECT_FALSE(none.Update());

    // Locked after opening: statements fail, nothing is left half done.
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    ASSERT_TRUE(OpenCatalogue(conn, path));
    ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
    TVideoFichier blocked;
    blocked.Caption = "/v/new.mp4";
    EXPECT_FALSE(blocked.Insert());
    // The script fails partway, and the autocommit check shows that its BEGIN was rolled back
    // rather than left open.
    EXPECT_FALSE(TryExecScript(conn.get(), "BEGIN;UPDATE VideoFichiers SET Listed=0;COMMIT;", &error));
    EXPECT_TRUE(sqlite3_get_autocommit(conn.get())) << "a failed script must not leave its transaction open";
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
    sqlite3_close(other);

    // Once the other connection commits and closes, the same record inserts and the earlier row is
    // still there.
    EXPECT_TRUE(blocked.Insert());
    TVideoFichier kept;
    kept.Caption = "/v/kept.mp4";
    EXPECT_TRUE(kept.FindByCaption());
    VideoFichiersTable().Detach();
    CloseDatabase(conn);
}

TEST(CatalogueBadInput, OlderLayoutIsKeptAndNeverMisread)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("old.db3");
    {
        sqlite3* db = nullptr;
        ASSERT_EQ(sqlite3_open(path.toUtf8().constData(), &db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(db,
                               "CREATE TABLE VideoFichiers (Numero INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "DateCatalogue double, DateModify double, Commentaire text, Caption text, "
                               "ListName text);"
                               "INSERT INTO VideoFichiers (Caption, ListName) VALUES ('/v/old.mp4', 'old.mp4');",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(db);
    }
    TDbConnection conn;
    ASSERT_TRUE(OpenCatalogue(conn, path));
    // The old table has 6 of the 36 columns, so 30 are reported missing.
    EXPECT_EQ(VideoFichiersTable().MissingColumns(conn.get()).size(), 30);

    TVideoFichier v;
    v.Caption = "/v/new.mp4";
    // Writing, loading by number and reading through a source all fail on the short layout instead
    // of reading past the row's end. The file itself is kept, and its row still reads through
    // plain SQL.
    EXPECT_FALSE(v.Insert());
    TVideoFichier old;
    old.Numero = 1;
    EXPECT_FALSE(old.LoadByNumero());  // too few columns: not read past the row's end
    TTableSource src;
    src.SetQuery(conn.get(), "VideoFichiers", "", "");
    ASSERT_TRUE(src.Open(0, -1));
    TSRFichier r;
    EXPECT_FALSE(r.ReadFromSource(src));
    src.Close();
    EXPECT_EQ(TTableSource().Count(), 0);

    TStmt s = PrepareStmt(conn.get(), "SELECT Caption FROM VideoFichiers");
    ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
    EXPECT_EQ(ColumnText(s.get(), 0), "/v/old.mp4");
    // The statement is finalized before the close; SQLite refuses to close a connection that still
    // has unfinalized statements.
    s.reset();
    VideoFichiersTable().Detach();
    CloseDatabase(conn);
}

TEST(CatalogueBadInput, GarbageAndUnusablePaths)
{
    QTemporaryDir dir;
    const QString garbage = dir.filePath("garbage.db3");
    QByteArray junk(8192, '\0');
    // A fixed byte pattern, so the file can be compared byte for byte after the failed open.
    for (int i = 0; i < junk.size(); ++i)
        junk[i] = static_cast<char>((i * 7919) % 251);
    {
        QFile f(garbage);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(junk);
    }
    TDbConnection conn;
    QString error;
    EXPECT_FALSE(OpenCatalogue(conn, garbage, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(conn);
    QFile f(garbage);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The failed open must leave the file exactly as it was.
    EXPECT_EQ(f.readAll(), junk) << "a file that is no catalogue is never changed";

    EXPECT_FALSE(OpenCatalogue(conn, QString()));
    QFile blocker(dir.filePath("file"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // A path that runs through an ordinary file cannot get its folders made.
    EXPECT_FALSE(OpenCatalogue(conn, dir.filePath("file/inside/c.db3"), &error));
    // Unlike OpenCatalogue, OpenDatabase does not make missing folders.
    EXPECT_FALSE(OpenDatabase(dir.filePath("missing/c.db3")));
    TDbConnection none;
    // Closing a connection that was never opened still reports success.
    EXPECT_TRUE(CloseDatabase(none));
    // ExecScript throws on a null database, while TryExecScript reports failure through its return
    // value.
    EXPECT_THROW(ExecScript(nullptr, "SELECT 1"), ESQLiteError);
}

TEST(TableModel, SafeOrderText)
{
    // Known column names come back in their declared case, and ASC or DESC in capitals, joined by
    // ", ". Anything else, such as a semicolon, a subquery, COLLATE, an unknown column or empty
    // text, turns the whole order into empty text.
    const struct { const char* in; const char* out; } cases[] = {
        {"ListName ASC", "ListName ASC"},
        {"listname desc, Folder", "ListName DESC, Folder"},
        {"Tome,Chapitre ,  Sequence Asc", "Tome, Chapitre, Sequence ASC"},
        {"ListName; DROP TABLE VideoFichiers", ""},
        {"(SELECT 1)", ""},
        {"ListName COLLATE NOCASE", ""},
        {"", ""},
        {"NoSuchColumn", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SafeOrderText(c.in, VideoColumns()), QString(c.out)) << c.in;
}
