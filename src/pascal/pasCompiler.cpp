#include "pasCompiler.h"

#include "pasCall.h"
#include "pasExpr.h"
#include "pasRtl.h"
#include "pasStmt.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>

namespace pas {

namespace {

enum class Intrinsic {
    None, Length, SetLength, High, Low, Inc, Dec, Ord, Chr, Succ, Pred, Abs, Random,
    RaiseException, Include, Exclude, GetArrayLength, SetArrayLength, Exit, Break, Continue,
    Assigned, Sqr,
};

} // namespace

struct Symbol {
    enum K { Var, Const, TypeName, Routine_, Host, Native, Intrinsic_ } k = Var;
    QString name;
    Type* type = nullptr;
    // variables
    bool global = true;
    int slot = -1;
    bool byRef = false;
    bool used = false;
    bool hint = false; // report when never used
    int line = 0, col = 0, file = 0;
    // constants
    Value value;
    Routine* routine = nullptr;
    HostRoutine* host = nullptr;
    NativeRoutine* native = nullptr;
    Intrinsic intrinsic = Intrinsic::None;
};

using Scope = QHash<QString, Symbol*>;

struct WithScope {
    Type* rec;
    bool global;
    int slot;
    bool byRef;
};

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
    int nesting = 0;
    int callCount = 0; // user and host calls parsed so far
    QList<CompileMessage> messages;
    std::vector<StmtP> globalInits;

    std::vector<Token> toks;
    QStringList files;
    size_t pos = 0;

    // built-in types
    Type* tException = nullptr;
    Type *tVoid, *tInt64, *tInteger, *tBool, *tChar, *tString, *tFloat, *tNil, *tDateTime, *tCardinal;

    // ---- helpers ----
    Type* newType(Kind k, const QString& name)
    {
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
        symbols.push_back(std::make_unique<Symbol>());
        Symbol* s = symbols.back().get();
        s->k = k;
        s->name = name;
        return s;
    }

    const Token& tok() const { return toks[pos]; }
    const Token& peek(size_t n = 1) const { return toks[std::min(pos + n, toks.size() - 1)]; }
    bool is(Tok k) const { return tok().kind == k; }
    bool isIdent(const char* key) const { return tok().kind == Tok::Ident && tok().key == QLatin1String(key); }
    void next()
    {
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
        explicit Nest(Parser& parser) : p(parser)
        {
            if (++p.nesting > Compiler::kMaxNesting)
                p.error(QStringLiteral("Nesting too deep"));
        }
        ~Nest() { --p.nesting; }
    };

