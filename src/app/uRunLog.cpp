/*
 * Writes one run log file: Start truncates it and writes a header, Write adds lines, Stop writes a
 * footer and closes it. Each public method takes the mutex and the ...Locked helpers expect it
 * held, so lines from several threads do not mix. When the file cannot be opened, m_started stays
 * false and every write does nothing until the next Start.
 */
#include "uRunLog.h"

#include <QDateTime>
#include <QLocale>
#include <QMutexLocker>

// 79 characters: an opening brace, 77 dashes and a closing brace.
const QString TRunLog::Separator = QLatin1Char('{') + QString(77, QLatin1Char('-')) + QLatin1Char('}');
const QString TRunLog::Banner = QStringLiteral("*** Fichier Log pour Cinelune ***");

QString TRunLog::DateTimeText(const QDateTime& moment)
{
    // Day and month names come from this locale, whatever the system's own.
    const QLocale fr(QLocale::French, QLocale::France);
    return fr.toString(moment.date(), QLocale::LongFormat) + QStringLiteral(" à ") +
           fr.toString(moment.time(), QStringLiteral("HH:mm:ss"));
}

void TRunLog::Start(const QString& path)
{
    QMutexLocker lock(&m_lock);
    // A second Start closes the first file without a footer.
    if (m_file.isOpen())
        m_file.close();
    m_file.setFileName(path);
    // Each run starts the file afresh; a failure only means no log.
    m_started = m_file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text);
    WriteSeparatorLocked();
    WriteLocked(Banner);
    WriteLocked(QStringLiteral("Commencé le ") + DateTimeText(QDateTime::currentDateTime()));
}

void TRunLog::Write(const QString& line)
{
    QMutexLocker lock(&m_lock);
    WriteLocked(line);
}

void TRunLog::Stop()
{
    QMutexLocker lock(&m_lock);
    // Without a successful Start there is no footer to write.
    if (!m_started)
        return;
    WriteSeparatorLocked();
    WriteLocked(Banner);
    WriteLocked(QStringLiteral("Terminé le ") + DateTimeText(QDateTime::currentDateTime()));
    m_file.close();
    m_started = false;
}

bool TRunLog::Started() const
{
    QMutexLocker lock(&m_lock);
    return m_started;
}

QString TRunLog::FileName() const
{
    QMutexLocker lock(&m_lock);
    return m_file.fileName();
}

void TRunLog::WriteSeparatorLocked()
{
    WriteLocked(QString());
    WriteLocked(Separator);
}

void TRunLog::WriteLocked(const QString& line)
{
    if (!m_started)
        return;
    // Stored as UTF-8; in text mode the newline is written as the platform's line end.
    m_file.write((line + QLatin1Char('\n')).toUtf8());
    m_file.flush();
}
