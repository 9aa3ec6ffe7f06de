// Fuzz driver of the playlist reader: any bytes as a playlist; every entry must come
// out absolute and clean.
#include "catalogue/uPlayList.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    for (const QString& entry : PlayListEntries(bytes, QStringLiteral("/base/lists"))) {
        if (!entry.startsWith(u'/') || entry.contains(QLatin1String("//")) || entry.contains(QLatin1String("/../"))
            || entry.endsWith(QLatin1String("/..")))
            std::abort();
    }
    return 0;
}
