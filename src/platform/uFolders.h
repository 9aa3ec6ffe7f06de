#pragma once
// Known folders of the user and the program. Every folder text ends with '/'.
#include <QString>

namespace folders {

QString WithSlash(const QString& folder);
QString Documents();      // "Personal"
QString Videos();         // "My Video"
QString UserAppData();    // $XDG_DATA_HOME
QString CommonAppData();  // first folder of $XDG_DATA_DIRS
QString ConfigHome();     // $XDG_CONFIG_HOME
QString ProgramFolder();  // folder of the running program

} // namespace folders
