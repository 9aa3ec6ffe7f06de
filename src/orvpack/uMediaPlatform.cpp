/*
 * Implements the media layer on GStreamer: free helpers map pads to pins and caps to major types,
 * and TFilterGraph wraps one pipeline. The bus sync handler runs on the thread that posts each
 * message and collects errors, missing plugins and step reports under m_mutex, calling
 * OnGraphEvent and OnStateSettled from there. A source added with AddFilter and opened with
 * LoadFile waits in m_prerolled until the next Run, Pause or Stop brings the chain up and releases
 * it. Seeks and frame steps use m_rate, and ApplySync pushes the clock and every-frame settings to
 * the sinks, both when they change and as filters are added.
 */
#include "uMediaPlatform.h"

#include "uBusMessages.h"
#include "uOpenFailure.h"
#include "uSourceBin.h"

#include <gst/base/gstbasesink.h>
#include <gst/pbutils/pbutils.h>
#include <chrono>
#include <mutex>

bool EnsureGstInit()
{
    // call_once makes concurrent first callers wait for a single initialisation; a failed init is
    // remembered, so every later call returns false without trying again.
    static std::once_flag once;
    static bool ok = false;
    std::call_once(once, [] {
        ok = gst_init_check(nullptr, nullptr, nullptr);
        if (ok)
            gst_pb_utils_init();  // missing-plugin descriptions
    });
    return ok;
}

QString ElementName(GstElement* e)
{
    if (!e)
        return {};
    gchar* n = gst_element_get_name(e);
    QString s = QString::fromUtf8(n);
    g_free(n);
    return s;
}

TMajorType CapsMajorType(const GstCaps* caps)
{
    // Empty or ANY caps give no usable structure name, so the type stays open.
    if (!caps || gst_caps_is_empty(caps) || gst_caps_is_any(caps))
        return TMajorType::Any;
    // Only the first structure decides; for caps "audio/x-raw; video/x-raw" the pad counts as
    // Audio.
    const GstStructure* s = gst_caps_get_structure(caps, 0);
    const QByteArray name(gst_structure_get_name(s));
    // A DV system stream carries picture and sound together, so it is caught before the video/
    // prefix test would call it Video.
    if (name == "video/x-dv" && gst_structure_has_field(s, "systemstream")) {
        gboolean sys = FALSE;
        gst_structure_get_boolean(s, "systemstream", &sys);
        if (sys)
            return TMajorType::Interleaved;
    }
    if (name.startsWith("video/") || name.startsWith("image/"))
        return TMajorType::Video;
    if (name.startsWith("audio/"))
        return TMajorType::Audio;
    if (name.startsWith("text/") || name.startsWith("subpicture/") || name.startsWith("subtitle/")
        || name.startsWith("application/x-ssa") || name.startsWith("application/x-ass"))
        return TMajorType::Subtitle;
    // Anything else with a name, such as application/x-id3 or a container type, counts as an
    // undecoded stream.
    return TMajorType::Stream;
}

TMajorType PadMajorType(GstPad* pad)
{
    if (!pad)
        return TMajorType::Any;
    // Current caps exist only once the pad has negotiated; a ghost pad may have none of its own
    // while its target already has some.
    TCapsPtr caps(gst_pad_get_current_caps(pad));
    if (!caps && GST_IS_GHOST_PAD(pad)) {
        TPadRef target = TPadRef::Adopt(gst_ghost_pad_get_target(GST_GHOST_PAD(pad)));
        if (target)
            caps.reset(gst_pad_get_current_caps(target.get()));
    }
    // Before negotiation, the caps the pad could produce stand in, so an unlinked decoder output
    // can still be typed.
    if (!caps)
        caps.reset(gst_pad_query_caps(pad, nullptr));
    return CapsMajorType(caps.get());
}

std::vector<TPadRef> EnumPins(GstElement* filter)
{
    std::vector<TPadRef> pins;
    if (!filter)
        return pins;
    // The pad lists are read under the element's lock; each pad gets its own reference, so the
    // vector stays valid after unlocking even if pads are removed.
    GST_OBJECT_LOCK(filter);
    for (GList* l = filter->sinkpads; l; l = l->next)
        pins.push_back(TPadRef::Share(GST_PAD(l->data)));
    for (GList* l = filter->srcpads; l; l = l->next)
        pins.push_back(TPadRef::Share(GST_PAD(l->data)));
    GST_OBJECT_UNLOCK(filter);
    return pins;
}

