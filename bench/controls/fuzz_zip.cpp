// Fuzz driver of the zip reader: any bytes as an archive, extracted into a scratch
// folder; nothing may be written beside that folder.
#include "controls/ZipMcpt.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <zlib.h>

static void FuzzOne(const uint8_t* data, size_t size)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("in.zip");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            return;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TMiniZip zip;
    zip.MessageSink = [](const QString&) {};
    zip.OpenAndExtractAll(archive, tmp.filePath("out"));
    for (int i = 0; i < zip.Count(); ++i)
        zip.FindEntry(zip.Entry(i).Name());
    const QStringList top = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : top)
        if (name != QLatin1String("in.zip") && name != QLatin1String("out"))
            std::abort();
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOne(data, size);
    return 0;
}

