// Expression syntax: factors, designators, selectors and calls.
#include "pasParser.h"
#include "pasVariantExpr.h"

namespace pas {

// ============================================================================ expressions

ExprP Parser::parseExpr()
{
    Nest nest(*this);
    // Precedence comes from the call chain: relational operators here, adding operators in
    // parseSimple, multiplying ones in parseTerm and unary ones in parseFactor. Each loop folds
    // left, so a - b - c is (a - b) - c and a = b = c is (a = b) = c.
    ExprP l = parseSimple();
    for (;;) {
        // The operator token is kept before next(), so binary reports errors at the operator.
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
        // or and xor sit at the adding level and and at the multiplying level. So x > 0 and y > 0
        // parses as x > (0 and y) > 0 and needs parentheses.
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

// Parses [a, b..c] into a SetConsExpr of (value, optional upper bound) pairs. Its type is a new
// set type built from the first item's type only; later items are not checked against it here. []
// gets a set type with no element, which assignable lets into any set.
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
            // A range keeps its upper bound as the pair's second part; a single value leaves it
            // empty.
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
    // A literal flagged unsignedInt becomes UInt64. Otherwise 2147483647 is an Integer and
    // 2147483648 an Int64.
    case Tok::Int:
        next();
        // A literal is an Integer when it fits one, as the platform's compilers type it.
        return constInt(at.unsignedInt ? tUInt64
                            : at.ival >= std::numeric_limits<qint32>::min() && at.ival <= std::numeric_limits<qint32>::max()
                            ? tInteger
                            : tInt64,
                        at.ival, at.line);
    case Tok::Float:
        next();
        return constFloat(at.fval, at.line);
    case Tok::Str:
        next();
        // A one-character literal is a Char constant: 'A' is the Char 65, which coerce turns back
        // into a string where a String is expected. '' and longer literals stay strings.
        if (at.text.size() == 1)
            return constInt(tChar, at.text.at(0).unicode(), at.line);
        return constStr(at.text, at.line);
    case Tok::Nil:
        next();
        // nil is a constant of the nil type with a default Value.
        return ExprP(new ConstExpr(tNil, at.line, Value()));
    case Tok::LParen: {
        next();
        ExprP e = parseExpr();
        expect(Tok::RParen);
        // A parenthesised expression can take selectors, as in (r).f or (p)(x).
        return selectors(std::move(e));
    }
    case Tok::LBrack:
        return parseBracket();
    // @ accepts a procedural variable, giving its current value, or a routine of the script,
    // giving that routine as a constant. Any other name is an error.
    case Tok::At: {
        next();
        const Token rt = tok();
        Symbol* s = is(Tok::Ident) ? lookup(rt.key) : nullptr;
        if (s && s->k == Symbol::Var && s->type->kind == Kind::Proc) {
            // @P of a procedural variable: its routine, as a value.
            next();
            return varExpr(s, rt.line);
        }
        if (!s || s->k != Symbol::Routine_)
            errorAt(rt, QStringLiteral("Routine of the script expected after '@'"));
        next();
        return routineValue(s, at.line);
    }
    // The operand's pointer k is kept before e is moved, for checked and allConst. not of a
    // variant returns before any folding. Integers are inverted in their intArith type: Integer,
    // Cardinal, or Int64 or UInt64.
    case Tok::Not: {
        next();
        ExprP e = parseFactor();
        const Expr* k = e.get();
        ExprP r;
        if (e->type->kind == Kind::Variant) {
            r = ExprP(new VarUnaryExpr(tVariant, at.line, VarOp::Not, std::move(e)));
            return checked(std::move(r), {k});
        } else if (e->type->kind == Kind::Boolean) {
            r = ExprP(new UnaryExpr<UnOp::NotBool>(tBool, at.line, std::move(e)));
        } else if (e->type->kind == Kind::Integer) {
            Type* t = intArith(e->type);
            if (t == tInteger)
                r = ExprP(new UnaryExpr<UnOp::NotInt32>(t, at.line, std::move(e)));
            else if (t == tCardinal)
                r = ExprP(new UnaryExpr<UnOp::NotU32>(t, at.line, std::move(e)));
            else
                r = ExprP(new UnaryExpr<UnOp::NotInt>(t, at.line, std::move(e)));
        } else {
            errorAt(at, QStringLiteral("Operator 'not' not applicable to '%1'").arg(typeName(e->type)));
        }
        r = checked(std::move(r), {k});
        return allConst({k}) ? fold(std::move(r)) : std::move(r);
    }
    // Unary plus returns its operand with no node, variant or not. Minus on a variant builds an
    // unfolded VarUnaryExpr. On numbers, a Float negates as Float and types computed as Integer
    // negate as Integer. Cardinal, Int64 and UInt64 negate as Int64, so the negation of a Cardinal
    // is not limited to 32 bits.
    case Tok::Minus:
    case Tok::Plus: {
        next();
        ExprP e = parseFactor();
        if (e->type->kind == Kind::Variant) {
            if (at.kind == Tok::Plus)
                return e;
            const Expr* k = e.get();
            return checked(ExprP(new VarUnaryExpr(tVariant, at.line, VarOp::Neg, std::move(e))), {k});
        }
        if (!e->type->isNumeric())
            errorAt(at, QStringLiteral("Operator not applicable to '%1'").arg(typeName(e->type)));
        if (at.kind == Tok::Plus)
            return e;
        const bool c = e->isConst();
        const int d = e->depth;
        ExprP r;
        if (e->type->kind == Kind::Float)
            r = ExprP(new UnaryExpr<UnOp::NegFloat>(tFloat, at.line, std::move(e)));
        else if (intArith(e->type) == tInteger)
            r = ExprP(new UnaryExpr<UnOp::NegInt32>(tInteger, at.line, std::move(e)));
        else
            r = ExprP(new UnaryExpr<UnOp::NegInt>(tInt64, at.line, std::move(e)));
        // The unary node sits one level above its operand; a constant operand is folded, so -5
        // becomes a constant.
        r->depth = d + 1;
        return c ? fold(std::move(r)) : std::move(r);
    }
    case Tok::Ident:
        return parseDesignator();
    default:
        error(QStringLiteral("Expression expected but %1 found").arg(describe(at)));
    }
}

// A routine as a value: the Routine pointer is stored as an integer in the constant and typed by
// procTypeOf. Procedural = and <> compare that integer. The routine is marked used.
ExprP Parser::routineValue(Symbol* s, int line)
{
    s->used = true;
    Value v;
    v.i = qint64(reinterpret_cast<quintptr>(s->routine));
    return ExprP(new ConstExpr(procTypeOf(s->routine), line, v));
}

// A routine's bare name where a procedural value is expected (P := F, Apply(F, 1)):
// the routine itself, not a call. Null when the tokens are not just that name.
ExprP Parser::bareRoutine(Type* want)
{
    // Only when a procedural type is wanted and the name is followed by a token that ends the
    // argument or statement. Otherwise the result is null and the caller parses an ordinary
    // expression, so F(1) or F + 1 stays a call.
    if (want->kind != Kind::Proc || !is(Tok::Ident))
        return nullptr;
    Symbol* s = lookup(tok().key);
    if (!s || s->k != Symbol::Routine_)
        return nullptr;
    switch (peek().kind) {
    case Tok::Semi: case Tok::Comma: case Tok::RParen: case Tok::End: case Tok::Else: case Tok::Until:
        break;
    default:
        return nullptr;
    }
    const Token at = tok();
    next();
    return routineValue(s, at.line);
}

// Names resolve in this order: fields of records opened by with, then the function's own name
// before :=, then the symbol table. A field opened by with hides any variable of the same name.
ExprP Parser::parseDesignator(bool forAssignment)
{
    const Token at = expectIdent();
    // Field of a record opened by with (innermost first).
    for (auto it = withs.rbegin(); it != withs.rend(); ++it) {
        const int k = it->rec->fieldIndex(at.key);
        if (k >= 0) {
            ExprP base = varNode(it->rec, at.line, it->global, it->slot, it->byRef);
            ExprP f(new FieldExpr(it->rec->fields[size_t(k)].type, at.line, std::move(base), k));
            // A variable and its field make two levels.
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
        // A constant symbol yields a fresh ConstExpr. For Float and ordinal types, the stored i
        // field is copied over what copyValue set.
        Value v;
        copyValue(v, s->value, s->type);
        if (s->type->kind == Kind::Float || s->type->isOrdinal())
            v.i = s->value.i;
        return selectors(ExprP(new ConstExpr(s->type, at.line, v)));
    }
    case Symbol::TypeName: {
        // A type cast: T(x)
        Type* t = s->type;
        // In T(x), an ordinal to ordinal cast builds an OrdCastExpr, folded when x is constant,
        // e.g. Char(65). Any other cast must be an assignable conversion or String to Char, and
        // coerce accepts the latter only for a one-character constant.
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
        // Every other symbol kind goes to parseCall, which reports the ones that cannot be called.
        return selectors(parseCall(s, at));
    }
}

// Applies .field, (args) and [index] repeatedly, each chosen by the type reached so far, e.g.
// a[i].f(x). A token that matches none of them ends the loop. a[i, j] is read as a[i][j].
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
        } else if (is(Tok::LParen) && e->type->kind == Kind::Proc) {
            e = indirectCall(std::move(e), at);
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
                    // Indexing a string gives a Char.
                    e = checked(ExprP(new StrIndexExpr(tChar, at.line, std::move(e), std::move(idx))), {});
                } else if (bt->kind == Kind::StaticArray || bt->kind == Kind::DynArray || bt->kind == Kind::OpenArray) {
                    const int d = std::max(e->depth, idx->depth);
                    // A static array passes its low bound to IndexExpr; dynamic and open arrays
                    // pass 0.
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
        // The depth limit is checked after every selector, not only at the end.
        if (e->depth > Compiler::kMaxExprDepth)
            errorAt(at, QStringLiteral("Expression too complex"));
    }
}

