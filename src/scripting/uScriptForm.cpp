/*
 * The script page: a main window holding a Pascal editor, an output memo, a button panel and a
 * two-part status bar. Its file commands come from a TFichierMan and its run and macro commands
 * from a TOrvActionList. The constructor builds the actions first, then the controls and the menu
 * that bind to them, and then attaches the script host. RunScript copies the editor text into the
 * host, compiles and executes it, lists the host's messages in the memo and puts the cursor on the
 * error line. StartRecording replaces the current file and points MacroLines and MacroLineAdded at
 * the page's own list and editor; StopRecording detaches them and closes the script with "end.".
 */
#include "uScriptForm.h"

#include "actions/uImageList.h"
#include "controls/uOrvControls.h"
#include "platform/uGraphics.h"
#include "platform/uShortcuts.h"
#include "uFichierMan.h"
#include "uOrvScript.h"
#include "uScriptingLog.h"

#include <QCloseEvent>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLocale>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QStringDecoder>
#include <Qsci/qscilexerpascal.h>
#include <Qsci/qsciscintilla.h>

namespace {

// A system colour resolved through ToQColor: the client area's background, and the memo's
// background between runs.
constexpr TColor kAppWorkSpace = clSystemColor | 12;
// The bar's 41 pixels are a 37-pixel button with 2 pixels above and below it. The memo and status
// heights are fixed, and DoLayout gives the editor whatever height is left.
constexpr int kPanelWidth = 100, kPanelHeight = 190, kMemoHeight = 49, kStatusHeight = 22, kBarHeight = 41;
constexpr int kButton = 37;

// Window covers plain widgets and Base covers edit views, so both are set. Without autoFill a
// child widget would not paint its palette's Window colour.
void SetBackground(QWidget* w, const QColor& c)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, c);
    pal.setColor(QPalette::Base, c);
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

// The long date, "à" and the long time of the user's locale, as the header shows them.
QString RecordingStamp(const QDateTime& now)
{
    // The default QLocale. For example, a long time format "HH:mm:ss t" becomes "HH:mm:ss" after
    // the removal below.
    const QLocale locale;
    QString timeFormat = locale.timeFormat(QLocale::LongFormat);
    // The time zone that Qt's long format ends with is no part of a time of day.
    timeFormat.remove(QRegularExpression(QStringLiteral("\\s*t+\\s*$")));
    return locale.toString(now.date(), QLocale::LongFormat) + QStringLiteral(" à ") + now.time().toString(timeFormat);
}

// A script file's text: UTF-8, or Latin-1 when it does not decode.
QString DecodeScript(const QByteArray& bytes)
{
    // One invalid byte anywhere sends the whole text to Latin-1. Latin-1 maps every byte to a
    // character, so the fallback always yields text.
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (utf8.hasError())
        text = QString::fromLatin1(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return text;
}

} // namespace

TScriptForm::TScriptForm(QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("ScriptForm"));
    setProperty("orvForm", true);
    m_ownHost = new TOrvScript(this);
    m_host = m_ownHost;
    CreateActions();
    CreateControls();
    CreateMenu();
    // m_host already equals m_ownHost here, but al_script has no host yet, so SetPascalScript's
    // early return is skipped and both lists get attached.
    SetPascalScript(m_ownHost);
    // The page reads the keys before its controls do.
    for (QAction* a : al_script->Actions())
        addAction(a);
    // The file manager's commands, like the page's own, answer their shortcuts from anywhere in
    // the window.
    for (QAction* a : ficman_script->Actions())
        addAction(a);
    resize(800, 560);
    // A new script named from the manager's settings.
    ficman_script->naNewFile->Execute();
}

TScriptForm::~TScriptForm()
{
    // Detaching the hooks keeps recorded lines from reaching m_macroLines and the editor after the
    // page is gone.
    if (Recording()) {
        MacroLines = nullptr;
        MacroLineAdded = nullptr;
    }
    // The file manager must not keep the editor as its drag source once the editor is destroyed.
    ficman_script->SetDragControl(nullptr);
}

