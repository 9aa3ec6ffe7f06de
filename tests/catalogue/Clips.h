#pragma once
// Small clips made with ffmpeg at test time, and what exiftool itself prints for them.
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>

namespace clips {

// Runs a program with an argument vector; returns its standard output (empty on failure).
inline QByteArray run(const QString& program, const QStringList& args, int* exitCode = nullptr)
{
    QProcess p;
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(program, args);
    p.waitForFinished(120000);
    if (exitCode)
        *exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    return p.readAllStandardOutput();
}

// An H.264 clip (optionally with AAC audio) of the given size, rate and length.
inline bool make(const QString& path, int width, int height, const QString& rate, double seconds,
                 bool audio = true, const QString& creationTime = QString())
{
    QStringList a = {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                     QStringLiteral("testsrc=size=%1x%2:rate=%3:duration=%4").arg(width).arg(height).arg(rate).arg(seconds)};
    if (audio)
        a << "-f" << "lavfi" << "-i" << QStringLiteral("sine=frequency=440:sample_rate=44100:duration=%1").arg(seconds);
    a << "-c:v" << "libx264" << "-preset" << "ultrafast" << "-pix_fmt" << "yuv420p";
    if (audio)
        a << "-c:a" << "aac" << "-ac" << "2";
    if (!creationTime.isEmpty())
        a << "-metadata" << QStringLiteral("creation_time=%1").arg(creationTime);
    a << "-f" << "mp4" << path;
    int code = -1;
    run(QStringLiteral("ffmpeg"), a, &code);
    return code == 0 && QFile::exists(path);
}

// exiftool's own text for a file, asked as the catalogue asks it: local times for
// QuickTime dates and the numeric duration first.
inline QByteArray exiftoolText(const QString& path)
{
    return run(QStringLiteral("exiftool"), {"-api", "QuickTimeUTC", "-Duration#", "-All", "--", path});
}

// Tag values as exiftool prints them (printed conversion), by tag name, in one run.
inline QJsonObject exiftoolValues(const QString& path, const QStringList& tags, bool numeric = false)
{
    QStringList args{"-j"};
    if (numeric)
        args << "-n";
    for (const QString& t : tags)
        args << "-" + t;
    args << "--" << path;
    const QJsonArray a = QJsonDocument::fromJson(run(QStringLiteral("exiftool"), args)).array();
    return a.isEmpty() ? QJsonObject() : a.first().toObject();
}

} // namespace clips

#include <ostream>
// Readable QString values in test failures.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
