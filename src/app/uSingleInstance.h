#pragma once
// One window for the whole desktop: the first start owns the player's bus name; a
// second start hands the files and folders of its command line to it and ends.
#include <QDBusAbstractAdaptor>
#include <QDBusConnection>
#include <QStringList>

class TDesktopPlayer;

namespace instance {

// The bus name of the first window, and of the others (started with --new-window).
QString ServiceName();
QString InstanceServiceName(qint64 pid);
extern const char* const ObjectPath;
extern const char* const Interface;

// The arguments that name files or folders (not switches), made absolute from the
// working folder of this start.
QStringList PathArguments(const QStringList& args);
// Gives paths to the window that owns the bus name; true when it took them.
bool HandOver(const QDBusConnection& bus, const QStringList& paths);

} // namespace instance

// fr.orvalis.Cinelune: what a second start may ask, and nothing more: list these files
// and folders (as the command line does) and come to the front.
class TInstanceAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "fr.orvalis.Cinelune")
public:
    explicit TInstanceAdaptor(TDesktopPlayer* player);

public slots:
    void Open(const QStringList& paths);

private:
    TDesktopPlayer* m_player;
};
