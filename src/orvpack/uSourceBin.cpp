#include "uSourceBin.h"

#include "uSourceTimeline.h"

#include <QFileInfo>
#include <QThread>
#include <algorithm>
#include <cstring>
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
    bool held = false; // data reached the probe
    bool ended = false; // the whole stream is in the queue
};

struct TSourceState {
    GstElement* filesrc = nullptr;  // owned by the bin
    GstElement* parser = nullptr;
    std::mutex mutex;
    std::condition_variable changed;
    bool released = false;  // streams added from now on are not waited for
    bool filled = false;    // a queue is full: the demuxer waits for the chain
    // The demuxers inside the splitter: how many, how many said they have shown all
    // their streams, and how many streams they showed. The splitter itself never says so.
    std::vector<GstElement*> demuxers, demuxersDone;
    int demuxedPads = 0;
    std::chrono::steady_clock::time_point lastChange;
    std::vector<TBlockedPad> streams;
    TSourceLoadEnd loadEnd = TSourceLoadEnd::None;
    QString file;
    TSourceTimeline timeline;

    void Touch()
    {
        lastChange = std::chrono::steady_clock::now();
        changed.notify_all();
    }
};

// Without a word from the demuxers (some never give it) the streams are taken as
// complete once every one of them carries data and none came for this long.
constexpr auto kSettle = std::chrono::milliseconds(300);
// How long no thread may read the file, with no stream found, before loading gives up.
constexpr auto kGaveUp = std::chrono::milliseconds(50);

TSourceState* StateOf(GstElement* bin)
{
    return bin ? static_cast<TSourceState*>(g_object_get_data(G_OBJECT(bin), kStateKey)) : nullptr;
}

GstPadProbeReturn HoldProbe(GstPad* pad, GstPadProbeInfo*, gpointer data)
{
    auto* st = static_cast<TSourceState*>(data);
    std::lock_guard lock(st->mutex);
    for (auto& b : st->streams)
        if (b.inner.get() == pad && !b.held) {
            b.held = true;
            st->Touch();
        }
    return GST_PAD_PROBE_OK;  // a blocking probe: returning OK keeps the pad blocked
}

GstPadProbeReturn DropProbe(GstPad*, GstPadProbeInfo*, gpointer)
{
    return GST_PAD_PROBE_DROP;
}

// Parsers that estimate a length from what they have read (ADTS, MP3 without a header)
// give the same answer every time only if they have read the same amount: loading
// ends once the queues are full or hold their whole stream.
GstPadProbeReturn EndProbe(GstPad* pad, GstPadProbeInfo* info, gpointer data)
{
    if (GST_EVENT_TYPE(GST_PAD_PROBE_INFO_EVENT(info)) != GST_EVENT_EOS)
        return GST_PAD_PROBE_OK;
    auto* st = static_cast<TSourceState*>(data);
    std::lock_guard lock(st->mutex);
    for (auto& b : st->streams)
        if (b.split.get() == pad && !b.ended) {
            b.ended = true;
            st->Touch();
        }
    return GST_PAD_PROBE_OK;
}

void OnQueueFull(GstElement*, gpointer data)
{
    auto* st = static_cast<TSourceState*>(data);
    std::lock_guard lock(st->mutex);
    if (!st->filled) {
        st->filled = true;
        st->Touch();
    }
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
    g_signal_connect(b.queue.get(), "overrun", G_CALLBACK(OnQueueFull), st);
    gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, EndProbe, st, nullptr);
    bool late = false;
    {
        std::lock_guard lock(st->mutex);
        late = st->released;
    }
    // A stream that shows up after loading has no one to link it: holding it would
    // fill its queue and stall the demuxer for every other stream.
    if (late)
        gst_pad_add_probe(b.inner.get(), GstPadProbeType(GST_PAD_PROBE_TYPE_BUFFER | GST_PAD_PROBE_TYPE_BUFFER_LIST),
                          DropProbe, nullptr, nullptr);
    else
        b.probe = gst_pad_add_probe(b.inner.get(), GST_PAD_PROBE_TYPE_BLOCK_DOWNSTREAM, HoldProbe, st, nullptr);
    gst_element_sync_state_with_parent(b.queue.get());
    gchar* padName = gst_pad_get_name(pad);
    b.ghost = TPadRef::Share(gst_ghost_pad_new(padName, b.inner.get()));
    g_free(padName);
    gst_pad_set_active(b.ghost.get(), TRUE);
    gst_element_add_pad(bin, b.ghost.get());
    st->timeline.AddStream(pad, b.inner.get());
    std::lock_guard lock(st->mutex);
    st->streams.push_back(std::move(b));
    st->Touch();
}

