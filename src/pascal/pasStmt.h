/*
 * Statement nodes of a tree-walking interpreter: each exec runs against a Context and returns a
 * Flow that tells the enclosing statement whether control falls through or leaves by break,
 * continue, goto or a stronger jump. Loops absorb Break, treat Continue as the end of the
 * iteration, and return any Flow ordered after Continue to their caller. Each loop calls ctx.poll
 * once per iteration. A goto stores its label in ctx.gotoLabel and unwinds as Flow::Goto until a
 * LabelBlockStmt holding that label resumes there.
 */
#pragma once
// Statement nodes.
#include "pasExpr.h"

namespace pas {

struct CompoundStmt : Stmt {
    std::vector<StmtP> body;
    using Stmt::Stmt;
    Flow exec(Context& ctx) override
    {
        // The first non-Normal flow ends the list and is passed up unchanged.
        for (auto& s : body) {
            const Flow f = s->exec(ctx);
            if (f != Flow::Normal)
                return f;
        }
        return Flow::Normal;
    }
};

// A call whose result (if any) is dropped.
struct ExprStmt : Stmt {
    ExprP e;
    ExprStmt(int l, ExprP x) : Stmt(l), e(std::move(x)) {}
    Flow exec(Context& ctx) override
    {
        Value v;
        // The result goes into a temporary that is dropped at scope end.
        e->evalValue(ctx, v);
        return Flow::Normal;
    }
};

// Assignment of an ordinal to a plain variable: the common case, kept short.
template <Store S>
struct AssignOrdVarStmt : Stmt {
    int slot;
    Type* type;
    ExprP rhs;
    AssignOrdVarStmt(int l, int s, Type* t, ExprP r) : Stmt(l), slot(s), type(t), rhs(std::move(r)) {}
    Flow exec(Context& ctx) override
    {
        // Narrowing wraps to the stored width: 200 into a signed 8-bit variable stores -56.
        const qint64 v = type->narrow(rhs->evalInt(ctx));
        (S == Store::Global ? ctx.globals : ctx.fp)[slot].i = v;
        return Flow::Normal;
    }
};

struct AssignStmt : Stmt {
    ExprP target, rhs;
    AssignStmt(int l, ExprP t, ExprP r) : Stmt(l), target(std::move(t)), rhs(std::move(r)) {}
    Flow exec(Context& ctx) override
    {
        // The value first: evaluating it may run code that moves the target's storage.
        const Type* t = target->type;
        // Ordinals, floats and strings are written straight into the cell; every other kind goes
        // through copyValue, so records, static arrays and sets get their own copy.
        switch (t->kind) {
        case Kind::Integer:
        case Kind::Boolean:
        case Kind::Char:
        case Kind::Enum: {
            const qint64 v = t->narrow(rhs->evalInt(ctx));
            target->ref(ctx, nullptr)->i = v;
            break;
        }
        case Kind::Float: {
            const double v = rhs->evalFloat(ctx);
            target->ref(ctx, nullptr)->f = v;
            break;
        }
        case Kind::String: {
            QString v = rhs->evalStr(ctx);
            // The swap moves the new text in without copying; the old text leaves with v.
            target->ref(ctx, nullptr)->s.swap(v);
            break;
        }
        default: {
            Value v;
            rhs->evalValue(ctx, v);
            copyValue(*target->ref(ctx, nullptr), v, t);
            break;
        }
        }
        return Flow::Normal;
    }
};

// s := s + a + b ...: appends in place instead of copying s (parts run no script code).
struct AppendStmt : Stmt {
    ExprP target;
    std::vector<ExprP> parts;
    AppendStmt(int l, ExprP t) : Stmt(l), target(std::move(t)) {}
    Flow exec(Context& ctx) override
    {
        // The reference is taken once, before any part is evaluated.
        QString& s = target->ref(ctx, nullptr)->s;
        for (auto& p : parts) {
            // A Char part yields a code unit, which is appended as a single QChar.
            if (p->type->kind == Kind::Char)
                s += QChar(char16_t(p->evalInt(ctx)));
            else
                s += p->evalStr(ctx);
        }
        // The length is checked only after all parts are appended; on overflow the string is
        // emptied before the error.
        if (s.size() > kMaxStringLength) {
            s.clear();
            throw ScriptError{QStringLiteral("Out of memory"), line};
        }
        return Flow::Normal;
    }
};

// s[i] := c
struct StrIndexAssignStmt : Stmt {
    ExprP target, index, rhs;
    StrIndexAssignStmt(int l, ExprP t, ExprP i, ExprP r)
        : Stmt(l), target(std::move(t)), index(std::move(i)), rhs(std::move(r)) {}
    Flow exec(Context& ctx) override
    {
        // Both operands are evaluated before the string cell is looked up.
        const qint64 c = rhs->evalInt(ctx);
        const qint64 i = index->evalInt(ctx);
        QString& s = target->ref(ctx, nullptr)->s;
        // Indexes are 1-based: for "abc", i = 3 writes s[2], and i = 0 or i = 4 raise.
        if (i < 1 || i > s.size())
            throw ScriptError{QStringLiteral("String index out of range (%1)").arg(i), line};
        s[i - 1] = QChar(char16_t(c));
        return Flow::Normal;
    }
};

// Inc / Dec of an ordinal variable.
struct IncStmt : Stmt {
    ExprP target, by;
    qint64 sign;
    IncStmt(int l, ExprP t, ExprP b, qint64 s) : Stmt(l), target(std::move(t)), by(std::move(b)), sign(s) {}
    Flow exec(Context& ctx) override
    {
        const qint64 d = by ? by->evalInt(ctx) : 1;
        Value* c = target->ref(ctx, nullptr);
        // The sum is formed in unsigned 64-bit, so overflow wraps, and is then narrowed: an
        // increment of 1 on an unsigned 8-bit value of 255 gives 0.
        c->i = target->type->narrow(qint64(quint64(c->i) + quint64(sign * d)));
        return Flow::Normal;
    }
};

struct IfStmt : Stmt {
    ExprP cond;
    StmtP then, otherwise;
    IfStmt(int l, ExprP c, StmtP t, StmtP e) : Stmt(l), cond(std::move(c)), then(std::move(t)), otherwise(std::move(e)) {}
    Flow exec(Context& ctx) override
    {
        // Any nonzero value counts as true.
        if (cond->evalInt(ctx))
            return then ? then->exec(ctx) : Flow::Normal;
        return otherwise ? otherwise->exec(ctx) : Flow::Normal;
    }
};

struct WhileStmt : Stmt {
    ExprP cond;
    StmtP body;
    WhileStmt(int l, ExprP c, StmtP b) : Stmt(l), cond(std::move(c)), body(std::move(b)) {}
    Flow exec(Context& ctx) override
    {
        while (cond->evalInt(ctx)) {
            const Flow f = body ? body->exec(ctx) : Flow::Normal;
            if (f == Flow::Break)
                break;
            if (f > Flow::Continue)
                return f;
            ctx.poll(line);
        }
        return Flow::Normal;
    }
};

struct RepeatStmt : Stmt {
    ExprP cond;
    StmtP body;
    RepeatStmt(int l, ExprP c, StmtP b) : Stmt(l), cond(std::move(c)), body(std::move(b)) {}
    Flow exec(Context& ctx) override
    {
        do {
            // The body always runs at least once; the loop ends when the condition becomes true.
            const Flow f = body->exec(ctx);
            if (f == Flow::Break)
                break;
            if (f > Flow::Continue)
                return f;
            ctx.poll(line);
        } while (!cond->evalInt(ctx));
        return Flow::Normal;
    }
};

struct ForStmt : Stmt {
    ExprP var, from, to;
    StmtP body;
    bool down;
    ForStmt(int l, ExprP v, ExprP f, ExprP t, StmtP b, bool d)
        : Stmt(l), var(std::move(v)), from(std::move(f)), to(std::move(t)), body(std::move(b)), down(d) {}
    Flow exec(Context& ctx) override
    {
        // Both bounds are evaluated once, so changes made inside the body do not alter how many
        // iterations run.
        const qint64 a = from->evalInt(ctx);
        const qint64 b = to->evalInt(ctx);
        Value* v = var->ref(ctx, nullptr); // a plain variable: its cell does not move
        // An empty range runs the body zero times: for x := 5 to 3 does nothing.
        if (down ? a < b : a > b)
            return Flow::Normal;
        for (qint64 x = a;; down ? --x : ++x) {
            // The counter is written from x on each pass, so the body's own changes to the
            // variable do not steer the loop.
            v->i = x;
            const Flow f = body ? body->exec(ctx) : Flow::Normal;
            if (f == Flow::Break)
                break;
            if (f > Flow::Continue)
                return f;
            ctx.poll(line);
            // Stopping when x equals b, instead of testing x past b, avoids overflow at the ends
            // of the 64-bit range: for 1 to 3 runs with 1, 2 and 3, then breaks.
            if (x == b)
                break;
        }
        return Flow::Normal;
    }
};

// A statement list holding labels: a goto to one of them resumes the list there.
struct LabelBlockStmt : Stmt {
    std::vector<StmtP> body;
    std::vector<std::pair<int, size_t>> labels; // label id, index of its statement
    using Stmt::Stmt;
    Flow exec(Context& ctx) override
    {
        size_t k = 0;
        while (k < body.size()) {
            const Flow f = body[k]->exec(ctx);
            if (f == Flow::Normal) {
                ++k;
                continue;
            }
            if (f != Flow::Goto)
                return f;
            // Linear search for the label that the goto stored in the context.
            auto it = std::find_if(labels.begin(), labels.end(), [&](const auto& l) { return l.first == ctx.gotoLabel; });
            // The label is not in this list, so the goto continues outward to an enclosing block.
            if (it == labels.end())
                return f;
            // The target may lie earlier in the list; the poll lets such a backward jump be
            // checked like any other loop.
            k = it->second;
            ctx.poll(line);
        }
        return Flow::Normal;
    }
};

struct GotoStmt : Stmt {
    int label;
    GotoStmt(int l, int target) : Stmt(l), label(target) {}
    Flow exec(Context& ctx) override
    {
        ctx.gotoLabel = label;
        return Flow::Goto;
    }
};

struct JumpStmt : Stmt {
    Flow flow;
    JumpStmt(int l, Flow f) : Stmt(l), flow(f) {}
    // Always returns the flow fixed when the node was built.
    Flow exec(Context&) override { return flow; }
};

struct CaseOrdStmt : Stmt {
    struct Branch {
        // Each pair is an inclusive range.
        std::vector<std::pair<qint64, qint64>> ranges;
        StmtP body;
    };
    ExprP sel;
    std::vector<Branch> branches;
    StmtP otherwise;
    CaseOrdStmt(int l, ExprP s) : Stmt(l), sel(std::move(s)) {}
    Flow exec(Context& ctx) override
    {
        const qint64 v = sel->evalInt(ctx);
        // The first matching range in declaration order wins; later overlapping branches never
        // run.
        for (auto& b : branches)
            for (auto& r : b.ranges)
                if (v >= r.first && v <= r.second)
                    return b.body ? b.body->exec(ctx) : Flow::Normal;
        return otherwise ? otherwise->exec(ctx) : Flow::Normal;
    }
};

struct CaseStrStmt : Stmt {
    struct Branch {
        std::vector<std::pair<QString, QString>> ranges;
        StmtP body;
    };
    ExprP sel;
    std::vector<Branch> branches;
    StmtP otherwise;
    CaseStrStmt(int l, ExprP s) : Stmt(l), sel(std::move(s)) {}
    Flow exec(Context& ctx) override
    {
        const QString v = sel->evalStr(ctx);
        for (auto& b : branches)
            for (auto& r : b.ranges)
                if (v >= r.first && v <= r.second)
                    return b.body ? b.body->exec(ctx) : Flow::Normal;
        return otherwise ? otherwise->exec(ctx) : Flow::Normal;
    }
};

struct TryExceptStmt : Stmt {
    StmtP body, handler;
    TryExceptStmt(int l, StmtP b, StmtP h) : Stmt(l), body(std::move(b)), handler(std::move(h)) {}
    Flow exec(Context& ctx) override;
};

struct TryFinallyStmt : Stmt {
    StmtP body, fin;
    TryFinallyStmt(int l, StmtP b, StmtP f) : Stmt(l), body(std::move(b)), fin(std::move(f)) {}
    Flow exec(Context& ctx) override;
};

struct RaiseStmt : Stmt {
    ExprP message; // null: raise the error being handled again
    ExprP kind;    // RaiseException's TIFException; null for raise
    RaiseStmt(int l, ExprP m, ExprP k = nullptr) : Stmt(l), message(std::move(m)), kind(std::move(k)) {}
    Flow exec(Context& ctx) override;
};

// with R do ...: the record's address is kept in a hidden slot for the body.
struct WithStmt : Stmt {
    ExprP rec;
    // Returns the cell for the slot in either global storage or the current frame.
    Value* (*slotOf)(Context&, int);
    int slot;
    bool byRef; // the record is a variable; else a copy of a temporary
    StmtP body;
    WithStmt(int l, ExprP r, bool global, int s, bool ref, StmtP b);
    Flow exec(Context& ctx) override;
};

} // namespace pas
