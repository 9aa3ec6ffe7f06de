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
#include "catalogue/uThumbnailMaker.h"
#include "orvpack/uFramePreview.h"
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

namespace {

// The markup control as the video manager's no-video text.
TStatusTextBinding LinkEditStatusText()
{
    TStatusTextBinding b;
    b.Create = [] {
        auto* e = new TLinkEdit;
        e->setFrameShape(QFrame::NoFrame);
        e->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        e->viewport()->setAutoFillBackground(false);
        e->setAttribute(Qt::WA_TranslucentBackground);
        return e;
    };
    b.SetMarkup = [](QWidget* control, const QString& markup) {
        if (auto* e = qobject_cast<TLinkEdit*>(control))
            e->SetRichText(markup);
    };
    return b;
}

} // namespace

Tmainform::Tmainform(QWidget* parent) : QWidget(parent)
{
    Q_INIT_RESOURCE(app);
    // The shared glyph lists live at least as long as the window.
    TdmOrvalisImages::AcquireImages();
    TdmOrvPackImages::AcquireImages();
    if (!SharedImageList(TSharedImages::Orvalis))
        SetSharedImageList(TSharedImages::Orvalis, TdmOrvalisImages::AcquireImages()->ilOrvalis), m_ownsImages = true;
    if (!SharedImageList(TSharedImages::OrvPack))
        SetSharedImageList(TSharedImages::OrvPack, TdmOrvPackImages::AcquireImages()->ilOrvPack), m_ownsOrvPackImages = true;
    setObjectName(QStringLiteral("mainform"));
    setProperty(kOrvFormProperty, true);
    setAttribute(Qt::WA_DeleteOnClose, false);
    resize(DesignWidth, DesignHeight);
    QFont f(QStringLiteral("Arial"));
    f.setPixelSize(15);
    setFont(f);
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, ToQColor(clAppWorkSpace));
    setPalette(pal);
    ShowError = [this](const QString& title, const QString& text) {
        // Paths in the text show as they stand, never as rich text.
        QMessageBox box(QMessageBox::Warning, title, text, QMessageBox::Ok, this);
        box.setTextFormat(Qt::PlainText);
        box.exec();
    };

    // Non-visual components.
    am = new TOrvAppliMan(this);
    am->CreateDesignActions();
    am->Loaded();  // the running program: run-time hints replace the placeholders
    navman = new TTimerNavman(this);
    navman->setObjectName(QStringLiteral("navman"));
    navman->CreateDesignActions();
    vidman = new TVideoMan(this, LinkEditStatusText());
    vidman->setObjectName(QStringLiteral("vidman"));
    vidman->CreateDesignActions();
    audman = new TAudioMan(this);
    audman->setObjectName(QStringLiteral("audman"));
    audman->CreateDesignActions();
    box = new TOrvFileBox(this);
    box->setObjectName(QStringLiteral("box"));
    box->CreateDesignActions();
    al = new TMainActionList(this, this);
    al->SetImages(SharedImageList(TSharedImages::Orvalis));

    // 1. The compatibility-layer value (kept for the old store's sake; no effect here).
    // Its committed hive write waits until the window is first painted, off the
    // start-up path, with the window's icon (AfterFirstPaint).

    // 2. Preferences.
    gp = new TOrvalisPreferences(this);
    gp->titre = QStringLiteral("Cinelune");
    gp->version = VersionText() + QStringLiteral(" de ") + TMakerInfo::Name();
    setWindowTitle(VersionText());
    gp->OnLoadPrefs = [this](TOrvalisPreferences* p) { LoadPrefs(p); };
    gp->OnSavePrefs = [this](TOrvalisPreferences* p) { SavePrefs(p); };
    gp->OnChangeMode = [this](TSavePreferences mode) {
        if (OptionsFrame)
            OptionsFrame->ShowPrefsMode(int(mode));
    };
    // The exit dialog is made, and dressed, when it is first needed.
    gp->OnDialogMade = [this](TSavePrefsForm* dialog) { DressExitDialog(dialog); };
    // Filters run last-installed first: this one sees the first show before the
    // preferences read their file.
    installEventFilter(this);

    // 3-4. The one script host and the one switch component.
    sw = am->OrvSwitch();
    sw->MainWindow = this;
    for (TCustomOrvActionList* list : std::initializer_list<TCustomOrvActionList*>{al, vidman, audman, navman, box, am})
        list->SetPascalScript(am->PascalScript());
    // The script page's action list and document manager get it when the page is made.
    for (TCustomOrvActionList* list : std::initializer_list<TCustomOrvActionList*>{al, vidman, audman, navman, box})
        list->SetSwitch(sw);

    // 6. The listed records are video files.
    box->SetItemClass([] { return std::unique_ptr<TBaseSRFichier>(std::make_unique<TVideoFichier>()); });

    // 7. The run log.
    QDir().mkpath(QFileInfo(RunLogFile()).absolutePath());
    m_log.Start(RunLogFile());

    // Controls.
    CreateToolbar();
    DataFrame = new TDataVue(this);
    DataFrame->setObjectName(QStringLiteral("DataFrame"));
    DataFrame->OnExifPanelClick = [this] { al->caShowFullExif->Toggle(); };
    Bframe = new TBlocsFrame(this);
    Bframe->setObjectName(QStringLiteral("Bframe"));
    Bframe->resize(320, 200);
    VideoFrame = new TVideoFrame(this);
    NavBar = new TNavBar(this);
    CreateTrackPreview();
    NavBar->setObjectName(QStringLiteral("NavBar"));
    NavBar->hide();
    GaugeVolume = new TGaugeVolume(this);
    GaugeVolume->setObjectName(QStringLiteral("GaugeVolume"));
    GaugeVolume->hide();
    StatusBar = new TMainStatusBar(this);
    StatusBar->OnDrawPanel = [this](QPainter& p, int i, const QRect& r) { DrawPanel(p, i, r); };
    Dummy = new TSRFichierBloc(this);
    Dummy->setObjectName(QStringLiteral("Dummy"));
    Dummy->resize(300, 20);
    Dummy->hide();
    // 8, 9, 12. The media managers bound to their controls, the build thread, the observers.
    CreatePlayback();
    // 8. The pop-up menu, on this window and on the full-screen plate and the separate
    // window.
    PopupMenu = new TMainPopupMenu(this);
    PopupMenu->Fill(navman, vidman, audman, am);
    PopupMenu->AttachTo(this);
    PopupMenu->AttachTo(vidman->Plate());
    PopupMenu->AttachTo(vidman->PreviewForm());
    // The options page is made when it is first shown, showing the values of then.
    am->OptionsFrameMaker = [this] {
        CreateOptionsPage();
        return OptionsFrame;
    };
    // The about page is made when it is first shown.
    am->AboutFrameMaker = [this] {
        AboutFrame = new TAboutFrame(this);
        return AboutFrame;
    };
    am->SetOptionsCloseVisible(true);

    // Every action's key works anywhere in the window, and in the full-screen plate and
    // the separate window, which show this window's picture. One QAction serves all
    // three, so a key never runs twice; each of the two keeps its own closing keys.
    ShareKeys(this, {});
    ShareKeys(vidman->Plate(), Tplaque::OwnKeys());
    ShareKeys(vidman->PreviewForm(), TPreviewForm::OwnKeys());

    // 10. The about page sets the smallest size.
    setMinimumSize(TAboutFrame::DesignWidth,
                   TAboutFrame::DesignHeight + StatusBar->height() + ViewBar->height() + 50);
    // 11. Files may be dropped on the window.
    setAcceptDrops(true);

    // 13. The file box reports here; counts first, message second.
    box->OnOpenTestExtension = [this](const QString& ext) { return AcceptsExtension(ext); };
    box->OnOpenFileFound = [this](TBaseSRFichier*) {
        m_log.Write(QStringLiteral("boxOpenFileFound: avant Bframe.update"));
        Bframe->Refresh();
        ShowListCounts(ViewedCount());
    };
    box->OnListCountChange = [this] {
        m_log.Write(QStringLiteral("boxOpenListCount: avant Bframe.update"));
        Bframe->Refresh();
        ShowListCounts(ViewedCount());
    };
    box->OnOpenFolderFound = [this](const QString& folder) {
        SetMessageText(QStringLiteral("Scan de ") + folder);
        ShowListCounts(ViewedCount());
    };
    box->OnOpenStart = [this] { SetStatusMode(smBusy); };
    box->OnOpenEnd = [this] {
        SetStatusMode(smNormal);
        SetMessageText(QStringLiteral("Prêt"));
        Bframe->Refresh();
        ShowCounts();
    };
    // A key that does nothing says why.
    box->OnStatusText = [this](const QString& text) { SetMessageText(text); };
    am->OnStatusText = [this](const QString& text) { SetMessageText(text); };
    m_countsPanel = 0;
    m_messagePanel = 1;
    m_extensions = TMainActionList::ParseExtensions(TMainActionList::DefaultExtensions());

    // Files from outside: a path without a switch goes to the open action; the
    // desktop's bus reaches the same actions once main() publishes it.
    outside = new TOpenFromOutside(this);
    desktop = new TDesktopPlayer(this);
    sw->DefaultAction = al->waOuvrir;
    LayoutWindow();
}

