/*
 * Owns one filter graph, made on first use, and drives it. Play, Pause and Stop change its state;
 * Pause and Stop wait for the change in WaitForState unless an Unconfirmed variant switches the
 * wait off. Events from the streaming thread are posted as window messages tagged with a
 * generation counter. ResetPlaybackGraph bumps that counter, and WndProc drops any message whose
 * tag no longer matches. OpenMediaFile resets the graph, adds the records and observers, loads the
 * file, joins each decodable stream through observer, decoder and renderer, and returns which
 * kinds remain; any failure resets the graph again. The helpers at the end rewire chains one pad
 * at a time.
 */
#include "uGrapheMan.h"

#include "uDecoders.h"
#include "uDecodable.h"
#include "uMediaRenderer.h"
#include "uObserverLink.h"
#include "uOpenFailure.h"
#include "uOrvPackLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QScopedValueRollback>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QStandardPaths>
#include <QThread>

namespace {

bool OnMainThread()
{
    // Without an application object there is no main thread to compare against, so the answer is
    // false.
    return QCoreApplication::instance() && QThread::currentThread() == QCoreApplication::instance()->thread();
}

} // namespace

// The handle is taken once here, and the graph's callbacks capture this copy to post their
// messages.
TGrapheMan::TGrapheMan(QObject* owner) : TOrvActionComponent(owner), m_wnd(Handle())
{
    if (OnStateChange)
        OnStateChange(gmStopped);
}

TGrapheMan::~TGrapheMan()
{
    // Testing the flag, not calling Graph(), avoids building a pipeline only to tear it down.
    if (!m_graphMade)
        return;
    // Callbacks are cleared before the stop, so events raised by the stop itself are not posted
    // for an object being destroyed.
    m_graph->OnGraphEvent = nullptr;
    m_graph->OnStateSettled = nullptr;
    m_graph->Stop();
    m_graph->RemoveAll();
}

TFilterGraph* TGrapheMan::Graph() const
{
    // call_once lets the first caller on any thread build the graph while concurrent callers wait.
    // m_graphMade is set only inside, after m_graph already holds the graph.
    std::call_once(m_graphOnce, [this] {
        auto graph = std::make_unique<TFilterGraph>();
        // m_generation is read when the event fires, so each message carries the generation
        // current at that moment, not the one at build time.
        graph->OnGraphEvent = [this, wnd = m_wnd](HRESULT hr, const QString&) {
            // Streaming thread: the end of the stream is handled on the main thread.
            PostMessage(wnd, WM_ORV_GRAPHEVENT, hr, m_generation.load());
        };
        graph->OnStateSettled = [this, wnd = m_wnd] {
            PostMessage(wnd, WM_ORV_STATESETTLED, 0, m_generation.load());
        };
        // A choice made while the graph is being made is not lost: it is applied here
        // or by SetClocked, never by neither.
        std::lock_guard lock(m_clockLock);
        graph->SetEveryFrame(!m_clocked);
        m_graph = std::move(graph);
        m_graphMade = true;
    });
    return m_graph.get();
}

void TGrapheMan::SetClocked(bool clocked)
{
    std::lock_guard lock(m_clockLock);
    m_clocked = clocked;
    if (m_graphMade)
        m_graph->SetEveryFrame(!clocked);
}

void TGrapheMan::SetGraphEdit(bool on)
{
    m_graphEdit = on;
    if (on)
        DumpGraph();
}

// Tries GST_DEBUG_DUMP_DOT_DIR, then the application's cache location, then the temp folder. The
// file name is fixed, so each dump overwrites the last.
QString TGrapheMan::DotFileName()
{
    QString dir = qEnvironmentVariable("GST_DEBUG_DUMP_DOT_DIR");
    if (dir.isEmpty())
        dir = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (dir.isEmpty())
        dir = QDir::tempPath();
    return QDir(dir).filePath(QStringLiteral("Filtergraph.dot"));
}

void TGrapheMan::DumpGraph()
{
    if (!m_graphEdit)
        return;
    const QString name = DotFileName();
    // The cache folder may not exist yet, so it is created first; if the open still fails, the
    // dump is skipped.
    QDir().mkpath(QFileInfo(name).absolutePath());
    QFile f(name);
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        f.write(Graph()->DotText());
}

