// Where the file box looks and how it names what it finds: one spelling per file,
// the walk's order with folders read ahead, mounted file systems inside a folder,
// empty folders, the clipboard's file lists,
// the open dialog's filter, and a catalogue replaced under a running job.
#include "test_filebox_fixture.h"
#include "catalogue/uCleanPath.h"
#include "catalogue/uFolderRead.h"
#include "catalogue/uPastedFiles.h"

#include <QClipboard>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileSystemModel>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QSignalSpy>
#include <QThread>
#include <QUrl>
#include <sys/mount.h>
#include <unistd.h>

using namespace fbtest;

// Each case gives a path, the base that relative paths resolve against, and the expected single
// spelling. "/../../etc/passwd" stops climbing at the root. "media/." and "media/sub/.." keep the
// trailing slash of a folder. Wildcards pass through as plain text. An empty path stays empty even
// with a base.
TEST(CleanAbsolutePath, OneSpellingPerPath)
{
    const struct { const char* path; const char* base; const char* expected; } cases[] = {
        {"/a/b/c.mp4", "", "/a/b/c.mp4"},
        {"/a//b///c.mp4", "", "/a/b/c.mp4"},
        {"/a/./b/../b/c.mp4", "", "/a/b/c.mp4"},
        {"../media/a.mp4", "/x/lists", "/x/media/a.mp4"},
        {"./media/../media", "/x", "/x/media"},
        {"media/", "/x", "/x/media/"},
        {"media/.", "/x", "/x/media/"},
        {"media/sub/..", "/x", "/x/media/"},
        {"/../../etc/passwd", "", "/etc/passwd"},
        {"/..", "", "/"},
        {"/", "", "/"},
        {"*.mp4", "/x/y", "/x/y/*.mp4"},
        {"../*.mp4", "/x/y", "/x/*.mp4"},
        {"", "/x", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CleanAbsolutePath(c.path, c.base), c.expected) << c.path << " in " << c.base;
    // Without a base, a relative path resolves against the current directory.
    EXPECT_EQ(CleanAbsolutePath("a.mp4"), QDir::currentPath() + "/a.mp4");
}

TEST_F(FileBoxTest, EverySpellingOfAFileIsOneRecordFoundAgainByItsPath)
{
    ASSERT_TRUE(haveTools()) << "scripts/setup installs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("media/a.mp4")));
    // The lines are relative to the playlist's own folder lists/. Each one, including the
    // wildcard, names the same media/a.mp4.
    writeFile(path("lists/p.txt"), "../media/a.mp4\n../media/./a.mp4\n..//media//a.mp4\n../lists/../media/*.mp4\n");
    // named is a symbolic link to media, used further down.
    ASSERT_EQ(symlink(path("media").toUtf8().constData(), path("named").toUtf8().constData()), 0);

    const QString saved = QDir::currentPath();
    // The current directory moves into the temporary tree, so "./media/../media" and
    // "media//a.mp4" resolve inside it. It is restored before the checks.
    ASSERT_TRUE(QDir::setCurrent(tmp.path()));
    box->OpenFolder("./media/../media");
    waitIdle();
    box->OpenPlayList(path("lists/p.txt"));
    waitIdle();
    box->OpenFiles({"media//a.mp4", path("lists/../media/a.mp4")});
    waitIdle();
    QDir::setCurrent(saved);

    // A folder, four playlist lines and two file names all led to one record. Its folder is stored
    // with a trailing slash.
    EXPECT_EQ(countRows(), 1);
    EXPECT_EQ(box->CaptionsOfList(), QStringList{path("media/a.mp4")});
    const auto rec = box->RecordAt(0);
    ASSERT_TRUE(rec);
    EXPECT_EQ(rec->Folder, path("media/"));

    // A symbolic link stays as the user named it: the file is reached under that name.
    box->OpenFiles({path("named/./a.mp4")});
    waitIdle();
    // The name through the link gives a record of its own, with the link's spelling as its
    // caption.
    EXPECT_EQ(countRows("Caption = '" + path("named/a.mp4") + "'"), 1);

    // Recalling a folder finds its records under any spelling of it.
    for (const QString& spelling : {path("lists/../media/"), path("media//"), path("./media/.")}) {
        box->ClearList();
        box->RecallFolder(spelling);
        EXPECT_EQ(box->CaptionsOfList(), QStringList{path("media/a.mp4")}) << spelling.toStdString();
    }
}

TEST_F(FileBoxTest, EmptyFoldersAreReportedToo)
{
    // e/empty holds only another empty folder, and e/also empty holds nothing. Every one of them
    // must still get a folder entry in the log.
    QDir().mkpath(path("e/empty/deeper"));
    QDir().mkpath(path("e/also empty"));
    box->OpenFolder(path("e"));
    waitIdle();
    // Only the set of folders matters here, so the entries are sorted before comparing. The walk's
    // order is tested separately.
    QStringList folders = log.filter("folder ");
    folders.sort();
    EXPECT_EQ(folders, QStringList({"folder e/", "folder e/also empty/", "folder e/empty/", "folder e/empty/deeper/"}));
    // Reporting the folders saw no file.
    EXPECT_EQ(box->SeenCount(), 0);
}

namespace {

// The walk a listing owes: each folder's entries in the folder's own order, a
// sub-folder walked where it stands among them.
void referenceWalk(const QString& root, const QString& folder, QStringList& out)
{
    // Writes the folder relative to root with a trailing slash, such as "folder w/s0/", in the
    // same form the box logs.
    out << "folder " + QDir(root).relativeFilePath(folder) + '/';
    // Without QDirIterator::Subdirectories it reads one level. Sub-folders are walked by recursion
    // where they stand. Hidden and system entries are included.
    QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    while (it.hasNext()) {
        const QFileInfo info = it.nextFileInfo();
        // A link to a folder is neither descended into nor listed. Only entries with the mp4
        // suffix are written as files.
        if (info.isDir() && !info.isSymLink())
            referenceWalk(root, info.filePath(), out);
        else if (info.suffix() == "mp4")
            out << "file " + info.fileName();
    }
}

} // namespace

TEST_F(FileBoxTest, FoldersReadAheadKeepTheWalksOrder)
{
    // More sub-folders than are read ahead at once, nested, files between them.
    for (int a = 0; a < 7; ++a) {
        // Each of s0 to s6 holds three files and three sub-folders with one file each. Files at
        // the top sit among the sub-folders, so any reordering shows.
        writeFile(path(QStringLiteral("w/top%1.mp4").arg(a)), {});
        for (int b = 0; b < 3; ++b) {
            writeFile(path(QStringLiteral("w/s%1/f%2.mp4").arg(a).arg(b)), {});
            writeFile(path(QStringLiteral("w/s%1/sub%2/g%1%2.mp4").arg(a).arg(b)), {});
        }
    }
    // An empty folder must appear in the walk too.
    QDir().mkpath(path("w/s3/empty"));
    ASSERT_TRUE(QFile::link(path("w/s1"), path("w/s2/link to s1")));  // a link to a folder is not followed
    QStringList expected;
    referenceWalk(tmp.path(), path("w"), expected);
    for (int pass = 0; pass < 2; ++pass) {  // new records, then unchanged ones
        log.clear();
        box->OpenFolder(path("w"));
        waitIdle();
        // start and end come from the job and not from the walk, so they are dropped before
        // comparing.
        QStringList walked = log;
        walked.removeAll("start");
        walked.removeAll("end");
        EXPECT_EQ(walked, expected) << "pass " << pass;
    }
}

TEST(FolderReadAhead, GivesWhatReadingNowWouldInAnyOrder)
{
    QTemporaryDir tmp;
    // Folder dI holds I+1 clips. Clip J is J bytes long, so sizes tell the entries apart.
    const QString root = tmp.path() + '/';
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j <= i; ++j)
            writeFile(root + QStringLiteral("d%1/clip%2.mp4").arg(i).arg(j), QByteArray(j, 'x'));
    // Turns each entry into name:seen:size. A take can then be compared with a direct read field
    // by field.
    auto names = [](const TFolderContents& c) {
        QStringList out;
        for (const TFolderEntry& e : c.entries)
            out << QStringLiteral("%1:%2:%3").arg(e.name).arg(e.seen).arg(qint64(e.st.st_size));
        return out;
    };
    {
        // d0 to d3 are asked for ahead. d4 and d5 are first asked for inside the loop, right
        // before they are taken.
        TFolderReadAhead ahead;
        for (int i = 0; i < 4; ++i)
            ahead.Ask(root + QStringLiteral("d%1/").arg(i), "*.mp4");
        // Taken out of order, one never asked, one asked twice, a folder that is not there.
        for (int i : {3, 5, 0, 2, 1, 4}) {
            const QString folder = root + QStringLiteral("d%1/").arg(i);
            ahead.Ask(folder, "*.mp4");
            const TFolderContents got = ahead.Take(folder, "*.mp4");
            EXPECT_TRUE(got.isFolder);
            // d3 taken first must give 4 entries, and d5 must give 6.
            EXPECT_EQ(got.entries.size(), size_t(i + 1));
            EXPECT_EQ(names(got), names(ReadFolderContents(folder, "*.mp4"))) << i;
        }
        // A folder that doesn't exist gives a result marked as not a folder, rather than an empty
        // folder.
        ahead.Ask(root + "missing/", "*.*");
        EXPECT_FALSE(ahead.Take(root + "missing/", "*.*").isFolder);
        // Asked and never taken: dropped with the reader, which must not wait for them.
        for (int i = 0; i < 200; ++i)
            ahead.Ask(root + QStringLiteral("d%1/").arg(i % 6), QStringLiteral("*%1").arg(i));
    }
    // A mask without wildcards names one entry, when it exists.
    EXPECT_EQ(names(ReadFolderContents(root + "d2/", "clip1.mp4")), QStringList{"clip1.mp4:1:1"});
    EXPECT_TRUE(ReadFolderContents(root + "d2/", "nothing.mp4").entries.empty());
}

