#pragma once
// The script engine's face: holds a script text, compiles it with the routines,
// constants and types the host registers, runs it and reports messages and errors.
#include "pasError.h"
#include "pasNode.h"

#include <QSet>
#include <QStringList>
#include <atomic>
#include <functional>
#include <memory>

namespace pas {

class Compiler;

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void setScript(const QString& text) { m_script = text; }
    const QString& script() const { return m_script; }

    // Preprocessor symbols defined before the script starts (case-insensitive).
    void setDefines(const QStringList& names);
    // Folder against which {$I name} is resolved (the script's folder).
    void setIncludeFolder(const QString& folder) { m_includeFolder = folder; }

    // Called at each compilation, before the script is parsed; the registration calls
    // below are only valid inside it.
    using RegisterHandler = std::function<void(Engine& engine)>;
    void setRegisterHandler(RegisterHandler h) { m_register = std::move(h); }
    bool addFunction(const QString& declaration, HostMethod fn, QString* error = nullptr);
    bool addConstant(const QString& name, const QString& typeName, const QVariant& value, QString* error = nullptr);
    bool addType(const QString& name, const QString& pascalText, QString* error = nullptr);

    // Compiles the script; messages() then lists hints and the first error.
    bool compile();
    bool compiled() const { return m_program != nullptr; }
    const QList<CompileMessage>& messages() const { return m_messages; }

    // Runs the compiled script. On failure lastError() gives the text (with the line).
    bool execute();
    const QString& lastError() const { return m_lastError; }
    int lastErrorLine() const { return m_lastErrorLine; }
    bool running() const { return m_running; }

    // Asks a running script to stop at its next loop turn (any thread).
    void stop() { m_stop.store(true); }

    // Limits of a run.
    void setMaxCallDepth(int depth) { m_maxDepth = depth; }
    void setStackCells(int cells) { m_stackCells = cells; }

private:
    bool readInclude(const QString& name, QString& text, QString& error) const;

    QString m_script;
    QSet<QString> m_defines;
    QString m_includeFolder;
    RegisterHandler m_register;
    Compiler* m_compiler = nullptr; // during compile() only
    std::unique_ptr<Program> m_program;
    QList<CompileMessage> m_messages;
    QString m_lastError;
    int m_lastErrorLine = 0;
    bool m_running = false;
    std::atomic<bool> m_stop{false};
    int m_maxDepth = 1000;
    int m_stackCells = 1 << 15;
};

} // namespace pas
