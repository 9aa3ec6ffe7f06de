#pragma once
// OLE date-time: days since 1899-12-30 (local time), time of day as the fraction.
#include <QDateTime>

using TDateTime = double;

TDateTime DateTimeToOle(const QDateTime& dt);
QDateTime OleToDateTime(TDateTime value);
TDateTime NowOle();
// The local OLE value of an instant given in milliseconds since 1970 (UTC).
TDateTime MSecsToOle(qint64 msSinceEpoch);
// Date part of a value (negative values count days backwards, like the platform's).
TDateTime OleDateOf(TDateTime value);
