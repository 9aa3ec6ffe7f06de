/*
 * Declares the tree nodes for calls. UserCallExpr calls a script Routine, and IndirectCallExpr
 * reuses it by filling that Routine in from a procedural value before each evaluation.
 * HostCallExpr calls a HostRoutine, and NativeCallExpr calls a NativeFn and keeps its own Param
 * list beside the arguments. Each node offers invoke plus the typed evaluations, so it can stand
 * in any expression of its result type.
 */
#pragma once
// Calls of script routines, host routines and run-time library routines.
#include "pasNode.h"

namespace pas {

struct UserCallExpr : Expr {
    // The routine to call. In IndirectCallExpr it starts as nullptr and is set by resolve before
    // every call.
    Routine* routine;
    // Argument expressions, in the order they are written.
    std::vector<ExprP> args;
    UserCallExpr(Type* t, int l, Routine* r) : Expr(t, l), routine(r) {}
    void invoke(Context& ctx, Value* result);
    qint64 evalInt(Context& ctx) override;
    double evalFloat(Context& ctx) override;
    QString evalStr(Context& ctx) override;
    void evalValue(Context& ctx, Value& out) override;
};

// A call through a procedural variable: the routine is read when the call starts.
struct IndirectCallExpr : UserCallExpr {
    ExprP callee;
    // The base gets no routine. Every evaluation path below calls resolve first, so the call never
    // runs with the constructor's nullptr.
    IndirectCallExpr(Type* t, int l, ExprP c) : UserCallExpr(t, l, nullptr), callee(std::move(c)) {}
    void resolve(Context& ctx);
    // Each override resolves and then delegates, so a variable reassigned between two calls is
    // read afresh on each call.
    qint64 evalInt(Context& ctx) override
    {
        resolve(ctx);
        return UserCallExpr::evalInt(ctx);
    }
    double evalFloat(Context& ctx) override
    {
        resolve(ctx);
        return UserCallExpr::evalFloat(ctx);
    }
    QString evalStr(Context& ctx) override
    {
        resolve(ctx);
        return UserCallExpr::evalStr(ctx);
    }
    void evalValue(Context& ctx, Value& out) override
    {
        resolve(ctx);
        UserCallExpr::evalValue(ctx, out);
    }
};

struct HostCallExpr : Expr {
    HostRoutine* host;
    std::vector<ExprP> args;
    HostCallExpr(Type* t, int l, HostRoutine* h) : Expr(t, l), host(h) {}
    void invoke(Context& ctx, Value* result);
    qint64 evalInt(Context& ctx) override;
    double evalFloat(Context& ctx) override;
    QString evalStr(Context& ctx) override;
    void evalValue(Context& ctx, Value& out) override;
};

constexpr int kMaxNativeArgs = 8;

struct NativeCallExpr : Expr {
    NativeFn fn;
    std::vector<ExprP> args;
    std::vector<Param> params;
    NativeCallExpr(Type* t, int l, NativeFn f) : Expr(t, l), fn(f) {}
    void invoke(Context& ctx, Value& result);
    qint64 evalInt(Context& ctx) override;
    double evalFloat(Context& ctx) override;
    QString evalStr(Context& ctx) override;
    void evalValue(Context& ctx, Value& out) override;
};

// Evaluates an argument into a fresh cell of the parameter's type.
void passArgument(Context& ctx, Expr* arg, const Param& p, Value& cell);

} // namespace pas
