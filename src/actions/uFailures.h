#pragma once
// The one reporting path for caught failures. A boundary (a handler, a preference
// operation, a thread's loop, a graph build) runs its work through GuardedCall: an
// exception that escapes the work is logged at warning level in the library's
// category, with what was being done and on what, and the boundary returns its own
// false/0/empty result. Code below the boundaries lets exceptions pass.
#include <QLoggingCategory>
#include <QString>
#include <type_traits>
#include <utility>

// A library's category, as Q_DECLARE_LOGGING_CATEGORY declares it (lcActions, ...).
using TLogCategory = const QLoggingCategory& (*)();

// Logs the exception being handled; call it inside a catch block only.
void LogCaught(TLogCategory category, const char* operation, const QString& subject = QString());

// Runs work(); when it throws, logs "operation subject: reason" and returns fallback.
template <class R, class F>
R GuardedCall(TLogCategory category, const char* operation, const QString& subject, R fallback, F&& work)
{
    try {
        return std::forward<F>(work)();
    } catch (...) {
        LogCaught(category, operation, subject);
    }
    return fallback;
}

// The same for work with no result: true when it ran to its end.
template <class F>
bool GuardedRun(TLogCategory category, const char* operation, const QString& subject, F&& work)
{
    try {
        std::forward<F>(work)();
        return true;
    } catch (...) {
        LogCaught(category, operation, subject);
    }
    return false;
}
