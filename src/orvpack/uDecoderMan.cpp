// The decoder manager: which decoder sits between two filters of a chain, and the
// cycle through the candidates when the user asks for the next one.
#include "uDecoderBin.h"
#include "uDecoders.h"
#include "uGrapheMan.h"

#include <algorithm>

namespace {

// Installed decoders that take the caps, in the order auto-plugging would try them.
std::vector<TFilterRec*> CandidatesFor(const GstCaps* caps)
{
    std::vector<TFilterRec*> out;
    if (!caps)
        return out;
    // GST_RANK_MARGINAL leaves out factories of rank none, which auto-plugging skips as well.
    GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER, GST_RANK_MARGINAL);
    // Keeps only decoders with a sink template that intersects the caps; FALSE asks for an
    // intersection, not a subset.
    GList* fit = gst_element_factory_list_filter(all, caps, GST_PAD_SINK, FALSE);
    // Highest rank first.
    fit = g_list_sort(fit, gst_plugin_feature_rank_compare_func);
    const bool video = CapsMajorType(caps) == TMajorType::Video;
    // Non-video streams use mode 0, which rejects every hardware decoder.
    const int hw = video ? ReadHWAccel() : 0;
    for (GList* l = fit; l; l = l->next) {
        auto* f = GST_ELEMENT_FACTORY(l->data);
        if (!HWAccelAllows(f, hw))
            continue;
        const QString name = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)));
        const QUuid id = FactoryClsid(name);
        TFilterRec* rec = FindRecord(id, name, fkRegistered);
        // A record FindRecord already knows is reused; otherwise a new one is made.
        out.push_back(rec ? rec : NewFilterRec(id, name, fkRegistered));
    }
    // The filtered list holds its own references, so both lists are freed.
    gst_plugin_feature_list_free(fit);
    gst_plugin_feature_list_free(all);
    return out;
}

} // namespace

TDecoderMan::TDecoderMan(QObject* owner) : QObject(owner) {}

void TDecoderMan::SetLinks(TDecoderLinks* defaults, TDecoderLinks* user, TFilterRec* noneRecord)
{
    m_defaults = defaults;
    m_user = user;
    m_none = noneRecord;
}

void TDecoderMan::Bind(TGrapheMan* graph, GstElement* upstream, GstElement* downstream, TFilterRec* current)
{
    m_graph = graph;
    m_upstream = TElementRef::Share(upstream);
    m_downstream = TElementRef::Share(downstream);
    m_current = current;
    // Stage 0 restarts the cycle: the preferred decoder first, then the candidates in order, then
    // auto-plugging.
    m_stage = 0;
    m_index = 0;
    m_veto.clear();
    // Pin 0 of upstream gives the negotiated type when it is linked; otherwise its queryable caps
    // are used.
    TCapsPtr caps = ConnectionMediaType(PinAt(upstream, 0).get());
    if (!caps)
        caps.reset(gst_pad_query_caps(PinAt(upstream, 0).get(), nullptr));
    m_type = LinkTypeFromCaps(caps.get());
    m_candidates = CandidatesFor(caps.get());
    Preferred = nullptr;
    // Preferred comes from the user's saved link for exactly this major type, subtype and format,
    // if there is one.
    if (m_user)
        if (const TDecoderLink* l = m_user->Find(m_type.Major, m_type.Subtype, m_type.Format))
            Preferred = l->Record;
}

void TDecoderMan::Unbind()
{
    m_graph = nullptr;
    m_upstream.reset();
    m_downstream.reset();
    m_current = nullptr;
}

void TDecoderMan::AddVeto(const QUuid& id)
{
    // Ids are kept as text, each once.
    const QString t = ClsidText(id);
    if (!m_veto.contains(t))
        m_veto << t;
}

bool TDecoderMan::IsVetoed(GstElementFactory* f) const
{
    const QString name = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)));
    return m_veto.contains(ClsidText(FactoryClsid(name)));
}

