#pragma once
// Exif extraction: running ExifTool on a file, looking tags up in what it printed,
// and the summary and full markup texts of the data view.
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QStringList>

#include <atomic>

// ---- Settings (process-wide, safe from any thread) -------------------------------

// "exiftool" found on PATH, else empty.
QString DefaultExifToolPath();
// The configured ExifTool program; empty means no ExifTool. Starts as the default.
QString ExifToolPath();
void SetExifToolPath(const QString& path);
// Longest run allowed to one file before the program is killed (milliseconds).
int ExifTimeLimit();
void SetExifTimeLimit(int ms);

// ---- Running -----------------------------------------------------------------------

// Something that prints ExifTool's default text for a file. Run returns true when an
// ExifTool program is configured (whether or not it could run); lines receive its
// standard output only when it ran and printed something, otherwise they keep their
// content (a failed, killed or vanished run never wipes the previous Exif).
class TExifRunner {
public:
    virtual ~TExifRunner() = default;
    virtual bool Run(const QString& file, QStringList& lines) = 0;
};

// One process per file: program -- file, no shell, both pipes read, time limit.
class TExifOneShot : public TExifRunner {
public:
    // Empty program: the configured ExifToolPath() at each run.
    explicit TExifOneShot(const QString& program = QString(), int timeLimitMs = 0);
    bool Run(const QString& file, QStringList& lines) override;

    // When the flag becomes true, a run under way is killed at once and the lines kept.
    void SetCancel(const std::atomic_bool* cancel) { m_cancel = cancel; }

private:
    QString m_program;
    int m_timeLimit;
    const std::atomic_bool* m_cancel = nullptr;
};

// The options every run passes before the file: times of QuickTime files as local
// times of the place they were shot (they are stored in UTC), and the duration as a
// number of seconds first (the printed form rounds and says "approx").
QStringList ExifToolOptions();

// The file argument handed to ExifTool: a relative name starting with '-' would read
// as an option (and one starting with a blank or '#' would not survive an argument
// file), so it gets a "./" in front, which changes nothing ExifTool prints.
QString ExifFileArgument(const QString& file);

// One run with the configured program.
bool RunExifTool(const QString& file, QStringList& lines);

// Standard output of ExifTool (UTF-8) as lines, without line ends.
QStringList ExifOutputLines(const QByteArray& output);

// ---- Reading -----------------------------------------------------------------------

// Value of the first line whose leading characters equal tag (trimmed, case ignored).
QString GetExifValue(const QString& tag, const QStringList& lines);

// ---- Dates ---------------------------------------------------------------------

// The calendar date a value starts with (year:month:day); invalid when there is none
// or when it lies before 1905: a zero QuickTime date, made a local time, reads as the
// eve or the morning of 1 January 1904, and no video is older.
QDate ExifDateOf(const QString& value);

// The date a record is dated by: Create Date, else Date/Time Original, else Media
// Create Date, the first that holds a real date; empty when none does.
QString ExifRecordDate(const QStringList& lines);

// ---- What a person reads --------------------------------------------------------

// The lines in ExifTool's readable forms: the values the catalogue asks first in
// numeric form (printed before ExifTool's version line) are left out.
QStringList ExifReadableLines(const QStringList& lines);

// A value as the views show it: a date-time loses the zone of the local time it was
// made ("+01:00"), and a date before 1905 shows as ExifTool's zero date.
QString ExifReadableValue(const QString& value);

// The lines with every value of the tag (its whole name, case ignored) replaced; a
// line for it is added when there is none.
QStringList ExifWithValue(const QStringList& lines, const QString& tag, const QString& value);

QString SummaryMarkup(const QStringList& lines);
QString FullMarkup(const QStringList& lines);

// What the data view shows for a record: title, the markup, then the sibling flags.
QString DataVueMarkup(const QString& listName, const QString& markup, bool hasScn, bool hasSrt);
