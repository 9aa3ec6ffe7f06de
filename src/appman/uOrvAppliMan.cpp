/*
 * Implements the application manager, which drives the side pages, mail, the home page and the
 * saved settings through a static table of action rows. Each row's hooks receive the manager by
 * reference. The constructor attaches that table, sets the desktop address opener, makes three
 * hidden coloured panels over the owner window, and creates the switch and the script host. The
 * options, custom and about frames are reparented into their panels and centred there, and the
 * event filter re-places panels, frames and the closing link on every resize. The script and help
 * pages are parentless windows made on first access, and their close callbacks uncheck their
 * actions through SetQuietly so that no macro line is recorded.
 */
#include "uOrvAppliMan.h"

#include "actions/uActionTable.h"
#include "actions/uImageList.h"
#include "actions/uOrvActionList.h"
#include "actions/uOrvSwitch.h"
#include "actions/uWindowPlace.h"
#include "controls/uLinkEdit.h"
#include "controls/uOrvControls.h"
#include "platform/uFolders.h"
#include "scripting/uFichierMan.h"
#include "scripting/uOrvScript.h"
#include "scripting/uScriptForm.h"
#include "uAppColors.h"
#include "uAboutFrame.h"
#include "uHelpForm.h"
#include "uSidePageWindow.h"

#include <QDate>
#include <QDesktopServices>
#include <QEvent>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <algorithm>

// ---------------------------------------------------------------------------
// Settings and process-wide texts

QString TMakerInfo::Name() { return QStringLiteral("Orvalis"); }
QString TMakerInfo::ProductName() { return QStringLiteral("Cinelune"); }
QString TMakerInfo::MailAddress() { return QStringLiteral("cinelune@orvalis.fr"); }
QString TMakerInfo::HomePage() { return QStringLiteral("https://www.orvalis.fr/cinelune/"); }
QString TMakerInfo::Documentation() { return QStringLiteral("https://www.orvalis.fr/cinelune/documentation/"); }
QString TMakerInfo::Forum() { return QStringLiteral("https://www.orvalis.fr/forum/"); }

// Built from three integer parts joined by dots, so changing one part changes the version
// everywhere VersionText is used.
QString VersionNumber() { return QString::asprintf("%d.%d.%d", 1, 0, 0); }
QString LanguageCode() { return QStringLiteral("fr"); }
// Joins product name, version and language code with single spaces; used in window titles, the
// about title and mail subjects.
QString VersionText() { return TMakerInfo::ProductName() + QLatin1Char(' ') + VersionNumber() + QLatin1Char(' ') + LanguageCode(); }
// Formats a fixed QDate as two-digit day, two-digit month and four-digit year separated by
// slashes.
QString ReleaseDate() { return QDate(2024, 3, 3).toString(QStringLiteral("dd/MM/yyyy")); }

// Builds a mailto address with each field percent-encoded so that reserved characters cannot break
// the query; an empty body still adds an empty "&body=".
QUrl ComposeMailUrl(const QString& address, const QString& subject, const QString& body)
{
    // The "@" is passed as an exclusion so the address keeps its separator; subject and body are
    // fully encoded, so "A & B" becomes "A%20%26%20B" and cannot start a new query field.
    QByteArray text = "mailto:" + QUrl::toPercentEncoding(address, "@") + "?subject=" +
                      QUrl::toPercentEncoding(subject) + "&body=" + QUrl::toPercentEncoding(body);
    // The text is already encoded, so StrictMode parses it as it stands instead of tolerantly
    // re-encoding it.
    return QUrl::fromEncoded(text, QUrl::StrictMode);
}

// ---------------------------------------------------------------------------
// Actions

