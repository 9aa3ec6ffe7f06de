/*
 * Runs exiftool on one file and splits its text output into 'Tag : value' lines, then reads values
 * from those lines and builds the markup the data view shows. The program path and the time limit
 * are process-wide settings behind one mutex, and the path is searched on first read unless it was
 * set first. TExifOneShot waits with a deadline and an optional cancel flag, and it overwrites the
 * caller's lines only when output arrived. The markup builders escape every value through
 * LinkMarkup::Escape.
 */
#include "uExif.h"

#include "controls/uLinkMarkup.h"

#include <QDeadlineTimer>
#include <QMutex>
#include <QMutexLocker>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <algorithm>

namespace {

// How often a run with a cancel flag looks at it.
constexpr qint64 kCancelSliceMs = 50;

QMutex g_settingsLock;
bool g_pathSet = false;
QString g_path;
int g_timeLimit = 30000;

// Tags in the summary, in this order; 'Create Date' is looked up through ExifRecordDate instead of
// by name.
const char* const kSummaryTags[] = {"File Size",         "Create Date",   "Duration",
                                    "Image Width",       "Image Height",  "Video Frame Rate",
                                    "Compressor ID",     "Audio Format",  "Audio Channels",
                                    "Audio Bits per Sample", "Audio Sample Rate"};

} // namespace

QString DefaultExifToolPath()
{
    return QStandardPaths::findExecutable(QStringLiteral("exiftool"));
}

QString ExifToolPath()
{
    QMutexLocker lock(&g_settingsLock);
    // The default is searched only on the first read; a path set earlier, even an empty one, is
    // kept.
    if (!g_pathSet) {
        g_path = DefaultExifToolPath();
        g_pathSet = true;
    }
    return g_path;
}

void SetExifToolPath(const QString& path)
{
    QMutexLocker lock(&g_settingsLock);
    g_path = path;
    g_pathSet = true;
}

int ExifTimeLimit()
{
    QMutexLocker lock(&g_settingsLock);
    return g_timeLimit;
}

void SetExifTimeLimit(int ms)
{
    QMutexLocker lock(&g_settingsLock);
    // Non-positive limits become 1 ms, so the stored limit is never -1, which QProcess waits read
    // as no limit.
    g_timeLimit = ms > 0 ? ms : 1;
}

QStringList ExifOutputLines(const QByteArray& output)
{
    QStringList lines = QString::fromUtf8(output).split(u'\n');
    // Output ending in a newline would otherwise leave an empty last line; CRLF endings lose their
    // '\r'.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    for (QString& line : lines)
        if (line.endsWith(u'\r'))
            line.chop(1);
    return lines;
}

TExifOneShot::TExifOneShot(const QString& program, int timeLimitMs) : m_program(program), m_timeLimit(timeLimitMs)
{
}

bool TExifOneShot::Run(const QString& file, QStringList& lines)
{
    const QString program = m_program.isEmpty() ? ExifToolPath() : m_program;
    // Returns false only here, when no program is known. Every later outcome, including a timeout,
    // a cancel or a crash, returns true and leaves lines untouched unless output was read.
    if (program.isEmpty())
        return false;
    const int limit = m_timeLimit > 0 ? m_timeLimit : ExifTimeLimit();
    QProcess p;
    p.setProgram(program);
    // "--" ends the options: a file name starting with '-' is still a file.
    p.setArguments(ExifToolOptions() << QStringLiteral("--") << ExifFileArgument(file));
    p.setStandardInputFile(QProcess::nullDevice());
    p.start(QIODevice::ReadOnly);
    if (!p.waitForStarted(limit))
        return true;
    // QProcess drains both pipes while waiting, so a chatty standard error cannot block.
    // With a cancel flag the wait is cut in short slices, so it is seen at once.
    const QDeadlineTimer deadline(limit);
    for (;;) {
        const bool cancelled = m_cancel && *m_cancel;
        if (cancelled || deadline.hasExpired()) {
            p.kill();
            p.waitForFinished(-1);
            return true;
        }
        const qint64 left = std::max<qint64>(1, deadline.remainingTime());
        // Without a cancel flag one wait covers all the time left; with one, e.g. 30000 ms left is
        // cut into 50 ms waits, and the flag is checked between them.
        if (p.waitForFinished(static_cast<int>(m_cancel ? std::min<qint64>(kCancelSliceMs, left) : left)))
            break;
        // waitForFinished also returns false when the process has already stopped; this check
        // leaves the loop instead of spinning until the deadline.
        if (p.state() == QProcess::NotRunning)
            break;
    }
    if (p.exitStatus() != QProcess::NormalExit)
        return true;
    const QByteArray out = p.readAllStandardOutput();
    p.readAllStandardError();  // captured and not used
    if (out.isEmpty())
        return true;  // the file vanished or could not be read
    lines = ExifOutputLines(out);
    return true;
}