    ExprP checked(ExprP e, std::initializer_list<const Expr*> kids)
    {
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
        s->used = true;
        return varNode(s->type, line, s->global, s->slot, s->byRef);
    }
    static ExprP varNode(Type* t, int line, bool global, int slot, bool byRef)
    {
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
        if (e->type->kind == Kind::Float || e->type->isOrdinal())
            c.i = v.i;
        return ExprP(new ConstExpr(e->type, e->line, c));
    }
    static bool allConst(std::initializer_list<const Expr*> kids)
    {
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
        Symbol* s = lookup(t.key);
        if (!s || s->k != Symbol::TypeName)
            errorAt(t, s ? QStringLiteral("Type expected but '%1' found").arg(t.text)
                         : QStringLiteral("Unknown type '%1'").arg(t.text));
        return s->type;
    }
    qint64 constOrdinal(Type** typeOut = nullptr)
    {
        const Token at = tok();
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
    ExprP parseBracket();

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
    StmtP assignment(ExprP target, ExprP rhs, const Token& at, int callsBefore);

    // ---- declarations ----
    void parseConstSection();
    void parseTypeSection();
    void parseVarSection();
    void parseRoutine();
    void parseHeader(bool isFunction, QString& name, std::vector<Param>& params, Type*& result, Token& nameTok);
    void parseProgram();
    void reportUnused(const Scope& sc);

    void setTokens(std::vector<Token> t)
    {
        toks = std::move(t);
        pos = 0;
    }
};

// ============================================================================ setup

Parser::Parser(Program& p) : prog(p)
{
    tVoid = newType(Kind::Void, "void");
    tNil = newType(Kind::Nil, "nil");
    tInt64 = intType("Int64", 64, true);
    tInteger = intType("Integer", 32, true);
    tCardinal = intType("Cardinal", 32, false);
    tBool = newType(Kind::Boolean, "Boolean");
    tBool->lo = 0;
    tBool->hi = 1;
    tChar = newType(Kind::Char, "Char");
    tChar->bits = 16;
    tChar->isSigned = false;
    tChar->lo = 0;
    tChar->hi = 0xFFFF;
    tString = newType(Kind::String, "string");
    tFloat = newType(Kind::Float, "Double");
    tDateTime = tFloat;

    auto addType = [&](const char* name, Type* t) {
        Symbol* s = newSymbol(Symbol::TypeName, QString::fromLatin1(name));
        s->type = t;
        system.insert(s->name.toLower(), s);
    };
    addType("Int64", tInt64);
    addType("Integer", tInteger);
    addType("Longint", tInteger);
    addType("Cardinal", tCardinal);
    addType("LongWord", tCardinal);
    addType("DWord", tCardinal);
    addType("Byte", intType("Byte", 8, false));
    addType("ShortInt", intType("ShortInt", 8, true));
    addType("Word", intType("Word", 16, false));
    addType("SmallInt", intType("SmallInt", 16, true));
    addType("NativeInt", tInt64);
    addType("Boolean", tBool);
    addType("Char", tChar);
    addType("WideChar", tChar);
    addType("AnsiChar", tChar);
    for (const char* n : {"string", "AnsiString", "WideString", "UnicodeString", "ShortString", "PChar"})
        addType(n, tString);
    for (const char* n : {"Double", "Single", "Extended", "Currency", "Real", "TDateTime"})
        addType(n, tFloat);

    auto addConst = [&](const char* name, Type* t, qint64 i) {
        Symbol* s = newSymbol(Symbol::Const, QString::fromLatin1(name));
        s->type = t;
        s->value.i = i;
        system.insert(s->name.toLower(), s);
    };
    addConst("True", tBool, 1);
    addConst("False", tBool, 0);
    addConst("MaxInt", tInteger, 0x7FFFFFFF);
    {
        Symbol* s = newSymbol(Symbol::Const, "Pi");
        s->type = tFloat;
        s->value.f = M_PI;
        system.insert("pi", s);
    }

    static const std::pair<const char*, Intrinsic> intrinsics[] = {
        {"Length", Intrinsic::Length}, {"SetLength", Intrinsic::SetLength}, {"High", Intrinsic::High},
        {"Low", Intrinsic::Low}, {"Inc", Intrinsic::Inc}, {"Dec", Intrinsic::Dec}, {"Ord", Intrinsic::Ord},
        {"Chr", Intrinsic::Chr}, {"Succ", Intrinsic::Succ}, {"Pred", Intrinsic::Pred}, {"Abs", Intrinsic::Abs},
        {"Random", Intrinsic::Random}, {"RaiseException", Intrinsic::RaiseException},
        {"Include", Intrinsic::Include}, {"Exclude", Intrinsic::Exclude},
        {"GetArrayLength", Intrinsic::GetArrayLength}, {"SetArrayLength", Intrinsic::SetArrayLength},
        {"Exit", Intrinsic::Exit}, {"Break", Intrinsic::Break}, {"Continue", Intrinsic::Continue},
        {"Assigned", Intrinsic::Assigned}, {"Sqr", Intrinsic::Sqr},
    };
    for (const auto& [name, id] : intrinsics) {
        Symbol* s = newSymbol(Symbol::Intrinsic_, QString::fromLatin1(name));
        s->intrinsic = id;
        system.insert(s->name.toLower(), s);
    }

    // Run-time library routines, declared in Pascal.
    for (const NativeDecl& d : nativeDecls()) {
        Lexer lx({}, {});
        setTokens(lx.tokenize(QString::fromLatin1(d.decl)));
        const bool isFunction = is(Tok::Function);
        next();
        auto nr = std::make_unique<NativeRoutine>();
        nr->decl = d.decl;
        nr->fn = d.fn;
        Token nameTok;
        parseHeader(isFunction, nr->name, nr->params, nr->result, nameTok);
        Symbol* s = newSymbol(Symbol::Native, nr->name);
        s->native = nr.get();
        s->type = nr->result;
        system.insert(nr->name.toLower(), s);
        natives.push_back(std::move(nr));
    }
}

// ============================================================================ types

Type* Parser::parseType(const QString& name)
{
    Nest nest(*this);
    const Token at = tok();
    if (accept(Tok::LParen)) {
        Type* t = newType(Kind::Enum, name.isEmpty() ? QStringLiteral("enumeration") : name);
        std::vector<Token> names;
        do {
            names.push_back(expectIdent());
        } while (accept(Tok::Comma));
        expect(Tok::RParen);
        for (const Token& n : names)
            t->enumNames << n.text;
        t->lo = 0;
        t->hi = qint64(names.size()) - 1;
        for (size_t k = 0; k < names.size(); ++k) {
            Symbol* s = newSymbol(Symbol::Const, names[k].text);
            s->type = t;
            s->value.i = qint64(k);
            declare(names[k], s);
        }
        return t;
    }
    if (accept(Tok::Record)) {
        Type* t = newType(Kind::Record, name.isEmpty() ? QStringLiteral("record") : name);
        while (!is(Tok::End)) {
            std::vector<Token> names;
            do {
                names.push_back(expectIdent());
            } while (accept(Tok::Comma));
            expect(Tok::Colon);
            Type* ft = parseType();
            for (const Token& n : names) {
                if (t->fieldIndex(n.key) >= 0)
                    errorAt(n, QStringLiteral("Duplicate identifier '%1'").arg(n.text));
                t->fields.push_back({n.key, n.text, ft});
            }
            if (!accept(Tok::Semi))
                break;
        }
        expect(Tok::End);
        t->cells = 1;
        for (const Field& f : t->fields)
            t->cells += f.type->cells;
        if (t->cells > kMaxStaticElements)
            errorAt(at, QStringLiteral("Record too large"));
        return t;
    }
    if (accept(Tok::Array)) {
        if (accept(Tok::LBrack)) {
            // array[a..b, c..d] of T: nested static arrays
            std::vector<std::pair<qint64, qint64>> ranges;
            do {
                const Token rt = tok();
                qint64 lo, hi;
                if (is(Tok::Ident) && lookup(tok().key) && lookup(tok().key)->k == Symbol::TypeName) {
                    Type* it = lookupType(expectIdent());
                    if (!it->isOrdinal())
                        errorAt(rt, QStringLiteral("Ordinal type expected"));
                    lo = it->lo;
                    hi = it->hi;
                } else {
                    lo = constOrdinal();
                    expect(Tok::DotDot);
                    hi = constOrdinal();
                }
                if (hi < lo || hi - lo >= kMaxStaticElements)
                    errorAt(rt, QStringLiteral("Invalid array bounds"));
                ranges.push_back({lo, hi});
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
            expect(Tok::Of);
            Type* elem = parseType();
            qint64 total = 1;
            for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
                total *= it->second - it->first + 1;
                if (total > kMaxStaticElements)
                    errorAt(at, QStringLiteral("Array too large"));
                Type* t = newType(Kind::StaticArray, QString());
                t->lo = it->first;
                t->hi = it->second;
                t->elem = elem;
                t->cells = t->length() * elem->cells;
                if (t->cells > kMaxStaticElements)
                    errorAt(at, QStringLiteral("Array too large"));
                t->name = QStringLiteral("array[%1..%2] of %3").arg(t->lo).arg(t->hi).arg(elem->name);
                elem = t;
            }
            if (!name.isEmpty())
                elem->name = name;
            return elem;
        }
        expect(Tok::Of);
        Type* elem = parseType();
        Type* t = newType(Kind::DynArray, name.isEmpty() ? QStringLiteral("array of %1").arg(elem->name) : name);
        t->elem = elem;
        return t;
    }
    if (accept(Tok::Set)) {
        expect(Tok::Of);
        const Token et = tok();
        Type* base = parseType();
        if (!base->isOrdinal() || base->lo < 0 || base->hi >= kMaxSetElements)
            errorAt(et, QStringLiteral("Sets may only hold ordinals from 0 to 255"));
        Type* t = newType(Kind::Set, name.isEmpty() ? QStringLiteral("set of %1").arg(base->name) : name);
        t->elem = base;
        return t;
    }
    if (is(Tok::Ident)) {
        Symbol* s = lookup(tok().key);
        if (s && s->k == Symbol::TypeName) {
            next();
            if (s->type->kind == Kind::String && accept(Tok::LBrack)) { // string[n]
                constOrdinal();
                expect(Tok::RBrack);
            }
            return s->type;
        }
    }
    if (is(Tok::Ident) && !lookup(tok().key))
        error(QStringLiteral("Unknown type '%1'").arg(tok().text));
    if (is(Tok::Caret) || is(Tok::File))
        error(QStringLiteral("Pointer and file types are not supported"));
    // Subrange: const .. const
    Type* bt = nullptr;
    const qint64 lo = constOrdinal(&bt);
    expect(Tok::DotDot);
    const qint64 hi = constOrdinal();
    if (hi < lo)
        errorAt(at, QStringLiteral("Invalid subrange"));
    Type* t = newType(bt->kind, name.isEmpty() ? QStringLiteral("%1..%2").arg(lo).arg(hi) : name);
    t->lo = lo;
    t->hi = hi;
    t->bits = bt->bits;
    t->isSigned = bt->isSigned;
    t->enumNames = bt->enumNames;
    return t;
}

Type* Parser::parseParamType(bool& isOpen)
{
    isOpen = false;
    if (accept(Tok::Array)) {
        expect(Tok::Of);
        isOpen = true;
        if (accept(Tok::Const)) {
            Type* t = newType(Kind::ConstArray, QStringLiteral("array of const"));
            return t;
        }
        Type* elem = parseType();
        Type* t = newType(Kind::OpenArray, QStringLiteral("array of %1").arg(elem->name));
        t->elem = elem;
        return t;
    }
    const Token at = expectIdent();
    return lookupType(at);
}

// ============================================================================ conversions

bool Parser::assignable(Type* to, Type* from) const
{
    if (sameType(to, from))
        return true;
    switch (to->kind) {
    case Kind::Integer: return from->kind == Kind::Integer;
    case Kind::Float: return from->kind == Kind::Integer || from->kind == Kind::Float;
    case Kind::String: return from->kind == Kind::Char;
    case Kind::Enum: return from->kind == Kind::Enum && from->enumNames == to->enumNames && to->enumNames.size();
    case Kind::DynArray: return from->kind == Kind::Nil;
    case Kind::Set:
        return from->kind == Kind::Set
            && (!from->elem || !to->elem || from->elem->kind == to->elem->kind);
    default: return false;
    }
}

ExprP Parser::toSet(ExprP e, const Token& at)
{
    if (e->type->kind != Kind::Set)
        errorAt(at, QStringLiteral("Set expected"));
    return e;
}

// [a, b] given where an array is expected: an array constructor.
ExprP Parser::toArray(ExprP e, Type* to, const Token& at)
{
    auto* cons = dynamic_cast<SetConsExpr*>(e.get());
    if (!cons)
        errorAt(at, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(e->type)));
    const bool tagged = to->kind == Kind::ConstArray;
    auto arr = std::make_unique<ArrayConsExpr>(to, e->line, tagged);
    int depth = 0;
    for (auto& [a, b] : cons->items) {
        if (b)
            errorAt(at, QStringLiteral("Ranges are not allowed in an array constructor"));
        if (tagged) {
            if (!(a->type->isOrdinal() || a->type->kind == Kind::Float || a->type->kind == Kind::String))
                errorAt(at, QStringLiteral("Type '%1' cannot be passed in an array of const").arg(typeName(a->type)));
            arr->items.push_back(std::move(a));
        } else {
            arr->items.push_back(coerce(std::move(a), to->elem, at));
        }
        depth = std::max(depth, arr->items.back()->depth);
    }
    arr->depth = depth + 1;
    return arr;
}

ExprP Parser::coerce(ExprP e, Type* to, const Token& at)
{
    Type* from = e->type;
    if (to->kind == Kind::OpenArray || to->kind == Kind::ConstArray || to->kind == Kind::DynArray) {
        if (dynamic_cast<SetConsExpr*>(e.get()) && from->kind == Kind::Set)
            return toArray(std::move(e), to, at);
        if (to->kind == Kind::OpenArray
            && (from->kind == Kind::DynArray || from->kind == Kind::StaticArray || from->kind == Kind::OpenArray)
            && sameType(from->elem, to->elem))
            return e;
        if (to->kind == Kind::OpenArray && assignable(to->elem, from) && from->kind != Kind::Set) {
            // A single value where an open array is expected is not allowed.
        }
    }
    if (assignable(to, from)) {
        if (to->kind == Kind::Float && from->kind == Kind::Integer) {
            if (e->isConst())
                return constFloat(double(e->evalInt(constCtx)), e->line);
            struct ToFloat : Expr {
                ExprP x;
                ToFloat(Type* t, ExprP e) : Expr(t, e->line), x(std::move(e)) { depth = x->depth + 1; }
                double evalFloat(Context& c) override { return double(x->evalInt(c)); }
            };
            return ExprP(new ToFloat(to, std::move(e)));
        }
        if (to->kind == Kind::String && from->kind == Kind::Char) {
            if (e->isConst())
                return constStr(QString(QChar(char16_t(e->evalInt(constCtx)))), e->line);
            struct ToStr : Expr {
                ExprP x;
                ToStr(Type* t, ExprP e) : Expr(t, e->line), x(std::move(e)) { depth = x->depth + 1; }
                QString evalStr(Context& c) override { return QString(QChar(char16_t(x->evalInt(c)))); }
            };
            return ExprP(new ToStr(to, std::move(e)));
        }
        return e;
    }
    if (to->kind == Kind::Char && from->kind == Kind::String && e->isConst()) {
        const QString s = static_cast<ConstExpr*>(e.get())->v.s;
        if (s.size() == 1)
            return constInt(to, s.at(0).unicode(), e->line);
    }
    errorAt(at, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(from)));
}

