#pragma once
// The console "reg" tool, run in process on the per-user hive: "delete KEY /F" and
// "import FILE" with Windows .reg text files ("Windows Registry Editor Version 5.00" or
// "REGEDIT4", UTF-16 or ANSI). Only HKEY_CURRENT_USER lives in the hive; sections of
// other root keys are skipped and reported.
#include <QString>
#include <QStringList>

class THive;

struct TRegImportReport {
    bool ok = false;      // read, and every HKEY_CURRENT_USER line applied
    int keys = 0;         // sections applied (created or deleted)
    int values = 0;       // values set or deleted
    QStringList skipped;  // sections outside HKEY_CURRENT_USER
    QStringList errors;   // "line N: ..."
};

// Decodes a .reg file: UTF-16 either way or UTF-8 after their byte-order marks; without
// one, UTF-16 LE when the second byte is null, else UTF-8, else the locale code page.
QString RegDecodeText(const QByteArray& bytes);

TRegImportReport RegImportText(THive& hive, const QString& text);
TRegImportReport RegImportFile(THive& hive, const QString& fileName);

// keyText: "HKCU\Software\LBV" or "HKEY_CURRENT_USER\Software\LBV". Deletes the key with
// its sub-keys; false when the key is missing, outside the hive or the root itself.
bool RegDeleteKey(THive& hive, const QString& keyText);

// The tool itself. parameters as given to the program ("delete HKCU\Software\LBV /F",
// "import \"/path/LBV.reg\""); quotes group words as on a command line. Returns the exit
// code: 0 success, 1 failure. Messages go to output when given.
int RunRegTool(THive& hive, const QString& parameters, QString* output = nullptr);
int RunRegTool(const QString& parameters, QString* output = nullptr);  // on the default hive
