// The reporting path of caught failures: the boundary returns its own result and the
// failure is logged once, at warning level, in the library's category, with context.
#include "actions/uActionsLog.h"
#include "actions/uFailures.h"
#include "actions/uIniPreferencesMan.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>
#include <vector>

namespace {

struct TLogLine {
    QtMsgType type;
    QString category;
    QString text;
};

// Collects what is logged while it lives.
class LogCapture {
public:
    // The previous handler is kept, and the destructor puts it back before clearing the static
    // pointer, so messages logged after the capture ends go to the earlier handler.
    LogCapture() { s_lines = &lines; m_previous = qInstallMessageHandler(&LogCapture::Handler); }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_lines = nullptr;
    }
    std::vector<TLogLine> lines;

private:
    // This is a static function because qInstallMessageHandler takes a plain function pointer; the
    // static s_lines is how it reaches the live capture's vector, and it drops messages when no
    // capture is live.
    static void Handler(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        if (s_lines)
            s_lines->push_back({type, QString::fromUtf8(context.category), text});
    }
    static inline std::vector<TLogLine>* s_lines = nullptr;
    QtMessageHandler m_previous = nullptr;
};

} // namespace

TEST(Failures, AGuardedCallLogsWhatEscapedAndReturnsTheFallback)
{
    struct Case {
        const char* label;
        std::function<int()> work;
        int result;
        const char* logged;  // null: nothing logged
    };
    const Case cases[] = {
        {"runs", [] { return 7; }, 7, nullptr},
        {"std exception", []() -> int { throw std::runtime_error("disk gone"); }, -1,
         "reading the key Software\\Orvalis failed: disk gone"},
        {"anything else", []() -> int { throw 42; }, -1, "reading the key Software\\Orvalis failed: unknown exception"},
        {"no memory", []() -> int { throw std::bad_alloc(); }, -1, "reading the key Software\\Orvalis failed: out of memory"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // Each case gets a fresh capture and so sees only its own log lines.
        LogCapture log;
        // The work's value comes back, or the fallback -1 when it throws, and the warning then
        // reads "<operation> <context> failed: <reason>".
        EXPECT_EQ(GuardedCall(lcActions, "reading the key", QStringLiteral("Software\\Orvalis"), -1, c.work), c.result);
        if (!c.logged) {
            EXPECT_TRUE(log.lines.empty());
            continue;
        }
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].type, QtWarningMsg);
        EXPECT_EQ(log.lines[0].category, "cinelune.actions");
        EXPECT_EQ(log.lines[0].text, QString::fromLatin1(c.logged));
    }

    LogCapture log;
    EXPECT_TRUE(GuardedRun(lcActions, "saving", QString(), [] {}));
    EXPECT_FALSE(GuardedRun(lcActions, "saving", QString(), [] { throw std::logic_error("bad"); }));
    ASSERT_EQ(log.lines.size(), 1u);
    // With an empty context the message has no context word and no extra space.
    EXPECT_EQ(log.lines[0].text, "saving failed: bad");
}

TEST(Failures, AnIniFileThatCannotBeWrittenIsLogged)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // The folder does not exist, so the file cannot be written when the object flushes it.
    const QString name = dir.filePath("missing/Cinelune.ini");
    LogCapture log;
    {
        TIniPreferencesMan ini(name);
        EXPECT_TRUE(ini.WriteString("Version", "1"));
        EXPECT_TRUE(log.lines.empty());  // a file that does not exist yet is no failure
    }
    // The failure appears only once the object goes out of scope, logged a single time with the
    // file name.
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].category, "cinelune.actions");
    EXPECT_TRUE(log.lines[0].text.startsWith("cannot write the preference file " + name + " - "))
        << log.lines[0].text.toStdString();
}