void TScriptForm::SetPascalScript(TOrvScript* host)
{
    // A null host falls back to the page's own host. For example, calling SetPascalScript(nullptr)
    // twice reattaches nothing the second time.
    host = host ? host : m_ownHost;
    // Attaching the lists twice would register every procedure twice.
    if (host == m_host && al_script->PascalScript() == host)
        return;
    m_host = host;
    al_script->SetPascalScript(m_host);
    ficman_script->SetPascalScript(m_host);
}

// ---------------------------------------------------------------- creation

void TScriptForm::CreateActions()
{
    al_script = new TOrvActionList(this);
    al_script->setObjectName(QStringLiteral("al_script"));
    al_script->SetImages(SharedImageList(TSharedImages::Orvalis));

    // The window geometry kept as a TRect whose Right and Bottom are Left + width and Top +
    // height. The default {300, 300, 1100, 860} gives an 800×560 window at (300, 300).
    raScriptFormSave = new TRectAction(QStringLiteral("raScriptFormSave"), al_script);
    raScriptFormSave->ScriptName = QStringLiteral("ScriptFormSave");
    raScriptFormSave->SetCaption(QStringLiteral("ScriptFormSave"));
    raScriptFormSave->ApplyWhenLoad = true;
    raScriptFormSave->OnDefault = [](QObject*, TRect& r) {
        r = TRect{300, 300, 1100, 860};
        return true;
    };
    raScriptFormSave->BeforeSave = [this](QObject*, TRect& r) {
        const QRect g = geometry();
        r = TRect{g.left(), g.top(), g.left() + g.width(), g.top() + g.height()};
        return true;
    };
    raScriptFormSave->OnAfterApply = [this](QObject*, const TRect& r) {
        // qMax keeps a saved rectangle that is empty or inverted from giving a zero or negative
        // size.
        setGeometry(r.Left, r.Top, qMax(1, r.Right - r.Left), qMax(1, r.Bottom - r.Top));
    };

    // Builds one command in al_script from its id, script name, caption, hint and shortcut text.
    // All of these commands share the "Orvalis" category.
    auto nope = [this](const char* id, const char* scriptName, const char* caption, const char* hint,
                       const char* key, int image) {
        auto* a = new TNopeAction(QString::fromUtf8(id), al_script);
        a->ScriptName = QString::fromUtf8(scriptName);
        a->SetCaption(QString::fromUtf8(caption));
        a->SetHint(QString::fromUtf8(hint));
        a->SetShortCut(TextToShortCut(QString::fromUtf8(key)));
        a->SetImageIndex(image);
        a->Category = QStringLiteral("Orvalis");
        return a;
    };
    naExecuteMacro = nope("naExecuteMacro", "ExecuteMacro", "On peut utiliser les codes suivants",
                          "Exécuter la macro", "F5", 20);
    naStartMacro = nope("naStartMacro", "", "Démarrer", "Commencer à  enregistrer une macro", "F3", 18);
    naStopMacro = nope("naStopMacro", "", "Arrêter", "Arrêter l'enregistrement de la macro", "F4", 19);
    raScriptFormSave->Category = QStringLiteral("Orvalis");
    // Each command's OnAfterApply calls the matching page method, so the button, the menu item and
    // the shortcut all go through one path.
    naExecuteMacro->OnAfterApply = [this](QObject*) { RunScript(); };
    naStartMacro->OnAfterApply = [this](QObject*) { StartRecording(); };
    naStopMacro->OnAfterApply = [this](QObject*) { StopRecording(); };

    ficman_script = new TFichierMan(this);
    ficman_script->setObjectName(QStringLiteral("ficman_script"));
    ficman_script->CreateDesignActions();
    ficman_script->DeleteExisting = ctAskif;
    ficman_script->ExistingOnly = false;
    // The filter text is a description and a pattern separated by "|". The menu shows only the
    // first five of the 50 recent entries.
    ficman_script->SetFilter(QStringLiteral("Fichiers Macro (*.txt)|*.txt"));
    ficman_script->DefaultExtension = QStringLiteral(".txt");
    ficman_script->NewFileName = QStringLiteral("script.txt");
    ficman_script->SetRecentLength(50);
    for (TNopeAction* a : {ficman_script->naNewFile, ficman_script->naPasteFile, ficman_script->naSaveFile,
                           ficman_script->naCloseFile, ficman_script->naParentFolder})
        a->IncludePrefs = false;
    ficman_script->waSaveFileAs->IncludePrefs = false;

    ficman_script->OnNewFile = [this] {
        // Setting the text fires textChanged, which shows "Modifié"; the SetStatus after it
        // replaces that with "Nouveau". OnOpenFile works the same way with "Ouvert".
        NewScriptText();
        SetStatus(QFileInfo(ficman_script->CurrentFile()).fileName(), QStringLiteral("Nouveau"));
        ColourEditor(false);
    };
    ficman_script->OnOpenFile = [this](const QString& name) {
        QFile file(name);
        QByteArray bytes;
        if (file.open(QIODevice::ReadOnly))
            bytes = file.readAll();
        // A file that cannot be opened, or one whose read fails, returns false with the editor
        // unchanged. The error text is kept in m_openError for OnErrorOpenFile to report.
        if (!file.isOpen() || file.error() != QFileDevice::NoError) {
            m_openError = file.errorString();
            return false;
        }
        Editor->setText(DecodeScript(bytes));
        SetStatus(QFileInfo(name).fileName(), QStringLiteral("Ouvert"));
        ColourEditor(false);
        return true;
    };
    ficman_script->OnErrorOpenFile = [this](const QString& name) {
        // The page keeps its text and its name; said twice, as a failed save is.
        const QFileInfo info(name);
        // The causes are checked in order: a folder, then a missing file, then a failure with no
        // stored message, and last the stored message itself.
        const QString error = info.isDir()        ? QStringLiteral("c'est un dossier")
                              : !info.exists()    ? QStringLiteral("fichier introuvable")
                              : m_openError.isEmpty() ? QStringLiteral("lecture impossible")
                                                      : m_openError;
        // Clearing the message keeps a later failure from reporting this one's stale text.
        m_openError.clear();
        qCWarning(lcScripting) << "opening the script" << name << "failed:" << error;
        SetStatus(info.fileName() + QStringLiteral(" : ") + error, QStringLiteral("Non ouvert"));
        if (ficman_script->Dialogs.ShowError)
            ficman_script->Dialogs.ShowError(QStringLiteral("Le fichier n'a pas pu être ouvert:"),
                                             name + QStringLiteral(" (") + error + u')');
        return true;
    };
    ficman_script->OnSaveFile = [this](const QString& name) {
        QString error;
        // Saving always writes UTF-8, so a file opened through the Latin-1 fallback is rewritten
        // as UTF-8.
        if (!TFichierMan::WriteFileAtomically(name, EditorText().toUtf8(), &error)) {
            // Said twice: the box for the moment, the status bar for after it.
            SetStatus(QFileInfo(name).fileName() + QStringLiteral(" : ") + error, QStringLiteral("Non enregistré"));
            if (ficman_script->Dialogs.ShowError)
                ficman_script->Dialogs.ShowError(QStringLiteral("Le fichier n'a pas pu être enregistré:"),
                                                 name + QStringLiteral(" (") + error + u')');
            return false;
        }
        SetStatus(QFileInfo(name).fileName(), QStringLiteral("Enregistré"));
        return true;
    };
    // Closing a file changes nothing on the page.
    ficman_script->OnCloseFile = [](const QString&) {};
}