bool TDecoderMan::NextDecoder()
{
    if (!m_graph || !m_current || !m_upstream || !m_downstream)
        return false;
    // Remembered so the graph returns to playing or paused after the swap.
    const bool wasPlaying = m_graph->Graph()->LogicalState() == TFilterState::Running;
    int64_t position = 0;
    m_graph->Graph()->GetCurrentPosition(position);
    m_graph->Stop();
    // A paused renderer holds the streaming thread until it plays; below PAUSED it lets
    // go, so the old decoder can be taken out.
    gst_element_set_state(m_downstream.get(), GST_STATE_READY);
    // Stage 2 means the current decoder is an auto-plugged bin.
    if (m_stage == 2) {
        // The auto-plugged decoder did not please: never pick that one again.
        if (m_current->Instance && IsDecoderBin(m_current->Instance.get())) {
            const QString chosen = DecoderBinChosenFactory(m_current->Instance.get());
            if (!chosen.isEmpty())
                AddVeto(FactoryClsid(chosen));
        }
        // The bin's own id is vetoed as well, and the user link is dropped so it is not preferred
        // again.
        AddVeto(m_current->Clsid);
        if (m_user)
            m_user->RemoveLink(m_type.Major, m_type.Subtype, m_type.Format);
    }
    bool ok = false;
    if (m_graph->RemoveFiltersBetween(m_downstream.get(), m_upstream.get())) {
        if (m_current->Instance && m_graph->Graph()->Contains(m_current->Instance.get()))
            m_graph->Graph()->RemoveFilter(m_current->Instance.get());
        SetInstance(m_current);
        m_current = m_none;
        ok = ConnectThroughDecoder();
        // Once every option has failed, the cycle wraps around: the vetoes are cleared and it
        // starts over from the preferred decoder.
        if (!ok) {
            m_veto.clear();
            m_stage = 0;
            m_index = 0;
            ok = ConnectThroughDecoder();
        }
    }
    // Downstream was held at READY; here it rejoins the pipeline's state.
    gst_element_sync_state_with_parent(m_downstream.get());
    // The new decoder starts on a key frame where the old one left off. The seek goes in
    // above the decoder: an auto-plugging one has no output to carry it up yet.
    gst_element_seek(m_upstream.get(), m_graph->Graph()->Rate(), GST_FORMAT_TIME,
                     GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE), GST_SEEK_TYPE_SET,
                     ToGstTime(position), GST_SEEK_TYPE_NONE, -1);
    // Restores the state saved before the swap.
    if (wasPlaying)
        m_graph->Play();
    else
        m_graph->Pause();
    return ok;
}

bool TDecoderMan::TryRecord(TFilterRec* rec)
{
    if (!rec || rec->Clsid.isNull())
        return false;
    if (AddRecordFilter(rec, m_graph)) {
        GstElement* dec = rec->Instance.get();
        gst_element_sync_state_with_parent(dec);
        // The decoder's first pin takes upstream's pin 1, and its second pin feeds downstream's
        // pin 0.
        if (Succeeded(ConnectDirect(PinAt(m_upstream.get(), 1).get(), PinAt(dec, 0).get()))
            && Succeeded(ConnectDirect(PinAt(dec, 1).get(), PinAt(m_downstream.get(), 0).get()))) {
            Accept(rec);
            return true;
        }
    }
    // On any failure the partial links and the decoder are removed, leaving the gap open for the
    // next candidate.
    m_graph->RemoveFiltersBetween(m_downstream.get(), m_upstream.get());
    RemoveRecordFilter(rec);
    return false;
}

