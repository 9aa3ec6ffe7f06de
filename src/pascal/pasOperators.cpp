// Operators and conversions: which types meet, and the typed node each operator becomes.
#include "pasParser.h"
#include "pasVariantExpr.h"

namespace pas {

// ============================================================================ conversions

// Types a variant converts to and from.
static bool variantScalar(const Type* t)
{
    // Ordinals, Float, String and Variant. Records, arrays, sets and procedural values neither
    // convert to nor from a variant, and binary() uses the same test to decide whether an operator
    // goes the variant way.
    return t->isOrdinal() || t->kind == Kind::Float || t->kind == Kind::String || t->kind == Kind::Variant;
}

// Checks run in a fixed order: identical types first, then a variant on either side with a scalar
// from variantScalar, then rules chosen by the target's kind. The rules are one-way: Integer goes
// into Float but Float does not go into Integer. Char goes into String, but a String reaches Char
// only as a one-character constant in coerce.
bool Parser::assignable(Type* to, Type* from) const
{
    if (sameType(to, from))
        return true;
    if (to->kind == Kind::Variant)
        return variantScalar(from);
    if (from->kind == Kind::Variant)
        return variantScalar(to);
    switch (to->kind) {
    // Any integer width goes into any other. No range check is made here, so an Int64 is accepted
    // where a narrower integer is expected.
    case Kind::Integer: return from->kind == Kind::Integer;
    case Kind::Float: return from->kind == Kind::Integer || from->kind == Kind::Float;
    case Kind::String: return from->kind == Kind::Char;
    // Enums match when their name lists are equal and not empty. Two enums whose lists are both
    // empty pass only through sameType above.
    case Kind::Enum: return from->kind == Kind::Enum && from->enumNames == to->enumNames && to->enumNames.size();
    case Kind::DynArray: return from->kind == Kind::Nil;
    // Procedural types match by shape: nil, or the same number of parameters, the same result
    // type, and position by position the same parameter type and the same by-reference flag.
    // Parameter names are not compared.
    case Kind::Proc: {
        if (from->kind == Kind::Nil)
            return true;
        if (from->kind != Kind::Proc)
            return false;
        const Routine* a = to->signature;
        const Routine* b = from->signature;
        bool same = a->params.size() == b->params.size() && sameType(a->result, b->result);
        for (size_t k = 0; same && k < a->params.size(); ++k)
            same = sameType(a->params[k].type, b->params[k].type) && a->params[k].byRef == b->params[k].byRef;
        return same;
    }
    // Elements compare by kind only. A set with no element type, such as the one parseBracket
    // builds for [], both fits and takes any set type.
    case Kind::Set:
        return from->kind == Kind::Set
            && (!from->elem || !to->elem || from->elem->kind == to->elem->kind);
    default: return false;
    }
}

// Only checks: a set passes through unchanged, and anything else is an error at the given token.
ExprP Parser::toSet(ExprP e, const Token& at)
{
    if (e->type->kind != Kind::Set)
        errorAt(at, QStringLiteral("Set expected"));
    return e;
}

// [a, b] given where an array is expected: an array constructor.
ExprP Parser::toArray(ExprP e, Type* to, const Token& at)
{
    // Only a bracket constructor becomes an array; any other expression here is reported as
    // incompatible.
    auto* cons = dynamic_cast<SetConsExpr*>(e.get());
    if (!cons)
        errorAt(at, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(e->type)));
    // For an array of const each item keeps its own type. For other array kinds every item is
    // coerced to the element type, so [1, 2.5] for an array of Float becomes two Float items.
    const bool tagged = to->kind == Kind::ConstArray;
    auto arr = std::make_unique<ArrayConsExpr>(to, e->line, tagged);
    int depth = 0;
    for (auto& [a, b] : cons->items) {
        // A range a..b belongs to sets; an array constructor lists single values only.
        if (b)
            errorAt(at, QStringLiteral("Ranges are not allowed in an array constructor"));
        if (tagged) {
            // The scalar kinds a variant accepts, the same list as variantScalar.
            if (!(a->type->isOrdinal() || a->type->kind == Kind::Float || a->type->kind == Kind::String
                  || a->type->kind == Kind::Variant))
                errorAt(at, QStringLiteral("Type '%1' cannot be passed in an array of const").arg(typeName(a->type)));
            arr->items.push_back(std::move(a));
        } else {
            arr->items.push_back(coerce(std::move(a), to->elem, at));
        }
        // The constructor's depth is one more than its deepest item, measured after each item's
        // coercion.
        depth = std::max(depth, arr->items.back()->depth);
    }
    arr->depth = depth + 1;
    return arr;
}

