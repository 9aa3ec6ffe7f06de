#pragma once
// The script page: a Pascal editor, the host's messages below it, a toolbar and a menu
// with the file commands of its document manager, and the macro recorder that writes
// every applied action into the editor between F3 and F4.
#include "actions/uOrvActionList.h"
#include "actions/uScriptAction.h"
#include "uOrvScript.h"

#include <QMainWindow>
#include <QPointer>
#include <functional>

class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QsciLexerPascal;
class QsciScintilla;
class TFichierMan;
class TOrvBar;
class TOrvButton;
class TOrvImgSpeedButton;
class TOrvSeparator;

class TScriptForm : public QMainWindow {
    Q_OBJECT
public:
    explicit TScriptForm(QWidget* parent = nullptr);
    ~TScriptForm() override;

    // Controls.
    TOrvBar* ScriptBar = nullptr;
    TOrvImgSpeedButton *NewBtn = nullptr, *openBtn = nullptr, *PasteBtn = nullptr, *SaveAsBtn = nullptr,
                       *ParentFolderBtn = nullptr, *HelpBtn = nullptr, *ScriptPageBtn = nullptr;
    TOrvSeparator* sep = nullptr;
    QsciScintilla* Editor = nullptr;
    QsciLexerPascal* Lexer = nullptr;
    QPlainTextEdit* Memo = nullptr;
    QWidget* Panel = nullptr;
    TOrvButton* ExecuteBtn = nullptr;
    QGroupBox* MacrosBox = nullptr;
    TOrvButton *StartMacroBtn = nullptr, *StopMacroBtn = nullptr;
    QWidget* statusbar = nullptr;
    QMenuBar* TntMainMenu1 = nullptr;
    QAction *HelpMenuItem = nullptr, *CloseMenuItem = nullptr;

    // Action lists.
    TOrvActionList* al_script = nullptr;
    TRectAction* raScriptFormSave = nullptr;
    TNopeAction *naExecuteMacro = nullptr, *naStartMacro = nullptr, *naStopMacro = nullptr;
    TFichierMan* ficman_script = nullptr;

    // The host the page runs its scripts with (its own until the application gives its one).
    TOrvScript* PascalScript() const { return m_host; }
    void SetPascalScript(TOrvScript* host);

    // Kept for the application manager.
    QString ScriptFolder;
    bool ConserverScript = false;

    // Closing the window (its close box).
    std::function<void()> OnClose;

    void ShowPage();
    void HidePage();
    // Before the program ends: a modified text is saved or given up, as the user says;
    // false when they cancel or the save fails.
    bool CloseQuery();

    // The handlers behind the actions.
    void RunScript();
    // False when the user kept the editor's modified text (or could not save it).
    bool StartRecording();
    void StopRecording();
    bool Recording() const { return MacroLines == &m_macroLines; }
    void NewScriptText();

    // The editor's text, and the texts of the two status panels.
    QString EditorText() const;
    QString StatusText(int panel) const;
    // The colour the editor shows for the current state.
    QColor EditorPaper() const;

protected:
    void closeEvent(QCloseEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void CreateActions();
    void CreateControls();
    void CreateMenu();
    void DoLayout();
    void ColourEditor(bool recording);
    void SetStatus(const QString& name, const QString& state);
    void AppendLine(const QString& line);

    TOrvScript* m_ownHost = nullptr;
    QString m_openError;  // why the last read of a file failed, for its report
    QPointer<TOrvScript> m_host;
    QWidget* m_client = nullptr;
    QLabel *m_status0 = nullptr, *m_status1 = nullptr;
    QStringList m_macroLines;
    bool m_running = false;
    bool m_loading = false;
};
