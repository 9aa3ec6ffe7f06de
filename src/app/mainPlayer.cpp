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
#include "orvpack/uVideoMan.h"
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

namespace {

const QString kCompatKey = QStringLiteral("SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion\\AppCompatFlags\\Layers");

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
    al = new TMainActionList(this);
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

// ---------------------------------------------------------------------------
// Toolbar and options page

void Tmainform::CreateToolbar()
{
    ViewBar = new TOrvBar(this);
    ViewBar->setObjectName(QStringLiteral("ViewBar"));
    ViewBar->setGeometry(0, 0, DesignWidth, 41);
    ViewBar->SetButtonHeight(38);
    ViewBar->SetButtonTop(1);
    ViewBar->SetButtonMargin(2);
    ViewBar->SetButtonSpacing(2);
    ViewBar->SetAutoSeparation(true);
    TCustomImageList* images = SharedImageList(TSharedImages::Orvalis);
    int x = 2;
    auto button = [&](TOrvImgSpeedButton*& b, const char* name, QAction* action, int image) {
        b = new TOrvImgSpeedButton(ViewBar);
        b->setObjectName(QLatin1String(name));
        b->setGeometry(x, 1, 38, 38);
        b->setIconSize(QSize(32, 32));
        b->SetImages(images);
        b->SetAction(action);
        b->SetImageIndex(image);
        b->setToolButtonStyle(Qt::ToolButtonIconOnly);
        b->setAutoRaise(true);
        x += 40;
    };
    button(tbOpenFolder, "tbOpenFolder", box->waOpenFolder, 17);
    button(tbOpenFiles, "tbOpenFiles", box->saOpenFiles, 10);
    button(tbPasteFiles, "tbPasteFiles", box->naPasteFiles, 5);
    button(tbVider, "tbVider", box->naVider, 15);
    button(tbParentFolder, "tbParentFolder", box->iaParentFolder, 7);
    button(tbVignettes, "tbVignettes", al->caVignettes, orvalisglyph::Vignettes);
    auto* sep1 = new TOrvSeparator(ViewBar);
    sep1->setObjectName(QStringLiteral("sep1"));
    sep1->setGeometry(x, 1, 8, 38);
    x += 10;
    button(tbHelp, "tbHelp", am->caHelp, 2);
    button(tbScript, "tbScript", am->caScript, 3);
    // 5. The script page's help and script buttons: the application manager gives them
    // when it makes the page.
    button(tbOptons, "tbOptons", am->caOptions, 0);
    button(tbAbout, "tbAbout", am->caAbout, 1);
    button(tbQuit, "tbQuit", am->naQuit, 4);
    tbQuit->setToolTip(QStringLiteral("Quitter l'application"));
    ViewBar->AlignControls();
}

void Tmainform::CreateOptionsPage()
{
    OptionsFrame = new TOptionsFrame(this);
    TOptionsFrame* o = OptionsFrame;
    o->OnPrefsMode = [this](int index) {
        if (index >= spRegistre && index <= spNone)
            gp->SetMode(TSavePreferences(index));
    };
    o->OnBaseFile = [this](const QString& f) { ChooseCatalogueFile(f); };
    o->OnExifToolFile = [this](const QString& f) { ChooseExifTool(f); };
    o->OnOuvrirFolder = [this](const QString& f) { al->waDossierOuvrir->SetValue(folders::WithSlash(f)); };
    o->OnFavoriFolder = [this](const QString& f) { al->waDossierFavori->SetValue(folders::WithSlash(f)); };
    o->OnPrivateFolder = [this](const QString& f) { al->waPrivateFolder->SetValue(folders::WithSlash(f)); };
    o->OnUsePrivateFilters = [this](bool on) { al->baUsePrivateFilters->SetValue(on); };
    o->OnHWDecoder = [this](int index) { al->iaHWDecoder->SetValue(index); };
    o->OnCuvidDxva = [this](bool on) { al->baEnableCuvidDxva->SetValue(on); };
    o->OnExtensions = [this](const QString& text) {
        const QStringList list = TMainActionList::ParseExtensions(text);
        if (list.isEmpty()) {
            ShowError(QStringLiteral("Extensions"),
                      QStringLiteral("Indiquez au moins une extension, par exemple .mp4"));
            OptionsFrame->ShowExtensions(al->waExtensions->Value());
            return;
        }
        al->waExtensions->SetValue(list.join(QLatin1Char(';')));
    };
    // What the actions hold now; their changes show as they come.
    o->ShowPrefsMode(int(gp->Mode()));
    if (m_base)
        o->ShowFile(o->feBase, m_base->al->waFichierBase->Value());
    o->ShowFile(o->feExifTool, al->waFichierExifTool->Value());
    o->ShowFolder(o->deOuvrir, al->waDossierOuvrir->Value());
    o->ShowFolder(o->deFavori, al->waDossierFavori->Value());
    o->ShowFolder(o->dePrivate, al->waPrivateFolder->Value());
    o->ShowUsePrivateFilters(al->baUsePrivateFilters->Value());
    o->ShowHWDecoder(al->iaHWDecoder->Value());
    o->ShowCuvidDxva(al->baEnableCuvidDxva->Value());
    o->ShowExtensions(m_extensions.join(QLatin1Char(';')));
}

TOptionsFrame* Tmainform::Options()
{
    am->MadeOptionsFrame();
    return OptionsFrame;
}

bool Tmainform::ChooseCatalogueFile(const QString& file)
{
    QString why;
    if (!TBaseCommon::CanOpen(file, why)) {
        ShowError(QStringLiteral("Base de données"),
                  QStringLiteral("Impossible d'utiliser « %1 » comme base de données : %2.\n"
                                 "La base de données actuelle reste ouverte.")
                      .arg(file, why));
        if (m_base && OptionsFrame)
            OptionsFrame->ShowFile(OptionsFrame->feBase, m_base->al->waFichierBase->Value());
        return false;
    }
    if (m_base)
        m_base->al->waFichierBase->SetValue(file);
    return true;
}

bool Tmainform::ChooseExifTool(const QString& file)
{
    const QFileInfo info(file);
    if (!file.isEmpty() && !(info.isFile() && info.isExecutable())) {
        ShowError(QStringLiteral("Exiftool"),
                  QStringLiteral("« %1 » n'est pas un programme : ce fichier ne peut pas servir d'Exiftool.")
                      .arg(file));
        if (OptionsFrame)
            OptionsFrame->ShowFile(OptionsFrame->feExifTool, al->waFichierExifTool->Value());
        return false;
    }
    al->waFichierExifTool->SetValue(file);
    return true;
}

void Tmainform::DressExitDialog(TSavePrefsForm* dlg)
{
    // The exit dialog shows its text through the markup control, with pictures on its
    // three buttons.
    SavePrefsMarkup = new TLinkEdit(dlg);
    SavePrefsMarkup->setObjectName(QStringLiteral("leTexte"));
    SavePrefsMarkup->setGeometry(dlg->Texte->geometry());
    dlg->Texte->hide();
    SavePrefsMarkup->setFrameShape(QFrame::NoFrame);
    SavePrefsMarkup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = SavePrefsMarkup->palette();
    pal.setColor(QPalette::Base, ToQColor(clBtnFace));
    SavePrefsMarkup->setPalette(pal);
    TFont font;
    font.Name = QStringLiteral("Arial");
    font.Size = 15;  // 20 pixels
    font.Color = clBlack;
    SavePrefsMarkup->SetFont(font);
    SavePrefsMarkup->SetRichText(TSavePrefsForm::MarkupText);
    TCustomImageList* images = SharedImageList(TSharedImages::Orvalis);
    const std::pair<QPushButton*, int> pictures[] = {{dlg->NormalBtn, 9}, {dlg->PortableBtn, 6}, {dlg->AucunBtn, 11}};
    for (const auto& [button, image] : pictures) {
        if (images)
            button->setIcon(images->Icon(image));
        button->setIconSize(QSize(32, 32));
    }
}

// ---------------------------------------------------------------------------
// Actions of `al`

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
    const TFilterSet set = ChooseFilterSet(on);
    m_chain->Source = set.Source;
    m_chain->VideoDecoder = set.VideoDecoder;
    m_chain->AudioDecoder = set.AudioDecoder;
}