TPadRef PinAt(GstElement* filter, int index)
{
    // The full list is rebuilt on each call, so an index is only meaningful against the pads
    // present at that moment.
    auto pins = EnumPins(filter);
    if (index < 0 || index >= int(pins.size()))
        return {};
    return pins[size_t(index)];
}

TPinDirection PinDirection(GstPad* pin)
{
    return pin && GST_PAD_DIRECTION(pin) == GST_PAD_SRC ? TPinDirection::Output : TPinDirection::Input;
}

TPadRef ConnectedTo(GstPad* pin)
{
    return pin ? TPadRef::Adopt(gst_pad_get_peer(pin)) : TPadRef();
}

TElementRef PinFilter(GstPad* pin)
{
    return pin ? TElementRef::Adopt(gst_pad_get_parent_element(pin)) : TElementRef();
}

TCapsPtr ConnectionMediaType(GstPad* pin)
{
    return TCapsPtr(pin ? gst_pad_get_current_caps(pin) : nullptr);
}

HRESULT ConnectDirect(GstPad* out, GstPad* in)
{
    if (!out || !in)
        return E_POINTER;
    // Checked here so a reversed pair returns E_INVALIDARG instead of a link failure.
    if (GST_PAD_DIRECTION(out) != GST_PAD_SRC || GST_PAD_DIRECTION(in) != GST_PAD_SINK)
        return E_INVALIDARG;
    return gst_pad_link(out, in) == GST_PAD_LINK_OK ? S_OK : VFW_E_CANNOT_CONNECT;
}

HRESULT DisconnectPin(GstPad* pin)
{
    if (!pin)
        return E_POINTER;
    TPadRef peer = ConnectedTo(pin);
    if (!peer)
        return S_FALSE;
    // gst_pad_unlink takes the source pad first, so the pair is ordered by this pin's direction.
    const bool ok = GST_PAD_DIRECTION(pin) == GST_PAD_SRC ? gst_pad_unlink(pin, peer.get())
                                                          : gst_pad_unlink(peer.get(), pin);
    return ok ? S_OK : E_FAIL;
}

// ---------------------------------------------------------------------------

TFilterGraph::TFilterGraph(const QString& name)
{
    // Initialisation must precede any pipeline creation; its result is not checked here.
    EnsureGstInit();
    m_pipeline = TElementRef::Adopt(gst_pipeline_new(name.toUtf8().constData()));
    m_bus = TGstRef<GstBus>::Adopt(gst_pipeline_get_bus(GST_PIPELINE(m_pipeline.get())));
    // The handler receives this graph as user data; the destructor removes it so no message
    // reaches a destroyed graph.
    gst_bus_set_sync_handler(m_bus.get(), &TFilterGraph::BusSync, this, nullptr);
}

TFilterGraph::~TFilterGraph()
{
    // RemoveAll puts the pipeline into NULL before the handler is cleared, so streaming threads
    // have stopped posting by then.
    RemoveAll();
    gst_bus_set_sync_handler(m_bus.get(), nullptr, nullptr, nullptr);
}

QString TFilterGraph::Name() const
{
    return ElementName(m_pipeline.get());
}

