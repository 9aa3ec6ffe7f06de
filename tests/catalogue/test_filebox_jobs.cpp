// Jobs of the file box on the worker: folder, files, playlist, drives, paste and zip,
// their events and counts, and what they leave in the catalogue.
#include "test_filebox_fixture.h"

#include "catalogue/uExifPool.h"
#include "platform/uDates.h"

#include <QClipboard>
#include <QElapsedTimer>
#include <QThread>
#include <QGuiApplication>
#include <QMimeData>
#include <QUrl>
#include <atomic>
#include <unistd.h>

using namespace fbtest;

TEST_F(FileBoxTest, FolderJobWalksSubfoldersButNoLinksAndReportsInOrder)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("v/a.mp4")));
    writeFile(path("v/notes.txt"), "x");
    writeFile(path("v/b.avi"), "x");
    ASSERT_TRUE(copyClip(path("v/sub/c.lrf")));
    ASSERT_TRUE(copyClip(path("elsewhere/linked.mp4")));
    ASSERT_EQ(symlink(path("elsewhere").toUtf8().constData(), path("v/link").toUtf8().constData()), 0);
    ASSERT_EQ(symlink(path("v").toUtf8().constData(), path("v/sub/loop").toUtf8().constData()), 0);

    box->OpenFolder(path("v"));
    waitIdle();

    // Root first with its own entries; sub after it; links to folders are not followed.
    EXPECT_EQ(log.first(), "start");
    EXPECT_EQ(log.last(), "end");
    EXPECT_EQ(log.filter("folder "), QStringList({"folder v/", "folder v/sub/"}));
    EXPECT_EQ(fileEvents().size(), 2);
    EXPECT_LT(log.indexOf("folder v/sub/"), log.indexOf("file c.lrf"));
    EXPECT_EQ(box->SeenCount(), 4);  // a.mp4, notes.txt, b.avi, c.lrf
    EXPECT_EQ(box->ListedCount(), 2);
    EXPECT_EQ(countRows("Listed=1"), 2);
    EXPECT_EQ(box->Count(), 2);
    EXPECT_EQ(box->CaptionsOfList(), QStringList({path("v/a.mp4"), path("v/sub/c.lrf")}));

    // The stored record is complete: what ExifTool says is there.
    const auto rec = box->RecordAt(0);
    ASSERT_TRUE(rec);
    auto* video = dynamic_cast<TVideoFichier*>(rec.get());
    ASSERT_TRUE(video);
    EXPECT_EQ(video->Width, 64);
    EXPECT_EQ(video->Height, 48);
    EXPECT_EQ(video->Tome, QStringLiteral("Année 2021"));
    EXPECT_FALSE(box->RecordAt(2));
    EXPECT_FALSE(box->RecordAt(-1));
}

TEST_F(FileBoxTest, ThreeFilesOneVideoCountsThreeAndListsOne)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("three/a.mp4")));
    writeFile(path("three/b.jpg"), "x");
    writeFile(path("three/c"), "x");
    box->OpenFolder(path("three"));
    waitIdle();
    EXPECT_EQ(fileEvents(), QStringList({"file a.mp4"}));
    EXPECT_EQ(box->SeenCount(), 3);
}

