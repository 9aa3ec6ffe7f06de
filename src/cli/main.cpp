// cinelune-cli: the headless face of Cinelune's libraries.
#include "uCliCommand.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTextStream>
#include <memory>
#include <cstdio>
#include <cstring>
#include <cstdlib>

CliCommand::CliCommand(const char* n, const char* u, const char* s, Run r)
    : name(n), usage(u), summary(s), run(std::move(r))
{
    all().push_back(this);
}

CliCommand::CliCommand(const char* n, const char* u, const char* s, Run r, NeedsDisplay)
    : CliCommand(n, u, s, std::move(r))
{
    needsDisplay = true;
}

CliCommand::CliCommand(const char* n, const char* u, const char* s, Run r, NeedsWidgets)
    : CliCommand(n, u, s, std::move(r))
{
    needsWidgets = true;
}

CliCommand::CliCommand(const char* n, const char* u, const char* s, Run r, DrawsNoText)
    : CliCommand(n, u, s, std::move(r))
{
    drawsNoText = true;
}

const CliCommand* CliCommand::find(const QString& name)
{
    for (const CliCommand* c : all())
        if (name == QLatin1String(c->name))
            return c;
    return nullptr;
}

std::vector<const CliCommand*>& CliCommand::all()
{
    static std::vector<const CliCommand*> commands;
    return commands;
}

void cliOut(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void cliErr(const QString& text)
{
    const QByteArray b = text.toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stderr);
    std::fputc('\n', stderr);
    std::fflush(stderr);
}

int cliUsageError(const CliCommand& cmd, const QString& message)
{
    if (!message.isEmpty())
        cliErr(QStringLiteral("cinelune-cli %1: %2").arg(QString::fromUtf8(cmd.name), message));
    cliErr(QStringLiteral("usage: cinelune-cli %1").arg(QString::fromUtf8(cmd.usage)));
    return 2;
}

static void printHelp()
{
    cliOut(QStringLiteral("usage: cinelune-cli COMMAND [ARGS...]"));
    cliOut(QStringLiteral("Commands:"));
    for (const CliCommand* c : CliCommand::all())
        cliOut(QStringLiteral("  %1\n      %2").arg(QString::fromUtf8(c->usage), QString::fromUtf8(c->summary)));
}

int main(int argc, char** argv)
{
    // Actions are QActions, which need a GUI application object. Only a command that
    // opens windows gets a display; the others use a window-less platform whatever
    // the environment says: one without fonts when they draw no text.
    const CliCommand* named = argc > 1 ? CliCommand::find(QString::fromLocal8Bit(argv[1])) : nullptr;
    const bool display = named && named->needsDisplay;
    if (!display)
        setenv("QT_QPA_PLATFORM", named && named->drawsNoText ? "minimal" : "offscreen", 1);
    // The platform start-up looks into the runtime folder and complains on standard
    // error when XDG_RUNTIME_DIR is unset (a cron job, a container, ssh without a
    // session): give it a private one for the length of the run.
    std::unique_ptr<QTemporaryDir> runtimeDir;
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        runtimeDir = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/cinelune-cli-XXXXXX"));
        if (runtimeDir->isValid())
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimeDir->path()));
    }
    const bool widgets = display || (named && named->needsWidgets);
    std::unique_ptr<QGuiApplication> app = widgets ? std::make_unique<QApplication>(argc, argv)
                                                   : std::make_unique<QGuiApplication>(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("Cinelune"));
    QCoreApplication::setOrganizationName(QStringLiteral("Orvalis"));

    QStringList args = QCoreApplication::arguments().mid(1);
    if (args.isEmpty() || args.first() == QLatin1String("--help") || args.first() == QLatin1String("-h")
        || args.first() == QLatin1String("help")) {
        printHelp();
        return args.isEmpty() ? 2 : 0;
    }
    const QString name = args.takeFirst();
    for (const CliCommand* c : CliCommand::all())
        if (name == QLatin1String(c->name))
            return c->run(args);
    cliErr(QStringLiteral("cinelune-cli: unknown command '%1' (see --help)").arg(name));
    return 2;
}
