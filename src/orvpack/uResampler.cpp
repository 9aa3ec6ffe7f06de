/*
 * Implements a GStreamer audio converter that turns interleaved 16-bit PCM from one rate and mono
 * or stereo layout into another by linear interpolation. TLinearResampler does the arithmetic and
 * keeps its position and the last input frame between buffers. The element negotiates caps,
 * configures the core in set_caps, sizes output buffers from the rates and runs each buffer
 * through Process under a mutex. Start and a flush stop reset the core, and the four read-only
 * properties report what was negotiated.
 */
#include "uResampler.h"

#include "uBufferMap.h"
#include "uOrvTransform.h"

#include <gst/audio/audio.h>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <new>

bool TLinearResampler::Configure(int inRate, int inChannels, int outRate, int outChannels)
{
    // Only 1 or 2 channels on either side; on refusal the previous configuration stays.
    if (inRate <= 0 || outRate <= 0 || inChannels < 1 || inChannels > 2 || outChannels < 1 ||
        outChannels > 2)
        return false;
    m_inRate = inRate;
    m_inCh = inChannels;
    m_outRate = outRate;
    m_outCh = outChannels;
    Reset();
    return true;
}

void TLinearResampler::Reset()
{
    // m_pos is the input frame the next output starts from, counted relative to the next buffer;
    // m_fracNum is the fractional part in units of 1/outRate.
    m_pos = 0;
    m_fracNum = 0;
    m_haveSaved = false;
    m_saved[0] = m_saved[1] = 0;
}

size_t TLinearResampler::MaxOutputFrames(size_t inFrames) const
{
    // One extra input frame may be pending from the previous buffer.
    return size_t((uint64_t(inFrames) + 1) * uint64_t(m_outRate) / uint64_t(m_inRate)) + 2;
}

size_t TLinearResampler::Process(const int16_t* in, size_t inFrames, int16_t* out, size_t outCapacity)
{
    const int64_t n = int64_t(inFrames);
    // The input step per output frame is inRate/outRate, split into a whole part and a remainder
    // counted in outRate units. Example: 48000 to 44100 gives whole 1 and fracStep 3900, so each
    // output advances 1 + 3900/44100 input frames.
    const int64_t whole = m_inRate / m_outRate;
    const int64_t fracStep = m_inRate % m_outRate;
    int64_t i = m_pos;
    // A negative position points at the saved last frame of the previous buffer; without one
    // (after Reset) it starts at the first frame.
    if (i < 0 && !m_haveSaved)
        i = 0;
    auto sample = [&](int64_t frame, int c) -> int {
        if (frame < 0)
            return m_saved[c];
        return in[size_t(frame) * size_t(m_inCh) + size_t(c)];
    };
    size_t written = 0;
    // Each output needs frames i and i+1, so the last frame of a buffer is only used as the left
    // point in the next call.
    while (i + 1 < n && written < outCapacity) {
        int v[2] = {0, 0};
        for (int c = 0; c < m_inCh; ++c) {
            const int a = sample(i, c), b = sample(i + 1, c);
            // Linear interpolation between a and b at weight m_fracNum/outRate, rounded. Example:
            // 22050 to 44100 has whole 0 and fracStep 22050, so outputs alternate at weight 0 and
            // one half, two per input frame.
            v[c] = int(std::lround(a + double(b - a) * double(m_fracNum) / double(m_outRate)));
        }
        int16_t* o = out + written * size_t(m_outCh);
        if (m_inCh == m_outCh) {
            for (int c = 0; c < m_outCh; ++c)
                o[c] = int16_t(v[c]);
        } else if (m_inCh == 1) {
            // Mono to stereo copies the sample to both channels; stereo to mono below averages
            // them.
            o[0] = o[1] = int16_t(v[0]);
        } else {
            o[0] = int16_t((v[0] + v[1]) / 2);
        }
        ++written;
        m_fracNum += fracStep;
        if (m_fracNum >= m_outRate) {
            m_fracNum -= m_outRate;
            ++i;
        }
        i += whole;
    }
    if (n > 0) {
        for (int c = 0; c < m_inCh; ++c)
            m_saved[c] = in[size_t(n - 1) * size_t(m_inCh) + size_t(c)];
        m_haveSaved = true;
        // Leaves the position relative to the next buffer: i = n - 1 becomes -1, the saved frame.
        m_pos = i - n;
    }
    return written;
}