// ---- Mounted file systems: a child in a mount namespace of its own mounts a tmpfs
// inside the folder it lists (this executable again, under `unshare`).

namespace {

// Holds the temporary tree's path for the mount child. It is only set when the child is started by
// the test below.
const char* const kMountChildDir = "CINELUNE_MOUNT_CHILD_DIR";

// Opens a connection of its own to the given catalogue. It returns the captions of listed records
// in caption order, or a single marker text when the catalogue can't be opened, so the comparison
// shows why.
QStringList listedUnder(const QString& db)
{
    TDbConnection c;
    QStringList out;
    if (!OpenCatalogue(c, db))
        return {"<no catalogue>"};
    TStmt s = PrepareStmt(c.get(), "SELECT Caption FROM VideoFichiers WHERE Listed=1 ORDER BY Caption");
    while (s && sqlite3_step(s.get()) == SQLITE_ROW)
        out << ColumnText(s.get(), 0);
    return out;
}

} // namespace

TEST(FileBoxMountChild, ListInsideItsOwnMounts)
{
    if (qEnvironmentVariableIsEmpty(kMountChildDir))
        GTEST_SKIP() << "runs only as the child of SubfoldersOnOtherFileSystemsAreListed";
    const QString dir = qEnvironmentVariable(kMountChildDir);
    // Mounts a fresh tmpfs over v/usb inside the child's own mount namespace, then puts a copy of
    // a.mp4 on it as b.mp4.
    ASSERT_EQ(mount("none", QFile::encodeName(dir + "/v/usb").constData(), "tmpfs", 0, nullptr), 0) << strerror(errno);
    ASSERT_TRUE(QFile::copy(dir + "/v/a.mp4", dir + "/v/usb/b.mp4"));
    // Runs two jobs, each into its own catalogue. "folder" lists dir/v with OpenFolder. "drives"
    // uses OpenAll, with Drives reporting dir/v as the only drive.
    for (const char* job : {"folder", "drives"}) {
        TDbConnection conn;
        ASSERT_TRUE(OpenCatalogue(conn, dir + "/" + job + ".db3"));
        TOrvFileBox box;
        box.CreateDesignActions();
        box.SetTableName("VideoFichiers");
        box.SetConnection(conn.get());
        // The lambda captures dir by value.
        box.Drives = [dir] { return QStringList{dir + "/v"}; };
        QString::fromLatin1(job) == "folder" ? box.OpenFolder(dir + "/v") : box.OpenAll();
        ASSERT_TRUE(box.WaitForIdle(120000));
        box.SetConnection(nullptr);
    }
}

