/*
 * Decides whether an ini file holds readable text and, when it does not, renames it aside under a
 * free numbered suffix. With a UTF-16 byte order mark the file needs an even size and a clean
 * decode; any other file is read as UTF-8, and then only control characters other than CR, LF and
 * tab make it unsound.
 */
#include "uStoreGuard.h"

#include "uAppLog.h"

#include <QFile>
#include <QStringDecoder>

bool IniFileLooksSound(const QString& fileName)
{
    QFile f(fileName);
    // A missing file counts as sound: there is nothing to move.
    if (!f.exists())
        return true;
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = f.readAll();
    QString text;
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        // An odd byte count cannot hold whole UTF-16 units.
        if (bytes.size() % 2 != 0)
            return false;
        QStringDecoder decode(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                              QStringDecoder::Flag::Stateless);
        text = decode(bytes.mid(2));
        if (decode.hasError())
            return false;
    } else {
        // UTF-8 with or without its mark, or the system code page: any byte decodes,
        // so only control bytes tell a broken file.
        text = QString::fromUtf8(bytes.startsWith("\xEF\xBB\xBF") ? bytes.mid(3) : bytes);
    }
    for (QChar c : text)
        if (c.unicode() < 0x20 && c != u'\r' && c != u'\n' && c != u'\t')
            return false;
    return true;
}

QString SetAsideCorruptIni(const QString& fileName)
{
    if (IniFileLooksSound(fileName))
        return {};
    QString target = fileName + QStringLiteral(".corrompu");
    // Tries .corrompu, then .corrompu2, .corrompu3 and so on until a name is free.
    for (int i = 2; QFile::exists(target); ++i)
        target = fileName + QStringLiteral(".corrompu%1").arg(i);
    if (!QFile::rename(fileName, target)) {
        qCWarning(lcApp) << "setting the unreadable preferences file" << fileName << "aside failed";
        // When the rename fails the file is removed instead, and empty is returned just as for a
        // sound file.
        QFile::remove(fileName);
        return {};
    }
    qCWarning(lcApp) << "the preferences file" << fileName << "could not be read; kept as" << target;
    return target;
}
