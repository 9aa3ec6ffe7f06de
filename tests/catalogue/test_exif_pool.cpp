// Several persistent ExifTools at once: each file gets its own text, in listing order,
// failures as with one process, and nothing left running after a job or a cancel.
#include "test_filebox_fixture.h"

#include "catalogue/uExifPool.h"
#include "catalogue/uExifStayOpen.h"
#include "common/TestEvents.h"

#include <QDirIterator>
#include <QElapsedTimer>
#include <QSet>
#include <csignal>
#include <unistd.h>

using namespace fbtest;

namespace {

QStringList WithoutAccessTimes(const QStringList& lines)
{
    QStringList out;
    for (const QString& l : lines)
        if (!l.startsWith("File Access Date/Time") && !l.startsWith("File Inode Change Date/Time"))
            out << l;
    return out;
}

// A copy of the base clip that says it was shot on its own day of 2019.
bool datedClip(const QString& to, int day)
{
    QDir().mkpath(QFileInfo(to).absolutePath());
    int code = -1;
    clips::run("ffmpeg", {"-loglevel", "error", "-y", "-i", baseClip(), "-c", "copy", "-metadata",
                          QStringLiteral("creation_time=2019-03-%1T12:00:00Z").arg(day, 2, 10, QChar('0')), "-f", "mp4", to},
               &code);
    return code == 0 && QFile::exists(to);
}

QString ownDate(const QString& file)
{
    return GetExifValue("Create Date", ExifOutputLines(clips::exiftoolText(file)));
}

QString script(const QString& path, const QByteArray& body)
{
    writeFile(path, "#!/bin/sh\n" + body + "\n");
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// The real exiftool, started through a script that notes each process id first.
QString pidLoggingExiftool(const QString& dir, const QString& logFile)
{
    return script(dir + "/exiftool-pids", QStringLiteral("echo $$ >> '%1'\nexec '%2' \"$@\"")
                                              .arg(logFile, DefaultExifToolPath()).toUtf8());
}

// Speaks the persistent protocol with the real exiftool behind it, one file at a time,
// but dies on a file whose name holds "crash" and hangs on one that holds "hang"
// (started for one file, the same); on a file whose name holds "slow" the persistent
// process takes longer than any limit, a process started for that file alone does not.
QString failingExiftool(const QString& dir)
{
    const QByteArray real = DefaultExifToolPath().toUtf8();
    return script(dir + "/exiftool-failing",
                  "if [ \"$1\" != -stay_open ]; then\n"
                  "  for a; do f=$a; done\n"
                  "  case \"$f\" in *crash*) exit 1;; *hang*) exec sleep 60;; esac\n"
                  "  exec '" + real + "' \"$@\"\n"
                  "fi\n"
                  "while IFS= read -r line; do\n"
                  "  case \"$line\" in\n"
                  "    -execute*) case \"$f\" in *crash*) exit 1;; *hang*|*slow*) exec sleep 60;; esac\n"
                  "      '" + real + "' -api QuickTimeUTC -Duration# -All -- \"$f\"\n"
                  "      printf '{ready%s}\\n' \"${line#-execute}\" ;;\n"
                  "    False) exit 0 ;;\n"
                  "    *) f=$line ;;\n"
                  "  esac\n"
                  "done");
}

QSet<qint64> loggedPids(const QString& logFile)
{
    QFile f(logFile);
    QSet<qint64> pids;
    if (f.open(QIODevice::ReadOnly))
        for (const QByteArray& l : f.readAll().split('\n'))
            if (!l.isEmpty())
                pids.insert(l.toLongLong());
    return pids;
}

// Children of this test whose command line names exiftool (or the stand-ins' sleep).
QStringList exiftoolChildren()
{
    QStringList found;
    const QString me = QString::number(getpid());
    QDirIterator it("/proc", QDir::Dirs | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        const QString dir = it.next();
        QFile stat(dir + "/stat");
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        const QByteArray s = stat.readAll();
        // pid (comm) state ppid ...: the name may hold blanks, so read after its ')'.
        const QList<QByteArray> rest = s.mid(s.lastIndexOf(')') + 2).split(' ');
        if (rest.size() < 2 || rest[1] != me.toUtf8())
            continue;
        QFile cmd(dir + "/cmdline");
        cmd.open(QIODevice::ReadOnly);
        const QByteArray line = cmd.readAll().replace('\0', ' ');
        if (line.contains("exiftool") || line.contains("sleep"))
            found << dir + ": " + QString::fromUtf8(line);
    }
    return found;
}

bool gone(qint64 pid)
{
    return ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

class ExifPoolTest : public FileBoxTest {
protected:
    void SetUp() override
    {
        FileBoxTest::SetUp();
        ASSERT_TRUE(haveTools()) << "exiftool and ffmpeg are installed by scripts/setup";
    }
    void TearDown() override
    {
        SetExifProcesses(0);
        SetExifTimeLimit(30000);
        FileBoxTest::TearDown();
    }
};

TEST_F(ExifPoolTest, ReadsAheadOnSeveralProcessesAndGivesEachFileItsOwnText)
{
    QStringList files;
    for (int i = 1; i <= 9; ++i) {
        files << path(QStringLiteral("d/clip%1.mp4").arg(i));
        ASSERT_TRUE(datedClip(files.last(), i));
    }
    const QString pids = path("pids.log");
    const QString tool = pidLoggingExiftool(path("bin"), pids);
    {
        TExifPool pool(tool, 0, 3);
        EXPECT_EQ(pool.Capacity(), 3);
        for (const QString& f : files)
            pool.Ahead(f);
        QSet<QString> dates;
        for (const QString& f : files) {
            SCOPED_TRACE(f.toStdString());
            QStringList lines, once;
            ASSERT_TRUE(pool.Run(f, lines));
            ASSERT_TRUE(TExifOneShot().Run(f, once));
            EXPECT_EQ(WithoutAccessTimes(lines), WithoutAccessTimes(once));
            EXPECT_EQ(GetExifValue("Create Date", lines), ownDate(f));
            dates.insert(GetExifValue("Create Date", lines));
        }
        EXPECT_EQ(dates.size(), files.size());
        EXPECT_EQ(pool.Pending(), 0);

        // Three processes shared the reads, each started with the program given.
        const std::vector<qint64> running = pool.ProcessIds();
        EXPECT_EQ(running.size(), 3u);
        const QSet<qint64> logged = loggedPids(pids);
        for (const qint64 pid : running)
            EXPECT_TRUE(logged.contains(pid)) << pid;
        EXPECT_EQ(logged.size(), 3);

        // A read queued for nothing is dropped; a file not announced is read at once,
        // before the reads still waiting; a vanished file keeps the lines.
        const quint64 unused = pool.Ahead(files[0]);
        for (int i = 1; i < 6; ++i)
            pool.Ahead(files[static_cast<size_t>(i)]);
        pool.Drop(unused);
        QStringList lines;
        ASSERT_TRUE(pool.Run(files[8], lines));
        EXPECT_EQ(GetExifValue("Create Date", lines), ownDate(files[8]));
        QStringList held{"Image Width : 5"};
        EXPECT_TRUE(pool.Run(path("d/missing.mp4"), held));
        EXPECT_EQ(held, QStringList{"Image Width : 5"});
        for (int i = 1; i < 6; ++i) {
            ASSERT_TRUE(pool.Run(files[static_cast<size_t>(i)], lines));
            EXPECT_EQ(GetExifValue("Create Date", lines), ownDate(files[static_cast<size_t>(i)]));
        }
        EXPECT_EQ(pool.Pending(), 0);
    }
    // The pool stopped every process it started.
    for (const qint64 pid : loggedPids(pids))
        EXPECT_TRUE(gone(pid)) << pid;
    EXPECT_EQ(exiftoolChildren(), QStringList());
}

TEST_F(ExifPoolTest, AProcessThatDiesOrHangsOnAFileIsReplacedAndThatFileKeepsItsLines)
{
    const QStringList names{"a.mp4", "crash.mp4", "b.mp4", "hang.mp4", "c.mp4", "d.mp4"};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(datedClip(path("f/" + names[i]), i + 1));
    const QString tool = failingExiftool(path("bin"));
    const QStringList held{"Image Width : 5"};

    // What one persistent process gives, file after file...
    QList<QStringList> alone;
    {
        TExifStayOpen one(tool, 3000);
        for (const QString& n : names) {
            QStringList lines = held;
            EXPECT_TRUE(one.Run(path("f/" + n), lines));
            alone << WithoutAccessTimes(lines);
        }
    }
    EXPECT_EQ(alone[1], held);
    EXPECT_EQ(alone[3], held);
    EXPECT_EQ(GetExifValue("Create Date", alone[5]), ownDate(path("f/d.mp4")));

    // ...two processes reading ahead give too, and the job goes on to the end.
    QElapsedTimer clock;
    clock.start();
    {
        TExifPool pool(tool, 3000, 2);
        for (const QString& n : names)
            pool.Ahead(path("f/" + n));
        for (int i = 0; i < names.size(); ++i) {
            SCOPED_TRACE(names[i].toStdString());
            QStringList lines = held;
            EXPECT_TRUE(pool.Run(path("f/" + names[i]), lines));
            EXPECT_EQ(WithoutAccessTimes(lines), alone[i]);
        }
    }
    EXPECT_LT(clock.elapsed(), 60000);  // bounded by the time limit, never the 60 s hang
    EXPECT_EQ(exiftoolChildren(), QStringList());
}

TEST_F(ExifPoolTest, AFileThatOutlastsItsProcessIsReadAgainByAFreshOne)
{
    const QStringList names{"a.mp4", "slow.mp4", "b.mp4"};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(datedClip(path("s/" + names[i]), i + 1));
    const QString tool = failingExiftool(path("bin"));
    // One persistent process, then two reading ahead: the same texts, the slow file's
    // its own.
    for (const int processes : {0, 2}) {
        SCOPED_TRACE(processes);
        std::unique_ptr<TExifRunner> runner;
        if (processes == 0)
            runner = std::make_unique<TExifStayOpen>(tool, 4000);
        else {
            auto pool = std::make_unique<TExifPool>(tool, 4000, processes);
            for (const QString& n : names)
                pool->Ahead(path("s/" + n));
            runner = std::move(pool);
        }
        for (const QString& n : names) {
            SCOPED_TRACE(n.toStdString());
            QStringList lines{"Image Width : 5"};
            EXPECT_TRUE(runner->Run(path("s/" + n), lines));
            EXPECT_EQ(GetExifValue("Create Date", lines), ownDate(path("s/" + n)));
        }
    }
    EXPECT_EQ(exiftoolChildren(), QStringList());
}

TEST_F(ExifPoolTest, CancelStopsWaitingAndStoppingKillsAFileUnderWay)
{
    ASSERT_TRUE(datedClip(path("h/hang.mp4"), 1));
    const QString tool = failingExiftool(path("bin"));
    std::atomic_bool cancel{false};
    QElapsedTimer clock;
    clock.start();
    {
        TExifPool pool(tool, 60000, 2, &cancel);
        pool.Ahead(path("h/hang.mp4"));
        // Under way: a process of the pool hangs on the file.
        ASSERT_TRUE(testutil::WaitFor([] {
            for (const QString& child : exiftoolChildren())
                if (child.contains("sleep"))
                    return true;
            return false;
        }));
        cancel = true;
        QStringList lines{"kept"};
        EXPECT_TRUE(pool.Run(path("h/hang.mp4"), lines));
        EXPECT_EQ(lines, QStringList{"kept"});
    }
    EXPECT_LT(clock.elapsed(), 20000);
    EXPECT_EQ(exiftoolChildren(), QStringList());
}

// Lists tree into a fresh catalogue with the given number of processes; returns the
// file events and, per record in number order, its path, grouping and Exif.
struct TListing {
    QStringList events;
    QStringList rows;
};

class ExifPoolListing : public ExifPoolTest {
protected:
    TListing list(const QString& tree, int processes, const QString& dbName)
    {
        SetExifProcesses(processes);
        TDbConnection db;
        EXPECT_TRUE(OpenCatalogue(db, path(dbName)));
        box->SetConnection(db.get());
        log.clear();
        box->OpenFolder(tree);
        EXPECT_TRUE(box->WaitForIdle(180000));
        TListing out;
        out.events = log;
        TStmt s = PrepareStmt(db.get(), "SELECT Numero, Caption, Tome, Chapitre, Sequence, Exif FROM VideoFichiers ORDER BY Numero");
        while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
            const QString exif = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 5)));
            out.rows << QStringList{QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1))),
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 2))),
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 3))),
                                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 4))),
                                    WithoutAccessTimes(exif.split("\r\n")).join('|')}
                            .join(" ; ");
        }
        s.reset();
        box->SetConnection(conn.get());
        return out;
    }
};

