// Parser setup (built-in types, constants, library routines), type syntax and declarations.
#include "pasParser.h"
#include "pasRtl.h"
#include "pasVariant.h"

#include <cmath>

namespace pas {

// ============================================================================ setup

Parser::Parser(Program& p) : prog(p)
{
    // The core types are made first, because the alias table and intType calls below use them.
    // tDateTime starts as tFloat and is replaced by the TDateTime type further down.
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

    // Names are stored in lower case in the system scope. Aliases share one Type object, so
    // Longint and Integer are the very same type.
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
    // NativeInt and NativeUInt map to the 64-bit types.
    addType("NativeInt", tInt64);
    tUInt64 = intType("UInt64", 64, false);
    addType("UInt64", tUInt64);
    addType("QWord", tUInt64);
    addType("NativeUInt", tUInt64);
    addType("Boolean", tBool);
    // Booleans of other widths: same values, their own size.
    for (const auto& [name, bits] : {std::pair{"ByteBool", 8}, std::pair{"WordBool", 16}, std::pair{"LongBool", 32}}) {
        Type* b = newType(Kind::Boolean, QString::fromLatin1(name));
        b->lo = 0;
        b->hi = 1;
        b->bits = bits;
        addType(name, b);
    }
    addType("Char", tChar);
    addType("WideChar", tChar);
    addType("AnsiChar", tChar);
    // Every string spelling, including ShortString and PChar, maps to the single string type.
    for (const char* n : {"string", "AnsiString", "WideString", "UnicodeString", "ShortString", "PChar", "NativeString",
                          "AnyString", "tbtString", "tbtWideString", "tbtUnicodeString"})
        addType(n, tString);
    for (const char* n : {"Double", "Extended", "Real"})
        addType(n, tFloat);
    // Same values as Double; a variant made of one records which it was.
    for (const auto& [name, vt] : {std::pair{"Single", varSingle}, std::pair{"Currency", varCurrency},
                                   std::pair{"TDateTime", varDate}}) {
        Type* f = newType(Kind::Float, QString::fromLatin1(name));
        f->varType = vt;
        addType(name, f);
        if (vt == varDate)
            tDateTime = f;
    }
    tVariant = newType(Kind::Variant, "Variant");
    addType("Variant", tVariant);
    addType("OleVariant", tVariant);
    {
        // TVariantArray is a dynamic array whose elements are Variant.
        Type* arr = newType(Kind::DynArray, "TVariantArray");
        arr->elem = tVariant;
        addType("TVariantArray", arr);
    }

    // addConst stores its value in value.i, which suits ordinal constants.
    auto addConst = [&](const char* name, Type* t, qint64 i) {
        Symbol* s = newSymbol(Symbol::Const, QString::fromLatin1(name));
        s->type = t;
        s->value.i = i;
        system.insert(s->name.toLower(), s);
    };
    addConst("True", tBool, 1);
    addConst("False", tBool, 0);
    addConst("MaxInt", tInteger, 0x7FFFFFFF);
    // The variant type codes become Integer constants, and TVarType is a 16-bit unsigned integer
    // type.
    for (const VarTypeName& v : varTypeConstants())
        addConst(v.name, tInteger, v.code);
    addType("TVarType", intType("TVarType", 16, false));
    {
        // Null gets a null variant value. Unassigned keeps whatever value a new Symbol starts
        // with.
        Symbol* n = newSymbol(Symbol::Const, "Null");
        n->type = tVariant;
        var::setNull(n->value);
        system.insert("null", n);
        Symbol* u = newSymbol(Symbol::Const, "Unassigned");
        u->type = tVariant;
        system.insert("unassigned", u);
    }
    {
        Symbol* s = newSymbol(Symbol::Const, "Pi");
        s->type = tFloat;
        s->value.f = M_PI;
        system.insert("pi", s);
    }

    addIntrinsics();

    // The dialect's kinds of run-time error.
    tErrorKind = newType(Kind::Enum, QStringLiteral("TIFException"));
    // The error kinds become enum constants numbered from 0 to kErrorKindCount-1, each registered
    // under its lower-case name.
    for (int k = 0; k < kErrorKindCount; ++k) {
        const QString n = QString::fromLatin1(errorKindNames()[k]);
        tErrorKind->enumNames << n;
        Symbol* s = newSymbol(Symbol::Const, n);
        s->type = tErrorKind;
        s->value.i = k;
        system.insert(n.toLower(), s);
    }
    tErrorKind->lo = 0;
    tErrorKind->hi = kErrorKindCount - 1;
    addType("TIFException", tErrorKind);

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
    // Enum names become constants numbered from 0, declared in the current scope. For example,
    // (Red, Green, Blue) gives lo 0, hi 2 and Green = 1.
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
    // Fields are matched by key, so a repeated name is reported. The semicolon after the last
    // field is optional.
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
        // The cell count starts at 1 and adds each field's cells. A record above
        // kMaxStaticElements is rejected.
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
                // A bound can be an ordinal type name, such as array[Boolean], which gives 0..1,
                // or a constant range.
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
                // The check hi - lo >= kMaxStaticElements rejects any range of more than
                // kMaxStaticElements elements.
                if (hi < lo || hi - lo >= kMaxStaticElements)
                    errorAt(rt, QStringLiteral("Invalid array bounds"));
                ranges.push_back({lo, hi});
            } while (accept(Tok::Comma));
            expect(Tok::RBrack);
            expect(Tok::Of);
            Type* elem = parseType();
            qint64 total = 1;
            // Arrays are built from the last range inward. For example, array[1..2, 1..3] of T
            // becomes array[1..2] of array[1..3] of T, and total grows to 3, then 6, each time
            // checked against the limit.
            for (auto it = ranges.rbegin(); it != ranges.rend(); ++it) {
                total *= it->second - it->first + 1;
                if (total > kMaxStaticElements)
                    errorAt(at, QStringLiteral("Array too large"));
                Type* t = newType(Kind::StaticArray, QString());
                t->lo = it->first;
                t->hi = it->second;
                t->elem = elem;
                // An array's cell count is its length times its element's cells.
                t->cells = t->length() * elem->cells;
                if (t->cells > kMaxStaticElements)
                    errorAt(at, QStringLiteral("Array too large"));
                t->name = QStringLiteral("array[%1..%2] of %3").arg(t->lo).arg(t->hi).arg(elem->name);
                elem = t;
            }
            // Only the outermost array takes the declared name. The inner arrays keep their
            // generated names.
            if (!name.isEmpty())
                elem->name = name;
            return elem;
        }
        // 'array of T' without brackets makes a dynamic array.
        expect(Tok::Of);
        Type* elem = parseType();
        Type* t = newType(Kind::DynArray, name.isEmpty() ? QStringLiteral("array of %1").arg(elem->name) : name);
        t->elem = elem;
        return t;
    }
    if (is(Tok::Procedure) || is(Tok::Function))
        return parseProcType(name);
    if (accept(Tok::Set)) {
        expect(Tok::Of);
        const Token et = tok();
        Type* base = parseType();
        // The base type must be an ordinal type whose range lies between 0 and kMaxSetElements-1.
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
            // In string[n], the length is read and then ignored, and the plain string type is
            // returned.
            if (s->type->kind == Kind::String && accept(Tok::LBrack)) { // string[n]
                constOrdinal();
                expect(Tok::RBrack);
            }
            return s->type;
        }
    }
    // Unknown identifiers are reported here. Known non-type names, such as constants, go on to the
    // subrange case below.
    if (is(Tok::Ident) && !lookup(tok().key))
        error(QStringLiteral("Unknown type '%1'").arg(tok().text));
    if (is(Tok::Caret) || is(Tok::File))
        error(QStringLiteral("Pointer and file types are not supported"));
    // Subrange: const .. const
    Type* bt = nullptr;
    // bt receives the type of the low bound, and the subrange copies its kind, width, sign and
    // enum names. For example, 1..10 gets lo 1, hi 10 and the name "1..10".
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

