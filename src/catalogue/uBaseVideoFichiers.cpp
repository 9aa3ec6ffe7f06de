/*
 * Fills and stores the video level of a catalogue record. VideoColumns adds twenty-one columns
 * after the serial columns. The record methods run the serial level first, then handle these
 * columns, keeping Description and Exif as one joined text each. FillFromSearchRec runs the serial
 * fill, looks for sibling .scn and .srt files and gets ExifTool's output into Exif; FillFromExif
 * then derives the other fields from it. The free functions turn ExifTool texts into numbers,
 * durations and date-grouping labels, giving 0 or leaving the value alone when a text does not
 * parse.
 */
#include "uBaseVideoFichiers.h"

#include "uExif.h"

#include <QDate>
#include <QFileInfo>
#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <sqlite3.h>  // result codes

const TGridColumnsList& VideoColumns()
{
    // Built once, on first use; its Add order matches TVideoColumn, which starts at 15, right
    // after colSerialNo.
    static const TGridColumnsList list = [] {
        TGridColumnsList l(SerialColumns());
        const QString i = QStringLiteral("int"), d = QStringLiteral("double"), t = QStringLiteral("text");
        l.Add(QStringLiteral("HasVideo"), i);
        l.Add(QStringLiteral("HasAudio"), i);
        l.Add(QStringLiteral("HasScn"), i);
        l.Add(QStringLiteral("HasSrt"), i);
        l.Add(QStringLiteral("Width"), i);
        l.Add(QStringLiteral("Height"), i);
        l.Add(QStringLiteral("Fps"), d);
        l.Add(QStringLiteral("Duration"), i);
        l.Add(QStringLiteral("AspectRatioX"), i);
        l.Add(QStringLiteral("AspectratioY"), i, QStringLiteral("AspectRatioY"));
        l.Add(QStringLiteral("AudioFrequency"), i);
        l.Add(QStringLiteral("Rotation"), i);
        l.Add(QStringLiteral("AudioBits"), i);
        l.Add(QStringLiteral("AudioCompression"), t);
        l.Add(QStringLiteral("VideoCompression"), t);
        l.Add(QStringLiteral("AudioChannels"), i);
        l.Add(QStringLiteral("Tome"), t);
        l.Add(QStringLiteral("Chapitre"), t);
        l.Add(QStringLiteral("Sequence"), t);
        l.Add(QStringLiteral("Description"), t);
        l.Add(QStringLiteral("Exif"), t);
        return l;
    }();
    return list;
}

namespace {

bool BindInt(TStmt& s, int i, int32_t v)
{
    // Folds SQLite's result code into a bool so BindValues reads as one && chain; bools passed
    // here bind as 0 or 1.
    return s.BindInt(i, v) == SQLITE_OK;
}

} // namespace

bool TBaseVideoFichier::BindValues(TStmt& s)
{
    return TBaseSNFichier::BindValues(s) && BindInt(s, colHasVideo, HasVideo) && BindInt(s, colHasAudio, HasAudio)
           && BindInt(s, colHasScn, HasScn) && BindInt(s, colHasSrt, HasSrt) && BindInt(s, colWidth, Width)
           && BindInt(s, colHeight, Height) && s.BindDouble(colFps, Fps) == SQLITE_OK
           && BindInt(s, colDuration, Duration) && BindInt(s, colAspectRatioX, AspectRatioX)
           && BindInt(s, colAspectratioY, AspectratioY) && BindInt(s, colAudioFrequency, AudioFrequency)
           && BindInt(s, colRotation, Rotation) && BindInt(s, colAudioBits, AudioBits)
           && s.BindText(colAudioCompression, AudioCompression) == SQLITE_OK
           && s.BindText(colVideoCompression, VideoCompression) == SQLITE_OK
           && BindInt(s, colAudioChannels, AudioChannels) && s.BindText(colTome, Tome) == SQLITE_OK
           && s.BindText(colChapitre, Chapitre) == SQLITE_OK && s.BindText(colSequence, Sequence) == SQLITE_OK
           && s.BindText(colDescription, JoinLines(Description)) == SQLITE_OK
           && s.BindText(colExif, JoinLines(Exif)) == SQLITE_OK;
}