Tmainform::~Tmainform()
{
    setAcceptDrops(false);
    CancelFinish();
    StopBuildThread();
    // Stopping the build handles pending events: a last build finished may have armed
    // another finish, which must not run on a window without its build thread.
    CancelFinish();
    RemoveCompatibilityValue();
    if (m_base) {
        m_base->OnCatalogueOpened = nullptr;
        m_base->OnCatalogueClosing = nullptr;
    }
    box->SetConnection(nullptr);
    m_log.Stop();
    // The graph lets go of the renderers before their managers go.
    navman->Stop();
    navman->ResetPlaybackGraph(*m_chain);
    // Components and controls holding glyphs go before the lists they use.
    // (A child may take others with it, hence the guarded pointers.)
    QList<QPointer<QObject>> children;
    for (QObject* child : findChildren<QObject*>(Qt::FindDirectChildrenOnly))
        children << child;
    for (const QPointer<QObject>& child : children)
        delete child.data();
    if (m_ownsImages) {
        SetSharedImageList(TSharedImages::Orvalis, nullptr);
        TdmOrvalisImages::ReleaseImages();
    }
    if (m_ownsOrvPackImages) {
        SetSharedImageList(TSharedImages::OrvPack, nullptr);
        TdmOrvPackImages::ReleaseImages();
    }
    TdmOrvPackImages::ReleaseImages();
    TdmOrvalisImages::ReleaseImages();
}

