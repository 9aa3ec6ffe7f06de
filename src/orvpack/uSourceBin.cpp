#include "uSourceBin.h"

#include <QFileInfo>
#include <QThread>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace {

const char* const kStateKey = "orv-source-state";

struct TBlockedPad {
    TPadRef split;     // the splitter's pad
    TElementRef queue; // each stream gets its own thread, so one renderer waiting to
                       // preroll never starves the others
    TPadRef inner;     // the queue's output, which carries the probe
    TPadRef ghost;     // the bin's output pin
    gulong probe = 0;
};

struct TSourceState {
    GstElement* filesrc = nullptr;  // owned by the bin
    GstElement* parser = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool noMorePads = false;
    bool held = false;  // data reached a held stream
    std::vector<TBlockedPad> streams;
    QString file;
};

TSourceState* StateOf(GstElement* bin)
{
    return bin ? static_cast<TSourceState*>(g_object_get_data(G_OBJECT(bin), kStateKey)) : nullptr;
}

GstPadProbeReturn HoldProbe(GstPad*, GstPadProbeInfo*, gpointer data)
{
    // The splitter shows all streams of a group in one go before any data moves, so the
    // first stream held here means every stream is known.
    auto* st = static_cast<TSourceState*>(data);
    {
        std::lock_guard lock(st->mutex);
        st->held = true;
    }
    st->changed.notify_all();
    return GST_PAD_PROBE_OK;  // a blocking probe: returning OK keeps the pad blocked
}

GstPadProbeReturn DropProbe(GstPad*, GstPadProbeInfo*, gpointer)
{
    return GST_PAD_PROBE_DROP;
}

void OnPadAdded(GstElement*, GstPad* pad, gpointer data)
{
    auto* bin = static_cast<GstElement*>(data);
    TSourceState* st = StateOf(bin);
    if (!st || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    TBlockedPad b;
    b.split = TPadRef::Share(pad);
    b.queue = TElementRef::Adopt(gst_element_factory_make("queue", nullptr));
    if (!b.queue)
        return;
    g_object_set(b.queue.get(), "max-size-buffers", 0u, "max-size-bytes", guint(32 << 20), "max-size-time",
                 guint64(3 * GST_SECOND), nullptr);
    gst_bin_add(GST_BIN(bin), GST_ELEMENT(gst_object_ref(b.queue.get())));
    TPadRef qsink = TPadRef::Adopt(gst_element_get_static_pad(b.queue.get(), "sink"));
    b.inner = TPadRef::Adopt(gst_element_get_static_pad(b.queue.get(), "src"));
    gst_pad_link(pad, qsink.get());
    b.probe = gst_pad_add_probe(b.inner.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, HoldProbe, st, nullptr);
    gst_element_sync_state_with_parent(b.queue.get());
    gchar* padName = gst_pad_get_name(pad);
    b.ghost = TPadRef::Share(gst_ghost_pad_new(padName, b.inner.get()));
    g_free(padName);
    gst_pad_set_active(b.ghost.get(), TRUE);
    gst_element_add_pad(bin, b.ghost.get());
    std::lock_guard lock(st->mutex);
    st->streams.push_back(std::move(b));
}

void DropStream(GstElement* bin, TBlockedPad& b)
{
    gst_element_remove_pad(bin, b.ghost.get());
    gst_element_set_state(b.queue.get(), GST_STATE_NULL);
    gst_bin_remove(GST_BIN(bin), b.queue.get());
}

void OnPadRemoved(GstElement*, GstPad* pad, gpointer data)
{
    auto* bin = static_cast<GstElement*>(data);
    TSourceState* st = StateOf(bin);
    if (!st)
        return;
    std::vector<TBlockedPad> gone;
    {
        std::lock_guard lock(st->mutex);
        for (auto it = st->streams.begin(); it != st->streams.end();)
            if (it->split.get() == pad) {
                gone.push_back(std::move(*it));
                it = st->streams.erase(it);
            } else {
                ++it;
            }
    }
    for (auto& b : gone)
        DropStream(bin, b);
}

void OnNoMorePads(GstElement*, gpointer data)
{
    TSourceState* st = StateOf(static_cast<GstElement*>(data));
    if (!st)
        return;
    std::lock_guard lock(st->mutex);
    st->noMorePads = true;
    st->changed.notify_all();
}

void RemoveStreams(GstElement* bin, TSourceState* st)
{
    std::vector<TBlockedPad> gone;
    {
        std::lock_guard lock(st->mutex);
        gone.swap(st->streams);
    }
    for (auto& b : gone)
        DropStream(bin, b);
}

} // namespace

