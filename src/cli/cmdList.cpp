// cinelune-cli list: runs a file box job into a catalogue file, or prints its list.
#include "uCliCommand.h"

#include "catalogue/uExif.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/ZipMcpt.h"

#include <QFileInfo>
#include <climits>

// Declared ahead so that listCommand can name runList before its body.
static int runList(const QStringList& args);

static const CliCommand listCommand(
    "list",
    "list --db FILE [--exiftool PATH|--no-exiftool] [--zip --unzip-folder DIR] "
    "(--folder DIR | --playlist FILE | --files PATH...) [--sort TEXT] [--show] [--verbose]",
    "list videos (the common video containers: .mp4, .mov, .mkv, .avi, .mts, .webm, ... and .lrf) into a catalogue file; --show prints the current list, --verbose each folder and file", runList);

namespace {

// Filled only by parse. The flags record which options were given, and the checks at the end of
// parse reject combinations that do not go together.
struct ListOptions {
    QString db;
    QString exiftool;
    // Tells an explicit --exiftool apart from the default path, so it can be checked against
    // --no-exiftool and applied only when given.
    bool exiftoolSet = false;
    bool noExiftool = false;
    bool zip = false;
    QString unzipFolder;
    QString folder;
    QString playlist;
    QStringList files;
    // Counts each --folder, --playlist and --files occurrence. Giving "--folder A --folder B" also
    // counts 2 and is refused.
    int jobs = 0;
    QString sort;
    // Lets even an empty --sort text reach SetSortText, which then decides whether it is valid.
    bool sortSet = false;
    bool show = false;
    bool verbose = false;  // each folder scanned and file listed, on standard output
};

// Empty text when the arguments read well, else why they do not.
QString parse(const QStringList& args, ListOptions& o)
{
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Takes the next argument whatever it is, so "--db --show" sets db to "--show". It returns
        // false only when no argument is left.
        const auto value = [&](QString& out) {
            if (i + 1 >= args.size())
                return false;
            out = args[++i];
            return true;
        };
        if (a == QLatin1String("--db")) {
            if (!value(o.db))
                return QStringLiteral("--db needs a file");
        } else if (a == QLatin1String("--exiftool")) {
            // An empty program is refused here, so an empty ExifTool path can only come from
            // --no-exiftool.
            if (!value(o.exiftool) || o.exiftool.isEmpty())
                return QStringLiteral("--exiftool needs a program");
            o.exiftoolSet = true;
        } else if (a == QLatin1String("--no-exiftool")) {
            o.noExiftool = true;
        } else if (a == QLatin1String("--zip")) {
            o.zip = true;
        } else if (a == QLatin1String("--unzip-folder")) {
            if (!value(o.unzipFolder) || o.unzipFolder.isEmpty())
                return QStringLiteral("--unzip-folder needs a folder");
        } else if (a == QLatin1String("--folder")) {
            if (!value(o.folder) || o.folder.isEmpty())
                return QStringLiteral("--folder needs a folder");
            ++o.jobs;
        } else if (a == QLatin1String("--playlist")) {
            if (!value(o.playlist) || o.playlist.isEmpty())
                return QStringLiteral("--playlist needs a file");
            ++o.jobs;
        } else if (a == QLatin1String("--files")) {
            ++o.jobs;
            // Takes every following argument up to the next one starting with "--". For example,
            // "--files a.mp4 b.mov --show" gives two files and leaves --show to the loop.
            while (i + 1 < args.size() && !args[i + 1].startsWith(QLatin1String("--")))
                o.files << args[++i];
            // The files list accumulates, so this fails only if no path was given before the next
            // option. A second --files is refused later through jobs.
            if (o.files.isEmpty())
                return QStringLiteral("--files needs at least one path");
        } else if (a == QLatin1String("--sort")) {
            if (!value(o.sort))
                return QStringLiteral("--sort needs a text");
            o.sortSet = true;
        } else if (a == QLatin1String("--show")) {
            o.show = true;
        } else if (a == QLatin1String("--verbose")) {
            o.verbose = true;
        } else {
            return QStringLiteral("unknown argument '%1'").arg(a);
        }
    }
    if (o.db.isEmpty())
        return QStringLiteral("--db is required");
    if (o.exiftoolSet && o.noExiftool)
        return QStringLiteral("--exiftool and --no-exiftool exclude each other");
    // True when exactly one of --zip and --unzip-folder was given; both or neither pass.
    if (o.zip != !o.unzipFolder.isEmpty())
        return QStringLiteral("--zip and --unzip-folder go together");
    if (o.jobs > 1)
        return QStringLiteral("give one of --folder, --playlist and --files");
    // Without a job there is nothing to do unless --show asks for the current list.
    if (o.jobs == 0 && !o.show)
        return QStringLiteral("give --folder, --playlist, --files or --show");
    return QString();
}

} // namespace