const TActionTable<TOrvAppliMan>& TOrvAppliMan::ActionTable()
{
    using M = TOrvAppliMan;
    // A function-local static, built once on first call and shared by every manager; the hooks
    // take the manager as a parameter, which is why one table can serve any instance.
    static const TActionTable<M> table = {
        TActionRow{ORV_ACTION(M, caScript), .ScriptName = "Script", .Caption = "Scripts",
                   .Hint = {"Cliquez pour fermer la page des Scripts", "Cliquez pour ouvrir la page des Scripts"},
                   .ShortCut = "F12", .ImageIndex = 3, .IncludePrefs = false, .ApplyWhenLoad = false,
                   .HookTrueApply = [](M& m) { m.FitOnScreen(m.ScriptForm()); m.ScriptForm()->ShowPage(); },
                   .HookFalseApply = [](M& m) { if (m.m_scriptForm) m.m_scriptForm->HidePage(); }},
        TActionRow{ORV_ACTION(M, caHelp), .ScriptName = "Help", .Caption = "Aide",
                   .Hint = {"Cliquez pour fermer la page des Aides", "Cliquez pour ouvrir la page des Aides"},
                   .ShortCut = "F1", .ImageIndex = 2, .IncludePrefs = false, .ApplyWhenLoad = false,
                   .HookTrueApply = [](M& m) {
                       // Must run before show: FitOnScreen returns at once for a page that is
                       // visible or was ever explicitly shown or hidden.
                       m.FitOnScreen(m.HelpForm());
                       // Show, raise and activate bring an already open parentless window to the
                       // front as well as opening a new one.
                       m.HelpForm()->show();
                       m.HelpForm()->raise();
                       m.HelpForm()->activateWindow();
                   },
                   .HookFalseApply = [](M& m) { if (m.m_helpForm) m.m_helpForm->hide(); }},
        TActionRow{ORV_ACTION(M, caAbout), .ScriptName = "About", .Caption = "A Propos...",
                   .Hint = {"Cliquez pour fermer la page A Propos...", "Cliquez pour ouvrir la page A Propos..."},
                   .ShortCut = "F11", .ImageIndex = 1, .IncludePrefs = false, .ApplyWhenLoad = false,
                   .HookTrueApply = [](M& m) {
                       // Unchecks the two other panel pages without macro lines, so only one panel
                       // page is asked for at a time.
                       SetQuietly(m.caOptions, false);
                       SetQuietly(m.caCustom, false);
                       // The maker is called only while no about frame exists; without a maker the
                       // page stays empty and only the check state changes.
                       if (!m.m_aboutFrame && m.AboutFrameMaker)
                           m.SetAboutFrame(m.AboutFrameMaker());
                       // The texts are rebuilt at each opening, so changes to TitreUses or UrlUses
                       // made after start-up are shown.
                       if (m.m_aboutFrame)
                           m.BuildAboutTexts();
                       m.ShowPage(m.m_aboutFrame, m.m_aboutPanel, true);
                   },
                   .HookFalseApply = [](M& m) { m.ShowPage(m.m_aboutFrame, m.m_aboutPanel, false); }},
        TActionRow{ORV_ACTION(M, caOptions), .ScriptName = "Options", .Caption = "Options",
                   .Hint = {"Cliquez pour fermer la page des Options", "Cliquez pour ouvrir la page des Options"},
                   .ShortCut = "F10", .ImageIndex = 0, .IncludePrefs = false, .ApplyWhenLoad = false,
                   .HookTrueApply = [](M& m) {
                       SetQuietly(m.caAbout, false);
                       SetQuietly(m.caCustom, false);
                       // MadeOptionsFrame calls OptionsFrameMaker only the first time; a null
                       // result makes ShowPage a no-op.
                       m.ShowPage(m.MadeOptionsFrame(), m.m_optionsPanel, true);
                   },
                   .HookFalseApply = [](M& m) { m.ShowPage(m.m_optionsFrame, m.m_optionsPanel, false); }},
        TActionRow{ORV_ACTION(M, caCustom), .ScriptName = "Custom", .Caption = "Custom",
                   .Hint = {"Cliquez pour fermer la page Custom", "Cliquez pour ouvrir la page Custom"},
                   .ShortCut = "Alt+F10", .IncludePrefs = false, .ApplyWhenLoad = false,
                   .HookTrueApply = [](M& m) {
                       // Here the page is shown before the other pages are unchecked, the reverse
                       // of the order in the about and options rows; with no custom frame set,
                       // ShowPage does nothing.
                       m.ShowPage(m.m_customFrame, m.m_customPanel, true);
                       SetQuietly(m.caAbout, false);
                       SetQuietly(m.caOptions, false);
                   },
                   .HookFalseApply = [](M& m) { m.ShowPage(m.m_customFrame, m.m_customPanel, false); }},
        TActionRow{ORV_ACTION(M, naQuit), .ScriptName = "Quit", .Caption = "Quitter", .Hint = "###",
                   .RunHint = "Quitter Cinelune", .ShortCut = "Alt+F4", .ImageIndex = 4, .IncludePrefs = true,
                   .HookApply = [](M& m) { if (m.m_winControl) m.m_winControl->close(); }},
        TActionRow{ORV_ACTION(M, naEMail), .ScriptName = "EMail", .Caption = "E-mail", .Hint = "###",
                   .RunHint = "Envoyer un e-mail à Orvalis", .ShortCut = "Alt+F5", .IncludePrefs = true,
                   .HookApply = [](M& m) { m.ComposeMail(QStringLiteral("A propos de %1").arg(VersionText())); }},
        TActionRow{ORV_ACTION(M, naHomePage), .ScriptName = "HomePage", .Caption = "Home", .Hint = "###",
                   .RunHint = "Ouvrir la Page d'Accueil de Cinelune", .ShortCut = "Alt+F6", .IncludePrefs = true,
                   .HookApply = [](M& m) { m.OpenHomePage(); }},
        TActionRow{ORV_ACTION(M, raFormSave), .ScriptName = "FormSave", .Caption = "FormSave", .IncludePrefs = true,
                   .ApplyWhenLoad = true,
                   .HookApply = [](M& m, const TRect& r) {
                       // The window's place (its frame's corner) and the size of its inside.
                       if (m.m_winControl && r.Right > r.Left && r.Bottom > r.Top)
                           PlaceWindow(m.m_winControl, r);
                   },
                   .HookDefault = [](M& m, TRect& r) { r = m.DefaultFormRect(); return true; },
                   .HookBeforeSave = [](M& m, TRect& r) {
                       // With no window the rectangle is left as it came in, and true is still
                       // returned, so saving goes on.
                       if (m.m_winControl)
                           r = WindowPlace(m.m_winControl);
                       return true;
                   }},
        TActionRow{ORV_ACTION(M, waScriptFolder), .ScriptName = "ScriptFolder", .Caption = "ScriptFolder",
                   .IncludePrefs = true, .ApplyWhenLoad = true,
                   .HookApply = [](M& m, const QString& v) {
                       // Kept in the manager as well, so a script page made later starts with the
                       // loaded folder.
                       m.m_scriptFolder = v;
                       if (m.m_scriptForm)
                           m.m_scriptForm->ScriptFolder = v;
                   },
                   .HookDefault = [](M&, QString& v) { v = folders::Documents(); return true; },
                   .HookBeforeSave = [](M& m, QString& v) {
                       // The page's folder wins when the page exists, because it may have been
                       // changed there since loading.
                       v = m.m_scriptForm ? m.m_scriptForm->ScriptFolder : m.m_scriptFolder;
                       return true;
                   }},
        TActionRow{ORV_ACTION(M, baConserverScript), .ScriptName = "ConserverScript", .Caption = "ConserverScript",
                   .IncludePrefs = true, .ApplyWhenLoad = true, .DefaultValue = false,
                   .HookApply = [](M& m, const bool& v) {
                       // Same pattern as the folder: kept for a later page and pushed into an
                       // existing one.
                       m.m_conserverScript = v;
                       if (m.m_scriptForm)
                           m.m_scriptForm->ConserverScript = v;
                   }},
    };
    return table;
}

