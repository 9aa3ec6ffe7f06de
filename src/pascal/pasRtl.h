#pragma once
// The run-time library: routines every script sees, declared as Pascal headers.
#include "pasNode.h"

namespace pas {

struct NativeDecl {
    const char* decl;
    NativeFn fn;
};

// Routines with ordinary signatures, declared as Pascal text.
const std::vector<NativeDecl>& nativeDecls();

// Building blocks of the routines the compiler treats specially (generic arguments).
namespace rtl {
void lengthStr(Context&, Value* a, Value& r);
void lengthArr(Context&, Value* a, Value& r);
void highArr(Context&, Value* a, Value& r);
void setLengthStr(Context&, Value* a, Value& r);
void setLengthArr(Context&, Value* a, Value& r); // a[2].i carries the element Type*
void absInt(Context&, Value* a, Value& r);
void absFloat(Context&, Value* a, Value& r);
void randomInt(Context&, Value* a, Value& r);
void randomFloat(Context&, Value* a, Value& r);
void includeSet(Context&, Value* a, Value& r);
void excludeSet(Context&, Value* a, Value& r);
void copyArr(Context&, Value* a, Value& r);
} // namespace rtl


} // namespace pas
