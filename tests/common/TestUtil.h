#pragma once
// Small helpers shared by the test executables.
#include <QDir>
#include <QString>
#include <QStandardPaths>
#include <cstdlib>

namespace testutil {

// Folder of generated fixtures (clips made with ffmpeg at test time) inside the build tree.
inline QString fixtureDir()
{
    const char* b = std::getenv("CINELUNE_BINARY_DIR");
    QString dir = QString::fromUtf8(b ? b : ".") + "/fixtures";
    QDir().mkpath(dir);
    return dir;
}

inline bool haveProgram(const QString& name)
{
    return !QStandardPaths::findExecutable(name).isEmpty();
}

} // namespace testutil
