#pragma once
// French for Qt's own texts (dialog buttons, file dialogs), from the translations the
// system ships, and the program's identity for the desktop.
class QCoreApplication;

// Installs Qt's French translations on app; false when they are not installed.
bool InstallQtFrench(QCoreApplication& app);
// Application name, organisation, desktop file name, window icon, French locale.
void SetProgramIdentity();