void DropStream(GstElement* bin, TSourceState* st, TBlockedPad& b)
{
    st->timeline.RemoveStream(b.split.get());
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
        DropStream(bin, st, b);
}

// A demuxer whose only output is one pad of a fixed name (tag readers, WAV) has shown
// all it can once that pad is there; such demuxers do not always say so.
bool HasSingleOutput(GstElement* demuxer)
{
    int outputs = 0;
    for (const GList* l = gst_element_class_get_pad_template_list(GST_ELEMENT_GET_CLASS(demuxer)); l; l = l->next) {
        auto* templ = static_cast<GstPadTemplate*>(l->data);
        if (GST_PAD_TEMPLATE_DIRECTION(templ) != GST_PAD_SRC)
            continue;
        if (strchr(GST_PAD_TEMPLATE_NAME_TEMPLATE(templ), '%'))
            return false;
        ++outputs;
    }
    return outputs == 1;
}

// The MPEG program stream demuxer starts its first segment at the first time stamp
// it found while scanning the head of the file, which can miss the first packets
// (GStreamer's own muxer puts them there): the parser behind it then drops every
// picture before, a second and more. The segment is moved back to 0, keeping each
// time stamp's stream time; a seek that lands on that same guess gets the same.
struct TPsSegment {
    GstClockTime guess = GST_CLOCK_TIME_NONE;
};

GstPadProbeReturn PsSegmentProbe(GstPad*, GstPadProbeInfo* info, gpointer data)
{
    GstEvent* ev = GST_PAD_PROBE_INFO_EVENT(info);
    if (GST_EVENT_TYPE(ev) != GST_EVENT_SEGMENT)
        return GST_PAD_PROBE_OK;
    auto* ps = static_cast<TPsSegment*>(data);
    const GstSegment* in = nullptr;
    gst_event_parse_segment(ev, &in);
    if (in->format != GST_FORMAT_TIME || in->rate < 0 || in->start == 0 || in->time != in->start)
        return GST_PAD_PROBE_OK;
    if (!GST_CLOCK_TIME_IS_VALID(ps->guess))
        ps->guess = in->start;
    else if (in->start != ps->guess)
        return GST_PAD_PROBE_OK;
    GstSegment seg;
    gst_segment_copy_into(in, &seg);
    seg.start = 0;
    seg.time = 0;
    seg.position = 0;
    GstEvent* out = gst_event_new_segment(&seg);
    gst_event_set_seqnum(out, gst_event_get_seqnum(ev));
    gst_event_unref(ev);
    GST_PAD_PROBE_INFO_DATA(info) = out;
    return GST_PAD_PROBE_OK;
}

bool IsFactory(GstElement* element, const char* name)
{
    GstElementFactory* f = gst_element_get_factory(element);
    return f && !std::strcmp(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)), name);
}