QList<TCustomAbstractAction*> Tmainform::KeyedActions() const
{
    QList<TCustomAbstractAction*> keyed;
    for (TCustomOrvActionList* list : std::initializer_list<TCustomOrvActionList*>{am, al, vidman, audman, navman, box})
        for (QAction* a : list->Actions())
            if (auto* action = qobject_cast<TCustomAbstractAction*>(a); action && !a->shortcuts().isEmpty())
                keyed << action;
    return keyed;
}

void Tmainform::ShareKeys(QWidget* window, const QList<QKeySequence>& ownKeys)
{
    for (TCustomOrvActionList* list : std::initializer_list<TCustomOrvActionList*>{am, al, vidman, audman, navman, box})
        for (QAction* a : list->Actions()) {
            const QList<QKeySequence> keys = a->shortcuts();
            const bool taken =
                std::any_of(keys.begin(), keys.end(), [&](const QKeySequence& k) { return ownKeys.contains(k); });
            if (!taken)
                window->addAction(a);
        }
}

QString Tmainform::RunLogFile()
{
    return folders::WithSlash(folders::Documents()) + QStringLiteral("Cinelune.txt");
}

TBaseCommon* Tmainform::BaseCommon() const
{
    return m_base;
}

void Tmainform::SetBaseCommon(TBaseCommon* base)
{
    m_base = base;
    if (!base)
        return;
    base->al->SetPascalScript(am->PascalScript());
    base->OnCatalogueClosing = [this] { box->SetConnection(nullptr); };
    base->OnCatalogueOpened = [this](sqlite3* db, const QString& path) { CatalogueOpened(db, path); };
}

void Tmainform::CatalogueOpened(sqlite3* db, const QString& path)
{
    if (OptionsFrame)
        OptionsFrame->ShowFile(OptionsFrame->feBase, path);
    box->SetConnection(db);
    box->SetBlocsView(Bframe);
    ShowListCounts(ViewedCount());
    if (outside)
        outside->CatalogueOpened();
}