// ---------------------------------------------------------------------------

namespace {

// Makes a hidden, named panel painted in one colour; without setAutoFillBackground the palette's
// Window colour would not be painted.
QFrame* MakePanel(QWidget* parent, const char* name, TColor colour)
{
    auto* p = new QFrame(parent);
    p->setObjectName(QLatin1String(name));
    p->setAutoFillBackground(true);
    QPalette pal = p->palette();
    pal.setColor(QPalette::Window, ToQColor(colour));
    p->setPalette(pal);
    p->hide();
    return p;
}

} // namespace

// The order matters: the panels must exist before SetWinControl reparents, hides and places them.
TOrvAppliMan::TOrvAppliMan(QWidget* owner) : TOrvActionComponent(owner)
{
    setObjectName(QStringLiteral("am"));
    // Attaching the table comes first, so the action members are ready for the page hooks and for
    // ScriptForm's buttons.
    ActionTable().AttachTo(*this);
    // Replaceable opener; ComposeMail and OpenHomePage read its boolean result to decide whether
    // to report a failure.
    UrlOpener = [](const QUrl& url) { return QDesktopServices::openUrl(url); };

    m_optionsPanel = MakePanel(owner, "OptionsPanel", clSilver);
    m_customPanel = MakePanel(owner, "CustomPanel", clSilver);
    m_aboutPanel = MakePanel(owner, "AboutPanel", clAppWorkSpace);
    // The manager watches each panel's resizes to keep the frame inside it centred.
    for (QFrame* p : {m_optionsPanel, m_customPanel, m_aboutPanel})
        p->installEventFilter(this);
    SetWinControl(owner);

    // Both are QObject children of the manager, so Qt deletes them together with it.
    m_switch = new TOrvSwitch(this);
    m_host = new TOrvScript(this);

    SetImages(SharedImageList(TSharedImages::Orvalis));
}

