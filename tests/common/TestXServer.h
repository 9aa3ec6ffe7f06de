#pragma once
// A private X server (Xvfb on a free display) with openbox managing its windows, for
// the tests of what only a real window manager does: frames, title bars, placing.
// Both are ended when it goes.
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTest>

namespace testutil {

class TXServer {
public:
    TXServer() = default;
    TXServer(const TXServer&) = delete;
    TXServer& operator=(const TXServer&) = delete;
    ~TXServer()
    {
        for (QProcess* p : {&m_wm, &m_server}) {
            if (p->state() == QProcess::NotRunning)
                continue;
            p->terminate();
            if (!p->waitForFinished(30000)) {
                p->kill();
                p->waitForFinished(-1);
            }
        }
    }

    // Starts both and waits until the window manager has taken the screen. False, with
    // Error() saying why, when either cannot start.
    bool Start()
    {
        // -displayfd: the server takes the first free display and writes its number
        // once it accepts clients.
        m_server.start(QStringLiteral("Xvfb"), {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                                                QStringLiteral("tcp"), QStringLiteral("-screen"), QStringLiteral("0"),
                                                QStringLiteral("1280x1024x24"), QStringLiteral("-noreset")});
        if (!m_server.waitForStarted(60000))
            return Fail(QStringLiteral("Xvfb cannot start: ") + m_server.errorString());
        QByteArray number;
        const bool ready = QTest::qWaitFor(
            [&] {
                number += m_server.readAllStandardOutput();
                return number.contains('\n') || m_server.state() == QProcess::NotRunning;
            },
            60000);
        bool ok = false;
        const int n = number.trimmed().toInt(&ok);
        if (!ready || !ok)
            return Fail(QStringLiteral("Xvfb gave no display: ") + QString::fromLocal8Bit(m_server.readAllStandardError()));
        m_display = QStringLiteral(":%1").arg(n);
        // The number can come a moment before the server answers its first client.
        if (!QTest::qWaitFor([&] { return m_server.state() == QProcess::NotRunning || RootAnswers(); }, 60000)
            || m_server.state() == QProcess::NotRunning)
            return Fail(QStringLiteral("Xvfb on %1 does not answer: ").arg(m_display)
                        + QString::fromLocal8Bit(m_server.readAllStandardError()));

        m_wm.setProcessEnvironment(Environment());
        m_wm.setProcessChannelMode(QProcess::MergedChannels);
        m_wm.start(QStringLiteral("openbox"), {});
        if (!m_wm.waitForStarted(60000))
            return Fail(QStringLiteral("openbox cannot start: ") + m_wm.errorString());
        // A window manager announces itself on the root window.
        const bool managed = QTest::qWaitFor([&] { return m_wm.state() == QProcess::NotRunning || WindowManagerAnnounced(); }, 60000);
        if (!managed || m_wm.state() == QProcess::NotRunning)
            return Fail(QStringLiteral("openbox did not take display %1: ").arg(m_display) + QString::fromLocal8Bit(m_wm.readAll()));
        return true;
    }

    QString Display() const { return m_display; }
    QString Error() const { return m_error; }
    // This environment with the display of this server and Qt on X.
    QProcessEnvironment Environment() const
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("DISPLAY"), m_display);
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        return env;
    }

private:
    bool Fail(const QString& why)
    {
        m_error = why;
        return false;
    }
    // What xprop reads of the root window, empty when the server does not answer.
    QByteArray RootProperty(const QString& name) const
    {
        QProcess xprop;
        xprop.setProcessEnvironment(Environment());
        xprop.start(QStringLiteral("xprop"), {QStringLiteral("-root"), name});
        if (!xprop.waitForFinished(30000) || xprop.exitCode() != 0)
            return QByteArray();
        return xprop.readAllStandardOutput();
    }
    bool RootAnswers() const { return !RootProperty(QStringLiteral("_XKB_RULES_NAMES")).isEmpty(); }
    bool WindowManagerAnnounced() const
    {
        return RootProperty(QStringLiteral("_NET_SUPPORTING_WM_CHECK")).contains("window id");
    }

    QProcess m_server;
    QProcess m_wm;
    QString m_display;
    QString m_error;
};

} // namespace testutil
