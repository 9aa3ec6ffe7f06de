/*
 * Parses Windows .reg text and applies it to a THive. RegDecodeText turns the file's bytes into
 * text, then RegImportText walks the lines, tracking which key section it is in: section headers
 * create or delete keys, and value lines are parsed by ParseValueLine into a type and raw bytes
 * before being written or deleted. Every outcome is tallied in a TRegImportReport. RunRegTool
 * splits a command line, runs a delete or an import, and turns the result into an exit code and
 * console-style messages.
 */
#include "uRegFile.h"

#include "uHive.h"

#include <QFile>
#include <QProcess>
#include <QStringDecoder>
#include <QtEndian>

namespace {

// A stateless decoder keeps no partial sequence between calls; the result is false when any byte
// sequence was invalid, though text still receives the decoded characters.
bool Decode(QStringConverter::Encoding enc, QByteArrayView bytes, QString& text)
{
    QStringDecoder dec(enc, QStringConverter::Flag::Stateless);
    text = dec(bytes);
    return !dec.hasError();
}

// "HKEY_CURRENT_USER\a\b" -> true, "a\b"; false for other root keys.
bool SplitRoot(const QString& full, QString& rootName, QString& path)
{
    // Splits at the first backslash only: "HKCU\Software\X" gives "HKCU" and "Software\X", while a
    // bare "HKCU" gives an empty path, which stands for the root key.
    const qsizetype slash = full.indexOf(u'\\');
    rootName = slash < 0 ? full : full.left(slash);
    path = slash < 0 ? QString() : full.mid(slash + 1);
    return rootName.compare(QLatin1String("HKEY_CURRENT_USER"), Qt::CaseInsensitive) == 0 ||
           rootName.compare(QLatin1String("HKCU"), Qt::CaseInsensitive) == 0;
}

// Reads a quoted text at pos (on the opening quote); pos ends after the closing quote.
bool ParseQuoted(const QString& line, qsizetype& pos, QString& out)
{
    out.clear();
    for (qsizetype i = pos + 1; i < line.size(); ++i) {
        const QChar c = line.at(i);
        if (c == u'\\' && i + 1 < line.size()) {
            out.append(line.at(++i));
        } else if (c == u'"') {
            pos = i + 1;
            return true;
        } else {
            out.append(c);
        }
    }
    return false;
}

// Accepts comma-separated hex pairs such as "01,ff, 0a" (bytes 0x01 0xFF 0x0A). Empty parts are
// skipped, so a trailing comma or joined continuation lines do no harm, and "hex:" with nothing
// after it gives empty data.
bool ParseHexBytes(const QString& text, QByteArray& out)
{
    out.clear();
    for (const QString& part : text.split(u',')) {
        const QString t = part.trimmed();
        if (t.isEmpty())
            continue;
        bool ok = false;
        const uint v = t.toUInt(&ok, 16);
        // The size limit rejects three or more digits even when the value would fit in a byte,
        // such as "0ff".
        if (!ok || t.size() > 2)
            return false;
        out.append(char(v));
    }
    return true;
}

// One "name"=data line. deleteValue set for "name"=-.
bool ParseValueLine(const QString& line, QString& name, bool& deleteValue, TRegValueType& type,
                    QByteArray& data, QString& error)
{
    deleteValue = false;
    qsizetype pos = 0;
    // "@" names the key's default value, which THive keeps under an empty name.
    if (line.startsWith(u'@')) {
        name.clear();
        pos = 1;
    } else if (line.startsWith(u'"')) {
        if (!ParseQuoted(line, pos, name)) {
            error = QStringLiteral("unterminated value name");
            return false;
        }
    } else {
        error = QStringLiteral("not a value line");
        return false;
    }
    while (pos < line.size() && line.at(pos).isSpace())
        ++pos;
    if (pos >= line.size() || line.at(pos) != u'=') {
        error = QStringLiteral("'=' expected");
        return false;
    }
    const QString rest = line.mid(pos + 1).trimmed();
    // "name"=- asks for the value to be deleted; nothing after the "=" is parsed further.
    if (rest == QLatin1String("-")) {
        deleteValue = true;
        return true;
    }
    if (rest.startsWith(u'"')) {
        qsizetype p = 0;
        QString value;
        // Nothing but spaces may follow the closing quote of a string value.
        if (!ParseQuoted(rest, p, value) || !rest.mid(p).trimmed().isEmpty()) {
            error = QStringLiteral("bad string value");
            return false;
        }
        type = REG_SZ;
        data = THive::EncodeString(value);
        return true;
    }
    const QString lower = rest.toLower();
    // Up to eight hex digits: "dword:0000001f" becomes 31, stored as the four little-endian bytes
    // 1f 00 00 00.
    if (lower.startsWith(QLatin1String("dword:"))) {
        const QString hex = rest.mid(6).trimmed();
        bool ok = false;
        const uint v = hex.toUInt(&ok, 16);
        if (!ok || hex.isEmpty() || hex.size() > 8) {
            error = QStringLiteral("bad dword value");
            return false;
        }
        type = REG_DWORD;
        data = QByteArray(4, '\0');
        qToLittleEndian<uint32_t>(v, data.data());
        return true;
    }
    QString bytes;
    if (lower.startsWith(QLatin1String("hex:"))) {
        type = REG_BINARY;
        bytes = rest.mid(4);
    } else if (lower.startsWith(QLatin1String("hex("))) {
        // The type number between the parentheses is read as hex: "hex(2):41,00" gives type 2
        // (REG_EXPAND_SZ), "hex(b):..." gives 11 (REG_QWORD). A check of close > 4 requires at
        // least one digit.
        const qsizetype close = rest.indexOf(u')');
        bool ok = false;
        const uint t = close > 4 ? rest.mid(4, close - 4).toUInt(&ok, 16) : 0;
        if (!ok || close + 1 >= rest.size() || rest.at(close + 1) != u':') {
            error = QStringLiteral("bad hex(type) value");
            return false;
        }
        // Expandable and multi-strings are kept as the bytes the file gives.
        type = TRegValueType(t);
        bytes = rest.mid(close + 2);
    } else {
        error = QStringLiteral("unknown value type");
        return false;
    }
    if (!ParseHexBytes(bytes, data)) {
        error = QStringLiteral("bad hex bytes");
        return false;
    }
    return true;
}

} // namespace