TScriptForm* TOrvAppliMan::ScriptForm()
{
    // Made at its first use, like the help page: its editors are the heaviest part of
    // a start that shows neither.
    if (!m_scriptForm) {
        // Parentless and owned by the unique_ptr, so it opens as its own top-level window.
        m_scriptForm = std::make_unique<TScriptForm>();
        m_scriptForm->SetPascalScript(m_host);
        m_scriptForm->setWindowTitle(QStringLiteral("Script pour ") + VersionText());
        // Keeps caScript in step when the page is closed by its close box, without recording a
        // macro line.
        m_scriptForm->OnClose = [this] { if (caScript) SetQuietly(caScript, false); };
        // Hands over the values loaded before the page existed.
        m_scriptForm->ScriptFolder = m_scriptFolder;
        m_scriptForm->ConserverScript = m_conserverScript;
        // The page's own help and script buttons.
        m_scriptForm->HelpBtn->SetAction(caHelp);
        m_scriptForm->ScriptPageBtn->SetAction(caScript);
    }
    return m_scriptForm.get();
}

bool TOrvAppliMan::CloseQuery()
{
    // With no page, or no unsaved script text, the program may close without asking.
    if (!m_scriptForm || !m_scriptForm->ficman_script->Modified())
        return true;
    // The question is about a text the user can see.
    SetQuietly(caScript, true);
    // The page's own query saves or drops the text and returns false on cancel.
    return m_scriptForm->CloseQuery();
}

// Defined here, where THelpForm and TScriptForm are complete types, as their unique_ptr members
// require.
TOrvAppliMan::~TOrvAppliMan() = default;