TEST_F(FileBoxTest, ListAgainRunsTheLastSourceUnderTheCurrentExtensionTest)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("src/a.mp4")));
    ASSERT_TRUE(copyClip(path("src/b.mkv")));
    ASSERT_TRUE(copyClip(path("other/c.mkv")));
    EXPECT_FALSE(box->ListAgain());  // nothing listed yet

    // Each kind of job is run again as it was asked, with what the test accepts now.
    struct Case {
        const char* name;
        std::function<void()> open;
        QStringList before, after;
    } cases[] = {
        {"folder", [&] { box->OpenFolder(path("src")); }, {"file a.mp4"}, {"file a.mp4", "file b.mkv"}},
        {"files", [&] { box->OpenFiles({path("src/b.mkv"), path("other/c.mkv")}); }, {}, {"file b.mkv", "file c.mkv"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->ClearList();
        box->OnOpenTestExtension = [](const QString& e) { return e == ".mp4"; };
        log.clear();
        c.open();
        waitIdle();
        EXPECT_EQ(fileEvents(), c.before);
        box->OnOpenTestExtension = [](const QString& e) { return e == ".mp4" || e == ".mkv"; };
        log.clear();
        ASSERT_TRUE(box->ListAgain());
        waitIdle();
        QStringList listed = fileEvents();  // in the folder's own order
        listed.sort();
        EXPECT_EQ(listed, c.after);
        EXPECT_EQ(box->Count(), c.after.size());
    }
    // An emptied list has no source.
    box->ClearList();
    EXPECT_FALSE(box->ListAgain());
}

TEST_F(FileBoxTest, UnchangedFilesAreNotReadAgainChangedOnesAre)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    for (const char* n : {"a.mp4", "b.mp4", "c.mp4"})
        ASSERT_TRUE(copyClip(path(QStringLiteral("w/") + n)));
    const QString calls = path("calls.log");
    SetExifToolPath(countingExiftool(calls));

    box->OpenFolder(path("w"));
    waitIdle();
    EXPECT_EQ(countRows("Listed=1"), 3);
    // The three files are read side by side, by one persistent ExifTool per core.
    const int started = std::min(3, ExifProcessCount(ExifProcesses()));
    EXPECT_EQ(lineCount(calls), started) << "persistent ExifTools for the whole job, never one per file";

    TStmt s = PrepareStmt(conn.get(), "SELECT DateModify, DateCatalogue, Exif FROM VideoFichiers WHERE ListName='a.mp4'");
    ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
    const double firstWrite = sqlite3_column_double(s.get(), 0);
    const double catalogued = sqlite3_column_double(s.get(), 1);
    const QString exif = ColumnText(s.get(), 2);
    s.reset();
    EXPECT_TRUE(exif.contains("Image Width"));

    box->ClearList();
    EXPECT_EQ(box->Count(), 0);
    // The next listing's time must be a later one than the first listing's.
    ASSERT_TRUE(testutil::WaitFor([&] { return NowOle() > firstWrite; }));
    // The handler still gets whole records, as stored, when nothing had to be read.
    QStringList seen;
    box->OnOpenFileFound = [&](TBaseSRFichier* r) {
        auto* v = dynamic_cast<TVideoFichier*>(r);
        seen << QStringLiteral("%1 %2 %3 %4")
                    .arg(r->ListName)
                    .arg(r->Listed)
                    .arg(v && v->Exif.join('\n').contains("Image Width"))
                    .arg(r->DateModify > firstWrite && v && v->Width == 64);
    };
    box->OpenFolder(path("w"));
    waitIdle();
    seen.sort();
    EXPECT_EQ(seen, QStringList({"a.mp4 1 1 1", "b.mp4 1 1 1", "c.mp4 1 1 1"}));
    EXPECT_EQ(lineCount(calls), started) << "nothing changed: no ExifTool at all";
    EXPECT_EQ(countRows(), 3);
    EXPECT_EQ(countRows("Listed=1"), 3);
    s = PrepareStmt(conn.get(), "SELECT DateModify, DateCatalogue, Exif FROM VideoFichiers WHERE ListName='a.mp4'");
    ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
    EXPECT_GT(sqlite3_column_double(s.get(), 0), firstWrite);
    EXPECT_EQ(sqlite3_column_double(s.get(), 1), catalogued);
    EXPECT_EQ(ColumnText(s.get(), 2), exif);
    s.reset();

    // A file written after its record: read again, keeping what the user wrote.
    ASSERT_TRUE(TryExecScript(conn.get(), "UPDATE VideoFichiers SET Description='mine', Commentaire='note' WHERE ListName='b.mp4'"));
    QFile f(path("w/b.mp4"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    box->OpenFolder(path("w"));
    waitIdle();
    EXPECT_EQ(lineCount(calls), started + 1);
    EXPECT_EQ(countRows(), 3);
    EXPECT_EQ(countRows("ListName='b.mp4' AND Description='mine' AND Commentaire='note' AND Exif<>''"), 1);
}

// A folder with enough files that their rows are looked up together: the decision
// stays the one made file by file, on the exact path and the stored date.
TEST_F(FileBoxTest, RelistingAFullFolderReadsOnlyNewAndChangedFiles)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    QStringList names;
    for (int i = 0; i < 12; ++i) {
        names << QStringLiteral("f%1.mp4").arg(i, 2, 10, QChar('0'));
        ASSERT_TRUE(copyClip(path("big/" + names.last())));
    }
    ASSERT_TRUE(copyClip(path("big/sub/deep.mp4")));
    const QString calls = path("calls.log");
    SetExifToolPath(countingExiftool(calls));
    box->OpenFolder(path("big"));
    waitIdle();
    ASSERT_EQ(countRows(), 13);
    // A process starts when reads wait and the others are busy: at most one per core.
    const int processes = ExifProcessCount(ExifProcesses());
    const int first = lineCount(calls);
    ASSERT_GE(first, 1);
    ASSERT_LE(first, processes);

    // Rows around the folder's: the same path but for case (another file), a listed
    // flag other than 1, one unlisted, one changed on disk, one new file.
    ASSERT_TRUE(TryExecScript(conn.get(), QStringLiteral(
        "INSERT INTO VideoFichiers(Caption, Folder, ListName, Extension, Listed, DateModify) "
        "VALUES ('%1', '%2', 'F03.MP4', '.mp4', 0, 0);"
        "UPDATE VideoFichiers SET Listed=2 WHERE ListName='f01.mp4';"
        "UPDATE VideoFichiers SET Listed=0 WHERE ListName='f02.mp4';"
        "UPDATE VideoFichiers SET Commentaire='noté' WHERE ListName='f05.mp4';")
        .arg(path("big/F03.MP4"), path("big/"))));
    QFile f(path("big/f04.mp4"));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(60), QFileDevice::FileModificationTime));
    f.close();
    ASSERT_TRUE(copyClip(path("big/new.mp4")));
    TStmt s = PrepareStmt(conn.get(), "SELECT max(DateModify) FROM VideoFichiers");
    ASSERT_EQ(sqlite3_step(s.get()), SQLITE_ROW);
    const double before = sqlite3_column_double(s.get(), 0);
    s.reset();
    ASSERT_TRUE(testutil::WaitFor([&] { return NowOle() > before; }));

    QStringList seen;
    QString comment;  // the handler gets an unchanged file's row as stored
    box->OnOpenFileFound = [&](TBaseSRFichier* r) {
        seen << QStringLiteral("%1 %2 %3").arg(r->ListName).arg(r->Listed).arg(r->DateModify > before);
        if (r->ListName == "f05.mp4")
            comment = r->Commentaire.join('|');
    };
    box->OpenFolder(path("big"));
    waitIdle();
    EXPECT_GE(lineCount(calls), first + 1) << "the changed and the new file are read";
    EXPECT_LE(lineCount(calls), first + std::min(2, processes)) << "no ExifTool for an unchanged file";
    EXPECT_EQ(seen.size(), 14);
    EXPECT_EQ(seen.filter(QStringLiteral(" 1 1")).size(), 14) << seen.join(", ").toStdString();
    EXPECT_EQ(comment, QStringLiteral("noté"));
    EXPECT_EQ(countRows(), 15) << "only the new file was added";
    EXPECT_EQ(countRows("Caption='" + path("big/new.mp4") + "'"), 1);
    EXPECT_EQ(countRows("Listed=1"), 14);
    EXPECT_EQ(countRows("Caption='" + path("big/F03.MP4") + "' COLLATE BINARY AND Listed=0 AND DateModify=0"), 1)
        << "the other case is another file";
    EXPECT_EQ(countRows("Listed=1 AND DateModify>" + QString::number(before, 'g', 17)), 14);
    EXPECT_EQ(countRows("ListName='f04.mp4' AND Exif<>''"), 1);

    // Listed twice in one job (a playlist naming the folder's files twice): still one
    // row each, the second pass finding what the first one stored.
    ASSERT_TRUE(copyClip(path("big/newer.mp4")));
    writeFile(path("twice.txt"), (path("big/*.mp4") + "\n" + path("big/*.mp4") + "\n").toUtf8());
    const int before3 = lineCount(calls);
    box->OpenPlayList(path("twice.txt"));
    waitIdle();
    EXPECT_EQ(countRows(), 16);
    EXPECT_EQ(countRows("ListName='newer.mp4'"), 1);
    // Its second naming may be read ahead before the first is stored: a second process
    // at most, never one per unchanged file.
    EXPECT_GE(lineCount(calls), before3 + 1);
    EXPECT_LE(lineCount(calls), before3 + std::min(2, processes));
}

