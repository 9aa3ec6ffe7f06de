#pragma once
// Run-time storage cell of the script engine. The compiler knows every static type, so
// a cell carries no tag: ordinals (integers, booleans, chars, enumerations) live in i,
// floats in f, strings in s, records, arrays and sets in a; var parameters hold ref and
// keep the aggregate they point into alive through a.
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

namespace pas {

struct Aggregate;
using AggPtr = std::shared_ptr<Aggregate>;

struct Value {
    union {
        qint64 i;
        double f;
        Value* ref;
    };
    QString s;
    AggPtr a;

    Value() : i(0) {}
    Value(const Value& o) : i(o.i), s(o.s), a(o.a) {}
    Value& operator=(const Value& o)
    {
        i = o.i;
        s = o.s;
        a = o.a;
        return *this;
    }
};

// Records (fields in declaration order), static and dynamic arrays (elements), sets
// (bits) and open arrays of const (elements with their kind in tags).
struct Aggregate {
    std::vector<Value> items;
    quint64 bits[4] = {0, 0, 0, 0};
    std::vector<quint8> tags;
};

} // namespace pas