GstBusSyncReply TFilterGraph::BusSync(GstBus*, GstMessage* message, gpointer self)
{
    // A handler that drops a message owns it: left alive, it would keep its source
    // element (every state change of every element) alive after the reset.
    const TGstMessagePtr owned(message);
    // The sync handler is called on whichever thread posts the message, usually a streaming
    // thread, so shared fields below are written under m_mutex or atomically.
    GstMessage* msg = owned.get();
    auto* g = static_cast<TFilterGraph*>(self);
    switch (GST_MESSAGE_TYPE(msg)) {
    case GST_MESSAGE_EOS:
        if (g->OnGraphEvent)
            g->OnGraphEvent(S_OK, QString());
        break;
    case GST_MESSAGE_ERROR: {
        // GStreamer's own words: the message, and the debug text that names the element
        // and the reason (not-negotiated, a missing decoder, ...).
        GError* err = nullptr;
        gchar* debug = nullptr;
        gst_message_parse_error(msg, &err, &debug);
        QString text = err ? QString::fromUtf8(err->message) : QStringLiteral("unknown error");
        const QString detail = debug ? QString::fromUtf8(debug) : QString();
        if (!detail.isEmpty())
            text += QStringLiteral(" (%1)").arg(detail);
        // Built before the GError is freed, since BusErrorText reads it.
        const QString words = BusErrorText(err, detail, GST_MESSAGE_SRC(msg));
        g_clear_error(&err);
        g_free(debug);
        {
            // The first error is usually the cause and the later ones its echoes
            // ("Internal data stream error"): keep them all, in order.
            std::lock_guard lock(g->m_mutex);
            // At most four distinct texts are kept, in arrival order; a repeat of the same text is
            // dropped, while m_failure holds only the first error.
            if (g->m_errorTexts.size() < kMaxErrorTexts && !g->m_errorTexts.contains(text))
                g->m_errorTexts << text;
            if (g->m_failure.isEmpty())
                g->m_failure = words;
        }
        // LoadFile compares this counter with the value it took at its start to see whether an
        // error arrived while the source was reading.
        ++g->m_errors;
        if (g->OnGraphEvent)
            g->OnGraphEvent(E_FAIL, text);
        // A failed preroll ends the state change too.
        if (g->OnStateSettled)
            g->OnStateSettled();
        break;
    }
    case GST_MESSAGE_ASYNC_DONE:
        if (GST_MESSAGE_SRC(msg) == GST_OBJECT(g->m_pipeline.get()) && g->OnStateSettled)
            g->OnStateSettled();
        break;
    case GST_MESSAGE_STEP_DONE: {
        gboolean eos = FALSE;
        // Only the end-of-stream flag is needed; the amounts, rate and duration of the step are
        // ignored.
        gst_message_parse_step_done(msg, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &eos);
        {
            std::lock_guard lock(g->m_mutex);
            ++g->m_stepsDone;
            g->m_stepEnded = eos;
        }
        // Notified after the lock is released; StepVideoFrame waits for m_stepsDone to change.
        g->m_stepChanged.notify_all();
        break;
    }
    case GST_MESSAGE_ELEMENT:
        // What our elements report goes on to the main thread.
        if (ForwardBusMessage(msg))
            break;
        // Recorded in both raw and plain forms, each without duplicates; FailureText uses them
        // only once a bus error has also been posted.
        if (gst_is_missing_plugin_message(msg)) {
            gchar* desc = gst_missing_plugin_message_get_description(msg);
            const QString text = QStringLiteral("missing plugin: %1").arg(QString::fromUtf8(desc));
            g_free(desc);
            const QString words = MissingPluginText(msg);
            std::lock_guard lock(g->m_mutex);
            if (!g->m_missing.contains(text))
                g->m_missing << text;
            if (!g->m_missingWords.contains(words))
                g->m_missingWords << words;
        }
        break;
    default:
        break;
    }
    // Nobody pops the bus: everything is handled here, and released on return.
    return GST_BUS_DROP;
}

QString TFilterGraph::LastError() const
{
    std::lock_guard lock(m_mutex);
    // Missing plugins come first, so "missing plugin: X; error A; error B" reads cause before
    // effect.
    return (m_missing + m_errorTexts).join(QStringLiteral("; "));
}

QString TFilterGraph::FailureText() const
{
    std::lock_guard lock(m_mutex);
    // A missing plugin is the cause of the errors that follow it. Without an error it
    // only means a stream was left out (sound nothing decodes beside a picture that
    // plays): the file still plays.
    if (m_failure.isEmpty())
        return QString();
    if (!m_missingWords.isEmpty())
        return m_missingWords.join(QStringLiteral(" ; "));
    return m_failure;
}

void TFilterGraph::ClearLastError()
{
    std::lock_guard lock(m_mutex);
    m_errorTexts.clear();
    m_missing.clear();
    m_missingWords.clear();
    m_failure.clear();
}

HRESULT TFilterGraph::AddFilter(GstElement* filter, const QString& name)
{
    if (!filter)
        return E_POINTER;
    // Names are checked only among the pipeline's direct children, and the element is left
    // untouched when the name is taken.
    if (FindFilterByName(name))
        return VFW_S_DUPLICATE_NAME;
    if (GST_OBJECT_PARENT(filter))
        return E_INVALIDARG;  // already in a graph
    // The element is renamed before being added, so a failed gst_bin_add still leaves it with the
    // new name.
    gst_object_set_name(GST_OBJECT(filter), name.toUtf8().constData());
    if (!gst_bin_add(GST_BIN(m_pipeline.get()), filter))
        return E_FAIL;
    // Clocked and not every-frame are the sinks' own defaults, so only a changed mode needs
    // pushing into the new element and its children.
    if (!m_clocked || m_everyFrame)
        ApplySync(filter);
    return S_OK;
}

