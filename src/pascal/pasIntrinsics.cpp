// Intrinsics: routines whose call the parser turns into nodes of their own.
#include "pasParser.h"
#include "pasRtl.h"
#include "pasVariant.h"
#include "pasWrite.h"

namespace pas {

// ============================================================================ intrinsics

void Parser::addIntrinsics()
{
    // Each name maps to the Intrinsic id that parseIntrinsic switches on.
    static const std::pair<const char*, Intrinsic> intrinsics[] = {
        {"Length", Intrinsic::Length}, {"SetLength", Intrinsic::SetLength}, {"High", Intrinsic::High},
        {"Low", Intrinsic::Low}, {"Inc", Intrinsic::Inc}, {"Dec", Intrinsic::Dec}, {"Ord", Intrinsic::Ord},
        {"Chr", Intrinsic::Chr}, {"Succ", Intrinsic::Succ}, {"Pred", Intrinsic::Pred}, {"Abs", Intrinsic::Abs},
        {"Random", Intrinsic::Random}, {"RaiseException", Intrinsic::RaiseException},
        {"Include", Intrinsic::Include}, {"Exclude", Intrinsic::Exclude},
        {"GetArrayLength", Intrinsic::GetArrayLength}, {"SetArrayLength", Intrinsic::SetArrayLength},
        {"Exit", Intrinsic::Exit}, {"Break", Intrinsic::Break}, {"Continue", Intrinsic::Continue},
        {"Assigned", Intrinsic::Assigned}, {"Sqr", Intrinsic::Sqr}, {"SizeOf", Intrinsic::SizeOf},
    };
    for (const auto& [name, id] : intrinsics) {
        Symbol* s = newSymbol(Symbol::Intrinsic_, QString::fromLatin1(name));
        s->intrinsic = id;
        // Each name goes into the system scope keyed by its lowercased form.
        system.insert(s->name.toLower(), s);
    }
}

namespace {

// Bytes a value of the type takes in the platform's 64-bit layout.
qint64 alignOf(const Type* t);

// Byte size of a type. Chars are 2-byte UTF-16 units, sets a fixed 32 bytes, and variants 24
// bytes. A static array is its length times its element size.
qint64 sizeOf(const Type* t)
{
    switch (t->kind) {
    case Kind::Integer: return t->bits / 8;
    // A Boolean type of 64 bits counts as one byte; other Booleans use their bit width.
    case Kind::Boolean: return t->bits == 64 ? 1 : t->bits / 8;
    case Kind::Char: return 2;
    case Kind::Float: return t->varType == varSingle ? 4 : 8;
    case Kind::Variant: return 24;
    // An enum takes the smallest of 1, 2 or 4 bytes that holds its highest value: hi 255 takes 1
    // byte, hi 256 takes 2.
    case Kind::Enum: return t->hi < 256 ? 1 : t->hi < 65536 ? 2 : 4;
    case Kind::Set: return 32;
    case Kind::StaticArray: return t->length() * sizeOf(t->elem);
    case Kind::Record: {
        qint64 size = 0;
        for (const Field& f : t->fields) {
            const qint64 a = alignOf(f.type);
            // Each field starts at the next multiple of its own alignment: a 1-byte field followed
            // by an 8-byte Integer puts the Integer at offset 8.
            size = (size + a - 1) / a * a + sizeOf(f.type);
        }
        const qint64 a = alignOf(t);
        // The total is padded to the record's alignment, so an 8-byte Integer followed by a 1-byte
        // field is 9 bytes rounded up to 16.
        return (size + a - 1) / a * a;
    }
    default: return 8; // strings and dynamic arrays are pointers
    }
}

// A static array aligns like its element, a set to 1, and a record to its largest field (1 when it
// has none). Every other type aligns to its own size.
qint64 alignOf(const Type* t)
{
    switch (t->kind) {
    case Kind::StaticArray: return alignOf(t->elem);
    case Kind::Set: return 1;
    case Kind::Record: {
        qint64 a = 1;
        for (const Field& f : t->fields)
            a = std::max(a, alignOf(f.type));
        return a;
    }
    default: return sizeOf(t);
    }
}

} // namespace

// Parses the arguments of the intrinsic s, whose name is already consumed, and turns them into a
// node. Value intrinsics return an expression. Statement-only ones store a statement in
// *asStatement and return nullptr, so they need asStatement to be non-null.
ExprP Parser::parseIntrinsic(Symbol* s, const Token& at, StmtP* asStatement)
{
    const Intrinsic id = s->intrinsic;
    // Raises when a statement-only intrinsic appears where a value is expected, that is, when
    // asStatement is null.
    auto needStatement = [&] {
        if (!asStatement)
            errorAt(at, QStringLiteral("'%1' has no result").arg(s->name));
    };
    // Parses an optional parenthesised list; without parentheses there are zero arguments. An
    // argument past maxN is reported at the current token, and a shortfall below minN is reported
    // at the intrinsic's name.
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
    // Wraps a runtime-library function as a call node whose depth is one more than its deepest
    // argument, or 1 when it has none.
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
    // The three array kinds accepted wherever any array will do.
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
        // A static array's length is known while parsing and becomes a constant, as does the
        // length 1 of a Char.
        if (t->kind == Kind::StaticArray)
            return constInt(tInteger, t->length(), at.line);
        if (t->kind == Kind::Char)
            return constInt(tInteger, 1, at.line);
        // Strings pass only for Length; GetArrayLength of a string falls through to the type
        // error.
        if (t->kind == Kind::String && id == Intrinsic::Length)
            return native(tInteger, rtl::lengthStr, std::move(a), {Param{"s", tString}});
        if (isArray(t))
            return native(tInteger, rtl::lengthArr, std::move(a), {Param{"a", t}});
        errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
    }
    case Intrinsic::High:
    case Intrinsic::Low: {
        const bool high = id == Intrinsic::High;
        expect(Tok::LParen);
        Type* t = nullptr;
        ExprP e;
        // A single type name directly followed by ')' is read as a type, so High(Byte) works;
        // anything else is parsed as an expression.
        if (is(Tok::Ident) && lookup(tok().key) && lookup(tok().key)->k == Symbol::TypeName
            && peek().kind == Tok::RParen) {
            t = lookupType(expectIdent());
        } else {
            e = parseExpr();
            t = e->type;
        }
        expect(Tok::RParen);
        if (t->kind == Kind::Integer && t->bits == 64 && !t->isSigned)
            return constInt(t, high ? -1 : 0, at.line); // every bit set: 2^64 - 1
        if (t->isOrdinal() || t->kind == Kind::StaticArray)
            return constInt(t->kind == Kind::StaticArray ? tInteger : t, high ? t->hi : t->lo, at.line);
        // A type name that is neither ordinal nor a static array leaves no expression to inspect.
        if (!e)
            errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
        // Low is fixed: 0 for dynamic and open arrays, and 1 for strings.
        if (!high && (isArray(t) || t->kind == Kind::String))
            return constInt(tInteger, t->kind == Kind::String ? 1 : 0, at.line);
        std::vector<ExprP> a;
        a.push_back(std::move(e));
        // High of a string is its length, from the same lengthStr call that Length uses.
        if (t->kind == Kind::String)
            return native(tInteger, rtl::lengthStr, std::move(a), {Param{"s", tString}});
        if (isArray(t))
            return native(tInteger, rtl::highArr, std::move(a), {Param{"a", t}});
        errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
    }
    case Intrinsic::SetLength:
    case Intrinsic::SetArrayLength: {
        needStatement();
        auto a = args(2, 2);
        requireVar(a[0]);
        Type* t = a[0]->type;
        // The new length is widened to Int64 to match the native parameter.
        a[1] = coerce(std::move(a[1]), tInt64, at);
        // The true flag in the first Param marks the target as passed by reference; requireVar
        // above ensures it is a variable.
        if (t->kind == Kind::String && id == Intrinsic::SetLength) {
            *asStatement = StmtP(new ExprStmt(at.line, native(tVoid, rtl::setLengthStr, std::move(a),
                                                              {Param{"s", t, true}, Param{"n", tInt64}})));
        } else if (t->kind == Kind::DynArray) {
            // The element type's address travels as a third Int64 constant argument, so
            // setLengthArr receives the element type.
            a.push_back(constInt(tInt64, qint64(reinterpret_cast<quintptr>(t->elem)), at.line));
            *asStatement = StmtP(new ExprStmt(at.line, native(tVoid, rtl::setLengthArr, std::move(a),
                                                              {Param{"a", t, true}, Param{"n", tInt64}, Param{"t", tInt64}})));
        } else {
            // Static arrays, open arrays and every other type cannot be resized.
            errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
        }
        return nullptr;
    }
    case Intrinsic::Inc:
    case Intrinsic::Dec: {
        needStatement();
        auto a = args(1, 2);
        requireVar(a[0]);
        // The target and any step must both be ordinal.
        if (!a[0]->type->isOrdinal())
            errorAt(at, QStringLiteral("Ordinal variable expected"));
        if (a.size() == 2 && !a[1]->type->isOrdinal())
            errorAt(at, QStringLiteral("Ordinal expression expected"));
        *asStatement = StmtP(new IncStmt(at.line, std::move(a[0]), a.size() == 2 ? std::move(a[1]) : nullptr,
                                         id == Intrinsic::Inc ? 1 : -1));
        // IncStmt receives the target, the step or null when it is omitted, and +1 for Inc or -1
        // for Dec.
        return nullptr;
    }
    case Intrinsic::Ord:
    case Intrinsic::Chr:
    case Intrinsic::Succ:
    case Intrinsic::Pred: {
        auto a = args(1, 1);
        if (!a[0]->type->isOrdinal())
            errorAt(at, QStringLiteral("Ordinal expression expected"));
        // Constness and depth are read before the operand is moved into the new node.
        const bool c = a[0]->isConst();
        const int d = a[0]->depth;
        ExprP r;
        if (id == Intrinsic::Ord)
            r = ExprP(new OrdCastExpr(tInt64, at.line, std::move(a[0])));
        else if (id == Intrinsic::Chr)
            r = ExprP(new OrdCastExpr(tChar, at.line, std::move(a[0])));
        else {
            Type* t = a[0]->type;
            // Succ and Pred add +1 or -1 in the operand's own type, so the result keeps that type.
            r = makeIntBin<IntOp::Add>(t, at.line, std::move(a[0]),
                                                 constInt(tInt64, id == Intrinsic::Succ ? 1 : -1, at.line));
        }
        r->depth = d + 1;
        // Constant operands are folded while parsing, so Succ of a constant becomes a constant.
        return c ? fold(std::move(r)) : std::move(r);
    }
    case Intrinsic::Abs:
    case Intrinsic::Sqr: {
        auto a = args(1, 1);
        Type* t = a[0]->type;
        if (!t->isNumeric())
            errorAt(at, QStringLiteral("Numeric expression expected"));
        const bool c = a[0]->isConst();
        const int d = a[0]->depth;
        ExprP r;
        if (t->kind == Kind::Integer) {
            // Computed in the operand's own arithmetic type: Sqr of an Integer wraps at 32 bits.
            Type* rt = intArith(t);
            // Abs of an unsigned value is the value itself, so the operand is returned as it is.
            if (id == Intrinsic::Abs && !rt->isSigned)
                return std::move(a[0]);
            // Sqr multiplies through wrapMul; the Int64 parameter carries any integer width.
            r = native(rt, id == Intrinsic::Sqr ? [](Context&, Value* v, Value& res) { res.i = wrapMul(v[0].i, v[0].i); }
                                                : rtl::absInt,
                       std::move(a), {Param{"x", tInt64}});
            // A 32-bit arithmetic type gets a cast over the 64-bit call; that cast is a second
            // level, hence depth d + 2.
            if (rt->bits == 32) {
                r = ExprP(new OrdCastExpr(rt, at.line, std::move(r)));
                r->depth = d + 2;
            }
        } else {
            // Reals are squared with a plain multiply, and their absolute value comes from
            // absFloat.
            r = id == Intrinsic::Sqr ? native(tFloat, [](Context&, Value* v, Value& res) { res.f = v[0].f * v[0].f; },
                                              std::move(a), {Param{"x", tFloat}})
                                     : native(tFloat, rtl::absFloat, std::move(a), {Param{"x", tFloat}});
        }
        return c ? fold(std::move(r)) : std::move(r);
    }
    case Intrinsic::Random: {
        auto a = args(0, 1);
        // Random with no argument yields a Float; Random(n) yields an Int64 from randomInt, with n
        // widened to Int64.
        if (a.empty())
            return native(tFloat, rtl::randomFloat, {}, {});
        a[0] = coerce(std::move(a[0]), tInt64, at);
        return native(tInt64, rtl::randomInt, std::move(a), {Param{"n", tInt64}});
    }
    case Intrinsic::RaiseException: {
        needStatement();
        auto a = args(1, 2);
        ExprP kind;
        // With two arguments the first is an ordinal kind; the message is always the last argument
        // and is coerced to a string.
        if (a.size() == 2) {
            if (!a[0]->type->isOrdinal())
                errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
            kind = std::move(a[0]);
        }
        ExprP msg = coerce(std::move(a.back()), tString, at);
        *asStatement = StmtP(new RaiseStmt(at.line, std::move(msg), std::move(kind)));
        return nullptr;
    }
    case Intrinsic::Include:
    case Intrinsic::Exclude: {
        needStatement();
        auto a = args(2, 2);
        requireVar(a[0]);
        // The element only has to be ordinal. It is passed as an Int64 and the set variable by
        // reference.
        if (a[0]->type->kind != Kind::Set || !a[1]->type->isOrdinal())
            errorAt(at, QStringLiteral("Incompatible types in '%1'").arg(s->name));
        Type* t = a[0]->type;
        *asStatement = StmtP(new ExprStmt(at.line, native(tVoid, id == Intrinsic::Include ? rtl::includeSet : rtl::excludeSet,
                                                          std::move(a), {Param{"s", t, true}, Param{"e", tInt64}})));
        return nullptr;
    }
    case Intrinsic::Assigned: {
        auto a = args(1, 1);
        Type* t = a[0]->type;
        // A procedure value counts as assigned when its integer is nonzero.
        if (t->kind == Kind::Proc)
            return native(tBool, [](Context&, Value* v, Value& r) { r.i = v[0].i != 0; }, std::move(a), {Param{"p", t}});
        if (!isArray(a[0]->type))
            errorAt(at, QStringLiteral("Incompatible types in 'Assigned'"));
        // An array counts as assigned only when it exists and has at least one item, so an empty
        // array is unassigned.
        return native(tBool, [](Context&, Value* v, Value& r) { r.i = v[0].a && !v[0].a->items.empty(); },
                      std::move(a), {Param{"a", t}});
    }
    case Intrinsic::SizeOf: {
        expect(Tok::LParen);
        Type* t = nullptr;
        // Uses the same type-name-or-expression rule as High and Low; for an expression only its
        // type is kept.
        if (is(Tok::Ident) && lookup(tok().key) && lookup(tok().key)->k == Symbol::TypeName && peek().kind == Tok::RParen)
            t = lookupType(expectIdent());
        else
            t = parseExpr()->type;
        expect(Tok::RParen);
        // The size is a constant from the layout rules of sizeOf and alignOf.
        return constInt(tInt64, sizeOf(t), at.line);
    }
    case Intrinsic::Exit:
    case Intrinsic::Break:
    case Intrinsic::Continue:
        // These are rejected here with a message that names them as statements.
        errorAt(at, QStringLiteral("'%1' is a statement").arg(s->name));
    case Intrinsic::None:
        break;
    }
    // Intrinsic::None and any id not handled above end here.
    errorAt(at, QStringLiteral("Unknown identifier '%1'").arg(at.text));
}

