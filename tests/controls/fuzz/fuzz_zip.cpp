// libFuzzer driver for the zip reader: any bytes as an archive, extracted into a
// scratch folder that must hold everything written.
#include "controls/ZipMcpt.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTemporaryDir tmp;
    const QString archive = tmp.filePath("in.zip");
    {
        QFile f(archive);
        if (!f.open(QIODevice::WriteOnly))
            return 0;
        f.write(reinterpret_cast<const char*>(data), qint64(size));
    }
    TMiniZip zip;
    zip.MessageSink = [](const QString&) {};
    zip.OpenAndExtractAll(archive, tmp.filePath("out"));
    for (int i = 0; i < zip.Count(); ++i)
        zip.FindEntry(zip.Entry(i).Name());
    // Nothing may land beside the archive except the output folder.
    const QStringList top = QDir(tmp.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : top)
        if (name != QLatin1String("in.zip") && name != QLatin1String("out"))
            std::abort();
    return 0;
}
