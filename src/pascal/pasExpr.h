/*
 * Defines the expression tree. Each node implements the typed evaluations (evalInt, evalFloat,
 * evalStr, evalValue) that match its result type. Integer operators and comparisons are templates
 * over the operator, the width and where each operand comes from, and makeIntNode picks the
 * instance at build time. Cell nodes return pointers into shared aggregates and pass the owning
 * AggPtr to a keep argument, so that storage stays alive while the pointer is in use. Sets are
 * bitmaps of four 64-bit words.
 */
#pragma once
// Expression nodes.
#include "pasNode.h"

namespace pas {

// ---- constants ----------------------------------------------------------------

struct ConstExpr : Expr {
    // The held value. evalInt reads v.i whatever the type, and evalValue copies by type through
    // copyValue.
    Value v;
    ConstExpr(Type* t, int l, Value val) : Expr(t, l), v(std::move(val)) {}
    qint64 evalInt(Context&) override { return v.i; }
    // An ordinal constant such as 2 read as a float gives 2.0.
    double evalFloat(Context&) override { return type->kind == Kind::Float ? v.f : double(v.i); }
    QString evalStr(Context& ctx) override
    {
        return type->kind == Kind::String ? v.s : Expr::evalStr(ctx);
    }
    void evalValue(Context&, Value& out) override { copyValue(out, v, type); }
    bool isConst() const override { return true; }
};

// ---- variables ----------------------------------------------------------------

enum class Store { Global, Local };

// A variable in a global or frame slot; ByRef for var parameters and with-records.
template <Store S, bool ByRef>
struct VarExpr : Expr {
    // Index into the globals, or into the running frame counted from fp.
    int slot;
    VarExpr(Type* t, int l, int s) : Expr(t, l), slot(s) {}
    Value* cell(Context& ctx) const
    {
        // Local slots are relative to fp, so one node serves every activation of its routine.
        Value* c = S == Store::Global ? ctx.globals + slot : ctx.fp + slot;
        // A by-reference slot holds a pointer to the target cell in ref.
        if constexpr (ByRef)
            return c->ref;
        else
            return c;
    }
    qint64 evalInt(Context& ctx) override { return cell(ctx)->i; }
    double evalFloat(Context& ctx) override
    {
        return type->kind == Kind::Float ? cell(ctx)->f : double(cell(ctx)->i);
    }
    QString evalStr(Context& ctx) override
    {
        return type->kind == Kind::String ? cell(ctx)->s : Expr::evalStr(ctx);
    }
    void evalValue(Context& ctx, Value& out) override { out = *cell(ctx); }
    Value* ref(Context& ctx, AggPtr* keep) override
    {
        if constexpr (ByRef) {
            // The aggregate held in the slot beside the pointer is copied into keep, so the caller
            // holds a share of the storage while it uses the returned cell.
            Value* c = S == Store::Global ? ctx.globals + slot : ctx.fp + slot;
            if (keep)
                *keep = c->a;
            return c->ref;
        } else {
            return cell(ctx);
        }
    }
    bool isLValue() const override { return true; }
};

// Base of nodes that select a cell inside another value (fields, elements).
struct CellExpr : Expr {
    using Expr::Expr;
    // The cell, either inside a variable or inside tmp when the base is a temporary.
    virtual Value* cell(Context& ctx, Value& tmp, AggPtr* keep) = 0;
    qint64 evalInt(Context& ctx) override
    {
        // tmp receives the base value when the base is not an lvalue. It lives until this method
        // returns, so the cell is read before then.
        Value tmp;
        return cell(ctx, tmp, nullptr)->i;
    }
    double evalFloat(Context& ctx) override
    {
        Value tmp;
        Value* c = cell(ctx, tmp, nullptr);
        return type->kind == Kind::Float ? c->f : double(c->i);
    }
    QString evalStr(Context& ctx) override
    {
        if (type->kind != Kind::String)
            return Expr::evalStr(ctx);
        Value tmp;
        return cell(ctx, tmp, nullptr)->s;
    }
    void evalValue(Context& ctx, Value& out) override
    {
        Value tmp;
        // keep holds a share of the containing aggregate until the copy into out is done.
        AggPtr keep;
        out = *cell(ctx, tmp, &keep);
    }
};

struct FieldExpr : CellExpr {
    ExprP base;
    int index;
    // Fixed at construction. It decides whether the base is referenced in place or evaluated into
    // a temporary.
    bool lvalue;
    FieldExpr(Type* t, int l, ExprP b, int k) : CellExpr(t, l), base(std::move(b)), index(k)
    {
        lvalue = base->isLValue();
    }
    Value* cell(Context& ctx, Value& tmp, AggPtr* keep) override
    {
        Value* r;
        if (lvalue) {
            // Referencing the base makes writes through the field reach the record stored in the
            // variable.
            r = base->ref(ctx, nullptr);
        } else {
            // A base that is not an lvalue, such as a function result, is evaluated into tmp.
            base->evalValue(ctx, tmp);
            r = &tmp;
        }
        // A record value with no aggregate has no fields to select.
        if (!r->a)
            throw ScriptError{QStringLiteral("Record not initialised"), line};
        if (keep)
            *keep = r->a;
        // The field's position in the record's items.
        return &r->a->items[size_t(index)];
    }
    Value* ref(Context& ctx, AggPtr* keep) override
    {
        Value tmp;
        return cell(ctx, tmp, keep);
    }
    bool isLValue() const override { return lvalue; }
};

struct IndexExpr : CellExpr {
    ExprP base, index;
    // The lower bound is subtracted from the index. For example, in array[5..9] index 7 selects
    // item 2.
    qint64 lo; // 0 for dynamic arrays
    bool lvalue;
    IndexExpr(Type* t, int l, ExprP b, ExprP i, qint64 low)
        : CellExpr(t, l), base(std::move(b)), index(std::move(i)), lo(low)
    {
        lvalue = base->isLValue();
    }
    Value* cell(Context& ctx, Value& tmp, AggPtr* keep) override
    {
        const qint64 i = index->evalInt(ctx); // before the base: it may run script code
        Value* r;
        if (lvalue) {
            r = base->ref(ctx, nullptr);
        } else {
            base->evalValue(ctx, tmp);
            r = &tmp;
        }
        const qint64 k = i - lo;
        // A null aggregate, such as an unassigned dynamic array, fails too. For example, with lo 5
        // and 5 items, index 10 gives k = 5 and throws "Index out of range (10)".
        if (!r->a || k < 0 || k >= qint64(r->a->items.size()))
            throw ScriptError{QStringLiteral("Index out of range (%1)").arg(i), line, false, erOutOfRange};
        if (keep)
            *keep = r->a;
        return &r->a->items[size_t(k)];
    }
    Value* ref(Context& ctx, AggPtr* keep) override
    {
        Value tmp;
        return cell(ctx, tmp, keep);
    }
    bool isLValue() const override { return lvalue; }
};

// s[i], 1-based, read as a char.
struct StrIndexExpr : Expr {
    ExprP base, index;
    StrIndexExpr(Type* t, int l, ExprP b, ExprP i) : Expr(t, l), base(std::move(b)), index(std::move(i)) {}
    qint64 evalInt(Context& ctx) override
    {
        // The string is evaluated before the index, the opposite order to IndexExpr. For example,
        // s = "abc" with i = 3 returns the UTF-16 code of 'c'.
        const QString s = base->evalStr(ctx);
        const qint64 i = index->evalInt(ctx);
        if (i < 1 || i > s.size())
            throw ScriptError{QStringLiteral("String index out of range (%1)").arg(i), line};
        return s.at(i - 1).unicode();
    }
};

// ---- operators ----------------------------------------------------------------

inline qint64 wrapAdd(qint64 a, qint64 b) { return qint64(quint64(a) + quint64(b)); }
// Like wrapAdd, computed in unsigned arithmetic so that overflow wraps instead of being undefined.
// For example, INT64_MIN - 1 gives INT64_MAX.
inline qint64 wrapSub(qint64 a, qint64 b) { return qint64(quint64(a) - quint64(b)); }
inline qint64 wrapMul(qint64 a, qint64 b) { return qint64(quint64(a) * quint64(b)); }

enum class IntOp { Add, Sub, Mul, Div, Mod, And, Or, Xor, Shl, Shr };

// Where an integer operand comes from: any node, a constant, or a plain variable read
// straight from its slot (saves a virtual call in the hot loops).
enum class Opd { Node, Const, Global, Local };

// e is always set, even when the value is read from c or slot, so the operand node stays owned by
// the operator node.
struct Operand {
    ExprP e;
    qint64 c = 0;
    int slot = 0;
};

template <Opd K>
inline qint64 fetch(Context& ctx, const Operand& o)
{
    // The branch is resolved at compile time, so each node instance reads its operands with no
    // test.
    if constexpr (K == Opd::Const) return o.c;
    if constexpr (K == Opd::Global) return ctx.globals[o.slot].i;
    if constexpr (K == Opd::Local) return ctx.fp[o.slot].i;
    if constexpr (K == Opd::Node) return o.e->evalInt(ctx);
}

// Width an integer operator computes in: 64 bits, or a 32-bit Integer or Cardinal
// whose result wraps as the platform's compilers wrap it; UInt64 divides unsigned.
enum class Wid { S64, S32, U32, U64 };

// Bundles the operator and the width so that both fit in one template argument.
struct IntOpW {
    IntOp op;
    Wid w;
};

template <IntOp Op, Wid W = Wid::S64>
inline qint64 intOp(qint64 a, qint64 b, int line)
{
    // v is computed at 64 bits and narrowed to the width only at the end.
    qint64 v;
    if constexpr (Op == IntOp::Add) v = wrapAdd(a, b);
    if constexpr (Op == IntOp::Sub) v = wrapSub(a, b);
    if constexpr (Op == IntOp::Mul) v = wrapMul(a, b);
    if constexpr (Op == IntOp::Div || Op == IntOp::Mod) {
        // The zero check applies at every width.
        if (b == 0)
            throw ScriptError{QStringLiteral("Division by zero"), line, false, erDivideByZero};
        if constexpr (W == Wid::U64) {
            // Unsigned division. For example, -1 (2^64-1) div 2 gives 2^63-1.
            v = Op == IntOp::Div ? qint64(quint64(a) / quint64(b)) : qint64(quint64(a) % quint64(b));
        } else {
            if (b == -1) // INT64_MIN div -1 traps on the processor
                v = Op == IntOp::Div ? wrapSub(0, a) : 0;
            else
                v = Op == IntOp::Div ? a / b : a % b;
        }
    }
    if constexpr (Op == IntOp::And) v = a & b;
    if constexpr (Op == IntOp::Or) v = a | b;
    if constexpr (Op == IntOp::Xor) v = a ^ b;
    if constexpr (Op == IntOp::Shl) {
        // A 32-bit operand shifts by the count's low five bits, as the processor does.
        if constexpr (W == Wid::S32 || W == Wid::U32)
            v = qint64(quint64(a) << (b & 31));
        else
            v = qint64(quint64(a) << (b & 63));
    }
    if constexpr (Op == IntOp::Shr) {
        // A 32-bit right shift first zero-extends the low 32 bits. For example, Integer -1 shr 4
        // gives 0x0FFFFFFF, which is 268435455.
        if constexpr (W == Wid::S32 || W == Wid::U32)
            v = qint64(quint64(quint32(a)) >> (b & 31));
        else
            v = qint64(quint64(a) >> (b & 63));
    }
    // Wraps to the declared width. For example, an Integer 2147483647 + 1 gives -2147483648, and a
    // Cardinal 0 - 1 gives 4294967295.
    if constexpr (W == Wid::S32) return qint64(qint32(v));
    if constexpr (W == Wid::U32) return qint64(quint32(v));
    return v;
}

template <IntOpW O, Opd L = Opd::Node, Opd R = Opd::Node>
struct IntBinExpr : Expr {
    Operand l, r;
    IntBinExpr(Type* t, int ln, Operand a, Operand b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    qint64 evalInt(Context& ctx) override
    {
        // The left operand is fetched in its own statement, so its side effects come before the
        // right operand's.
        const qint64 a = fetch<L>(ctx, l);
        return intOp<O.op, O.w>(a, fetch<R>(ctx, r), line);
    }
};

enum class CmpOp { Eq, Ne, Lt, Gt, Le, Ge };

template <CmpOp Op, class T>
inline bool compare(const T& a, const T& b)
{
    if constexpr (Op == CmpOp::Eq) return a == b;
    if constexpr (Op == CmpOp::Ne) return a != b;
    if constexpr (Op == CmpOp::Lt) return a < b;
    if constexpr (Op == CmpOp::Gt) return a > b;
    if constexpr (Op == CmpOp::Le) return a <= b;
    if constexpr (Op == CmpOp::Ge) return a >= b;
}

template <CmpOp Op, Opd L = Opd::Node, Opd R = Opd::Node>
struct CmpIntExpr : Expr {
    Operand l, r;
    CmpIntExpr(Type* t, int ln, Operand a, Operand b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    qint64 evalInt(Context& ctx) override
    {
        const qint64 a = fetch<L>(ctx, l);
        // The bool converts to 0 or 1.
        return compare<Op>(a, fetch<R>(ctx, r));
    }
};

Opd operandKind(const ExprP& e, Operand& o);

// Builds the integer operator node best suited to its operands.
template <template <auto, Opd, Opd> class Node, auto Op>
ExprP makeIntNode(Type* t, int line, ExprP a, ExprP b)
{
    Operand l, r;
    l.e = std::move(a);
    r.e = std::move(b);
    const Opd lk = operandKind(l.e, l), rk = operandKind(r.e, r);
    // A templated lambda instantiates one node class for each chosen pair of operand kinds.
    auto mk = [&]<Opd L, Opd R>() -> ExprP { return ExprP(new Node<Op, L, R>(t, line, std::move(l), std::move(r))); };
    // Only the listed pairs are specialised, and anything else falls to Node. For example, 1 + x
    // with the constant on the left becomes Node, Node, and a global plus a local becomes Global,
    // Node.
    if (lk == Opd::Global && rk == Opd::Const) return mk.template operator()<Opd::Global, Opd::Const>();
    if (lk == Opd::Local && rk == Opd::Const) return mk.template operator()<Opd::Local, Opd::Const>();
    if (lk == Opd::Global && rk == Opd::Global) return mk.template operator()<Opd::Global, Opd::Global>();
    if (lk == Opd::Local && rk == Opd::Local) return mk.template operator()<Opd::Local, Opd::Local>();
    if (lk == Opd::Node && rk == Opd::Const) return mk.template operator()<Opd::Node, Opd::Const>();
    if (lk == Opd::Global) return mk.template operator()<Opd::Global, Opd::Node>();
    if (lk == Opd::Local) return mk.template operator()<Opd::Local, Opd::Node>();
    return mk.template operator()<Opd::Node, Opd::Node>();
}

// The width an integer operator of result type t computes in.
inline Wid widthOf(const Type* t)
{
    // Non-Integer ordinals such as Char or Enum compute at 64 bits.
    if (t->kind != Kind::Integer)
        return Wid::S64;
    if (t->bits == 32)
        return t->isSigned ? Wid::S32 : Wid::U32;
    // UInt64 is the only unsigned 64-bit case. Signed 64-bit integers and other bit sizes compute
    // at S64.
    return t->bits == 64 && !t->isSigned ? Wid::U64 : Wid::S64;
}

template <IntOp Op>
ExprP makeIntBin(Type* t, int line, ExprP a, ExprP b)
{
    // Bitwise operators keep their operands' range: no wrapping needed.
    if constexpr (Op == IntOp::And || Op == IntOp::Or || Op == IntOp::Xor) {
        return makeIntNode<IntBinExpr, IntOpW{Op, Wid::S64}>(t, line, std::move(a), std::move(b));
    } else {
        switch (widthOf(t)) {
        case Wid::S32: return makeIntNode<IntBinExpr, IntOpW{Op, Wid::S32}>(t, line, std::move(a), std::move(b));
        case Wid::U32: return makeIntNode<IntBinExpr, IntOpW{Op, Wid::U32}>(t, line, std::move(a), std::move(b));
        // For UInt64, only Div and Mod differ from signed arithmetic. Add, Sub, Mul and both
        // shifts give the same bits at S64, so those fall through.
        case Wid::U64:
            if constexpr (Op == IntOp::Div || Op == IntOp::Mod)
                return makeIntNode<IntBinExpr, IntOpW{Op, Wid::U64}>(t, line, std::move(a), std::move(b));
            [[fallthrough]];
        default: return makeIntNode<IntBinExpr, IntOpW{Op, Wid::S64}>(t, line, std::move(a), std::move(b));
        }
    }
}

// UInt64 comparison: unsigned.
template <CmpOp Op>
struct CmpU64Expr : Expr {
    ExprP l, r;
    CmpU64Expr(Type* t, int ln, ExprP a, ExprP b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    qint64 evalInt(Context& ctx) override
    {
        const quint64 a = quint64(l->evalInt(ctx));
        // The left operand is evaluated first. Both are reinterpreted as unsigned, so -1 compares
        // above every other value.
        return compare<Op>(a, quint64(r->evalInt(ctx)));
    }
};

template <CmpOp Op>
ExprP makeCmpInt(Type* t, int line, ExprP a, ExprP b)
{
    // Signed only. UInt64 comparisons use CmpU64Expr instead.
    return makeIntNode<CmpIntExpr, Op>(t, line, std::move(a), std::move(b));
}

enum class FloatOp { Add, Sub, Mul, Div };

template <FloatOp Op>
struct FloatBinExpr : Expr {
    ExprP l, r;
    FloatBinExpr(Type* t, int ln, ExprP a, ExprP b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    double evalFloat(Context& ctx) override
    {
        const double a = l->evalFloat(ctx);
        const double b = r->evalFloat(ctx);
        if constexpr (Op == FloatOp::Add) return a + b;
        if constexpr (Op == FloatOp::Sub) return a - b;
        if constexpr (Op == FloatOp::Mul) return a * b;
        if constexpr (Op == FloatOp::Div) {
            // The test also matches -0.0, so a float division by zero throws rather than giving an
            // infinity.
            if (b == 0)
                throw ScriptError{QStringLiteral("Division by zero"), line, false, erDivideByZero};
            return a / b;
        }
    }
};

template <CmpOp Op>
struct CmpFloatExpr : Expr {
    ExprP l, r;
    CmpFloatExpr(Type* t, int ln, ExprP a, ExprP b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    qint64 evalInt(Context& ctx) override
    {
        const double a = l->evalFloat(ctx);
        // With a NaN operand, every comparison except Ne yields 0.
        return compare<Op>(a, r->evalFloat(ctx));
    }
};

template <CmpOp Op>
struct CmpStrExpr : Expr {
    ExprP l, r;
    CmpStrExpr(Type* t, int ln, ExprP a, ExprP b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    qint64 evalInt(Context& ctx) override
    {
        const QString a = l->evalStr(ctx);
        // QString comparison orders by UTF-16 code units, so it is case-sensitive.
        return compare<Op>(a, r->evalStr(ctx));
    }
};

struct AndThenExpr : Expr {
    ExprP l, r;
    AndThenExpr(Type* t, int ln, ExprP a, ExprP b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    // Short-circuits: r runs only when l is non-zero, and the result is 0 or 1.
    qint64 evalInt(Context& ctx) override { return l->evalInt(ctx) && r->evalInt(ctx); }
};

struct OrElseExpr : Expr {
    ExprP l, r;
    OrElseExpr(Type* t, int ln, ExprP a, ExprP b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    qint64 evalInt(Context& ctx) override { return l->evalInt(ctx) || r->evalInt(ctx); }
};

enum class UnOp { NegInt, NegInt32, NegFloat, NotBool, NotInt, NotInt32, NotU32 };

template <UnOp Op>
struct UnaryExpr : Expr {
    ExprP e;
    UnaryExpr(Type* t, int ln, ExprP x) : Expr(t, ln), e(std::move(x)) {}
    qint64 evalInt(Context& ctx) override
    {
        if constexpr (Op == UnOp::NegInt) return wrapSub(0, e->evalInt(ctx));
        // 32-bit wrapping negation. For example, -(-2147483648) stays -2147483648.
        if constexpr (Op == UnOp::NegInt32) return qint32(0u - quint32(e->evalInt(ctx)));
        if constexpr (Op == UnOp::NotBool) return !e->evalInt(ctx);
        if constexpr (Op == UnOp::NotInt) return ~e->evalInt(ctx);
        if constexpr (Op == UnOp::NotInt32) return qint32(~e->evalInt(ctx));
        // For example, not 0 as a Cardinal gives 4294967295.
        if constexpr (Op == UnOp::NotU32) return quint32(~e->evalInt(ctx));
        // Reached only by NegFloat, which has no integer meaning.
        internalError(line);
    }
    double evalFloat(Context& ctx) override
    {
        if constexpr (Op == UnOp::NegFloat) return -e->evalFloat(ctx);
        // Operators other than NegFloat convert their integer result.
        return double(evalInt(ctx));
    }
};

// A UInt64 read as a float.
struct U64ToFloatExpr : Expr {
    ExprP e;
    // The line comes from the operand, and depth is set one above the operand's.
    U64ToFloatExpr(Type* t, ExprP x) : Expr(t, x->line), e(std::move(x)) { depth = e->depth + 1; }
    // The stored bits are read as unsigned. For example, a stored -1 gives about 1.8e19.
    double evalFloat(Context& ctx) override { return double(quint64(e->evalInt(ctx))); }
};

// An ordinal seen as another ordinal type (Ord, Chr, casts).
struct OrdCastExpr : Expr {
    ExprP e;
    OrdCastExpr(Type* t, int ln, ExprP x) : Expr(t, ln), e(std::move(x)) {}
    // The operand's value is passed through the target type's narrow.
    qint64 evalInt(Context& ctx) override { return type->narrow(e->evalInt(ctx)); }
};

// Strings and chars joined in one pass.
struct ConcatExpr : Expr {
    std::vector<ExprP> parts;
    ConcatExpr(Type* t, int ln) : Expr(t, ln) {}
    QString evalStr(Context& ctx) override
    {
        // Needs at least one part. The first part goes through evalStr, which also turns a Char
        // into a string.
        QString s = parts[0]->evalStr(ctx);
        for (size_t k = 1; k < parts.size(); ++k) {
            Expr* p = parts[k].get();
            if (p->type->kind == Kind::Char)
                s += QChar(char16_t(p->evalInt(ctx)));
            else
                s += p->evalStr(ctx);
        }
        // The length is checked only after the whole join.
        if (s.size() > kMaxStringLength)
            throw ScriptError{QStringLiteral("Out of memory"), line};
        return s;
    }
};

// ---- sets -----------------------------------------------------------------------

inline bool setHas(const Value& v, qint64 e)
{
    // Elements out of range or a null aggregate read as absent. For example, element 70 is bit 6
    // of word 1.
    return e >= 0 && e < kMaxSetElements && v.a && (v.a->bits[e >> 6] >> (e & 63) & 1);
}

struct SetConsExpr : Expr {
    std::vector<std::pair<ExprP, ExprP>> items; // element or range (second may be null)
    SetConsExpr(Type* t, int ln) : Expr(t, ln) {}
    void evalValue(Context& ctx, Value& out) override
    {
        auto agg = std::make_shared<Aggregate>();
        for (auto& it : items) {
            const qint64 a = it.first->evalInt(ctx);
            // A range with b < a, such as [3..1], adds nothing.
            const qint64 b = it.second ? it.second->evalInt(ctx) : a;
            for (qint64 e = a; e <= b; ++e) {
                // Each element is checked before its bit is set, so a bad range fails at its first
                // offending element.
                if (e < 0 || e >= kMaxSetElements)
                    throw ScriptError{QStringLiteral("Set element out of range (%1)").arg(e), line};
                agg->bits[e >> 6] |= quint64(1) << (e & 63);
            }
        }
        // A new aggregate is created every time, even for [].
        out.a = std::move(agg);
    }
};

enum class SetOp { Union, Diff, Inter };

template <SetOp Op>
struct SetBinExpr : Expr {
    ExprP l, r;
    SetBinExpr(Type* t, int ln, ExprP a, ExprP b) : Expr(t, ln), l(std::move(a)), r(std::move(b)) {}
    void evalValue(Context& ctx, Value& out) override
    {
        Value a, b;
        l->evalValue(ctx, a);
        r->evalValue(ctx, b);
        auto agg = std::make_shared<Aggregate>();
        for (int k = 0; k < 4; ++k) {
            // A null aggregate counts as the empty set.
            const quint64 x = a.a ? a.a->bits[k] : 0, y = b.a ? b.a->bits[k] : 0;
            // For example, [1,2,3] - [2] gives [1,3].
            agg->bits[k] = Op == SetOp::Union ? (x | y) : Op == SetOp::Diff ? (x & ~y) : (x & y);
        }
        out.a = std::move(agg);
    }
};

// Set comparison: 0 equal, 1 not equal, 2 left subset of right, 3 left superset.
struct SetCmpExpr : Expr {
    ExprP l, r;
    int op;
    SetCmpExpr(Type* t, int ln, ExprP a, ExprP b, int o) : Expr(t, ln), l(std::move(a)), r(std::move(b)), op(o) {}
    qint64 evalInt(Context& ctx) override
    {
        Value a, b;
        l->evalValue(ctx, a);
        r->evalValue(ctx, b);
        bool eq = true, sub = true, sup = true;
        for (int k = 0; k < 4; ++k) {
            const quint64 x = a.a ? a.a->bits[k] : 0, y = b.a ? b.a->bits[k] : 0;
            eq = eq && x == y;
            // sub means the left has no bit the right lacks. For example, [1] against [1,2] gives
            // sub true and sup false.
            sub = sub && (x & ~y) == 0;
            sup = sup && (y & ~x) == 0;
        }
        switch (op) {
        case 0: return eq;
        case 1: return !eq;
        case 2: return sub;
        default: return sup;
        }
    }
};

struct InExpr : Expr {
    ExprP e, set;
    InExpr(Type* t, int ln, ExprP x, ExprP s) : Expr(t, ln), e(std::move(x)), set(std::move(s)) {}
    qint64 evalInt(Context& ctx) override
    {
        // The element is evaluated before the set, and a value out of range just gives false.
        const qint64 v = e->evalInt(ctx);
        Value s;
        set->evalValue(ctx, s);
        return setHas(s, v);
    }
};

// ---- arrays ---------------------------------------------------------------------

// [a, b, c] passed to an open array parameter (tags set for array of const).
struct ArrayConsExpr : Expr {
    std::vector<ExprP> items;
    // When set, each item's Kind is recorded in tags.
    bool tagged;
    ArrayConsExpr(Type* t, int ln, bool isConstArray) : Expr(t, ln), tagged(isConstArray) {}
    void evalValue(Context& ctx, Value& out) override
    {
        auto agg = std::make_shared<Aggregate>();
        agg->items.resize(items.size());
        for (size_t k = 0; k < items.size(); ++k) {
            Value tmp;
            items[k]->evalValue(ctx, tmp);
            // Each item is copied with its own type into the new aggregate.
            copyValue(agg->items[k], tmp, items[k]->type);
            if (tagged)
                agg->tags.push_back(quint8(items[k]->type->kind));
        }
        out.a = std::move(agg);
    }
};

} // namespace pas