TEST_F(FileBoxTest, SubfoldersOnOtherFileSystemsAreListedButNotByAllDrives)
{
    ASSERT_TRUE(haveTools()) << "scripts/setup installs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("v/a.mp4")));
    // The mount point is created by the parent. The child only mounts over it.
    QDir().mkpath(path("v/usb"));
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(kMountChildDir, tmp.path());
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    // unshare gives the child a user namespace with root mapped and a mount namespace. The child
    // can then mount without privileges on the host.
    child.start("unshare", {"--user", "--map-root-user", "--mount", QCoreApplication::applicationFilePath(),
                            "--gtest_filter=FileBoxMountChild.ListInsideItsOwnMounts"});
    ASSERT_TRUE(child.waitForFinished(180000));
    ASSERT_EQ(child.exitCode(), 0) << "the child could not mount or list (user namespaces needed)";
    // The tmpfs went away with the child's namespace; its record stays.
    EXPECT_EQ(listedUnder(path("folder.db3")), QStringList({path("v/a.mp4"), path("v/usb/b.mp4")}));
    // OpenFolder followed v into the tmpfs and listed usb/b.mp4. OpenAll listed only a.mp4, on the
    // drive's own file system.
    EXPECT_EQ(listedUnder(path("drives.db3")), QStringList{path("v/a.mp4")});
}

