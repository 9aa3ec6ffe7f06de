/*
 * Forwards the root interface's MIME type list, Raise and Quit to TDesktopPlayer; the header fixes
 * the other properties.
 */
#include "uMprisRoot.h"

#include "uDesktopPlayer.h"

TMprisRoot::TMprisRoot(TDesktopPlayer* player) : QDBusAbstractAdaptor(player), m_player(player)
{
}

QStringList TMprisRoot::SupportedMimeTypes() const
{
    return m_player->SupportedMimeTypes();
}

void TMprisRoot::Raise()
{
    m_player->Raise();
}

void TMprisRoot::Quit()
{
    m_player->Quit();
}