void TGrapheMan::WaitForState()
{
    TFilterState st;
    // Unconfirmed: a zero-timeout query only, so StateCompleted says whether the graph had already
    // settled, and the count is 0.
    if (!m_confirmState) {
        m_waitCount = 0;
        StateCompleted = Graph()->GetState(0, st) != VFW_S_STATE_INTERMEDIATE;
        return;
    }
    // One wait on GStreamer's own state condition, as long as the polls of kStatePollMs
    // it stands for; the event loop is not re-entered meanwhile. The count says how
    // many such polls the wait lasted.
    QElapsedTimer clock;
    clock.start();
    const bool done = Graph()->GetState(kStatePollMax * kStatePollMs, st) != VFW_S_STATE_INTERMEDIATE;
    // Example: a wait that ends after 35 ms gives 35/10+1 = 4 polls. A completed wait is capped at
    // kStatePollMax-1 = 199, so 200 means only a timeout.
    m_waitCount = done ? std::min<int>(kStatePollMax - 1, int(clock.elapsed() / kStatePollMs) + 1) : kStatePollMax;
    StateCompleted = done;
}

bool TGrapheMan::PauseUnconfirmed()
{
    // The rollback restores m_confirmState when Pause returns, so only this one call skips the
    // wait.
    const QScopedValueRollback<bool> unconfirmed(m_confirmState, false);
    return Pause();
}

bool TGrapheMan::StopUnconfirmed()
{
    const QScopedValueRollback<bool> unconfirmed(m_confirmState, false);
    return Stop();
}

bool TGrapheMan::Play()
{
    // The rate is set back to 1.0 first and raised to 4.0 only when the fast flag is on, so every
    // Play starts from one of these two rates.
    Graph()->SetRate(1.0);
    if (m_fast)
        Graph()->SetRate(4.0);
    // Unlike Pause and Stop, Play does not call WaitForState.
    const bool ok = Succeeded(Graph()->Run());
    if (ok && OnStateChange)
        OnStateChange(gmPlaying);
    DumpGraph();
    return ok;
}

bool TGrapheMan::Pause()
{
    const bool ok = Succeeded(Graph()->Pause());
    WaitForState();
    if (ok && OnStateChange)
        OnStateChange(gmPaused);
    DumpGraph();
    return ok;
}

bool TGrapheMan::Stop()
{
    // Nothing ever played (a close before any file): nothing to stop, no graph to make.
    bool ok = true;
    if (GraphMade()) {
        ok = Succeeded(Graph()->Stop());
        WaitForState();
    }
    if (ok && OnStateChange)
        OnStateChange(gmStopped);
    return ok;
}

void TGrapheMan::SetNormalRate()
{
    m_fast = false;
    if (OnVitesseRapide)
        OnVitesseRapide(false);
    Graph()->SetRate(1.0);
}

void TGrapheMan::SetFastRate()
{
    m_fast = true;
    if (OnVitesseRapide)
        OnVitesseRapide(true);
    Graph()->SetRate(4.0);
}

// Only marks the fast rate for the next Play: the graph's rate stays as it is and OnVitesseRapide
// is not raised.
void TGrapheMan::SetFastFlag()
{
    m_fast = true;
}

void TGrapheMan::GraphComplete(QObject*, HRESULT result, QObject*)
{
    if (Succeeded(result) && OnGraphCompleted)
        OnGraphCompleted();
}

void TGrapheMan::WndProc(TMessage& message)
{
    // WParam carries the HRESULT and LParam the generation, as posted by the callbacks set in
    // Graph().
    if (message.Msg == WM_ORV_GRAPHEVENT) {
        // Events of a graph that has been reset since are stale.
        if (message.LParam == m_generation.load())
            GraphComplete(this, HRESULT(message.WParam), nullptr);
        return;
    }
    if (message.Msg == WM_ORV_STATESETTLED) {
        if (message.LParam == m_generation.load())
            emit StateSettled();
        return;
    }
    TOrvActionComponent::WndProc(message);
}

// ---------------------------------------------------------------------------