HRESULT TFilterGraph::AddFilterUnique(GstElement* filter, const QString& name, QString* usedName)
{
    QString n = name;
    HRESULT hr = AddFilter(filter, n);
    // Tries name, then name_1, name_2 and so on; for example with "Video" and "Video_1" taken,
    // "Video_2" is used. Any result other than a duplicate ends the loop.
    for (int i = 1; hr == VFW_S_DUPLICATE_NAME; ++i) {
        n = name + QStringLiteral("_") + QString::number(i);
        hr = AddFilter(filter, n);
    }
    if (usedName && hr == S_OK)
        *usedName = n;
    return hr;
}

HRESULT TFilterGraph::RemoveFilter(GstElement* filter)
{
    if (!filter)
        return E_POINTER;
    if (!Contains(filter))
        return E_INVALIDARG;
    // The extra reference keeps the element alive after gst_bin_remove drops the bin's reference,
    // and lets it be matched in m_prerolled.
    TElementRef keep = TElementRef::Share(filter);
    for (auto& pin : EnumPins(filter))
        DisconnectPin(pin.get());
    gst_element_set_locked_state(filter, FALSE);
    // The element is brought to NULL before removal so its streaming threads stop while its pads
    // are already unlinked.
    gst_element_set_state(filter, GST_STATE_NULL);
    // A removed source must not be released later by SetPipelineState.
    std::erase(m_prerolled, keep);
    return gst_bin_remove(GST_BIN(m_pipeline.get()), filter) ? S_OK : E_FAIL;
}

bool TFilterGraph::Contains(GstElement* filter) const
{
    return filter && GST_OBJECT_PARENT(filter) == GST_OBJECT(m_pipeline.get());
}

std::vector<TElementRef> TFilterGraph::Filters() const
{
    std::vector<TElementRef> out;
    // Direct children only; elements inside nested bins are not listed.
    GST_OBJECT_LOCK(m_pipeline.get());
    for (GList* l = GST_BIN(m_pipeline.get())->children; l; l = l->next)
        out.push_back(TElementRef::Share(GST_ELEMENT(l->data)));
    GST_OBJECT_UNLOCK(m_pipeline.get());
    return out;
}

TElementRef TFilterGraph::FindFilterByName(const QString& name) const
{
    const QByteArray n = name.toUtf8();
    for (auto& f : Filters()) {
        gchar* fn = gst_element_get_name(f.get());
        const bool same = g_strcmp0(fn, n.constData()) == 0;
        g_free(fn);
        if (same)
            return f;
    }
    return {};
}

void TFilterGraph::RemoveAll()
{
    // The whole pipeline goes to NULL first so nothing streams while filters are removed one by
    // one.
    gst_element_set_state(m_pipeline.get(), GST_STATE_NULL);
    for (auto& f : Filters())
        RemoveFilter(f.get());
    m_prerolled.clear();
    m_logical = TFilterState::Stopped;
    // Back to normal speed, so a later seek does not reuse the old rate.
    m_rate = 1.0;
}

HRESULT TFilterGraph::FindPin(GstElement* filter, TMajorType major, bool unconnectedOnly, int index, TPadRef& pin)
{
    pin.reset();
    if (!filter)
        return E_POINTER;
    int n = 0;
    // Only output pads count toward index: with index 1 and Audio, the second matching audio
    // output is returned, skipping inputs and other types.
    for (auto& p : EnumPins(filter)) {
        if (GST_PAD_DIRECTION(p.get()) != GST_PAD_SRC)
            continue;
        if (unconnectedOnly && gst_pad_is_linked(p.get()))
            continue;
        if (major != TMajorType::Any && PadMajorType(p.get()) != major)
            continue;
        if (n++ == index) {
            pin = p;
            return S_OK;
        }
    }
    return E_FAIL;
}

