#include "pasError.h"

namespace pas {

QString CompileMessage::toString() const
{
    static const char* const names[] = {"Error", "Warning", "Hint"};
    return QStringLiteral("[%1] %2(%3:%4): %5")
        .arg(QLatin1String(names[kind]), file)
        .arg(line)
        .arg(col)
        .arg(text);
}

void raiseError(const QString& message)
{
    throw ScriptError{message, 0};
}

} // namespace pas