// ============================================================================ write

// A host's write or writeln taking one string: called as Pascal's, with any number
// of values and their widths, the texts joined into that string.
bool Parser::isWriteRoutine(const HostRoutine& h)
{
    // The name is compared case-insensitively.
    const QString n = h.name.toLower();
    // Only a write or writeln with exactly one by-value string parameter and a void result
    // qualifies.
    return (n == QLatin1String("writeln") || n == QLatin1String("write")) && h.params.size() == 1
        && !h.params[0].byRef && h.params[0].type->kind == Kind::String && h.result->kind == Kind::Void;
}

// Parses the arguments of Write or Writeln in Pascal form, value[:width[:decimals]], and builds
// one host call that takes a single string.
ExprP Parser::parseWrite(Symbol* s, const Token& at)
{
    std::vector<ExprP> parts;
    if (accept(Tok::LParen)) {
        if (!is(Tok::RParen)) {
            do {
                const Token vt = tok();
                ExprP x = parseExpr();
                // Each value's type is checked before its width and decimals are read.
                if (!writable(x->type))
                    errorAt(vt, QStringLiteral("Cannot write values of type '%1'").arg(typeName(x->type)));
                ExprP width, decimals;
                if (accept(Tok::Colon)) {
                    const Token wt = tok();
                    width = coerce(parseExpr(), tInt64, wt);
                    if (accept(Tok::Colon)) {
                        const Token dt = tok();
                        // Decimals are accepted only for Float values, so x:8:2 needs a real x.
                        if (x->type->kind != Kind::Float)
                            errorAt(dt, QStringLiteral("Decimals are only allowed for real values"));
                        decimals = coerce(parseExpr(), tInt64, dt);
                    }
                }
                // Each argument becomes a string-typed WriteArgExpr that holds the value with its
                // width and decimals.
                parts.push_back(std::make_unique<WriteArgExpr>(tString, vt.line, std::move(x), std::move(width),
                                                               std::move(decimals)));
                // The depth limit is checked per argument; joining several arguments adds one more
                // level.
                if (parts.back()->depth > Compiler::kMaxExprDepth)
                    errorAt(vt, QStringLiteral("Expression too complex"));
            } while (accept(Tok::Comma));
        }
        expect(Tok::RParen);
    }
    ExprP text;
    // No arguments write an empty string, one is passed as it is, and several are joined by a
    // ConcatExpr: Writeln(a, b:4) passes a's text followed by b's text at width 4.
    if (parts.empty()) {
        text = constStr(QString(), at.line);
    } else if (parts.size() == 1) {
        text = std::move(parts[0]);
    } else {
        auto c = std::make_unique<ConcatExpr>(tString, at.line);
        int d = 0;
        for (auto& p : parts)
            d = std::max(d, p->depth);
        c->parts = std::move(parts);
        c->depth = d + 1;
        text = std::move(c);
    }
    auto call = std::make_unique<HostCallExpr>(tVoid, at.line, s->host);
    call->depth = text->depth + 1;
    call->args.push_back(std::move(text));
    // callCount rises by one for this host call.
    ++callCount;
    return call;
}

} // namespace pas