static int runList(const QStringList& args)
{
    ListOptions o;
    const QString problem = parse(args, o);
    if (!problem.isEmpty())
        return cliUsageError(listCommand, problem);

    // With neither option, the ExifTool path stays as it already was.
    if (o.noExiftool)
        SetExifToolPath(QString());
    else if (o.exiftoolSet)
        SetExifToolPath(o.exiftool);

    TDbConnection conn;
    QString error;
    // On failure, error holds the reason printed after the prefix.
    if (!OpenCatalogue(conn, o.db, &error)) {
        cliErr(QStringLiteral("cinelune-cli list: cannot open the catalogue: %1").arg(error));
        return 1;
    }

    TOrvFileBox box;
    box.CreateDesignActions();
    box.SetTableName(QStringLiteral("VideoFichiers"));
    box.SetConnection(conn.get());
    // A refused sort text is a usage error. The box's connection is cleared before returning, as
    // it is at the normal end.
    if (o.sortSet && !box.SetSortText(o.sort)) {
        box.SetConnection(nullptr);
        return cliUsageError(listCommand, QStringLiteral("sort text must be column names with ASC or DESC"));
    }
    // The main window's extension test.
    box.OnOpenTestExtension = [extensions = DefaultVideoExtensions()](const QString& ext) {
        return extensions.contains(ext);
    };
    if (o.verbose) {
        box.OnOpenFolderFound = [](const QString& folder) { cliOut(QStringLiteral("scan: ") + folder); };
        box.OnOpenFileFound = [](TBaseSRFichier* rec) { cliOut(QStringLiteral("listed: ") + rec->Caption); };
    }
    if (o.zip) {
        box.IncludeZip = true;
        // Made absolute here, so a relative --unzip-folder resolves against the current directory
        // at start-up.
        box.UnzipFolder = QFileInfo(o.unzipFolder).absoluteFilePath();
        // Each archive gets its own TMiniZip whose messages go to standard error. The returned
        // flag reports to the box whether extraction succeeded.
        box.ZipExtractor = [](const QString& archive, const QString& folder) {
            TMiniZip zip;
            zip.MessageSink = [](const QString& text) { cliErr(text); };
            const bool ok = zip.OpenAndExtractAll(archive, folder);
            // A failure with no error text prints nothing extra.
            if (!ok && !zip.LastError().isEmpty())
                cliErr(QStringLiteral("cinelune-cli list: %1: %2").arg(archive, zip.LastError()));
            return ok;
        };
    }

    int code = 0;
    if (o.jobs == 1) {
        // The folder or playlist is checked before any job starts. On failure, code 1 also skips
        // --show below.
        if (!o.folder.isEmpty() && !QFileInfo(o.folder).isDir()) {
            cliErr(QStringLiteral("cinelune-cli list: no such folder: %1").arg(o.folder));
            code = 1;
        } else if (!o.playlist.isEmpty() && !QFileInfo(o.playlist).isFile()) {
            cliErr(QStringLiteral("cinelune-cli list: no such playlist: %1").arg(o.playlist));
            code = 1;
        } else {
            if (!o.folder.isEmpty())
                box.OpenFolder(o.folder);
            else if (!o.playlist.isEmpty())
                box.OpenPlayList(o.playlist);
            else
                box.OpenFiles(o.files);
            // INT_MAX makes the wait effectively unbounded, so the counts printed next describe
            // the finished job.
            box.WaitForIdle(INT_MAX);
            cliOut(QStringLiteral("listed: %1 seen: %2").arg(box.ListedCount()).arg(box.SeenCount()));
        }
    }
    // Runs after the job, so the printed captions include what was just listed; with code 1
    // nothing is printed.
    if (code == 0 && o.show)
        for (const QString& caption : box.CaptionsOfList())
            cliOut(caption);
    // Clears the box's connection on this path, as the sort-text error path also does.
    box.SetConnection(nullptr);
    return code;
}
