// cinelune-cli script FILE [--define NAME]...: compiles and runs a script with the
// host's built-ins; writeln and showmessage print to standard output.
#include "uCliCommand.h"

#include "scripting/uOrvScript.h"

#include <QFile>
#include <QFileInfo>

namespace {

int runScript(const QStringList& args);

const CliCommand command("script", "script FILE [--define NAME]...",
                         "compile and run a script; exit 1 when it does not compile, 3 on a run-time error", runScript);

int runScript(const QStringList& args)
{
    QString file;
    QStringList defines;
    for (qsizetype k = 0; k < args.size(); ++k) {
        const QString& a = args[k];
        if (a == QLatin1String("--define")) {
            if (++k >= args.size() || args[k].trimmed().isEmpty())
                return cliUsageError(command, QStringLiteral("--define needs a name"));
            defines << args[k];
        } else if (a.startsWith(QLatin1String("--define="))) {
            const QString name = a.mid(9);
            if (name.trimmed().isEmpty())
                return cliUsageError(command, QStringLiteral("--define needs a name"));
            defines << name;
        } else if (a.startsWith(QLatin1String("--"))) {
            return cliUsageError(command, QStringLiteral("unknown option '%1'").arg(a));
        } else if (file.isEmpty()) {
            file = a;
        } else {
            return cliUsageError(command, QStringLiteral("only one script file may be given"));
        }
    }
    if (file.isEmpty())
        return cliUsageError(command, QStringLiteral("no script file given"));

    QFile f(file);
    if (!QFileInfo(file).isFile() || !f.open(QIODevice::ReadOnly)) {
        cliErr(QStringLiteral("cinelune-cli script: cannot read '%1'").arg(file));
        return 2;
    }
    const QString text = QString::fromUtf8(f.readAll());

    TOrvScript host;
    host.SetScriptText(text);
    host.Defines = defines;
    host.ScriptFolder = QFileInfo(file).absolutePath();
    host.SetShowMessageSink([](const QString& t) { cliOut(t); });
    host.OnCompile = [](TOrvScript* sender) {
        sender->AddMethod(QStringLiteral("procedure writeln(s:string);"), [](TScriptArgs& a) {
            cliOut(a.value(0).toString());
            return QVariant();
        });
    };
    // The host's messages say how compilation and the run went; only a failure's go to
    // standard error, so a good run prints the script's own output and nothing else.
    host.Compile();
    if (!host.Compiled()) {
        for (const QString& m : host.Messages())
            cliErr(m);
        return 1;
    }
    host.Execute();
    if (!host.Messages().value(0).startsWith(QLatin1String("###")))
        return 0;
    for (const QString& m : host.Messages())
        cliErr(m);
    return 3;
}

} // namespace