// WA_WState_ExplicitShowHide stays set after any explicit show or hide, so a page that was closed
// reopens where it was left.
void TOrvAppliMan::FitOnScreen(QWidget* page) const
{
    // A page shown for the first time opens whole, centred on the main window's
    // screen; later it opens where it was left.
    if (page->isVisible() || page->testAttribute(Qt::WA_WState_ExplicitShowHide))
        return;
    // Falls back to the primary screen when there is no main window or it has no screen; with
    // neither, the page is left where it is.
    QScreen* screen = m_winControl && m_winControl->screen() ? m_winControl->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    // The main window's frame margins stand in for the page's own frame size, which the page does
    // not know before its first show.
    const QMargins frame = m_winControl ? FrameMargins(m_winControl->window()) : QMargins();
    const QRect area = screen->availableGeometry();
    const QSize size = page->size();
    // Example: area left 0 and width 1920, page 800 wide, margins 8 and 8 gives (1920 - 800 - 16)
    // / 2 = 552.
    const int left = area.left() + (area.width() - size.width() - frame.left() - frame.right()) / 2;
    const int top = area.top() + (area.height() - size.height() - frame.top() - frame.bottom()) / 2;
    PlaceWindow(page, WholeOnScreen(TRect{left, top, left + size.width(), top + size.height()}, screen, frame));
}

// The script page is asked first; if its close is refused, false is returned and the help page is
// left open.
bool TOrvAppliMan::CloseSidePages()
{
    // Parentless windows: left open, they would keep the program running.
    for (QWidget* page : std::initializer_list<QWidget*>{m_scriptForm.get(), m_helpForm.get()})
        if (page && page->isVisible() && !page->close())
            return false;
    return true;
}

THelpForm* TOrvAppliMan::HelpForm()
{
    if (!m_helpForm) {
        m_helpForm = std::make_unique<THelpForm>();
        m_helpForm->OnClose = [this] { if (caHelp) SetQuietly(caHelp, false); };
        // std::exchange empties the waiting list while iterating over its old contents; a QPointer
        // whose component was deleted in the meantime reads as null and is skipped.
        for (const auto& [name, component] : std::exchange(m_helpPages, {}))
            if (component)
                m_helpForm->AddPage(name, component);
    }
    return m_helpForm.get();
}

void TOrvAppliMan::AddHelpPage(const QString& name, TCustomOrvActionList* component)
{
    // Once the help page exists, pages go into it directly, so the waiting list is only used
    // before its first use.
    if (m_helpForm)
        m_helpForm->AddPage(name, component);
    else
        m_helpPages.append({name, component});
}

void TOrvAppliMan::WireActions()
{
    // Base wiring first, then the switch is set on the manager.
    TOrvActionComponent::WireActions();
    SetSwitch(m_switch);
}

// Sets a check state while MacroNesting is true, then restores the previous value, so nested calls
// leave an outer nesting in force; a null action is ignored.
void TOrvAppliMan::SetQuietly(TCheckAction* a, bool checked)
{
    if (!a)
        return;
    // A page closed by another page's action records no macro line of its own.
    const bool nesting = MacroNesting;
    MacroNesting = true;
    a->SetChecked(checked);
    MacroNesting = nesting;
}

void TOrvAppliMan::SetWinControl(QWidget* w)
{
    // Stops watching the old window, so its resizes no longer move the panels.
    if (m_winControl)
        m_winControl->removeEventFilter(this);
    m_winControl = w;
    if (w) {
        w->installEventFilter(this);
        // The panels move to the new window and are hidden, so a page that was showing closes on
        // the switch.
        for (QFrame* p : {m_optionsPanel, m_customPanel, m_aboutPanel})
            p->setParent(w), p->hide();
    }
    // Does nothing when the window is null, because PlacePanels needs a window to measure.
    PlacePanels();
}

QWidget* TOrvAppliMan::MadeOptionsFrame()
{
    if (!m_optionsFrame && OptionsFrameMaker)
        SetOptionsFrame(OptionsFrameMaker());
    return m_optionsFrame;
}

