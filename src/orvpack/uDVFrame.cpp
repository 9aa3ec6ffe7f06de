/*
 * Reads the fields of one DV frame held as 12000-byte DIF sequences: picture system, screen
 * aspect, recording date, time code and completeness. Every read goes through At, which returns -1
 * outside the buffer, so short or null frames make the searches skip sequences instead of reading
 * past the end. The date, time code and wide-screen searches take the first sequence among 0..9
 * that carries the expected marker bytes. Both Analyse functions call CommonAnalysis first, and
 * CommonAnalysis starts with DVSystemVote, which rewrites byte 3 of sequences 0..9 before
 * DVComplete compares it with the system value. The frame must therefore be writable.
 */
#include "uDVFrame.h"

#include <QDate>
#include <QLocale>
#include <QTime>

namespace {

// Byte at offset off of sequence seq, or -1 outside the frame.
int At(const uint8_t* f, size_t size, int seq, size_t off)
{
    // Example: sequence 2, offset 3 is byte 24003.
    const size_t pos = size_t(seq) * kDVSequenceSize + off;
    return f && pos < size ? f[pos] : -1;
}

// tensMask keeps only the valid bits of the tens digit. For example, 0x59 with mask 0x07 gives 59,
// and 0x35 with mask 0x03 gives 35.
int Bcd(int b, int tensMask)
{
    return ((b >> 4) & tensMask) * 10 + (b & 0x0F);
}

QString LongTimeFormat(const QLocale& loc)
{
    // Qt's long time format carries the time zone; the classic one does not.
    QString f = loc.timeFormat(QLocale::LongFormat);
    f.remove(QLatin1Char('t'));
    return f.trimmed();
}

// Fills the fields shared by both frame types; callers set Complete afterwards. The date uses the
// current year to choose its century, and the configured texts stand in for a missing date or time
// code.
void CommonAnalysis(uint8_t* f, size_t size, const TDVTexts& texts, TDVframeData& dv,
                    TVideoData& v)
{
    dv.Complete = false;
    dv.System = DVSystemVote(f, size);
    if (DVWideScreen(f, size)) {
        v.AspectX = 16;
        v.AspectY = 9;
    } else {
        v.AspectX = 4;
        v.AspectY = 3;
    }
    TDateTime date = 0;
    dv.HasDate = DVRecordingDate(f, size, QDate::currentDate().year(), date);
    if (dv.HasDate) {
        dv.RecordingDate = date;
        dv.DateText = FormatDVDateTime(date, dv.DateTimeFormat);
    } else {
        dv.RecordingDate = 0;
        dv.DateText = texts.NoDate;
    }
    dv.HasTimecode = DVTimecode(f, size, dv.Timecode);
    dv.TimecodeText = dv.HasTimecode ? FormatDVTimecode(dv.Timecode) : texts.NoTimecode;
}

} // namespace

// A tie, including no marked sequence at all, returns 0 and leaves the frame untouched. For
// example, seven 0xBF against three 0x3F writes 0xBF into every sequence present and returns 1.
uint8_t DVSystemVote(uint8_t* f, size_t size)
{
    int n525 = 0, n625 = 0;
    for (int i = 0; i < 10; ++i) {
        const int b = At(f, size, i, 3);
        if (b == 0x3F)
            ++n525;
        else if (b == 0xBF)
            ++n625;
    }
    if (n525 == n625)
        return 0;
    const uint8_t value = n625 > n525 ? 0xBF : 0x3F;
    for (int i = 0; i < 10; ++i) {
        const size_t pos = size_t(i) * kDVSequenceSize + 3;
        if (pos < size)
            f[pos] = value;
    }
    return n625 > n525 ? 1 : 2;
}

// The first sequence carrying 0x61 at 453 decides. Low mode bits 2 mean wide. Low mode bits 7
// defer to byte 7 of that sequence. Anything else, or no such sequence, means 4:3.
bool DVWideScreen(const uint8_t* f, size_t size)
{
    for (int i = 0; i < 10; ++i) {
        if (At(f, size, i, 453) != 0x61)
            continue;
        const int mode = At(f, size, i, 455);
        if (mode < 0)
            return false;
        if ((mode & 7) == 2)
            return true;
        if ((mode & 7) == 7) {
            const int b7 = At(f, size, i, 7);
            return b7 >= 0 && (b7 & 7) == 0;
        }
        return false;
    }
    return false;
}

// Each marker byte must hold its own value or 0, and all ten bytes must lie inside the frame.
// Sequences with day or month 0 are skipped, but an impossible date or time ends the search with
// false.
bool DVRecordingDate(const uint8_t* f, size_t size, int currentYear, TDateTime& date)
{
    for (int i = 0; i < 10; ++i) {
        const int p1 = At(f, size, i, 458), p2 = At(f, size, i, 463);
        if ((p1 != 0x62 && p1 != 0) || (p2 != 0x63 && p2 != 0))
            continue;
        int bytes[10];
        bool inside = true;
        for (int k = 0; k < 10; ++k)
            if ((bytes[k] = At(f, size, i, 458 + size_t(k))) < 0)
                inside = false;
        if (!inside)
            continue;
        const int day = Bcd(bytes[2], 0x03);
        int month = bytes[3] & 0x0F;
        if (bytes[3] & 0x10)
            month += 10;
        // Two digits 98 give 2098, which moves back a century to 1998 whenever currentYear is
        // earlier.
        int year = 2000 + Bcd(bytes[4], 0x0F);
        if (year > currentYear)
            year -= 100;
        const int sec = Bcd(bytes[7], 0x07);
        const int min = Bcd(bytes[8], 0x07);
        const int hour = Bcd(bytes[9], 0x03);
        if (day == 0 || month == 0)
            continue;
        const QDate d(year, month, day);
        const QTime t(hour, min, sec);
        if (!d.isValid() || !t.isValid())
            return false;
        date = DateTimeToOle(QDateTime(d, t));
        return true;
    }
    return false;
}