TEST_F(ExifPoolListing, SeveralProcessesListInTheOrderAndWithTheTextsOfOne)
{
    // Clips with a day each over two folders and a sub-folder, a file exiftool cannot
    // read in the middle, and an unaccepted file.
    int day = 0;
    for (const char* folder : {"t/one", "t/one/sub", "t/two"})
        for (int i = 0; i < 5; ++i)
            ASSERT_TRUE(datedClip(path(QStringLiteral("%1/clip%2.mp4").arg(folder).arg(i)), ++day));
    writeFile(path("t/one/broken.mp4"), QByteArray(4096, '\x5a'));
    writeFile(path("t/two/notes.txt"), "x");

    const QString pids = path("pids.log");
    SetExifToolPath(pidLoggingExiftool(path("bin"), pids));
    const TListing one = list(path("t"), 1, "one.db3");
    EXPECT_EQ(loggedPids(pids).size(), 1);
    QFile::remove(pids);
    const TListing three = list(path("t"), 3, "three.db3");
    EXPECT_GE(loggedPids(pids).size(), 2);  // the options' program, in more than one process

    ASSERT_EQ(one.rows.size(), 16);
    EXPECT_EQ(three.events, one.events);
    EXPECT_EQ(three.rows, one.rows);
    EXPECT_EQ(one.events.filter("folder ").size(), 4);

    // Each record holds its own clip's date, and records come in the events' order.
    QStringList listed;
    for (const QString& e : three.events.filter(QRegularExpression("^file ")))
        listed << e.mid(5);
    ASSERT_EQ(listed.size(), 16);
    for (int i = 0; i < three.rows.size(); ++i) {
        const QString caption = three.rows[i].section(" ; ", 0, 0);
        EXPECT_EQ(QFileInfo(caption).fileName(), listed[i]);
        if (listed[i] == "broken.mp4")
            continue;
        EXPECT_TRUE(three.rows[i].contains("Create Date                     : " + ownDate(caption))) << three.rows[i].toStdString();
    }
    EXPECT_EQ(exiftoolChildren(), QStringList());
}

