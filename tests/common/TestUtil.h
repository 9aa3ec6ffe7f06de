#pragma once
// Small helpers shared by the test executables.
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QString>
#include <QStandardPaths>
#include <cstdio>
#include <cstdlib>
#include <functional>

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

// A shared fixture file, made once: tests run in parallel processes, so the maker
// writes a private file that is renamed into place only when whole. Another process
// never sees a half-written fixture. Returns the path, or an empty string on failure.
inline QString MakeOnce(const QString& path, const std::function<bool(const QString& tmp)>& make)
{
    if (QFileInfo(path).size() > 0)
        return path;
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    // The name keeps its extension: ffmpeg picks the container from it.
    const QString tmp = info.absolutePath() + QStringLiteral("/.tmp-%1-%2-")
                            .arg(QCoreApplication::applicationPid())
                            .arg(QRandomGenerator::global()->generate())
                        + info.fileName();
    if (!make(tmp) || QFileInfo(tmp).size() == 0) {
        QFile::remove(tmp);
        return QString();
    }
    if (std::rename(QFile::encodeName(tmp).constData(), QFile::encodeName(path).constData()) != 0) {
        QFile::remove(tmp);
        return QFileInfo(path).size() > 0 ? path : QString();
    }
    return path;
}

} // namespace testutil