void TScriptForm::CreateControls()
{
    // No layouts are used: every child of m_client is placed by DoLayout, which overwrites the
    // positions given here when the page is first shown or resized.
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("client"));
    SetBackground(m_client, ToQColor(kAppWorkSpace));
    setCentralWidget(m_client);
    TCustomImageList* images = SharedImageList(TSharedImages::Orvalis);

    ScriptBar = new TOrvBar(m_client);
    ScriptBar->setObjectName(QStringLiteral("ScriptBar"));
    ScriptBar->SetButtonHeight(kButton);
    ScriptBar->SetButtonWidth(kButton);
    ScriptBar->SetButtonTop(2);
    ScriptBar->SetButtonSpacing(0);
    ScriptBar->SetAutoSeparation(true);
    ScriptBar->setGeometry(0, 0, 800, kBarHeight);
    auto button = [&](TOrvImgSpeedButton*& b, const char* name, QAction* action, int image, int x) {
        b = new TOrvImgSpeedButton(ScriptBar);
        b->setObjectName(QString::fromUtf8(name));
        b->SetImages(images);
        b->SetImageIndex(image);
        b->setGeometry(x, 2, kButton, kButton);
        if (action)
            b->SetAction(action);
    };
    // The buttons sit kButton apart at 0, 37, 74, 111 and 148, so the separator starts at 185 (5 ×
    // 37).
    button(NewBtn, "NewBtn", ficman_script->naNewFile, 8, 0);
    button(openBtn, "openBtn", ficman_script->waOpenFile, 10, 37);
    button(PasteBtn, "PasteBtn", ficman_script->naPasteFile, 5, 74);
    button(SaveAsBtn, "SaveAsBtn", ficman_script->naSaveFile, 9, 111);
    button(ParentFolderBtn, "ParentFolderBtn", ficman_script->naParentFolder, 7, 148);
    sep = new TOrvSeparator(ScriptBar);
    sep->setObjectName(QStringLiteral("sep"));
    sep->setGeometry(185, 2, 400, kButton);
    // The help and close-page buttons get no action here; DoLayout pins them to the right edge of
    // the bar.
    button(HelpBtn, "HelpBtn", nullptr, 2, 600);
    button(ScriptPageBtn, "ScriptPageBtn", nullptr, 3, 637);
    ScriptPageBtn->setToolTip(QStringLiteral("Fermer la page des scripts"));

    Editor = new QsciScintilla(m_client);
    Editor->setObjectName(QStringLiteral("Editor"));
    Editor->setUtf8(true);
    Editor->setEolMode(QsciScintilla::EolUnix);
    Editor->setEdgeMode(QsciScintilla::EdgeNone);
    Lexer = new QsciLexerPascal(Editor);
    QFont font(QStringLiteral("Courier New"));
    font.setStyleHint(QFont::Monospace);
    // 17 pixels at 96 dpi; the editor sizes its styles in points.
    font.setPointSizeF(12.75);
    Lexer->setDefaultFont(font);
    // The -1 style sets every style at once, so it comes before the per-style colours and fonts
    // below, which override it.
    Lexer->setFont(font, -1);
    Lexer->setDefaultColor(ToQColor(clWindowText));
    Lexer->setColor(ToQColor(clWindowText), -1);
    QFont italic = font;
    italic.setItalic(true);
    QFont bold = font;
    bold.setBold(true);
    for (int s : {QsciLexerPascal::Comment, QsciLexerPascal::CommentParenthesis, QsciLexerPascal::CommentLine}) {
        Lexer->setColor(ToQColor(clGreen), s);
        Lexer->setFont(italic, s);
    }
    for (int s : {QsciLexerPascal::Number, QsciLexerPascal::HexNumber})
        Lexer->setColor(ToQColor(clNavy), s);
    for (int s : {QsciLexerPascal::SingleQuotedString, QsciLexerPascal::UnclosedString, QsciLexerPascal::Character})
        Lexer->setColor(ToQColor(clPurple), s);
    Lexer->setColor(ToQColor(clBlue), QsciLexerPascal::Operator);
    Lexer->setColor(ToQColor(clMaroon), QsciLexerPascal::Keyword);
    Lexer->setFont(bold, QsciLexerPascal::Keyword);
    Lexer->setFont(bold, QsciLexerPascal::Asm);
    Editor->setLexer(Lexer);
    // Line numbers: where a run error puts the cursor, and where the file is dragged from.
    Editor->setMarginType(0, QsciScintilla::NumberMargin);
    // Wide enough for four digits; margin 1 is hidden by giving it a width of 0.
    Editor->setMarginWidth(0, QStringLiteral("0000"));
    Editor->setMarginWidth(1, 0);
    // Both are filtered because focus events can arrive on the editor or on its viewport;
    // eventFilter uses them to move Ctrl+V.
    Editor->installEventFilter(this);
    Editor->viewport()->installEventFilter(this);
    // This fires on every change, including setText and each recorded line that AppendLine adds.
    connect(Editor, &QsciScintilla::textChanged, this, [this] {
        ficman_script->SetModified(true);
        SetStatus(QFileInfo(ficman_script->CurrentFile()).fileName(), QStringLiteral("Modifié"));
    });

    Memo = new QPlainTextEdit(m_client);
    Memo->setObjectName(QStringLiteral("Memo"));
    // DoLayout reads this fixed height to place the memo and the panel.
    Memo->setFixedHeight(kMemoHeight);
    SetBackground(Memo, ToQColor(clInfoBk));

    Panel = new QWidget(m_client);
    Panel->setObjectName(QStringLiteral("Panel"));
    Panel->resize(kPanelWidth, kPanelHeight);
    ExecuteBtn = new TOrvButton(Panel);
    ExecuteBtn->setObjectName(QStringLiteral("ExecuteBtn"));
    ExecuteBtn->SetImages(images);
    ExecuteBtn->SetImageIndex(20);
    ExecuteBtn->SetAction(naExecuteMacro);
    ExecuteBtn->setGeometry(10, 8, 80, 50);
    MacrosBox = new QGroupBox(QStringLiteral("Macros"), Panel);
    MacrosBox->setObjectName(QStringLiteral("MacrosBox"));
    MacrosBox->setGeometry(4, 66, 92, 118);
    StartMacroBtn = new TOrvButton(MacrosBox);
    StartMacroBtn->setObjectName(QStringLiteral("StartMacroBtn"));
    StartMacroBtn->SetImages(images);
    StartMacroBtn->SetImageIndex(18);
    StartMacroBtn->SetAction(naStartMacro);
    StartMacroBtn->setGeometry(6, 20, 80, 44);
    StopMacroBtn = new TOrvButton(MacrosBox);
    StopMacroBtn->setObjectName(QStringLiteral("StopMacroBtn"));
    StopMacroBtn->SetImages(images);
    StopMacroBtn->SetImageIndex(19);
    StopMacroBtn->SetAction(naStopMacro);
    StopMacroBtn->setGeometry(6, 68, 80, 44);

    // The first label shows the file name and fills the width; the second shows the file's state
    // in a fixed 120 pixels at the right.
    statusbar = new QWidget(m_client);
    statusbar->setObjectName(QStringLiteral("statusbar"));
    SetBackground(statusbar, palette().color(QPalette::Button));
    m_status0 = new QLabel(statusbar);
    m_status0->setAlignment(Qt::AlignCenter);
    m_status0->setFrameShape(QFrame::Panel);
    m_status0->setFrameShadow(QFrame::Sunken);
    m_status1 = new QLabel(statusbar);
    m_status1->setFrameShape(QFrame::Panel);
    m_status1->setFrameShadow(QFrame::Sunken);

    // The editor is what the file manager drags the current file out from.
    ficman_script->SetDragControl(Editor);
    // Dragging the file out starts in the line-number margin: in the text a drag selects.
    ficman_script->DragStartArea = [this](const QPoint& p) { return p.x() < Editor->marginWidth(0); };
}

