// cinelune-cli unzip: extracts every entry of a zip archive into a folder.
#include "uCliCommand.h"

#include "controls/ZipMcpt.h"

// Implements the unzip subcommand: it splits its arguments into two options and exactly two paths,
// then lets TMiniZip open ARCHIVE and extract it into FOLDER in one call. Returns 2 on a usage
// error, 1 on failure, 0 on success.
static int runUnzip(const QStringList& args);

// DrawsNoText makes main start this command on the minimal platform, with no font set-up.
static const CliCommand unzipCommand("unzip", "unzip ARCHIVE FOLDER [--without-path] [--no-overwrite]",
                                     "extract every entry of a zip archive into FOLDER", runUnzip,
                                     CliCommand::DrawsNoText{});

static int runUnzip(const QStringList& args)
{
    QStringList positional;
    bool withoutPath = false, noOverwrite = false, optionsDone = false;
    for (const QString& a : args) {
        // After "--" every argument is positional, so "unzip -- -x.zip out" names an archive
        // called -x.zip; a lone "-" is positional too.
        if (!optionsDone && a == QLatin1String("--"))
            optionsDone = true;
        else if (!optionsDone && a == QLatin1String("--without-path"))
            withoutPath = true;
        else if (!optionsDone && a == QLatin1String("--no-overwrite"))
            noOverwrite = true;
        else if (!optionsDone && a.startsWith(QLatin1Char('-')) && a.size() > 1)
            return cliUsageError(unzipCommand, QStringLiteral("unknown option '%1'").arg(a));
        else
            positional << a;
    }
    if (positional.size() != 2)
        return cliUsageError(unzipCommand, QStringLiteral("expected ARCHIVE and FOLDER"));

    TMiniZip zip;
    zip.UzWithoutPath = withoutPath;
    zip.UzOverwrite = !noOverwrite;
    zip.MessageSink = [](const QString& text) { cliErr(text); };
    if (zip.OpenAndExtractAll(positional.at(0), positional.at(1)))
        return 0;
    if (!zip.LastError().isEmpty())
        cliErr(QStringLiteral("cinelune-cli unzip: %1").arg(zip.LastError()));
    return 1;
}