GST_DEBUG_CATEGORY_STATIC(orv_resampler_debug);
#define GST_CAT_DEFAULT orv_resampler_debug

enum {
    PROP_0,
    PROP_INPUT_RATE,
    PROP_INPUT_CHANNELS,
    PROP_OUTPUT_RATE,
    PROP_OUTPUT_CHANNELS,
};

// The converter is set up on the streaming thread and read by property readers.
struct TResamplerState {
    std::mutex lock;
    TLinearResampler core;
};

struct TResampler {
    GstBaseTransform parent;
    TResamplerState s;  // GObject runs no constructors: built in init, destroyed in finalize
};

struct TResamplerClass {
    GstBaseTransformClass parent_class;
};

G_DEFINE_TYPE(TResampler, t_resampler, GST_TYPE_BASE_TRANSFORM)

namespace {

// Both pads take only interleaved S16LE with 1 or 2 channels at any positive rate.
#define ORV_PCM_CAPS                                                                      \
    "audio/x-raw, format=(string)S16LE, layout=(string)interleaved, rate=(int)[1, MAX], " \
    "channels=(int)[1, 2]"

GstStaticPadTemplate sinkTemplate =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS(ORV_PCM_CAPS));
GstStaticPadTemplate srcTemplate =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS(ORV_PCM_CAPS));

TResamplerState& State(gpointer object)
{
    return reinterpret_cast<TResampler*>(object)->s;
}

GstCaps* TransformCaps(GstBaseTransform*, GstPadDirection, GstCaps* caps, GstCaps* filter)
{
    GstCaps* res = gst_caps_copy(caps);
    for (guint i = 0; i < gst_caps_get_size(res); ++i) {
        GstStructure* s = gst_caps_get_structure(res, i);
        // Any rate and 1 to 2 channels are possible on the other side; the channel mask is dropped
        // since it would tie the channel count.
        gst_structure_set(s, "rate", GST_TYPE_INT_RANGE, 1, G_MAXINT, "channels",
                          GST_TYPE_INT_RANGE, 1, 2, nullptr);
        gst_structure_remove_field(s, "channel-mask");
    }
    res = gst_caps_simplify(res);
    if (filter) {
        // GST_CAPS_INTERSECT_FIRST keeps the filter's order of preference.
        GstCaps* r = gst_caps_intersect_full(filter, res, GST_CAPS_INTERSECT_FIRST);
        gst_caps_unref(res);
        res = r;
    }
    return res;
}

// The output offered first is the input type itself.
GstCaps* FixateCaps(GstBaseTransform*, GstPadDirection, GstCaps* caps, GstCaps* othercaps)
{
    othercaps = gst_caps_truncate(gst_caps_make_writable(othercaps));
    GstStructure* from = gst_caps_get_structure(caps, 0);
    GstStructure* to = gst_caps_get_structure(othercaps, 0);
    // The input's rate and channels, or 44100 Hz stereo when it lacks them, are the nearest values
    // sought, so no conversion is chosen when the peer allows the same format.
    int rate = 44100, channels = 2;
    gst_structure_get_int(from, "rate", &rate);
    gst_structure_get_int(from, "channels", &channels);
    gst_structure_fixate_field_nearest_int(to, "rate", rate);
    gst_structure_fixate_field_nearest_int(to, "channels", channels);
    return gst_caps_fixate(othercaps);
}