HRESULT TFilterGraph::LoadFile(GstElement* source, const QString& fileName, int waitMs)
{
    if (!Contains(source))
        return E_INVALIDARG;
    // A pipeline in NULL flushes its bus; errors while the source reads must be seen.
    gst_bus_set_flushing(m_bus.get(), FALSE);
    // Taken before the load so only errors posted during it make the callback true.
    const int before = m_errors.load();
    const HRESULT hr = SourceBinLoad(source, fileName, waitMs, [this, before] { return m_errors.load() != before; });
    // Only a source that loaded waits for the graph to start; a failed one is never released.
    if (Succeeded(hr))
        m_prerolled.push_back(TElementRef::Share(source));
    return hr;
}

void TFilterGraph::ReleasePrerolledSources()
{
    // The list is emptied before the release calls, so a source cannot be released twice.
    auto sources = std::move(m_prerolled);
    m_prerolled.clear();
    for (auto& s : sources)
        SourceBinRelease(s.get());
}

HRESULT TFilterGraph::SetPipelineState(GstState target, TFilterState logical)
{
    // The first change brings up the elements behind the sources while the sources still hold
    // their streams.
    GstStateChangeReturn r = gst_element_set_state(m_pipeline.get(), target);
    if (!m_prerolled.empty()) {
        // The chain behind the sources has been brought up: let their data flow.
        ReleasePrerolledSources();
        // Asked again so the state change covers the data the released sources now send; this
        // second result is the one reported.
        r = gst_element_set_state(m_pipeline.get(), target);
    }
    if (r == GST_STATE_CHANGE_FAILURE)
        return E_FAIL;
    m_logical = logical;
    // ASYNC means the pipeline is still prerolling; OnStateSettled reports when it ends.
    return r == GST_STATE_CHANGE_ASYNC ? S_FALSE : S_OK;
}

HRESULT TFilterGraph::Run()
{
    return SetPipelineState(GST_STATE_PLAYING, TFilterState::Running);
}

HRESULT TFilterGraph::Pause()
{
    return SetPipelineState(GST_STATE_PAUSED, TFilterState::Paused);
}

HRESULT TFilterGraph::Stop()
{
    // Demuxing and decoding bins lose their streams below PAUSED, so a stopped graph
    // keeps its pipeline paused and only reports itself stopped.
    if (m_logical == TFilterState::Stopped && GST_STATE(m_pipeline.get()) == GST_STATE_NULL)
        return S_OK;
    // A chain whose preroll failed has lost its streaming threads: asked to pause again
    // it would wait for data that never comes. It has no streams left to keep either.
    if (gst_element_get_state(m_pipeline.get(), nullptr, nullptr, 0) == GST_STATE_CHANGE_FAILURE)
        return SetPipelineState(GST_STATE_NULL, TFilterState::Stopped);
    // Stopped is only the logical state here; the pipeline stays in PAUSED with its streams.
    return SetPipelineState(GST_STATE_PAUSED, TFilterState::Stopped);
}

HRESULT TFilterGraph::GetState(int timeoutMs, TFilterState& state)
{
    // The reported state is the logical one, so a stopped graph reads Stopped although its
    // pipeline is paused.
    state = m_logical;
    GstState cur = GST_STATE_VOID_PENDING, pending = GST_STATE_VOID_PENDING;
    const GstStateChangeReturn r =
        gst_element_get_state(m_pipeline.get(), &cur, &pending, GstClockTime(timeoutMs) * GST_MSECOND);
    switch (r) {
    case GST_STATE_CHANGE_ASYNC:
        return VFW_S_STATE_INTERMEDIATE;
    case GST_STATE_CHANGE_FAILURE:
        return E_FAIL;
    default:
        return S_OK;
    }
}

HRESULT TFilterGraph::GetCapabilities(uint32_t& caps)
{
    // Position and duration are always claimed; the seeking bits depend on the query below.
    caps = AM_SEEKING_CanGetCurrentPos | AM_SEEKING_CanGetDuration;
    GstQuery* q = gst_query_new_seeking(GST_FORMAT_TIME);
    if (gst_element_query(m_pipeline.get(), q)) {
        gboolean seekable = FALSE;
        gst_query_parse_seeking(q, nullptr, &seekable, nullptr, nullptr);
        if (seekable)
            caps |= AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards;
    } else if (GST_STATE(m_pipeline.get()) >= GST_STATE_PAUSED) {
        // Some chains answer no seeking query but seek fine once prerolled.
        caps |= AM_SEEKING_CanSeekAbsolute | AM_SEEKING_CanSeekForwards | AM_SEEKING_CanSeekBackwards;
    }
    gst_query_unref(q);
    return S_OK;
}