// ============================================================================ expressions

ExprP Parser::parseExpr()
{
    Nest nest(*this);
    ExprP l = parseSimple();
    for (;;) {
        const Token at = tok();
        switch (at.kind) {
        case Tok::Eq: case Tok::Ne: case Tok::Lt: case Tok::Gt: case Tok::Le: case Tok::Ge: case Tok::In:
            next();
            l = binary(at.kind, std::move(l), parseSimple(), at);
            break;
        default:
            return l;
        }
    }
}

ExprP Parser::parseSimple()
{
    ExprP l = parseTerm();
    for (;;) {
        const Token at = tok();
        switch (at.kind) {
        case Tok::Plus: case Tok::Minus: case Tok::Or: case Tok::Xor:
            next();
            l = binary(at.kind, std::move(l), parseTerm(), at);
            break;
        default:
            return l;
        }
    }
}

ExprP Parser::parseTerm()
{
    ExprP l = parseFactor();
    for (;;) {
        const Token at = tok();
        switch (at.kind) {
        case Tok::Star: case Tok::Slash: case Tok::Div: case Tok::Mod: case Tok::And: case Tok::Shl: case Tok::Shr:
            next();
            l = binary(at.kind, std::move(l), parseFactor(), at);
            break;
        default:
            return l;
        }
    }
}

ExprP Parser::parseBracket()
{
    const Token at = tok();
    expect(Tok::LBrack);
    auto set = std::make_unique<SetConsExpr>(nullptr, at.line);
    Type* elem = nullptr;
    int depth = 0;
    if (!is(Tok::RBrack)) {
        do {
            const Token et = tok();
            ExprP a = parseExpr();
            ExprP b;
            if (accept(Tok::DotDot))
                b = parseExpr();
            if (!elem)
                elem = a->type;
            depth = std::max({depth, a->depth, b ? b->depth : 0});
            set->items.push_back({std::move(a), std::move(b)});
        } while (accept(Tok::Comma));
    }
    expect(Tok::RBrack);
    // Typed as a set of its first element's type; used as an array it becomes one.
    Type* t = newType(Kind::Set, elem ? QStringLiteral("set of %1").arg(elem->name) : QStringLiteral("set"));
    t->elem = elem;
    set->type = t;
    set->depth = depth + 1;
    if (set->depth > Compiler::kMaxExprDepth)
        errorAt(at, QStringLiteral("Expression too complex"));
    return set;
}

ExprP Parser::parseFactor()
{
    Nest nest(*this);
    const Token at = tok();
    switch (at.kind) {
    case Tok::Int:
        next();
        return constInt(tInt64, at.ival, at.line);
    case Tok::Float:
        next();
        return constFloat(at.fval, at.line);
    case Tok::Str:
        next();
        if (at.text.size() == 1)
            return constInt(tChar, at.text.at(0).unicode(), at.line);
        return constStr(at.text, at.line);
    case Tok::Nil:
        next();
        return ExprP(new ConstExpr(tNil, at.line, Value()));
    case Tok::LParen: {
        next();
        ExprP e = parseExpr();
        expect(Tok::RParen);
        return selectors(std::move(e));
    }
    case Tok::LBrack:
        return parseBracket();
    case Tok::Not: {
        next();
        ExprP e = parseFactor();
        const Expr* k = e.get();
        ExprP r;
        if (e->type->kind == Kind::Boolean)
            r = ExprP(new UnaryExpr<UnOp::NotBool>(tBool, at.line, std::move(e)));
        else if (e->type->kind == Kind::Integer)
            r = ExprP(new UnaryExpr<UnOp::NotInt>(tInt64, at.line, std::move(e)));
        else
            errorAt(at, QStringLiteral("Operator 'not' not applicable to '%1'").arg(typeName(e->type)));
        r = checked(std::move(r), {k});
        return allConst({k}) ? fold(std::move(r)) : std::move(r);
    }
    case Tok::Minus:
    case Tok::Plus: {
        next();
        ExprP e = parseFactor();
        if (!e->type->isNumeric())
            errorAt(at, QStringLiteral("Operator not applicable to '%1'").arg(typeName(e->type)));
        if (at.kind == Tok::Plus)
            return e;
        const bool c = e->isConst();
        const int d = e->depth;
        ExprP r = e->type->kind == Kind::Float ? ExprP(new UnaryExpr<UnOp::NegFloat>(tFloat, at.line, std::move(e)))
                                              : ExprP(new UnaryExpr<UnOp::NegInt>(tInt64, at.line, std::move(e)));
        r->depth = d + 1;
        return c ? fold(std::move(r)) : std::move(r);
    }
    case Tok::Ident:
        return parseDesignator();
    default:
        error(QStringLiteral("Expression expected but %1 found").arg(describe(at)));
    }
}

ExprP Parser::parseDesignator(bool forAssignment)
{
    const Token at = expectIdent();
    // Field of a record opened by with (innermost first).
    for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
        const int k = it->rec->fieldIndex(at.key);
        if (k >= 0) {
            ExprP base = varNode(it->rec, at.line, it->global, it->slot, it->byRef);
            ExprP f(new FieldExpr(it->rec->fields[size_t(k)].type, at.line, std::move(base), k));
            f->depth = 2;
            return selectors(std::move(f));
        }
    }
    Symbol* s = lookup(at.key);
    if (!s)
        errorAt(at, QStringLiteral("Unknown identifier '%1'").arg(at.text));
    // Assignment to the function's own name sets its result.
    if (forAssignment && cur && cur->r->resultSlot >= 0 && at.key == cur->r->name.toLower() && is(Tok::Assign))
        return varNode(cur->r->result, at.line, false, cur->r->resultSlot, false);
    switch (s->k) {
    case Symbol::Var:
        return selectors(varExpr(s, at.line));
    case Symbol::Const: {
        Value v;
        copyValue(v, s->value, s->type);
        if (s->type->kind == Kind::Float || s->type->isOrdinal())
            v.i = s->value.i;
        return selectors(ExprP(new ConstExpr(s->type, at.line, v)));
    }
    case Symbol::TypeName: {
        // A type cast: T(x)
        Type* t = s->type;
        expect(Tok::LParen);
        const Token et = tok();
        ExprP e = parseExpr();
        expect(Tok::RParen);
        if (t->isOrdinal() && e->type->isOrdinal()) {
            const bool c = e->isConst();
            const int d = e->depth;
            ExprP r(new OrdCastExpr(t, at.line, std::move(e)));
            r->depth = d + 1;
            return selectors(c ? fold(std::move(r)) : std::move(r));
        }
        if (assignable(t, e->type) || (t->kind == Kind::Char && e->type->kind == Kind::String))
            return selectors(coerce(std::move(e), t, et));
        errorAt(at, QStringLiteral("Invalid type cast"));
    }
    case Symbol::Intrinsic_: {
        ExprP r = parseIntrinsic(s, at, nullptr);
        return selectors(std::move(r));
    }
    default:
        return selectors(parseCall(s, at));
    }
}

ExprP Parser::selectors(ExprP e)
{
    for (;;) {
        const Token at = tok();
        if (is(Tok::Dot) && e->type->kind == Kind::Record) {
            next();
            const Token f = expectIdent();
            const int k = e->type->fieldIndex(f.key);
            if (k < 0)
                errorAt(f, QStringLiteral("Unknown field '%1' in '%2'").arg(f.text, typeName(e->type)));
            Type* ft = e->type->fields[size_t(k)].type;
            const int d = e->depth;
            e = ExprP(new FieldExpr(ft, at.line, std::move(e), k));
            e->depth = d + 1;
        } else if (is(Tok::LBrack)
                   && (e->type->kind == Kind::String || e->type->kind == Kind::StaticArray
                       || e->type->kind == Kind::DynArray || e->type->kind == Kind::OpenArray)) {
            next();
            do {
                const Token it = tok();
                ExprP idx = parseExpr();
                if (!idx->type->isOrdinal())
                    errorAt(it, QStringLiteral("Ordinal expression expected as index"));
                Type* bt = e->type;
                if (bt->kind == Kind::String) {
                    e = checked(ExprP(new StrIndexExpr(tChar, at.line, std::move(e), std::move(idx))), {});
                } else if (bt->kind == Kind::StaticArray || bt->kind == Kind::DynArray || bt->kind == Kind::OpenArray) {
                    const int d = std::max(e->depth, idx->depth);
                    e = ExprP(new IndexExpr(bt->elem, at.line, std::move(e), std::move(idx),
                                            bt->kind == Kind::StaticArray ? bt->lo : 0));
                    e->depth = d + 1;
                } else {
                    errorAt(it, QStringLiteral("Array type required"));
                }
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
        } else {
            return e;
        }
        if (e->depth > Compiler::kMaxExprDepth)
            errorAt(at, QStringLiteral("Expression too complex"));
    }
}

std::vector<ExprP> Parser::parseArgs(const std::vector<Param>& params, const Token& at, const QString& name)
{
    std::vector<ExprP> args;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                const Token pt = tok();
                if (args.size() >= params.size())
                    errorAt(pt, QStringLiteral("Too many actual parameters for '%1'").arg(name));
                const Param& p = params[args.size()];
                ExprP e = parseExpr();
                if (p.byRef) {
                    if (!e->isLValue())
                        errorAt(pt, QStringLiteral("Variable required"));
                    if (!sameType(e->type, p.type) && !(e->type->kind == p.type->kind && e->type->isOrdinal()))
                        errorAt(pt, QStringLiteral("Types of actual and formal var parameters must be identical"));
                } else {
                    e = coerce(std::move(e), p.type, pt);
                }
                args.push_back(std::move(e));
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen);
    }
    if (args.size() < params.size())
        errorAt(at, QStringLiteral("Not enough actual parameters for '%1'").arg(name));
    return args;
}

