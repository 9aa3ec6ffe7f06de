/*
 * Takes and gives back a screen saver inhibition over D-Bus with three pieces of state: m_wanted
 * holds the last wish, m_asking marks an Inhibit call in flight, and m_cookie holds the desktop's
 * cookie, zero meaning none. SetInhibited(true) sends an asynchronous Inhibit only when there is
 * neither a cookie nor a request; the answer stores the cookie and gives it back at once if the
 * wish changed meanwhile. Release sends UnInhibit, blocking only when wait is true.
 */
#include "uScreenSaver.h"

#include "uAppLog.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

const char* const TScreenSaverInhibitor::Service = "org.freedesktop.ScreenSaver";
const char* const TScreenSaverInhibitor::Path = "/org/freedesktop/ScreenSaver";
const char* const TScreenSaverInhibitor::Interface = "org.freedesktop.ScreenSaver";

namespace {

QDBusMessage ScreenSaverCall(const char* method)
{
    return QDBusMessage::createMethodCall(QLatin1String(TScreenSaverInhibitor::Service),
                                          QLatin1String(TScreenSaverInhibitor::Path),
                                          QLatin1String(TScreenSaverInhibitor::Interface), QLatin1String(method));
}

} // namespace

TScreenSaverInhibitor::TScreenSaverInhibitor(const QDBusConnection& bus, QObject* parent)
    : QObject(parent), m_bus(bus)
{
}

TScreenSaverInhibitor::~TScreenSaverInhibitor()
{
    m_wanted = false;
    Release(true);
}

void TScreenSaverInhibitor::SetInhibited(bool on)
{
    m_wanted = on;
    if (!m_bus.isConnected())
        return;
    if (!on) {
        Release(false);
        return;
    }
    // Repeated true calls stop here, and so does a call while the first answer is still due, so at
    // most one request is in flight.
    if (m_cookie != 0 || m_asking)
        return;
    // Asking whether the service is there first keeps the bus from trying to start one.
    QDBusConnectionInterface* bus = m_bus.interface();
    // isServiceRegistered is itself a blocking call to the bus daemon.
    if (!bus || !bus->isServiceRegistered(QLatin1String(Service)).value()) {
        qCDebug(lcApp) << "no screen saver service: the screen may sleep during playback";
        return;
    }
    QDBusMessage call = ScreenSaverCall("Inhibit");
    call << QStringLiteral("cinelune") << QStringLiteral("Lecture d'une vidéo");
    m_asking = true;
    // The watcher is a child of this object and deletes itself once answered.
    auto* watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* w) {
        w->deleteLater();
        m_asking = false;
        const QDBusPendingReply<uint> reply = *w;
        if (reply.isError()) {
            qCDebug(lcApp) << "screen saver inhibition refused:" << reply.error().message();
            return;
        }
        m_cookie = reply.value();
        // Paused while the desktop was answering: give the cookie back at once.
        if (!m_wanted)
            Release(false);
    });
}

void TScreenSaverInhibitor::Release(bool wait)
{
    // Zero means no cookie, so a second release, or one before the answer, sends nothing.
    if (m_cookie == 0)
        return;
    QDBusMessage call = ScreenSaverCall("UnInhibit");
    call << m_cookie;
    // Cleared before sending, so the same cookie is never given back twice.
    m_cookie = 0;
    if (wait)
        m_bus.call(call, QDBus::Block, 1000);  // leaving: make sure it went out
    else
        m_bus.send(call);
}
