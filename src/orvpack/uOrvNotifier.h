#pragma once
// The abstract base of the two stream observers, as GstVideoFilter is for video
// filters: it keeps the input type of the connection and refuses caps of another
// type, resets the stream state when streaming starts, and hands each sample to the
// notifier only while it is awake. The video and audio notifiers fill in the three
// virtual methods below and declare their own properties, pads and metadata.
//
// Properties of both notifiers:
//   format-reporting  bool     post the stream description; setting it either way
//                              also wakes the notifier (a sleeping one passes samples unseen)
//   format-target     guint64  window handle the descriptions are posted to
#include "uMediaTypes.h"
#include "platform/uMessages.h"

#include <gst/base/gstbasetransform.h>

#include <array>
#include <atomic>
#include <mutex>

// The input type a notifier keeps from its connection: while nothing is kept any
// type passes; afterwards major type, subtype and format type must each equal the
// kept one (a kept null identifier matches anything).
class TStoredType {
public:
    void Store(const TMediaType& type);
    void Clear();
    bool Accepts(const TMediaType& offered) const;

private:
    bool m_have = false;
    TGUID m_major, m_sub, m_format;
};

// The notifiers' ring of the last reports, slots numbered 1..48, 0 before the first.
template <typename T>
class TReportRing {
public:
    static constexpr int kSize = 48;

    void Clear()
    {
        m_slots.fill(T{});
        m_index = 0;
    }
    // Advances to the next slot (wrapping after 48) and stores value there.
    void Push(const T& value)
    {
        m_index = m_index % kSize + 1;
        m_slots[size_t(m_index - 1)] = value;
    }
    int Index() const { return m_index; }
    // An empty record outside 1..48.
    T Slot(int index) const { return index >= 1 && index <= kSize ? m_slots[size_t(index - 1)] : T{}; }

private:
    std::array<T, kSize> m_slots{};
    int m_index = 0;
};

struct TOrvNotifierState {
    std::atomic<bool> active{false};
    std::atomic<bool> formatReporting{false};
    std::atomic<HWND> formatTarget{0};
    std::mutex lock;                  // guards the stream state, the subclass's too
    TStoredType stored;
    bool firstSample = true;
};

struct TOrvNotifier {
    GstBaseTransform parent;
    TOrvNotifierState n;  // GObject runs no constructors: built in init, destroyed in finalize
};

struct TOrvNotifierClass {
    GstBaseTransformClass parent_class;
    GstDebugCategory* category;  // the subclass's: the base logs in it too

    // Each runs with the lock held. reset: streaming starts. set_type: new input
    // caps, already stored; TRUE when samples must be writable (repaired in place).
    // observe: a sample while awake; first after streaming starts.
    void (*reset)(TOrvNotifier* self);
    gboolean (*set_type)(TOrvNotifier* self, const TMediaType& type);
    void (*observe)(TOrvNotifier* self, GstBuffer* buf, gboolean first);
};

GType t_orv_notifier_get_type();
