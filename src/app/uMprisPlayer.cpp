/*
 * Forwards each property read and method call of the MPRIS Player interface to TDesktopPlayer,
 * which does the work. The adaptor keeps no state but the player pointer. It relays the player's
 * Seeked signal so the bus announces seeks.
 */
#include "uMprisPlayer.h"

#include "uDesktopPlayer.h"

#include <QUrl>

// The player is the adaptor's parent, so the adaptor lives and dies with it.
TMprisPlayer::TMprisPlayer(TDesktopPlayer* player) : QDBusAbstractAdaptor(player), m_player(player)
{
    connect(player, &TDesktopPlayer::Seeked, this, &TMprisPlayer::Seeked);
}

QString TMprisPlayer::PlaybackStatus() const { return m_player->PlaybackStatus(); }
QVariantMap TMprisPlayer::Metadata() const { return m_player->Metadata(); }
double TMprisPlayer::Volume() const { return m_player->Volume(); }
void TMprisPlayer::SetVolume(double volume) { m_player->SetVolume(volume); }
qlonglong TMprisPlayer::Position() const { return m_player->PositionUs(); }
bool TMprisPlayer::CanGoNext() const { return m_player->CanGo(1); }
bool TMprisPlayer::CanGoPrevious() const { return m_player->CanGo(-1); }
// Play, pause and seek are offered exactly when a medium is loaded.
bool TMprisPlayer::CanPlay() const { return m_player->HasMedia(); }
bool TMprisPlayer::CanPause() const { return m_player->HasMedia(); }
bool TMprisPlayer::CanSeek() const { return m_player->HasMedia(); }

void TMprisPlayer::Next() { m_player->Next(); }
void TMprisPlayer::Previous() { m_player->Previous(); }
void TMprisPlayer::Pause() { m_player->Pause(); }
void TMprisPlayer::PlayPause() { m_player->PlayPause(); }
void TMprisPlayer::Stop() { m_player->Stop(); }
void TMprisPlayer::Play() { m_player->Play(); }
void TMprisPlayer::Seek(qlonglong offset) { m_player->Seek(offset); }

void TMprisPlayer::SetPosition(const QDBusObjectPath& trackId, qlonglong position)
{
    m_player->SetPosition(trackId.path(), position);
}

void TMprisPlayer::OpenUri(const QString& uri)
{
    // Local files only; they are listed as a second start's files are.
    const QUrl url(uri);
    // Any other scheme, such as an http address, is ignored without an error.
    if (url.isLocalFile())
        m_player->OpenPaths({url.toLocalFile()});
}
