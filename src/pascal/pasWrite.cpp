/*
 * Formats one write or writeln argument. WriteArgExpr evaluates the value through the accessor its
 * static type uses, and writeText renders it according to its kind and pads it to the width.
 */
#include "pasWrite.h"

#include "pasNumberText.h"
#include "pasVariant.h"

#include <algorithm>
#include <cmath>

namespace pas {

bool writable(const Type* t)
{
    return t->isOrdinal() || t->kind == Kind::Float || t->kind == Kind::String || t->kind == Kind::Variant;
}

QString writeText(const Value& v, const Type* t, qint64 width, qint64 decimals)
{
    QString s;
    switch (t->kind) {
    case Kind::Integer:
        s = t->bits == 64 && !t->isSigned ? QString::number(quint64(v.i)) : QString::number(v.i);
        break;
    case Kind::Boolean: s = v.i ? QStringLiteral("TRUE") : QStringLiteral("FALSE"); break;
    case Kind::Char: s = QChar(char16_t(v.i)); break;
    case Kind::String: s = v.s; break;
    case Kind::Variant: s = var::text(v); break;
    case Kind::Enum: s = ordinalText(v.i, t); break;
    case Kind::Float:
        // With decimals given, fixed notation is used with at most 300 places. Otherwise the value
        // is written in scientific notation with width - 8 places, clamped to 1..16, or 16 places
        // when no width is given; width 12 gives 4 places. Non-negative finite values get a
        // leading space in the sign position.
        if (decimals >= 0) {
            s = fixedText(v.f, int(std::min<qint64>(decimals, 300)));
        } else {
            // A sign place, one digit, the point, the places and "E+000".
            const int places = width < 0 ? 16 : int(std::clamp<qint64>(width - 8, 1, 16));
            s = scientificText(v.f, places, 3);
            if (!s.startsWith(u'-') && std::isfinite(v.f))
                s.prepend(u' ');
        }
        break;
    default: break;
    }
    // Padding goes on the left and is capped at kMaxStringLength; a width not greater than the
    // text's length leaves the text unchanged.
    if (width > s.size())
        s = s.rightJustified(qsizetype(std::min<qint64>(width, kMaxStringLength)));
    return s;
}

QString WriteArgExpr::evalStr(Context& ctx)
{
    Value v;
    // Only the Value field matching the type is filled, which is the field writeText reads. An
    // absent width or decimals becomes -1.
    if (x->type->kind == Kind::Float)
        v.f = x->evalFloat(ctx);
    else if (x->type->kind == Kind::String)
        v.s = x->evalStr(ctx);
    else if (x->type->kind == Kind::Variant)
        x->evalValue(ctx, v);
    else
        v.i = x->evalInt(ctx);
    return writeText(v, x->type, width ? width->evalInt(ctx) : -1, decimals ? decimals->evalInt(ctx) : -1);
}

} // namespace pas
