/*
 * Implements the abstract notifier base on top of GstBaseTransform. set_caps stores the
 * connection's input type and asks the subclass whether samples must be writable; accept_caps then
 * refuses any other type; start clears the stored type and calls the subclass's reset. Each sample
 * reaches transform_ip, which hands it to observe only once a format-reporting set has woken the
 * element. All stream state, the subclass's included, is guarded by one mutex, while active and
 * the two properties are atomics read without it.
 */
#include "uOrvNotifier.h"

#include "uCapsConverter.h"
#include "uOrvTransform.h"

#include <new>

G_DEFINE_ABSTRACT_TYPE(TOrvNotifier, t_orv_notifier, GST_TYPE_BASE_TRANSFORM)

enum {
    PROP_0,
    PROP_FORMAT_REPORTING,
    PROP_FORMAT_TARGET,
};

void TStoredType::Store(const TMediaType& type)
{
    m_have = true;
    m_major = type.majortype;
    m_sub = type.subtype;
    m_format = type.formattype;
}

void TStoredType::Clear()
{
    *this = TStoredType{};
}

bool TStoredType::Accepts(const TMediaType& offered) const
{
    // A null identifier in the kept type is a wildcard: a kept type with a null format type
    // accepts any format type with the same major type and subtype.
    const auto matches = [](const TGUID& kept, const TGUID& other) { return kept.IsNull() || kept == other; };
    return !m_have || (matches(m_major, offered.majortype) && matches(m_sub, offered.subtype) &&
                       matches(m_format, offered.formattype));
}

namespace {

TOrvNotifier* Self(gpointer object)
{
    return reinterpret_cast<TOrvNotifier*>(object);
}

TOrvNotifierClass* ClassOf(gpointer object)
{
    return reinterpret_cast<TOrvNotifierClass*>(G_OBJECT_GET_CLASS(object));
}

gboolean AcceptCaps(GstBaseTransform* t, GstPadDirection dir, GstCaps* caps)
{
    if (!GST_BASE_TRANSFORM_CLASS(t_orv_notifier_parent_class)->accept_caps(t, dir, caps))
        return FALSE;
    TMediaType offered;
    // Caps that give no media type are not judged here and pass, once the base class has accepted
    // them.
    if (!MediaTypeFromCaps(caps, offered))
        return TRUE;
    TOrvNotifierState& n = Self(t)->n;
    std::lock_guard g(n.lock);
    if (n.stored.Accepts(offered))
        return TRUE;
    GST_CAT_DEBUG_OBJECT(ClassOf(t)->category, t, "refused %" GST_PTR_FORMAT ": not the stored type", caps);
    return FALSE;
}

gboolean SetCaps(GstBaseTransform* t, GstCaps* incaps, GstCaps*)
{
    TOrvNotifierClass* klass = ClassOf(t);
    TMediaType type;
    if (!MediaTypeFromCaps(incaps, type)) {
        GST_CAT_WARNING_OBJECT(klass->category, t, "caps without a media type: %" GST_PTR_FORMAT, incaps);
        return FALSE;
    }
    GST_CAT_DEBUG_OBJECT(klass->category, t, "caps set: %" GST_PTR_FORMAT, incaps);
    gboolean writable = FALSE;
    {
        TOrvNotifierState& n = Self(t)->n;
        std::lock_guard g(n.lock);
        n.stored.Store(type);
        // set_type runs after Store, so the subclass sees the new type already kept; TRUE turns
        // pass-through off so buffers arrive writable.
        writable = klass->set_type(Self(t), type);
    }
    // Outside the lock: the base class takes the object lock here.
    gst_base_transform_set_passthrough(t, !writable);
    return TRUE;
}

gboolean Start(GstBaseTransform* t)
{
    TOrvNotifierState& n = Self(t)->n;
    std::lock_guard g(n.lock);
    // A new streaming run forgets the old type and marks the next sample as the first.
    n.stored.Clear();
    n.firstSample = true;
    ClassOf(t)->reset(Self(t));
    return TRUE;
}

gboolean Stop(GstBaseTransform* t)
{
    TOrvNotifierState& n = Self(t)->n;
    std::lock_guard g(n.lock);
    // Stop forgets the type but not firstSample; Start sets that again.
    n.stored.Clear();
    GST_CAT_DEBUG_OBJECT(ClassOf(t)->category, t, "stopped");
    return TRUE;
}

GstFlowReturn TransformIp(GstBaseTransform* t, GstBuffer* buf)
{
    TOrvNotifierState& n = Self(t)->n;
    // active is atomic, so a sleeping element skips the lock entirely.
    if (!n.active) {
        GST_CAT_LOG_OBJECT(ClassOf(t)->category, t, "asleep: sample passed unseen");
        return GST_FLOW_OK;
    }
    std::lock_guard g(n.lock);
    const bool first = n.firstSample;
    n.firstSample = false;
    ClassOf(t)->observe(Self(t), buf, first);
    return GST_FLOW_OK;
}

void SetProperty(GObject* object, guint id, const GValue* value, GParamSpec* pspec)
{
    TOrvNotifierState& n = Self(object)->n;
    switch (id) {
    case PROP_FORMAT_REPORTING:
        n.formatReporting = g_value_get_boolean(value);
        // Any set of format-reporting, TRUE or FALSE, wakes the element; nothing here puts it back
        // to sleep.
        n.active = true;
        break;
    case PROP_FORMAT_TARGET: n.formatTarget = HWND(g_value_get_uint64(value)); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); return;
    }
    // Only reached for a known property: the default case returns before logging.
    OrvLogPropertySet(ClassOf(object)->category, object, pspec, value);
}

