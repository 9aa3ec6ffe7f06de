#pragma once
// French for Qt's own texts (dialog buttons, file dialogs), from the translations the
// system ships, and the program's identity for the desktop.
class QCoreApplication;
class QIcon;

// Installs Qt's French translations on app; false when they are not installed.
bool InstallQtFrench(QCoreApplication& app);
// Application name, organisation, desktop file name, window icon, French locale.
void SetProgramIdentity();
// The program's icon at the usual sizes, drawn from images/cinelune.svg: pictures,
// so that no icon engine plugin is loaded for it at start.
QIcon ProgramIcon();
