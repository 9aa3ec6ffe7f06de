#include "uDates.h"

#include <QTimeZone>
#include <cmath>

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

TDateTime NowOle()
{
    return DateTimeToOle(QDateTime::currentDateTime());
}

TDateTime OleDateOf(TDateTime value)
{
    return std::trunc(value);
}