HRESULT TFilterGraph::GetDuration(int64_t& duration)
{
    duration = 0;
    gint64 d = -1;
    // A 10-second file gives d = 10,000,000,000 ns, reported as 100,000,000 media units.
    if (gst_element_query_duration(m_pipeline.get(), GST_FORMAT_TIME, &d) && d >= 0) {
        duration = ToMediaTime(d);
        return S_OK;
    }
    // Before the graph has run only the sources know the length: ask their output pins.
    for (auto& f : Filters()) {
        if (!IsSourceBin(f.get()))
            continue;
        for (auto& p : EnumPins(f.get()))
            if (GST_PAD_DIRECTION(p.get()) == GST_PAD_SRC && gst_pad_query_duration(p.get(), GST_FORMAT_TIME, &d)
                && d >= 0) {
                // With several source bins the longest stream wins; the result stays 0 and E_FAIL
                // when none answers.
                duration = std::max(duration, ToMediaTime(d));
            }
    }
    return duration > 0 ? S_OK : E_FAIL;
}

HRESULT TFilterGraph::GetCurrentPosition(int64_t& position)
{
    position = 0;
    gint64 p = -1;
    if (gst_element_query_position(m_pipeline.get(), GST_FORMAT_TIME, &p) && p >= 0) {
        position = ToMediaTime(p);
        return S_OK;
    }
    return E_FAIL;
}

HRESULT TFilterGraph::SetPositions(int64_t current)
{
    // A flushing seek needs a pipeline that is paused or on its way there; stopped in NULL it is
    // refused.
    if (GST_STATE(m_pipeline.get()) < GST_STATE_PAUSED && GST_STATE_PENDING(m_pipeline.get()) < GST_STATE_PAUSED)
        return E_FAIL;
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    // The stored rate is reused so a seek keeps the playback speed; negative times are clamped to
    // 0, and 50,000,000 media units seek to 5 s.
    return gst_element_seek(m_pipeline.get(), m_rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET,
                            ToGstTime(std::max<int64_t>(0, current)), GST_SEEK_TYPE_NONE, -1)
               ? S_OK
               : E_FAIL;
}

