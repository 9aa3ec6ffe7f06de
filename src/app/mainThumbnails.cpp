// The main window's choice between the list of names and the thumbnail grid.
#include "mainPlayer.h"
#include "uThumbnails.h"

#include "catalogue/uBlocsFrame.h"
#include "catalogue/uSRFichierBloc.h"
#include "catalogue/uThumbnailBloc.h"

TThumbnailMaker* Tmainform::Thumbnails()
{
    if (!m_thumbnails)
        m_thumbnails = MakeThumbnailMaker();
    return m_thumbnails.get();
}

void Tmainform::ShowThumbnails(bool on)
{
    m_thumbnailsShown = on;
    // Before the first show the window's show event gives the class.
    if (isVisible() || Bframe->Blocks().size() > 0)
        ApplyBlockClass();
}

void Tmainform::ApplyBlockClass()
{
    if (m_thumbnailsShown)
        Bframe->SetBlockClass(TThumbnailBloc::ClassFor(Thumbnails()), TThumbnailBloc::DesignWidth,
                              TThumbnailBloc::DesignHeight);
    else
        Bframe->SetBlockClass<TSRFichierBloc>(Dummy->width(), Dummy->height());
    // A new layout starts at the top: the current block comes back into view.
    Bframe->ShowPosition(Bframe->Current());
}