TEST_F(FileBoxTest, PseudoFileSystemTreesAreNeverScanned)
{
    // For each tree, the log must hold nothing between start and end, and the seen count must stay
    // 0.
    for (const char* tree : {"/proc", "/sys", "/dev", "/run"}) {
        log.clear();
        box->OpenFolder(tree);
        waitIdle();
        EXPECT_EQ(log, QStringList({"start", "end"})) << tree;
        EXPECT_EQ(box->SeenCount(), 0) << tree;
    }
}

// ---- Clipboard

TEST(PastedFilePaths, UriListThenGnomeCopiedFiles)
{
    // Plain text naming a file is not a pasted file list, and a null mime data gives an empty list
    // too.
    QMimeData none;
    none.setText("/tmp/a.mp4");
    EXPECT_TRUE(PastedFilePaths(&none).isEmpty());
    EXPECT_TRUE(PastedFilePaths(nullptr).isEmpty());

    QMimeData uris;
    // Only local files are kept from a URI list, so the https entry is dropped.
    uris.setUrls({QUrl::fromLocalFile("/v/a b.mp4"), QUrl("https://example.org/x.mp4")});
    EXPECT_EQ(PastedFilePaths(&uris), QStringList{"/v/a b.mp4"});

    // The first line is the verb, copy or cut, and gives the same result either way. The URLs are
    // percent-decoded, while the empty line and the sftp entry are skipped.
    for (const char* verb : {"copy", "cut"}) {
        QMimeData gnome;
        gnome.setData("x-special/gnome-copied-files",
                      QByteArray(verb) + "\nfile:///v/a%20b.mp4\nfile:///v/%C3%A9t%C3%A9\n\nsftp://host/x.mp4\n");
        EXPECT_EQ(PastedFilePaths(&gnome), QStringList({"/v/a b.mp4", "/v/été"})) << verb;
    }
}

TEST_F(FileBoxTest, PasteReadsTheGnomeFileManagersList)
{
    ASSERT_TRUE(haveTools()) << "scripts/setup installs ffmpeg and exiftool";
    ASSERT_TRUE(copyClip(path("g/a.mp4")));
    ASSERT_TRUE(copyClip(path("g/in side/b.mp4")));
    // The clipboard takes ownership of the mime data, so it is created with new and not deleted
    // here.
    auto* data = new QMimeData;
    // The list names a folder and a file. Pasting the folder lists the clip inside it.
    data->setData("x-special/gnome-copied-files", "copy\n" + QUrl::fromLocalFile(path("g/in side")).toEncoded() + "\n"
                                                      + QUrl::fromLocalFile(path("g/a.mp4")).toEncoded());
    QGuiApplication::clipboard()->setMimeData(data);
    box->naPasteFiles->Execute();
    waitIdle();
    QStringList listed = box->CaptionsOfList();
    // Only which files are listed is checked, not their order.
    listed.sort();
    EXPECT_EQ(listed, QStringList({path("g/a.mp4"), path("g/in side/b.mp4")}));
}

// ---- The open dialog's "Tous fichiers (*.*)"