int64_t TGrapheMan::HeldVideoFrameTime() const
{
    // Loaded atomically, since the build thread sets the pointer and RendererGone or
    // ResetPlaybackGraph may clear it.
    const TMediaRenderer* renderer = m_videoRenderer.load();
    return renderer ? renderer->HeldFrameTime() : -1;
}

void TGrapheMan::RendererGone(TMediaRenderer* renderer)
{
    // The exchange clears the pointer only if it still names this renderer, so a renderer that
    // leaves late does not erase the one of a newer chain.
    m_videoRenderer.compare_exchange_strong(renderer, nullptr);
}

void TGrapheMan::ResetPlaybackGraph(TPlaybackChain& chain)
{
    // Bumping the generation first makes every message the old chain has already posted stale in
    // WndProc.
    ++m_generation;
    m_videoRenderer = nullptr;
    if (!m_graphMade) {
        // Nothing was ever built: the observers come with the first file.
        if (chain.VideoRenderer)
            chain.VideoRenderer->SetGraph(nullptr);
        if (chain.AudioRenderer)
            chain.AudioRenderer->SetGraph(nullptr);
        return;
    }
    if (chain.VideoNotifier)
        g_object_set(chain.VideoNotifier.get(), "format-reporting", FALSE, nullptr);
    // The pipeline goes to NULL before any pad is unlinked, so no data is flowing while the links
    // are cut.
    gst_element_set_state(Graph()->Pipeline(), GST_STATE_NULL);
    for (auto& f : Graph()->Filters())
        for (auto& pin : EnumPins(f.get()))
            DisconnectPin(pin.get());
    // The old notifiers leave the graph and fresh ones replace them in chain, so the next file
    // gets observers that have seen nothing of this one.
    for (TElementRef* obs : {&chain.AudioNotifier, &chain.VideoNotifier})
        if (*obs && Graph()->Contains(obs->get()))
            Graph()->RemoveFilter(obs->get());
    chain.VideoNotifier = MakeObserver(TObserverKind::Video);
    chain.AudioNotifier = MakeObserver(TObserverKind::Audio);
    if (chain.VideoRenderer)
        chain.VideoRenderer->SetGraph(nullptr);
    if (chain.AudioRenderer)
        chain.AudioRenderer->SetGraph(nullptr);
    for (TFilterRec* rec : {chain.Source, chain.VideoDecoder, chain.AudioDecoder})
        if (rec) {
            rec->GraphMan = this;  // so its filter leaves this graph even if added elsewhere
            RemoveRecordFilter(rec);
        }
    // Whatever else a previous chain left (inserted filters, auto-plugged decoders).
    Graph()->RemoveAll();
}

