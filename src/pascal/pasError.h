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

// Kinds of run-time error, numbered as the dialect's TIFException enumeration.
enum ErrorKind : int {
    erNoError = 0,
    erOutOfRange = 10,
    erDivideByZero = 15,
    erException = 20,
    erCustomError = 24,
};
// The names of TIFException, in order.
const char* const* errorKindNames();
constexpr int kErrorKindCount = 25;
// ExceptionToString: the text of an error kind with its parameter.
QString errorKindText(int kind, const QString& param);

// A run-time error, thrown through the interpreter and caught by try..except or by the
// engine. Line 0 means "not known yet": the node that sees it first fills it in.
struct ScriptError {
    ScriptError(QString text = {}, int at = 0, bool stop = false, int errorKind = erException)
        : message(std::move(text)), line(at), fatal(stop), kind(errorKind)
    {
    }
    QString message;
    int line = 0;
    bool fatal = false; // not caught by try..except (the run was stopped)
    int kind = erException;
    QString param; // ExceptionParam; the message when empty
};

// Thrown by host routines and run-time library functions to stop the script.
[[noreturn]] void raiseError(const QString& message);

} // namespace pas
