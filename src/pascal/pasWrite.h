#pragma once
// Arguments of write and writeln: each value as Pascal's Write prints it, with the
// optional ":width" and ":width:decimals".
#include "pasNode.h"

namespace pas {

// Text of one value of type t; width < 0 and decimals < 0 when not given.
QString writeText(const Value& v, const Type* t, qint64 width, qint64 decimals);
// Whether a value of this type can be written.
bool writable(const Type* t);

struct WriteArgExpr : Expr {
    ExprP x, width, decimals;
    WriteArgExpr(Type* t, int l, ExprP e, ExprP w, ExprP d)
        : Expr(t, l), x(std::move(e)), width(std::move(w)), decimals(std::move(d))
    {
        depth = std::max({x->depth, width ? width->depth : 0, decimals ? decimals->depth : 0}) + 1;
    }
    QString evalStr(Context& ctx) override;
};

} // namespace pas