// Sets only the stored pointer when the frame is null; otherwise reparents it into the options
// panel, hidden until the page opens.
void TOrvAppliMan::SetOptionsFrame(QWidget* frame)
{
    m_optionsFrame = frame;
    if (!frame)
        return;
    frame->setParent(m_optionsPanel);
    frame->hide();
    // The closing link belongs to the frame.
    m_optionsClose = new TLinkEdit(frame);
    m_optionsClose->setObjectName(QStringLiteral("leOptionsClose"));
    m_optionsClose->setFrameShape(QFrame::NoFrame);
    m_optionsClose->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_optionsClose->setAutoFillBackground(false);
    m_optionsClose->viewport()->setAutoFillBackground(false);
    // This fixed 180 by 40 size is what PlaceOptionsClose measures when putting the link in the
    // corner.
    m_optionsClose->resize(180, 40);
    TFont f;
    f.Name = QStringLiteral("Arial");
    f.Size = 8;
    f.Color = clMaroon;
    f.Bold = f.Italic = true;
    m_optionsClose->SetFont(f);
    m_optionsClose->SetLinkColor(clNavy);
    m_optionsClose->UseInternalCursor = true;
    // F10 is caOptions' shortcut, and "closeOptions" is the link name CustomLinkHint and
    // CustomLinkClick test for.
    m_optionsClose->SetRichText(QStringLiteral("Tapez %1 pour quitter cette page ou <link %2>cliquez ici</link>.")
                                    .arg(QStringLiteral("F10"), QStringLiteral("closeOptions")));
    m_optionsClose->OnCustomLinkHint = [](const QString& link, QString& hint) { hint = CustomLinkHint(link); };
    m_optionsClose->OnCustomLinkClick = [this](const QString& link) { CustomLinkClick(link); };
    // Applies a visibility chosen with SetOptionsCloseVisible before the frame existed.
    m_optionsClose->setVisible(m_optionsCloseVisible);
    // Watching the frame lets a frame resize move the link back into the corner.
    frame->installEventFilter(this);
    PlaceOptionsClose();
    CentreFrame(m_optionsPanel, frame);
}

void TOrvAppliMan::SetCustomFrame(QWidget* frame)
{
    m_customFrame = frame;
    if (!frame)
        return;
    frame->setParent(m_customPanel);
    frame->hide();
    // Only reparented and centred; the custom frame gets no closing link or handlers.
    CentreFrame(m_customPanel, frame);
}

void TOrvAppliMan::SetAboutFrame(TAboutFrame* frame)
{
    m_aboutFrame = frame;
    if (!frame)
        return;
    frame->setParent(m_aboutPanel);
    frame->hide();
    frame->leClose->UseInternalCursor = true;
    frame->leClose->OnCustomLinkHint = [](const QString& link, QString& hint) { hint = CustomLinkHint(link); };
    // Same closing-link handlers as the options frame; the about page's link is named
    // "closeAbout".
    frame->leClose->OnCustomLinkClick = [this](const QString& link) { CustomLinkClick(link); };
    for (TLinkEdit* e : {frame->leInfos, frame->leAvertissement}) {
        e->OnUrlHint = [](const QString& link, QString& hint) {
            hint = QStringLiteral("Cliquez pour ouvrir la page web ") + link;
        };
        // The opener's result is ignored here, so a failed open shows no status text, unlike
        // ComposeMail.
        e->OnUrlClick = [this](const QString& link) { UrlOpener(QUrl(link)); };
        e->OnMailHint = [](const QString&, QString& hint) {
            hint = QStringLiteral("Cliquez pour envoyer un mail à ") + TMakerInfo::Name();
        };
        // The address inside the mail link is ignored: mail always goes to the maker's address
        // with the version in the subject.
        e->OnMailClick = [this](const QString&) { ComposeMail(QStringLiteral("A propos de ") + VersionText()); };
    }
    CentreFrame(m_aboutPanel, frame);
}

void TOrvAppliMan::SetOptionsCloseVisible(bool visible)
{
    // Stored even without a link, so a frame made later starts with this visibility.
    m_optionsCloseVisible = visible;
    if (m_optionsClose)
        m_optionsClose->setVisible(visible);
}

