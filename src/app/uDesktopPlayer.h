#pragma once
// The player as the Linux desktop sees it: the MPRIS2 interfaces on the session bus
// (media keys, the desktop's media controls), the hand-over of a second start, and
// the screen kept awake while a video plays. Every command from the bus applies the
// matching action of the player, so a macro being recorded records it; nothing else
// is reachable from the bus.
#include <QDBusConnection>
#include <QElapsedTimer>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <QVariantMap>
#include <memory>

class Tmainform;
class TAudioMan;
class TScreenSaverInhibitor;

class TDesktopPlayer : public QObject {
    Q_OBJECT
public:
    explicit TDesktopPlayer(Tmainform* form);
    ~TDesktopPlayer() override;

    // Puts the player on the bus: under the program's name, or under an instance
    // name for a window started with --new-window (or when the name is taken). False,
    // with one log line, when there is no bus.
    bool Publish(const QDBusConnection& bus, bool newWindow);
    bool Published() const { return m_published; }
    QString ServiceName() const { return m_service; }
    QDBusConnection Bus() const { return m_bus; }
    TScreenSaverInhibitor* ScreenSaver() const { return m_screenSaver.get(); }

    // ---- What the bus reads
    QString PlaybackStatus() const;  // "Playing", "Paused" or "Stopped"
    QVariantMap Metadata() const;
    qint64 PositionUs() const;
    double Volume() const;  // 0..1 over the volume's 0..10000
    bool HasMedia() const;
    bool CanGo(int delta) const;
    QStringList SupportedMimeTypes() const;
    // The track id of the selected record.
    QString TrackId() const;

    // ---- What the bus asks; each applies an action of the player
    void Play();       // caPlay := True
    void Pause();      // caPlay := False
    void PlayPause();  // caPlay toggled
    void Stop();       // caPlay := False, then naReculeDebut
    void Seek(qint64 offsetUs);                            // waStrPosition
    void SetPosition(const QString& trackId, qint64 us);  // waStrPosition
    void Next();                                           // naSuivant
    void Previous();                                       // naPrecedent
    void SetVolume(double volume);                         // iaVolume
    void Raise();
    void Quit();  // naQuit
    void OpenPaths(const QStringList& paths);  // the open action, once per path

    // Sends what changed since the last look (status, metadata, volume, abilities)
    // and keeps the screen awake while playing; runs on a short timer once published.
    void Refresh();

signals:
    void Seeked(qint64 positionUs);

private:
    TAudioMan* AudioMan() const;
    void SeekToUs(qint64 us);
    void SendPropertiesChanged(const QString& interface, const QVariantMap& changed);

    Tmainform* m_form;
    QDBusConnection m_bus;
    QString m_service;
    bool m_published = false;
    std::unique_ptr<TScreenSaverInhibitor> m_screenSaver;
    QTimer m_refresh;
    QVariantMap m_sent;  // the Player properties as last sent
    mutable int m_count = 0;  // the length of the list, as last counted
    mutable int m_countFor = -2;  // the selected position when it was counted
    mutable QElapsedTimer m_countAge;
};
