// A listing killed in the middle: the catalogue file stays sound, keeps what was
// written, and the next listing completes it. The listing runs in a child process
// (this test executable again) that the test kills.
#include "test_filebox_fixture.h"

#include <QElapsedTimer>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <csignal>

using namespace fbtest;

namespace {

const char* const kChildDb = "CINELUNE_FILEBOX_CHILD_DB";
const char* const kChildDir = "CINELUNE_FILEBOX_CHILD_DIR";
const char* const kChildExif = "CINELUNE_FILEBOX_CHILD_EXIFTOOL";

// Rows in a catalogue file read through a connection of its own; -1 when busy. After
// the kill the connection may write: like the program's next start, it rolls back
// the journal that the killed process left.
int rowsOf(const QString& db, QString* integrity = nullptr)
{
    sqlite3* raw = nullptr;
    const int mode = integrity ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY;
    if (sqlite3_open_v2(db.toUtf8().constData(), &raw, mode, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return -1;
    }
    TDbConnection c(raw);
    sqlite3_busy_timeout(raw, 2000);
    int rows = -1;
    TStmt s = PrepareStmt(raw, "SELECT count(*) FROM VideoFichiers WHERE Exif <> ''");
    if (s && sqlite3_step(s.get()) == SQLITE_ROW)
        rows = sqlite3_column_int(s.get(), 0);
    s.reset();
    if (integrity) {
        TStmt check = PrepareStmt(raw, "PRAGMA integrity_check");
        *integrity = check && sqlite3_step(check.get()) == SQLITE_ROW ? ColumnText(check.get(), 0) : QString();
    }
    return rows;
}

} // namespace

// The child: lists a folder until it is killed. Skipped unless started by the test below.
TEST(FileBoxChild, ListUntilKilled)
{
    if (qEnvironmentVariableIsEmpty(kChildDb))
        GTEST_SKIP() << "runs only as the child of KilledListing";
    SetExifToolPath(qEnvironmentVariable(kChildExif));
    TDbConnection conn;
    ASSERT_TRUE(OpenCatalogue(conn, qEnvironmentVariable(kChildDb)));
    TOrvFileBox box;
    box.CreateDesignActions();
    box.SetTableName("VideoFichiers");
    box.SetConnection(conn.get());
    // Slow enough that the parent's kill lands in the middle of the job.
    box.BeforeLister = [](TBaseSRFichier*) {
        QThread::msleep(40);
        return true;
    };
    box.OpenFolder(qEnvironmentVariable(kChildDir));
    box.WaitForIdle(600000);
    box.SetConnection(nullptr);
}

TEST_F(FileBoxTest, KilledListingLeavesASoundCatalogueThatTheNextListingCompletes)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    const int total = 30;
    for (int i = 0; i < total; ++i)
        ASSERT_TRUE(copyClip(path(QStringLiteral("k/clip%1.mp4").arg(i, 2, 10, QChar('0')))));
    const QString db = path("kill/c.db3");

    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kChildDb, db);
    env.insert(kChildDir, path("k"));
    // An exiftool that notes its process id, then becomes the real one.
    const QString pids = path("kill/exiftool.pids");
    const QString exiftool = path("bin/exiftool-pid");
    writeFile(exiftool, QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec '%2' \"$@\"\n").arg(pids, DefaultExifToolPath()).toUtf8());
    QFile::setPermissions(exiftool, QFile::permissions(exiftool) | QFileDevice::ExeOwner);
    env.insert(kChildExif, exiftool);
    child.setProcessEnvironment(env);
    // The child's output goes to a file: a pipe nobody reads could stall it.
    const QString childLog = path("kill/child.log");
    QDir().mkpath(path("kill"));
    child.setStandardOutputFile(childLog);
    child.setStandardErrorFile(childLog, QIODevice::Append);
    child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FileBoxChild.ListUntilKilled"});
    ASSERT_TRUE(child.waitForStarted());

    // Wait until some records are committed, then kill without warning.
    int seen = 0;
    testutil::WaitFor([&] {
        if (QFile::exists(db))
            seen = std::max(seen, rowsOf(db));
        return seen >= 3 || child.state() != QProcess::Running;
    }, 60000);
    const auto childSaid = [&] {
        QFile f(childLog);
        return f.open(QIODevice::ReadOnly) ? f.readAll().right(4000).toStdString() : std::string();
    };
    ASSERT_EQ(child.state(), QProcess::Running) << "the child finished before it could be killed\n" << childSaid();
    ASSERT_GE(seen, 3) << "no records committed in time\n" << childSaid();
    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    child.waitForFinished();

    // The killed program's ExifTool does not outlive it.
    QFile pidFile(pids);
    ASSERT_TRUE(pidFile.open(QIODevice::ReadOnly));
    const QList<QByteArray> started = pidFile.readAll().split('\n');
    ASSERT_FALSE(started.isEmpty());
    for (const QByteArray& pid : started) {
        if (pid.trimmed().isEmpty())
            continue;
        testutil::WaitFor([&] { return !QFile::exists("/proc/" + pid.trimmed()); });
        EXPECT_FALSE(QFile::exists("/proc/" + pid.trimmed())) << "exiftool " << pid.toStdString() << " still runs";
    }

    QString integrity;
    const int kept = rowsOf(db, &integrity);
    EXPECT_EQ(integrity, "ok");
    EXPECT_GE(kept, seen);
    EXPECT_LT(kept, total);

    // The next listing completes the catalogue: every file once, every record whole.
    CloseDatabase(conn);
    box.reset();
    ASSERT_TRUE(OpenCatalogue(conn, db));
    box = std::make_unique<TOrvFileBox>();
    box->CreateDesignActions();
    box->SetTableName("VideoFichiers");
    box->SetConnection(conn.get());
    box->OpenFolder(path("k"));
    waitIdle();
    EXPECT_EQ(countRows(), total);
    EXPECT_EQ(countRows("Exif <> '' AND Listed=1"), total);
}

// Another program reading the catalogue holds the listing's commit back for longer
// than one round of retries: the records still reach the file once it lets go.
TEST_F(FileBoxTest, CommitHeldBackByAReaderIsRetriedNotForgotten)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    const int total = 12;
    for (int i = 0; i < total; ++i)
        ASSERT_TRUE(copyClip(path(QStringLiteral("r/clip%1.mp4").arg(i, 2, 10, QChar('0')))));

    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path("db/Cinelune.db3").toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    TDbConnection other(raw);
    // A read statement left in the middle of its rows keeps a shared lock.
    TStmt reader = PrepareStmt(raw, "SELECT 1 FROM sqlite_master UNION ALL SELECT 2");
    ASSERT_EQ(sqlite3_step(reader.get()), SQLITE_ROW);
    QTimer::singleShot(3000, [&] { reader.reset(); });

    box->BeforeLister = [](TBaseSRFichier*) {
        QThread::msleep(40);
        return true;
    };
    box->OpenFolder(path("r"));
    waitIdle();
    reader.reset();

    TStmt count = PrepareStmt(raw, "SELECT count(*) FROM VideoFichiers WHERE Exif <> ''");
    ASSERT_TRUE(count);
    ASSERT_EQ(sqlite3_step(count.get()), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(count.get(), 0), total) << "seen from another connection";
    EXPECT_TRUE(sqlite3_get_autocommit(conn.get())) << "no transaction left open";
}
