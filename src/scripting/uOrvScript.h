#pragma once
// The script host: the Pascal engine with the program's built-in routines, constants
// and types, the registration chain of the attached action lists, and the status
// lines of a compilation and a run.
#include "actions/uScriptHost.h"

#include <QDir>
#include <QStringList>
#include <functional>
#include <memory>

namespace pas {
class Engine;
}

class TOrvScript : public TCustomScriptHost {
    Q_OBJECT
public:
    using TPSEvent = std::function<void(TOrvScript* Sender)>;
    using TShowMessageSink = std::function<void(const QString& text)>;

    explicit TOrvScript(QObject* owner = nullptr);
    ~TOrvScript() override;

    // Registration, valid while a compilation runs its compile handler.
    bool AddMethod(const QString& declaration, TScriptMethod method) override;
    bool AddConstant(const QString& name, const QString& typeName, const QVariant& value) override;
    bool AddType(const QString& name, const QString& pascalText) override;

    // The script text.
    const QStringList& Script() const { return m_script; }
    void SetScript(const QStringList& lines) { m_script = lines; }
    void SetScriptText(const QString& text);

    // Preprocessor symbols defined for every compilation, and the folder {$I} reads from.
    QStringList Defines;
    QString ScriptFolder;

    // Run after the host's own registrations, before those of the action lists.
    TPSEvent OnCompile;

    void Compile();
    void Execute();
    bool Compiled() const { return m_compiled; }
    const QStringList& Messages() const { return m_messages; }
    // The script line (from 1) of the last compile or run-time error; 0 when there is none.
    int ErrorLine() const { return m_errorLine; }
    // Asks a running script to stop at its next loop turn.
    void Stop();

    // Where showmessage goes: a message box by default in a widget application,
    // standard output otherwise.
    void SetShowMessageSink(TShowMessageSink sink) { m_showMessage = std::move(sink); }

private:
    void RegisterOwn();
    void RegisterBuiltins();
    QString FindNextEntry();

    std::unique_ptr<pas::Engine> m_engine;
    QStringList m_script;
    QStringList m_messages;
    bool m_compiled = false;
    bool m_compiling = false;
    int m_errorLine = 0;
    TShowMessageSink m_showMessage;
    // The one directory search of findfirst .. findclose.
    QString m_findFolder;
    QStringList m_findEntries;
    qsizetype m_findNext = 0;
};