void TOrvAppliMan::SetPagesArea(const QRect& area)
{
    // An invalid rectangle, such as a default QRect, means the panels fill the whole window.
    m_area = area;
    PlacePanels();
}

void TOrvAppliMan::ShowPage(QWidget* frame, QFrame* panel, bool show)
{
    // A null frame leaves the panel hidden, so only the action's check state changes.
    if (!frame)
        return;  // no contents: the check state alone changes
    if (show) {
        frame->show();
        frame->raise();
        panel->show();
        panel->raise();
        // Centred again at every show, so the frame sits correctly in the panel it is shown in.
        CentreFrame(panel, frame);
    } else {
        frame->hide();
        panel->hide();
    }
}

void TOrvAppliMan::PlacePanels()
{
    if (!m_winControl)
        return;
    // A set area stays fixed, so window resizes leave it alone (see the filter).
    const QRect area = m_area.isValid() ? m_area : m_winControl->rect();
    for (QFrame* p : {m_optionsPanel, m_customPanel, m_aboutPanel})
        p->setGeometry(area);
}

void TOrvAppliMan::PlaceOptionsClose()
{
    if (!m_optionsFrame || !m_optionsClose)
        return;
    // Puts the link 16 pixels in from the frame's bottom-right corner: a 600 by 400 frame with the
    // 180 by 40 link gives (404, 344).
    m_optionsClose->move(m_optionsFrame->width() - 16 - m_optionsClose->width(),
                         m_optionsFrame->height() - 16 - m_optionsClose->height());
    m_optionsClose->raise();
}

// Does nothing if either pointer is null, which covers a page whose frame was never set.
void TOrvAppliMan::CentreFrame(QFrame* panel, QWidget* frame)
{
    if (!panel || !frame)
        return;
    // Integer division truncates toward zero, as the layout wants.
    frame->move((panel->width() - frame->width()) / 2, (panel->height() - frame->height()) / 2);
}

bool TOrvAppliMan::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Resize) {
        // Only with no pages area set do window resizes re-place the panels, since a set area does
        // not follow the window.
        if (watched == m_winControl && !m_area.isValid())
            PlacePanels();
        else if (watched == m_optionsPanel)
            CentreFrame(m_optionsPanel, m_optionsFrame);
        else if (watched == m_customPanel)
            CentreFrame(m_customPanel, m_customFrame);
        else if (watched == m_aboutPanel)
            CentreFrame(m_aboutPanel, m_aboutFrame);
        else if (watched == m_optionsFrame)
            PlaceOptionsClose();
    }
    // Every event is passed on to the base, so the manager never consumes the events it watches.
    return TOrvActionComponent::eventFilter(watched, event);
}

void TOrvAppliMan::ComposeMail(const QString& subject)
{
    // Reports a failure only when the opener returns false and a status handler is set; otherwise
    // the failure is silent.
    if (!UrlOpener(ComposeMailUrl(TMakerInfo::MailAddress(), subject)) && OnStatusText)
        OnStatusText(QStringLiteral("Aucun programme de messagerie pour écrire à ") + TMakerInfo::MailAddress());
}

void TOrvAppliMan::OpenHomePage()
{
    if (!UrlOpener(QUrl(TMakerInfo::HomePage())) && OnStatusText)
        OnStatusText(QStringLiteral("Aucun navigateur pour ouvrir ") + TMakerInfo::HomePage());
}