namespace {

// A record that counts how many of its kind are alive.
std::atomic_int g_liveRecords{0};
class TCountedRecord : public TVideoFichier {
public:
    TCountedRecord() { ++g_liveRecords; }
    TCountedRecord(const TCountedRecord& other) : TVideoFichier(other) { ++g_liveRecords; }
    ~TCountedRecord() override { --g_liveRecords; }
};

} // namespace

TEST_F(FileBoxTest, RecordsAreFreedOnceTheirHandlersAreDoneAndTheJobIsOver)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    for (int i = 0; i < 12; ++i)
        ASSERT_TRUE(copyClip(path(QStringLiteral("many/f%1.mp4").arg(i))));
    box->SetItemClass([] { return std::make_unique<TCountedRecord>(); });
    int handled = 0;
    box->OnOpenFileFound = [&](TBaseSRFichier* r) {
        // The record the handler gets is whole and alive while it runs.
        EXPECT_TRUE(r->Caption.startsWith(path("many/")));
        EXPECT_GT(g_liveRecords.load(), 0);
        ++handled;
    };
    // New files, then the same files unchanged (their rows read with the folder).
    for (int pass = 0; pass < 2; ++pass) {
        handled = 0;
        box->OpenFolder(path("many"));
        waitIdle();
        EXPECT_EQ(handled, 12) << "pass " << pass;
        EXPECT_EQ(g_liveRecords.load(), 0) << "pass " << pass;
    }
    // A box destroyed in the middle of a job leaves none behind either.
    box->OnOpenFileFound = [&](TBaseSRFichier*) { ++handled; };
    box->OpenFolder(path("many"));
    testutil::WaitFor([&] { return handled >= 3; }, 20000);
    box.reset();
    EXPECT_EQ(g_liveRecords.load(), 0);
}

