/*
 * Drives a script through compilation and execution. compile discards any previous Program and
 * builds a fresh one with a Compiler on its own stack. It exposes that Compiler through m_compiler
 * only while the register handler runs, then lexes the script with the defines and the include
 * reader and compiles the tokens. The new Program is kept only on success. execute creates globals
 * and a value stack for each run, wires them into a Context and runs main, turning every caught
 * error into lastError. m_running keeps either call from starting while a run is under way.
 */
#include "pasEngine.h"

#include "pasCompiler.h"
#include "pasLexer.h"
#include "pasLog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace pas {

namespace {
// 16 << 20 bytes, that is 16,777,216.
constexpr qint64 kMaxIncludeSize = 16 << 20;

bool refuseRegistration(const QString& what, QString* error)
{
    qCWarning(lcPascal) << "Registration of" << what << "outside a compilation refused";
    if (error)
        *error = QStringLiteral("Registration outside a compilation");
    return false;
}
} // namespace

Engine::Engine() = default;
Engine::~Engine() = default;

void Engine::setDefines(const QStringList& names)
{
    m_defines.clear();
    // Names are trimmed and upper-cased, so " debug " and "DEBUG" end up as the same entry.
    for (const QString& n : names)
        m_defines.insert(n.trimmed().toUpper());
}

bool Engine::readInclude(const QString& name, QString& text, QString& error) const
{
    // A relative name is resolved against the include folder or, when none is set, the process's
    // current directory. For example, "lib.inc" with folder "/s" becomes "/s/lib.inc".
    const QString path = QDir::isAbsolutePath(name) ? name : QDir(m_includeFolder.isEmpty() ? QDir::currentPath() : m_includeFolder).filePath(name);
    QFile f(path);
    // A missing path, a directory and a file that cannot be opened all report "file not found".
    if (!QFileInfo(path).isFile() || !f.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("file not found");
        return false;
    }
    if (f.size() > kMaxIncludeSize) {
        error = QStringLiteral("file too large");
        return false;
    }
    // The contents are decoded as UTF-8.
    text = QString::fromUtf8(f.readAll());
    return true;
}

bool Engine::addFunction(const QString& declaration, HostMethod fn, QString* error)
{
    // m_compiler is non-null only while compile() runs the register handler, so calls at any other
    // time are refused.
    if (!m_compiler)
        return refuseRegistration(declaration, error);
    return m_compiler->addHostRoutine(declaration, std::move(fn), error);
}

bool Engine::addConstant(const QString& name, const QString& typeName, const QVariant& value, QString* error)
{
    if (!m_compiler)
        return refuseRegistration(name, error);
    return m_compiler->addConstant(name, typeName, value, error);
}

bool Engine::addType(const QString& name, const QString& pascalText, QString* error)
{
    if (!m_compiler)
        return refuseRegistration(name, error);
    return m_compiler->addType(name, pascalText, error);
}

bool Engine::compile()
{
    m_messages.clear();
    if (m_running) {
        CompileMessage m;
        m.text = QStringLiteral("A script is running");
        m_messages << m;
        return false;
    }
    // The old program is dropped first, so a failed compile leaves compiled() false.
    m_program.reset();
    auto program = std::make_unique<Program>();
    Compiler compiler(*program);
    // On every exit, including exceptions not caught below, Reset sets m_compiler back to null, so
    // no pointer to this stack Compiler outlives the call.
    struct Reset {
        Compiler*& c;
        ~Reset() { c = nullptr; }
    } reset{m_compiler};
    m_compiler = &compiler;
    try {
        if (m_register)
            m_register(*this);
        // Cleared once the handler returns, so registrations are refused from here on.
        m_compiler = nullptr;
        Lexer lexer(m_defines, [this](const QString& n, QString& t, QString& e) { return readInclude(n, t, e); });
        const std::vector<Token> tokens = lexer.tokenize(m_script);
        compiler.compile(tokens, lexer.files());
    } catch (const CompileError& e) {
        // Hints gathered before the error come first, and the error is appended last.
        m_messages = compiler.messages();
        m_messages << e.msg;
        return false;
    } catch (const std::bad_alloc&) {
        m_messages = compiler.messages();
        CompileMessage m;
        m.text = QStringLiteral("Out of memory");
        m_messages << m;
        return false;
    }
    m_messages = compiler.messages();
    m_program = std::move(program);
    return true;
}

bool Engine::execute()
{
    m_lastError.clear();
    m_lastErrorLine = 0;
    if (!m_program) {
        m_lastError = QStringLiteral("Script not compiled");
        return false;
    }
    if (m_running) {
        m_lastError = QStringLiteral("A script is running");
        return false;
    }
    m_running = true;
    // Clearing the flag means a stop() issued before execute() has no effect on this run.
    m_stop.store(false);
    // Done resets m_running on every exit, normal or thrown.
    struct Done {
        bool& r;
        ~Done() { r = false; }
    } done{m_running};
    try {
        // Fresh globals for each run. Slots are initialised for their type, and slots with no type
        // keep the default Value.
        std::vector<Value> globals(size_t(m_program->globalCount));
        for (const auto& [slot, t] : m_program->globals)
            if (t)
                initValue(globals[size_t(slot)], t);
        std::vector<Value> stack(static_cast<size_t>(m_stackCells));
        Context ctx;
        // The address of this local marks the native stack position at the start of the run.
        const char top = 0;
        ctx.stackTop = &top;
        ctx.globals = globals.data();
        ctx.stackBase = ctx.sp = ctx.fp = stack.data();
        ctx.stackEnd = stack.data() + stack.size();
        ctx.maxDepth = m_maxDepth;
        ctx.stop = &m_stop;
        // globals and stack are freed when this scope ends, whether main returns or throws.
        m_program->main->exec(ctx);
        return true;
    } catch (const ScriptError& e) {
        m_lastErrorLine = e.line;
        m_lastError = e.line ? QStringLiteral("Runtime error at line %1: %2").arg(e.line).arg(e.message) : e.message;
    } catch (const std::bad_alloc&) {
        m_lastError = QStringLiteral("Out of memory");
    } catch (const std::exception& e) {
        m_lastError = QString::fromLocal8Bit(e.what());
    }
    return false;
}

} // namespace pas
