// The private filter folder and the hardware decoding values, on the per-user hive.
#include "uDecoders.h"

#include "platform/uFolders.h"
#include "platform/uHive.h"
#include "platform/uRegFile.h"

#include <QDir>
#include <QFileInfo>

namespace {

// The full path for the registry tool, with its hive prefix; kHWAccelKey below is relative, as
// THive opens it.
const QString kLBVKey = QStringLiteral("HKCU\\Software\\LBV");
const QString kHWAccelKey = QStringLiteral("Software\\LBV\\Video\\HWAccel");

// A plugin file under the name the folder uses, or its shared-object twin.
QString PluginFile(const QString& lavFolder, const QString& name)
{
    const QString ax = lavFolder + name;
    if (QFileInfo(ax).isFile())
        return ax;
    // For a name ending in .ax the twin has the same base name with .so; when neither exists the
    // first path comes back, so the caller's isFile check fails.
    const QString so = lavFolder + QFileInfo(name).completeBaseName() + QStringLiteral(".so");
    return QFileInfo(so).isFile() ? so : ax;
}

} // namespace

QString SetupPrivateFilters(QString& folder)
{
    // The slash-ended folder is written back to the caller through the reference.
    folder = folders::WithSlash(folder);
    // The key is deleted before the import, so values from an earlier setup do not survive beside
    // the imported ones.
    RunRegTool(QStringLiteral("delete ") + kLBVKey + QStringLiteral(" /F"));
    QString message;
    const QString lav = folder + QStringLiteral("LAV/");
    const QString reg = lav + QStringLiteral("LBV.reg");
    if (QFileInfo(reg).isFile()) {
        RunRegTool(QStringLiteral("import \"") + reg + QStringLiteral("\""));
    } else {
        // A missing file only sets the returned message; the factories and filter records below
        // are still set up.
        message = QStringLiteral("Impossible d'installer les filtres privés LAV.\r\nIl manque le fichier %1").arg(reg);
    }
    const QString splitter = PluginFile(lav, QStringLiteral("LAVSplitter.ax"));
    const QString audio = PluginFile(lav, QStringLiteral("LAVAudio.ax"));
    const QString video = PluginFile(lav, QStringLiteral("LAVVideo.ax"));
    // Factories are added only for plugin files present, while the filter records below are
    // created whatever was found.
    if (QFileInfo(splitter).isFile()) {
        AddFactory(clsid::LAVSplitterSource, splitter, QStringLiteral("Demux"));
        AddFactory(clsid::LAVSplitter, splitter, QStringLiteral("Demux"));
    }
    if (QFileInfo(audio).isFile())
        AddFactory(clsid::LAVAudio, audio, QStringLiteral("Decoder/Audio"));
    if (QFileInfo(video).isFile())
        AddFactory(clsid::LAVVideo, video, QStringLiteral("Decoder/Video"));
    NewFilterRec(clsid::LAVSplitterSource, QStringLiteral("Private LAV Splitter Source"), fkPrivate);
    NewFilterRec(clsid::LAVSplitterSource, QStringLiteral("Wave LAV Splitter Source"), fkPrivate);
    NewFilterRec(clsid::LAVSplitter, QStringLiteral("Private LAV Splitter"), fkPrivate);
    NewFilterRec(clsid::LAVAudio, QStringLiteral("Private LAV Audio Decoder"), fkPrivate);
    NewFilterRec(clsid::LAVAudio, QStringLiteral("Private LAV Audio Decoder for WaveMan"), fkPrivate);
    NewFilterRec(clsid::LAVVideo, QStringLiteral("Private LAV Video Decoder"), fkPrivate);
    NewFilterRec(clsid::LAVVideo, QStringLiteral("LAV Video Decoder"), fkRegistered);
    NewFilterRec(clsid::LAVAudio, QStringLiteral("LAV Audio Decoder"), fkRegistered);
    NewFilterRec(clsid::LAVSplitterSource, QStringLiteral("LAV Splitter Source"), fkRegistered);
    // Empty when the registry file was found.
    return message;
}

void CleanupPrivateFilters()
{
    // Removes the same key that setup deletes before its import.
    RunRegTool(QStringLiteral("delete ") + kLBVKey + QStringLiteral(" /F"));
}

QString DefaultPrivateFolder()
{
    const QString common = folders::CommonAppData();
    if (common.isEmpty())
        return {};
    // Empty rather than a relative path when no common data folder is known.
    return folders::WithSlash(common) + QStringLiteral("Orvalis/Private Filters/");
}

bool WriteHWAccel(int value)
{
    THive hive;
    const THiveKey key = hive.OpenKey(kHWAccelKey);  // never created here
    // False when the key is missing or the write fails.
    return key.IsValid() && hive.SetDword(key, QStringLiteral("HWAccel"), uint32_t(value));
}

bool WriteHWAccelCuvidDxva(bool value)
{
    THive hive;
    const THiveKey key = hive.OpenKey(kHWAccelKey);
    return key.IsValid() && hive.SetDword(key, QStringLiteral("HWAccelCUVIDXVA"), value ? 1 : 0);
}

int ReadHWAccel()
{
    THive hive;
    const THiveKey key = hive.OpenKey(kHWAccelKey);
    uint32_t v = 0;
    // A missing key or value reads as 0.
    if (!key.IsValid() || !hive.QueryDword(key, QStringLiteral("HWAccel"), v))
        return 0;
    return int(v);
}
