/*
 * Formats compile messages, raises run-time errors from host code, and provides two tables with
 * kErrorKindCount entries indexed by error kind. The first holds the kind names and the second
 * their texts with an optional %1 parameter.
 */
#include "pasError.h"

namespace pas {

QString CompileMessage::toString() const
{
    // Indexed by KindOf. For example, a Hint in "a.inc" at 3:7 with text "x" gives "[Hint]
    // a.inc(3:7): x"; an empty file leaves just "(3:7)".
    static const char* const names[] = {"Error", "Warning", "Hint"};
    return QStringLiteral("[%1] %2(%3:%4): %5")
        .arg(QLatin1String(names[kind]), file)
        .arg(line)
        .arg(col)
        .arg(text);
}

void raiseError(const QString& message)
{
    // The error kind takes its default, erException.
    throw ScriptError{message, 0};
}

const char* const* errorKindNames()
{
    // The order must match ErrorKind. For example, index 10 is "ErOutOfRange" (erOutOfRange = 10)
    // and index 24 is "erCustomError".
    static const char* const names[kErrorKindCount] = {
        "ErNoError", "erCannotImport", "erInvalidType", "ErInternalError", "erInvalidHeader", "erInvalidOpcode",
        "erInvalidOpcodeParameter", "erNoMainProc", "erOutOfGlobalVarsRange", "erOutOfProcRange", "ErOutOfRange",
        "erOutOfStackRange", "ErTypeMismatch", "erUnexpectedEof", "erVersionError", "ErDivideByZero", "ErMathError",
        "erCouldNotCallProc", "erOutofRecordRange", "erOutOfMemory", "erException", "erNullPointerException",
        "erNullVariantError", "erInterfaceNotSupported", "erCustomError",
    };
    return names;
}

QString errorKindText(int kind, const QString& param)
{
    static const char* const texts[kErrorKindCount] = {
        "No Error", "Cannot Import %1", "Invalid Type", "Internal error", "Invalid Header", "Invalid Opcode",
        "Invalid Opcode Parameter", "no Main Proc", "Out of Global Vars range", "Out of Proc Range", "Out Of Range",
        "Out Of Stack Range", "Type Mismatch", "Unexpected End Of File", "Version error", "divide by Zero",
        "Math error", "Could not call proc", "Out of Record Fields Range", "Out Of Memory", "Exception: %1",
        "Null Pointer Exception", "Null variant error", "Interface not supported", "%1",
    };
    // Kinds such as -1 or 25 lie outside the table.
    if (kind < 0 || kind >= kErrorKindCount)
        return QStringLiteral("Unknown error");
    const QString t = QString::fromLatin1(texts[kind]);
    // Only texts containing %1 use the parameter. erException with "x" gives "Exception: x", and
    // erCustomError gives the parameter itself.
    return t.contains(QLatin1String("%1")) ? t.arg(param) : t;
}

} // namespace pas
