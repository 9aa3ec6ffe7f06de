// cinelune-cli exif: fills a video record from a file (file system and ExifTool) and
// prints the summary or full markup that the data view shows for it.
#include "uCliCommand.h"

#include "catalogue/uExif.h"
#include "catalogue/uVideoFichiers.h"

#include <QFileInfo>

// Declared ahead so that exifCommand can name runExif before its body.
static int runExif(const QStringList& args);

static const CliCommand exifCommand("exif", "exif FILE [--full] [--exiftool PROGRAM]",
                                    "print the Exif summary (or the full Exif) the data view shows for FILE",
                                    runExif, CliCommand::DrawsNoText{});

static int runExif(const QStringList& args)
{
    QString file;
    bool full = false;
    // ExifTool path already in effect, replaced by --exiftool. If it is empty and no --exiftool is
    // given, the check further down stops the command.
    QString program = ExifToolPath();
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--full")) {
            full = true;
        } else if (a == QLatin1String("--exiftool")) {
            // The pre-increment takes the next argument as the program, so "--exiftool" given last
            // is a usage error.
            if (++i >= args.size())
                return cliUsageError(exifCommand, QStringLiteral("--exiftool needs a program"));
            program = args[i];
        } else if (a.startsWith(QLatin1String("--")) || !file.isEmpty()) {
            return cliUsageError(exifCommand, QStringLiteral("unexpected argument '%1'").arg(a));
        } else {
            file = a;
        }
    }
    if (file.isEmpty())
        return cliUsageError(exifCommand, QStringLiteral("no file given"));

    const QFileInfo info(file);
    if (!info.exists()) {
        cliErr(QStringLiteral("cinelune-cli exif: %1: no such file").arg(file));
        return 1;
    }
    if (!info.isFile()) {
        cliErr(QStringLiteral("cinelune-cli exif: %1: not a file").arg(file));
        return 1;
    }
    if (program.isEmpty()) {
        cliErr(QStringLiteral("cinelune-cli exif: no ExifTool program (install exiftool or give --exiftool)"));
        return 1;
    }
    // Set before the record is filled, so the chosen program is the one in effect while
    // FillFromPath runs.
    SetExifToolPath(program);

    TVideoFichier record;
    record.FillFromPath(info.absoluteFilePath());
    // An empty Exif text counts as a failure and exits with 1 rather than printing an empty view.
    if (record.Exif.isEmpty()) {
        cliErr(QStringLiteral("cinelune-cli exif: %1: ExifTool printed nothing").arg(file));
        return 1;
    }
    const QString markup = full ? FullMarkup(record.Exif) : SummaryMarkup(record.Exif);
    cliOut(DataVueMarkup(record.ListName, markup, record.HasScn, record.HasSrt));
    return 0;
}