// procedure(params) / function(params): result, with "of object" accepted.
Type* Parser::parseProcType(const QString& name)
{
    // The signature is owned by prog.signatures, and the Type holds a raw pointer to it. Whether a
    // parameter is an open array is read but not kept.
    const bool isFunction = is(Tok::Function);
    next();
    auto sig = std::make_unique<Routine>();
    sig->name = name;
    sig->result = tVoid;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                bool byRef = false, isConst = false;
                if (accept(Tok::Var))
                    byRef = true;
                else if (accept(Tok::Const))
                    isConst = true;
                std::vector<Token> names;
                do {
                    names.push_back(expectIdent());
                } while (accept(Tok::Comma));
                expect(Tok::Colon);
                bool open = false;
                Type* t = parseParamType(open);
                for (const Token& n : names)
                    sig->params.push_back(Param{n.text, t, byRef, isConst});
            } while (accept(Tok::Semi));
        }
        expect(Tok::RParen);
    }
    if (isFunction) {
        expect(Tok::Colon);
        // The result must be a type identifier.
        sig->result = lookupType(expectIdent());
    }
    if (accept(Tok::Of)) {
        const Token o = expectIdent();
        if (o.key != QLatin1String("object"))
            errorAt(o, QStringLiteral("'object' expected"));
    }
    Type* t = newType(Kind::Proc, name.isEmpty() ? QString::fromLatin1(isFunction ? "function" : "procedure") : name);
    t->signature = sig.get();
    prog.signatures.push_back(std::move(sig));
    return t;
}