// Calls through a procedural value, taking the parameters and result type from its type's
// signature.
ExprP Parser::indirectCall(ExprP callee, const Token& at)
{
    const Routine* sig = callee->type->signature;
    const int d = callee->depth;
    auto call = std::make_unique<IndirectCallExpr>(sig->result, at.line, std::move(callee));
    call->args = parseArgs(sig->params, at, call->callee->type->name);
    int depth = d;
    for (auto& a : call->args)
        depth = std::max(depth, a->depth);
    call->depth = depth + 1;
    ++callCount;
    return call;
}

// Parentheses are optional, and without them no arguments are read, which passes only when there
// are no parameters. The count is checked before each argument is parsed, so the error points at
// the first extra one.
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
                // A value parameter of procedural type first tries a bare routine name; a var
                // parameter never does.
                ExprP e = p.byRef ? nullptr : bareRoutine(p.type);
                if (!e)
                    e = parseExpr();
                if (p.byRef) {
                    // A var argument must be a variable and match the parameter type exactly. The
                    // exceptions: a dynamic or static array may go to a var open array of the same
                    // element type, and an ordinal may go to a var parameter of the same kind,
                    // e.g. an integer of another width to a var integer parameter.
                    if (!e->isLValue())
                        errorAt(pt, QStringLiteral("Variable required"));
                    // A dynamic or static array may stand for a var open array of its element type.
                    const bool openArray = p.type->kind == Kind::OpenArray
                        && (e->type->kind == Kind::DynArray || e->type->kind == Kind::StaticArray)
                        && sameType(e->type->elem, p.type->elem);
                    if (!openArray && !sameType(e->type, p.type) && !(e->type->kind == p.type->kind && e->type->isOrdinal()))
                        errorAt(pt, QStringLiteral("Types of actual and formal var parameters must be identical"));
                } else {
                    // A value argument is converted to the parameter's type by coerce, which also
                    // turns [a, b] into an array.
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

// Builds the call node for a script routine, a host routine or a native one, with host write
// routines parsed by parseWrite instead. Script and host calls count in callCount; native calls do
// not. Each call's depth is one more than its deepest argument.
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
        if (isWriteRoutine(*s->host))
            return parseWrite(s, at);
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
        // IntToStr of a UInt64 writes it unsigned, as its overload for UInt64 does.
        if (s->name == QLatin1String("IntToStr") && call->args[0]->type->kind == Kind::Integer
            && call->args[0]->type->bits == 64 && !call->args[0]->type->isSigned)
            call->fn = system.value(QStringLiteral("uint64tostr"))->native->fn;
        for (auto& a : call->args)
            depth = std::max(depth, a->depth);
        call->depth = depth + 1;
        return call;
    }
    // Symbols of any other kind cannot be called.
    errorAt(at, QStringLiteral("Unknown identifier '%1'").arg(at.text));
}

} // namespace pas