// Returns the expression ready for a slot of type `to`. It comes back unchanged when no conversion
// is needed, wrapped in a conversion node, replaced by a new constant, or reported as an error.
// Array targets are handled first because a bracket constructor is typed as a set and would
// otherwise fail assignable.
ExprP Parser::coerce(ExprP e, Type* to, const Token& at)
{
    Type* from = e->type;
    if (to->kind == Kind::OpenArray || to->kind == Kind::ConstArray || to->kind == Kind::DynArray) {
        // A bracket constructor meant for any array kind goes through toArray.
        if (dynamic_cast<SetConsExpr*>(e.get()) && from->kind == Kind::Set)
            return toArray(std::move(e), to, at);
        if (to->kind == Kind::ConstArray && from->kind == Kind::ConstArray)
            return e; // an array of const passed on
        // An open array takes a dynamic, static or open array of the same element type as it is.
        if (to->kind == Kind::OpenArray
            && (from->kind == Kind::DynArray || from->kind == Kind::StaticArray || from->kind == Kind::OpenArray)
            && sameType(from->elem, to->elem))
            return e;
        if (to->kind == Kind::OpenArray && assignable(to->elem, from) && from->kind != Kind::Set) {
            // A single value where an open array is expected is not allowed.
        }
    }
    // Only three assignable cases need a conversion node: into or out of a variant, Integer to
    // Float, and Char to String.
    if (assignable(to, from)) {
        if (to->kind == Kind::Variant && from->kind != Kind::Variant) {
            // A signed integer constant records the variant type code that var::constantType picks
            // from its value, read now at parse time. Other values leave the code as ToVariantExpr
            // sets it.
            const bool intConst = e->isConst() && from->kind == Kind::Integer && from->isSigned;
            const qint64 c = intConst ? e->evalInt(constCtx) : 0;
            auto v = std::make_unique<ToVariantExpr>(to, std::move(e));
            if (intConst)
                v->code = var::constantType(c);
            return v;
        }
        if (from->kind == Kind::Variant && to->kind != Kind::Variant)
            return ExprP(new FromVariantExpr(to, std::move(e)));
        if (to->kind == Kind::Float && from->kind == Kind::Integer) {
            // A UInt64 goes through floatOperand so its bits are read unsigned; evalInt alone
            // would give -1 for 18446744073709551615.
            if (from->bits == 64 && !from->isSigned)
                return floatOperand(std::move(e));
            // A constant integer is converted now, e.g. 3 becomes the Float constant 3.0.
            if (e->isConst())
                return constFloat(double(e->evalInt(constCtx)), e->line);
            // A local node that converts the operand's signed evalInt result to double on each
            // evaluation. Its depth is one more than the operand's.
            struct ToFloat : Expr {
                ExprP x;
                ToFloat(Type* t, ExprP e) : Expr(t, e->line), x(std::move(e)) { depth = x->depth + 1; }
                double evalFloat(Context& c) override { return double(x->evalInt(c)); }
            };
            return ExprP(new ToFloat(to, std::move(e)));
        }
        // A Char becomes a one-character string whose single UTF-16 unit is the char's code, e.g.
        // 65 gives 'A'. Constants are converted now.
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
        // Integers of another width, enums, nil, sets and identical types need no node.
        return e;
    }
    // Not assignable, but a constant String of exactly one character may stand for a Char. A
    // one-character literal is already a Char from parseFactor, so this covers string constants
    // reached some other way.
    if (to->kind == Kind::Char && from->kind == Kind::String && e->isConst()) {
        const QString s = static_cast<ConstExpr*>(e.get())->v.s;
        if (s.size() == 1)
            return constInt(to, s.at(0).unicode(), e->line);
    }
    errorAt(at, QStringLiteral("Incompatible types: '%1' and '%2'").arg(typeName(to), typeName(from)));
}

// ============================================================================ operators

bool Parser::unsignedOperand(const Expr* e)
{
    // True for a value of an unsigned type or a constant that is not negative. The literal 5
    // counts as unsigned, while an Integer variable does not.
    return !e->type->isSigned || (e->isConst() && const_cast<Expr*>(e)->evalInt(constCtx) >= 0);
}