ExprP Parser::parseCall(Symbol* s, const Token& at)
{
    s->used = true;
    int depth = 0;
    if (s->k == Symbol::Routine_) {
        auto call = std::make_unique<UserCallExpr>(s->routine->result, at.line, s->routine);
        call->args = parseArgs(s->routine->params, at, s->name);
        for (auto& a : call->args)
            depth = std::max(depth, a->depth);
        call->depth = depth + 1;
        ++callCount;
        return call;
    }
    if (s->k == Symbol::Host) {
        auto call = std::make_unique<HostCallExpr>(s->host->result, at.line, s->host);
        call->args = parseArgs(s->host->params, at, s->name);
        for (auto& a : call->args)
            depth = std::max(depth, a->depth);
        call->depth = depth + 1;
        ++callCount;
        return call;
    }
    if (s->k == Symbol::Native) {
        auto call = std::make_unique<NativeCallExpr>(s->native->result, at.line, s->native->fn);
        call->params = s->native->params;
        call->args = parseArgs(s->native->params, at, s->name);
        for (auto& a : call->args)
            depth = std::max(depth, a->depth);
        call->depth = depth + 1;
        return call;
    }
    errorAt(at, QStringLiteral("Unknown identifier '%1'").arg(at.text));
}

ExprP Parser::binary(Tok op, ExprP l, ExprP r, const Token& at)
{
    Type* lt = l->type;
    Type* rt = r->type;
    const bool bothConst = l->isConst() && r->isConst();
    const int d = std::max(l->depth, r->depth) + 1;
    if (d > Compiler::kMaxExprDepth)
        errorAt(at, QStringLiteral("Expression too complex"));
    ExprP e;
    const int ln = at.line;
    auto mismatch = [&]() -> ExprP {
        errorAt(at, QStringLiteral("Operator not applicable to '%1' and '%2'").arg(typeName(lt), typeName(rt)));
    };
    const bool ints = lt->kind == Kind::Integer && rt->kind == Kind::Integer;
    const bool nums = lt->isNumeric() && rt->isNumeric();
    const bool bools = lt->kind == Kind::Boolean && rt->kind == Kind::Boolean;
    const bool strs = lt->isStringLike() && rt->isStringLike();
    const bool sets = lt->kind == Kind::Set && rt->kind == Kind::Set;

    switch (op) {
    case Tok::In:
        if (!lt->isOrdinal() || rt->kind != Kind::Set || (rt->elem && !rt->elem->isOrdinal()))
            return mismatch();
        e = ExprP(new InExpr(tBool, ln, std::move(l), std::move(r)));
        break;
    case Tok::Eq: case Tok::Ne: case Tok::Lt: case Tok::Gt: case Tok::Le: case Tok::Ge: {
        const bool ords = lt->isOrdinal() && rt->isOrdinal()
            && (lt->kind == rt->kind) && (lt->kind != Kind::Enum || lt->enumNames == rt->enumNames);
#define PAS_CMP(NODE)                                                                          \
    switch (op) {                                                                              \
    case Tok::Eq: e = ExprP(new NODE<CmpOp::Eq>(tBool, ln, std::move(l), std::move(r))); break; \
    case Tok::Ne: e = ExprP(new NODE<CmpOp::Ne>(tBool, ln, std::move(l), std::move(r))); break; \
    case Tok::Lt: e = ExprP(new NODE<CmpOp::Lt>(tBool, ln, std::move(l), std::move(r))); break; \
    case Tok::Gt: e = ExprP(new NODE<CmpOp::Gt>(tBool, ln, std::move(l), std::move(r))); break; \
    case Tok::Le: e = ExprP(new NODE<CmpOp::Le>(tBool, ln, std::move(l), std::move(r))); break; \
    default: e = ExprP(new NODE<CmpOp::Ge>(tBool, ln, std::move(l), std::move(r))); break;      \
    }
#define PAS_CMPI                                                                             \
    switch (op) {                                                                            \
    case Tok::Eq: e = makeCmpInt<CmpOp::Eq>(tBool, ln, std::move(l), std::move(r)); break;   \
    case Tok::Ne: e = makeCmpInt<CmpOp::Ne>(tBool, ln, std::move(l), std::move(r)); break;   \
    case Tok::Lt: e = makeCmpInt<CmpOp::Lt>(tBool, ln, std::move(l), std::move(r)); break;   \
    case Tok::Gt: e = makeCmpInt<CmpOp::Gt>(tBool, ln, std::move(l), std::move(r)); break;   \
    case Tok::Le: e = makeCmpInt<CmpOp::Le>(tBool, ln, std::move(l), std::move(r)); break;   \
    default: e = makeCmpInt<CmpOp::Ge>(tBool, ln, std::move(l), std::move(r)); break;        \
    }
        if (ords) {
            PAS_CMPI
        } else if (nums) {
            PAS_CMP(CmpFloatExpr)
        } else if (strs) {
            PAS_CMP(CmpStrExpr)
        } else if (sets && op != Tok::Lt && op != Tok::Gt) {
            const int code = op == Tok::Eq ? 0 : op == Tok::Ne ? 1 : op == Tok::Le ? 2 : 3;
            e = ExprP(new SetCmpExpr(tBool, ln, std::move(l), std::move(r), code));
        } else {
            return mismatch();
        }
#undef PAS_CMP
#undef PAS_CMPI
        break;
    }
    case Tok::Plus:
        if (ints)
            e = makeIntBin<IntOp::Add>(tInt64, ln, std::move(l), std::move(r));
        else if (nums)
            e = ExprP(new FloatBinExpr<FloatOp::Add>(tFloat, ln, std::move(l), std::move(r)));
        else if (strs) {
            auto* lc = dynamic_cast<ConcatExpr*>(l.get());
            if (lc && !bothConst) {
                lc->parts.push_back(std::move(r));
                lc->depth = std::max(lc->depth, d - 1);
                return l;
            }
            auto c = std::make_unique<ConcatExpr>(tString, ln);
            c->parts.push_back(std::move(l));
            c->parts.push_back(std::move(r));
            e = std::move(c);
        } else if (sets)
            e = ExprP(new SetBinExpr<SetOp::Union>(lt->elem ? lt : rt, ln, std::move(l), std::move(r)));
        else
            return mismatch();
        break;
    case Tok::Minus:
        if (ints)
            e = makeIntBin<IntOp::Sub>(tInt64, ln, std::move(l), std::move(r));
        else if (nums)
            e = ExprP(new FloatBinExpr<FloatOp::Sub>(tFloat, ln, std::move(l), std::move(r)));
        else if (sets)
            e = ExprP(new SetBinExpr<SetOp::Diff>(lt->elem ? lt : rt, ln, std::move(l), std::move(r)));
        else
            return mismatch();
        break;
    case Tok::Star:
        if (ints)
            e = makeIntBin<IntOp::Mul>(tInt64, ln, std::move(l), std::move(r));
        else if (nums)
            e = ExprP(new FloatBinExpr<FloatOp::Mul>(tFloat, ln, std::move(l), std::move(r)));
        else if (sets)
            e = ExprP(new SetBinExpr<SetOp::Inter>(lt->elem ? lt : rt, ln, std::move(l), std::move(r)));
        else
            return mismatch();
        break;
    case Tok::Slash:
        if (!nums)
            return mismatch();
        e = ExprP(new FloatBinExpr<FloatOp::Div>(tFloat, ln, std::move(l), std::move(r)));
        break;
    case Tok::Div: case Tok::Mod: case Tok::Shl: case Tok::Shr:
        if (!ints)
            return mismatch();
        if (op == Tok::Div) e = makeIntBin<IntOp::Div>(tInt64, ln, std::move(l), std::move(r));
        else if (op == Tok::Mod) e = makeIntBin<IntOp::Mod>(tInt64, ln, std::move(l), std::move(r));
        else if (op == Tok::Shl) e = makeIntBin<IntOp::Shl>(tInt64, ln, std::move(l), std::move(r));
        else e = makeIntBin<IntOp::Shr>(tInt64, ln, std::move(l), std::move(r));
        break;
    case Tok::And:
        if (bools) e = ExprP(new AndThenExpr(tBool, ln, std::move(l), std::move(r)));
        else if (ints) e = makeIntBin<IntOp::And>(tInt64, ln, std::move(l), std::move(r));
        else return mismatch();
        break;
    case Tok::Or:
        if (bools) e = ExprP(new OrElseExpr(tBool, ln, std::move(l), std::move(r)));
        else if (ints) e = makeIntBin<IntOp::Or>(tInt64, ln, std::move(l), std::move(r));
        else return mismatch();
        break;
    case Tok::Xor:
        if (bools) e = makeIntBin<IntOp::Xor>(tBool, ln, std::move(l), std::move(r));
        else if (ints) e = makeIntBin<IntOp::Xor>(tInt64, ln, std::move(l), std::move(r));
        else return mismatch();
        break;
    default:
        return mismatch();
    }
    e->depth = d;
    return bothConst ? fold(std::move(e), &at) : std::move(e);
}