TEST_F(FileBoxTest, PlayListLinesFilesPatternsCommentsAndGarbage)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    for (const char* n : {"p/one.mp4", "p/two.mp4", "p/three.mp4", "q/rel.mp4", "q/[x] odd.mp4"})
        ASSERT_TRUE(copyClip(path(n)));
    QByteArray garbage;
    for (int i = 0; i < 4096; ++i)
        garbage.append(static_cast<char>((i * 7919) % 256));
    const QByteArray text = "# a comment " + path("p/one.mp4").toUtf8() + "\n\n   \t\n" + path("p/t*.mp4").toUtf8()
                            + "  \r\n" + garbage + "\nrel.mp4\n" + path("q/[x] odd.mp4").toUtf8() + "\n"
                            + path("missing/none.mp4").toUtf8() + "\n";
    writeFile(path("q/list.txt"), text);

    box->OpenPlayList(path("q/list.txt"));
    waitIdle();
    QStringList listed = box->CaptionsOfList();
    listed.sort();
    EXPECT_EQ(listed, QStringList({path("p/three.mp4"), path("p/two.mp4"), path("q/[x] odd.mp4"), path("q/rel.mp4")}));
    EXPECT_EQ(log.filter("folder ").size(), 0) << "playlist entries are not recursive";
    EXPECT_EQ(log.last(), "end");

    // UTF-16 with its byte-order mark.
    box->ClearList();
    const QString line = path("p/one.mp4") + "\r\n";
    QByteArray utf16("\xFF\xFE", 2);
    utf16.append(reinterpret_cast<const char*>(line.utf16()), line.size() * 2);
    writeFile(path("q/utf16.txt"), utf16);
    box->OpenPlayList(path("q/utf16.txt"));
    waitIdle();
    EXPECT_EQ(box->CaptionsOfList(), QStringList({path("p/one.mp4")}));

    // A playlist that cannot be read ends the job normally.
    log.clear();
    box->OpenPlayList(path("q/absent.txt"));
    waitIdle();
    EXPECT_EQ(log, QStringList({"start", "end"}));
}