// Needs 0x13 at both offsets 110 and 190. Only minutes and seconds are range-checked before the
// values are stored as hours, minutes, seconds, frames.
bool DVTimecode(const uint8_t* f, size_t size, std::array<uint8_t, 4>& tc)
{
    for (int j = 0; j < 10; ++j) {
        if (At(f, size, j, 110) != 0x13 || At(f, size, j, 190) != 0x13)
            continue;
        const int b111 = At(f, size, j, 111), b112 = At(f, size, j, 112);
        const int b113 = At(f, size, j, 113), b114 = At(f, size, j, 114);
        if (b111 < 0 || b112 < 0 || b113 < 0 || b114 < 0)
            continue;
        const int frames = Bcd(b111, 0x03), sec = Bcd(b112, 0x07);
        const int min = Bcd(b113, 0x07), hour = Bcd(b114, 0x03);
        if (min > 59 || sec > 59)
            continue;
        tc = {uint8_t(hour), uint8_t(min), uint8_t(sec), uint8_t(frames)};
        return true;
    }
    return false;
}

// Every sequence up to the given count must carry the system byte and the marker bytes at offsets
// that alternate between even and odd sequences. An undecided system fails at once.
bool DVComplete(const uint8_t* f, size_t size, uint8_t system, int sequences)
{
    if (system != 1 && system != 2)
        return false;
    const int sysValue = system == 1 ? 0xBF : 0x3F;
    for (int s = 0; s < sequences; ++s) {
        const bool even = s % 2 == 0;
        if (At(f, size, s, 3) != sysValue)
            return false;
        const int b5 = At(f, size, s, 5);
        if (b5 < 0 || (b5 & 0x80))
            return false;
        const size_t vaux = even ? 448 : 243;
        if (At(f, size, s, vaux) != 0x60 || At(f, size, s, vaux + 5) != 0x61)
            return false;
        const size_t aaux = even ? 4323 : 483;
        if (At(f, size, s, aaux) != 0x50)
            return false;
        const int fifth = At(f, size, s, aaux + 4);
        if (fifth < 0 || ((fifth >> 3) & 7) > 2)
            return false;
        if (At(f, size, s, aaux + 1280) != 0x51)
            return false;
    }
    return true;
}

// The longer tokens are tested first, so "dddddd" is not read as "ddddd" and "tt" is not read as
// "t". Any other character is copied as it stands; for example, "ddddd - tt" gives the short date,
// " - " and the long time.
QString FormatDVDateTime(TDateTime value, const QString& format)
{
    const QDateTime dt = OleToDateTime(value);
    const QLocale loc;
    QString out;
    for (qsizetype i = 0; i < format.size();) {
        const QStringView rest = QStringView(format).mid(i);
        if (rest.startsWith(QLatin1String("dddddd"))) {
            out += loc.toString(dt.date(), QLocale::LongFormat);
            i += 6;
        } else if (rest.startsWith(QLatin1String("ddddd"))) {
            out += loc.toString(dt.date(), QLocale::ShortFormat);
            i += 5;
        } else if (rest.startsWith(QLatin1String("tt"))) {
            out += loc.toString(dt.time(), LongTimeFormat(loc));
            i += 2;
        } else if (rest.startsWith(QLatin1Char('t'))) {
            out += loc.toString(dt.time(), QLocale::ShortFormat);
            i += 1;
        } else {
            out += format[i];
            i += 1;
        }
    }
    return out;
}

// Example: {1, 2, 3, 4} gives "1:02:03:04".
QString FormatDVTimecode(const std::array<uint8_t, 4>& tc)
{
    return QString::asprintf("%d:%.2d:%.2d:%.2d", tc[0], tc[1], tc[2], tc[3]);
}

void AnalyseDVType2(uint8_t* f, size_t size, const TDVTexts& texts, TDVframeData& dv,
                    TVideoData& v)
{
    CommonAnalysis(f, size, texts, dv, v);
    dv.Complete = true;
    ApplyDescriptionRule(v);
}

void AnalyseDVType1(uint8_t* f, size_t size, const TDVTexts& texts, TDVframeData& dv,
                    TVideoData& v)
{
    CommonAnalysis(f, size, texts, dv, v);
    // The height is left as it was when the vote found no system.
    v.Width = 720;
    if (dv.System == 1)
        v.Height = 576;
    else if (dv.System == 2)
        v.Height = 480;
    // A 625/50 frame has 12 sequences whatever the sample size: a cut one is incomplete.
    const int sequences = size == kDVFrame625 || dv.System == 1 ? 12 : 10;
    // Example: a 120000-byte frame voted 525 is checked over 10 sequences, while a 625 frame cut
    // to 120000 bytes is checked over 12, so it fails.
    dv.Complete = DVComplete(f, size, dv.System, sequences);
    ApplyDescriptionRule(v);
}

// The dashes here are wider than the TDVTexts defaults, so a cleared record can be told apart from
// an analysed frame with no date.
void ResetDVframeData(TDVframeData& dv)
{
    dv = TDVframeData{};
    dv.DateText = QStringLiteral("   -   ");
    dv.TimecodeText = QStringLiteral("   -   ");
}