TEST(OpenDialogFilter, AllFilesShowsFilesWithoutExtension)
{
    // Each description|patterns pair becomes "description (patterns)", and semicolons between
    // patterns become spaces. "*.*" also gets "*", so files without a dot match.
    EXPECT_EQ(DialogFilterToQt("Vidéos (*.mp4)|*.mp4;*.lrf|Tous fichiers (*.*)|*.*"),
              "Vidéos (*.mp4 *.lrf);;Tous fichiers (*.* *)");
    EXPECT_EQ(DialogFilterToQt("Fichiers texte (*.txt)|*.txt"), "Fichiers texte (*.txt)");

    QTemporaryDir dir;
    for (const char* name : {"README", "clip.mp4", "notes.txt"})
        QFile(dir.filePath(name)).open(QIODevice::WriteOnly);
    QFileDialog dialog(nullptr, "Sélectionnez les fichiers à ouvrir", dir.path());
    // The Qt dialog is needed because the native one has no QFileSystemModel child to inspect.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setNameFilters(DialogFilterToQt("Vidéos (*.mp4)|*.mp4|Tous fichiers (*.*)|*.*").split(";;"));
    auto* model = dialog.findChild<QFileSystemModel*>();
    ASSERT_TRUE(model);
    QSignalSpy loaded(model, &QFileSystemModel::directoryLoaded);
    dialog.show();
    // A file counts as shown when the model has it, it is enabled, and one of the model's name
    // filters matches its name.
    auto shown = [&](const char* name) {
        const QModelIndex i = model->index(dir.filePath(name));
        return i.isValid() && (model->flags(i) & Qt::ItemIsEnabled) && !model->nameFilters().isEmpty()
               && [&] {
                      for (const QString& f : model->nameFilters())
                          if (QRegularExpression(QRegularExpression::wildcardToRegularExpression(f)).match(name).hasMatch())
                              return true;
                      return false;
                  }();
    };
    dialog.selectNameFilter(dialog.nameFilters().first());
    // The directory may already have loaded during show(). Otherwise the test waits for it.
    ASSERT_TRUE(loaded.count() > 0 || loaded.wait(5000));
    EXPECT_TRUE(shown("clip.mp4"));
    EXPECT_FALSE(shown("README"));
    dialog.selectNameFilter(dialog.nameFilters().last());
    // Lets the dialog apply the newly selected filter before the files are checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(shown("README"));
    EXPECT_TRUE(shown("notes.txt"));
    EXPECT_TRUE(shown("clip.mp4"));
}

// ---- A catalogue replaced under a running job

TEST_F(FileBoxTest, OpeningAnotherCatalogueStopsTheJobBeforeClosingTheConnection)
{
    ASSERT_TRUE(haveTools()) << "scripts/setup installs ffmpeg and exiftool";
    for (int i = 0; i < 6; ++i)
        ASSERT_TRUE(copyClip(path(QStringLiteral("s/clip%1.mp4").arg(i))));
    // Counts how often BeforeLister ran. The test waits for the first call.
    std::atomic_int listing{0};
    box->BeforeLister = [&](TBaseSRFichier*) {
        ++listing;
        // 300 ms per file keeps the job running while the catalogue is replaced.
        QThread::msleep(300);
        return true;
    };
    box->OpenFolder(path("s"));
    // BeforeLister is raised on this thread: keep handling events until it came.
    testutil::WaitFor([&] { return listing != 0; }, 60000);
    ASSERT_TRUE(box->Busy());
    const int setsBefore = view.sets;

    QString error;
    // This overload gets the box as well. By the time it returns, the job has ended, the box uses
    // the new connection, and the view has been bound again.
    ASSERT_TRUE(OpenCatalogue(conn, path("db2/other.db3"), *box, &error)) << error.toStdString();
    EXPECT_FALSE(box->Busy());
    EXPECT_EQ(box->Connection(), conn.get());
    EXPECT_GT(view.sets, setsBefore);  // the view was rebound
    EXPECT_EQ(log.last(), "end");

    box->BeforeLister = nullptr;
    // With the delay gone, a one-file listing lands in the new catalogue and gives one row there.
    box->OpenFiles({path("s/clip0.mp4")});
    waitIdle();
    EXPECT_EQ(countRows(), 1);  // in the new catalogue

    // A failed open leaves the box without a connection, never with a closed one.
    EXPECT_FALSE(OpenCatalogue(conn, QString(), *box));
    EXPECT_EQ(box->Connection(), nullptr);
}
