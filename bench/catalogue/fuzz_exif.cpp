// Fuzz driver of the Exif text parsers: ExifTool's output split into lines, tag lookup,
// every field derived from it and both markup texts.
#include "catalogue/uExif.h"
#include "catalogue/uVideoFichiers.h"

#include <QByteArray>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void FuzzOne(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TVideoFichier v;
    v.Exif = ExifOutputLines(bytes);
    v.FillFromExif();
    SummaryMarkup(v.Exif);
    FullMarkup(v.Exif);
    DataVueMarkup(QString::fromUtf8(bytes), FullMarkup(v.Exif), true, false);
    const QString text = QString::fromUtf8(bytes);
    int32_t d = 0;
    ExifDuration(text, d);
    QString t, c, s;
    ExifDateGroup(text, t, c, s);
    ExifToFloat(text);
    ExifToInt(text);
    if (d < 0)
        std::abort();
}

#ifdef CL_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOne(data, size);
    return 0;
}
#else
// Without libFuzzer: mutate seeds shaped like ExifTool's output for a while.
int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const QByteArray seeds[] = {
        "Create Date                     : 2023:07:14 10:20:30\nDuration                        : 0:01:23\n",
        "Duration : 12.345 s\nImage Width : 1920\nImage Height : 1080\nVideo Frame Rate : 29.97\n",
        "Duration : 1 days 2:03:04\nCreate Date : 0000:00:00 00:00:00\nEncoder : \xC3\xA9<url x>\n",
    };
    QRandomGenerator gen(7);
    QElapsedTimer timer;
    timer.start();
    long runs = 0;
    while (timer.elapsed() < seconds * 1000LL) {
        QByteArray b = seeds[gen.bounded(3)];
        const int edits = 1 + static_cast<int>(gen.bounded(16));
        for (int e = 0; e < edits && !b.isEmpty(); ++e) {
            const qsizetype at = gen.bounded(static_cast<int>(b.size()));
            switch (gen.bounded(4)) {
            case 0: b[at] = static_cast<char>(gen.bounded(256)); break;
            case 1: b.remove(at, 1 + gen.bounded(8)); break;
            case 2: b.insert(at, b.mid(gen.bounded(static_cast<int>(b.size())), 1 + gen.bounded(12))); break;
            default: b.insert(at, ":.s \n"[gen.bounded(5)]);
            }
        }
        FuzzOne(reinterpret_cast<const uint8_t*>(b.constData()), static_cast<size_t>(b.size()));
        ++runs;
    }
    std::printf("%ld inputs, no failure\n", runs);
    return 0;
}
#endif