// Byte-order marks are tested first and stripped. Without one, a nonzero first byte followed by a
// null, as in "W\0i\0", is taken as UTF-16 LE. Empty input gives empty text.
QString RegDecodeText(const QByteArray& bytes)
{
    QString text;
    if (bytes.startsWith("\xFF\xFE")) {
        Decode(QStringConverter::Utf16LE, QByteArrayView(bytes).sliced(2), text);
    } else if (bytes.startsWith("\xFE\xFF")) {
        Decode(QStringConverter::Utf16BE, QByteArrayView(bytes).sliced(2), text);
    } else if (bytes.startsWith("\xEF\xBB\xBF")) {
        Decode(QStringConverter::Utf8, QByteArrayView(bytes).sliced(3), text);
    } else if (bytes.size() >= 2 && bytes.at(0) != 0 && bytes.at(1) == 0) {
        Decode(QStringConverter::Utf16LE, bytes, text);
    } else if (!Decode(QStringConverter::Utf8, bytes, text)) {
        // ANSI files of the other platform: the locale's code page, else Latin-1.
        if (!Decode(QStringConverter::System, bytes, text))
            Decode(QStringConverter::Latin1, bytes, text);
    }
    return text;
}

TRegImportReport RegImportText(THive& hive, const QString& text)
{
    TRegImportReport report;
    QString normalized = text;
    // "\r\n" is replaced before lone "\r", so a Windows line ending becomes one newline and not
    // two.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(u'\r', u'\n');
    const QStringList lines = normalized.split(u'\n');

    qsizetype i = 0;
    // Leading blank lines are skipped; the header must then match one of the two forms exactly,
    // case included, after trimming.
    while (i < lines.size() && lines.at(i).trimmed().isEmpty())
        ++i;
    const QString header = i < lines.size() ? lines.at(i).trimmed() : QString();
    if (header != QLatin1String("Windows Registry Editor Version 5.00") &&
        header != QLatin1String("REGEDIT4")) {
        report.errors << QStringLiteral("not a registry file (no header)");
        return report;
    }
    ++i;

    // None holds before the first section and after a deletion section, Hive once a key was
    // opened, Skipped inside sections of other root keys, and Failed when the key could not be
    // created. Values are written only in Hive.
    enum class Section { None, Hive, Skipped, Failed } section = Section::None;
    THiveKey key;
    for (; i < lines.size(); ++i) {
        // The line number is taken before continuation lines are joined, so an error cites the
        // first physical line of a value.
        const qsizetype lineNo = i + 1;
        QString line = lines.at(i).trimmed();
        // Comment lines are dropped before the continuation check, so a comment ending in "\" does
        // not swallow the next line.
        if (line.startsWith(u';'))
            continue;
        // Long hexadecimal data continues on the next lines after a trailing "\".
        while (line.endsWith(u'\\') && !line.startsWith(u'[') && i + 1 < lines.size()) {
            line.chop(1);
            line += lines.at(++i).trimmed();
        }
        if (line.isEmpty())
            continue;
        const QString where = QStringLiteral("line %1: ").arg(lineNo);

        if (line.startsWith(u'[') && line.endsWith(u']')) {
            // "[-HKCU\a]" deletes the key: both "[-" and "]" are cut off before the root is split
            // off.
            const bool remove = line.startsWith(QLatin1String("[-"));
            const QString full = line.mid(remove ? 2 : 1, line.size() - (remove ? 3 : 2)).trimmed();
            QString rootName, path;
            if (!SplitRoot(full, rootName, path)) {
                section = Section::Skipped;
                report.skipped << full;
                continue;
            }
            if (remove) {
                section = Section::None;
                // A path made only of separators names the root key itself.
                if (path.split(u'\\', Qt::SkipEmptyParts).isEmpty()) {
                    report.errors << where + QStringLiteral("the root key cannot be deleted");
                    continue;
                }
                // Deleting a missing key is not an error, as with the platform's tool.
                if (!hive.OpenKey(path).IsValid() || hive.DeleteKeyTree(hive.Root(), path))
                    ++report.keys;
                else
                    report.errors << where + QStringLiteral("cannot delete ") + full;
                continue;
            }
            // An empty path returns the root, so a "[HKEY_CURRENT_USER]" section writes values on
            // the root key.
            key = hive.CreateKey(path);
            if (key.IsValid()) {
                section = Section::Hive;
                ++report.keys;
            } else {
                section = Section::Failed;
                report.errors << where + QStringLiteral("cannot create ") + full;
            }
            continue;
        }

        // Lines inside skipped sections are not parsed at all, so malformed lines there produce no
        // error.
        if (section == Section::Skipped)
            continue;
        QString name, error;
        bool deleteValue = false;
        TRegValueType type = REG_NONE;
        QByteArray data;
        // Lines are parsed before the section is checked, so a malformed line outside any section
        // reports its parse error rather than the section error.
        if (!ParseValueLine(line, name, deleteValue, type, data, error)) {
            report.errors << where + error;
            continue;
        }
        if (section != Section::Hive) {
            report.errors << where + QStringLiteral("value outside a key section");
            continue;
        }
        if (deleteValue) {
            TRegValueType t;
            QByteArray old;
            // A missing value counts as deleted: QueryValue failing means there is nothing to
            // delete.
            if (!hive.QueryValue(key, name, t, old) || hive.DeleteValue(key, name))
                ++report.values;
            else
                report.errors << where + QStringLiteral("cannot delete value ") + name;
        } else if (hive.SetValue(key, name, type, data)) {
            ++report.values;
        } else {
            report.errors << where + QStringLiteral("cannot write value ") + name;
        }
    }
    // Skipped sections do not affect ok; only errors do. A missing header already returned with ok
    // left false.
    report.ok = report.errors.isEmpty();
    return report;
}