void Tmainform::SetVideoRight(bool right)
{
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
    DataFrame->SetFullExif(full);
}

void Tmainform::ApplyDossierOuvrir(const QString& folder)
{
    if (OptionsFrame)
        OptionsFrame->ShowFolder(OptionsFrame->deOuvrir, folder);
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
    QStringList list = TMainActionList::ParseExtensions(text);
    if (list.isEmpty())
        list = TMainActionList::ParseExtensions(TMainActionList::DefaultExtensions());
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
    return m_extensions.contains(lowerExt.toLower());
}

// ---------------------------------------------------------------------------
// Preferences

void Tmainform::LoadPrefs(TOrvalisPreferences* p)
{
    // Without storage the key does not open, yet every action still gets its default.
    const bool opened = p->OpenKey(objectName());
    if (m_base)
        m_base->al->LoadFromPrefs(p);
    am->LoadFromPrefs(p);
    al->LoadFromPrefs(p);
    vidman->LoadDecoderPreferences(p);
    audman->LoadDecoderPreferences(p);
    navman->LoadFromPrefs(p);
    if (opened)
        p->CloseKey();
}

void Tmainform::SavePrefs(TOrvalisPreferences* p)
{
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

// ---------------------------------------------------------------------------
// Status bar and layout

QString Tmainform::CountsText() const { return StatusBar->PanelText(m_countsPanel); }
QString Tmainform::MessageText() const { return StatusBar->PanelText(m_messagePanel); }
void Tmainform::SetCountsText(const QString& text) { StatusBar->SetPanelText(m_countsPanel, text); }
void Tmainform::SetMessageText(const QString& text) { StatusBar->SetPanelText(m_messagePanel, text); }

void Tmainform::SetStatusMode(TStatusMode mode)
{
    m_statusMode = mode;
    StatusBar->update();
}

void Tmainform::RefreshCounts(int listCount)
{
    const int n = listCount >= 0 ? listCount : box->Connection() ? box->Count() : 0;
    SetCountsText(BlocsCountsText(Bframe->Selection().Count(), n));
}

int Tmainform::ViewedCount() const
{
    // The view counts the file box's own list, with the same condition.
    return box->Connection() ? Bframe->Total() : 0;
}

void Tmainform::DrawPanel(QPainter& p, int index, const QRect& r)
{
    QColor back = ToQColor(clBtnFace), fore = ToQColor(clBlack);
    QFont f = StatusBar->font();
    f.setBold(false);
    if (index == m_messagePanel) {
        if (m_statusMode == smPlaying)
            fore = ToQColor(clNavy);
        else if (m_statusMode == smBusy)
            back = ToQColor(clMoneyGreen);
    } else {
        f.setItalic(true);
    }
    p.fillRect(r, back);
    p.setFont(f);
    p.setPen(fore);
    p.drawText(r, Qt::AlignCenter | Qt::TextSingleLine, StatusBar->PanelText(index));
}

void Tmainform::LayoutWindow()
{
    const int w = width(), h = height();
    ViewBar->setGeometry(0, 0, w, 41);
    StatusBar->setGeometry(0, h - StatusBar->height(), w, StatusBar->height());
    const int top = ViewBar->height() + 2;
    const int dataW = DataFrame->width();
    const int navH = NavBar->height();

    // Each panel's text follows its role when the sides swap.
    const int counts = m_videoRight ? 0 : 1;
    if (counts != m_countsPanel) {
        const QString c = CountsText(), m = MessageText();
        m_countsPanel = counts;
        m_messagePanel = 1 - counts;
        SetCountsText(c);
        SetMessageText(m);
    }
    int videoX, videoW, sideX;
    if (m_videoRight) {
        sideX = 2;
        videoX = dataW + 4;
        videoW = w - 2 - videoX;
        StatusBar->SetPanelWidth(0, 320);
    } else {
        sideX = w - dataW - 2;
        videoX = 2;
        videoW = w - 6 - dataW;
        StatusBar->SetPanelWidth(0, w - 324);
    }
    DataFrame->move(sideX, top);
    const int bTop = top + DataFrame->height();
    Bframe->setGeometry(sideX, bTop, Bframe->width(), std::max(0, h - bTop - StatusBar->height() - 2));
    VideoFrame->setGeometry(videoX, top, std::max(0, videoW), std::max(0, h - top - StatusBar->height() - navH));
    NavBar->move(videoX + (videoW - NavBar->width()) / 2, VideoFrame->geometry().bottom() + 1);
    GaugeVolume->move(NavBar->x() - 60, NavBar->y() + 48);
    am->SetPagesArea(QRect(0, ViewBar->height(), w, std::max(0, h - ViewBar->height() - StatusBar->height())));
    StatusBar->update();
}

// ---------------------------------------------------------------------------
// Show, close, drop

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

// ---------------------------------------------------------------------------
// Opening from outside and the selection

void Tmainform::OpenPath(const QString& path)
{
    al->waOuvrir->SetValue(path);
}

void Tmainform::SelectRecord(int position)
{
    Bframe->SelectPosition(position);
}

int Tmainform::SelectedPosition() const
{
    return Bframe->Selection().Count() > 0 ? Bframe->Current() : -1;
}

const TBaseSRFichier* Tmainform::SelectedRecord() const
{
    const int position = SelectedPosition();
    if (position < 0) {
        m_selectedRecord.reset();
        return nullptr;
    }
    // Read again when the selection moved, or the list changed under it.
    const TintegerList& selection = Bframe->Selection();
    bool current = m_selectedRecord && m_selectedRecordAt == position;
    if (current) {
        current = false;
        for (int i = 0; i < selection.Count() && !current; ++i)
            current = selection[i] == m_selectedRecord->Numero;
    }
    if (!current) {
        m_selectedRecord = box->RecordAt(position);
        m_selectedRecordAt = position;
    }
    return m_selectedRecord.get();
}

bool Tmainform::SelectNeighbour(int delta)
{
    const int selected = SelectedPosition();
    const int target = selected + delta;
    if (selected < 0 || target < 0 || target >= box->Count())
        return false;
    SelectRecord(target);
    return true;
}

// ---------------------------------------------------------------------------
// Compatibility-layer value

void Tmainform::AfterFirstPaint()
{
    WriteCompatibilityValue();
    // The program's icon is the application's (set by main); a window made without it
    // gets its own here, the icon engine's plugin being loaded off the start-up path.
    if (QGuiApplication::windowIcon().isNull())
        setWindowIcon(QIcon(QStringLiteral(":/app/cinelune.svg")));
    if (OnFirstPainted)
        OnFirstPainted();
}

void Tmainform::WriteCompatibilityValue()
{
    THive hive;
    const THiveKey key = hive.CreateKey(kCompatKey);
    if (key.IsValid())
        hive.SetString(key, QCoreApplication::applicationFilePath(), QStringLiteral("~ GDIDPISCALING DPIUNAWARE"));
}

void Tmainform::RemoveCompatibilityValue()
{
    THive hive;
    const THiveKey key = hive.OpenKey(kCompatKey);
    if (key.IsValid())
        hive.DeleteValue(key, QCoreApplication::applicationFilePath());
}