int TGrapheMan::OpenMediaFile(const QString& fileName, TPlaybackChain& chain)
{
    ResetPlaybackGraph(chain);
    Graph()->ClearLastError();
    // These branches matter when the graph was never made: ResetPlaybackGraph then returns before
    // making any observers.
    if (!chain.VideoNotifier)
        chain.VideoNotifier = MakeObserver(TObserverKind::Video);
    if (!chain.AudioNotifier)
        chain.AudioNotifier = MakeObserver(TObserverKind::Audio);
    m_lastError.clear();
    m_leftOut.clear();
    QStringList leftOut;  // why streams were left out, in plain words
    const auto fail = [&](const QString& step) {
        // Said once, in plain words: what GStreamer reported, else the streams left
        // out, else the step that failed. Its own texts stay in the log.
        const QString reason = Graph()->FailureText();
        // Example: with no GStreamer text and two streams left out, the reason reads "A ; B". With
        // neither, the step's own text is used.
        m_lastError = !reason.isEmpty() ? reason : !leftOut.isEmpty() ? leftOut.join(QStringLiteral(" ; ")) : step;
        qCDebug(lcOrvPack).noquote() << "cannot build the graph of" << fileName << "-" << step << "-"
                                     << Graph()->LastError();
        // Never leave a half-built chain behind for the next file.
        ResetPlaybackGraph(chain);
        return kOpenFailed;
    };
    for (TFilterRec* rec : {chain.Source, chain.VideoDecoder, chain.AudioDecoder})
        if (rec)
            AddRecordFilter(rec, this);
    if (chain.VideoRenderer)
        chain.VideoRenderer->SetGraph(this);
    if (chain.AudioRenderer)
        chain.AudioRenderer->SetGraph(this);
    // Set before any check can fail; the reset inside fail clears it again.
    m_videoRenderer = chain.VideoRenderer;
    if (!chain.AudioNotifier || Graph()->AddFilter(chain.AudioNotifier.get(), QStringLiteral("Orv Audio Notifier")) != S_OK)
        return fail(QStringLiteral("l'observateur audio ne peut pas être ajouté"));
    if (!chain.VideoNotifier || Graph()->AddFilter(chain.VideoNotifier.get(), QStringLiteral("Orv Video Notifier")) != S_OK)
        return fail(QStringLiteral("l'observateur vidéo ne peut pas être ajouté"));
    GstElement* videoRenderer = chain.VideoRenderer ? chain.VideoRenderer->Renderer() : nullptr;
    GstElement* audioRenderer = chain.AudioRenderer ? chain.AudioRenderer->Renderer() : nullptr;
    // The renderer's input is unlinked first, so join can link the new decoder's output to it.
    if (videoRenderer)
        DisconnectPin(PinAt(videoRenderer, 0).get());

    TElementRef source = chain.Source ? chain.Source->Instance : TElementRef();
    if (!source)
        return fail(QStringLiteral("aucun filtre source"));
    if (const QFileInfo info(fileName); !info.isFile() || !info.isReadable())
        return fail(QStringLiteral("le fichier ne peut pas être lu"));
    // LoadFile waits up to kLoadWaitMs, 200 × 2 × 10 = 4000 ms, for the source's streams. A
    // timeout, an unsupported format and any other failure each get their own text.
    if (const HRESULT hr = Graph()->LoadFile(source.get(), fileName, kLoadWaitMs); hr == VFW_E_TIMEOUT)
        return fail(QStringLiteral("aucun flux n'est venu du fichier à temps"));
    else if (hr == VFW_E_UNSUPPORTED_STREAM)
        return fail(QStringLiteral("le format du fichier n'est pas reconnu"));
    else if (Failed(hr))
        return fail(QStringLiteral("aucun flux n'a été trouvé dans le fichier"));

    TPadRef videoPin, audioPin;
    Graph()->FindPin(source.get(), TMajorType::Video, true, 0, videoPin);
    Graph()->FindPin(source.get(), TMajorType::Audio, true, 0, audioPin);
    // A stream nothing can decode is left out, so the other one still plays.
    for (TPadRef* pin : {&videoPin, &audioPin})
        if (*pin && !StreamDecodable(pin->get())) {
            const TCapsPtr caps(gst_pad_query_caps(pin->get(), nullptr));
            leftOut << UndecodableStreamText(caps.get());
            // caps may be null, so text is made only when caps exist; g_free accepts a null
            // pointer.
            gchar* text = caps ? gst_caps_to_string(caps.get()) : nullptr;
            qCDebug(lcOrvPack).noquote() << fileName << ": stream" << GST_PAD_NAME(pin->get()) << "left out -"
                                         << leftOut.last() << "-" << text;
            g_free(text);
            *pin = TPadRef();
        }
    // Encrypted streams show as neither video nor audio: named here so a file that
    // has nothing else says why.
    for (auto& pin : EnumPins(source.get())) {
        if (GST_PAD_DIRECTION(pin.get()) != GST_PAD_SRC)
            continue;
        const TCapsPtr caps(gst_pad_query_caps(pin.get(), nullptr));
        if (caps && StreamEncrypted(caps.get()))
            leftOut << UndecodableStreamText(caps.get());
    }
    // Kept even when the file opens, so the streams played without can still be named.
    m_leftOut = leftOut.join(QStringLiteral(" ; "));

    // Joins out -> observer -> decoder -> renderer; false at the first failure.
    const auto join = [&](GstPad* out, GstElement* observer, TFilterRec* decoder, GstElement* renderer) {
        // The decoder must already be in the graph, added by AddRecordFilter above. A missing
        // decoder or renderer fails the join before any pad is touched.
        GstElement* dec = decoder ? decoder->Instance.get() : nullptr;
        if (!dec || !renderer || !Graph()->Contains(dec))
            return false;
        return Succeeded(ConnectDirect(out, PinAt(observer, 0).get()))
               && Succeeded(ConnectDirect(PinAt(observer, 1).get(), PinAt(dec, 0).get()))
               && Succeeded(ConnectDirect(PinAt(dec, 1).get(), PinAt(renderer, 0).get()));
    };

    // With no audio pad, the audio decoder, renderer link and notifier are taken out, so the graph
    // holds only what the file uses.
    if (!audioPin) {
        RemoveRecordFilter(chain.AudioDecoder);
        if (chain.AudioRenderer)
            chain.AudioRenderer->SetGraph(nullptr);
        Graph()->RemoveFilter(chain.AudioNotifier.get());
    } else {
        if (!join(audioPin.get(), chain.AudioNotifier.get(), chain.AudioDecoder, audioRenderer))
            return fail(QStringLiteral("l'audio ne peut pas être relié à son décodeur"));
        g_object_set(chain.AudioNotifier.get(), "format-target", guint64(chain.AudioFormatTarget),
                     "format-reporting", TRUE, nullptr);
    }
    if (!videoPin) {
        RemoveRecordFilter(chain.VideoDecoder);
        if (chain.VideoRenderer)
            chain.VideoRenderer->SetGraph(nullptr);
        Graph()->RemoveFilter(chain.VideoNotifier.get());
    } else {
        if (!join(videoPin.get(), chain.VideoNotifier.get(), chain.VideoDecoder, videoRenderer))
            return fail(QStringLiteral("la vidéo ne peut pas être reliée à son décodeur"));
        g_object_set(chain.VideoNotifier.get(), "duration-target", guint64(Handle()), "duration-reporting", TRUE,
                     nullptr);
        // DV recordings become scenes; the notifier looks only at DV frames.
        g_object_set(chain.VideoNotifier.get(), "scene-target", guint64(Handle()), "scene-tag",
                     gint64(m_generation.load()), "scene-detection", TRUE, nullptr);
        // The video manager's step runs after the video is joined and before format reporting
        // starts.
        if (chain.PrepareVideoStream)
            chain.PrepareVideoStream();
        g_object_set(chain.VideoNotifier.get(), "format-target", guint64(chain.VideoFormatTarget),
                     "format-reporting", TRUE, nullptr);
    }

    // Either way, ResetNavigation runs on the main thread. From the build thread, the call blocks
    // until the main thread has run it.
    if (OnMainThread())
        ResetNavigation();
    else  // synchronous by design: the build goes on with the navigation state reset
        QMetaObject::invokeMethod(this, [this] { ResetNavigation(); }, Qt::BlockingQueuedConnection);

    // Undecodable pads were cleared above, so a file whose only stream cannot be decoded ends here
    // as a failure, with its reason taken from leftOut.
    int result = kOpenFailed;
    if (videoPin && audioPin)
        result = kOpenVideoAudio;
    else if (videoPin)
        result = kOpenVideoOnly;
    else if (audioPin)
        result = kOpenAudioOnly;
    if (result == kOpenFailed)
        return fail(QStringLiteral("le fichier ne contient ni vidéo ni audio"));
    DumpGraph();
    return result;
}