gboolean SetCaps(GstBaseTransform* t, GstCaps* incaps, GstCaps* outcaps)
{
    GstAudioInfo in, out;
    if (!gst_audio_info_from_caps(&in, incaps) || !gst_audio_info_from_caps(&out, outcaps))
        return FALSE;
    // The templates already require S16LE; the check also guards Process, which reads and writes
    // int16_t.
    if (GST_AUDIO_INFO_FORMAT(&in) != GST_AUDIO_FORMAT_S16LE ||
        GST_AUDIO_INFO_FORMAT(&out) != GST_AUDIO_FORMAT_S16LE)
        return FALSE;
    TResamplerState* p = &State(t);
    std::lock_guard g(p->lock);
    if (!p->core.Configure(GST_AUDIO_INFO_RATE(&in), GST_AUDIO_INFO_CHANNELS(&in), GST_AUDIO_INFO_RATE(&out),
                           GST_AUDIO_INFO_CHANNELS(&out))) {
        GST_DEBUG_OBJECT(t, "refused %" GST_PTR_FORMAT " to %" GST_PTR_FORMAT, incaps, outcaps);
        return FALSE;
    }
    GST_DEBUG_OBJECT(t, "caps set: %d Hz %d ch to %d Hz %d ch", p->core.InRate(), p->core.InChannels(),
                     p->core.OutRate(), p->core.OutChannels());
    return TRUE;
}

gboolean TransformSize(GstBaseTransform* t, GstPadDirection dir, GstCaps*, gsize size, GstCaps*,
                       gsize* othersize)
{
    TResamplerState* p = &State(t);
    std::lock_guard g(p->lock);
    const TLinearResampler& c = p->core;
    if (dir == GST_PAD_SINK) {
        // Two bytes per sample. The output room is the largest of the core's own bound, a size
        // scaled by the channel and rate ratios plus 256 bytes, and the input size itself.
        const uint64_t frames = size / (2 * uint64_t(c.InChannels()));
        const uint64_t room = uint64_t(c.MaxOutputFrames(frames)) * 2 * uint64_t(c.OutChannels());
        const uint64_t rule =
            uint64_t(c.OutChannels()) * size * uint64_t(c.OutRate()) /
                (uint64_t(c.InChannels()) * uint64_t(c.InRate())) + 256;
        *othersize = gsize(std::max<uint64_t>({room, rule, size}));
    } else {
        *othersize = gsize(uint64_t(c.InChannels()) * size * uint64_t(c.InRate()) /
                           (uint64_t(c.OutChannels()) * uint64_t(c.OutRate())) + 256);
    }
    return TRUE;
}

gboolean Start(GstBaseTransform* t)
{
    TResamplerState* p = &State(t);
    std::lock_guard g(p->lock);
    p->core.Reset();
    return TRUE;
}

gboolean SinkEvent(GstBaseTransform* t, GstEvent* event)
{
    // After a flush the saved frame and position belong to data from before it, so the core
    // restarts from the first frame.
    if (GST_EVENT_TYPE(event) == GST_EVENT_FLUSH_STOP) {
        TResamplerState* p = &State(t);
        std::lock_guard g(p->lock);
        p->core.Reset();
    }
    return GST_BASE_TRANSFORM_CLASS(t_resampler_parent_class)->sink_event(t, event);
}

