#include "uHardwareDecoders.h"

#include "uAppLog.h"

#include "orvpack/uDecoderBin.h"
#include "orvpack/uMediaPlatform.h"

#include <gst/gst.h>

QString HardwareFamilyName(int choice)
{
    switch (choice) {
    case 1: return QStringLiteral("NVIDIA (nvcodec)");
    case 2: return QStringLiteral("Intel (qsv/msdk)");
    case 3:
    case 4: return QStringLiteral("VA-API (va)");
    default: return {};
    }
}

bool HardwareFamilyInstalled(int choice)
{
    if (HardwareFamilyName(choice).isEmpty())
        return true;
    if (!EnsureGstInit())
        return false;
    GList* list = gst_element_factory_list_get_elements(
        GST_ELEMENT_FACTORY_TYPE_DECODER | GST_ELEMENT_FACTORY_TYPE_MEDIA_VIDEO, GST_RANK_NONE);
    bool found = false;
    for (GList* l = list; l && !found; l = l->next) {
        const QByteArray name(gst_plugin_feature_get_name(GST_PLUGIN_FEATURE(l->data)));
        found = InHWAccelFamily(name, choice);
    }
    gst_plugin_feature_list_free(list);
    return found;
}

bool ReportMissingHardwareFamily(int choice)
{
    if (HardwareFamilyInstalled(choice))
        return false;
    qCInfo(lcApp).noquote() << "hardware decoding" << HardwareFamilyName(choice)
                            << "is not installed; videos are decoded in software";
    return true;
}
