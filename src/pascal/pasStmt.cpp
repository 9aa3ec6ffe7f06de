/*
 * Runs the statements that need out-of-line code: try/except, try/finally, raise and with. Script
 * errors travel as C++ ScriptError exceptions, and errors marked fatal pass through both try forms
 * untouched. A handled error stays on ctx.exceptions while its handler runs, so that a bare raise
 * can throw it again. With binds a record to a hidden slot, global or local, chosen when the node
 * is built.
 */
#include "pasStmt.h"

namespace pas {

Flow TryExceptStmt::exec(Context& ctx)
{
    // The frame and depth are restored by the call guards while the error unwinds.
    try {
        return body->exec(ctx);
    } catch (ScriptError& e) {
        if (e.fatal)
            throw;
        if (!e.line)
            e.line = line;
        ctx.exceptions.push_back(e);
        // The entry is popped by a destructor, so it also goes when the handler raises or
        // re-raises.
        struct Pop {
            Context& c;
            ~Pop() { c.exceptions.pop_back(); }
        } pop{ctx};
        return handler ? handler->exec(ctx) : Flow::Normal;
    }
}

Flow TryFinallyStmt::exec(Context& ctx)
{
    Flow f;
    try {
        f = body->exec(ctx);
    } catch (ScriptError& e) {
        if (e.fatal)
            throw;
        if (fin)
            fin->exec(ctx);
        // If the finally part throws, that error replaces this one.
        throw;
    }
    const Flow g = fin ? fin->exec(ctx) : Flow::Normal;
    // Any non-Normal flow from the finally part, such as a break, wins over the body's flow.
    return g != Flow::Normal ? g : f;
}

Flow RaiseStmt::exec(Context& ctx)
{
    if (message) {
        ScriptError e{message->evalStr(ctx), line};
        if (kind) {
            e.kind = int(kind->evalInt(ctx));
            // The message also becomes the error's parameter.
            e.param = e.message;
        }
        throw e;
    }
    if (ctx.exceptions.empty())
        throw ScriptError{QStringLiteral("Re-raise outside an exception handler"), line};
    // Throws a copy of the innermost handled error.
    throw ctx.exceptions.back();
}

static Value* globalSlot(Context& ctx, int s)
{
    return ctx.globals + s;
}

static Value* localSlot(Context& ctx, int s)
{
    return ctx.fp + s;
}

WithStmt::WithStmt(int l, ExprP r, bool global, int s, bool ref, StmtP b)
    : Stmt(l), rec(std::move(r)), slotOf(global ? globalSlot : localSlot), slot(s), byRef(ref), body(std::move(b))
{
}

Flow WithStmt::exec(Context& ctx)
{
    if (byRef) {
        AggPtr keep;
        Value* r = rec->ref(ctx, &keep);
        Value* c = slotOf(ctx, slot);
        // The slot points at the variable's own cell; keep holds the owning aggregate alive while
        // the body runs.
        c->ref = r;
        c->a = std::move(keep);
    } else {
        Value v;
        rec->evalValue(ctx, v);
        copyValue(*slotOf(ctx, slot), v, rec->type);
    }
    struct Release {
        Context& ctx;
        WithStmt* w;
        // Runs on normal exit and while an error unwinds.
        ~Release() { w->slotOf(ctx, w->slot)->a.reset(); }
    } release{ctx, this};
    return body ? body->exec(ctx) : Flow::Normal;
}

} // namespace pas
