#pragma once
// A persistent ExifTool ("-stay_open True -@ -") that serves many files, for listing
// jobs: the same text as a fresh process per file without the start-up cost of each.
#include "uExif.h"

#include <QProcess>
#include <atomic>
#include <memory>

// Used and destroyed on one thread (a process thread of TExifPool). When the process dies or
// cannot start, the file is run in a fresh process instead and the next file starts a
// new persistent one; a file that takes longer than the time limit kills it and is run
// in a fresh process with twice the time (a busy machine makes a file slow, not hung),
// and only a file that fails there too keeps the previous lines.
class TExifStayOpen : public TExifRunner {
public:
    // Empty program: the configured ExifToolPath(), read when the process starts.
    explicit TExifStayOpen(const QString& program = QString(), int timeLimitMs = 0);
    ~TExifStayOpen() override;
    TExifStayOpen(const TExifStayOpen&) = delete;
    TExifStayOpen& operator=(const TExifStayOpen&) = delete;

    bool Run(const QString& file, QStringList& lines) override;

    // When the flag becomes true, a file under way is given up at once: the process is
    // killed and the lines kept (the caller no longer wants the text).
    void SetCancel(const std::atomic_bool* cancel) { m_cancel = cancel; }

    // Process id of the running ExifTool, 0 when none.
    qint64 ProcessId() const;
    // Files served by a fresh process because the persistent one was unavailable, died
    // or ran out of time.
    int Fallbacks() const { return m_fallbacks; }

private:
    bool Start(const QString& program);
    void Stop();
    void Kill();
    // The file read by a fresh process, unless cancelled.
    bool ReadAgain(const QString& program, const QString& file, QStringList& lines, int limitMs);
    // Line of the argument file for one argument; empty when ExifTool's argument file
    // cannot carry it (then a fresh process takes the file).
    static QByteArray ArgumentLine(const QString& arg);

    QString m_program;
    int m_timeLimit;
    std::unique_ptr<QProcess> m_process;
    QString m_started;  // program of the running process
    quint64 m_sequence = 0;
    quint32 m_salt = 0;
    int m_fallbacks = 0;
    const std::atomic_bool* m_cancel = nullptr;
};