bool TBaseVideoFichier::ReadRow(const TStmt& s)
{
    if (!TBaseSNFichier::ReadRow(s))
        return false;
    HasVideo = s.Int(colHasVideo) != 0;
    HasAudio = s.Int(colHasAudio) != 0;
    HasScn = s.Int(colHasScn) != 0;
    HasSrt = s.Int(colHasSrt) != 0;
    Width = s.Int(colWidth);
    Height = s.Int(colHeight);
    Fps = s.Double(colFps);
    Duration = s.Int(colDuration);
    AspectRatioX = s.Int(colAspectRatioX);
    AspectratioY = s.Int(colAspectratioY);
    AudioFrequency = s.Int(colAudioFrequency);
    Rotation = s.Int(colRotation);
    AudioBits = s.Int(colAudioBits);
    AudioCompression = s.Text(colAudioCompression);
    VideoCompression = s.Text(colVideoCompression);
    AudioChannels = s.Int(colAudioChannels);
    Tome = s.Text(colTome);
    Chapitre = s.Text(colChapitre);
    Sequence = s.Text(colSequence);
    // Both lists are stored as one text through JoinLines and read back with SplitLines; SameAsRow
    // compares the joined text too.
    Description = SplitLines(s.Text(colDescription));
    Exif = SplitLines(s.Text(colExif));
    return true;
}

bool TBaseVideoFichier::SameAsRow(const TStmt& s)
{
    auto i = [&s](int c) { return s.Int(c); };
    auto b = [&s](int c) { return s.Int(c) != 0; };
    return TBaseSNFichier::SameAsRow(s) && b(colHasVideo) == HasVideo && b(colHasAudio) == HasAudio
           && b(colHasScn) == HasScn && b(colHasSrt) == HasSrt && i(colWidth) == Width && i(colHeight) == Height
           && s.Double(colFps) == Fps && i(colDuration) == Duration
           && i(colAspectRatioX) == AspectRatioX && i(colAspectratioY) == AspectratioY
           && i(colAudioFrequency) == AudioFrequency && i(colRotation) == Rotation && i(colAudioBits) == AudioBits
           && s.Text(colAudioCompression) == AudioCompression
           && s.Text(colVideoCompression) == VideoCompression && i(colAudioChannels) == AudioChannels
           && s.Text(colTome) == Tome && s.Text(colChapitre) == Chapitre
           && s.Text(colSequence) == Sequence && s.Text(colDescription) == JoinLines(Description)
           && s.Text(colExif) == JoinLines(Exif);
}

void TBaseVideoFichier::Clear()
{
    TBaseSNFichier::Clear();
    // ExifRunner is not reset, so a runner set for a whole job stays in place across cleared
    // records.
    HasVideo = HasAudio = HasScn = HasSrt = false;
    Width = Height = 0;
    Fps = 0;
    Duration = AspectRatioX = AspectratioY = AudioFrequency = Rotation = AudioBits = AudioChannels = 0;
    AudioCompression.clear();
    VideoCompression.clear();
    Tome.clear();
    Chapitre.clear();
    Sequence.clear();
    Description.clear();
    Exif.clear();
}

void TBaseVideoFichier::FillFromSearchRec(const QString& folder, const fsys::TFileEntry& entry)
{
    TBaseSNFichier::FillFromSearchRec(folder, entry);
    // ChangeFileExt on the full path looks for siblings with the same base name: "/v/clip.mp4"
    // checks "/v/clip.scn" and "/v/clip.srt".
    HasScn = QFileInfo::exists(ChangeFileExt(Caption, QStringLiteral(".scn")));
    HasSrt = QFileInfo::exists(ChangeFileExt(Caption, QStringLiteral(".srt")));
    if (ExifRunner)
        ExifRunner->Run(Caption, Exif);
    else
        RunExifTool(Caption, Exif);
    // FillFromExif reads only Exif, so it has to come after the ExifTool step above.
    FillFromExif();
}

void TBaseVideoFichier::FillFromExif()
{
    const auto value = [this](const char* tag) { return GetExifValue(QString::fromLatin1(tag), Exif); };

    // No usable date under any of its tags: the record is filed as undated.
    const QString created = ExifRecordDate(Exif);
    // With no date, Chapitre and Sequence are not touched, so they keep whatever the record held
    // before.
    if (created.isEmpty())
        Tome = QStringLiteral("Sans date");
    else
        ExifDateGroup(created, Tome, Chapitre, Sequence);

    Width = ExifToInt(value("Image Width"));
    Height = ExifToInt(value("Image Height"));
    // Reduces the size to a ratio: 1920 x 1080 has gcd 120 and gives 16:9. A zero side uses 1, so
    // nothing divides by zero; 0 x 1080 gives 0:1080.
    const int32_t g = (Width == 0 || Height == 0) ? 1 : std::gcd(Width, Height);
    AspectRatioX = Width / g;
    AspectratioY = Height / g;
    Fps = ExifToFloat(value("Video Frame Rate"));
    // An unrecognised duration text leaves Duration unchanged rather than zeroing it.
    ExifDuration(value("Duration"), Duration);
    AudioFrequency = ExifToInt(value("Audio Sample Rate"));
    AudioBits = ExifToInt(value("Audio Bits per Sample"));
    AudioCompression = value("Audio Format");
    VideoCompression = value("Compressor ID");
    AudioChannels = ExifToInt(value("Audio Channels"));
    Rotation = ExifToInt(value("Rotation"));
}

