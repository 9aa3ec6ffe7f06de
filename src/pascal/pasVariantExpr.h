/*
 * Expression nodes that move values between statically typed cells and variants, and that apply
 * variant operators. Each node first evaluates its operands fully and then calls the matching
 * var:: function. If that call throws a ScriptError with no line, the node sets the error's line
 * to its own and rethrows it, so an error raised deep in a conversion still points at the script.
 */
#pragma once
// Expression nodes of variants: into and out of a variant, and its operators.
#include "pasNode.h"
#include "pasVariant.h"

namespace pas {

// A typed value made a variant (v := 5, v := 'x').
struct ToVariantExpr : Expr {
    ExprP e;
    // A nonzero code replaces the one fromTyped chose and leaves the payload unchanged.
    int code = 0; // the type code when it is not the operand's (integer constants)
    ToVariantExpr(Type* t, ExprP x) : Expr(t, x->line), e(std::move(x)) { depth = e->depth + 1; }
    void evalValue(Context& ctx, Value& out) override
    {
        Value tmp;
        e->evalValue(ctx, tmp);
        var::fromTyped(out, tmp, e->type);
        if (code)
            var::set(out, code);
    }
};

// A variant read as the type of its destination (i := v, s := v).
struct FromVariantExpr : Expr {
    ExprP e;
    FromVariantExpr(Type* t, ExprP x) : Expr(t, x->line), e(std::move(x)) { depth = e->depth + 1; }
    Value get(Context& ctx)
    {
        Value v;
        e->evalValue(ctx, v);
        return v;
    }
    // Runs f and sets this node's line on a script error that has none. Errors from evaluating the
    // operand happen outside this call and keep their own line.
    template <class F>
    auto convert(F f) -> decltype(f())
    {
        try {
            return f();
        } catch (ScriptError& err) {
            if (!err.line)
                err.line = line;
            throw;
        }
    }
    qint64 evalInt(Context& ctx) override
    {
        const Value v = get(ctx);
        // Boolean targets take toBool's result as 1 or 0. Char takes the first UTF-16 unit of the
        // text, or 0 for empty text. Other ordinals pass toInt's result through the type's narrow.
        return convert([&]() -> qint64 {
            switch (type->kind) {
            case Kind::Boolean: return var::toBool(v);
            case Kind::Char: {
                const QString s = var::toStr(v);
                return s.isEmpty() ? 0 : s.at(0).unicode();
            }
            default: return type->narrow(var::toInt(v, type));
            }
        });
    }
    double evalFloat(Context& ctx) override
    {
        // A non-float target read in a float context is converted as an ordinal and then widened.
        if (type->kind != Kind::Float)
            return double(evalInt(ctx));
        const Value v = get(ctx);
        return convert([&] { return var::toFloat(v); });
    }
    QString evalStr(Context& ctx) override
    {
        // Only String targets are converted here; other targets use the base implementation.
        if (type->kind != Kind::String)
            return Expr::evalStr(ctx);
        const Value v = get(ctx);
        return convert([&] { return var::toStr(v); });
    }
};

// A binary operator with a variant operand; comparisons give a Boolean.
struct VarBinExpr : Expr {
    VarOp op;
    ExprP l, r;
    VarBinExpr(Type* t, int ln, VarOp o, ExprP a, ExprP b) : Expr(t, ln), op(o), l(std::move(a)), r(std::move(b)) {}
    // evalInt serves the comparison operators, turning compare's bool into 1 or 0.
    qint64 evalInt(Context& ctx) override
    {
        Value a, b;
        l->evalValue(ctx, a);
        r->evalValue(ctx, b);
        try {
            return var::compare(op, a, b);
        } catch (ScriptError& err) {
            if (!err.line)
                err.line = line;
            throw;
        }
    }
    void evalValue(Context& ctx, Value& out) override
    {
        // A Boolean node stores only i, with no variant code, because its static type is Boolean.
        if (type->kind == Kind::Boolean) {
            out.i = evalInt(ctx);
            return;
        }
        Value a, b;
        l->evalValue(ctx, a);
        r->evalValue(ctx, b);
        try {
            var::binary(op, a, b, out);
        } catch (ScriptError& err) {
            if (!err.line)
                err.line = line;
            throw;
        }
    }
};

struct VarUnaryExpr : Expr {
    VarOp op;
    ExprP e;
    VarUnaryExpr(Type* t, int ln, VarOp o, ExprP x) : Expr(t, ln), op(o), e(std::move(x)) { depth = e->depth + 1; }
    void evalValue(Context& ctx, Value& out) override
    {
        Value a;
        e->evalValue(ctx, a);
        try {
            var::unary(op, a, out);
        } catch (ScriptError& err) {
            if (!err.line)
                err.line = line;
            throw;
        }
    }
};

} // namespace pas
