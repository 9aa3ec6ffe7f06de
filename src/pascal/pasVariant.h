#pragma once
// Variants: a cell that carries its own type code (the documented var... values) next to
// its value. The code lives in a shared, never-changed aggregate (one per code), the
// number in i or f and the text in s; a cell without aggregate is Unassigned.
#include "pasType.h"

namespace pas {

enum VarType : int {
    varEmpty = 0x0000,
    varNull = 0x0001,
    varSmallint = 0x0002,
    varInteger = 0x0003,
    varSingle = 0x0004,
    varDouble = 0x0005,
    varCurrency = 0x0006,
    varDate = 0x0007,
    varOleStr = 0x0008,
    varDispatch = 0x0009,
    varError = 0x000A,
    varBoolean = 0x000B,
    varVariant = 0x000C,
    varUnknown = 0x000D,
    varShortInt = 0x0010,
    varByte = 0x0011,
    varWord = 0x0012,
    varLongWord = 0x0013,
    varInt64 = 0x0014,
    varUInt64 = 0x0015,
    varStrArg = 0x0048,
    varString = 0x0100,
    varAny = 0x0101,
    varUString = 0x0102,
    varTypeMask = 0x0FFF,
    varArray = 0x2000,
    varByRef = 0x4000,
};

// The constants scripts see, name and value.
struct VarTypeName {
    const char* name;
    int code;
};
const std::vector<VarTypeName>& varTypeConstants();

// Operators a variant expression applies.
enum class VarOp { Add, Sub, Mul, Slash, Div, Mod, And, Or, Xor, Shl, Shr, Eq, Ne, Lt, Gt, Le, Ge, Neg, Not };

namespace var {

int typeOf(const Value& v);
// An integer constant becomes a variant of the smallest type that holds it, as the
// platform's compilers type constants (7 is a ShortInt, 200 a Byte).
int constantType(qint64 v);
void set(Value& out, int vt); // the code only; the value fields are left as they are
void setNull(Value& out);
void clear(Value& out); // Unassigned
// The variant holding a value of static type t (an ordinal, float, string or variant).
void fromTyped(Value& out, const Value& v, const Type* t);
// Conversions out of a variant; a value that does not convert raises a run-time error
// naming both types.
qint64 toInt(const Value& v, const Type* target);
double toFloat(const Value& v);
QString toStr(const Value& v);
bool toBool(const Value& v);
// VarToStr: as toStr, but Null gives an empty text.
QString text(const Value& v);
void binary(VarOp op, const Value& a, const Value& b, Value& out);
bool compare(VarOp op, const Value& a, const Value& b);
void unary(VarOp op, const Value& a, Value& out);
QVariant toQVariant(const Value& v);
void fromQVariant(Value& out, const QVariant& q);

} // namespace var

} // namespace pas
