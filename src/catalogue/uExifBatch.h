#pragma once
// One ExifTool process kept open for a whole listing job (its -stay_open batch mode):
// each file costs a short exchange on the pipes instead of a Perl start-up.
#include "uExif.h"

#include <QByteArray>
#include <atomic>
#include <memory>

class QProcess;

class TExifBatch : public TExifRunner {
public:
    // Empty program: the configured ExifToolPath() when the process starts.
    // timeLimitMs <= 0: the configured ExifTimeLimit() per file.
    explicit TExifBatch(const QString& program = QString(), int timeLimitMs = 0);
    ~TExifBatch() override;
    TExifBatch(const TExifBatch&) = delete;
    TExifBatch& operator=(const TExifBatch&) = delete;

    // Same contract and same text as TExifOneShot. A file the batch protocol cannot
    // carry, or a process that died, goes to a fresh process instead.
    bool Run(const QString& file, QStringList& lines) override;

    // Set from another thread to cut the current file short (its Exif stays as it was).
    void SetAbortFlag(const std::atomic_bool* abort) { m_abort = abort; }

    // Processes started so far (tests watch restarts).
    int Starts() const { return m_starts; }
    // Files handed to a one-shot process.
    int Fallbacks() const { return m_fallbacks; }

    // Path names that cannot travel as one line of the argument stream.
    static bool NeedsOneShot(const QString& file);

private:
    bool ensureStarted();
    void stopProcess(bool gracefully);
    bool oneShot(const QString& file, QStringList& lines);

    QString m_program;
    int m_timeLimit;
    std::unique_ptr<QProcess> m_proc;
    QString m_runningProgram;
    quint32 m_sequence = 0;
    int m_starts = 0;
    int m_fallbacks = 0;
    bool m_startFailed = false;
    const std::atomic_bool* m_abort = nullptr;
};
