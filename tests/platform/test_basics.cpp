/*
 * Checks a group of platform helpers against fixed values. These cover conversion between
 * QDateTime and OLE day numbers counted from 30 December 1899, shortcut texts read and printed
 * back, colour names and numbers, and a message window fed by PostMessage and SendMessage. The
 * zone-dependent date test sets TZ to Europe/Paris and restores it afterwards. The message tests
 * run a worker thread while the main thread pumps events, then check that a destroyed window's
 * handle refuses messages.
 */
#include "platform/uDates.h"
#include "platform/uGraphics.h"
#include "platform/uMessages.h"
#include "platform/uShortcuts.h"

#include <QCoreApplication>
#include <QThread>
#include <QTimeZone>
#include <gtest/gtest.h>
#include <atomic>
#include <ctime>

TEST(Dates, OleRoundTripAndKnownValues)
{
    EXPECT_DOUBLE_EQ(DateTimeToOle(QDateTime(QDate(1899, 12, 30), QTime(0, 0))), 0.0);
    // Two whole days after day 0 plus 18 hours, which is 0.75 of a day, gives 2.75.
    EXPECT_DOUBLE_EQ(DateTimeToOle(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    // Before day 0 the fraction still counts time forward from that day's midnight, so 29 December
    // at 06:00 is -1 and a quarter, written -1.25, not -0.75.
    EXPECT_DOUBLE_EQ(DateTimeToOle(QDateTime(QDate(1899, 12, 29), QTime(6, 0))), -1.25);
    const QDateTime t(QDate(2024, 2, 29), QTime(13, 45, 12, 500));
    // The round trip keeps the 500 milliseconds exactly.
    EXPECT_EQ(OleToDateTime(DateTimeToOle(t)), t);
    EXPECT_EQ(OleToDateTime(-1.25), QDateTime(QDate(1899, 12, 29), QTime(6, 0)));
}

// The quick conversion of instants agrees with Qt's local time, across the changes
// of daylight saving time and before 1970 and 1899.
TEST(Dates, InstantsToOleAgreeWithLocalTime)
{
    const QByteArray oldTz = qgetenv("TZ");
    // tzset makes the C library reread TZ, so both MSecsToOle and Qt see Paris time.
    qputenv("TZ", "Europe/Paris");
    tzset();
    // At 01:00 UTC on these two dates Paris clocks jump forward and back, and the instants one
    // millisecond before each change are checked too.
    const qint64 springForward = QDateTime(QDate(2024, 3, 31), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    const qint64 fallBack = QDateTime(QDate(2024, 10, 27), QTime(1, 0), Qt::UTC).toMSecsSinceEpoch();
    // The values -1, -999 and -1001 probe rounding of negative milliseconds just before 1970; the
    // 2038 instant lies just past 2^31 seconds.
    const qint64 instants[] = {0, -1, -999, -1001, springForward - 1, springForward, fallBack - 1, fallBack,
                               QDateTime(QDate(1899, 12, 29), QTime(23, 0), Qt::UTC).toMSecsSinceEpoch(),
                               QDateTime(QDate(2038, 1, 19), QTime(3, 14, 8), Qt::UTC).toMSecsSinceEpoch(),
                               QDateTime::currentMSecsSinceEpoch()};
    for (const qint64 ms : instants)
        EXPECT_DOUBLE_EQ(MSecsToOle(ms), DateTimeToOle(QDateTime::fromMSecsSinceEpoch(ms))) << ms;
    // An hour in summer is 2 hours ahead of UTC.
    EXPECT_DOUBLE_EQ(MSecsToOle(springForward), DateTimeToOle(QDateTime(QDate(2024, 3, 31), QTime(3, 0))));
    // Restoring or unsetting TZ keeps the zone unchanged for later tests in the same process.
    if (oldTz.isNull())
        qunsetenv("TZ");
    else
        qputenv("TZ", oldTz);
    tzset();
}

TEST(Shortcuts, TextsOfTheProgram)
{
    // Each case is read, compared with its code and printed back, and the printed text is
    // canonical: modifiers are spelt Shift and CTRL, key names are capitalised, and unknown text
    // gives 0, which prints as an empty string.
    struct Case { const char* text; TShortCut sc; const char* back; };
    const Case cases[] = {
        {"CTRL+O", TShortCut('O' | scCtrl), "CTRL+O"},
        {"Shift+CTRL+S", TShortCut('S' | scCtrl | scShift), "Shift+CTRL+S"},
        {"Alt+Enter", TShortCut(0x0D | scAlt), "Alt+Enter"},
        {"F9", TShortCut(0x78), "F9"},
        {"ctrl+right", TShortCut(0x27 | scCtrl), "CTRL+Right"},
        {"nonsense", 0, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TextToShortCut(c.text), c.sc) << c.text;
        EXPECT_EQ(ShortCutToText(c.sc), QString(c.back)) << c.text;
    }
    // Conversion to QKeySequence uses Qt's own modifier order, Ctrl before Shift.
    EXPECT_EQ(ShortCutToKeySequence(TextToShortCut("Shift+CTRL+S")), QKeySequence("Ctrl+Shift+S"));
    EXPECT_EQ(KeySequenceToShortCut(QKeySequence("Alt+Return")), TShortCut(0x0D | scAlt));
}

TEST(Colors, NamesAndNumbers)
{
    TColor c = 0;
    ASSERT_TRUE(StringToColor("clRed", c));
    // TColor keeps red in the low byte, which is why clRed equals 0x0000FF while ToQColor gives
    // RGB 255, 0, 0.
    EXPECT_EQ(c, 0x0000FF);
    ASSERT_TRUE(StringToColor("$00FF00", c));
    EXPECT_EQ(c, 0x00FF00);
    ASSERT_TRUE(StringToColor("255", c));
    EXPECT_EQ(c, 255);
    // A failed parse must leave the previous value untouched.
    c = 7;
    EXPECT_FALSE(StringToColor("reddish", c));
    EXPECT_EQ(c, 7);
    EXPECT_EQ(ToQColor(clRed), QColor(255, 0, 0));
    EXPECT_EQ(ColorToIdent(clBtnFace), QString("clBtnFace"));
}

TEST(Messages, PostFromAnotherThreadArrivesOnMainThreadWithCopiedRecord)
{
    std::vector<TMessage> got;
    QThread* handlerThread = nullptr;
    // The handler copies each message, records the thread it ran on, and answers with twice
    // WParam, which SendMessage returns to the worker.
    TMessageWindow w([&](TMessage& m) {
        got.push_back(m);
        handlerThread = QThread::currentThread();
        m.Result = m.WParam * 2;
    });
    const HWND h = w.Handle();
    QThread* worker = QThread::create([h] {
        QByteArray record("abc");
        PostMessage(h, 0x2403, 1, 2, record);
        record[0] = 'z';  // the sender's storage changes at once
        TMessage m;
        m.Msg = 3027;
        m.WParam = 21;
        EXPECT_EQ(SendMessage(h, m), 42);  // blocks until the main thread ran it
    });
    worker->start();
    // The main thread must pump events while it waits, since a plain wait would never let the
    // blocked SendMessage be handled.
    while (!worker->isFinished())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    worker->wait();
    delete worker;
    // A final pass delivers any events still queued after the worker ended.
    QCoreApplication::processEvents();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].Msg, 0x2403u);
    ASSERT_NE(got[0].RecordAs<QByteArray>(), nullptr);
    EXPECT_EQ(*got[0].RecordAs<QByteArray>(), QByteArray("abc"));
    EXPECT_EQ(got[0].RecordAs<QString>(), nullptr);  // a record is read only as its own type
    // A message sent without a record arrives with an empty optional.
    EXPECT_FALSE(got[1].Record.has_value());
    EXPECT_EQ(got[1].Msg, 3027u);
    EXPECT_EQ(handlerThread, QCoreApplication::instance()->thread());
}

TEST(Messages, DeadHandleIsDropped)
{
    // Leaving the block destroys the window, which makes h stale.
    HWND h = 0;
    {
        TMessageWindow w([](TMessage&) {});
        h = w.Handle();
    }
    // A stale handle is refused by both calls: posting returns false and sending returns 0.
    EXPECT_FALSE(PostMessage(h, 1));
    EXPECT_EQ(SendMessage(h, TMessage{}), 0);
}