TEST_F(FileBoxTest, FilesJobSkipsMissingPathsAndFoldersAndUnreadableFolders)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("f/a.mp4")));
    ASSERT_TRUE(copyClip(path("f/sub/b.mp4")));
    box->OpenFiles({path("f/gone.mp4"), path("f/sub"), path("f/a.mp4")});
    waitIdle();
    EXPECT_EQ(box->CaptionsOfList(), QStringList({path("f/a.mp4")}));
    EXPECT_EQ(box->SeenCount(), 1);

    // A folder without permission is passed by; the rest of the walk goes on.
    ASSERT_TRUE(copyClip(path("locked/in/c.mp4")));
    ASSERT_TRUE(copyClip(path("locked/d.mp4")));
    QFile::setPermissions(path("locked/in"), QFileDevice::Permissions());
    box->OpenFolder(path("locked"));
    waitIdle();
    QFile::setPermissions(path("locked/in"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    EXPECT_TRUE(box->CaptionsOfList().contains(path("locked/d.mp4")));
    if (geteuid() != 0) {
        EXPECT_FALSE(box->CaptionsOfList().contains(path("locked/in/c.mp4")));
    }
    EXPECT_EQ(log.last(), "end");
}

TEST_F(FileBoxTest, SystemTreesAreNeverScanned)
{
    box->OnOpenTestExtension = nullptr;  // everything would be accepted
    box->OpenFolder(QStringLiteral("/proc"));
    waitIdle();
    EXPECT_EQ(box->SeenCount(), 0);
    box->OpenFiles({QStringLiteral("/sys/kernel"), QStringLiteral("/dev/null")});
    waitIdle();
    EXPECT_EQ(box->SeenCount(), 0);
    EXPECT_EQ(countRows(), 0);
}

TEST_F(FileBoxTest, AllDrivesScansEachDriveWithoutCrossingIntoOthers)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("d1/x/a.mp4")));
    ASSERT_TRUE(copyClip(path("d2/b.mp4")));
    box->Drives = [this] { return QStringList{path("d1"), path("d2/")}; };
    box->naOpenAll->Execute();
    waitIdle();
    QStringList listed = box->CaptionsOfList();
    listed.sort();
    EXPECT_EQ(listed, QStringList({path("d1/x/a.mp4"), path("d2/b.mp4")}));
    EXPECT_EQ(log.filter("folder "), QStringList({"folder d1/", "folder d1/x/", "folder d2/"}));
}

TEST_F(FileBoxTest, PasteTakesFileUrlsAndIgnoresText)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("c/a.mp4")));
    ASSERT_TRUE(copyClip(path("c/in/b.mp4")));
    QClipboard* clip = QGuiApplication::clipboard();
    clip->setText(path("c/a.mp4"));
    box->naPasteFiles->Execute();
    waitIdle();
    // Text alone is nothing to list: no job starts (a running one would go on).
    EXPECT_EQ(log, QStringList());
    EXPECT_EQ(box->Count(), 0);

    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(path("c/in")), QUrl::fromLocalFile(path("c/a.mp4")), QUrl("https://example.org/x.mp4")});
    clip->setMimeData(data);
    box->naPasteFiles->Execute();
    waitIdle();
    QStringList listed = box->CaptionsOfList();
    listed.sort();
    EXPECT_EQ(listed, QStringList({path("c/a.mp4"), path("c/in/b.mp4")}));
}

TEST_F(FileBoxTest, ArchivesAreExtractedOnlyInsideTheUnzipFolderAndOnce)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    writeFile(path("z/pack.zip"), "PK");
    QStringList extractions;
    box->ZipExtractor = [&](const QString& archive, const QString& folder) {
        extractions << QFileInfo(archive).fileName() + " -> " + QDir(tmp.path()).relativeFilePath(folder);
        copyClip(folder + "/inner.mp4");
        // An archive that ends up inside the folder it was extracted to.
        writeFile(folder + "/again.zip", "PK");
        return true;
    };
    box->IncludeZip = true;

    box->OpenFolder(path("z"));  // no unzip folder: nothing is extracted anywhere
    waitIdle();
    EXPECT_TRUE(extractions.isEmpty());
    EXPECT_EQ(box->Count(), 0);

    box->UnzipFolder = path("unz");
    box->OpenFolder(path("z"));
    waitIdle();
    EXPECT_EQ(extractions, QStringList({"pack.zip -> unz", "again.zip -> unz"}));
    EXPECT_EQ(box->CaptionsOfList(), QStringList({path("unz/inner.mp4")}));
    EXPECT_EQ(countRows("Extension='.zip'"), 0);
}

TEST_F(FileBoxTest, AbortStopsTheJobSoonAndTheNextJobRunsNormally)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    for (int i = 0; i < 40; ++i)
        ASSERT_TRUE(copyClip(path(QStringLiteral("many/clip%1.mp4").arg(i, 2, 10, QChar('0')))));
    box->OpenFolder(path("many"));
    testutil::WaitFor([&] { return box->ListedCount() >= 2; }, 60000);
    box->naAbort->Execute();
    EXPECT_FALSE(box->Busy());
    EXPECT_EQ(log.last(), "end");
    const int listed = box->ListedCount();
    EXPECT_LT(listed, 40);
    EXPECT_EQ(countRows(), listed) << "every record written is complete and counted";

    // Each stored record is whole: aborting never stores a half-read file.
    EXPECT_EQ(countRows("Exif=''"), 0);

    box->OpenFolder(path("many"));
    waitIdle();
    EXPECT_EQ(box->ListedCount(), 40);
    EXPECT_EQ(countRows(), 40);
}

