#include "uDates.h"

#include <QTimeZone>
#include <cmath>
#include <ctime>

namespace {
const QDate kEpoch(1899, 12, 30);
constexpr double kMsPerDay = 86400000.0;
}

TDateTime DateTimeToOle(const QDateTime& dt)
{
    const QDateTime local = dt.toLocalTime();
    const double days = static_cast<double>(kEpoch.daysTo(local.date()));
    const double frac = local.time().msecsSinceStartOfDay() / kMsPerDay;
    // Before the epoch the fraction is added to the magnitude (OLE convention).
    return days >= 0 ? days + frac : days - frac;
}

QDateTime OleToDateTime(TDateTime value)
{
    const double whole = std::trunc(value);
    const double frac = std::fabs(value - whole);
    qint64 ms = std::llround(frac * kMsPerDay);
    qint64 days = static_cast<qint64>(whole);
    if (ms >= static_cast<qint64>(kMsPerDay)) {  // rounding up to midnight
        ms = 0;
        days += value >= 0 ? 1 : -1;
    }
    return QDateTime(kEpoch.addDays(days), QTime::fromMSecsSinceStartOfDay(static_cast<int>(ms)));
}

TDateTime MSecsToOle(qint64 msSinceEpoch)
{
    // localtime_r reads the zone once per process; Qt's local-time conversions ask
    // the system for it again on every call, which a listing makes per file.
    qint64 secs = msSinceEpoch / 1000;
    qint64 ms = msSinceEpoch % 1000;
    if (ms < 0) {
        ms += 1000;
        --secs;
    }
    const time_t t = static_cast<time_t>(secs);
    struct tm local {};
    if (static_cast<qint64>(t) != secs || !localtime_r(&t, &local))
        return DateTimeToOle(QDateTime::fromMSecsSinceEpoch(msSinceEpoch));
    const QDate date(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    const double days = static_cast<double>(kEpoch.daysTo(date));
    const double frac = ((local.tm_hour * 60 + local.tm_min) * 60 + local.tm_sec) * 1000.0 + ms;
    return days >= 0 ? days + frac / kMsPerDay : days - frac / kMsPerDay;
}

TDateTime NowOle()
{
    return MSecsToOle(QDateTime::currentMSecsSinceEpoch());
}

TDateTime OleDateOf(TDateTime value)
{
    return std::trunc(value);
}