ExprP Parser::parseIntrinsic(Symbol* s, const Token& at, StmtP* asStatement)
{
    const Intrinsic id = s->intrinsic;
    auto needStatement = [&] {
        if (!asStatement)
            errorAt(at, QStringLiteral("'%1' has no result").arg(s->name));
    };
    auto args = [&](size_t minN, size_t maxN) {
        std::vector<ExprP> a;
        std::vector<Token> where;
        if (accept(Tok::LParen)) {
            if (!is(Tok::RParen)) {
                do {
                    if (a.size() >= maxN)
                        error(QStringLiteral("Too many actual parameters for '%1'").arg(s->name));
                    where.push_back(tok());
                    a.push_back(parseExpr());
                } while (accept(Tok::Comma));
            }
            expect(Tok::RParen);
        }
        if (a.size() < minN)
            errorAt(at, QStringLiteral("Not enough actual parameters for '%1'").arg(s->name));
        return a;
    };
    auto native = [&](Type* t, NativeFn fn, std::vector<ExprP> a, std::vector<Param> ps) {
        auto c = std::make_unique<NativeCallExpr>(t, at.line, fn);
        int d = 0;
        for (auto& x : a)
            d = std::max(d, x->depth);
        c->args = std::move(a);
        c->params = std::move(ps);
        c->depth = d + 1;
        return c;
    };
    auto isArray = [](Type* t) {
        return t->kind == Kind::DynArray || t->kind == Kind::OpenArray || t->kind == Kind::StaticArray;
    };
    auto requireVar = [&](const ExprP& e) {
        if (!e->isLValue())
            errorAt(at, QStringLiteral("Variable required"));
    };

    switch (id) {
    case Intrinsic::Length:
    case Intrinsic::GetArrayLength: {
        auto a = args(1, 1);
        Type* t = a[0]->type;
        if (t->kind == Kind::StaticArray)
            return constInt(tInt64, t->length(), at.line);
        if (t->kind == Kind::Char)
            return constInt(tInt64, 1, at.line);
        if (t->kind == Kind::String && id == Intrinsic::Length)
            return native(tInt64, rtl::lengthStr, std::move(a), {Param{"s", tString}});
        if (isArray(t))
            return native(tInt64, rtl::lengthArr, std::move(a), {Param{"a", t}});
        errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
    }
    case Intrinsic::High:
    case Intrinsic::Low: {
        const bool high = id == Intrinsic::High;
        expect(Tok::LParen);
        Type* t = nullptr;
        ExprP e;
        if (is(Tok::Ident) && lookup(tok().key) && lookup(tok().key)->k == Symbol::TypeName
            && peek().kind == Tok::RParen) {
            t = lookupType(expectIdent());
        } else {
            e = parseExpr();
            t = e->type;
        }
        expect(Tok::RParen);
        if (t->isOrdinal() || t->kind == Kind::StaticArray)
            return constInt(t->kind == Kind::StaticArray ? tInt64 : t, high ? t->hi : t->lo, at.line);
        if (!e)
            errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
        if (!high && (isArray(t) || t->kind == Kind::String))
            return constInt(tInt64, t->kind == Kind::String ? 1 : 0, at.line);
        std::vector<ExprP> a;
        a.push_back(std::move(e));
        if (t->kind == Kind::String)
            return native(tInt64, rtl::lengthStr, std::move(a), {Param{"s", tString}});
        if (isArray(t))
            return native(tInt64, rtl::highArr, std::move(a), {Param{"a", t}});
        errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
    }
    case Intrinsic::SetLength:
    case Intrinsic::SetArrayLength: {
        needStatement();
        auto a = args(2, 2);
        requireVar(a[0]);
        Type* t = a[0]->type;
        a[1] = coerce(std::move(a[1]), tInt64, at);
        if (t->kind == Kind::String && id == Intrinsic::SetLength) {
            *asStatement = StmtP(new ExprStmt(at.line, native(tVoid, rtl::setLengthStr, std::move(a),
                                                              {Param{"s", t, true}, Param{"n", tInt64}})));
        } else if (t->kind == Kind::DynArray) {
            a.push_back(constInt(tInt64, qint64(reinterpret_cast<quintptr>(t->elem)), at.line));
            *asStatement = StmtP(new ExprStmt(at.line, native(tVoid, rtl::setLengthArr, std::move(a),
                                                              {Param{"a", t, true}, Param{"n", tInt64}, Param{"t", tInt64}})));
        } else {
            errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
        }
        return nullptr;
    }
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        needStatement();
        auto a = args(1, 2);
        requireVar(a[0]);
        if (!a[0]->type->isOrdinal())
            errorAt(at, QStringLiteral("Ordinal variable expected"));
        if (a.size() == 2 && !a[1]->type->isOrdinal())
            errorAt(at, QStringLiteral("Ordinal expression expected"));
        *asStatement = StmtP(new IncStmt(at.line, std::move(a[0]), a.size() == 2 ? std::move(a[1]) : nullptr,
                                         id == Intrinsic::Inc ? 1 : -1));
        return nullptr;
    }
    case Intrinsic::Ord:
    case Intrinsic::Chr:
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        auto a = args(1, 1);
        if (!a[0]->type->isOrdinal())
            errorAt(at, QStringLiteral("Ordinal expression expected"));
        const bool c = a[0]->isConst();
        const int d = a[0]->depth;
        ExprP r;
        if (id == Intrinsic::Ord)
            r = ExprP(new OrdCastExpr(tInt64, at.line, std::move(a[0])));
        else if (id == Intrinsic::Chr)
            r = ExprP(new OrdCastExpr(tChar, at.line, std::move(a[0])));
        else {
            Type* t = a[0]->type;
            r = makeIntBin<IntOp::Add>(t, at.line, std::move(a[0]),
                                                 constInt(tInt64, id == Intrinsic::Succ ? 1 : -1, at.line));
        }
        r->depth = d + 1;
        return c ? fold(std::move(r)) : std::move(r);
    }
    case Intrinsic::Abs:
    case Intrinsic::Sqr: {
        auto a = args(1, 1);
        Type* t = a[0]->type;
        if (!t->isNumeric())
            errorAt(at, QStringLiteral("Numeric expression expected"));
        const bool c = a[0]->isConst();
        ExprP r;
        if (id == Intrinsic::Sqr) {
            r = t->kind == Kind::Integer ? native(tInt64, [](Context&, Value* v, Value& res) { res.i = wrapMul(v[0].i, v[0].i); },
                                                  std::move(a), {Param{"x", tInt64}})
                                         : native(tFloat, [](Context&, Value* v, Value& res) { res.f = v[0].f * v[0].f; },
                                                  std::move(a), {Param{"x", tFloat}});
        } else {
            r = t->kind == Kind::Integer ? native(tInt64, rtl::absInt, std::move(a), {Param{"x", tInt64}})
                                         : native(tFloat, rtl::absFloat, std::move(a), {Param{"x", tFloat}});
        }
        return c ? fold(std::move(r)) : std::move(r);
    }
    case Intrinsic::Random: {
        auto a = args(0, 1);
        if (a.empty())
            return native(tFloat, rtl::randomFloat, {}, {});
        a[0] = coerce(std::move(a[0]), tInt64, at);
        return native(tInt64, rtl::randomInt, std::move(a), {Param{"n", tInt64}});
    }
    case Intrinsic::RaiseException: {
        needStatement();
        auto a = args(1, 2);
        ExprP msg = coerce(std::move(a.back()), tString, at);
        *asStatement = StmtP(new RaiseStmt(at.line, std::move(msg)));
        return nullptr;
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
        needStatement();
        auto a = args(2, 2);
        requireVar(a[0]);
        if (a[0]->type->kind != Kind::Set || !a[1]->type->isOrdinal())
            errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
        Type* t = a[0]->type;
        *asStatement = StmtP(new ExprStmt(at.line, native(tVoid, id == Intrinsic::Include ? rtl::includeSet : rtl::excludeSet,
                                                          std::move(a), {Param{"s", t, true}, Param{"e", tInt64}})));
        return nullptr;
    }
    case Intrinsic::Assigned: {
        auto a = args(1, 1);
        if (!isArray(a[0]->type))
            errorAt(at, QStringLiteral("Incompatible types in 'Assigned'"));
        Type* t = a[0]->type;
        return native(tBool, [](Context&, Value* v, Value& r) { r.i = v[0].a && !v[0].a->items.empty(); },
                      std::move(a), {Param{"a", t}});
    }
    case Intrinsic::Exit:
    case Intrinsic::Break:
    case Intrinsic::Continue:
        errorAt(at, QStringLiteral("'%1' is a statement").arg(s->name));
    case Intrinsic::None:
        break;
    }
    errorAt(at, QStringLiteral("Unknown identifier '%1'").arg(at.text));
}