// The type an integer operand is computed in on its own: Integer for the narrow
// types, Cardinal, Int64 or UInt64 for the wide ones.
Type* Parser::intArith(Type* t)
{
    // Every width below 32 bits, signed or not, and signed 32 bits map to Integer.
    if (t->bits == 64)
        return t->isSigned ? tInt64 : tUInt64;
    if (t->bits == 32 && !t->isSigned)
        return tCardinal;
    return tInteger;
}

// The type a two-operand integer operation is computed in. A Cardinal variable + literal 1 gives
// Cardinal, because both are non-negative. A Cardinal variable + an Integer variable gives Int64.
// UInt64 + 5 gives UInt64, while UInt64 + an Integer or Int64 variable gives Int64. Cardinal with
// Int64 gives Int64.
Type* Parser::intResult(const Expr* l, const Expr* r)
{
    Type* a = intArith(l->type);
    Type* b = intArith(r->type);
    if (a == b)
        return a;
    const bool bothUnsigned = unsignedOperand(l) && unsignedOperand(r);
    if (a == tUInt64 || b == tUInt64)
        return bothUnsigned ? tUInt64 : tInt64;
    if (a == tInt64 || b == tInt64)
        return tInt64;
    // Cardinal with an Integer: Cardinal when the other side cannot be negative.
    return bothUnsigned ? tCardinal : tInt64;
}

// An operand of a float operation; a UInt64 is read unsigned.
ExprP Parser::floatOperand(ExprP e)
{
    // Only a UInt64 is changed; every other operand, Float or integer, passes unchanged.
    if (e->type->kind != Kind::Integer || e->type->bits != 64 || e->type->isSigned)
        return e;
    // A constant is read as quint64 now, so a stored -1 becomes about 1.8447E19.
    if (e->isConst())
        return constFloat(double(quint64(e->evalInt(constCtx))), e->line);
    return ExprP(new U64ToFloatExpr(tFloat, std::move(e)));
}

