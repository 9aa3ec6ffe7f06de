#include "uExifBatch.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>

namespace {

// Short waits keep an abort request answered quickly.
constexpr int kSliceMs = 50;

} // namespace

TExifBatch::TExifBatch(const QString& program, int timeLimitMs) : m_program(program), m_timeLimit(timeLimitMs)
{
}

TExifBatch::~TExifBatch()
{
    stopProcess(true);
}

bool TExifBatch::NeedsOneShot(const QString& file)
{
    // One argument per line: line breaks would split the name, and the reader trims
    // leading blanks and treats '#' as a comment; absolute paths start with '/'.
    return !file.startsWith(u'/') || file.contains(u'\n') || file.contains(u'\r');
}

bool TExifBatch::ensureStarted()
{
    const QString program = m_program.isEmpty() ? ExifToolPath() : m_program;
    if (m_proc && m_proc->state() == QProcess::Running && program == m_runningProgram)
        return true;
    stopProcess(false);
    if (program.isEmpty() || m_startFailed)
        return false;
    m_proc = std::make_unique<QProcess>();
    m_proc->setProgram(program);
    m_proc->setArguments({QStringLiteral("-stay_open"), QStringLiteral("True"), QStringLiteral("-@"), QStringLiteral("-")});
    m_proc->start(QIODevice::ReadWrite);
    ++m_starts;
    if (!m_proc->waitForStarted(m_timeLimit > 0 ? m_timeLimit : ExifTimeLimit())) {
        // Not worth retrying for every file of the job; one-shot runs report the same.
        m_startFailed = true;
        stopProcess(false);
        return false;
    }
    m_runningProgram = program;
    return true;
}

void TExifBatch::stopProcess(bool gracefully)
{
    if (!m_proc)
        return;
    if (gracefully && m_proc->state() == QProcess::Running) {
        m_proc->write("-stay_open\nFalse\n");
        m_proc->closeWriteChannel();
        if (!m_proc->waitForFinished(1000))
            m_proc->kill();
    } else if (m_proc->state() != QProcess::NotRunning) {
        m_proc->kill();
    }
    m_proc->waitForFinished(1000);
    m_proc.reset();
    m_runningProgram.clear();
}

bool TExifBatch::oneShot(const QString& file, QStringList& lines)
{
    ++m_fallbacks;
    TExifOneShot single(m_program, m_timeLimit);
    return single.Run(file, lines);
}

bool TExifBatch::Run(const QString& file, QStringList& lines)
{
    const QString program = m_program.isEmpty() ? ExifToolPath() : m_program;
    if (program.isEmpty())
        return false;
    if (NeedsOneShot(file) || !ensureStarted())
        return oneShot(file, lines);

    const int limit = m_timeLimit > 0 ? m_timeLimit : ExifTimeLimit();
    // A numbered -execute answers with its own marker, so a stale answer of an
    // earlier, cut-short file can never be taken for this one.
    const QByteArray seq = QByteArray::number(++m_sequence);
    const QByteArray marker = "{ready" + seq + "}\n";
    QByteArray command = QFile::encodeName(file);
    command += "\n-execute" + seq + "\n";
    m_proc->readAllStandardError();
    if (m_proc->write(command) != command.size()) {
        stopProcess(false);
        return oneShot(file, lines);
    }

    QElapsedTimer clock;
    clock.start();
    QByteArray out;
    for (;;) {
        out += m_proc->readAllStandardOutput();
        qsizetype at = out.endsWith(marker) ? out.size() - marker.size() : -1;
        if (at < 0) {
            // The marker is normally last; take it anywhere at the start of a line.
            const qsizetype i = out.indexOf(marker);
            if (i >= 0 && (i == 0 || out[i - 1] == '\n'))
                at = i;
        }
        if (at >= 0) {
            out.truncate(at);
            break;
        }
        if (m_proc->state() != QProcess::Running) {
            // It died under this file: a fresh process gives the answer, the next file
            // starts a new batch.
            stopProcess(false);
            return oneShot(file, lines);
        }
        if ((m_abort && m_abort->load()) || clock.elapsed() >= limit) {
            stopProcess(false);
            return true;  // like a one-shot run that was killed: lines untouched
        }
        m_proc->waitForReadyRead(static_cast<int>(std::min<qint64>(kSliceMs, limit - clock.elapsed() + 1)));
        m_proc->readAllStandardError();  // captured and not used
    }
    if (!out.isEmpty())
        lines = ExifOutputLines(out);
    return true;
}
