/*
 * Implements the graph chunks that tie named devices and sources to a graph manager. AttachTo
 * leaves any previous manager, attaches the parent chain to the same manager, then runs the
 * DoAttach hook; Detach runs DoDetach and clears the manager pointer, which is a QPointer and so
 * reads null once the manager is destroyed. Sources use these hooks to join and leave their
 * manager's video, audio or subtitle list. NoneEntries builds the five placeholder entries once
 * per run.
 */
#include "uMediaDevices.h"

#include "uGrapheMan.h"

TGraphChunk::TGraphChunk(const QString& name, int number, TGraphChunk* parent, TElementRef filter)
    : Name(name), Number(number), Parent(parent), Filter(std::move(filter))
{
}

TGraphChunk::~TGraphChunk()
{
    // By the time this destructor runs the object is a plain TGraphChunk, so DoDetach resolves to
    // the base no-op; subclasses that hold a list detach in their own destructor.
    Detach();
}

QString TGraphChunk::Text() const
{
    return Number >= 2 ? Name + QStringLiteral(" #") + QString::number(Number) : Name;
}

int64_t TGraphChunk::GetDuration()
{
    int64_t d = 0;
    // Each chunk asks its manager's whole graph, so every chunk of one manager reports the same
    // length; 0 when unattached or when the query fails.
    if (m_man && Succeeded(m_man->Graph()->GetDuration(d)))
        return d;
    return 0;
}

void TGraphChunk::AttachTo(TGrapheMan* man)
{
    // A repeat call with the same manager stops here, which also ends the walk up the parent chain
    // once a parent is already attached.
    if (!man || man == m_man.data())
        return;
    Detach();
    if (Parent)
        Parent->AttachTo(man);
    m_man = man;
    DoAttach();
}

void TGraphChunk::Reattach(TGrapheMan* man)
{
    // Detaching first makes the same-manager check in AttachTo pass, so the hooks run again even
    // for the current manager.
    Detach();
    AttachTo(man);
}

void TGraphChunk::Detach()
{
    if (!m_man)
        return;
    DoDetach();
    m_man = nullptr;
}

TSourceChunk::~TSourceChunk()
{
    // Leave the manager's list while this object is still a source.
    Detach();
}

void TSourceChunk::DoAttach()
{
    m_list = ListOf(m_man);
    if (m_list && !m_list->contains(this))
        m_list->append(this);
}

void TSourceChunk::DoDetach()
{
    // When the manager is gone (m_man reads null) the stored list went with it, so it is left
    // untouched.
    if (m_list && m_man)
        m_list->removeAll(this);
    m_list = nullptr;
}

QList<TGraphChunk*>* TVideoSource::ListOf(TGrapheMan* man)
{
    return man ? &man->VideoSources : nullptr;
}

QList<TGraphChunk*>* TAudioSource::ListOf(TGrapheMan* man)
{
    return man ? &man->AudioSources : nullptr;
}

QList<TGraphChunk*>* TSubtitleSource::ListOf(TGrapheMan* man)
{
    return man ? &man->SubtitleSources : nullptr;
}

const TNoneEntries& NoneEntries()
{
    // Made once and kept for the whole run, like the filter records.
    static const auto video = std::make_unique<TVideoSource>(QStringLiteral("Aucune Vidéo"), 1, nullptr, TElementRef());
    static const auto audio = std::make_unique<TAudioSource>(QStringLiteral("Aucun Audio"), 1, nullptr, TElementRef());
    static const auto subtitles =
        std::make_unique<TSubtitleSource>(QStringLiteral("Pas de sous-titres"), 1, nullptr, TElementRef());
    static const auto dv = std::make_unique<TDVDevice>(QStringLiteral("Aucun DV"), 1, nullptr, TElementRef());
    static const auto stream = std::make_unique<TStreamDevice>(QStringLiteral("Aucun Stream"), 1, nullptr, TElementRef());
    static const TNoneEntries entries{video.get(), audio.get(), subtitles.get(), dv.get(), stream.get()};
    return entries;
}