void TScriptForm::CreateMenu()
{
    TntMainMenu1 = new QMenuBar(this);
    TntMainMenu1->setObjectName(QStringLiteral("TntMainMenu1"));
    setMenuBar(TntMainMenu1);
    TFichierMan* f = ficman_script;
    QMenu* scripts = TntMainMenu1->addMenu(QStringLiteral("Scripts"));
    scripts->addActions({f->naNewFile, f->waOpenFile, f->naPasteFile, f->naSaveFile, f->waSaveFileAs});
    scripts->addSeparator();
    scripts->addAction(f->naParentFolder);
    scripts->addSeparator();
    for (int i = 0; i < 5; ++i)
        scripts->addAction(f->Recent(i));
    scripts->addSeparator();
    TCustomImageList* images = SharedImageList(TSharedImages::Orvalis);
    HelpMenuItem = scripts->addAction(QStringLiteral("Afficher l'Aide"));
    CloseMenuItem = scripts->addAction(QStringLiteral("Fermer"));
    CloseMenuItem->setToolTip(QStringLiteral("Fermer la page des scripts"));
    if (images) {
        HelpMenuItem->setIcon(images->Icon(2));
        CloseMenuItem->setIcon(images->Icon(3));
    }
    // The two items do what they say: the help button's action, and closing the page.
    connect(HelpMenuItem, &QAction::triggered, this, [this] {
        if (HelpBtn->Action())
            HelpBtn->Action()->trigger();
    });
    // Closing goes through closeEvent, which then calls OnClose.
    connect(CloseMenuItem, &QAction::triggered, this, [this] { close(); });
    QMenu* macros = TntMainMenu1->addMenu(QStringLiteral("Macros"));
    macros->addActions({naStartMacro, naStopMacro, naExecuteMacro});
}