// ============================================================================ statements

std::vector<StmtP> Parser::parseStatementList(std::initializer_list<Tok> enders)
{
    std::vector<StmtP> list;
    auto atEnd = [&] {
        for (Tok t : enders)
            if (is(t))
                return true;
        return false;
    };
    for (;;) {
        if (atEnd())
            break;
        StmtP s = parseStatement();
        if (s)
            list.push_back(std::move(s));
        if (atEnd())
            break;
        if (!accept(Tok::Semi))
            error(QStringLiteral("';' expected but %1 found").arg(describe(tok())));
    }
    return list;
}

StmtP Parser::parseCompound()
{
    const Token at = tok();
    expect(Tok::Begin);
    auto c = std::make_unique<CompoundStmt>(at.line);
    c->body = parseStatementList({Tok::End});
    expect(Tok::End);
    return c;
}

StmtP Parser::parseStatement()
{
    Nest nest(*this);
    switch (tok().kind) {
    case Tok::Begin: return parseCompound();
    case Tok::If: return parseIf();
    case Tok::Case: return parseCase();
    case Tok::For: return parseFor();
    case Tok::While: return parseWhile();
    case Tok::Repeat: return parseRepeat();
    case Tok::With: return parseWith();
    case Tok::Try: return parseTry();
    case Tok::Raise: return parseRaise();
    case Tok::Ident: return parseSimpleStatement();
    case Tok::Semi: case Tok::End: case Tok::Else: case Tok::Until: case Tok::Except: case Tok::Finally:
        return nullptr; // empty statement
    default:
        error(QStringLiteral("Statement expected but %1 found").arg(describe(tok())));
    }
}

StmtP Parser::assignment(ExprP target, ExprP rhs, const Token& at, int callsBefore)
{
    Type* t = target->type;
    if (auto* si = dynamic_cast<StrIndexExpr*>(target.get())) {
        if (!si->base->isLValue())
            errorAt(at, QStringLiteral("Left side cannot be assigned to"));
        rhs = coerce(std::move(rhs), tChar, at);
        return StmtP(new StrIndexAssignStmt(at.line, std::move(si->base), std::move(si->index), std::move(rhs)));
    }
    if (!target->isLValue())
        errorAt(at, QStringLiteral("Left side cannot be assigned to"));
    rhs = coerce(std::move(rhs), t, at);
    // s := s + ...: append in place when the rest runs no script code.
    if (t->kind == Kind::String && callCount == callsBefore) {
        auto* c = dynamic_cast<ConcatExpr*>(rhs.get());
        if (c) {
            auto sameVar = [](Expr* a, Expr* b) {
                auto* ga = dynamic_cast<VarExpr<Store::Global, false>*>(a);
                auto* gb = dynamic_cast<VarExpr<Store::Global, false>*>(b);
                if (ga && gb)
                    return ga->slot == gb->slot;
                auto* la = dynamic_cast<VarExpr<Store::Local, false>*>(a);
                auto* lb = dynamic_cast<VarExpr<Store::Local, false>*>(b);
                if (la && lb)
                    return la->slot == lb->slot;
                auto* ra = dynamic_cast<VarExpr<Store::Local, true>*>(a);
                auto* rb = dynamic_cast<VarExpr<Store::Local, true>*>(b);
                return ra && rb && ra->slot == rb->slot;
            };
            if (sameVar(target.get(), c->parts[0].get())) {
                auto app = std::make_unique<AppendStmt>(at.line, std::move(target));
                for (size_t k = 1; k < c->parts.size(); ++k)
                    app->parts.push_back(std::move(c->parts[k]));
                return app;
            }
        }
    }
    if (t->isOrdinal()) {
        if (auto* g = dynamic_cast<VarExpr<Store::Global, false>*>(target.get()))
            return StmtP(new AssignOrdVarStmt<Store::Global>(at.line, g->slot, t, std::move(rhs)));
        if (auto* l = dynamic_cast<VarExpr<Store::Local, false>*>(target.get()))
            return StmtP(new AssignOrdVarStmt<Store::Local>(at.line, l->slot, t, std::move(rhs)));
    }
    return StmtP(new AssignStmt(at.line, std::move(target), std::move(rhs)));
}

StmtP Parser::parseSimpleStatement()
{
    const Token at = tok();
    Symbol* s = withs.empty() ? lookup(at.key) : nullptr;
    if (withs.size()) {
        bool field = false;
        for (auto& w : withs)
            field = field || w.rec->fieldIndex(at.key) >= 0;
        if (!field)
            s = lookup(at.key);
    }
    if (s && s->k == Symbol::Intrinsic_) {
        switch (s->intrinsic) {
        case Intrinsic::Exit: {
            next();
            auto c = std::make_unique<CompoundStmt>(at.line);
            if (accept(Tok::LParen)) {
                if (!cur || cur->r->resultSlot < 0)
                    errorAt(at, QStringLiteral("Exit with a value outside a function"));
                const Token vt = tok();
                ExprP v = parseExpr();
                expect(Tok::RParen);
                c->body.push_back(assignment(varNode(cur->r->result, at.line, false, cur->r->resultSlot, false),
                                             std::move(v), vt, callCount));
            }
            c->body.push_back(StmtP(new JumpStmt(at.line, Flow::Exit)));
            return c;
        }
        case Intrinsic::Break:
        case Intrinsic::Continue:
            next();
            if (!loopDepth)
                errorAt(at, QStringLiteral("'%1' outside of a loop").arg(at.text));
            return StmtP(new JumpStmt(at.line, s->intrinsic == Intrinsic::Break ? Flow::Break : Flow::Continue));
        default: {
            next();
            StmtP st;
            ExprP e = parseIntrinsic(s, at, &st);
            if (st)
                return st;
            errorAt(at, QStringLiteral("Statement expected"));
        }
        }
    }
    const int callsBefore = callCount;
    ExprP d = parseDesignator(true);
    if (is(Tok::Assign)) {
        next();
        const Token rt = tok();
        ExprP rhs = parseExpr();
        return assignment(std::move(d), std::move(rhs), rt, callsBefore);
    }
    if (dynamic_cast<UserCallExpr*>(d.get()) || dynamic_cast<HostCallExpr*>(d.get())
        || dynamic_cast<NativeCallExpr*>(d.get()))
        return StmtP(new ExprStmt(at.line, std::move(d)));
    error(QStringLiteral("':=' expected but %1 found").arg(describe(tok())));
}

StmtP Parser::parseIf()
{
    const Token at = tok();
    next();
    const Token ct = tok();
    ExprP c = parseExpr();
    if (c->type->kind != Kind::Boolean)
        errorAt(ct, QStringLiteral("Boolean expression expected"));
    expect(Tok::Then);
    StmtP t = parseStatement();
    StmtP e;
    if (accept(Tok::Else))
        e = parseStatement();
    return StmtP(new IfStmt(at.line, std::move(c), std::move(t), std::move(e)));
}

