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

#ifdef CONTROLS_LIBFUZZER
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
#else
// Without libFuzzer: recombine markup pieces for a while (fuzz_markup [seconds]).
int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    const int seconds = argc > 1 ? std::atoi(argv[1]) : 10;
    static const char16_t loneSurrogate[] = {0xD800, 0};
    static const char16_t* pieces[] = {u"<", u">", u"b", u"/", u"BR", u"br ", u"center", u"url ", u"URL",
                                       u"mail", u"link", u" ", u"x", u"é", u"\r", u"\n", u"size ",
                                       u"9999999999", u"-3", u"color ", u"red", u"font", u"</url>",
                                       u"<link a>", u"</link>", u"\u2029", u"\uFDD0", loneSurrogate};
    QRandomGenerator gen(5);
    QElapsedTimer timer;
    timer.start();
    long runs = 0;
    while (timer.elapsed() < seconds * 1000LL) {
        QString m;
        const int n = int(gen.bounded(80));
        for (int i = 0; i < n; ++i)
            m += QString::fromUtf16(pieces[gen.bounded(int(std::size(pieces)))]);
        FuzzOne(reinterpret_cast<const uint8_t*>(m.utf16()), size_t(m.size()) * 2);
        ++runs;
    }
    std::printf("%ld inputs, no failure\n", runs);
    return 0;
}
#endif
