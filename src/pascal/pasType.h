#pragma once
// Static types of the script language.
#include "pasValue.h"

#include <QStringList>
#include <QVariant>

namespace pas {

enum class Kind : quint8 {
    Void,
    Integer,
    Float,
    Boolean,
    Char,
    String,
    Enum,
    Set,
    Record,
    StaticArray,
    DynArray,
    OpenArray,   // parameter only: array of T
    ConstArray,  // parameter only: array of const
    Nil,
    Proc,        // procedural type: the cell's i holds the Routine* (0 for nil)
    Variant,     // the value with its type code (pasVariant.h)
};

struct Type;
struct Routine;

struct Field {
    QString key;   // lower-case name
    QString name;  // as declared
    Type* type = nullptr;
};

struct Type {
    Kind kind = Kind::Void;
    QString name;          // as declared, or a description for anonymous types
    qint64 lo = 0, hi = 0; // ordinal range; index range of a static array
    int bits = 64;         // integers: stored width (8, 16, 32, 64)
    bool isSigned = true;
    Type* elem = nullptr;  // array element, set base
    std::vector<Field> fields;
    QStringList enumNames;
    qint64 cells = 1;      // cells a value of this type occupies (records, static arrays)
    const Routine* signature = nullptr; // procedural types: parameters and result
    int varType = 0;       // floats: the variant type code they take (Single, Currency, TDateTime)

    bool isOrdinal() const
    {
        return kind == Kind::Integer || kind == Kind::Boolean || kind == Kind::Char || kind == Kind::Enum;
    }
    bool isNumeric() const { return kind == Kind::Integer || kind == Kind::Float; }
    bool isStringLike() const { return kind == Kind::String || kind == Kind::Char; }
    // Cells of these kinds own heap data and are cleared when a frame ends.
    bool isManaged() const
    {
        return kind == Kind::String || kind == Kind::Record || kind == Kind::StaticArray
            || kind == Kind::DynArray || kind == Kind::Set || kind == Kind::OpenArray
            || kind == Kind::ConstArray || kind == Kind::Variant;
    }
    qint64 length() const { return hi - lo + 1; }
    int fieldIndex(const QString& key) const;
    // Brings an integer into the range of its stored width (wrap-around, as the
    // platform's compilers do without range checks).
    qint64 narrow(qint64 v) const
    {
        switch (bits) {
        case 8: return isSigned ? qint64(qint8(v)) : qint64(quint8(v));
        case 16: return isSigned ? qint64(qint16(v)) : qint64(quint16(v));
        case 32: return isSigned ? qint64(qint32(v)) : qint64(quint32(v));
        default: return v;
        }
    }
};

// Largest number of elements of a static array or a set base; bigger ones are refused
// at compile time so that a declaration cannot exhaust memory.
constexpr qint64 kMaxStaticElements = 1 << 20;
constexpr qint64 kMaxSetElements = 256;
// Longest string and dynamic array a script may build.
constexpr qint64 kMaxStringLength = qint64(1) << 26;
constexpr qint64 kMaxArrayLength = qint64(1) << 22;

bool sameType(const Type* a, const Type* b);
void initValue(Value& v, const Type* t);
void copyValue(Value& dst, const Value& src, const Type* t);
void clearValue(Value& v);
QVariant toVariant(const Value& v, const Type* t);
void fromVariant(Value& v, const QVariant& q, const Type* t);
QString ordinalText(qint64 v, const Type* t);

} // namespace pas