StmtP Parser::parseCase()
{
    const Token at = tok();
    next();
    const Token st = tok();
    ExprP sel = parseExpr();
    expect(Tok::Of);
    Type* t = sel->type;
    const bool isStr = t->isStringLike() && t->kind == Kind::String;
    if (!t->isOrdinal() && !isStr)
        errorAt(st, QStringLiteral("Ordinal or string expression expected"));
    std::unique_ptr<CaseOrdStmt> co;
    std::unique_ptr<CaseStrStmt> cs;
    if (isStr)
        cs = std::make_unique<CaseStrStmt>(at.line, std::move(sel));
    else
        co = std::make_unique<CaseOrdStmt>(at.line, std::move(sel));
    while (!is(Tok::Else) && !is(Tok::End)) {
        CaseOrdStmt::Branch ob;
        CaseStrStmt::Branch sb;
        do {
            const Token lt = tok();
            ExprP a = constant(coerce(parseExpr(), isStr ? tString : t, lt), lt);
            ExprP b;
            if (accept(Tok::DotDot))
                b = constant(coerce(parseExpr(), isStr ? tString : t, lt), lt);
            if (isStr) {
                const QString x = a->evalStr(constCtx);
                sb.ranges.push_back({x, b ? b->evalStr(constCtx) : x});
            } else {
                const qint64 x = a->evalInt(constCtx);
                ob.ranges.push_back({x, b ? b->evalInt(constCtx) : x});
            }
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        StmtP body = parseStatement();
        if (isStr) {
            sb.body = std::move(body);
            cs->branches.push_back(std::move(sb));
        } else {
            ob.body = std::move(body);
            co->branches.push_back(std::move(ob));
        }
        if (!accept(Tok::Semi))
            break;
    }
    StmtP otherwise;
    if (accept(Tok::Else)) {
        auto c = std::make_unique<CompoundStmt>(tok().line);
        c->body = parseStatementList({Tok::End});
        otherwise = std::move(c);
    }
    expect(Tok::End);
    if (isStr) {
        cs->otherwise = std::move(otherwise);
        return cs;
    }
    co->otherwise = std::move(otherwise);
    return co;
}

StmtP Parser::parseFor()
{
    const Token at = tok();
    next();
    const Token vt = tok();
    ExprP var = parseDesignator();
    if (!var->type->isOrdinal() || !(dynamic_cast<VarExpr<Store::Global, false>*>(var.get())
                                     || dynamic_cast<VarExpr<Store::Local, false>*>(var.get())))
        errorAt(vt, QStringLiteral("For loop control variable must be a simple ordinal variable"));
    expect(Tok::Assign);
    const Token ft = tok();
    ExprP from = coerce(parseExpr(), var->type, ft);
    bool down = false;
    if (accept(Tok::Downto))
        down = true;
    else
        expect(Tok::To);
    const Token tt = tok();
    ExprP to = coerce(parseExpr(), var->type, tt);
    expect(Tok::Do);
    ++loopDepth;
    StmtP body = parseStatement();
    --loopDepth;
    return StmtP(new ForStmt(at.line, std::move(var), std::move(from), std::move(to), std::move(body), down));
}

StmtP Parser::parseWhile()
{
    const Token at = tok();
    next();
    const Token ct = tok();
    ExprP c = parseExpr();
    if (c->type->kind != Kind::Boolean)
        errorAt(ct, QStringLiteral("Boolean expression expected"));
    expect(Tok::Do);
    ++loopDepth;
    StmtP body = parseStatement();
    --loopDepth;
    return StmtP(new WhileStmt(at.line, std::move(c), std::move(body)));
}

StmtP Parser::parseRepeat()
{
    const Token at = tok();
    next();
    ++loopDepth;
    auto body = std::make_unique<CompoundStmt>(at.line);
    body->body = parseStatementList({Tok::Until});
    --loopDepth;
    expect(Tok::Until);
    const Token ct = tok();
    ExprP c = parseExpr();
    if (c->type->kind != Kind::Boolean)
        errorAt(ct, QStringLiteral("Boolean expression expected"));
    return StmtP(new RepeatStmt(at.line, std::move(c), std::move(body)));
}

StmtP Parser::parseWith()
{
    const Token at = tok();
    next();
    std::vector<std::tuple<ExprP, int, bool>> recs;
    do {
        const Token rt = tok();
        ExprP r = parseExpr();
        if (r->type->kind != Kind::Record)
            errorAt(rt, QStringLiteral("Record expected"));
        const bool byRef = r->isLValue();
        const int slot = allocSlot(byRef ? nullptr : r->type, !byRef);
        withs.push_back({r->type, cur == nullptr, slot, byRef});
        recs.emplace_back(std::move(r), slot, byRef);
    } while (accept(Tok::Comma));
    expect(Tok::Do);
    StmtP body = parseStatement();
    for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
        withs.pop_back();
        body = StmtP(new WithStmt(at.line, std::move(std::get<0>(*it)), cur == nullptr, std::get<1>(*it),
                                  std::get<2>(*it), std::move(body)));
    }
    return body;
}

StmtP Parser::parseTry()
{
    const Token at = tok();
    next();
    auto body = std::make_unique<CompoundStmt>(at.line);
    body->body = parseStatementList({Tok::Except, Tok::Finally});
    if (accept(Tok::Finally)) {
        auto fin = std::make_unique<CompoundStmt>(at.line);
        fin->body = parseStatementList({Tok::End});
        expect(Tok::End);
        return StmtP(new TryFinallyStmt(at.line, std::move(body), std::move(fin)));
    }
    expect(Tok::Except);
    auto handler = std::make_unique<CompoundStmt>(at.line);
    if (isIdent("on")) {
        // on [E:] Exception do ...: every run-time error is an Exception, so the first
        // handler takes it; E.Message is its text.
        bool first = true;
        while (isIdent("on")) {
            next();
            Token en;
            const bool named = peek().kind == Tok::Colon;
            if (named) {
                en = expectIdent();
                expect(Tok::Colon);
            }
            expectIdent(); // the exception class
            expect(Tok::Do);
            Symbol* saved = nullptr;
            Symbol* e = nullptr;
            if (named) {
                if (!tException) {
                    tException = newType(Kind::Record, "Exception");
                    tException->fields.push_back({"message", "Message", tString});
                    tException->cells = 2;
                }
                e = newSymbol(Symbol::Var, en.text);
                e->type = tException;
                e->global = cur == nullptr;
                e->slot = allocSlot(tException, true);
                saved = scope().value(en.key);
                scope().insert(en.key, e);
            }
            StmtP stmt = parseStatement();
            if (named) {
                if (saved)
                    scope().insert(en.key, saved);
                else
                    scope().remove(en.key);
            }
            if (first) {
                if (named) {
                    Symbol* msg = system.value("exceptionmessage");
                    ExprP target(new FieldExpr(tString, en.line, varNode(tException, en.line, e->global, e->slot, false), 0));
                    ExprP value(new NativeCallExpr(tString, en.line, msg->native->fn));
                    handler->body.push_back(StmtP(new AssignStmt(en.line, std::move(target), std::move(value))));
                }
                if (stmt)
                    handler->body.push_back(std::move(stmt));
            }
            first = false;
            if (!accept(Tok::Semi))
                break;
        }
        if (accept(Tok::Else))
            parseStatementList({Tok::End}); // never reached: the first handler takes every error
    } else {
        handler->body = parseStatementList({Tok::End});
    }
    expect(Tok::End);
    return StmtP(new TryExceptStmt(at.line, std::move(body), std::move(handler)));
}

StmtP Parser::parseRaise()
{
    const Token at = tok();
    next();
    if (is(Tok::Semi) || is(Tok::End) || is(Tok::Else) || is(Tok::Until) || is(Tok::Except) || is(Tok::Finally))
        return StmtP(new RaiseStmt(at.line, nullptr));
    // raise Exception.Create(msg)
    if (isIdent("exception") && peek().kind == Tok::Dot) {
        next();
        next();
        const Token c = expectIdent();
        if (c.key != "create")
            errorAt(c, QStringLiteral("'Create' expected"));
        expect(Tok::LParen);
        const Token mt = tok();
        ExprP msg = coerce(parseExpr(), tString, mt);
        expect(Tok::RParen);
        return StmtP(new RaiseStmt(at.line, std::move(msg)));
    }
    const Token mt = tok();
    ExprP msg = coerce(parseExpr(), tString, mt);
    return StmtP(new RaiseStmt(at.line, std::move(msg)));
}

// ============================================================================ declarations

void Parser::parseConstSection()
{
    next();
    while (is(Tok::Ident)) {
        const Token nt = expectIdent();
        if (accept(Tok::Colon)) {
            // Typed constant: an initialised variable.
            Type* t = parseType();
            expect(Tok::Eq);
            const Token vt = tok();
            ExprP v = coerce(parseExpr(), t, vt);
            Symbol* s = newSymbol(Symbol::Var, nt.text);
            s->type = t;
            s->global = cur == nullptr;
            s->slot = allocSlot(t, true);
            declare(nt, s);
            ExprP target = varNode(t, nt.line, s->global, s->slot, false);
            // Set before the main block (or, in a routine, at each entry).
            globalInits.push_back(assignment(std::move(target), std::move(v), vt, -1));
        } else {
            expect(Tok::Eq);
            const Token vt = tok();
            ExprP v = constant(parseExpr(), vt);
            Symbol* s = newSymbol(Symbol::Const, nt.text);
            s->type = v->type;
            auto* c = static_cast<ConstExpr*>(v.get());
            copyValue(s->value, c->v, v->type);
            if (v->type->kind == Kind::Float || v->type->isOrdinal())
                s->value.i = c->v.i;
            declare(nt, s);
        }
        expect(Tok::Semi);
    }
}

void Parser::parseTypeSection()
{
    next();
    while (is(Tok::Ident)) {
        const Token nt = expectIdent();
        expect(Tok::Eq);
        accept(Tok::Type); // "type X = type Y": a distinct copy is not needed
        Type* t = parseType(nt.text);
        Symbol* s = newSymbol(Symbol::TypeName, nt.text);
        s->type = t;
        declare(nt, s);
        expect(Tok::Semi);
    }
}

