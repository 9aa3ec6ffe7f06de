/*
 * Decodes a playlist's bytes and turns each kept line into an absolute, clean entry through
 * CleanAbsolutePath. The encoding comes from a byte-order mark when there is one, else from the
 * system code page.
 */
#include "uPlayList.h"

#include "uCleanPath.h"

#include <QStringDecoder>
#include <optional>

namespace {

// Blanks and control characters, as a playlist line is trimmed.
QString TrimControls(const QString& s)
{
    qsizetype b = 0, e = s.size();
    // U+FEFF counts as a blank only at the start of a line, where a leftover byte-order mark would
    // sit.
    while (b < e && (s[b].unicode() <= 0x20 || s[b].unicode() == 0xFEFF))
        ++b;
    while (e > b && s[e - 1].unicode() <= 0x20)
        --e;
    return s.mid(b, e - b);
}

} // namespace

QStringList PlayListEntries(const QByteArray& data, const QString& base)
{
    const std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(data);
    QStringDecoder decode(bom ? *bom : QStringConverter::System);
    const QString text = decode(data);
    QStringList entries;
    // With Windows line ends each piece keeps a trailing '\r' (0x0D); TrimControls removes it
    // because it is at most 0x20.
    for (const QString& raw : text.split(u'\n')) {
        const QString line = TrimControls(raw);
        if (line.isEmpty() || line.startsWith(u'#'))
            continue;
        entries << CleanAbsolutePath(line, base);
    }
    return entries;
}