void TOrvAppliMan::BuildAboutTexts()
{
    if (!m_aboutFrame)
        return;
    const QString product = TMakerInfo::ProductName();
    m_aboutFrame->labTitre->setText(VersionText());
    QString credits;
    if (!TitreUses.isEmpty()) {
        QStringList items;
        // UrlUses.value(i) gives an empty string when UrlUses is shorter, so that title gets an
        // empty link; titles {"A","B"} with urls {"u1","u2"} give "<url u1>A</url>, <url
        // u2>B</url>".
        for (int i = 0; i < TitreUses.size(); ++i)
            items << QStringLiteral("<url %1>%2</url>").arg(UrlUses.value(i), TitreUses.at(i));
        credits = QStringLiteral("Il utilise ") + items.join(QStringLiteral(", ")) + QStringLiteral(".<br><br>");
    }
    // The url, mail, link and font tags are the link editor's own markup, not HTML.
    m_aboutFrame->leInfos->SetRichText(
        QStringLiteral("Le Programme %1 a été écrit par <b>%2</b>").arg(product, TMakerInfo::Name()) +
        QStringLiteral(". ") + credits +
        QStringLiteral("Sa dernière mise à jour a été faite le %1. <br><br>Pour avoir de l'aide sur son utilisation "
                       "ou obtenir des mises à jour, visitez la <url %2>homepage</url> ou parcourez la <url "
                       "%3>documentation</url> de %4. Pour signaler des bugs ou faire des suggestions, intervenez "
                       "sur le <url %5>forum </url>de %6.</Font>")
            .arg(ReleaseDate(), TMakerInfo::HomePage(), TMakerInfo::Documentation(), product, TMakerInfo::Forum(),
                 product));
    m_aboutFrame->leAvertissement->SetRichText(
        QStringLiteral("<B ><Size 16><color Maroon>Avertissement</color></Size></B> <br center><br><Font "
                       "Arial>Cette version de <b><color Maroon>%1</color></b> est fournie sans garantie d'aucune "
                       "sorte, sauf que je peux assurer qu'elle ne contient aucun programme malveillant, ni espion, "
                       "ni publicité, quand elle est directement téléchargée depuis mon site. Elle fonctionne bien "
                       "chez moi, mais je ne peux pas garantir qu'elle fonctionnera correctement sur votre système. "
                       "Essayez la et faites-moi savoir par <mail %2>un e-mail</mail> si vous avez des problèmes, "
                       "c'est le meilleur moyen pour que je la fasse progresser.<br><br>")
            .arg(product, TMakerInfo::MailAddress()));
    // F11 is caAbout's shortcut, and "closeAbout" is matched by CustomLinkClick.
    m_aboutFrame->leClose->SetRichText(QStringLiteral("Tapez %1 pour quitter cette page ou <link %2>cliquez ici</link>.")
                                           .arg(QStringLiteral("F11"), QStringLiteral("closeAbout")));
}

// Without a screen the area is empty, so the rectangle starts at the origin at the window's size.
TRect TOrvAppliMan::DefaultFormRect() const
{
    QScreen* screen = m_winControl && m_winControl->screen() ? m_winControl->screen() : QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect();
    const QSize w = m_winControl ? m_winControl->size() : QSize(0, 0);
    // Centred; a window larger than the screen keeps its title bar and left edge in
    // sight instead.
    const int left = area.left() + std::max(0, (area.width() - w.width()) / 2);
    // Example: area 1920 by 1040 at the origin and a window 2000 by 900 gives left max(0, -40) = 0
    // and top 70.
    const int top = area.top() + std::max(0, (area.height() - w.height()) / 2);
    return TRect{left, top, left + w.width(), top + w.height()};
}

// Both closing links share one hint; any other link gets an empty hint.
QString TOrvAppliMan::CustomLinkHint(const QString& link)
{
    if (link == QLatin1String("closeAbout") || link == QLatin1String("closeOptions"))
        return QStringLiteral("Cliquez pour fermer cette page\net retourner à l'application");
    return {};
}

void TOrvAppliMan::CustomLinkClick(const QString& link)
{
    // Unchecks through SetChecked directly rather than SetQuietly, so MacroNesting is left as it
    // is; unknown links, or a null action, do nothing.
    if (link == QLatin1String("closeAbout") && caAbout)
        caAbout->SetChecked(false);
    else if (link == QLatin1String("closeOptions") && caOptions)
        caOptions->SetChecked(false);
}