void OnDemuxerPad(GstElement* demuxer, GstPad* pad, gpointer data)
{
    TSourceState* st = StateOf(static_cast<GstElement*>(data));
    if (!st || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    const bool single = HasSingleOutput(demuxer);
    if (IsFactory(demuxer, "mpegpsdemux"))
        gst_pad_add_probe(pad, GST_PAD_PROBE_TYPE_EVENT_DOWNSTREAM, PsSegmentProbe, new TPsSegment,
                          [](gpointer p) { delete static_cast<TPsSegment*>(p); });
    std::lock_guard lock(st->mutex);
    if (std::find(st->demuxers.begin(), st->demuxers.end(), demuxer) != st->demuxers.end()) {
        ++st->demuxedPads;
        if (single && std::find(st->demuxersDone.begin(), st->demuxersDone.end(), demuxer) == st->demuxersDone.end())
            st->demuxersDone.push_back(demuxer);
        st->Touch();
    }
}

void OnDemuxerPadRemoved(GstElement* demuxer, GstPad* pad, gpointer data)
{
    TSourceState* st = StateOf(static_cast<GstElement*>(data));
    if (!st || GST_PAD_DIRECTION(pad) != GST_PAD_SRC)
        return;
    std::lock_guard lock(st->mutex);
    if (std::find(st->demuxers.begin(), st->demuxers.end(), demuxer) != st->demuxers.end() && st->demuxedPads > 0)
        --st->demuxedPads;
}

void OnDemuxerNoMorePads(GstElement* demuxer, gpointer data)
{
    TSourceState* st = StateOf(static_cast<GstElement*>(data));
    if (!st)
        return;
    std::lock_guard lock(st->mutex);
    if (std::find(st->demuxers.begin(), st->demuxers.end(), demuxer) != st->demuxers.end()
        && std::find(st->demuxersDone.begin(), st->demuxersDone.end(), demuxer) == st->demuxersDone.end()) {
        st->demuxersDone.push_back(demuxer);
        st->Touch();
    }
}

bool IsDemuxer(GstElement* element)
{
    GstElementFactory* factory = gst_element_get_factory(element);
    const gchar* klass = factory ? gst_element_factory_get_metadata(factory, GST_ELEMENT_METADATA_KLASS) : nullptr;
    return klass && strstr(klass, "Demux");
}

// The splitter plugs its demuxers while it reads; each is followed until it has shown
// all its streams.
void OnElementAdded(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    auto* bin = static_cast<GstElement*>(data);
    TSourceState* st = StateOf(bin);
    if (!st || !IsDemuxer(element))
        return;
    {
        std::lock_guard lock(st->mutex);
        st->demuxers.push_back(element);
        st->Touch();
    }
    g_signal_connect(element, "pad-added", G_CALLBACK(OnDemuxerPad), bin);
    g_signal_connect(element, "pad-removed", G_CALLBACK(OnDemuxerPadRemoved), bin);
    g_signal_connect(element, "no-more-pads", G_CALLBACK(OnDemuxerNoMorePads), bin);
}

void OnElementRemoved(GstBin*, GstBin*, GstElement* element, gpointer data)
{
    auto* bin = static_cast<GstElement*>(data);
    TSourceState* st = StateOf(bin);
    if (!st)
        return;
    g_signal_handlers_disconnect_by_data(element, bin);
    std::lock_guard lock(st->mutex);
    std::erase(st->demuxers, element);
    std::erase(st->demuxersDone, element);
}

// Every stream is known: all demuxers are done and each of their streams came out of
// the splitter; or, with no demuxer, the single parsed stream carries data; or the file
// is no longer read; or nothing changed for a while after every stream got data.
// Called with the lock held.
TSourceLoadEnd KnownBy(const TSourceState& st)
{
    if (st.streams.empty())
        return TSourceLoadEnd::None;
    const bool allHeld = std::all_of(st.streams.begin(), st.streams.end(), [](const TBlockedPad& b) { return b.held; });
    if (!st.demuxers.empty() && st.demuxersDone.size() == st.demuxers.size()
        && int(st.streams.size()) >= st.demuxedPads)
        return TSourceLoadEnd::Announced;
    if (st.demuxers.empty() && allHeld)
        return TSourceLoadEnd::Announced;
    // The thread that reads the file has stopped, at the end of every stream or held by
    // a full queue: no stream can come any more once the splitter shows all it found.
    const bool allEnded = std::all_of(st.streams.begin(), st.streams.end(), [](const TBlockedPad& b) { return b.ended; });
    if ((st.filled || allEnded) && int(st.streams.size()) >= st.demuxedPads)
        return TSourceLoadEnd::ReadingStopped;
    if (allHeld && std::chrono::steady_clock::now() - st.lastChange >= kSettle)
        return TSourceLoadEnd::Settled;
    return TSourceLoadEnd::None;
}

bool StreamsKnown(const TSourceState& st)
{
    return KnownBy(st) != TSourceLoadEnd::None;
}

bool StreamsComplete(const TSourceState& st)
{
    return StreamsKnown(st)
           && (st.filled || std::all_of(st.streams.begin(), st.streams.end(), [](const TBlockedPad& b) {
                  return b.ended;
              }));
}

// Whether some element of the bin still has a streaming thread running. A demuxer
// that gives up on a file stops its thread; its error message may never come out of
// the splitter, which drops the errors of an element it is still bringing up.
bool AnyTaskRunning(GstElement* bin)
{
    bool running = false;
    GstIterator* elements = gst_bin_iterate_recurse(GST_BIN(bin));
    GValue item = G_VALUE_INIT;
    while (!running && gst_iterator_next(elements, &item) == GST_ITERATOR_OK) {
        auto* element = GST_ELEMENT(g_value_get_object(&item));
        for (auto& pad : EnumPins(element)) {
            GST_OBJECT_LOCK(pad.get());
            TGstRef<GstTask> task = TGstRef<GstTask>::Share(GST_PAD_TASK(pad.get()));
            GST_OBJECT_UNLOCK(pad.get());
            if (task && gst_task_get_state(task.get()) == GST_TASK_STARTED) {
                running = true;
                break;
            }
        }
        g_value_reset(&item);
    }
    g_value_unset(&item);
    gst_iterator_free(elements);
    return running;
}

void RemoveStreams(GstElement* bin, TSourceState* st)
{
    std::vector<TBlockedPad> gone;
    {
        std::lock_guard lock(st->mutex);
        gone.swap(st->streams);
    }
    for (auto& b : gone)
        DropStream(bin, st, b);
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
    g_signal_connect(parser, "deep-element-added", G_CALLBACK(OnElementAdded), bin.get());
    g_signal_connect(parser, "deep-element-removed", G_CALLBACK(OnElementRemoved), bin.get());
    return bin;
}

bool IsSourceBin(GstElement* element)
{
    return StateOf(element) != nullptr;
}

TSourceLoadEnd SourceBinLoadEnd(GstElement* bin)
{
    TSourceState* st = StateOf(bin);
    if (!st)
        return TSourceLoadEnd::None;
    std::lock_guard lock(st->mutex);
    return st->loadEnd;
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
        st->released = false;
        st->filled = false;
        st->demuxers.clear();
        st->demuxersDone.clear();
        st->demuxedPads = 0;
        st->loadEnd = TSourceLoadEnd::None;
        st->lastChange = std::chrono::steady_clock::now();
        st->file.clear();
    }
    st->timeline.Reset();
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
    bool done = false, stopped = false;
    const auto start = std::chrono::steady_clock::now();
    const auto deadline = start + std::chrono::milliseconds(waitMs);
    auto idleSince = start;
    while (!done) {
        std::unique_lock lock(st->mutex);
        const auto ready = [st] { return StreamsComplete(*st); };
        st->changed.wait_for(lock, std::chrono::milliseconds(10), ready);
        done = ready();
        const bool noStream = st->streams.empty();
        lock.unlock();
        const auto now = std::chrono::steady_clock::now();
        // Nothing reads the file any more and no stream came: nothing ever will. A
        // slow file keeps its reading thread (blocked in a read), so it gets the wait.
        if (!noStream || AnyTaskRunning(bin))
            idleSince = now;
        stopped = now - idleSince >= kGaveUp;
        if (done || stopped || (failed && failed()) || now >= deadline)
            break;
    }
    if (done) {
        std::lock_guard lock(st->mutex);
        st->loadEnd = KnownBy(*st);
    } else if (!stopped) {
        // Out of time: the streams found so far are played, if there are any.
        std::lock_guard lock(st->mutex);
        done = StreamsKnown(*st) || !st->streams.empty();
        st->loadEnd = TSourceLoadEnd::Deadline;
    }
    if (!done || (failed && failed())) {
        gst_element_set_state(bin, GST_STATE_NULL);
        RemoveStreams(bin, st);
        gst_element_set_locked_state(bin, FALSE);
        if (failed && failed())
            return E_FAIL;
        return stopped ? VFW_E_UNSUPPORTED_STREAM : VFW_E_TIMEOUT;
    }
    QStringList demuxers;
    {
        std::lock_guard lock(st->mutex);
        st->file = fileName;
        for (GstElement* d : st->demuxers)
            if (GstElementFactory* f = gst_element_get_factory(d))
                demuxers << QString::fromUtf8(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(f)));
    }
    st->timeline.Settle(demuxers);
    st->timeline.Measure(info.absoluteFilePath(), demuxers);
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
        st->released = true;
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
