// Fuzz driver of the .reg reader: any bytes decoded and imported into a scratch hive.
#include "platform/uHive.h"
#include "platform/uRegFile.h"

#include <QTemporaryDir>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static QTemporaryDir dir;
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    THive hive(dir.filePath(QStringLiteral("scratch.hive")));
    const QString text = RegDecodeText(bytes);
    RegImportText(hive, text);
    return 0;
}
