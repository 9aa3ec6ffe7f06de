/*
 * Logs the exception being handled, rethrowing it to tell out-of-memory, a standard exception's
 * message or an unknown one apart.
 */
#include "uFailures.h"

#include <exception>
#include <new>

void LogCaught(TLogCategory category, const char* operation, const QString& subject)
{
    QString reason = QStringLiteral("unknown exception");
    try {
        throw;
    } catch (const std::bad_alloc&) {
        reason = QStringLiteral("out of memory");
    } catch (const std::exception& e) {
        reason = QString::fromLocal8Bit(e.what());
    } catch (...) {
    }
    // The subject is printed only when it is not empty.
    if (subject.isEmpty())
        qCWarning(category).noquote() << operation << "failed:" << reason;
    else
        qCWarning(category).noquote() << operation << subject << "failed:" << reason;
}