// Builds the typed node for l op r, or reports that the operator does not apply. When both
// operands are constant the node is folded at the end, so 2 + 3 leaves the constant 5.
ExprP Parser::binary(Tok op, ExprP l, ExprP r, const Token& at)
{
    Type* lt = l->type;
    Type* rt = r->type;
    // Taken before the operands are moved into the new node, after which l and r can no longer be
    // read.
    const bool bothConst = l->isConst() && r->isConst();
    // The node's depth is one more than its deeper operand's, so a - b - c - ... grows by one per
    // operator until kMaxExprDepth stops it.
    const int d = std::max(l->depth, r->depth) + 1;
    if (d > Compiler::kMaxExprDepth)
        errorAt(at, QStringLiteral("Expression too complex"));
    ExprP e;
    const int ln = at.line;
    // Reports the error with both type names; each use is written as return mismatch().
    auto mismatch = [&]() -> ExprP {
        errorAt(at, QStringLiteral("Operator not applicable to '%1' and '%2'").arg(typeName(lt), typeName(rt)));
    };
    // The kind tests read lt and rt, which stay valid after l and r are moved.
    const bool ints = lt->kind == Kind::Integer && rt->kind == Kind::Integer;
    const bool nums = lt->isNumeric() && rt->isNumeric();
    const bool bools = lt->kind == Kind::Boolean && rt->kind == Kind::Boolean;
    const bool strs = lt->isStringLike() && rt->isStringLike();
    const bool sets = lt->kind == Kind::Set && rt->kind == Kind::Set;

    // This is checked before any operator rule, so a variant paired with a scalar never reaches
    // the integer, float or string cases. A variant paired with a record or array falls through to
    // those rules and fails there.
    if ((lt->kind == Kind::Variant && variantScalar(rt)) || (rt->kind == Kind::Variant && variantScalar(lt))) {
        // Either side a variant: the other becomes one, the operator runs on both.
        VarOp vo;
        bool cmp = false;
        switch (op) {
        case Tok::Plus: vo = VarOp::Add; break;
        case Tok::Minus: vo = VarOp::Sub; break;
        case Tok::Star: vo = VarOp::Mul; break;
        case Tok::Slash: vo = VarOp::Slash; break;
        case Tok::Div: vo = VarOp::Div; break;
        case Tok::Mod: vo = VarOp::Mod; break;
        case Tok::And: vo = VarOp::And; break;
        case Tok::Or: vo = VarOp::Or; break;
        case Tok::Xor: vo = VarOp::Xor; break;
        case Tok::Shl: vo = VarOp::Shl; break;
        case Tok::Shr: vo = VarOp::Shr; break;
        case Tok::Eq: vo = VarOp::Eq; cmp = true; break;
        case Tok::Ne: vo = VarOp::Ne; cmp = true; break;
        case Tok::Lt: vo = VarOp::Lt; cmp = true; break;
        case Tok::Gt: vo = VarOp::Gt; cmp = true; break;
        case Tok::Le: vo = VarOp::Le; cmp = true; break;
        case Tok::Ge: vo = VarOp::Ge; cmp = true; break;
        // in and every other operator have no variant form.
        default: return mismatch();
        }
        // The side that is already a variant comes back unchanged, and the other is wrapped by
        // coerce. Comparisons then give a Boolean and the other operators a Variant.
        l = coerce(std::move(l), tVariant, at);
        r = coerce(std::move(r), tVariant, at);
        // Not folded: a conversion that fails is a run-time error, as with variables.
        e = ExprP(new VarBinExpr(cmp ? tBool : tVariant, ln, vo, std::move(l), std::move(r)));
        e->depth = d;
        return e;
    }
    switch (op) {
    // The left side must be ordinal, and the right a set whose element type, when it has one, is
    // ordinal. x in [] is accepted because [] has no element type.
    case Tok::In:
        if (!lt->isOrdinal() || rt->kind != Kind::Set || (rt->elem && !rt->elem->isOrdinal()))
            return mismatch();
        e = ExprP(new InExpr(tBool, ln, std::move(l), std::move(r)));
        break;
    case Tok::Eq: case Tok::Ne: case Tok::Lt: case Tok::Gt: case Tok::Le: case Tok::Ge: {
        // Ordinal comparison needs the same kind on both sides and, for enums, the same name list,
        // so a Char against an Integer is not compared as ordinals.
        const bool ords = lt->isOrdinal() && rt->isOrdinal()
            && (lt->kind == rt->kind) && (lt->kind != Kind::Enum || lt->enumNames == rt->enumNames);
// Both macros build the node for the current comparison token. Ge is the default because only the
// six comparison tokens reach this case.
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
        // Integers whose combined type is UInt64 compare unsigned, e.g. a UInt64 variable against
        // 0. Other ordinals, Booleans, Chars and enums included, use makeCmpInt.
        if (ords && lt->kind == Kind::Integer && intResult(l.get(), r.get()) == tUInt64) {
            PAS_CMP(CmpU64Expr)
        } else if (ords) {
            PAS_CMPI
        } else if (nums) {
            l = floatOperand(std::move(l));
            r = floatOperand(std::move(r));
            PAS_CMP(CmpFloatExpr)
        } else if (strs) {
            PAS_CMP(CmpStrExpr)
        } else if ((op == Tok::Eq || op == Tok::Ne) && (lt->kind == Kind::Proc || lt->kind == Kind::Nil)
                   && (rt->kind == Kind::Proc || rt->kind == Kind::Nil)) {
            // Procedural values compare by the routine they hold (nil holds none).
            PAS_CMPI
        } else if (sets && op != Tok::Lt && op != Tok::Gt) {
            // Sets take only =, <>, <= and >=, passed as codes 0 to 3; < and > are rejected.
            const int code = op == Tok::Eq ? 0 : op == Tok::Ne ? 1 : op == Tok::Le ? 2 : 3;
            e = ExprP(new SetCmpExpr(tBool, ln, std::move(l), std::move(r), code));
        } else {
            return mismatch();
        }
#undef PAS_CMP
#undef PAS_CMPI
        break;
    }
    // Integers add in the intResult type and mixed numbers as Float. Strings and Chars
    // concatenate. Sets take their union, typed by whichever side has an element type, so [] + s
    // takes the type of s.
    case Tok::Plus:
        if (ints) {
            Type* t = intResult(l.get(), r.get());
            e = makeIntBin<IntOp::Add>(t, ln, std::move(l), std::move(r));
        } else if (nums) {
            l = floatOperand(std::move(l));
            r = floatOperand(std::move(r));
            e = ExprP(new FloatBinExpr<FloatOp::Add>(tFloat, ln, std::move(l), std::move(r)));
        }
        else if (strs) {
            // A left operand that is already a concatenation takes the right one as one more part,
            // so a + b + c becomes one node with three parts rather than nested ones. Two constant
            // operands skip this, because the early return would also skip the fold at the end.
            auto* lc = dynamic_cast<ConcatExpr*>(l.get());
            if (lc && !bothConst) {
                lc->parts.push_back(std::move(r));
                // The merged node grows only to the new part's depth, so a long concatenation does
                // not approach the depth limit.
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
        if (ints) {
            Type* t = intResult(l.get(), r.get());
            e = makeIntBin<IntOp::Sub>(t, ln, std::move(l), std::move(r));
        } else if (nums) {
            l = floatOperand(std::move(l));
            r = floatOperand(std::move(r));
            e = ExprP(new FloatBinExpr<FloatOp::Sub>(tFloat, ln, std::move(l), std::move(r)));
        }
        else if (sets)
            e = ExprP(new SetBinExpr<SetOp::Diff>(lt->elem ? lt : rt, ln, std::move(l), std::move(r)));
        else
            return mismatch();
        break;
    case Tok::Star:
        if (ints) {
            Type* t = intResult(l.get(), r.get());
            e = makeIntBin<IntOp::Mul>(t, ln, std::move(l), std::move(r));
        } else if (nums) {
            l = floatOperand(std::move(l));
            r = floatOperand(std::move(r));
            e = ExprP(new FloatBinExpr<FloatOp::Mul>(tFloat, ln, std::move(l), std::move(r)));
        }
        else if (sets)
            e = ExprP(new SetBinExpr<SetOp::Inter>(lt->elem ? lt : rt, ln, std::move(l), std::move(r)));
        else
            return mismatch();
        break;
    // / always divides as floats, even for two integers: 7 / 2 is 3.5.
    case Tok::Slash:
        if (!nums)
            return mismatch();
        l = floatOperand(std::move(l));
        r = floatOperand(std::move(r));
        e = ExprP(new FloatBinExpr<FloatOp::Div>(tFloat, ln, std::move(l), std::move(r)));
        break;
    // div and mod use the intResult type. shl uses only the left operand's type, so the right side
    // never widens it: an Integer shl an Int64 is still computed as Integer.
    case Tok::Div: case Tok::Mod: case Tok::Shl: case Tok::Shr:
        if (!ints)
            return mismatch();
        if (op == Tok::Div || op == Tok::Mod) {
            Type* t = intResult(l.get(), r.get());
            if (op == Tok::Div)
                e = makeIntBin<IntOp::Div>(t, ln, std::move(l), std::move(r));
            else
                e = makeIntBin<IntOp::Mod>(t, ln, std::move(l), std::move(r));
        } else if (op == Tok::Shl) {
            e = makeIntBin<IntOp::Shl>(intArith(lt), ln, std::move(l), std::move(r));
        } else {
            // A shift right sees a 32-bit integer's own bits, as unsigned.
            Type* t = intArith(lt);
            // An Integer left side is cast to Cardinal, so -1 is shifted as 4294967295, while the
            // node stays typed Integer. A constant left side is folded at once so it is still a
            // constant.
            if (t == tInteger) {
                const bool c = l->isConst();
                const int ld = l->depth;
                l = ExprP(new OrdCastExpr(tCardinal, ln, std::move(l)));
                l->depth = ld + 1;
                if (c)
                    l = fold(std::move(l), &at);
            }
            e = makeIntBin<IntOp::Shr>(t, ln, std::move(l), std::move(r));
        }
        break;
    case Tok::And:
        // Booleans take AndThenExpr; integers combine bitwise in the intResult type. or follows
        // the same pattern below.
        if (bools) e = ExprP(new AndThenExpr(tBool, ln, std::move(l), std::move(r)));
        else if (ints) {
            Type* t = intResult(l.get(), r.get());
            e = makeIntBin<IntOp::And>(t, ln, std::move(l), std::move(r));
        }
        else return mismatch();
        break;
    case Tok::Or:
        if (bools) e = ExprP(new OrElseExpr(tBool, ln, std::move(l), std::move(r)));
        else if (ints) {
            Type* t = intResult(l.get(), r.get());
            e = makeIntBin<IntOp::Or>(t, ln, std::move(l), std::move(r));
        }
        else return mismatch();
        break;
    case Tok::Xor:
        // xor of Booleans reuses the integer Xor node, typed Boolean.
        if (bools) e = makeIntBin<IntOp::Xor>(tBool, ln, std::move(l), std::move(r));
        else if (ints) {
            Type* t = intResult(l.get(), r.get());
            e = makeIntBin<IntOp::Xor>(t, ln, std::move(l), std::move(r));
        }
        else return mismatch();
        break;
    default:
        return mismatch();
    }
    // Every node built by the switch gets the depth computed above. Constant operands fold, e.g. 1
    // shl 4 becomes 16.
    e->depth = d;
    return bothConst ? fold(std::move(e), &at) : std::move(e);
}

} // namespace pas