void Parser::parseVarSection()
{
    next();
    while (is(Tok::Ident)) {
        std::vector<Token> names;
        do {
            names.push_back(expectIdent());
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        Type* t = parseType();
        ExprP init;
        Token it;
        if (accept(Tok::Eq)) {
            if (names.size() != 1)
                error(QStringLiteral("Only one variable can be initialised"));
            it = tok();
            init = coerce(parseExpr(), t, it);
        }
        for (const Token& n : names) {
            Symbol* s = newSymbol(Symbol::Var, n.text);
            s->type = t;
            s->global = cur == nullptr;
            s->slot = allocSlot(t, true);
            s->hint = true;
            declare(n, s);
            if (init) {
                globalInits.push_back(assignment(varNode(t, n.line, s->global, s->slot, false), std::move(init), it, -1));
                s->used = true;
            }
        }
        expect(Tok::Semi);
    }
}

void Parser::parseHeader(bool isFunction, QString& name, std::vector<Param>& params, Type*& result, Token& nameTok)
{
    nameTok = expectIdent();
    name = nameTok.text;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                bool byRef = false, isConst = false;
                if (accept(Tok::Var))
                    byRef = true;
                else if (accept(Tok::Const))
                    isConst = true;
                else if (isIdent("out") && peek().kind == Tok::Ident) {
                    next();
                    byRef = true;
                }
                std::vector<Token> names;
                do {
                    names.push_back(expectIdent());
                } while (accept(Tok::Comma));
                expect(Tok::Colon);
                bool open = false;
                Type* t = parseParamType(open);
                for (const Token& n : names) {
                    for (const Param& p : params)
                        if (p.name.toLower() == n.key)
                            errorAt(n, QStringLiteral("Duplicate identifier '%1'").arg(n.text));
                    params.push_back(Param{n.text, t, byRef, isConst});
                }
            } while (accept(Tok::Semi));
        }
        expect(Tok::RParen);
    }
    result = tVoid;
    if (isFunction) {
        expect(Tok::Colon);
        result = lookupType(expectIdent());
    }
    expect(Tok::Semi);
    // Calling-convention and overload directives change nothing here.
    while (isIdent("stdcall") || isIdent("register") || isIdent("cdecl") || isIdent("overload") || isIdent("pascal")) {
        next();
        expect(Tok::Semi);
    }
    if (params.size() > 64)
        errorAt(nameTok, QStringLiteral("Too many parameters"));
}

void Parser::parseRoutine()
{
    if (cur)
        error(QStringLiteral("Nested routines are not supported"));
    const bool isFunction = is(Tok::Function);
    next();
    QString name;
    std::vector<Param> params;
    Type* result = nullptr;
    Token nt;
    parseHeader(isFunction, name, params, result, nt);
    const bool forward = isIdent("forward");
    if (forward) {
        next();
        expect(Tok::Semi);
    }
    // A body for an earlier forward declaration?
    Routine* r = nullptr;
    Symbol* existing = globals.value(nt.key);
    if (existing && existing->k == Symbol::Routine_ && !existing->routine->defined && !forward) {
        r = existing->routine;
        bool same = r->params.size() == params.size() && sameType(r->result, result);
        for (size_t k = 0; same && k < params.size(); ++k)
            same = sameType(r->params[k].type, params[k].type) && r->params[k].byRef == params[k].byRef;
        if (!same)
            errorAt(nt, QStringLiteral("Declaration of '%1' differs from previous declaration").arg(name));
    } else {
        prog.routines.push_back(std::make_unique<Routine>());
        r = prog.routines.back().get();
        r->name = name;
        r->params = params;
        r->result = result;
        r->line = nt.line;
        r->col = nt.col;
        Symbol* s = newSymbol(Symbol::Routine_, name);
        s->routine = r;
        s->type = result;
        declare(nt, s);
    }
    if (forward)
        return;
    r->defined = true;
    RoutineCtx ctx;
    ctx.r = r;
    cur = &ctx;
    for (size_t k = 0; k < r->params.size(); ++k) {
        const Param& p = r->params[k];
        Symbol* s = newSymbol(Symbol::Var, p.name);
        s->type = p.type;
        s->global = false;
        s->slot = int(k);
        s->byRef = p.byRef;
        Token pt = nt;
        declare(pt, s);
        if (p.byRef || p.type->isManaged())
            r->managed.push_back(int(k));
    }
    ctx.nextSlot = int(r->params.size());
    if (result->kind != Kind::Void) {
        r->resultSlot = ctx.nextSlot++;
        r->locals.push_back({r->resultSlot, result});
        if (result->isManaged())
            r->managed.push_back(r->resultSlot);
        Symbol* s = newSymbol(Symbol::Var, "Result");
        s->type = result;
        s->global = false;
        s->slot = r->resultSlot;
        ctx.scope.insert("result", s);
    }
    std::vector<StmtP> outerInits = std::move(globalInits);
    globalInits.clear();
    for (;;) {
        if (is(Tok::Var))
            parseVarSection();
        else if (is(Tok::Const))
            parseConstSection();
        else if (is(Tok::Type))
            parseTypeSection();
        else if (is(Tok::Procedure) || is(Tok::Function))
            parseRoutine();
        else
            break;
    }
    StmtP body = parseCompound();
    expect(Tok::Semi);
    if (!globalInits.empty()) {
        auto c = std::make_unique<CompoundStmt>(body->line);
        c->body = std::move(globalInits);
        c->body.push_back(std::move(body));
        body = std::move(c);
    }
    globalInits = std::move(outerInits);
    r->body = std::move(body);
    r->frameSize = ctx.nextSlot;
    reportUnused(ctx.scope);
    cur = nullptr;
}

void Parser::reportUnused(const Scope& sc)
{
    std::vector<Symbol*> unused;
    for (Symbol* s : sc)
        if (s->k == Symbol::Var && s->hint && !s->used)
            unused.push_back(s);
    std::sort(unused.begin(), unused.end(), [](Symbol* a, Symbol* b) {
        return a->line != b->line ? a->line < b->line : a->col < b->col;
    });
    for (Symbol* s : unused) {
        CompileMessage m;
        m.kind = CompileMessage::Hint;
        m.file = files.value(s->file);
        m.line = s->line;
        m.col = s->col;
        m.text = QStringLiteral("Variable '%1' never used").arg(s->name);
        messages << m;
    }
}

void Parser::parseProgram()
{
    if (accept(Tok::Program)) {
        expectIdent();
        expect(Tok::Semi);
    }
    if (accept(Tok::Uses)) {
        do {
            expectIdent();
        } while (accept(Tok::Comma));
        expect(Tok::Semi);
    }
    for (;;) {
        if (is(Tok::Var))
            parseVarSection();
        else if (is(Tok::Const))
            parseConstSection();
        else if (is(Tok::Type))
            parseTypeSection();
        else if (is(Tok::Procedure) || is(Tok::Function))
            parseRoutine();
        else
            break;
    }
    if (!is(Tok::Begin))
        error(QStringLiteral("'begin' expected but %1 found").arg(describe(tok())));
    StmtP body = parseCompound();
    expect(Tok::Dot);
    for (auto& r : prog.routines)
        if (!r->defined) {
            CompileMessage m;
            m.line = r->line;
            m.col = r->col;
            m.text = QStringLiteral("Unsatisfied forward declaration '%1'").arg(r->name);
            throw CompileError{m};
        }
    auto main = std::make_unique<CompoundStmt>(body->line);
    main->body = std::move(globalInits);
    main->body.push_back(std::move(body));
    prog.main = std::move(main);
    reportUnused(globals);
}

// ============================================================================ Compiler

Compiler::Compiler(Program& program) : m_parser(std::make_unique<Parser>(program)) {}

Compiler::~Compiler() = default;

const QList<CompileMessage>& Compiler::messages() const
{
    return m_parser->messages;
}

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
    const Scope saved = p.globals;
    try {
        Lexer lx({}, {});
        p.setTokens(lx.tokenize(text));
        p.files = QStringList{QString()};
        body();
        return true;
    } catch (const CompileError& e) {
        p.globals = saved;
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
        if (!p.is(Tok::Procedure) && !p.is(Tok::Function))
            p.error(QStringLiteral("'procedure' or 'function' expected"));
        const bool isFunction = p.is(Tok::Function);
        p.next();
        auto h = std::make_unique<HostRoutine>();
        Token nt;
        p.parseHeader(isFunction, h->name, h->params, h->result, nt);
        if (!p.is(Tok::Eof))
            p.error(QStringLiteral("Unexpected text after the declaration"));
        h->fn = std::move(fn);
        Symbol* s = p.newSymbol(Symbol::Host, h->name);
        s->host = h.get();
        s->type = h->result;
        p.declare(nt, s);
        p.prog.hosts.push_back(std::move(h));
    });
}

bool Compiler::addConstant(const QString& name, const QString& typeName, const QVariant& value, QString* error)
{
    Parser& p = *m_parser;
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
