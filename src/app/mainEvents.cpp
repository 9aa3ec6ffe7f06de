// The main window shown, closed, resized, and files dropped on it.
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
#include "appman/uAboutFrame.h"
#include "catalogue/uExif.h"
#include "appman/uAppColors.h"
#include "uAppLog.h"
#include "catalogue/uBaseCommon.h"
#include "uDesktopPlayer.h"
#include "uHardwareDecoders.h"
#include "appman/uHelpPages.h"
#include "appman/uMainActions.h"
#include "uMainPopupMenu.h"
#include "uMainStatusBar.h"
#include "uOpenFromOutside.h"
#include "uOptionsFrame.h"
#include "appman/uOrvAppliMan.h"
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

void Tmainform::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (m_shown)
        return;
    m_shown = true;
    // Runs before the preferences load (the preferences component calls it first).
    ApplyBlockClass();
    Bframe->OnSelect = [this](int position) { SelectAndPlay(position); };
    for (const THelpPage& page : HelpPages({am, box, navman, al, m_base, vidman, audman}))
        am->AddHelpPage(page.Name, page.Component);
    box->SetTableName(QStringLiteral("VideoFichiers"));
    LayoutWindow();
    SetMessageText(QString());
    RefreshCounts();
    vidman->ShowVideo();
    // The command line runs once, after the preferences are loaded.
    QMetaObject::invokeMethod(sw, &TOrvSwitch::Activate, Qt::QueuedConnection);
}

bool Tmainform::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::Show && !m_shown)
        SetAsideCorruptIni(gp->IniFileName());
    if (watched == this && event->type() == QEvent::Paint && !m_painted) {
        m_painted = true;
        QTimer::singleShot(0, this, &Tmainform::AfterFirstPaint);
    }
    if (event->type() == QEvent::Move && (watched == this || watched == vidman->PreviewForm()))
        WindowMoved();
    return QWidget::eventFilter(watched, event);
}

void Tmainform::closeEvent(QCloseEvent* e)
{
    // The preferences component runs this before it saves. Every question comes
    // first: one left without an answer keeps the program as it was, playing and
    // listing. A modified script is saved or given up before anything else.
    if (!am->CloseQuery() || !am->CloseSidePages() || !gp->ChooseModeAtClose()) {
        e->ignore();
        return;
    }
    // The full-screen plate and the separate window go without a word: their actions
    // keep their state for the save, and no window is left to keep the program on.
    vidman->Plate()->hide();
    vidman->PreviewForm()->hide();
    box->Stop();
    box->WaitForIdle(5000);
    // No build may run while the chain is let go.
    m_build->SetPath(QString());
    m_build->WaitIdle(10000, [this] { PumpBuild(); });
    CancelFinish();
    navman->Stop();
    navman->ResetPlaybackGraph(*m_chain);
    if (al->baUsePrivateFilters->Value())
        ChooseFilterSet(false);
    CleanupPrivateFilters();
    e->accept();
}

void Tmainform::resizeEvent(QResizeEvent* e)
{
    QWidget::resizeEvent(e);
    LayoutWindow();
}

void Tmainform::dragEnterEvent(QDragEnterEvent* e)
{
    if (e->mimeData()->hasUrls())
        e->acceptProposedAction();
}

void Tmainform::dropEvent(QDropEvent* e)
{
    // Dropped files and folders are listed like opened ones.
    QStringList paths;
    for (const QUrl& u : e->mimeData()->urls())
        if (u.isLocalFile())
            paths << u.toLocalFile();
    if (paths.isEmpty())
        return;
    e->acceptProposedAction();
    outside->OpenAll(paths);
}