int32_t ExifToInt(const QString& value)
{
    bool ok = false;
    // Base 10 only; any text that toInt rejects, such as an empty value, gives 0.
    const int32_t v = value.toInt(&ok, 10);
    return ok ? v : 0;
}

double ExifToFloat(const QString& value)
{
    // ExifTool always writes '.', which the user's locale (a French one) may not read.
    bool ok = false;
    // "29.97" parses in the C locale. Only when that fails is the default locale tried, so a value
    // using the user's decimal separator still parses. NaN and infinity come out as 0.
    double v = QLocale::c().toDouble(value, &ok);
    if (!ok)
        v = QLocale().toDouble(value, &ok);
    return ok && std::isfinite(v) ? v : 0.0;
}

bool ExifDuration(const QString& value, int32_t& duration)
{
    // Milliseconds are held to 0..2147483647, about 24.8 days, before narrowing to int32_t.
    const auto clamp = [](qint64 ms) {
        return static_cast<int32_t>(std::clamp<qint64>(ms, 0, std::numeric_limits<int32_t>::max()));
    };
    if (value.contains(u':')) {
        // "h:mm:ss", possibly after "N days " and before " (approx)".
        qint64 days = 0;
        // Example: "1 days 2:03:04 (approx)" splits into four words. The clock is word 2 and word
        // 1 starts with "day", so days = 1. The result is 86400000 + 7200000 + 180000 + 4000 =
        // 93784000 ms.
        const QStringList words = value.split(u' ', Qt::SkipEmptyParts);
        QString clock;
        for (qsizetype i = 0; i < words.size(); ++i) {
            if (words[i].contains(u':')) {
                clock = words[i];
                if (i >= 2 && words[i - 1].startsWith(QLatin1String("day")))
                    days = ExifToInt(words[i - 2]);
                break;
            }
        }
        const QStringList parts = clock.split(u':');
        qint64 h, m, s;
        // Exactly three fields are read as h, m and s. Any other count falls back to fixed
        // character positions of the whole value (0, 2-3, 5-6), the layout of a one-digit-hour
        // h:mm:ss.
        if (parts.size() == 3) {
            h = ExifToInt(parts[0]);
            m = ExifToInt(parts[1]);
            s = ExifToInt(parts[2]);
        } else {
            h = ExifToInt(value.mid(0, 1));
            m = ExifToInt(value.mid(2, 2));
            s = ExifToInt(value.mid(5, 2));
        }
        duration = clamp(days * 86400000 + h * 3600000 + m * 60000 + s * 1000);
        return true;
    }
    // ExifTool's numeric form ("-Duration#": seconds with decimals) and its short
    // printed form ("1.34 s", "1.34 s (approx)"): the seconds, to the millisecond.
    QString seconds = value.trimmed();
    // "1.34 s (approx)" is cut at " s" to "1.34" and gives 1340 ms; a bare "12.3456" has no unit
    // and gives 12346 ms.
    const qsizetype unit = seconds.indexOf(QLatin1String(" s"));
    if (unit >= 0)
        seconds.truncate(unit);
    bool ok = false;
    const double v = QLocale::c().toDouble(seconds, &ok);
    if (ok && std::isfinite(v)) {
        // Seconds are clamped to 0..1e10 before scaling so llround stays within qint64; the result
        // is then clamped again to the int32_t range.
        duration = clamp(std::llround(std::clamp(v, 0.0, 1e10) * 1000.0));
        return true;
    }
    // A text with the " s" unit but no readable number counts as a zero duration. Without the
    // unit, the form is unknown and duration is left alone.
    if (unit >= 0) {
        duration = 0;
        return true;
    }
    return false;
}

QString CapitalizeWords(const QString& text)
{
    QString s = text.toLower();
    // Only a plain space starts a word: "hELLO wORLD" gives "Hello World", while a letter after a
    // hyphen or a tab stays lower case.
    for (qsizetype i = 0; i < s.size(); ++i)
        if (i == 0 || s[i - 1] == u' ')
            s[i] = s[i].toUpper();
    return s;
}

void ExifDateGroup(const QString& value, QString& tome, QString& chapitre, QString& sequence)
{
    const QDate date = ExifDateOf(value);
    if (!date.isValid()) {
        tome = chapitre = sequence = QStringLiteral("---");
        return;
    }
    const int year = date.year(), month = date.month();
    // The default locale names the month and formats the date, so Chapitre and Sequence follow the
    // application's language while Tome's prefix is fixed.
    const QLocale locale;
    // The year is padded to four digits, so year 987 gives "Année 0987".
    tome = QStringLiteral("Année ") + QString::number(year).rightJustified(4, u'0');
    chapitre = CapitalizeWords(locale.standaloneMonthName(month, QLocale::LongFormat));
    sequence = CapitalizeWords(locale.toString(date, QLocale::LongFormat));
}
