/*
 * Declares the parser's state and the Parser class, which reads a token vector and builds program
 * types, symbols, expression nodes and statement nodes. Tokens are read at pos through tok, peek,
 * next and accept. Names resolve through the current routine's scope, then globals, then system.
 * Every error is thrown as a CompileError that carries the offending token's file, line and
 * column. prog.types and symbols own the types and symbols, and everything else holds raw pointers
 * into them.
 */
#pragma once
// The parser's shared state: symbols, scopes and the Parser class whose members are
// spread by role over pasParser.cpp (setup, types, declarations), pasParseExpr.cpp,
// pasParseStmt.cpp, pasOperators.cpp (operators and conversions) and pasIntrinsics.cpp.
// Private to the compiler.
#include "pasCall.h"
#include "pasCompiler.h"
#include "pasExpr.h"
#include "pasStmt.h"

#include <QHash>

#include <algorithm>
#include <limits>

namespace pas {

// Routines the parser expands inline instead of calling.
enum class Intrinsic {
    // None is the value Symbol carries for every kind other than Intrinsic_.
    None, Length, SetLength, High, Low, Inc, Dec, Ord, Chr, Succ, Pred, Abs, Random,
    RaiseException, Include, Exclude, GetArrayLength, SetArrayLength, Exit, Break, Continue,
    Assigned, Sqr, SizeOf,
};

struct Symbol {
    // k decides which of the fields below are meaningful: global, slot and byRef for Var; value
    // for Const; routine, host or native for the three routine kinds; intrinsic for Intrinsic_.
    enum K { Var, Const, TypeName, Routine_, Host, Native, Intrinsic_ } k = Var;
    QString name;
    Type* type = nullptr;
    // variables
    bool global = true;
    // Index into the global slots or the current routine's local slots, chosen by global; -1 is
    // the unassigned default.
    int slot = -1;
    bool byRef = false;
    bool used = false;
    bool hint = false; // report when never used
    // Filled by declare from the declaring token; file is an index into Parser::files.
    int line = 0, col = 0, file = 0;
    // constants
    Value value;
    Routine* routine = nullptr;
    HostRoutine* host = nullptr;
    NativeRoutine* native = nullptr;
    Intrinsic intrinsic = Intrinsic::None;
};

using Scope = QHash<QString, Symbol*>;

// Storage of a record opened by a with statement, kept as the same global, slot and byRef triple
// that varNode takes. withs holds one entry per open with, innermost last.
struct WithScope {
    Type* rec;
    bool global;
    int slot;
    bool byRef;
};

// Per-routine parse state: its local symbols, and the next free local slot, which allocSlot
// advances.
struct RoutineCtx {
    Routine* r = nullptr;
    Scope scope;
    int nextSlot = 0;
};

class Parser {
public:
    explicit Parser(Program& p);

    Program& prog;
    std::vector<std::unique_ptr<Symbol>> symbols;
    std::vector<std::unique_ptr<NativeRoutine>> natives;
    Scope system, globals;
    std::vector<WithScope> withs;
    RoutineCtx* cur = nullptr; // null in the main program
    int loopDepth = 0;
    // labels and gotos of the routine being parsed
    struct LabelInfo {
        int id = 0;
        // Stays -1 until the label is set inside some statement list.
        int block = -1; // statement list where it is set
    };
    struct PendingGoto {
        QString key;
        Token at;
        // Copied from blocks when the goto is parsed, so checkGotos can later compare it with the
        // block where the label is set.
        std::vector<int> blocks; // statement lists around the goto
    };
    QHash<QString, LabelInfo> labels;
    std::vector<PendingGoto> gotos;
    // Ids of the statement lists currently open, innermost last; nextBlock hands out new ids.
    std::vector<int> blocks;
    int nextBlock = 0, nextLabel = 1;
    // Counter kept by Nest; parsing fails once it exceeds Compiler::kMaxNesting.
    int nesting = 0;
    int callCount = 0; // user and host calls parsed so far
    QList<CompileMessage> messages;
    std::vector<StmtP> globalInits;

    std::vector<Token> toks;
    QStringList files;
    size_t pos = 0;

    // built-in types
    Type* tException = nullptr;
    Type* tErrorKind = nullptr;
    Type *tVoid, *tInt64, *tInteger, *tBool, *tChar, *tString, *tFloat, *tNil, *tDateTime, *tCardinal, *tUInt64, *tVariant;