QStringList ExifToolOptions()
{
    // "-All" keeps every other tag that a run without tag names prints.
    return {QStringLiteral("-api"), QStringLiteral("QuickTimeUTC"), QStringLiteral("-Duration#"),
            QStringLiteral("-All")};
}

QString ExifFileArgument(const QString& file)
{
    // For example, '-x.mov' becomes './-x.mov'; names starting with '#' or a space get the same
    // prefix, and other names pass unchanged.
    if (!file.isEmpty() && (file[0] == u'-' || file[0] == u'#' || file[0].isSpace()))
        return QStringLiteral("./") + file;
    return file;
}

bool RunExifTool(const QString& file, QStringList& lines)
{
    TExifOneShot runner;
    return runner.Run(file, lines);
}

QString GetExifValue(const QString& tag, const QStringList& lines)
{
    const QString t = tag.trimmed().toLower();
    for (const QString& line : lines) {
        // Takes the first line whose first tag-length characters, trimmed and lowercased, equal
        // the tag, so 'create date' matches 'Create Date : ...'. The value is everything after the
        // first colon, trimmed; a matching line without a colon comes back whole.
        if (line.left(t.size()).trimmed().toLower() != t)
            continue;
        const qsizetype colon = line.indexOf(u':');
        return (colon < 0 ? line : line.mid(colon + 1)).trimmed();
    }
    return QString();
}

QDate ExifDateOf(const QString& value)
{
    const auto number = [&value](int from, int n) {
        bool ok = false;
        const int v = value.mid(from, n).toInt(&ok, 10);
        return ok ? v : 0;
    };
    // Reads fixed columns 'YYYY:MM:DD', so '2021:07:14 10:00:00' gives 2021-07-14. Unparsable
    // fields become 0, so '0000:00:00' and any year up to 1904 give a null date.
    const QDate date(number(0, 4), number(5, 2), number(8, 2));
    return date.isValid() && date.year() > 1904 ? date : QDate();
}

QString ExifRecordDate(const QStringList& lines)
{
    // Files without a QuickTime creation date (AVI, MKV, MTS from cameras), or with a
    // zero one, carry the shooting time under other tags.
    for (const char* tag : {"Create date", "Date/Time Original", "Media Create Date"}) {
        // The first tag whose value holds a valid date after 1904 wins; a zero 'Create date' falls
        // through to the next tag.
        const QString value = GetExifValue(QString::fromLatin1(tag), lines);
        if (ExifDateOf(value).isValid())
            return value;
    }
    return QString();
}

QStringList ExifReadableLines(const QStringList& lines)
{
    // Drops every line before the 'ExifTool Version Number' line; without that line, all lines are
    // kept.
    for (qsizetype i = 0; i < lines.size(); ++i)
        if (lines[i].section(u':', 0, 0).trimmed().compare(QLatin1String("ExifTool Version Number"), Qt::CaseInsensitive)
            == 0)
            return lines.mid(i);
    return lines;
}

