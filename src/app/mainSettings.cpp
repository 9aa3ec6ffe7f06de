// What the main window's own actions (`al`) do once applied, and the preferences
// it loads and saves.
#include "mainPlayer.h"

#include "actions/uImageList.h"
#include "actions/uOrvSwitch.h"
#include "actions/uPreferences.h"
#include "actions/uSavePrefs.h"
#include "actions/uScriptAction.h"
#include "catalogue/uBlocsFrame.h"
#include "catalogue/uDataVue.h"
#include "catalogue/uOrvFileBox.h"
#include "catalogue/uSRFichierBloc.h"
#include "catalogue/uVideoFichiers.h"
#include "controls/uGaugeVolume.h"
#include "controls/uLinkEdit.h"
#include "controls/uNavBar.h"
#include "controls/uOrvControls.h"
#include "controls/uOrvImages.h"
#include "controls/uWideDialogEdit.h"
#include "orvpack/uAudioMan.h"
#include "orvpack/uDecoders.h"
#include "orvpack/uGrapheMan.h"
#include "orvpack/uTimerNavMan.h"
#include "orvview/uVideoMan.h"
#include "platform/uFolders.h"
#include "platform/uHive.h"
#include "scripting/uOrvScript.h"
#include "scripting/uScriptForm.h"
#include "uAboutFrame.h"
#include "catalogue/uExif.h"
#include "uAppColors.h"
#include "uAppLog.h"
#include "uBaseCommon.h"
#include "uDesktopPlayer.h"
#include "uHardwareDecoders.h"
#include "uHelpPages.h"
#include "uMainActions.h"
#include "uMainPopupMenu.h"
#include "uMainStatusBar.h"
#include "uOpenFromOutside.h"
#include "uOptionsFrame.h"
#include "uOrvAppliMan.h"
#include "uBuildThread.h"
#include "uStoreGuard.h"
#include "uVideoFrame.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QIcon>
#include <QLabel>
#include <QMessageBox>
#include <QMimeData>
#include <QPainter>
#include <QPushButton>
#include <QTimer>
#include <algorithm>

// The options page shows the folder even when it is empty or missing, so it always matches the
// action. Only an existing folder goes on to filter setup. SetupPrivateFilters gets a copy because
// it takes the folder by non-const reference, and the log line reports that copy as it stands
// after the call.
void Tmainform::ApplyPrivateFolder(const QString& folder)
{
    if (OptionsFrame)
        OptionsFrame->ShowFolder(OptionsFrame->dePrivate, folder);
    if (folder.isEmpty() || !QFileInfo(folder).isDir())
        return;  // nothing to set up
    QString f = folder;
    const QString message = SetupPrivateFilters(f);
    if (!message.isEmpty())
        qCInfo(lcApp).noquote() << "private filters in" << f << ":" << message;
}

void Tmainform::ApplyUsePrivateFilters(bool on)
{
    if (OptionsFrame)
        OptionsFrame->ShowUsePrivateFilters(on);
    // The next build takes the chosen records; a running one keeps its own.
    if (m_build)
        m_build->WaitIdle(5000, [this] { PumpBuild(); });
    // The three chain members are assigned together from one filter set once the wait has
    // returned, whether or not the wait reached idle within 5000 ms.
    const TFilterSet set = ChooseFilterSet(on);
    m_chain->Source = set.Source;
    m_chain->VideoDecoder = set.VideoDecoder;
    m_chain->AudioDecoder = set.AudioDecoder;
}

void Tmainform::SetVideoRight(bool right)
{
    // The side is stored first because LayoutWindow places the panels from m_videoRight, so the
    // change shows at once.
    m_videoRight = right;
    LayoutWindow();
}

void Tmainform::ApplyExifTool(const QString& file)
{
    // Empty keeps the exiftool found on PATH; a running persistent ExifTool takes the
    // new program when it next starts.
    SetExifToolPath(file.isEmpty() ? DefaultExifToolPath() : file);
    if (OptionsFrame)
        OptionsFrame->ShowFile(OptionsFrame->feExifTool, file);
}

void Tmainform::ApplyShowFullExif(bool full)
{
    // The data view takes the flag directly; nothing else is shown or stored here.
    DataFrame->SetFullExif(full);
}

void Tmainform::ApplyDossierOuvrir(const QString& folder)
{
    if (OptionsFrame)
        OptionsFrame->ShowFolder(OptionsFrame->deOuvrir, folder);
    // The page mirrors the folder first, then the file box takes it as its starting folder.
    box->SetInitialDir(folder);
}

void Tmainform::ApplyDossierFavori(const QString& folder)
{
    box->PreferredFolder = folder;
    if (OptionsFrame)
        OptionsFrame->ShowFolder(OptionsFrame->deFavori, folder);
}

void Tmainform::ApplyHWDecoder(int value)
{
    // The setting is written before the page mirrors it, and the missing hardware family is
    // reported for that same value afterwards.
    WriteHWAccel(value);
    if (OptionsFrame)
        OptionsFrame->ShowHWDecoder(value);
    ReportMissingHardwareFamily(value);
}

void Tmainform::ApplyCuvidDxva(bool on)
{
    WriteHWAccelCuvidDxva(on);
    if (OptionsFrame)
        OptionsFrame->ShowCuvidDxva(on);
}

void Tmainform::ApplyExtensions(const QString& text)
{
    // A text that parses to no extension falls back to the parsed default list, so an empty field
    // does not clear what is accepted.
    QStringList list = TMainActionList::ParseExtensions(text);
    if (list.isEmpty())
        list = TMainActionList::ParseExtensions(TMainActionList::DefaultExtensions());
    // The list is compared before it is replaced: applying the same list again leaves the file box
    // alone, and only a real change makes it list again.
    const bool changed = list != m_extensions;
    m_extensions = list;
    if (OptionsFrame)
        OptionsFrame->ShowExtensions(list.join(QLatin1Char(';')));
    // What the current source holds under the new setting shows at once.
    if (changed && box)
        box->ListAgain();
}

bool Tmainform::AcceptsExtension(const QString& lowerExt) const
{
    // The argument is lowered again whatever its name says, so a match depends on m_extensions
    // holding lowercase entries.
    return m_extensions.contains(lowerExt.toLower());
}

void Tmainform::LoadPrefs(TOrvalisPreferences* p)
{
    // Without storage the key does not open, yet every action still gets its default.
    const bool opened = p->OpenKey(objectName());
    // The load order is: the base's actions, the application manager, the window's actions, the
    // video and audio decoders, then navigation. SavePrefs writes in the reverse order.
    if (m_base)
        m_base->al->LoadFromPrefs(p);
    am->LoadFromPrefs(p);
    al->LoadFromPrefs(p);
    vidman->LoadDecoderPreferences(p);
    audman->LoadDecoderPreferences(p);
    navman->LoadFromPrefs(p);
    // The key is closed only when it opened, so a failed OpenKey is never paired with a CloseKey.
    if (opened)
        p->CloseKey();
}

void Tmainform::SavePrefs(TOrvalisPreferences* p)
{
    // Unlike LoadPrefs, a key that does not open means nothing is saved at all.
    if (!p->OpenKey(objectName()))
        return;
    navman->SaveToPrefs(p);
    audman->SaveDecoderPreferences(p);
    vidman->SaveDecoderPreferences(p);
    al->SaveToPrefs(p);
    am->SaveToPrefs(p);
    if (m_base)
        m_base->al->SaveToPrefs(p);
    p->CloseKey();
}
