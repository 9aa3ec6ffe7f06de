/*
 * Declares the adaptor for the MPRIS root interface, parented to TDesktopPlayer. Every property
 * but SupportedMimeTypes is a constant, so clients see the same identity and abilities throughout.
 */
#pragma once
// org.mpris.MediaPlayer2: who the player is, and Raise and Quit.
#include <QDBusAbstractAdaptor>
#include <QStringList>

class TDesktopPlayer;

class TMprisRoot : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ CanQuit)
    Q_PROPERTY(bool CanRaise READ CanRaise)
    Q_PROPERTY(bool CanSetFullscreen READ CanSetFullscreen)
    Q_PROPERTY(bool Fullscreen READ Fullscreen)
    Q_PROPERTY(bool HasTrackList READ HasTrackList)
    Q_PROPERTY(QString Identity READ Identity)
    Q_PROPERTY(QString DesktopEntry READ DesktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ SupportedUriSchemes)
    Q_PROPERTY(QStringList SupportedMimeTypes READ SupportedMimeTypes)
public:
    explicit TMprisRoot(TDesktopPlayer* player);

    bool CanQuit() const { return true; }
    bool CanRaise() const { return true; }
    // Full screen cannot be driven from the bus, and Fullscreen reads false whatever the window
    // shows.
    bool CanSetFullscreen() const { return false; }
    bool Fullscreen() const { return false; }
    // No track list interface is offered, so clients move between items only through the Player's
    // Next and Previous.
    bool HasTrackList() const { return false; }
    QString Identity() const { return QStringLiteral("Cinelune"); }
    QString DesktopEntry() const { return QStringLiteral("cinelune"); }
    // Only file URIs are listed, which matches OpenUri ignoring every other scheme.
    QStringList SupportedUriSchemes() const { return {QStringLiteral("file")}; }
    QStringList SupportedMimeTypes() const;

public slots:
    void Raise();
    void Quit();

private:
    TDesktopPlayer* m_player;
};