// Matroska dates come with nanoseconds, which only make the line wrap.
QString ExifReadableValue(const QString& value)
{
    static const QRegularExpression dateTime(
        QStringLiteral("^(\\d{4}:\\d\\d:\\d\\d \\d\\d:\\d\\d:\\d\\d)(?:\\.\\d+)?(?:[+-]\\d\\d:\\d\\d|Z)?$"));
    const QRegularExpressionMatch m = dateTime.match(value);
    if (!m.hasMatch())
        return value;
    // For example, '2021:07:14 10:00:00.123456789+02:00' gives '2021:07:14 10:00:00'. A year of
    // 1904 or earlier shows as all zeros, and a value not shaped as a date and time returns as it
    // is.
    if (value.left(4).toInt() <= 1904)
        return QStringLiteral("0000:00:00 00:00:00");
    return m.captured(1);
}

QStringList ExifWithValue(const QStringList& lines, const QString& tag, const QString& value)
{
    QStringList out = lines;
    bool found = false;
    for (QString& line : out) {
        const qsizetype p = line.indexOf(u':');
        // Every line whose key matches, ignoring case, is rewritten after its colon; with no
        // match, a new line is appended with the tag padded to 32 characters.
        if (p >= 0 && line.left(p).trimmed().compare(tag, Qt::CaseInsensitive) == 0) {
            line = line.left(p + 1) + u' ' + value;
            found = true;
        }
    }
    if (!found)
        out << tag.leftJustified(32) + QStringLiteral(": ") + value;
    return out;
}

QString SummaryMarkup(const QStringList& lines)
{
    const QStringList readable = ExifReadableLines(lines);
    QString s;
    for (const char* tag : kSummaryTags) {
        const QString name = QString::fromLatin1(tag);
        // The date the record is filed under, so the summary agrees with its group.
        const QString value = name == QLatin1String("Create Date") ? ExifRecordDate(readable) : GetExifValue(name, readable);
        s += QStringLiteral("<br>  ") + name + QStringLiteral(":   <color Navy>")
             + LinkMarkup::Escape(ExifReadableValue(value)) + QStringLiteral("</color>");
    }
    const QString encoder = GetExifValue(QStringLiteral("Encoder"), readable);
    s += QStringLiteral("<br>  Encoder:   <color Navy>")
         + (encoder.isEmpty() ? QStringLiteral("     ---") : LinkMarkup::Escape(encoder)) + QStringLiteral("</color>");
    return s;
}

QString FullMarkup(const QStringList& lines)
{
    QString s;
    for (const QString& line : ExifReadableLines(lines)) {
        const qsizetype p = line.indexOf(u':');
        if (p < 0)
            continue;
        const QString key = line.left(p).trimmed();
        // Lines without a colon, keys containing 'exiftool' and the File Name line are left out of
        // the full view.
        if (key.toLower().contains(QLatin1String("exiftool")) || key == QLatin1String("File Name"))
            continue;
        s += QStringLiteral("<br>  ") + LinkMarkup::Escape(key) + QStringLiteral(":   <color Blue>")
             + LinkMarkup::Escape(ExifReadableValue(line.mid(p + 1).trimmed())) + QStringLiteral("</color>");
    }
    return s;
}

QString DataVueMarkup(const QString& listName, const QString& markup, bool hasScn, bool hasSrt)
{
    // Each flag keeps its width when absent, so 'srt' stays in the same column whether or not
    // 'scn' is shown.
    const QString flags = QString::fromLatin1(hasScn ? "scn  " : "     ") + QString::fromLatin1(hasSrt ? "srt" : "   ");
    return QStringLiteral("<br><b><color Black><Size 10>") + LinkMarkup::Escape(listName)
           + QStringLiteral("</Size></b></color><br center>") + markup + QStringLiteral("<br><color Gray>") + flags
           + QStringLiteral("</color><br center>");
}
