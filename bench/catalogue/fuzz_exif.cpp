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

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOne(data, size);
    return 0;
}

