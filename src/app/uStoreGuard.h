#pragma once
// Checks the portable preferences file before it is read: a file that does not hold
// text (an unreadable encoding, control bytes) is moved aside, so the program starts
// with its defaults and the user's file is kept for inspection.
#include <QString>

// True when the file holds readable ini text (or does not exist).
bool IniFileLooksSound(const QString& fileName);
// Moves an unsound file to fileName + ".corrompu" (numbered when taken); returns the
// new name, or empty when nothing was moved.
QString SetAsideCorruptIni(const QString& fileName);
