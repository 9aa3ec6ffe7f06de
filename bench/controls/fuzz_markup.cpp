// Fuzz driver of TLinkEdit's markup: any UTF-16 text is rendered; the document must
// show exactly the displayed text and every link must lie inside it.
#include "controls/uLinkMarkup.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QRandomGenerator>
#include <QTextDocument>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

static void FuzzOne(const uint8_t* data, size_t size)
{
    const QString markup = QString::fromUtf16(reinterpret_cast<const char16_t*>(data), qsizetype(size / 2));
    QTextDocument doc;
    LinkMarkup::Render(markup, TMarkupDefaults{}, &doc);
    QString plain = LinkMarkup::PlainText(markup);
    plain.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const int shown = doc.characterCount() - 1;
    if (shown != plain.size())
        std::abort();
    for (const TMarkupLink& l : LinkMarkup::Links(markup))
        if (l.Start < 0 || l.End > shown || l.Start > l.End)
            std::abort();
}

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzOne(data, size);
    return 0;
}

