// Statement syntax.
#include "pasParser.h"

namespace pas {

// ============================================================================ statements

std::vector<StmtP> Parser::parseStatementList(std::initializer_list<Tok> enders)
{
    // Collects statements until one of the enders is the current token. The ender itself is left
    // for the caller to consume: parseCompound, for example, expects End after this returns. A
    // statement separator is required between statements, but none is needed before the ender.
    std::vector<StmtP> list;
    auto atEnd = [&] {
        for (Tok t : enders)
            if (is(t))
                return true;
        return false;
    };
    // Each list gets a fresh block id, which is pushed on the blocks stack while the list is
    // parsed. A goto copies this stack, so checkGotos can later test whether the block of its
    // label encloses the goto.
    const int block = nextBlock++;
    blocks.push_back(block);
    // Each entry pairs a label id with the index in list of the statement it stands before. For
    // example, a label set before the third stored statement records {id, 2}.
    std::vector<std::pair<int, size_t>> here; // labels set in this list
    // The line of the list's first token becomes the line of the LabelBlockStmt built at the end.
    const int line = tok().line;
    for (;;) {
        if (atEnd())
            break;
        // A label prefix is taken only when an identifier or number is followed by a colon and its
        // key was declared in a label section. Several labels may stack before one statement, as
        // in "1: 2: x := 0".
        while ((is(Tok::Ident) || is(Tok::Int)) && peek().kind == Tok::Colon && labels.contains(labelKey(tok()))) {
            LabelInfo& l = labels[labelKey(tok())];
            // Declared labels start with block -1, so a value of 0 or more means an earlier list
            // already set this label.
            if (l.block >= 0)
                error(QStringLiteral("Label '%1' already defined").arg(labelKey(tok())));
            l.block = block;
            here.push_back({l.id, list.size()});
            // These two advances skip the label and its colon.
            next();
            next();
        }
        // A label just before the ender, as in "L: end", records an index equal to list.size(),
        // which points past the last stored statement.
        if (atEnd())
            break;
        StmtP s = parseStatement();
        // Empty statements come back as null and are not stored, so the indices in here count only
        // real statements.
        if (s)
            list.push_back(std::move(s));
        // This check lets the last statement stand without a semicolon before the ender.
        if (atEnd())
            break;
        if (!accept(Tok::Semi))
            error(QStringLiteral("';' expected but %1 found").arg(describe(tok())));
    }
    // The block is popped before any wrapping, so the stack once more matches the enclosing list.
    blocks.pop_back();
    // If any label was set, the list is replaced by a single LabelBlockStmt that holds the body
    // and the label positions. A list without labels is returned as it is.
    if (!here.empty()) {
        auto b = std::make_unique<LabelBlockStmt>(line);
        b->body = std::move(list);
        b->labels = std::move(here);
        list.clear();
        list.push_back(std::move(b));
    }
    return list;
}

QString Parser::labelKey(const Token& t)
{
    // Integer labels are keyed by their numeric value, so a label written with leading zeros, such
    // as 007, gets the same key as 7.
    return t.kind == Tok::Int ? QString::number(t.ival) : t.key;
}

void Parser::parseLabelSection()
{
    // This skips the word 'label', which is matched as an identifier and not as a keyword token.
    next();
    do {
        if (!is(Tok::Ident) && !is(Tok::Int))
            error(QStringLiteral("Label expected but %1 found").arg(describe(tok())));
        const QString key = labelKey(tok());
        if (labels.contains(key))
            error(QStringLiteral("Duplicate identifier '%1'").arg(tok().text.isEmpty() ? key : tok().text));
        // Each new label gets the next id and block -1, which marks it as not yet set.
        labels.insert(key, LabelInfo{nextLabel++, -1});
        next();
    } while (accept(Tok::Comma));
    expect(Tok::Semi);
}

StmtP Parser::parseGoto()
{
    const Token at = tok();
    next();
    if (!is(Tok::Ident) && !is(Tok::Int))
        error(QStringLiteral("Label expected but %1 found").arg(describe(tok())));
    const QString key = labelKey(tok());
    if (!labels.contains(key))
        error(QStringLiteral("Undeclared label '%1'").arg(key));
    // Gotos are checked only at the end of the routine, because a label may be set after the goto
    // that targets it. The copy of blocks keeps the nesting that was in force at the goto.
    gotos.push_back(PendingGoto{key, tok(), blocks});
    next();
    // The statement carries the label's numeric id, not its name.
    return StmtP(new GotoStmt(at.line, labels.value(key).id));
}

// Every goto of the routine lands on a label set in a statement list around it.
void Parser::checkGotos()
{
    // This runs at the end of each routine body and at the end of the main program.
    for (const PendingGoto& g : gotos) {
        const LabelInfo l = labels.value(g.key);
        if (l.block < 0)
            errorAt(g.at, QStringLiteral("Label '%1' is not set").arg(g.key));
        // The label's block must be on the goto's stack of enclosing lists. For example, a goto
        // with stack [1,2] may reach a label set in block 1, but a label set in a sibling block 4
        // is reported.
        if (std::find(g.blocks.begin(), g.blocks.end(), l.block) == g.blocks.end())
            errorAt(g.at, QStringLiteral("Jump into a statement to label '%1'").arg(g.key));
    }
    // Both maps are cleared so the next routine starts empty. parseRoutine saves and restores the
    // outer maps around this call.
    gotos.clear();
    labels.clear();
}

StmtP Parser::parseCompound()
{
    // The begin token is copied before expect consumes it, so the compound statement can take its
    // line.
    const Token at = tok();
    expect(Tok::Begin);
    auto c = std::make_unique<CompoundStmt>(at.line);
    c->body = parseStatementList({Tok::End});
    expect(Tok::End);
    return c;
}

StmtP Parser::parseStatement()
{
    Nest nest(*this);
    switch (tok().kind) {
    case Tok::Begin: return parseCompound();
    case Tok::If: return parseIf();
    case Tok::Case: return parseCase();
    case Tok::For: return parseFor();
    case Tok::While: return parseWhile();
    case Tok::Repeat: return parseRepeat();
    case Tok::With: return parseWith();
    case Tok::Try: return parseTry();
    case Tok::Raise: return parseRaise();
    // 'goto' is not a keyword. It counts as one only when followed by an identifier or number, so
    // a variable named goto can still be assigned, as in "goto := 1".
    case Tok::Ident: return isIdent("goto") && (peek().kind == Tok::Ident || peek().kind == Tok::Int) ? parseGoto() : parseSimpleStatement();
    // These tokens can follow an empty statement. A null is returned without consuming anything,
    // and the caller handles the token.
    case Tok::Semi: case Tok::End: case Tok::Else: case Tok::Until: case Tok::Except: case Tok::Finally:
        return nullptr; // empty statement
    default:
        error(QStringLiteral("Statement expected but %1 found").arg(describe(tok())));
    }
}

// callsBefore is the value callCount had before the target was parsed. Declaration initialisers
// pass -1 here.
StmtP Parser::assignment(ExprP target, ExprP rhs, const Token& at, int callsBefore)
{
    Type* t = target->type;
    // Assigning to s[i] of a string gets its own statement. Only the string base has to be an
    // lvalue, and the right side is converted to Char.
    if (auto* si = dynamic_cast<StrIndexExpr*>(target.get())) {
        if (!si->base->isLValue())
            errorAt(at, QStringLiteral("Left side cannot be assigned to"));
        rhs = coerce(std::move(rhs), tChar, at);
        return StmtP(new StrIndexAssignStmt(at.line, std::move(si->base), std::move(si->index), std::move(rhs)));
    }
    if (!target->isLValue())
        errorAt(at, QStringLiteral("Left side cannot be assigned to"));
    // The right side is converted to the target's type before the form of the statement is chosen.
    rhs = coerce(std::move(rhs), t, at);
    // s := s + ...: append in place when the rest runs no script code.
    if (t->kind == Kind::String && callCount == callsBefore) {
        auto* c = dynamic_cast<ConcatExpr*>(rhs.get());
        if (c) {
            // Two nodes match only if they are the same one of the three VarExpr forms and use the
            // same slot.
            auto sameVar = [](Expr* a, Expr* b) {
                auto* ga = dynamic_cast<VarExpr<Store::Global, false>*>(a);
                auto* gb = dynamic_cast<VarExpr<Store::Global, false>*>(b);
                if (ga && gb)
                    return ga->slot == gb->slot;
                auto* la = dynamic_cast<VarExpr<Store::Local, false>*>(a);
                auto* lb = dynamic_cast<VarExpr<Store::Local, false>*>(b);
                if (la && lb)
                    return la->slot == lb->slot;
                auto* ra = dynamic_cast<VarExpr<Store::Local, true>*>(a);
                auto* rb = dynamic_cast<VarExpr<Store::Local, true>*>(b);
                return ra && rb && ra->slot == rb->slot;
            };
            // parts[0] is the leftmost operand of the concatenation. Only that operand may be the
            // target itself.
            if (sameVar(target.get(), c->parts[0].get())) {
                auto app = std::make_unique<AppendStmt>(at.line, std::move(target));
                for (size_t k = 1; k < c->parts.size(); ++k)
                    app->parts.push_back(std::move(c->parts[k]));
                return app;
            }
        }
    }
    // An ordinal stored into a plain global or local variable gets a node specialised on its slot
    // and type. Every other target uses the generic AssignStmt.
    if (t->isOrdinal()) {
        if (auto* g = dynamic_cast<VarExpr<Store::Global, false>*>(target.get()))
            return StmtP(new AssignOrdVarStmt<Store::Global>(at.line, g->slot, t, std::move(rhs)));
        if (auto* l = dynamic_cast<VarExpr<Store::Local, false>*>(target.get()))
            return StmtP(new AssignOrdVarStmt<Store::Local>(at.line, l->slot, t, std::move(rhs)));
    }
    return StmtP(new AssignStmt(at.line, std::move(target), std::move(rhs)));
}

StmtP Parser::parseSimpleStatement()
{
    const Token at = tok();
    // Inside a with, a name that is a field of any active record is not looked up, so it is parsed
    // as a designator even if an intrinsic has the same name.
    Symbol* s = withs.empty() ? lookup(at.key) : nullptr;
    if (withs.size()) {
        bool field = false;
        for (auto& w : withs)
            field = field || w.rec->fieldIndex(at.key) >= 0;
        if (!field)
            s = lookup(at.key);
    }
    if (s && s->k == Symbol::Intrinsic_) {
        switch (s->intrinsic) {
        case Intrinsic::Exit: {
            next();
            auto c = std::make_unique<CompoundStmt>(at.line);
            if (accept(Tok::LParen)) {
                // Exit with a value needs a routine context that has a result slot, which only
                // functions have.
                if (!cur || cur->r->resultSlot < 0)
                    errorAt(at, QStringLiteral("Exit with a value outside a function"));
                const Token vt = tok();
                ExprP v = parseExpr();
                expect(Tok::RParen);
                // Exit(v) becomes Result := v followed by the exit jump, both inside one compound
                // statement.
                c->body.push_back(assignment(varNode(cur->r->result, at.line, false, cur->r->resultSlot, false),
                                             std::move(v), vt, callCount));
            }
            c->body.push_back(StmtP(new JumpStmt(at.line, Flow::Exit)));
            return c;
        }
        case Intrinsic::Break:
        case Intrinsic::Continue:
            next();
            // loopDepth counts the for, while and repeat bodies that enclose this point.
            if (!loopDepth)
                errorAt(at, QStringLiteral("'%1' outside of a loop").arg(at.text));
            return StmtP(new JumpStmt(at.line, s->intrinsic == Intrinsic::Break ? Flow::Break : Flow::Continue));
        default: {
            next();
            StmtP st;
            // For intrinsics that can be used as statements, parseIntrinsic hands back a statement
            // through st. The expression result is then not used.
            ExprP e = parseIntrinsic(s, at, &st);
            if (st)
                return st;
            errorAt(at, QStringLiteral("Statement expected"));
        }
        }
    }
    // callCount is sampled before the designator, so calls inside the target's index expressions
    // also count against the append form.
    const int callsBefore = callCount;
    ExprP d = parseDesignator(true);
    if (is(Tok::Assign)) {
        next();
        const Token rt = tok();
        // bareRoutine is tried first, so a routine named on the right of a procedural-typed target
        // can be taken as a routine value rather than called. A null result means this case does
        // not apply.
        ExprP rhs = bareRoutine(d->type);
        if (!rhs)
            rhs = parseExpr();
        return assignment(std::move(d), std::move(rhs), rt, callsBefore);
    }
    // A procedural variable written alone as a statement is called indirectly.
    if (d->type->kind == Kind::Proc && d->isLValue())
        return StmtP(new ExprStmt(at.line, indirectCall(std::move(d), at)));
    // Apart from that, only call expressions can stand alone. For example, "x;" with a variable x
    // reports that ':=' was expected.
    if (dynamic_cast<UserCallExpr*>(d.get()) || dynamic_cast<HostCallExpr*>(d.get())
        || dynamic_cast<NativeCallExpr*>(d.get()))
        return StmtP(new ExprStmt(at.line, std::move(d)));
    error(QStringLiteral("':=' expected but %1 found").arg(describe(tok())));
}

StmtP Parser::parseIf()
{
    const Token at = tok();
    next();
    const Token ct = tok();
    ExprP c = parseExpr();
    // Variant conditions are converted to Boolean. Any other non-Boolean type is rejected.
    if (c->type->kind == Kind::Variant)
        c = coerce(std::move(c), tBool, ct);
    if (c->type->kind != Kind::Boolean)
        errorAt(ct, QStringLiteral("Boolean expression expected"));
    expect(Tok::Then);
    StmtP t = parseStatement();
    StmtP e;
    // An else always binds to the innermost if, because the nested if's own accept of Else runs
    // first.
    if (accept(Tok::Else))
        e = parseStatement();
    return StmtP(new IfStmt(at.line, std::move(c), std::move(t), std::move(e)));
}

StmtP Parser::parseCase()
{
    const Token at = tok();
    next();
    const Token st = tok();
    ExprP sel = parseExpr();
    expect(Tok::Of);
    Type* t = sel->type;
    const bool isStr = t->isStringLike() && t->kind == Kind::String;
    if (!t->isOrdinal() && !isStr)
        errorAt(st, QStringLiteral("Ordinal or string expression expected"));
    // Only one of these two is built, chosen by the kind of the selector.
    std::unique_ptr<CaseOrdStmt> co;
    std::unique_ptr<CaseStrStmt> cs;
    if (isStr)
        cs = std::make_unique<CaseStrStmt>(at.line, std::move(sel));
    else
        co = std::make_unique<CaseOrdStmt>(at.line, std::move(sel));
    while (!is(Tok::Else) && !is(Tok::End)) {
        CaseOrdStmt::Branch ob;
        CaseStrStmt::Branch sb;
        do {
            const Token lt = tok();
            // Case labels must be constants. They are converted to the selector's type, or to
            // string, and evaluated now with constCtx. A single value x is stored as the range
            // x..x, so "1, 3..5:" gives the ranges {1,1} and {3,5}.
            ExprP a = constant(coerce(parseExpr(), isStr ? tString : t, lt), lt);
            ExprP b;
            if (accept(Tok::DotDot))
                b = constant(coerce(parseExpr(), isStr ? tString : t, lt), lt);
            if (isStr) {
                const QString x = a->evalStr(constCtx);
                sb.ranges.push_back({x, b ? b->evalStr(constCtx) : x});
            } else {
                const qint64 x = a->evalInt(constCtx);
                ob.ranges.push_back({x, b ? b->evalInt(constCtx) : x});
            }
        } while (accept(Tok::Comma));
        expect(Tok::Colon);
        StmtP body = parseStatement();
        if (isStr) {
            sb.body = std::move(body);
            cs->branches.push_back(std::move(sb));
        } else {
            ob.body = std::move(body);
            co->branches.push_back(std::move(ob));
        }
        // The semicolon after the last branch is optional. Without it the loop ends, and else or
        // end must follow.
        if (!accept(Tok::Semi))
            break;
    }
    StmtP otherwise;
    // The else part is a whole statement list up to end, wrapped in a compound statement.
    if (accept(Tok::Else)) {
        auto c = std::make_unique<CompoundStmt>(tok().line);
        c->body = parseStatementList({Tok::End});
        otherwise = std::move(c);
    }
    expect(Tok::End);
    if (isStr) {
        cs->otherwise = std::move(otherwise);
        return cs;
    }
    co->otherwise = std::move(otherwise);
    return co;
}

StmtP Parser::parseFor()
{
    const Token at = tok();
    next();
    const Token vt = tok();
    ExprP var = parseDesignator();
    // Only the two shown VarExpr forms are accepted as the control variable, so fields, array
    // elements and other designators are rejected.
    if (!var->type->isOrdinal() || !(dynamic_cast<VarExpr<Store::Global, false>*>(var.get())
                                     || dynamic_cast<VarExpr<Store::Local, false>*>(var.get())))
        errorAt(vt, QStringLiteral("For loop control variable must be a simple ordinal variable"));
    expect(Tok::Assign);
    const Token ft = tok();
    ExprP from = coerce(parseExpr(), var->type, ft);
    bool down = false;
    if (accept(Tok::Downto))
        down = true;
    else
        expect(Tok::To);
    const Token tt = tok();
    ExprP to = coerce(parseExpr(), var->type, tt);
    expect(Tok::Do);
    // loopDepth is raised only around the body, so Break inside the bounds is reported as outside
    // a loop.
    ++loopDepth;
    StmtP body = parseStatement();
    --loopDepth;
    return StmtP(new ForStmt(at.line, std::move(var), std::move(from), std::move(to), std::move(body), down));
}

StmtP Parser::parseWhile()
{
    const Token at = tok();
    next();
    const Token ct = tok();
    ExprP c = parseExpr();
    if (c->type->kind == Kind::Variant)
        c = coerce(std::move(c), tBool, ct);
    if (c->type->kind != Kind::Boolean)
        errorAt(ct, QStringLiteral("Boolean expression expected"));
    expect(Tok::Do);
    ++loopDepth;
    StmtP body = parseStatement();
    --loopDepth;
    return StmtP(new WhileStmt(at.line, std::move(c), std::move(body)));
}

StmtP Parser::parseRepeat()
{
    const Token at = tok();
    next();
    ++loopDepth;
    auto body = std::make_unique<CompoundStmt>(at.line);
    // The body is a statement list that ends at 'until'. The condition is parsed after loopDepth
    // drops.
    body->body = parseStatementList({Tok::Until});
    --loopDepth;
    expect(Tok::Until);
    const Token ct = tok();
    ExprP c = parseExpr();
    if (c->type->kind == Kind::Variant)
        c = coerce(std::move(c), tBool, ct);
    if (c->type->kind != Kind::Boolean)
        errorAt(ct, QStringLiteral("Boolean expression expected"));
    return StmtP(new RepeatStmt(at.line, std::move(c), std::move(body)));
}

StmtP Parser::parseWith()
{
    const Token at = tok();
    next();
    // Each entry holds the record expression, its slot and whether the record is used by
    // reference.
    std::vector<std::tuple<ExprP, int, bool>> recs;
    do {
        const Token rt = tok();
        ExprP r = parseExpr();
        if (r->type->kind != Kind::Record)
            errorAt(rt, QStringLiteral("Record expected"));
        // Records that are lvalues are used by reference. Any other record, such as a function
        // result, is given storage of its record type.
        const bool byRef = r->isLValue();
        const int slot = allocSlot(byRef ? nullptr : r->type, !byRef);
        // The with entries stay on the stack while the body is parsed, so parseSimpleStatement can
        // find field names in them.
        withs.push_back({r->type, cur == nullptr, slot, byRef});
        recs.emplace_back(std::move(r), slot, byRef);
    } while (accept(Tok::Comma));
    expect(Tok::Do);
    StmtP body = parseStatement();
    // The nodes are wrapped in reverse order, so "with a, b do S" becomes WithStmt(a, WithStmt(b,
    // S)). The with entries are popped in the same loop.
    for (auto it = recs.rbegin(); it != recs.rend(); ++it) {
        withs.pop_back();
        body = StmtP(new WithStmt(at.line, std::move(std::get<0>(*it)), cur == nullptr, std::get<1>(*it),
                                  std::get<2>(*it), std::move(body)));
    }
    return body;
}

StmtP Parser::parseTry()
{
    const Token at = tok();
    next();
    auto body = std::make_unique<CompoundStmt>(at.line);
    // The body runs up to except or finally, and the one found decides the kind of try.
    body->body = parseStatementList({Tok::Except, Tok::Finally});
    if (accept(Tok::Finally)) {
        auto fin = std::make_unique<CompoundStmt>(at.line);
        fin->body = parseStatementList({Tok::End});
        expect(Tok::End);
        return StmtP(new TryFinallyStmt(at.line, std::move(body), std::move(fin)));
    }
    expect(Tok::Except);
    auto handler = std::make_unique<CompoundStmt>(at.line);
    if (isIdent("on")) {
        // on [E:] Exception do ...: every run-time error is an Exception, so the first
        // handler takes it; E.Message is its text.
        bool first = true;
        while (isIdent("on")) {
            next();
            Token en;
            // The handler is named, as in "on E: Exception do", when the identifier is followed by
            // a colon.
            const bool named = peek().kind == Tok::Colon;
            if (named) {
                en = expectIdent();
                expect(Tok::Colon);
            }
            // The class name is read but not checked against anything.
            expectIdent(); // the exception class
            expect(Tok::Do);
            Symbol* saved = nullptr;
            Symbol* e = nullptr;
            if (named) {
                // The Exception record type is made once, on first need, with the single field
                // Message. Its cell count is set by hand here, because this type does not go
                // through parseType.
                if (!tException) {
                    tException = newType(Kind::Record, "Exception");
                    tException->fields.push_back({"message", "Message", tString});
                    tException->cells = 2;
                }
                e = newSymbol(Symbol::Var, en.text);
                e->type = tException;
                e->global = cur == nullptr;
                e->slot = allocSlot(tException, true);
                // E shadows any symbol with the same name, but only for this handler's statement.
                // The old symbol is put back afterwards, or E is removed.
                saved = scope().value(en.key);
                scope().insert(en.key, e);
            }
            StmtP stmt = parseStatement();
            if (named) {
                if (saved)
                    scope().insert(en.key, saved);
                else
                    scope().remove(en.key);
            }
            // Only the first handler's statement is kept. Later handlers are parsed and then
            // dropped. For a named first handler, an assignment of the native exception message to
            // field 0 of E is placed before its statement.
            if (first) {
                if (named) {
                    Symbol* msg = system.value("exceptionmessage");
                    ExprP target(new FieldExpr(tString, en.line, varNode(tException, en.line, e->global, e->slot, false), 0));
                    ExprP value(new NativeCallExpr(tString, en.line, msg->native->fn));
                    handler->body.push_back(StmtP(new AssignStmt(en.line, std::move(target), std::move(value))));
                }
                if (stmt)
                    handler->body.push_back(std::move(stmt));
            }
            first = false;
            if (!accept(Tok::Semi))
                break;
        }
        if (accept(Tok::Else))
            parseStatementList({Tok::End}); // never reached: the first handler takes every error
    } else {
        // A plain except with no 'on' makes the whole list the handler.
        handler->body = parseStatementList({Tok::End});
    }
    expect(Tok::End);
    return StmtP(new TryExceptStmt(at.line, std::move(body), std::move(handler)));
}

StmtP Parser::parseRaise()
{
    const Token at = tok();
    next();
    // A bare raise re-raises. It is recognised by the same tokens that parseStatement treats as
    // ending an empty statement.
    if (is(Tok::Semi) || is(Tok::End) || is(Tok::Else) || is(Tok::Until) || is(Tok::Except) || is(Tok::Finally))
        return StmtP(new RaiseStmt(at.line, nullptr));
    // raise Exception.Create(msg)
    if (isIdent("exception") && peek().kind == Tok::Dot) {
        // These two advances skip 'Exception' and the dot.
        next();
        next();
        const Token c = expectIdent();
        if (c.key != "create")
            errorAt(c, QStringLiteral("'Create' expected"));
        expect(Tok::LParen);
        const Token mt = tok();
        ExprP msg = coerce(parseExpr(), tString, mt);
        expect(Tok::RParen);
        return StmtP(new RaiseStmt(at.line, std::move(msg)));
    }
    const Token mt = tok();
    // Any other operand is taken as the message text, as in raise 'failed'.
    ExprP msg = coerce(parseExpr(), tString, mt);
    return StmtP(new RaiseStmt(at.line, std::move(msg)));
}

} // namespace pas
