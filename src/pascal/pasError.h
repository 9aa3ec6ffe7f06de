#pragma once
// Errors of the script engine: compile messages and run-time errors.
#include <QString>

namespace pas {

// A compiler message: "[Error] (12:5): Unknown identifier 'Foo'".
struct CompileMessage {
    enum KindOf { Error, Warning, Hint };
    KindOf kind = Error;
    QString file; // empty for the main script text
    int line = 0, col = 0;
    QString text;
    QString toString() const;
};

// Thrown by the compiler at the first error: one clear message, no cascade.
struct CompileError {
    CompileMessage msg;
};

// A run-time error, thrown through the interpreter and caught by try..except or by the
// engine. Line 0 means "not known yet": the node that sees it first fills it in.
struct ScriptError {
    QString message;
    int line = 0;
    bool fatal = false; // not caught by try..except (the run was stopped)
};

// Thrown by host routines and run-time library functions to stop the script.
[[noreturn]] void raiseError(const QString& message);

} // namespace pas