TElementRef MakeSourceBin(const QString& name)
{
    if (!EnsureGstInit())
        return {};
    TElementRef bin = TElementRef::Adopt(gst_bin_new(name.toUtf8().constData()));
    GstElement* src = gst_element_factory_make("filesrc", "file");
    GstElement* parser = gst_element_factory_make("parsebin", "splitter");
    if (!src || !parser) {
        if (src)
            gst_object_unref(gst_object_ref_sink(src));
        if (parser)
            gst_object_unref(gst_object_ref_sink(parser));
        return {};
    }
    gst_bin_add_many(GST_BIN(bin.get()), src, parser, nullptr);
    gst_element_link(src, parser);
    auto* st = new TSourceState;
    st->filesrc = src;
    st->parser = parser;
    g_object_set_data_full(G_OBJECT(bin.get()), kStateKey, st,
                           [](gpointer p) { delete static_cast<TSourceState*>(p); });
    g_signal_connect(parser, "pad-added", G_CALLBACK(OnPadAdded), bin.get());
    g_signal_connect(parser, "pad-removed", G_CALLBACK(OnPadRemoved), bin.get());
    g_signal_connect(parser, "no-more-pads", G_CALLBACK(OnNoMorePads), bin.get());
    return bin;
}

bool IsSourceBin(GstElement* element)
{
    return StateOf(element) != nullptr;
}

QString SourceBinFile(GstElement* bin)
{
    TSourceState* st = StateOf(bin);
    if (!st)
        return {};
    std::lock_guard lock(st->mutex);
    return st->file;
}

HRESULT SourceBinLoad(GstElement* bin, const QString& fileName, int waitMs,
                      const std::function<bool()>& failed)
{
    TSourceState* st = StateOf(bin);
    if (!st)
        return E_NOINTERFACE;
    gst_element_set_locked_state(bin, TRUE);
    gst_element_set_state(bin, GST_STATE_NULL);
    RemoveStreams(bin, st);
    {
        std::lock_guard lock(st->mutex);
        st->noMorePads = false;
        st->held = false;
        st->file.clear();
    }
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || !info.isFile() || !info.isReadable()) {
        gst_element_set_locked_state(bin, FALSE);
        return E_FAIL;
    }
    g_object_set(st->filesrc, "location", QFile::encodeName(info.absoluteFilePath()).constData(), nullptr);
    // Locked, so the graph's own state changes leave the prerolled source alone until
    // the chain behind it is ready.
    if (gst_element_set_state(bin, GST_STATE_PAUSED) == GST_STATE_CHANGE_FAILURE) {
        gst_element_set_state(bin, GST_STATE_NULL);
        gst_element_set_locked_state(bin, FALSE);
        return E_FAIL;
    }
    bool done = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    while (!done) {
        std::unique_lock lock(st->mutex);
        const auto ready = [st] { return st->noMorePads || (st->held && !st->streams.empty()); };
        st->changed.wait_for(lock, std::chrono::milliseconds(10), ready);
        done = ready();
        lock.unlock();
        if (done || (failed && failed()) || std::chrono::steady_clock::now() >= deadline)
            break;
    }
    if (!done || (failed && failed())) {
        gst_element_set_state(bin, GST_STATE_NULL);
        RemoveStreams(bin, st);
        gst_element_set_locked_state(bin, FALSE);
        return E_FAIL;
    }
    std::lock_guard lock(st->mutex);
    st->file = fileName;
    return S_OK;
}

void SourceBinRelease(GstElement* bin)
{
    TSourceState* st = StateOf(bin);
    if (!st)
        return;
    std::vector<std::pair<TPadRef, gulong>> held;
    {
        std::lock_guard lock(st->mutex);
        for (auto& b : st->streams)
            if (b.probe) {
                // A stream nobody plays must not stall the others: its data is dropped.
                if (!gst_pad_is_linked(b.ghost.get()))
                    gst_pad_add_probe(b.inner.get(),
                                      GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                                      DropProbe, nullptr, nullptr);
                held.emplace_back(b.inner, std::exchange(b.probe, 0));
            }
    }
    for (auto& [pad, probe] : held)
        gst_pad_remove_probe(pad.get(), probe);
    gst_element_set_locked_state(bin, FALSE);
}
