#pragma once
// Clips whose every picture shows its own number in binary (ten blocks of 16 pixels on
// row 60 of a 160x120 picture, white for a set bit), made by ffmpeg, and the numbers of
// the pictures that ffmpeg itself decodes from a file, to compare the player's with.
#include "common/TestUtil.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <functional>
#include <vector>

namespace numbered {

inline int FrameNumber(const QImage& picture)
{
    if (picture.width() < 160 || picture.height() < 120)
        return -1;
    int n = 0;
    for (int bit = 0; bit < 10; ++bit)
        if (qGray(picture.pixel(bit * 16 + 8, 60)) > 128)
            n |= 1 << bit;
    return n;
}

// The lavfi source of numbered pictures at a rate ("25", "30000/1001").
inline QString Source(const QString& rate)
{
    return "color=c=black:s=160x120:r=" + rate
           + ",geq=lum='if(bitand(N\\,pow(2\\,floor(X/16)))\\,235\\,16)':cb=128:cr=128";
}

inline bool RunFfmpeg(const QStringList& args, QByteArray* out = nullptr)
{
    QProcess p;
    p.start("ffmpeg", QStringList{"-hide_banner", "-loglevel", "error", "-y"} + args);
    if (!p.waitForStarted())
        return false;
    QByteArray data;
    while (!p.waitForFinished(100) && p.state() != QProcess::NotRunning)
        data += p.readAllStandardOutput();
    data += p.readAllStandardOutput();
    if (out)
        *out = data;
    return p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
}

// A clip in the fixture folder made once by ffmpeg with these arguments (the output
// file is appended), then changed by patch when given (a header field rewritten).
inline QString Clip(const QString& name, const QStringList& args,
                    const std::function<bool(QByteArray&)>& patch = nullptr)
{
    const QString dir = testutil::fixtureDir() + "/cli";
    QDir().mkpath(dir);
    return testutil::MakeOnce(dir + "/" + name, [&](const QString& tmp) {
        const QString made = patch ? tmp + ".unpatched." + QFileInfo(name).suffix() : tmp;
        if (!RunFfmpeg(args + QStringList{made}))
            return false;
        if (!patch)
            return true;
        QFile f(made);
        if (!f.open(QIODevice::ReadOnly))
            return false;
        QByteArray bytes = f.readAll();
        f.close();
        QFile::remove(made);
        QFile o(tmp);
        return patch(bytes) && o.open(QIODevice::WriteOnly) && o.write(bytes) == bytes.size();
    });
}

// The numbers of the pictures ffmpeg presents, in order (every one, no rate applied).
inline std::vector<int> FfmpegFrames(const QString& file)
{
    QByteArray raw;
    std::vector<int> numbers;
    if (!RunFfmpeg({"-i", file, "-map", "0:v:0", "-fps_mode", "passthrough", "-f", "rawvideo", "-pix_fmt", "gray", "-"},
                   &raw))
        return numbers;
    constexpr int kSize = 160 * 120;
    for (qsizetype at = 0; at + kSize <= raw.size(); at += kSize) {
        int n = 0;
        for (int bit = 0; bit < 10; ++bit)
            if (quint8(raw[at + 60 * 160 + bit * 16 + 8]) > 128)
                n |= 1 << bit;
        numbers.push_back(n);
    }
    return numbers;
}

} // namespace numbered