    // ---- helpers ----
    Type* newType(Kind k, const QString& name)
    {
        // The Type is owned by prog.types through a unique_ptr, so the returned raw pointer stays
        // valid while prog lives.
        prog.types.push_back(std::make_unique<Type>());
        Type* t = prog.types.back().get();
        t->kind = k;
        t->name = name;
        return t;
    }
    Type* intType(const QString& name, int bits, bool isSigned)
    {
        Type* t = newType(Kind::Integer, name);
        t->bits = bits;
        t->isSigned = isSigned;
        // A 64-bit type, signed or not, gets the whole qint64 range, because shifting 1 by 64
        // would overflow. For the others, bits=8 signed gives -128..127, and bits=16 unsigned
        // gives 0..65535.
        if (bits == 64) {
            t->lo = std::numeric_limits<qint64>::min();
            t->hi = std::numeric_limits<qint64>::max();
        } else if (isSigned) {
            t->lo = -(qint64(1) << (bits - 1));
            t->hi = (qint64(1) << (bits - 1)) - 1;
        } else {
            t->lo = 0;
            t->hi = (qint64(1) << bits) - 1;
        }
        return t;
    }
    Symbol* newSymbol(Symbol::K k, const QString& name)
    {
        // symbols owns the new Symbol; it is not visible to lookup until declare puts it into a
        // scope.
        symbols.push_back(std::make_unique<Symbol>());
        Symbol* s = symbols.back().get();
        s->k = k;
        s->name = name;
        return s;
    }

    const Token& tok() const { return toks[pos]; }
    // Clamped to the last token, so lookahead past the end keeps returning that last token.
    const Token& peek(size_t n = 1) const { return toks[std::min(pos + n, toks.size() - 1)]; }
    bool is(Tok k) const { return tok().kind == k; }
    bool isIdent(const char* key) const { return tok().kind == Tok::Ident && tok().key == QLatin1String(key); }
    void next()
    {
        // pos never moves past the last token, so repeated next calls at the end stay on it.
        if (pos + 1 < toks.size())
            ++pos;
    }
    bool accept(Tok k)
    {
        if (is(k)) {
            next();
            return true;
        }
        return false;
    }

    [[noreturn]] void errorAt(const Token& t, const QString& text)
    {
        CompileMessage m;
        // QStringList::value gives an empty name for a file index it does not hold.
        m.file = files.value(t.file);
        m.line = t.line;
        m.col = t.col;
        m.text = text;
        throw CompileError{m};
    }
    [[noreturn]] void error(const QString& text) { errorAt(tok(), text); }

    void expect(Tok k)
    {
        if (!accept(k))
            error(QStringLiteral("%1 expected but %2 found").arg(QLatin1String(Lexer::tokenName(k)), describe(tok())));
    }
    QString describe(const Token& t) const
    {
        switch (t.kind) {
        case Tok::Ident: return QStringLiteral("identifier '%1'").arg(t.text);
        case Tok::Int: return QStringLiteral("number %1").arg(t.ival);
        case Tok::Str: return QStringLiteral("string constant");
        default: return QLatin1String(Lexer::tokenName(t.kind));
        }
    }
    Token expectIdent()
    {
        if (!is(Tok::Ident))
            error(QStringLiteral("Identifier expected but %1 found").arg(describe(tok())));
        Token t = tok();
        next();
        return t;
    }

    struct Nest {
        Parser& p;
        // The nesting count goes up when a Nest is built and back down when it is destroyed, so it
        // tracks the recursion of the parse functions that hold one.
        explicit Nest(Parser& parser) : p(parser)
        {
            if (++p.nesting > Compiler::kMaxNesting)
                p.error(QStringLiteral("Nesting too deep"));
        }
        ~Nest() { --p.nesting; }
    };

    ExprP checked(ExprP e, std::initializer_list<const Expr*> kids)
    {
        // The depth is one more than the deepest non-null child. For children of depths 2 and 5
        // plus a null, the result is 6. A leaf with no children gets 1.
        int d = 0;
        for (const Expr* k : kids)
            if (k)
                d = std::max(d, k->depth);
        e->depth = d + 1;
        if (e->depth > Compiler::kMaxExprDepth)
            errorAt(tok(), QStringLiteral("Expression too complex"));
        return e;
    }

