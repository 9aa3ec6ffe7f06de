/*
 * Wraps one Parser that serves both the host's registrations and the script. Each registration
 * puts a short declaration text through the normal lexer and parser inside guarded, then adds a
 * symbol to the parser's global scope. compile later hands the script's tokens to the same parser,
 * so registered names are visible to it. Every call replaces the parser's token stream, so the
 * calls must not overlap.
 */
#include "pasCompiler.h"

#include "pasLog.h"
#include "pasParser.h"

namespace pas {

// ============================================================================ Compiler

Compiler::Compiler(Program& program) : m_parser(std::make_unique<Parser>(program)) {}

Compiler::~Compiler() = default;

const QList<CompileMessage>& Compiler::messages() const
{
    return m_parser->messages;
}

// Replaces any tokens left from registrations. The files list comes from the lexer that produced
// these tokens.
void Compiler::compile(const std::vector<Token>& tokens, const QStringList& files)
{
    Parser& p = *m_parser;
    p.setTokens(tokens);
    p.files = files;
    p.parseProgram();
}

namespace {

// Runs a registration on a copy of the global scope, so that a failure changes nothing.
template <class F>
bool guarded(Parser& p, const QString& text, QString* error, F&& body)
{
    // The global scope is copied by value before any parsing. It is restored only for a
    // CompileError; any other exception leaves the scope as the body left it.
    const Scope saved = p.globals;
    try {
        // The lexer gets an empty set of defines and an empty include reader.
        Lexer lx({}, {});
        p.setTokens(lx.tokenize(text));
        // A single empty file name, so messages about this text carry an empty file, as the main
        // script's messages do.
        p.files = QStringList{QString()};
        body();
        return true;
    } catch (const CompileError& e) {
        p.globals = saved;
        // The host goes on without it; scripts using the name then fail to compile.
        qCWarning(lcPascal) << "Registration of" << text << "failed:" << e.msg.toString();
        if (error)
            *error = e.msg.toString();
        return false;
    }
}

} // namespace

bool Compiler::addHostRoutine(const QString& declaration, HostMethod fn, QString* error)
{
    Parser& p = *m_parser;
    return guarded(p, declaration, error, [&] {
        // The text must start with the keyword, for example "function Twice(x: Integer): Integer".
        if (!p.is(Tok::Procedure) && !p.is(Tok::Function))
            p.error(QStringLiteral("'procedure' or 'function' expected"));
        const bool isFunction = p.is(Tok::Function);
        p.next();
        auto h = std::make_unique<HostRoutine>();
        Token nt;
        // Fills the name, parameters and result type, and gives the name's token in nt, which
        // declare takes.
        p.parseHeader(isFunction, h->name, h->params, h->result, nt);
        // Rejects trailing text such as a body or a second declaration.
        if (!p.is(Tok::Eof))
            p.error(QStringLiteral("Unexpected text after the declaration"));
        h->fn = std::move(fn);
        Symbol* s = p.newSymbol(Symbol::Host, h->name);
        s->host = h.get();
        s->type = h->result;
        p.declare(nt, s);
        // Ownership moves to the program only after declare has succeeded. If anything throws
        // earlier, the unique_ptr frees h and guarded restores the scope.
        p.prog.hosts.push_back(std::move(h));
    });
}

bool Compiler::addConstant(const QString& name, const QString& typeName, const QVariant& value, QString* error)
{
    Parser& p = *m_parser;
    // Builds the text "name:type". For example, ("MaxItems", "Integer", 100) parses
    // "MaxItems:Integer", and fromVariant stores 100 converted to that type.
    return guarded(p, name + ":" + typeName, error, [&] {
        const Token nt = p.expectIdent();
        p.expect(Tok::Colon);
        Type* t = p.lookupType(p.expectIdent());
        if (!p.is(Tok::Eof))
            p.error(QStringLiteral("Invalid constant"));
        Symbol* s = p.newSymbol(Symbol::Const, nt.text);
        s->type = t;
        fromVariant(s->value, value, t);
        p.declare(nt, s);
    });
}

bool Compiler::addType(const QString& name, const QString& pascalText, QString* error)
{
    Parser& p = *m_parser;
    // One trailing semicolon is stripped because one is appended below. For example, ("TList",
    // "array of Integer;") parses "TList = array of Integer;".
    QString text = pascalText.trimmed();
    if (text.endsWith(u';'))
        text.chop(1);
    return guarded(p, name + " = " + text + ";", error, [&] {
        const Token nt = p.expectIdent();
        p.expect(Tok::Eq);
        Type* t = p.parseType(nt.text);
        p.expect(Tok::Semi);
        if (!p.is(Tok::Eof))
            p.error(QStringLiteral("Unexpected text after the type"));
        Symbol* s = p.newSymbol(Symbol::TypeName, nt.text);
        s->type = t;
        p.declare(nt, s);
    });
}

} // namespace pas