// ---------------------------------------------------------------- page

void TScriptForm::ShowPage()
{
    show();
    // Laying out after show means the client area already has its real size.
    DoLayout();
    raise();
    activateWindow();
}

void TScriptForm::HidePage()
{
    hide();
}

void TScriptForm::closeEvent(QCloseEvent* e)
{
    // OnClose runs after the base handler for every close event that reaches here.
    QMainWindow::closeEvent(e);
    if (OnClose)
        OnClose();
}

void TScriptForm::resizeEvent(QResizeEvent* e)
{
    QMainWindow::resizeEvent(e);
    DoLayout();
}

void TScriptForm::showEvent(QShowEvent* e)
{
    QMainWindow::showEvent(e);
    DoLayout();
}

void TScriptForm::DoLayout()
{
    // Example with an 800×520 client: the status bar sits at y 498, and the editor is 692 wide
    // (800 − 100 − 8) and 384 high (520 − 49 − 22 − 41 − 24). The memo starts at y 441, and the
    // panel is placed at (700, 281).
    const int W = m_client->width(), H = m_client->height();
    ScriptBar->setGeometry(0, 0, W, kBarHeight);
    const int barH = ScriptBar->height();
    statusbar->setGeometry(0, H - kStatusHeight, W, kStatusHeight);
    const int editorW = qMax(0, W - Panel->width() - 8);
    // The 24 pixels are three 8-pixel gaps: above the editor, between the editor and the memo, and
    // below the memo.
    const int editorH = qMax(0, H - Memo->height() - kStatusHeight - barH - 24);
    Editor->setGeometry(8, barH + 8, editorW, editorH);
    Memo->setGeometry(8, Editor->y() + Editor->height() + 8, editorW, Memo->height());
    Panel->move(W - Panel->width(), H - Panel->height() - Memo->height());
    // The separator stretches up to the two right-hand buttons, for example 800 − 185 − 74 = 541
    // pixels wide.
    sep->resize(qMax(0, W - sep->x() - 2 * kButton), sep->height());
    HelpBtn->move(W - 2 * kButton, HelpBtn->y());
    ScriptPageBtn->move(W - kButton, ScriptPageBtn->y());
    const int status1 = 120;
    m_status0->setGeometry(0, 0, qMax(0, W - status1), kStatusHeight);
    m_status1->setGeometry(W - status1, 0, status1, kStatusHeight);
}