TElementRef TFilterGraph::VideoSink() const
{
    TElementRef found;
    GstIterator* it = gst_bin_iterate_recurse(GST_BIN(m_pipeline.get()));
    GValue item = G_VALUE_INIT;
    // Iterates recursively into nested bins and stops at the first base sink whose sink pad is
    // typed Video.
    while (!found && gst_iterator_next(it, &item) == GST_ITERATOR_OK) {
        auto* e = GST_ELEMENT(g_value_get_object(&item));
        if (GST_IS_BASE_SINK(e)) {
            TPadRef pad = TPadRef::Adopt(gst_element_get_static_pad(e, "sink"));
            if (pad && PadMajorType(pad.get()) == TMajorType::Video)
                found = TElementRef::Share(e);
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(it);
    return found;
}

HRESULT TFilterGraph::GetVideoPosition(int64_t& position)
{
    position = 0;
    TElementRef sink = VideoSink();
    gint64 p = -1;
    if (!sink || !gst_element_query_position(sink.get(), GST_FORMAT_TIME, &p) || p < 0)
        return E_FAIL;
    position = ToMediaTime(p);
    return S_OK;
}

HRESULT TFilterGraph::StepVideoFrame(int timeoutMs)
{
    // A step needs a paused, settled pipeline; a graph logically running is refused even if its
    // pipeline looks paused.
    if (m_logical == TFilterState::Running || GST_STATE(m_pipeline.get()) != GST_STATE_PAUSED
        || GST_STATE_PENDING(m_pipeline.get()) != GST_STATE_VOID_PENDING)
        return E_FAIL;
    TElementRef sink = VideoSink();
    if (!sink)
        return E_FAIL;
    uint64_t before = 0;
    {
        std::lock_guard lock(m_mutex);
        before = m_stepsDone;
        // The counter is read and the end flag cleared before the event is sent, so a report
        // arriving quickly is still noticed by the wait.
        m_stepEnded = false;
    }
    // To the video renderer alone: sent to the pipeline, every renderer would step one
    // buffer of its own.
    if (!gst_element_send_event(sink.get(), gst_event_new_step(GST_FORMAT_BUFFERS, 1, m_rate, TRUE, FALSE)))
        return E_FAIL;
    std::unique_lock lock(m_mutex);
    // The predicate guards against spurious wakeups; a step reported during the wait ends it
    // early.
    if (!m_stepChanged.wait_for(lock, std::chrono::milliseconds(timeoutMs), [&] { return m_stepsDone != before; }))
        return E_FAIL;
    return m_stepEnded ? S_FALSE : S_OK;
}

HRESULT TFilterGraph::SetRate(double rate)
{
    // Zero and negative rates are refused, so reverse playback is not offered here.
    if (rate <= 0)
        return E_INVALIDARG;
    if (rate == m_rate)
        return S_OK;
    if (GST_STATE(m_pipeline.get()) < GST_STATE_PAUSED) {
        // Below PAUSED there is nothing to seek; the rate is only stored.
        m_rate = rate;  // taken by the next seek
        return S_OK;
    }
    int64_t pos = 0;
    // If the position query fails, pos stays 0 and the rate change seeks to the start.
    GetCurrentPosition(pos);
    const auto flags = GstSeekFlags(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE);
    if (!gst_element_seek(m_pipeline.get(), rate, GST_FORMAT_TIME, flags, GST_SEEK_TYPE_SET, ToGstTime(pos),
                          GST_SEEK_TYPE_NONE, -1))
        return E_FAIL;
    // The stored rate changes only once the seek has been accepted.
    m_rate = rate;
    return S_OK;
}

void TFilterGraph::ApplySync(GstElement* element)
{
    // Bins are walked recursively with references taken under the lock, so settings reach sinks
    // nested in decoding or source bins.
    if (GST_IS_BIN(element)) {
        std::vector<TElementRef> children;
        GST_OBJECT_LOCK(element);
        for (GList* l = GST_BIN(element)->children; l; l = l->next)
            children.push_back(TElementRef::Share(GST_ELEMENT(l->data)));
        GST_OBJECT_UNLOCK(element);
        for (auto& c : children)
            ApplySync(c.get());
        return;
    }
    if (GST_OBJECT_FLAG_IS_SET(element, GST_ELEMENT_FLAG_SINK)
        && g_object_class_find_property(G_OBJECT_GET_CLASS(element), "sync"))
        g_object_set(element, "sync", m_clocked ? TRUE : FALSE, nullptr);
    if (!GST_IS_BASE_SINK(element))
        return;
    // Every frame: the sink drops no late frame and asks the decoders to skip none; its
    // own settings come back afterwards.
    static const char* const kSaved = "orv-own-lateness";
    using TSaved = std::pair<gboolean, gint64>;
    GstBaseSink* sink = GST_BASE_SINK(element);
    auto* saved = static_cast<TSaved*>(g_object_get_data(G_OBJECT(element), kSaved));
    if (m_everyFrame) {
        // The sink's own QoS and lateness are saved once, on the first switch to every frame; the
        // destroy notify frees them with the element.
        if (!saved)
            g_object_set_data_full(
                G_OBJECT(element), kSaved,
                new TSaved(gst_base_sink_is_qos_enabled(sink), gst_base_sink_get_max_lateness(sink)),
                [](gpointer p) { delete static_cast<TSaved*>(p); });
        gst_base_sink_set_qos_enabled(sink, FALSE);
        // A max lateness of -1 makes no frame too late to render.
        gst_base_sink_set_max_lateness(sink, -1);
    } else if (saved) {
        gst_base_sink_set_qos_enabled(sink, saved->first);
        gst_base_sink_set_max_lateness(sink, saved->second);
        // Clearing the data runs its destroy notify, freeing the saved pair, and lets a later
        // switch save afresh.
        g_object_set_data(G_OBJECT(element), kSaved, nullptr);
    }
}

void TFilterGraph::SetSyncSource(bool clocked)
{
    m_clocked = clocked;
    // Applied to the whole pipeline at once; filters added later get it through AddFilter.
    ApplySync(m_pipeline.get());
}

void TFilterGraph::SetEveryFrame(bool on)
{
    m_everyFrame = on;
    ApplySync(m_pipeline.get());
}

QByteArray TFilterGraph::DotText() const
{
    // The dot text shows every detail GStreamer records: states, caps and properties.
    gchar* dot = gst_debug_bin_to_dot_data(GST_BIN(m_pipeline.get()), GST_DEBUG_GRAPH_SHOW_ALL);
    QByteArray out(dot);
    g_free(dot);
    return out;
}