// The type of @R: a procedural type with R's own signature.
Type* Parser::procTypeOf(Routine* r)
{
    // The routine itself serves as the signature, and its name follows from whether it returns a
    // value.
    Type* t = newType(Kind::Proc, r->result->kind == Kind::Void ? QStringLiteral("procedure") : QStringLiteral("function"));
    t->signature = r;
    return t;
}

Type* Parser::parseParamType(bool& isOpen)
{
    // Parameter types are either an open array (array of const or array of T) or a type
    // identifier. No inline type syntax is accepted.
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

// ============================================================================ declarations

void Parser::parseConstSection()
{
    // This skips the word 'const'.
    next();
    while (is(Tok::Ident)) {
        const Token nt = expectIdent();
        // "Name: Type = value" becomes a variable with an initialising assignment. "Name = expr"
        // must fold to a constant.
        if (accept(Tok::Colon)) {
            // Typed constant: an initialised variable.
            Type* t = parseType();
            expect(Tok::Eq);
            const Token vt = tok();
            ExprP v = parseInitialValue(t);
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
            // constant() returns a ConstExpr, so the static_cast matches what it produces.
            auto* c = static_cast<ConstExpr*>(v.get());
            copyValue(s->value, c->v, v->type);
            if (v->type->kind == Kind::Float || v->type->isOrdinal())
                s->value.i = c->v.i;
            declare(nt, s);
        }
        expect(Tok::Semi);
    }
}

// The value of a typed constant or an initialised variable: an expression, or for a
// static array a parenthesised list of its elements.
ExprP Parser::parseInitialValue(Type* t)
{
    const Token at = tok();
    // Only static arrays take a parenthesised list. For other types, a parenthesis starts an
    // ordinary expression.
    if (t->kind == Kind::StaticArray && is(Tok::LParen))
        return parseArrayConst(t);
    return coerce(parseExpr(), t, at);
}

ExprP Parser::parseArrayConst(Type* t)
{
    Nest nest(*this);
    const Token at = tok();
    expect(Tok::LParen);
    auto arr = std::make_unique<ArrayConsExpr>(t, at.line, false);
    // The depth is one more than the deepest element, so an array of arrays gets depth 2.
    int depth = 0;
    // Exactly length elements are required. Too few fails at the expected comma, and too many
    // reports the count.
    for (qint64 k = 0; k < t->length(); ++k) {
        if (k > 0)
            expect(Tok::Comma);
        arr->items.push_back(parseInitialValue(t->elem));
        depth = std::max(depth, arr->items.back()->depth);
    }
    if (!is(Tok::RParen))
        errorAt(tok(), QStringLiteral("Number of elements differs from declaration (%1 expected)").arg(t->length()));
    next();
    arr->depth = depth + 1;
    return arr;
}

void Parser::parseTypeSection()
{
    next();
    while (is(Tok::Ident)) {
        const Token nt = expectIdent();
        expect(Tok::Eq);
        accept(Tok::Type); // "type X = type Y": a distinct copy is not needed
        // The declared name is passed on, so new types are named after it.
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
        // An initialiser with several names, such as "a, b: Integer = 0", is rejected, so init is
        // moved out at most once.
        if (accept(Tok::Eq)) {
            if (names.size() != 1)
                error(QStringLiteral("Only one variable can be initialised"));
            it = tok();
            init = parseInitialValue(t);
        }
        for (const Token& n : names) {
            Symbol* s = newSymbol(Symbol::Var, n.text);
            s->type = t;
            s->global = cur == nullptr;
            s->slot = allocSlot(t, true);
            // hint marks the variable for reportUnused. An initialised variable is counted as used
            // at once.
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
                    // Duplicates are found by comparing each stored name, lower-cased, with the
                    // new name's key.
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
    // A header with more than 64 parameters is rejected.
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
    // A body for an earlier forward declaration must match it in parameter count, result type, and
    // each parameter's type and byRef flag. The names and the const flag are not compared, and the
    // body uses the forward declaration's parameter names.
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
    // Parameters take slots 0 to n-1, at the position of the routine's name. Those passed by
    // reference or of managed type are listed in r->managed.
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
    // Result takes the slot right after the parameters, and locals follow it. For example, f(a,
    // b): string puts a in slot 0, b in 1, Result in 2 and the first local in 3.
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
    // The outer label, goto and initialiser state is set aside, so the routine's own labels are
    // checked alone and the outer state is restored afterwards.
    auto outerLabels = std::move(labels);
    auto outerGotos = std::move(gotos);
    labels.clear();
    gotos.clear();
    std::vector<StmtP> outerInits = std::move(globalInits);
    globalInits.clear();
    parseDeclarations();
    StmtP body = parseCompound();
    expect(Tok::Semi);
    // The routine's typed constants and initialised variables run at each entry, before the body.
    if (!globalInits.empty()) {
        auto c = std::make_unique<CompoundStmt>(body->line);
        c->body = std::move(globalInits);
        c->body.push_back(std::move(body));
        body = std::move(c);
    }
    globalInits = std::move(outerInits);
    checkGotos();
    labels = std::move(outerLabels);
    gotos = std::move(outerGotos);
    r->body = std::move(body);
    // The frame size is read after every local has been allocated.
    r->frameSize = ctx.nextSlot;
    reportUnused(ctx.scope);
    cur = nullptr;
}

// The declarations before a block's 'begin', in any order and number.
void Parser::parseDeclarations()
{
    for (;;) {
        if (is(Tok::Var))
            parseVarSection();
        else if (is(Tok::Const))
            parseConstSection();
        else if (isIdent("label"))
            parseLabelSection();
        else if (is(Tok::Type))
            parseTypeSection();
        else if (is(Tok::Procedure) || is(Tok::Function))
            parseRoutine();
        else
            break;
    }
}

void Parser::reportUnused(const Scope& sc)
{
    std::vector<Symbol*> unused;
    // Only variables marked with hint and never used are reported, sorted by line and then column.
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
    // The program header and the uses clause are accepted, and their names are ignored.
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
    parseDeclarations();
    if (!is(Tok::Begin))
        error(QStringLiteral("'begin' expected but %1 found").arg(describe(tok())));
    StmtP body = parseCompound();
    expect(Tok::Dot);
    checkGotos();
    // The first routine that was declared forward but never defined throws a CompileError.
    for (auto& r : prog.routines)
        if (!r->defined) {
            CompileMessage m;
            m.line = r->line;
            m.col = r->col;
            m.text = QStringLiteral("Unsatisfied forward declaration '%1'").arg(r->name);
            throw CompileError{m};
        }
    // The main block runs the global initialisers first, then the program body.
    auto main = std::make_unique<CompoundStmt>(body->line);
    main->body = std::move(globalInits);
    main->body.push_back(std::move(body));
    prog.main = std::move(main);
    reportUnused(globals);
}

} // namespace pas