// ---------------------------------------------------------------------------

HRESULT TGrapheMan::InsertFilterAtPin(GstElement* filter, GstPad* pin, TPinDirection direction)
{
    // The filter goes between pin and the pad it is linked to. Its pad 0 takes the upstream side
    // and pad 1 the downstream side, in either direction.
    TPadRef peer = ConnectedTo(pin);
    if (!peer)
        return VFW_E_NOT_CONNECTED;
    auto pins = EnumPins(filter);
    // restore unlinks every pad of the filter, then relinks pin to its old peer in the order its
    // direction requires.
    const auto restore = [&] {
        for (auto& p : pins)
            DisconnectPin(p.get());
        if (direction == TPinDirection::Input)
            ConnectDirect(peer.get(), pin);
        else
            ConnectDirect(pin, peer.get());
    };
    // A filter with fewer than two pads cannot sit inside a link, so the old link is put back and
    // E_FAIL returned.
    if (pins.size() < 2) {
        restore();
        return E_FAIL;
    }
    DisconnectPin(pin);
    HRESULT hr;
    if (direction == TPinDirection::Input) {
        hr = ConnectDirect(peer.get(), pins[0].get());
        if (Succeeded(hr))
            hr = ConnectDirect(pins[1].get(), pin);
        // The links are checked again afterwards. Pad 0 is relinked once if it came out unlinked,
        // and pad 1 still unlinked counts as failure.
        if (Succeeded(hr) && !gst_pad_is_linked(pins[0].get()))
            hr = ConnectDirect(peer.get(), pins[0].get());
        if (Succeeded(hr) && !gst_pad_is_linked(pins[1].get()))
            hr = E_FAIL;
    } else {
        hr = ConnectDirect(pin, pins[0].get());
        if (Succeeded(hr))
            hr = ConnectDirect(pins[1].get(), peer.get());
    }
    if (Failed(hr))
        restore();
    // Any success code is reported as S_OK.
    return Succeeded(hr) ? S_OK : hr;
}