void GetProperty(GObject* object, guint id, GValue* value, GParamSpec* pspec)
{
    TOrvNotifierState& n = Self(object)->n;
    switch (id) {
    case PROP_FORMAT_REPORTING: g_value_set_boolean(value, n.formatReporting); break;
    case PROP_FORMAT_TARGET: g_value_set_uint64(value, n.formatTarget); break;
    default: G_OBJECT_WARN_INVALID_PROPERTY_ID(object, id, pspec); break;
    }
}

void Finalize(GObject* object)
{
    // Matches the placement new in t_orv_notifier_init; the state is destroyed before the parent's
    // finalize frees the instance.
    Self(object)->n.~TOrvNotifierState();
    G_OBJECT_CLASS(t_orv_notifier_parent_class)->finalize(object);
}

} // namespace

static void t_orv_notifier_class_init(TOrvNotifierClass* klass)
{
    GObjectClass* oc = G_OBJECT_CLASS(klass);
    GstBaseTransformClass* bc = GST_BASE_TRANSFORM_CLASS(klass);
    oc->set_property = SetProperty;
    oc->get_property = GetProperty;
    oc->finalize = Finalize;
    g_object_class_install_property(
        oc, PROP_FORMAT_REPORTING,
        g_param_spec_boolean("format-reporting", "Format reporting",
                             "Post the stream description; setting it also wakes the notifier", FALSE,
                             kOrvSettingFlags));
    g_object_class_install_property(
        oc, PROP_FORMAT_TARGET,
        g_param_spec_uint64("format-target", "Format target", "Window handle the descriptions are posted to", 0,
                            G_MAXUINT64, 0, kOrvSettingFlags));
    klass->category = GST_CAT_DEFAULT;
    bc->accept_caps = AcceptCaps;
    bc->set_caps = SetCaps;
    bc->start = Start;
    bc->stop = Stop;
    bc->transform_ip = TransformIp;
    // set_caps decides: samples pass untouched unless the notifier repairs them.
    bc->passthrough_on_same_caps = FALSE;
    // transform_ip is called even in pass-through, so every sample is observed whether or not
    // set_caps asked for writable buffers.
    bc->transform_ip_on_passthrough = TRUE;
}

static void t_orv_notifier_init(TOrvNotifier* self)
{
    new (&self->n) TOrvNotifierState;
    OrvInitPassThrough(GST_BASE_TRANSFORM(self));
}
