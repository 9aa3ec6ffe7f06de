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

#ifdef CONTROLS_LIBFUZZER
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOne(data, size);
    return 0;
}
#else
static void put16(QByteArray& b, uint16_t v)
{
    b += char(v & 0xFF);
    b += char(v >> 8);
}

static void put32(QByteArray& b, uint32_t v)
{
    put16(b, uint16_t(v & 0xFFFF));
    put16(b, uint16_t(v >> 16));
}

// A one-entry archive, stored (method 0) or raw-deflated (method 8).
static QByteArray makeZip(const QByteArray& name, const QByteArray& content, uint16_t method)
{
    QByteArray data = content;
    if (method == 8) {
        z_stream zs{};
        deflateInit2(&zs, 9, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
        data.resize(qsizetype(deflateBound(&zs, uLong(content.size()))));
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(content.constData()));
        zs.avail_in = uInt(content.size());
        zs.next_out = reinterpret_cast<Bytef*>(data.data());
        zs.avail_out = uInt(data.size());
        deflate(&zs, Z_FINISH);
        data.resize(qsizetype(zs.total_out));
        deflateEnd(&zs);
    }
    const uint32_t crc = uint32_t(crc32(0, reinterpret_cast<const Bytef*>(content.constData()), uInt(content.size())));
    QByteArray z;
    put32(z, 0x04034B50); put16(z, 20); put16(z, 0); put16(z, method); put16(z, 0); put16(z, 0x21);
    put32(z, crc); put32(z, uint32_t(data.size())); put32(z, uint32_t(content.size()));
    put16(z, uint16_t(name.size())); put16(z, 0);
    z += name + data;
    const uint32_t dir = uint32_t(z.size());
    put32(z, 0x02014B50); put16(z, 20); put16(z, 20); put16(z, 0); put16(z, method); put16(z, 0); put16(z, 0x21);
    put32(z, crc); put32(z, uint32_t(data.size())); put32(z, uint32_t(content.size()));
    put16(z, uint16_t(name.size())); put16(z, 0); put16(z, 0); put16(z, 0); put16(z, 0); put32(z, 0); put32(z, 0);
    z += name;
    const uint32_t dirSize = uint32_t(z.size()) - dir;
    put32(z, 0x06054B50); put16(z, 0); put16(z, 0); put16(z, 1); put16(z, 1);
    put32(z, dirSize); put32(z, dir); put16(z, 0);
    return z;
}

// Without libFuzzer: mutate small archives for a while (fuzz_zip [seconds]).
int main(int argc, char** argv)
{
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    const QByteArray seeds[] = {
        makeZip("a/b.txt", QByteArray("bonjour ").repeated(40), 8),
        makeZip("stocke.bin", "tel quel", 0),
        makeZip("../x", "y", 0),
    };
    QRandomGenerator gen(11);
    QElapsedTimer timer;
    timer.start();
    long runs = 0;
    while (timer.elapsed() < seconds * 1000LL) {
        QByteArray b = seeds[gen.bounded(3)];
        const int edits = 1 + int(gen.bounded(6));
        for (int e = 0; e < edits && !b.isEmpty(); ++e) {
            const qsizetype at = gen.bounded(int(b.size()));
            switch (gen.bounded(4)) {
            case 0: b[at] = char(gen.bounded(256)); break;
            case 1: b.remove(at, 1 + gen.bounded(8)); break;
            case 2: b.insert(at, b.mid(gen.bounded(int(b.size())), 1 + gen.bounded(12))); break;
            default: b[at] = char(b[at] ^ (1 << gen.bounded(8)));
            }
        }
        FuzzOne(reinterpret_cast<const uint8_t*>(b.constData()), size_t(b.size()));
        ++runs;
    }
    std::printf("%ld inputs, no failure\n", runs);
    return 0;
}
#endif
