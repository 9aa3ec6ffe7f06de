/*
 * Gives the base Expr fallbacks. They derive one typed evaluation from another where the type
 * allows it and otherwise throw "Internal error". operandKind decides which integer operands can
 * be read straight from a slot or a constant.
 */
#include "pasExpr.h"

namespace pas {

// Only ordinal constants and plain, not by-reference, global or local variables qualify, because
// fetch reads their .i field. For example, in i + 1 with i a local Integer, the left operand is
// Local and the right is Const, while a Float variable stays Node.
Opd operandKind(const ExprP& e, Operand& o)
{
    if (auto* c = dynamic_cast<ConstExpr*>(e.get()); c && e->type->isOrdinal()) {
        o.c = c->v.i;
        return Opd::Const;
    }
    if (auto* g = dynamic_cast<VarExpr<Store::Global, false>*>(e.get()); g && e->type->isOrdinal()) {
        o.slot = g->slot;
        return Opd::Global;
    }
    if (auto* l = dynamic_cast<VarExpr<Store::Local, false>*>(e.get()); l && e->type->isOrdinal()) {
        o.slot = l->slot;
        return Opd::Local;
    }
    return Opd::Node;
}

void internalError(int line)
{
    throw ScriptError{QStringLiteral("Internal error"), line};
}

qint64 Expr::evalInt(Context&)
{
    internalError(line);
}

double Expr::evalFloat(Context& ctx)
{
    // Ordinal values widen through evalInt; for example, Integer 3 gives 3.0.
    if (type->isOrdinal())
        return double(evalInt(ctx));
    internalError(line);
}

QString Expr::evalStr(Context& ctx)
{
    // A Char becomes a one-character string of its code.
    if (type->kind == Kind::Char)
        return QString(QChar(char16_t(evalInt(ctx))));
    internalError(line);
}

// Dispatches on the kind, so a node that overrides only its typed evaluation gets evalValue for
// free. Records, arrays and sets must override it, and Nil just clears the aggregate pointer.
void Expr::evalValue(Context& ctx, Value& out)
{
    switch (type->kind) {
    case Kind::Integer:
    case Kind::Boolean:
    case Kind::Char:
    case Kind::Enum:
        out.i = evalInt(ctx);
        break;
    case Kind::Float:
        out.f = evalFloat(ctx);
        break;
    case Kind::String:
        out.s = evalStr(ctx);
        break;
    case Kind::Nil:
        out.a.reset();
        break;
    default:
        internalError(line);
    }
}

Value* Expr::ref(Context&, AggPtr*)
{
    internalError(line);
}

} // namespace pas
