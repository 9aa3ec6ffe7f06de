/*
 * Runtime side of the static types: structural type equality, initialising, copying and clearing
 * cells, and converting cells to and from QVariant. Records, static arrays and sets keep their
 * contents in an Aggregate behind a shared pointer. copyValue gives these kinds a fresh deep copy
 * on every assignment, while dynamic, open and const arrays share one aggregate between cells. The
 * QVariant conversions walk records and arrays recursively, field by field or element by element.
 */
#include "pasType.h"
#include "pasVariant.h"

namespace pas {

int Type::fieldIndex(const QString& key) const
{
    // A linear search over the lower-case field keys, so the caller must pass a lower-case key;
    // returns -1 when the key is absent.
    for (size_t k = 0; k < fields.size(); ++k)
        if (fields[k].key == key)
            return int(k);
    return -1;
}

bool sameType(const Type* a, const Type* b)
{
    // Also true when both are null.
    if (a == b)
        return true;
    if (!a || !b || a->kind != b->kind)
        return false;
    switch (a->kind) {
    case Kind::Integer:
    case Kind::Float:
    case Kind::Boolean:
    case Kind::Char:
    case Kind::String:
    case Kind::Void:
    case Kind::Nil:
    case Kind::Variant:
        return true;
    case Kind::StaticArray:
        // Bounds must match exactly: array[1..3] and array[0..2] of the same element differ.
        return a->lo == b->lo && a->hi == b->hi && sameType(a->elem, b->elem);
    case Kind::DynArray:
    case Kind::OpenArray:
    case Kind::Set:
        return sameType(a->elem, b->elem);
    default:
        // Records and enumerations match only when they are the same Type object, which the
        // pointer test above already handled.
        return false; // records and enumerations: by declaration
    }
}

void initValue(Value& v, const Type* t)
{
    v.i = 0;
    switch (t->kind) {
    case Kind::String:
        v.s = QString();
        v.a.reset();
        break;
    case Kind::Record: {
        auto agg = std::make_shared<Aggregate>();
        // Fields are initialised recursively, so a nested record gets its own aggregate.
        agg->items.resize(t->fields.size());
        for (size_t k = 0; k < t->fields.size(); ++k)
            initValue(agg->items[k], t->fields[k].type);
        v.a = std::move(agg);
        break;
    }
    case Kind::StaticArray: {
        auto agg = std::make_shared<Aggregate>();
        agg->items.resize(size_t(t->length()));
        // Only managed elements need initValue; the others keep the Values that resize produced.
        if (t->elem->isManaged())
            for (Value& e : agg->items)
                initValue(e, t->elem);
        v.a = std::move(agg);
        break;
    }
    case Kind::Set:
        // An empty set still gets an aggregate of its own.
        v.a = std::make_shared<Aggregate>();
        break;
    default:
        v.a.reset();
        v.s = QString();
        break;
    }
}

void clearValue(Value& v)
{
    v.s = QString();
    v.a.reset();
}

static AggPtr cloneAgg(const Aggregate& src, const Type* elemOrNull, const Type* rec)
{
    auto agg = std::make_shared<Aggregate>();
    agg->items.resize(src.items.size());
    for (int k = 0; k < 4; ++k)
        agg->bits[k] = src.bits[k];
    agg->tags = src.tags;
    for (size_t k = 0; k < src.items.size(); ++k) {
        // Record fields copy by their own types and arrays by their element type; with no type,
        // the Value is copied as it is.
        const Type* et = rec ? rec->fields[k].type : elemOrNull;
        if (et)
            copyValue(agg->items[k], src.items[k], et);
        else
            agg->items[k] = src.items[k];
    }
    return agg;
}

void copyValue(Value& dst, const Value& src, const Type* t)
{
    switch (t->kind) {
    case Kind::Record:
        // A fresh aggregate, so that a var reference into the old one stays valid.
        dst.a = src.a ? cloneAgg(*src.a, nullptr, t) : AggPtr();
        break;
    case Kind::StaticArray:
    case Kind::Set:
        dst.a = src.a ? cloneAgg(*src.a, t->elem, nullptr) : AggPtr();
        break;
    case Kind::String:
        dst.s = src.s;
        break;
    case Kind::DynArray:
    case Kind::OpenArray:
    case Kind::ConstArray:
        // Assigning a dynamic array shares its storage, so a write through either cell is seen
        // through both.
        dst.a = src.a;
        break;
    case Kind::Variant: // the type code is shared and never changed
        dst.i = src.i;
        dst.s = src.s;
        dst.a = src.a;
        break;
    default:
        dst.i = src.i;
        break;
    }
}

QString ordinalText(qint64 v, const Type* t)
{
    switch (t->kind) {
    case Kind::Boolean: return v ? QStringLiteral("True") : QStringLiteral("False");
    case Kind::Char: return QString(QChar(char16_t(v)));
    case Kind::Enum:
        // An ordinal outside the enumeration's names prints as a number.
        if (v >= 0 && v < t->enumNames.size())
            return t->enumNames[int(v)];
        return QString::number(v);
    default: return QString::number(v);
    }
}

QVariant toVariant(const Value& v, const Type* t)
{
    switch (t->kind) {
    case Kind::Integer:
    case Kind::Enum: return QVariant(qint64(v.i));
    case Kind::Boolean: return QVariant(v.i != 0);
    case Kind::Char: return QVariant(QString(QChar(char16_t(v.i))));
    case Kind::Float: return QVariant(v.f);
    case Kind::String: return QVariant(v.s);
    case Kind::Set: {
        // Only the first bits word becomes the mask, so set elements held in the other words are
        // not exported.
        qint64 mask = v.a ? qint64(v.a->bits[0]) : 0;
        return QVariant(mask);
    }
    case Kind::Variant: return var::toQVariant(v);
    case Kind::Record: {
        QVariantList l;
        if (v.a)
            for (size_t k = 0; k < t->fields.size(); ++k)
                l << toVariant(v.a->items[k], t->fields[k].type);
        return l;
    }
    case Kind::StaticArray:
    case Kind::DynArray:
    case Kind::OpenArray: {
        QVariantList l;
        if (v.a)
            for (const Value& e : v.a->items)
                l << toVariant(e, t->elem);
        return l;
    }
    default: return QVariant();
    }
}

void fromVariant(Value& v, const QVariant& q, const Type* t)
{
    switch (t->kind) {
    case Kind::Integer:
    case Kind::Enum: v.i = t->narrow(q.toLongLong()); break;
    case Kind::Boolean: v.i = q.toBool() ? 1 : 0; break;
    case Kind::Char: {
        const QString s = q.toString();
        v.i = s.isEmpty() ? 0 : s.at(0).unicode();
        break;
    }
    case Kind::Float: v.f = q.toDouble(); break;
    case Kind::String: v.s = q.toString(); break;
    case Kind::Set: {
        auto agg = std::make_shared<Aggregate>();
        agg->bits[0] = quint64(q.toLongLong());
        v.a = std::move(agg);
        break;
    }
    case Kind::Variant: var::fromQVariant(v, q); break;
    case Kind::Record: {
        // initValue runs first, so fields missing from the list keep their defaults; extra list
        // entries are ignored.
        initValue(v, t);
        const QVariantList l = q.toList();
        for (size_t k = 0; k < t->fields.size() && k < size_t(l.size()); ++k)
            fromVariant(v.a->items[k], l[int(k)], t->fields[k].type);
        break;
    }
    case Kind::StaticArray:
    case Kind::DynArray:
    case Kind::OpenArray: {
        const QVariantList l = q.toList();
        auto agg = std::make_shared<Aggregate>();
        // A static array keeps its declared length and pads missing entries with default values;
        // dynamic and open arrays take the list's length.
        const size_t n = t->kind == Kind::StaticArray ? size_t(t->length()) : size_t(l.size());
        agg->items.resize(n);
        for (size_t k = 0; k < n; ++k) {
            if (k < size_t(l.size()))
                fromVariant(agg->items[k], l[int(k)], t->elem);
            else
                initValue(agg->items[k], t->elem);
        }
        v.a = std::move(agg);
        break;
    }
    default: break;
    }
}

} // namespace pas
