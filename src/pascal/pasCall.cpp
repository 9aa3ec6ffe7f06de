/*
 * Carries out the interpreter's three kinds of call: script routines, whose frames are cut from
 * the context's value stack; host functions, which take and return QVariants; and native
 * functions, which get an array of Values. All fill parameters through passArgument. The typed
 * eval methods run invoke into a temporary Value and read the field that matches the call's type,
 * and evalStr of a non-string call falls back to the base Expr conversion.
 */
#include "pasCall.h"

#include <exception>

namespace pas {

void passArgument(Context& ctx, Expr* arg, const Param& p, Value& cell)
{
    // A by-reference parameter keeps both the target pointer and the handle that ref() fills in.
    if (p.byRef) {
        AggPtr keep;
        Value* r = arg->ref(ctx, &keep);
        cell.ref = r;
        cell.a = std::move(keep);
        return;
    }
    switch (p.type->kind) {
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::Char:
    case Kind::Enum:
        // The 64-bit result is passed through narrow() of the parameter's type before it is
        // stored.
        cell.i = p.type->narrow(arg->evalInt(ctx));
        break;
    case Kind::Float:
        cell.f = arg->evalFloat(ctx);
        break;
    case Kind::String:
        cell.s = arg->evalStr(ctx);
        break;
    // Any other kind is evaluated into a temporary and then copied into the cell by the
    // parameter's type.
    default: {
        Value tmp;
        arg->evalValue(ctx, tmp);
        copyValue(cell, tmp, p.type);
        break;
    }
    }
}

namespace {

// Restores the caller's frame whether the callee returns or throws.
struct FrameGuard {
    Context& ctx;
    Value* oldSp;
    Value* oldFp;
    Value* frame;
    const Routine* r;
    ~FrameGuard()
    {
        for (int k : r->managed)
            clearValue(frame[k]);
        ctx.sp = oldSp;
        ctx.fp = oldFp;
        --ctx.depth;
    }
};

} // namespace

void UserCallExpr::invoke(Context& ctx, Value* result)
{
    const Routine* r = routine;
    Value* frame = ctx.sp;
    const char probe = 0;
    // The overflow error has three triggers: fewer free slots than the frame needs (e.g. frameSize
    // 10 with 6 slots left), depth already at maxDepth, or native stack use beyond stackBudget,
    // measured from stackTop down to a local's address.
    if (ctx.stackEnd - frame < r->frameSize || ctx.depth >= ctx.maxDepth
        || (ctx.stackTop && size_t(ctx.stackTop - &probe) > ctx.stackBudget))
        throw ScriptError{QStringLiteral("Stack overflow"), line};
    if (!r->body)
        throw ScriptError{QStringLiteral("Routine '%1' has no body").arg(r->name), line};
    ++ctx.depth;
    // The guard is created only after both checks pass and depth is raised, so each later exit
    // restores sp, fp and depth once.
    FrameGuard guard{ctx, frame, ctx.fp, frame, r};
    // sp moves past the frame before the arguments are evaluated, so a call inside an argument
    // builds its frame above this one. fp is switched only afterwards, so the arguments still read
    // the caller's variables.
    ctx.sp = frame + r->frameSize;
    for (size_t k = 0; k < args.size(); ++k)
        passArgument(ctx, args[k].get(), r->params[k], frame[k]);
    for (const auto& [slot, t] : r->locals)
        initValue(frame[slot], t);
    ctx.fp = frame;
    r->body->exec(ctx);
    if (result && r->resultSlot >= 0) {
        Value& res = frame[r->resultSlot];
        result->i = res.i;
        // The string and aggregate are swapped out rather than copied, and the guard then clears
        // what is left in the frame.
        result->s.swap(res.s);
        result->a.swap(res.a);
    }
}

qint64 UserCallExpr::evalInt(Context& ctx)
{
    Value r;
    invoke(ctx, &r);
    return r.i;
}

double UserCallExpr::evalFloat(Context& ctx)
{
    Value r;
    invoke(ctx, &r);
    // A call typed as non-float carries its number in i, which is converted here; an integer
    // result of 3 gives 3.0.
    return type->kind == Kind::Float ? r.f : double(r.i);
}

QString UserCallExpr::evalStr(Context& ctx)
{
    if (type->kind != Kind::String)
        return Expr::evalStr(ctx);
    Value r;
    invoke(ctx, &r);
    return r.s;
}

void UserCallExpr::evalValue(Context& ctx, Value& out)
{
    invoke(ctx, &out);
}

void IndirectCallExpr::resolve(Context& ctx)
{
    // invoke() takes the routine before it evaluates the arguments, so a nested call
    // through the same node cannot change the routine of this one.
    routine = reinterpret_cast<Routine*>(callee->evalInt(ctx));
    if (!routine)
        throw ScriptError{QStringLiteral("Call of an unassigned routine variable"), line};
}

void HostCallExpr::invoke(Context& ctx, Value* result)
{
    QVariantList list;
    list.reserve(qsizetype(args.size()));
    // The by-reference targets and their handles are held until the host returns, so the values it
    // leaves in the list can be written back.
    std::vector<std::pair<Value*, AggPtr>> refs(args.size(), {nullptr, AggPtr()});
    for (size_t k = 0; k < args.size(); ++k) {
        const Param& p = host->params[k];
        if (p.byRef) {
            refs[k].first = args[k]->ref(ctx, &refs[k].second);
            list << toVariant(*refs[k].first, p.type);
        } else {
            Value cell;
            passArgument(ctx, args[k].get(), p, cell);
            list << toVariant(cell, p.type);
        }
    }
    QVariant ret;
    // Errors thrown by the host become ScriptErrors on this call's line. A ScriptError that
    // already carries a line keeps it, and bad_alloc passes through unchanged.
    try {
        ret = host->fn(list);
    } catch (ScriptError& e) {
        if (!e.line)
            e.line = line;
        throw;
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& e) {
        throw ScriptError{QString::fromLocal8Bit(e.what()), line};
    } catch (...) {
        throw ScriptError{QStringLiteral("Unknown error in '%1'").arg(host->name), line};
    }
    // The host may shorten the list, so a by-reference entry is written back only when it is still
    // present.
    for (size_t k = 0; k < args.size(); ++k)
        if (refs[k].first && qsizetype(k) < list.size())
            fromVariant(*refs[k].first, list[qsizetype(k)], host->params[k].type);
    if (result && host->result->kind != Kind::Void)
        fromVariant(*result, ret, host->result);
}

qint64 HostCallExpr::evalInt(Context& ctx)
{
    Value r;
    invoke(ctx, &r);
    return r.i;
}

double HostCallExpr::evalFloat(Context& ctx)
{
    Value r;
    invoke(ctx, &r);
    return type->kind == Kind::Float ? r.f : double(r.i);
}

QString HostCallExpr::evalStr(Context& ctx)
{
    if (type->kind != Kind::String)
        return Expr::evalStr(ctx);
    Value r;
    invoke(ctx, &r);
    return r.s;
}

void HostCallExpr::evalValue(Context& ctx, Value& out)
{
    invoke(ctx, &out);
}

void NativeCallExpr::invoke(Context& ctx, Value& result)
{
    // The native function reads its arguments from this array by position and writes straight into
    // the caller's Value.
    Value argv[kMaxNativeArgs];
    for (size_t k = 0; k < args.size(); ++k)
        passArgument(ctx, args[k].get(), params[k], argv[k]);
    try {
        fn(ctx, argv, result);
    } catch (ScriptError& e) {
        if (!e.line)
            e.line = line;
        throw;
    }
}

qint64 NativeCallExpr::evalInt(Context& ctx)
{
    Value r;
    invoke(ctx, r);
    return r.i;
}

double NativeCallExpr::evalFloat(Context& ctx)
{
    Value r;
    invoke(ctx, r);
    return type->kind == Kind::Float ? r.f : double(r.i);
}

QString NativeCallExpr::evalStr(Context& ctx)
{
    if (type->kind != Kind::String)
        return Expr::evalStr(ctx);
    Value r;
    invoke(ctx, r);
    return r.s;
}

void NativeCallExpr::evalValue(Context& ctx, Value& out)
{
    invoke(ctx, out);
}

} // namespace pas