bool TScriptForm::eventFilter(QObject* watched, QEvent* event)
{
    // Events are never consumed here; the filter only swaps the paste-file shortcut as focus
    // enters and leaves the editor.
    if (watched == Editor || watched == Editor->viewport()) {
        // In the editor Ctrl+V pastes text; elsewhere it pastes a file.
        if (event->type() == QEvent::FocusIn)
            ficman_script->naPasteFile->SetShortCut(0);
        else if (event->type() == QEvent::FocusOut)
            ficman_script->naPasteFile->SetShortCut(TextToShortCut(QStringLiteral("CTRL+V")));
    }
    return QMainWindow::eventFilter(watched, event);
}

// ---------------------------------------------------------------- editor

QString TScriptForm::EditorText() const
{
    return Editor->text();
}

QString TScriptForm::StatusText(int panel) const
{
    // Any panel number other than 0 returns the state label.
    return panel == 0 ? m_status0->text() : m_status1->text();
}

void TScriptForm::SetStatus(const QString& name, const QString& state)
{
    m_status0->setText(name);
    m_status1->setText(state);
}

QColor TScriptForm::EditorPaper() const
{
    return Lexer->paper(QsciLexerPascal::Default);
}

void TScriptForm::ColourEditor(bool recording)
{
    // Clearing the memo and giving it the workspace colour marks it as idle; RunScript gives it
    // back the info colour after a run.
    Memo->clear();
    SetBackground(Memo, ToQColor(kAppWorkSpace));
    const QColor paper = recording ? QColor(Qt::white) : ToQColor(clInfoBk);
    // The lexer's default, all its styles and the editor are set together, so both the styled text
    // and the empty area get the same paper: white while recording, the info colour otherwise.
    Lexer->setDefaultPaper(paper);
    Lexer->setPaper(paper, -1);
    Editor->setPaper(paper);
}

