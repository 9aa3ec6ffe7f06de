/*
 * Maps the stored hardware decoding preference to a family of GStreamer decoders and checks
 * whether that family can be used here. CanonicalHardwareChoice folds old and unknown values
 * first, and the lookups go through it, so 4 behaves as 3 and 5 as 0. Availability is read from
 * the names of the registry's video decoders through InHWAccelFamily. When none match, the plugin
 * lookups tell a missing plugin apart from one that found no device.
 */
#include "uHardwareDecoders.h"

#include "uAppLog.h"

#include "orvpack/uDecoderBin.h"
#include "orvpack/uMediaPlatform.h"

#include <gst/gst.h>

const std::vector<THardwareChoice>& HardwareChoices()
{
    // The values are out of order because the vector keeps the options page's order, so lookups go
    // by Value, not by index.
    static const std::vector<THardwareChoice> choices = {
        {0, QStringLiteral("Aucun"), {}, {}},
        {3, QStringLiteral("VA-API"), QStringLiteral("VA-API (va)"), {QStringLiteral("va"), QStringLiteral("vaapi")}},
        {1, QStringLiteral("NVIDIA NVDEC"), QStringLiteral("NVIDIA (nvcodec)"), {QStringLiteral("nvcodec")}},
        {2, QStringLiteral("Intel QuickSync"), QStringLiteral("Intel (qsv/msdk)"),
         {QStringLiteral("qsv"), QStringLiteral("msdk")}},
        {6, QStringLiteral("V4L2 stateless"), QStringLiteral("V4L2 stateless (v4l2codecs)"),
         {QStringLiteral("v4l2codecs")}},
    };
    return choices;
}

int CanonicalHardwareChoice(int value)
{
    // 4 is the only old value that maps to another choice. 5 and any unknown value match no entry
    // and fall through to 0.
    if (value == 4)
        return 3;
    for (const THardwareChoice& c : HardwareChoices())
        if (c.Value == value)
            return value;
    return 0;
}

namespace {

const THardwareChoice* ChoiceOf(int value)
{
    const int v = CanonicalHardwareChoice(value);
    for (const THardwareChoice& c : HardwareChoices())
        if (c.Value == v)
            return &c;
    return nullptr;
}

// The names of the video decoders the registry holds now (a plugin registers its
// hardware decoders only when it finds a device for them).
QList<QByteArray> VideoDecoderNames()
{
    QList<QByteArray> names;
    if (!EnsureGstInit())
        return names;
    // GST_RANK_NONE keeps every rank, so decoders registered with rank zero are still counted.
    GList* list = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
    for (GList* l = list; l; l = l->next)
        names << QByteArray(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data)));
    gst_plugin_feature_list_free(list);
    return names;
}

bool PluginPresent(const QString& name)
{
    if (!EnsureGstInit())
        return false;
    GstPlugin* plugin = gst_registry_find_plugin(gst_registry_get(), name.toUtf8().constData());
    if (!plugin)
        return false;
    gst_object_unref(plugin);
    return true;
}

} // namespace

QString HardwareFamilyName(int choice)
{
    const THardwareChoice* c = ChoiceOf(choice);
    return c ? c->Family : QString();
}

bool HardwareFamilyInstalled(int choice)
{
    const int v = CanonicalHardwareChoice(choice);
    // Software needs no decoders, so it counts as installed.
    if (HardwareFamilyName(v).isEmpty())
        return true;
    for (const QByteArray& name : VideoDecoderNames())
        if (InHWAccelFamily(name, v))
            return true;
    return false;
}

QString HardwareUnavailableReason(int choice)
{
    if (HardwareFamilyInstalled(choice))
        return {};
    const THardwareChoice* c = ChoiceOf(choice);
    QStringList present;
    // Reaching this line means the family has a name, so ChoiceOf found an entry and c is not
    // null.
    for (const QString& p : c->Plugins)
        if (PluginPresent(p))
            present << p;
    const auto quoted = [](const QStringList& names) {
        QStringList q;
        for (const QString& n : names)
            q << QStringLiteral("« %1 »").arg(n);
        return q.join(QStringLiteral(" ou "));
    };
    // None of the family's plugins is present. For VA-API the text then names « va » ou « vaapi ».
    if (present.isEmpty())
        return QStringLiteral("Indisponible : le greffon GStreamer %1 n'est pas installé").arg(quoted(c->Plugins));
    return QStringLiteral("Indisponible : le greffon GStreamer %1 ne trouve aucun décodeur matériel sur cette machine")
        .arg(quoted(present));
}

bool ReportMissingHardwareFamily(int choice)
{
    if (HardwareFamilyInstalled(choice))
        return false;
    qCInfo(lcApp).noquote() << "hardware decoding" << HardwareFamilyName(choice)
                            << "is not installed; videos are decoded in software";
    return true;
}
