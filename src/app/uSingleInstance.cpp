/*
 * Keeps one window per desktop: the instance functions make the command line's paths absolute and,
 * when the shared bus name already has an owner, hand them over through a blocking D-Bus call to
 * Open. TInstanceAdaptor is the receiving side: it raises the window and passes only absolute
 * paths to the player.
 */
#include "uSingleInstance.h"

#include "actions/uOrvSwitch.h"
#include "uAppLog.h"
#include "uDesktopPlayer.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDir>
#include <QFileInfo>

const char* const instance::ObjectPath = "/org/mpris/MediaPlayer2";
const char* const instance::Interface = "fr.orvalis.Cinelune";

namespace {
// The first window may be busy a moment (a listing starting); not forever.
constexpr int kHandOverTimeoutMs = 10000;
}

QString instance::ServiceName()
{
    return QStringLiteral("org.mpris.MediaPlayer2.cinelune");
}

QString instance::InstanceServiceName(qint64 pid)
{
    // With pid 4321 this gives "org.mpris.MediaPlayer2.cinelune.instance4321".
    return ServiceName() + QStringLiteral(".instance") + QString::number(pid);
}

QStringList instance::PathArguments(const QStringList& args)
{
    QStringList paths;
    for (const QString& a : args) {
        if (a.isEmpty())
            continue;
        // An argument beginning with '/', '+' or '-' counts as a switch unless TOrvSwitch::IsPath
        // accepts it; every other non-empty argument is kept.
        const bool sign = a.startsWith(u'/') || a.startsWith(u'+') || a.startsWith(u'-');
        if (sign && !TOrvSwitch::IsPath(a))
            continue;
        // From /home/u, "Vidéos/../a.mp4" becomes /home/u/a.mp4; the path need not exist.
        paths << QDir::cleanPath(QFileInfo(QDir::current(), a).absoluteFilePath());
    }
    return paths;
}

bool instance::HandOver(const QDBusConnection& bus, const QStringList& paths)
{
    // False without a bus or when no window owns the name, so the caller carries on as the first
    // window.
    if (!bus.isConnected() || !bus.interface())
        return false;
    if (!bus.interface()->isServiceRegistered(ServiceName()).value())
        return false;
    QDBusMessage call = QDBusMessage::createMethodCall(ServiceName(), QLatin1String(ObjectPath),
                                                       QLatin1String(Interface), QStringLiteral("Open"));
    call << paths;
    // Waits up to ten seconds; an error reply and a timeout both count as not taken.
    const QDBusMessage reply = bus.call(call, QDBus::Block, kHandOverTimeoutMs);
    if (reply.type() != QDBusMessage::ReplyMessage) {
        qCWarning(lcApp).noquote() << "the running Cinelune did not take the files:" << reply.errorMessage();
        return false;
    }
    return true;
}

TInstanceAdaptor::TInstanceAdaptor(TDesktopPlayer* player) : QDBusAbstractAdaptor(player), m_player(player)
{
}

void TInstanceAdaptor::Open(const QStringList& paths)
{
    // Raised first, so the window comes forward even when no path is accepted.
    m_player->Raise();
    // Absolute paths only: the caller's working folder means nothing here.
    QStringList accepted;
    for (const QString& p : paths)
        if (QDir::isAbsolutePath(p))
            accepted << p;
    m_player->OpenPaths(accepted);
}