void TDecoderMan::Accept(TFilterRec* rec)
{
    if (!rec)
        return;
    m_current = rec;
    // Elements of the program itself (fkInstance) are not saved as the user's choice.
    if (m_user && rec->Kind != fkInstance)
        m_user->SetLink(m_type.Major, m_type.Subtype, m_type.Format, rec);
    // Extra filters in front of the downstream filter, second, first, third.
    for (int i : {1, 0, 2}) {
        TFilterRec* extra = Extra[i];
        // An extra is skipped when it is empty or when it is the decoder itself.
        if (!extra || extra->Clsid.isNull() || extra->Clsid == m_current->Clsid)
            continue;
        if (!AddRecordFilter(extra, m_graph))
            break;
        if (Failed(m_graph->InsertFilterAtPin(extra->Instance.get(), PinAt(m_downstream.get(), 0).get(),
                                              TPinDirection::Input))) {
            // A failed insertion clears what lies between the two ends and vetoes the current
            // decoder.
            m_graph->ClearChainBetween(m_downstream.get(), m_upstream.get());
            AddVeto(m_current->Clsid);
            RemoveRecordFilter(extra);
            break;
        }
    }
}

bool TDecoderMan::ConnectThroughDecoder()
{
    // Stage 0 tries the preferred decoder once, then falls through to the candidates.
    if (m_stage == 0) {
        m_stage = 1;
        m_index = 0;
        if (Preferred && !Preferred->Clsid.isNull() && TryRecord(Preferred))
            return true;
    }
    if (m_stage == 1) {
        // m_index moves past each candidate before it is tried, so the next call resumes after it.
        // For example, with three candidates and the second accepted, m_index is 2, and the next
        // NextDecoder tries the third.
        while (m_index < int(m_candidates.size())) {
            TFilterRec* c = m_candidates[size_t(m_index++)];
            // The preferred decoder was already tried in stage 0.
            if (Preferred && c->Name == Preferred->Name && c->Clsid == Preferred->Clsid)
                continue;
            if (TryRecord(c))
                return true;
        }
        m_stage = 2;
        m_index = 0;
        // Entering auto-plugging, the veto list starts from the default links that match the
        // subtype (with a matching or null major type), plus every default link with a null
        // subtype and format.
        m_veto.clear();
        if (m_defaults)
            for (const TDecoderLink& l : m_defaults->Links())
                if (((l.Major == m_type.Major || l.Major.isNull()) && l.Subtype == m_type.Subtype)
                    || (l.Subtype.isNull() && l.Format.isNull()))
                    if (l.Record)
                        AddVeto(l.Record->Clsid);
    }
    // Auto-plugging, with the veto list as autoplug-select's answer; pointless when every
    // decoder that takes the stream is vetoed.
    if (std::none_of(m_candidates.begin(), m_candidates.end(),
                     [this](TFilterRec* c) { return !m_veto.contains(ClsidText(c->Clsid)); }))
        return false;
    const QString name = QStringLiteral("decodebin");
    TElementRef bin = MakeDecoderBin(name, TDecoderKind::Any, ReadHWAccel(),
                                     [veto = m_veto](GstElementFactory* f) {
                                         // A copy: streaming threads ask while the list may change here.
                                         const QString n = QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)));
                                         return veto.contains(ClsidText(FactoryClsid(n)));
                                     });
    if (!bin || Failed(m_graph->Graph()->AddFilterUnique(bin.get(), name)))
        return false;
    // The bin is brought to the pipeline's state before linking, so data can flow once it is
    // joined.
    gst_element_sync_state_with_parent(bin.get());
    if (Failed(ConnectDirect(PinAt(m_upstream.get(), 1).get(), PinAt(bin.get(), 0).get()))
        || Failed(ConnectDirect(PinAt(bin.get(), 1).get(), PinAt(m_downstream.get(), 0).get()))) {
        m_graph->Graph()->RemoveFilter(bin.get());
        return false;
    }
    // All auto-plugged bins share one record keyed by the name decodebin, and its Instance is
    // replaced each time.
    const QUuid id = FactoryClsid(name);
    TFilterRec* rec = FindRecord(id, name, fkRegistered);
    if (!rec)
        rec = NewFilterRec(id, name, fkRegistered);
    rec->Instance = bin;
    rec->GraphMan = m_graph;
    Accept(rec);
    return true;
}