    static QString typeName(const Type* t)
    {
        if (!t)
            return QStringLiteral("untyped");
        return t->name;
    }

    // ---- scopes ----
    Symbol* lookup(const QString& key)
    {
        // The current routine's scope is searched first, so its names shadow globals, and globals
        // shadow system names. Keys must already be in the lower-cased form that declare stores.
        if (cur) {
            auto it = cur->scope.constFind(key);
            if (it != cur->scope.constEnd())
                return *it;
        }
        auto g = globals.constFind(key);
        if (g != globals.constEnd())
            return *g;
        auto s = system.constFind(key);
        if (s != system.constEnd())
            return *s;
        return nullptr;
    }
    Scope& scope() { return cur ? cur->scope : globals; }
    void declare(const Token& at, Symbol* s)
    {
        // Duplicates are checked only within the current scope, so a local may reuse a global or
        // system name.
        Scope& sc = scope();
        const QString key = s->name.toLower();
        if (sc.contains(key))
            errorAt(at, QStringLiteral("Duplicate identifier '%1'").arg(s->name));
        s->line = at.line;
        s->col = at.col;
        s->file = at.file;
        sc.insert(key, s);
    }
    int allocSlot(Type* t, bool init)
    {
        // Inside a routine the slot is local. A typed slot is registered in locals only when init
        // asks for initialisation. Untyped or managed slots go into managed whatever init says.
        // For a global, the type is recorded only when init is set, and nullptr otherwise.
        if (cur) {
            const int s = cur->nextSlot++;
            if (t && init)
                cur->r->locals.push_back({s, t});
            if (!t || t->isManaged())
                cur->r->managed.push_back(s);
            return s;
        }
        const int s = prog.globalCount++;
        prog.globals.push_back({s, init ? t : nullptr});
        return s;
    }

    ExprP varExpr(Symbol* s, int line)
    {
        // Marks the symbol used, which reportUnused checks for symbols flagged with hint.
        s->used = true;
        return varNode(s->type, line, s->global, s->slot, s->byRef);
    }
    static ExprP varNode(Type* t, int line, bool global, int slot, bool byRef)
    {
        // Picks one of four VarExpr instantiations, so storage kind and by-reference access are
        // fixed when the node is built.
        if (global)
            return byRef ? ExprP(new VarExpr<Store::Global, true>(t, line, slot))
                         : ExprP(new VarExpr<Store::Global, false>(t, line, slot));
        return byRef ? ExprP(new VarExpr<Store::Local, true>(t, line, slot))
                     : ExprP(new VarExpr<Store::Local, false>(t, line, slot));
    }
    ExprP constInt(Type* t, qint64 v, int line)
    {
        Value val;
        val.i = v;
        return ExprP(new ConstExpr(t, line, val));
    }
    ExprP constFloat(double v, int line)
    {
        Value val;
        val.f = v;
        return ExprP(new ConstExpr(tFloat, line, val));
    }
    ExprP constStr(const QString& s, int line)
    {
        Value val;
        val.s = s;
        return ExprP(new ConstExpr(tString, line, val));
    }

    Context constCtx; // for reading constants; they never touch it

    // A declaration's value: must already be a constant.
    ExprP constant(ExprP e, const Token& at)
    {
        if (!e->isConst())
            errorAt(at, QStringLiteral("Constant expression expected"));
        return e;
    }

    // Evaluates a node whose operands are all constants.
    ExprP fold(ExprP e, const Token* where = nullptr)
    {
        // A node that is already a ConstExpr passes through unchanged. Otherwise it is run once in
        // constCtx, and a ScriptError raised during evaluation is reported as a compile error at
        // where, or at the current token if where is null.
        if (e->isConst())
            return e;
        Context& ctx = constCtx;
        Value v;
        try {
            e->evalValue(ctx, v);
        } catch (const ScriptError& err) {
            errorAt(where ? *where : tok(), err.message);
        }
        Value c;
        copyValue(c, v, e->type);
        // For float and ordinal results the i field is also taken over directly from v after
        // copyValue.
        if (e->type->kind == Kind::Float || e->type->isOrdinal())
            c.i = v.i;
        return ExprP(new ConstExpr(e->type, e->line, c));
    }
    static bool allConst(std::initializer_list<const Expr*> kids)
    {
        // Unlike checked, every child must be non-null here.
        for (const Expr* k : kids)
            if (!k->isConst())
                return false;
        return true;
    }

