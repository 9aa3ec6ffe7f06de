#pragma once
// The run log: one text file in the documents folder that tells when the program
// started and ended, plus the lines the main window writes on the way. Lines are
// appended and flushed one by one, so a long listing costs one write per line.
// Any thread may write; nothing is reported when the file cannot be written.
#include <QFile>
#include <QMutex>
#include <QString>

class TRunLog {
public:
    static const QString Separator;  // 77 dashes between braces
    static const QString Banner;     // "*** Fichier Log pour Cinelune ***"

    // Starts a fresh file: an empty line, the separator, the banner, "Commencé le ...".
    void Start(const QString& path);
    void Write(const QString& line);
    // The separator, the banner, "Terminé le ..."; then the file is closed.
    void Stop();

    bool Started() const;
    QString FileName() const;
    // "dimanche 13 décembre 2026 à 02:50:12" for a moment.
    static QString DateTimeText(const QDateTime& moment);

private:
    void WriteLocked(const QString& line);
    void WriteSeparatorLocked();

    mutable QMutex m_lock;
    QFile m_file;
    bool m_started = false;
};
