#include "uExifStayOpen.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QRandomGenerator>

#include <climits>
#include <csignal>
#include <sys/prctl.h>
#include <unistd.h>

namespace {

constexpr qint64 kCancelSliceMs = 50;

} // namespace

TExifStayOpen::TExifStayOpen(const QString& program, int timeLimitMs)
    : m_program(program), m_timeLimit(timeLimitMs), m_salt(QRandomGenerator::system()->bounded(1000000u, 9999999u))
{
}

TExifStayOpen::~TExifStayOpen()
{
    Stop();
}

qint64 TExifStayOpen::ProcessId() const
{
    return m_process && m_process->state() == QProcess::Running ? m_process->processId() : 0;
}

QByteArray TExifStayOpen::ArgumentLine(const QString& arg)
{
    const QByteArray raw = QFile::encodeName(arg);
    if (!raw.contains('\n') && !raw.contains('\r'))
        return raw + '\n';  // leading blanks and '#' were taken care of by ExifFileArgument
    // Line breaks need ExifTool's C-string form, which keeps a backslash before '$'
    // and '@': such names go to a fresh process.
    if (raw.contains('$') || raw.contains('@'))
        return QByteArray();
    QByteArray line("#[CSTR]");
    for (const char c : raw) {
        switch (c) {
        case '\\': line += "\\\\"; break;
        case '\n': line += "\\n"; break;
        case '\r': line += "\\r"; break;
        default: line += c;
        }
    }
    return line + '\n';
}

bool TExifStayOpen::Start(const QString& program)
{
    m_process = std::make_unique<QProcess>();
    m_process->setProgram(program);
    m_process->setArguments({QStringLiteral("-stay_open"), QStringLiteral("True"), QStringLiteral("-@"),
                             QStringLiteral("-")});
    // ExifTool keeps polling its argument stream after the end of it, so a program
    // killed without warning would leave it running for ever: it dies with us.
    const pid_t parent = getpid();
    m_process->setChildProcessModifier([parent] {
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(1);
    });
    m_process->start();
    const int limit = m_timeLimit > 0 ? m_timeLimit : ExifTimeLimit();
    if (!m_process->waitForStarted(limit)) {
        m_process.reset();
        return false;
    }
    m_started = program;
    return true;
}

void TExifStayOpen::Stop()
{
    if (!m_process)
        return;
    if (m_process->state() == QProcess::Running) {
        m_process->write("-stay_open\nFalse\n");
        m_process->closeWriteChannel();
        if (!m_process->waitForFinished(2000)) {
            m_process->kill();
            m_process->waitForFinished(-1);
        }
    }
    m_process.reset();
}

void TExifStayOpen::Kill()
{
    if (!m_process)
        return;
    m_process->kill();
    m_process->waitForFinished(-1);
    m_process.reset();
}

bool TExifStayOpen::ReadAgain(const QString& program, const QString& file, QStringList& lines, int limitMs)
{
    if (m_cancel && *m_cancel)
        return true;  // nobody wants the text any more: the lines stay
    ++m_fallbacks;
    TExifOneShot once(program, limitMs);
    once.SetCancel(m_cancel);
    return once.Run(file, lines);
}

bool TExifStayOpen::Run(const QString& file, QStringList& lines)
{
    const QString program = m_program.isEmpty() ? ExifToolPath() : m_program;
    if (program.isEmpty())
        return false;
    const int limit = m_timeLimit > 0 ? m_timeLimit : ExifTimeLimit();
    if (m_process && (m_process->state() != QProcess::Running || m_started != program))
        Stop();
    if (!m_process && !Start(program))
        return ReadAgain(program, file, lines, limit);

    const QByteArray argument = ArgumentLine(ExifFileArgument(file));
    if (argument.isEmpty())
        return ReadAgain(program, file, lines, limit);
    // A number the file's own metadata cannot guess ends each answer.
    const QByteArray number = QByteArray::number(m_salt) + QByteArray::number(++m_sequence);
    const QByteArray marker = "{ready" + number + "}\n";
    QByteArray options;
    for (const QString& o : ExifToolOptions())
        options += o.toUtf8() + '\n';
    m_process->write(options + argument + "-execute" + number + '\n');

    QByteArray out;
    const QDeadlineTimer deadline(limit);
    bool died = false;
    while (!out.endsWith(marker)) {
        if (deadline.hasExpired()) {
            // Hung, or only slow on a busy machine: a fresh process reads the file
            // again with twice the time, so a slow file still gets its text.
            Kill();
            return ReadAgain(program, file, lines, limit > INT_MAX / 2 ? INT_MAX : 2 * limit);
        }
        if (m_cancel && *m_cancel) {
            Kill();  // the answer would be half read: the next file needs a new process
            return true;
        }
        // With a cancel flag the wait is cut in short slices, so it is seen at once.
        const qint64 slice = m_cancel ? std::min<qint64>(kCancelSliceMs, deadline.remainingTime()) : deadline.remainingTime();
        if (!m_process->waitForReadyRead(static_cast<int>(std::max<qint64>(1, slice)))) {
            if (m_process->state() != QProcess::Running) {
                died = true;
                break;
            }
        }
        out += m_process->readAllStandardOutput();
        m_process->readAllStandardError();  // captured and not used
    }
    if (died) {
        Stop();
        return ReadAgain(program, file, lines, limit);
    }
    out.chop(marker.size());
    if (!out.isEmpty())
        lines = ExifOutputLines(out);
    return true;
}