TEST_F(ExifPoolListing, ProcessesDyingOrHangingMidListingLoseNoFile)
{
    const QStringList names{"a.mp4", "b.mp4", "crash.mp4", "c.mp4", "hang.mp4", "d.mp4", "e.mp4"};
    for (int i = 0; i < names.size(); ++i)
        ASSERT_TRUE(datedClip(path("f/" + names[i]), i + 1));
    SetExifToolPath(failingExiftool(path("bin")));
    SetExifTimeLimit(3000);
    const TListing one = list(path("f"), 1, "one.db3");
    const TListing two = list(path("f"), 2, "two.db3");
    ASSERT_EQ(two.rows.size(), names.size());
    EXPECT_EQ(two.events, one.events);
    EXPECT_EQ(two.rows, one.rows);
    for (const QString& row : two.rows) {
        const bool failing = row.contains("crash") || row.contains("hang");
        EXPECT_EQ(row.contains("Create Date"), !failing) << row.toStdString();
    }
    EXPECT_EQ(exiftoolChildren(), QStringList());
}

TEST_F(ExifPoolListing, CancellingMidListingLeavesNoExiftoolAndTheNextListingCompletes)
{
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(copyClip(path(QStringLiteral("many/clip%1.mp4").arg(i, 2, 10, QChar('0')))));
    SetExifProcesses(2);
    SetExifKeepMs(kDefaultExifKeepMs);  // even processes kept for the next job stop
    box->OpenFolder(path("many"));
    testutil::WaitFor([&] { return fileEvents().size() >= 3; }, 120000);
    ASSERT_GE(fileEvents().size(), 3);
    box->Stop();
    waitIdle();
    EXPECT_FALSE(box->Busy());
    EXPECT_EQ(exiftoolChildren(), QStringList());
    const int listed = countRows();
    EXPECT_LT(listed, 40);
    // What was written is whole: every record has its Exif.
    EXPECT_EQ(countRows("Exif = '' OR Exif IS NULL"), 0);

    log.clear();
    SetExifKeepMs(0);
    box->OpenFolder(path("many"));
    waitIdle();
    EXPECT_EQ(countRows(), 40);
    EXPECT_EQ(fileEvents().size(), 40);
    EXPECT_EQ(countRows("Exif = '' OR Exif IS NULL"), 0);
    EXPECT_EQ(exiftoolChildren(), QStringList());
}

