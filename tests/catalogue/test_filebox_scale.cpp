// A listing of 10 000 files killed at random moments, again and again: the catalogue
// file stays sound, keeps every committed record once, and the next listing completes.
// The files are empty and ExifTool is a stub that speaks its -stay_open protocol, so
// the test measures the catalogue, not the clips.
#include "test_filebox_fixture.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <csignal>

using namespace fbtest;

namespace {

const char* const kScaleChildDb = "CINELUNE_SCALE_CHILD_DB";
const char* const kScaleChildDir = "CINELUNE_SCALE_CHILD_DIR";
const char* const kScaleChildExif = "CINELUNE_SCALE_CHILD_EXIFTOOL";
constexpr int kFolders = 100;
constexpr int kPerFolder = 100;
constexpr int kFiles = kFolders * kPerFolder;

// Answers each -executeN with a date line and {readyN}, as ExifTool -stay_open does.
QString stubExiftool(const QString& dir)
{
    const QString script = dir + "/exiftool-stub";
    writeFile(script, "#!/bin/sh\n"
                      "while IFS= read -r line; do\n"
                      "  case \"$line\" in\n"
                      "    -execute*) printf 'Create Date                     : 2021:06:15 10:20:30\\n{ready%s}\\n' "
                      "\"${line#-execute}\" ;;\n"
                      "  esac\n"
                      "done\n");
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    return script;
}

struct TCatalogueState {
    QString integrity;
    int rows = -1, distinct = -1, whole = -1;
};

TCatalogueState stateOf(const QString& db)
{
    TCatalogueState st;
    // Killed before its first open: no catalogue yet, so nothing can be lost or damaged.
    if (!QFileInfo::exists(db))
        return {QStringLiteral("ok"), 0, 0, 0};
    sqlite3* raw = nullptr;
    if (sqlite3_open_v2(db.toUtf8().constData(), &raw, SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK) {
        sqlite3_close(raw);
        return st;
    }
    TDbConnection c(raw);
    sqlite3_busy_timeout(raw, 2000);
    const auto one = [raw](const char* sql) {
        TStmt s = PrepareStmt(raw, sql);
        return s && sqlite3_step(s.get()) == SQLITE_ROW ? sqlite3_column_int(s.get(), 0) : -1;
    };
    // The table is made by the child's first open: none yet counts as empty.
    if (one("SELECT count(*) FROM sqlite_master WHERE name='VideoFichiers'") == 1) {
        st.rows = one("SELECT count(*) FROM VideoFichiers");
        st.distinct = one("SELECT count(DISTINCT Caption) FROM VideoFichiers");
        st.whole = one("SELECT count(*) FROM VideoFichiers WHERE Tome = 'Année 2021'");
    } else {
        st.rows = st.distinct = st.whole = 0;
    }
    TStmt check = PrepareStmt(raw, "PRAGMA integrity_check");
    st.integrity = check && sqlite3_step(check.get()) == SQLITE_ROW ? ColumnText(check.get(), 0) : QString();
    return st;
}

} // namespace

TEST(FileBoxScaleChild, ListTenThousandFiles)
{
    if (qEnvironmentVariableIsEmpty(kScaleChildDb))
        GTEST_SKIP() << "runs only as the child of TenThousandFilesKilledTwentyTimes";
    SetExifToolPath(qEnvironmentVariable(kScaleChildExif));
    TDbConnection conn;
    ASSERT_TRUE(OpenCatalogue(conn, qEnvironmentVariable(kScaleChildDb)));
    TOrvFileBox box;
    box.CreateDesignActions();
    box.SetTableName("VideoFichiers");
    box.SetConnection(conn.get());
    box.OpenFolder(qEnvironmentVariable(kScaleChildDir));
    ASSERT_TRUE(box.WaitForIdle(600000));
    box.SetConnection(nullptr);
}

TEST_F(FileBoxTest, TenThousandFilesKilledTwentyTimes)
{
    for (int d = 0; d < kFolders; ++d) {
        const QString folder = path(QStringLiteral("tree/d%1").arg(d, 3, 10, QChar('0')));
        ASSERT_TRUE(QDir().mkpath(folder));
        for (int f = 0; f < kPerFolder; ++f)
            ASSERT_TRUE(QFile(folder + QStringLiteral("/clip%1.mp4").arg(f, 3, 10, QChar('0'))).open(QIODevice::WriteOnly));
    }
    const QString db = path("scale/c.db3");
    QDir().mkpath(path("scale"));
    const QString exif = stubExiftool(tmp.path());

    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kScaleChildDb, db);
    env.insert(kScaleChildDir, path("tree"));
    env.insert(kScaleChildExif, exif);
    const auto startChild = [&](QProcess& child) {
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=FileBoxScaleChild.ListTenThousandFiles"});
        return child.waitForStarted(30000);
    };

    QRandomGenerator rng(QRandomGenerator::global()->generate());
    int before = 0;
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        QProcess child;
        ASSERT_TRUE(startChild(child));
        // Anywhere from the start-up to well into the listing.
        const int delay = int(rng.bounded(100u, 1500u));
        child.waitForFinished(delay);
        if (child.state() == QProcess::Running)
            ::kill(pid_t(child.processId()), SIGKILL);
        child.waitForFinished(30000);

        const TCatalogueState st = stateOf(db);
        EXPECT_EQ(st.integrity, "ok");
        EXPECT_EQ(st.rows, st.distinct) << "a file recorded twice";
        EXPECT_EQ(st.whole, st.rows) << "a record stored without its Exif fields";
        EXPECT_GE(st.rows, before) << "a committed record was lost";
        before = std::max(before, st.rows);
    }

    // The next listing completes: every file once.
    QProcess last;
    ASSERT_TRUE(startChild(last));
    ASSERT_TRUE(last.waitForFinished(300000));
    EXPECT_EQ(last.exitCode(), 0);
    const TCatalogueState st = stateOf(db);
    EXPECT_EQ(st.integrity, "ok");
    EXPECT_EQ(st.rows, kFiles);
    EXPECT_EQ(st.distinct, kFiles);
    EXPECT_EQ(st.whole, kFiles);
}