void TScriptForm::NewScriptText()
{
    Editor->setText(QStringLiteral("//Ecrivez un script entre begin et end.\n"
                                   "//N'oubliez pas de finir chaque commande par ;\n"
                                   "begin\n"
                                   "\n"
                                   "end."));
}

void TScriptForm::AppendLine(const QString& line)
{
    // The newline goes first so the line lands after the current last line without leaving an
    // empty line at the end.
    Editor->append(u'\n' + line);
    const int last = Editor->lines() - 1;
    Editor->ensureLineVisible(last);
}

// ---------------------------------------------------------------- run and record

void TScriptForm::RunScript()
{
    // A script that runs the page's own script would compile over itself.
    if (m_running || !m_host) {
        // m_running stops a script that runs ExecuteMacro from compiling the page's script again
        // in the middle of its own run.
        qCWarning(lcScripting) << "a script asked to run the script page while it runs: ignored";
        return;
    }
    m_running = true;
    Memo->clear();
    m_host->SetScriptText(EditorText());
    m_host->Compile();
    // Read right after Compile, so a compile error's line wins over whatever Execute leaves in
    // ErrorLine.
    int errorLine = m_host->ErrorLine();
    for (const QString& m : m_host->Messages())
        Memo->appendPlainText(m);
    m_host->Execute();
    if (errorLine == 0)
        errorLine = m_host->ErrorLine();
    for (const QString& m : m_host->Messages())
        Memo->appendPlainText(m);
    SetBackground(Memo, ToQColor(clInfoBk));
    m_running = false;
    if (errorLine > 0 && errorLine <= Editor->lines()) {
        Editor->setCursorPosition(errorLine - 1, 0);
        Editor->ensureLineVisible(errorLine - 1);
        Editor->setFocus();
    }
}

bool TScriptForm::CloseQuery()
{
    // The page may close only if the file manager's save prompt allows it.
    return ficman_script->QuerySave();
}

bool TScriptForm::StartRecording()
{
    {
        // The macro takes the editor's place as a new document: a modified text is saved
        // or given up first, and a save never writes the macro over the file it replaced.
        // Restarting records none of this into the macro being given up.
        const bool nesting = MacroNesting;
        // The flag is restored even when the close is refused. A refused close returns false
        // before the editor, the lines or the hooks change.
        MacroNesting = true;
        const bool closed = ficman_script->CloseFile();
        if (closed)
            ficman_script->NewFile();
        MacroNesting = nesting;
        if (!closed)
            return false;
    }
    ColourEditor(true);
    // MacroLines points at the page's own list, and each recorded line is also appended to the
    // editor as it arrives.
    m_macroLines.clear();
    MacroLines = &m_macroLines;
    MacroLineAdded = [this](const QString& line) { AppendLine(line); };
    // This replaces the template that NewFile's OnNewFile just put in, leaving a script open at
    // "begin" until StopRecording adds "end.".
    Editor->setText(QStringLiteral("//Macro enregistrée le ") + RecordingStamp(QDateTime::currentDateTime())
                    + QStringLiteral("\n\nbegin"));
    return true;
}

void TScriptForm::StopRecording()
{
    // The colour is restored even when no recording is running; only a running recording gets its
    // hooks removed and its closing "end.".
    ColourEditor(false);
    if (!MacroLines)
        return;
    MacroLines = nullptr;
    MacroLineAdded = nullptr;
    AppendLine(QStringLiteral("end."));
}