TRegImportReport RegImportFile(THive& hive, const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly)) {
        TRegImportReport report;
        report.errors << QStringLiteral("cannot open ") + fileName;
        return report;
    }
    // The whole file is read into memory and decoded at once before any line is applied.
    return RegImportText(hive, RegDecodeText(f.readAll()));
}

bool RegDeleteKey(THive& hive, const QString& keyText)
{
    QString rootName, path;
    // Rejects other root keys and any path that names only the root, such as "HKCU" or "HKCU\\".
    if (!SplitRoot(keyText.trimmed(), rootName, path) || path.split(u'\\', Qt::SkipEmptyParts).isEmpty())
        return false;
    return hive.DeleteKeyTree(hive.Root(), path);
}

int RunRegTool(THive& hive, const QString& parameters, QString* output)
{
    // Quotes group words, so "import \"/path/a b.reg\"" gives two arguments.
    const QStringList args = QProcess::splitCommand(parameters);
    QString message;
    int code = 1;
    // With no arguments value(0) is empty, which matches no verb and ends in the syntax error.
    const QString verb = args.value(0).toLower();
    if (verb == QLatin1String("delete") && args.size() >= 2) {
        bool force = false, syntaxOk = true;
        // Only "/F", in any case, may follow the key; any other extra argument is a syntax error,
        // which is checked before the missing-/F case.
        for (qsizetype i = 2; i < args.size(); ++i) {
            if (args.at(i).compare(QLatin1String("/f"), Qt::CaseInsensitive) == 0)
                force = true;
            else
                syntaxOk = false;
        }
        if (!syntaxOk) {
            message = QStringLiteral("ERROR: Invalid syntax.");
        } else if (!force) {
            // Nobody can answer the confirmation question of a hidden console.
            message = QStringLiteral("ERROR: /F is needed to delete without confirmation.");
        } else if (RegDeleteKey(hive, args.at(1))) {
            message = QStringLiteral("The operation completed successfully.");
            code = 0;
        } else {
            // RegDeleteKey's false covers a missing key, another root key, and the root itself
            // alike.
            message = QStringLiteral("ERROR: The system was unable to find the specified registry key or value.");
        }
    } else if (verb == QLatin1String("import") && args.size() == 2) {
        const TRegImportReport r = RegImportFile(hive, args.at(1));
        QStringList lines;
        for (const QString& s : r.skipped)
            lines << QStringLiteral("Skipped (outside HKEY_CURRENT_USER): ") + s;
        for (const QString& e : r.errors)
            lines << QStringLiteral("ERROR: ") + e;
        // On failure no success line is added and code stays 1; skipped sections are listed first,
        // then errors.
        if (r.ok) {
            lines << QStringLiteral("The operation completed successfully.");
            code = 0;
        }
        message = lines.join(u'\n');
    } else {
        message = QStringLiteral("ERROR: Invalid syntax.");
    }
    if (output)
        *output = message;
    return code;
}

int RunRegTool(const QString& parameters, QString* output)
{
    // Each call opens its own connection to the default hive file, which is closed when the call
    // returns.
    THive hive;
    return RunRegTool(hive, parameters, output);
}
