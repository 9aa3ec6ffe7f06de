#pragma once
// Subcommands of cinelune-cli. Each command file defines one static CliCommand,
// which enters itself in the table that main() dispatches on.
#include <QStringList>
#include <functional>
#include <vector>

struct CliCommand {
    // args: the arguments after the subcommand name. Returns the exit code
    // (2 for usage errors, by convention).
    using Run = std::function<int(const QStringList& args)>;
    CliCommand(const char* name, const char* usage, const char* summary, Run run);
    // A command that opens windows: main gives it an application with a display
    // instead of the headless one the other commands run with.
    struct NeedsDisplay {};
    CliCommand(const char* name, const char* usage, const char* summary, Run run, NeedsDisplay);
    // A command that builds widgets without showing them: a widget application on the
    // window-less platform.
    struct NeedsWidgets {};
    CliCommand(const char* name, const char* usage, const char* summary, Run run, NeedsWidgets);
    // A command that draws no text: its headless platform has no font database, whose
    // set-up and teardown (fontconfig read at exit) cost more than many a command.
    struct DrawsNoText {};
    CliCommand(const char* name, const char* usage, const char* summary, Run run, DrawsNoText);

    const char* name;
    const char* usage;
    const char* summary;
    Run run;
    bool needsDisplay = false;
    bool needsWidgets = false;
    bool drawsNoText = false;

    static const CliCommand* find(const QString& name);

    static std::vector<const CliCommand*>& all();
};

// Helpers for command files.
int cliUsageError(const CliCommand& cmd, const QString& message);
void cliOut(const QString& text);  // a line on standard output (UTF-8)
void cliErr(const QString& text);  // a line on standard error (UTF-8)
