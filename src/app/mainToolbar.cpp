// The main window's toolbar, its options page and the dressing of the exit dialog.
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

void Tmainform::CreateToolbar()
{
    ViewBar = new TOrvBar(this);
    ViewBar->setObjectName(QStringLiteral("ViewBar"));
    // The bar is 41 pixels tall. Its buttons are 38 pixels square and sit 1 pixel from the top,
    // which leaves 2 pixels spare below.
    ViewBar->setGeometry(0, 0, DesignWidth, 41);
    ViewBar->SetButtonHeight(38);
    ViewBar->SetButtonTop(1);
    ViewBar->SetButtonMargin(2);
    ViewBar->SetButtonSpacing(2);
    ViewBar->SetAutoSeparation(true);
    TCustomImageList* images = SharedImageList(TSharedImages::Orvalis);
    int x = 2;
    // The lambda takes x by reference and advances it 40 pixels (38 wide plus 2 spacing) after
    // each button. The first six buttons therefore start at 2, 42, 82, 122, 162 and 202, and the
    // order of the calls below is the order on screen.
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
    // The separator starts at x = 242 and is 8 wide. x then advances 10, so the help button starts
    // at 252.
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
    // Only the quit button gets its own tooltip text here, set after its action is attached.
    tbQuit->setToolTip(QStringLiteral("Quitter l'application"));
    // Alignment runs once every button and the separator exist, so the bar's spacing and auto
    // separation settings apply to all of them.
    ViewBar->AlignControls();
}

void Tmainform::CreateOptionsPage()
{
    OptionsFrame = new TOptionsFrame(this);
    TOptionsFrame* o = OptionsFrame;
    // Each callback hands the page's edit to the matching action, or to a Choose method that
    // checks it first. The page never applies a setting itself.
    o->OnPrefsMode = [this](int index) {
        // Only indices from spRegistre to spNone are converted to TSavePreferences. Any other
        // value from the page is dropped.
        if (index >= spRegistre && index <= spNone)
            gp->SetMode(TSavePreferences(index));
    };
    o->OnBaseFile = [this](const QString& f) { ChooseCatalogueFile(f); };
    o->OnExifToolFile = [this](const QString& f) { ChooseExifTool(f); };
    // All three folders are stored with a trailing separator added by WithSlash.
    o->OnOuvrirFolder = [this](const QString& f) { al->waDossierOuvrir->SetValue(folders::WithSlash(f)); };
    o->OnFavoriFolder = [this](const QString& f) { al->waDossierFavori->SetValue(folders::WithSlash(f)); };
    o->OnPrivateFolder = [this](const QString& f) { al->waPrivateFolder->SetValue(folders::WithSlash(f)); };
    o->OnUsePrivateFilters = [this](bool on) { al->baUsePrivateFilters->SetValue(on); };
    o->OnHWDecoder = [this](int index) { al->iaHWDecoder->SetValue(index); };
    o->OnCuvidDxva = [this](bool on) { al->baEnableCuvidDxva->SetValue(on); };
    o->OnExtensions = [this](const QString& text) {
        const QStringList list = TMainActionList::ParseExtensions(text);
        // A text with no usable extension is refused. The page is then reset to the action's
        // current value, so it does not keep showing the rejected text.
        if (list.isEmpty()) {
            ShowError(QStringLiteral("Extensions"),
                      QStringLiteral("Indiquez au moins une extension, par exemple .mp4"));
            OptionsFrame->ShowExtensions(al->waExtensions->Value());
            return;
        }
        // The action stores the parsed list joined with ';', not the text as typed.
        al->waExtensions->SetValue(list.join(QLatin1Char(';')));
    };
    // What the actions hold now; their changes show as they come.
    o->ShowPrefsMode(int(gp->Mode()));
    // Without a base, the base file field is left as the page made it.
    if (m_base)
        o->ShowFile(o->feBase, m_base->al->waFichierBase->Value());
    o->ShowFile(o->feExifTool, al->waFichierExifTool->Value());
    o->ShowFolder(o->deOuvrir, al->waDossierOuvrir->Value());
    o->ShowFolder(o->deFavori, al->waDossierFavori->Value());
    o->ShowFolder(o->dePrivate, al->waPrivateFolder->Value());
    o->ShowUsePrivateFilters(al->baUsePrivateFilters->Value());
    o->ShowHWDecoder(al->iaHWDecoder->Value());
    o->ShowCuvidDxva(al->baEnableCuvidDxva->Value());
    // The page shows the parsed list the window uses, not the action's raw text.
    o->ShowExtensions(m_extensions.join(QLatin1Char(';')));
}

TOptionsFrame* Tmainform::Options()
{
    // The application manager is told through MadeOptionsFrame before the member is returned, so
    // callers get OptionsFrame as it stands after that call.
    am->MadeOptionsFrame();
    return OptionsFrame;
}

bool Tmainform::ChooseCatalogueFile(const QString& file)
{
    QString why;
    // The file is checked before any change. On failure, the error names the file and the reason,
    // the page's field goes back to the current base file, and false is returned.
    if (!TBaseCommon::CanOpen(file, why)) {
        ShowError(QStringLiteral("Base de données"),
                  QStringLiteral("Impossible d'utiliser « %1 » comme base de données : %2.\n"
                                 "La base de données actuelle reste ouverte.")
                      .arg(file, why));
        if (m_base && OptionsFrame)
            OptionsFrame->ShowFile(OptionsFrame->feBase, m_base->al->waFichierBase->Value());
        return false;
    }
    // When there is no base, the file passes the check but is stored nowhere, yet true is still
    // returned.
    if (m_base)
        m_base->al->waFichierBase->SetValue(file);
    return true;
}

bool Tmainform::ChooseExifTool(const QString& file)
{
    const QFileInfo info(file);
    // An empty name is accepted and means the default program (see ApplyExifTool). A non-empty
    // name must be an existing executable file, so a folder or a plain text file is refused.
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
    // The markup control takes the Texte label's place and geometry. The label is hidden rather
    // than deleted, so the dialog still owns it.
    SavePrefsMarkup->setObjectName(QStringLiteral("leTexte"));
    SavePrefsMarkup->setGeometry(dlg->Texte->geometry());
    dlg->Texte->hide();
    SavePrefsMarkup->setFrameShape(QFrame::NoFrame);
    SavePrefsMarkup->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    QPalette pal = SavePrefsMarkup->palette();
    // The base colour is set to clBtnFace so the text area blends with the dialog instead of
    // showing an edit field's background.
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
        // An icon is set only when the shared image list exists, but the 32-pixel icon size is
        // applied to all three buttons either way.
        if (images)
            button->setIcon(images->Icon(image));
        button->setIconSize(QSize(32, 32));
    }
}
