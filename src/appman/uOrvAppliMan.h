#pragma once
// The application manager: the actions that open and close the side pages (options,
// about, custom, help, script), quit, write to the maker, open the home page, keep the
// main window's rectangle and the script page's settings. It owns the one script host
// and the one switch component of the program.
#include "actions/uScriptAction.h"
#include "actions/uWndComponent.h"
#include "controls/uLinkEdit.h"
#include "uAboutFrame.h"

#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <functional>
#include <memory>

template <class C>
class TActionTable;
class QFrame;
class TCustomOrvActionList;
class TOrvScript;
class TOrvSwitch;
class THelpForm;
class TScriptForm;
class TSidePageWindow;


// The maker and the program's web pages: settings of ours.
struct TMakerInfo {
    static QString Name();           // "Orvalis"
    static QString ProductName();    // "Cinelune"
    static QString MailAddress();
    static QString HomePage();
    static QString Documentation();
    static QString Forum();
};

// Process-wide texts set when the manager is created.
QString VersionNumber();  // "1.0.0"
QString LanguageCode();   // "fr"
QString VersionText();    // "Cinelune 1.0.0 fr"
QString ReleaseDate();    // "03/03/2024"

// "mailto:" + address + "?subject=" + subject + "&body=" + body, every field encoded.
QUrl ComposeMailUrl(const QString& address, const QString& subject, const QString& body = QString());

class TOrvAppliMan : public TOrvActionComponent {
    Q_OBJECT
public:
    // owner: the main window; the side pages are shown over it.
    explicit TOrvAppliMan(QWidget* owner);
    ~TOrvAppliMan() override;

    TCheckAction *caScript = nullptr, *caHelp = nullptr, *caAbout = nullptr, *caOptions = nullptr,
                 *caCustom = nullptr;
    TNopeAction *naQuit = nullptr, *naEMail = nullptr, *naHomePage = nullptr;
    TRectAction* raFormSave = nullptr;
    TWidestringAction* waScriptFolder = nullptr;
    TBooleanAction* baConserverScript = nullptr;

    QWidget* WinControl() const { return m_winControl; }
    void SetWinControl(QWidget* w);
    QWidget* OptionsFrame() const { return m_optionsFrame; }
    void SetOptionsFrame(QWidget* frame);
    // Makes the options frame when the page first shows without one.
    std::function<QWidget*()> OptionsFrameMaker;
    // The options frame, made by OptionsFrameMaker first when there is none.
    QWidget* MadeOptionsFrame();
    QWidget* CustomFrame() const { return m_customFrame; }
    void SetCustomFrame(QWidget* frame);
    TAboutFrame* AboutFrame() const { return m_aboutFrame; }
    void SetAboutFrame(TAboutFrame* frame);
    // Makes the about frame when the page first shows without one (off the start-up path).
    std::function<TAboutFrame*()> AboutFrameMaker;
    bool OptionsCloseVisible() const { return m_optionsCloseVisible; }
    void SetOptionsCloseVisible(bool visible);

    QStringList TitreUses, UrlUses;

    QFrame* OptionsPanel() const { return m_optionsPanel; }
    QFrame* CustomPanel() const { return m_customPanel; }
    QFrame* AboutPanel() const { return m_aboutPanel; }
    TLinkEdit* OptionsClose() const { return m_optionsClose; }
    // The help page is made at its first use (off the start-up path); the pages added
    // before then go into it at that time.
    THelpForm* HelpForm();
    void AddHelpPage(const QString& name, TCustomOrvActionList* component);
    // The script page, made at its first use with the script host, its buttons and the
    // kept folder and flag.
    TScriptForm* ScriptForm();
    // Before the program ends: the script page's modified text, hidden or not, is saved
    // or given up as the user says; false when they cancel or the save fails.
    bool CloseQuery();
    // Closes the script page and the help page, as their close boxes do, when the
    // program ends; false when one of them stays open.
    bool CloseSidePages();
    // Places a side page before its first show: whole on the main window's screen.
    void FitOnScreen(QWidget* page) const;
    TOrvScript* PascalScript() const { return m_host; }
    TOrvSwitch* OrvSwitch() const { return m_switch; }

    // The part of WinControl the page panels fill (the whole of it when not set).
    void SetPagesArea(const QRect& area);

    // Opens an address with the desktop (replaceable in tests).
    std::function<bool(const QUrl& url)> UrlOpener;
    // Says in the status bar why an action did nothing.
    std::function<void(const QString& text)> OnStatusText;
    void ComposeMail(const QString& subject);
    void OpenHomePage();
    void BuildAboutTexts();
    // The screen rectangle that centres the main window at its current size.
    TRect DefaultFormRect() const;
    // The custom links of the closing texts: "closeAbout", "closeOptions".
    static QString CustomLinkHint(const QString& link);
    void CustomLinkClick(const QString& link);

    void WireActions() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    static const TActionTable<TOrvAppliMan>& ActionTable();
    static void SetQuietly(TCheckAction* a, bool checked);
    void ShowPage(QWidget* frame, QFrame* panel, bool show);
    void PlacePanels();
    void PlaceOptionsClose();
    static void CentreFrame(QFrame* panel, QWidget* frame);

    QPointer<QWidget> m_winControl;
    QPointer<QWidget> m_optionsFrame, m_customFrame;
    QPointer<TAboutFrame> m_aboutFrame;
    QFrame *m_optionsPanel = nullptr, *m_customPanel = nullptr, *m_aboutPanel = nullptr;
    QPointer<TLinkEdit> m_optionsClose;  // made with the options frame, its child
    std::unique_ptr<THelpForm> m_helpForm;
    QList<QPair<QString, QPointer<TCustomOrvActionList>>> m_helpPages;  // waiting for the page
    std::unique_ptr<TScriptForm> m_scriptForm;
    QString m_scriptFolder;  // kept for the script page until it is made
    bool m_conserverScript = false;
    TOrvScript* m_host = nullptr;
    TOrvSwitch* m_switch = nullptr;
    QRect m_area;
    bool m_optionsCloseVisible = true;
};