    // ---- types ----
    Type* parseType(const QString& name = QString());
    Type* parseParamType(bool& isOpen);
    Type* lookupType(const Token& t)
    {
        // Fails with "Unknown type" when the name is not declared at all, and with "Type expected"
        // when it names something other than a type.
        Symbol* s = lookup(t.key);
        if (!s || s->k != Symbol::TypeName)
            errorAt(t, s ? QStringLiteral("Type expected but '%1' found").arg(t.text)
                         : QStringLiteral("Unknown type '%1'").arg(t.text));
        return s->type;
    }
    qint64 constOrdinal(Type** typeOut = nullptr)
    {
        const Token at = tok();
        // The expression must already be constant and of an ordinal type; its integer value is
        // read through constCtx, and typeOut, when given, receives its type.
        ExprP e = constant(parseExpr(), at);
        if (!e->type->isOrdinal())
            errorAt(at, QStringLiteral("Ordinal constant expected"));
        if (typeOut)
            *typeOut = e->type;
        return e->evalInt(constCtx);
    }

    // ---- conversions ----
    bool assignable(Type* to, Type* from) const;
    ExprP coerce(ExprP e, Type* to, const Token& at);
    ExprP toArray(ExprP e, Type* to, const Token& at);
    ExprP toSet(ExprP e, const Token& at);
    // Integer arithmetic as the platform's compilers type it: Integer operands give a
    // 32-bit Integer, Cardinals a Cardinal, a 64-bit operand an Int64 or UInt64.
    bool unsignedOperand(const Expr* e);
    Type* intResult(const Expr* l, const Expr* r);
    Type* intArith(Type* t);
    ExprP floatOperand(ExprP e);

    // ---- expressions ----
    ExprP parseExpr();
    ExprP parseSimple();
    ExprP parseTerm();
    ExprP parseFactor();
    ExprP parseDesignator(bool forAssignment = false);
    ExprP selectors(ExprP e);
    ExprP binary(Tok op, ExprP l, ExprP r, const Token& at);
    ExprP parseCall(Symbol* s, const Token& at);
    std::vector<ExprP> parseArgs(const std::vector<Param>& params, const Token& at, const QString& name);
    ExprP parseIntrinsic(Symbol* s, const Token& at, StmtP* asStatement);
    void addIntrinsics();
    static bool isWriteRoutine(const HostRoutine& h);
    ExprP parseWrite(Symbol* s, const Token& at);
    ExprP parseBracket();
    Type* parseProcType(const QString& name);
    Type* procTypeOf(Routine* r);
    ExprP indirectCall(ExprP callee, const Token& at);
    ExprP routineValue(Symbol* s, int line);
    ExprP bareRoutine(Type* want);
    ExprP parseInitialValue(Type* t);
    ExprP parseArrayConst(Type* t);

    // ---- statements ----
    StmtP parseStatement();
    StmtP parseCompound();
    std::vector<StmtP> parseStatementList(std::initializer_list<Tok> enders);
    StmtP parseSimpleStatement();
    StmtP parseIf();
    StmtP parseCase();
    StmtP parseFor();
    StmtP parseWhile();
    StmtP parseRepeat();
    StmtP parseWith();
    StmtP parseTry();
    StmtP parseRaise();
    StmtP parseGoto();
    void parseLabelSection();
    void checkGotos();
    static QString labelKey(const Token& t);
    StmtP assignment(ExprP target, ExprP rhs, const Token& at, int callsBefore);

    // ---- declarations ----
    void parseConstSection();
    void parseTypeSection();
    void parseVarSection();
    void parseRoutine();
    void parseDeclarations();
    void parseHeader(bool isFunction, QString& name, std::vector<Param>& params, Type*& result, Token& nameTok);
    void parseProgram();
    void reportUnused(const Scope& sc);

    void setTokens(std::vector<Token> t)
    {
        // Resets pos, so parsing restarts at the first of the new tokens.
        toks = std::move(t);
        pos = 0;
    }
};

} // namespace pas