// Follows the input pads of a recursively toward the source. Example: with source → dec → a, the
// result is true for b = source and for b = dec.
bool TGrapheMan::IsUpstreamOf(GstElement* a, GstElement* b)
{
    for (auto& pin : EnumPins(a)) {
        if (GST_PAD_DIRECTION(pin.get()) != GST_PAD_SINK)
            continue;
        TPadRef peer = ConnectedTo(pin.get());
        if (!peer)
            continue;
        TElementRef f = PinFilter(peer.get());
        if (f.get() == b || (f && IsUpstreamOf(f.get(), b)))
            return true;
    }
    return false;
}

// Unlinks the inputs of downstream and removes, deepest first, every element on a path back to
// upstream, which itself stays. Stops at the first input whose peer is upstream. Returns true in
// every case, including when the two are not linked.
bool TGrapheMan::RemoveFiltersBetween(GstElement* downstream, GstElement* upstream)
{
    if (downstream == upstream || !IsUpstreamOf(downstream, upstream))
        return true;
    for (auto& pin : EnumPins(downstream)) {
        if (GST_PAD_DIRECTION(pin.get()) != GST_PAD_SINK)
            continue;
        TPadRef peer = ConnectedTo(pin.get());
        if (!peer)
            continue;
        DisconnectPin(pin.get());
        TElementRef f = PinFilter(peer.get());
        if (f.get() == upstream)
            return true;
        // An input leading elsewhere is unlinked, but its element stays in the graph.
        if (f && IsUpstreamOf(f.get(), upstream)) {
            RemoveFiltersBetween(f.get(), upstream);
            Graph()->RemoveFilter(f.get());
        }
    }
    return true;
}

// Unlike RemoveFiltersBetween, removes everything reached through downstream's inputs without
// checking that it leads to upstream, then everything on upstream's outputs. Each walk stops when
// it reaches the other end.
bool TGrapheMan::ClearChainBetween(GstElement* downstream, GstElement* upstream)
{
    for (auto& pin : EnumPins(downstream)) {
        if (GST_PAD_DIRECTION(pin.get()) != GST_PAD_SINK)
            continue;
        TPadRef peer = ConnectedTo(pin.get());
        if (!peer)
            continue;
        DisconnectPin(pin.get());
        TElementRef f = PinFilter(peer.get());
        if (f.get() == upstream)
            return true;
        if (f) {
            ClearChainBetween(f.get(), upstream);
            Graph()->RemoveFilter(f.get());
        }
    }
    for (auto& pin : EnumPins(upstream)) {
        if (GST_PAD_DIRECTION(pin.get()) != GST_PAD_SRC)
            continue;
        TPadRef peer = ConnectedTo(pin.get());
        if (!peer)
            continue;
        DisconnectPin(pin.get());
        TElementRef f = PinFilter(peer.get());
        if (f.get() == downstream)
            return true;
        if (f) {
            ClearChainBetween(downstream, f.get());
            Graph()->RemoveFilter(f.get());
        }
    }
    return true;
}