TEST_F(ExifPoolListing, TheExifToolsOfAListingServeTheNextOneThenStopWhenIdle)
{
    int day = 0;
    for (const char* folder : {"k/a", "k/b", "k/c"})
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(datedClip(path(QStringLiteral("%1/clip%2.mp4").arg(folder).arg(i)), ++day));
    const QString pids = path("pids.log");
    SetExifToolPath(pidLoggingExiftool(path("bin"), pids));
    SetExifProcesses(2);
    // How long the processes are kept after each job is set as the job ends, before the
    // worker starts counting: the checks between two listings may take any time.
    int keepMs = 60000;
    SetExifKeepMs(keepMs);
    box->OnOpenEnd = [&] {
        log << "end";
        SetExifKeepMs(keepMs);
    };
    const auto listAndCheck = [&](const char* folder) {
        log.clear();
        box->OpenFolder(path(folder));
        waitIdle();
        EXPECT_EQ(fileEvents().size(), 4) << folder;
        TStmt s = PrepareStmt(conn.get(), QStringLiteral("SELECT Caption, Exif FROM VideoFichiers WHERE Folder='%1/'").arg(path(folder)));
        int rows = 0;
        while (s && sqlite3_step(s.get()) == SQLITE_ROW) {
            ++rows;
            const QString caption = ColumnText(s.get(), 0);
            EXPECT_EQ(GetExifValue("Create Date", ColumnText(s.get(), 1).split("\r\n")), ownDate(caption)) << caption.toStdString();
        }
        EXPECT_EQ(rows, 4) << folder;
    };

    // The second listing is served by the processes the first one started, each file
    // with its own text.
    listAndCheck("k/a");
    const QSet<qint64> first = loggedPids(pids);
    ASSERT_GE(first.size(), 1);
    EXPECT_EQ(exiftoolChildren().size(), first.size());
    keepMs = 1500;
    listAndCheck("k/b");
    EXPECT_EQ(loggedPids(pids), first);

    // Idle, they stop; the next listing starts its own.
    testutil::WaitFor([] { return exiftoolChildren().isEmpty(); }, 20000);
    EXPECT_EQ(exiftoolChildren(), QStringList());
    keepMs = 60000;
    listAndCheck("k/c");
    const QSet<qint64> third = loggedPids(pids) - first;
    ASSERT_GE(third.size(), 1);

    // Another ExifTool configured: the kept processes give way to it.
    const QString calls = path("calls.log");
    SetExifToolPath(countingExiftool(calls));
    for (const qint64 pid : third)
        EXPECT_FALSE(gone(pid)) << "kept until the next job";
    ASSERT_TRUE(datedClip(path("k/d/clip.mp4"), ++day));
    box->OpenFolder(path("k/d"));
    waitIdle();
    EXPECT_EQ(lineCount(calls), 1);
    for (const qint64 pid : third)
        EXPECT_TRUE(gone(pid)) << pid;
}