TEST_F(FileBoxTest, JobsAskedFromHandlersQueueBehindTheRunningOne)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("r1/a.mp4")));
    ASSERT_TRUE(copyClip(path("r2/b.mp4")));
    bool chained = false;
    box->OnOpenFileFound = [&](TBaseSRFichier* r) {
        log << "file " + r->ListName;
        if (!chained) {
            chained = true;
            box->OpenFolder(path("r2"));  // would deadlock if it waited here
        }
    };
    box->OpenFolder(path("r1"));
    waitIdle();
    EXPECT_EQ(log, QStringList({"start", "folder r1/", "file a.mp4", "end", "start", "folder r2/", "file b.mp4", "end"}));

    // Several jobs in a row from the main thread: each starts after the previous end.
    log.clear();
    for (int i = 0; i < 5; ++i)
        box->OpenFiles({path("r1/a.mp4")});
    waitIdle();
    const QString joined = log.join(',');
    EXPECT_FALSE(joined.contains("start,start"));
    EXPECT_FALSE(joined.contains("end,end"));
    EXPECT_EQ(log.last(), "end");
}

TEST_F(FileBoxTest, ActiveFileIsListedAtOnceOnTheCallingThread)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("act/a.mp4")));
    int changes = 0;
    box->OnListCountChange = [&] { ++changes; };
    box->waActiveFile->SetValue(path("act/a.mp4"));
    EXPECT_EQ(box->Count(), 1);
    EXPECT_EQ(changes, 1);
    box->waActiveFile->SetValue(path("act/none.mp4"));
    EXPECT_EQ(box->Count(), 1);

    // Saved as empty; baOpenlastFiles False empties both values.
    QString v = box->waActiveFile->Value();
    ASSERT_TRUE(box->waActiveFile->HookBeforeSave(v));
    EXPECT_TRUE(v.isEmpty());
    box->baOpenlastFiles->SetValue(true);
    box->baOpenlastFiles->SetValue(false);
    EXPECT_TRUE(box->saFileNames->Value().isEmpty());
    EXPECT_TRUE(box->waActiveFile->Value().isEmpty());
}

TEST_F(FileBoxTest, RunningJobKeepsTheSettingsItWasPostedWith)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("s/a.mp4")));
    writeFile(path("s/pack.zip"), "PK");
    QStringList extractions;
    box->ZipExtractor = [&](const QString& archive, const QString& folder) {
        extractions << QFileInfo(archive).fileName() + " -> " + QDir(tmp.path()).relativeFilePath(folder);
        copyClip(folder + "/inner.mp4");
        return true;
    };
    box->IncludeZip = true;
    box->UnzipFolder = path("unzA");
    int asked = 0;
    box->OnOpenStart = [&] {
        log << "start";
        // The main thread changes everything while the worker waits for this handler.
        box->UnzipFolder = path("unzB");
        box->IncludeZip = false;
        SetExifToolPath(QString());
        box->BeforeLister = [&](TBaseSRFichier*) {
            ++asked;
            return false;
        };
    };
    box->OpenFolder(path("s"));
    waitIdle();
    EXPECT_EQ(extractions, QStringList({"pack.zip -> unzA"}));
    EXPECT_EQ(asked, 0);
    EXPECT_EQ(box->CaptionsOfList(), QStringList({path("s/a.mp4"), path("unzA/inner.mp4")}));
    EXPECT_EQ(countRows("Exif=''"), 0) << "the job's ExifTool is the one configured when it was posted";

    // The next job takes the new settings.
    box->OnOpenStart = [this] { log << "start"; };
    box->ClearList();
    extractions.clear();
    box->OpenFolder(path("s"));
    waitIdle();
    EXPECT_TRUE(extractions.isEmpty());
    EXPECT_EQ(asked, 1);  // a.mp4, refused
    EXPECT_EQ(box->Count(), 0);
}

TEST_F(FileBoxTest, BeforeListerSeesACopyOfTheRecord)
{
    if (!haveTools())
        FAIL() << "needs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("c/a.mp4")));
    QStringList seen;
    box->BeforeLister = [&](TBaseSRFichier* r) {
        seen << r->Caption;
        r->Caption = path("c/elsewhere.mp4");  // changes the copy only
        return true;
    };
    box->OpenFolder(path("c"));
    waitIdle();
    EXPECT_EQ(seen, QStringList({path("c/a.mp4")}));
    EXPECT_EQ(box->CaptionsOfList(), QStringList({path("c/a.mp4")}));
}
