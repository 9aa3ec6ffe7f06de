// Fuzz driver of the portable ini file's text: decoding, lines, escaped values and
// numbers read back in two locales.
#include "actions/uIniPreferencesMan.h"

#include <QLocale>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    bool damaged = false;
    const QString text = TIniPreferencesMan::DecodeText(bytes, damaged);
    const QStringList lines = TIniPreferencesMan::SplitLines(text);
    for (const QString& line : lines) {
        const QString value = TIniPreferencesMan::UnescapeValue(line);
        // Whatever a value holds, it is written so that it reads back the same.
        if (TIniPreferencesMan::UnescapeValue(TIniPreferencesMan::EscapeValue(value)) != value)
            std::abort();
        double d = 0;
        TIniPreferencesMan::FloatValue(line, QLocale::c(), d);
        TIniPreferencesMan::FloatValue(line, QLocale(QLocale::French), d);
    }
    TIniPreferencesMan::EncodeText(lines);
    return 0;
}