GstFlowReturn Transform(GstBaseTransform* t, GstBuffer* in, GstBuffer* out)
{
    TResamplerState* p = &State(t);
    std::lock_guard g(p->lock);
    gsize bytes = 0;
    {
        TBufferMap src(in, GST_MAP_READ);
        TBufferMap dst(out, GST_MAP_WRITE);
        if (!src.ok() || !dst.ok()) {
            GST_ELEMENT_ERROR(t, STREAM, FAILED, (nullptr), ("cannot map the sample"));
            return GST_FLOW_ERROR;
        }
        const size_t inFrames = src.size() / (2 * size_t(p->core.InChannels()));
        // Process stops at cap, the number of output frames that fit the allocated buffer.
        const size_t cap = dst.size() / (2 * size_t(p->core.OutChannels()));
        const size_t frames =
            p->core.Process(reinterpret_cast<const int16_t*>(src.data()), inFrames,
                            reinterpret_cast<int16_t*>(dst.data()), cap);
        bytes = frames * 2 * size_t(p->core.OutChannels());
        GST_LOG_OBJECT(t, "%zu frames in, %zu out", inFrames, frames);
    }
    // The maps end with the block; the output is then cut to the frames actually written, which
    // may be fewer than allocated.
    gst_buffer_set_size(out, gssize(bytes));
    return GST_FLOW_OK;
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    TResamplerState& s = State(object);
    // The lock keeps a reader from seeing a configuration half set by SetCaps on the streaming
    // thread.
    std::lock_guard g(s.lock);
    switch (id) {
    case PROP_INPUT_RATE: g_value_set_int(value, s.core.InRate()); break;
    case PROP_INPUT_CHANNELS: g_value_set_int(value, s.core.InChannels()); break;
    case PROP_OUTPUT_RATE: g_value_set_int(value, s.core.OutRate()); break;
    case PROP_OUTPUT_CHANNELS: g_value_set_int(value, s.core.OutChannels()); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

void Finalize(GObject* object)
{
    // Undoes the placement new in t_resampler_init before the parent frees the instance.
    State(object).~TResamplerState();
    G_OBJECT_CLASS(t_resampler_parent_class)->finalize(object);
}

} // namespace

static void t_resampler_class_init(TResamplerClass* klass)
{
    GObjectClass* oc = G_OBJECT_CLASS(klass);
    GstElementClass* ec = GST_ELEMENT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    GST_DEBUG_CATEGORY_INIT(orv_resampler_debug, kResamplerFactory, 0, "Resampler de Orvalis");

    oc->get_property = GetProperty;
    oc->finalize = Finalize;
    const struct {
        guint id;
        const char* name;
        const char* nick;
        int min, max, value;
    } conversion[] = {
        {PROP_INPUT_RATE, "input-rate", "Input rate in Hz", 1, G_MAXINT, 44100},
        {PROP_INPUT_CHANNELS, "input-channels", "Input channel count", 1, 2, 2},
        {PROP_OUTPUT_RATE, "output-rate", "Output rate in Hz", 1, G_MAXINT, 44100},
        {PROP_OUTPUT_CHANNELS, "output-channels", "Output channel count", 1, 2, 2},
    };
    for (const auto& p : conversion)
        g_object_class_install_property(oc, p.id,
                                        g_param_spec_int(p.name, p.nick, "Negotiated by the caps", p.min, p.max,
                                                         p.value, kOrvReadOnlyFlags));
    gst_element_class_add_static_pad_template(ec, &sinkTemplate);
    gst_element_class_add_static_pad_template(ec, &srcTemplate);
    gst_element_class_set_static_metadata(ec, "Resampler de Orvalis", "Filter/Converter/Audio",
                                          "Converts 16-bit PCM between rates and channel counts",
                                          "Orvalis");
    bc->transform_caps = TransformCaps;
    bc->fixate_caps = FixateCaps;
    bc->set_caps = SetCaps;
    bc->transform_size = TransformSize;
    bc->start = Start;
    bc->sink_event = SinkEvent;
    bc->transform = Transform;
    // Every buffer goes through Transform, even when input and output caps are the same.
    bc->passthrough_on_same_caps = FALSE;
}

static void t_resampler_init(TResampler* self)
{
    new (&self->s) TResamplerState;
    // Starts at 44100 Hz stereo both ways, the property defaults; since Configure refuses rates of
    // 0, the divisions in TransformSize and Process always see positive rates.
    self->s.core.Configure(44100, 2, 44100, 2);
}
