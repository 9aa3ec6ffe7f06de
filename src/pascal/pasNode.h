#pragma once
// Compiled form of a script: typed expression and statement trees whose names are
// already resolved to frame slots, global slots and routines. Each node evaluates
// through the entry point of its static type (ordinals through evalInt, floats through
// evalFloat, strings through evalStr, the rest through evalValue), so no value is
// boxed or looked up while the script runs.
#include "pasContext.h"
#include "pasType.h"

#include <QVariant>
#include <functional>
#include <memory>

namespace pas {

struct Expr {
    Type* type;
    int line;
    int depth = 1; // height of the tree, bounded by the compiler

    Expr(Type* t, int l) : type(t), line(l) {}
    virtual ~Expr() = default;
    Expr(const Expr&) = delete;
    Expr& operator=(const Expr&) = delete;

    virtual qint64 evalInt(Context& ctx);
    virtual double evalFloat(Context& ctx);
    virtual QString evalStr(Context& ctx);
    // Any type; records and arrays come back sharing their aggregate (copy before storing).
    virtual void evalValue(Context& ctx, Value& out);
    // Address of the variable the expression names; keep (if given) receives the
    // aggregate holding it. Only for lvalues.
    virtual Value* ref(Context& ctx, AggPtr* keep);
    virtual bool isLValue() const { return false; }
    virtual bool isConst() const { return false; }
};
using ExprP = std::unique_ptr<Expr>;

// Exit and Goto leave loops; a Goto stops at the block holding its label.
enum class Flow { Normal, Break, Continue, Exit, Goto };

struct Stmt {
    int line;
    explicit Stmt(int l) : line(l) {}
    virtual ~Stmt() = default;
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    virtual Flow exec(Context& ctx) = 0;
};
using StmtP = std::unique_ptr<Stmt>;

struct Param {
    QString name;
    Type* type = nullptr;
    bool byRef = false; // var and out
    bool isConst = false;
};

// A routine written in the script.
struct Routine {
    QString name;
    std::vector<Param> params;
    Type* result = nullptr; // Void for procedures
    int resultSlot = -1;
    int frameSize = 0;
    std::vector<std::pair<int, Type*>> locals; // slots initialised on entry
    std::vector<int> managed;                  // slots released on return
    StmtP body;
    bool defined = false;
    int line = 0, col = 0;
};

// A routine of the program, called with its arguments as QVariants.
using HostMethod = std::function<QVariant(QVariantList& args)>;
struct HostRoutine {
    QString name;
    std::vector<Param> params;
    Type* result = nullptr;
    HostMethod fn;
};

// A run-time library routine working on cells directly.
using NativeFn = void (*)(Context& ctx, Value* args, Value& result);
struct NativeRoutine {
    const char* decl;
    NativeFn fn;
    QString name;
    std::vector<Param> params;
    Type* result = nullptr;
};

// Everything a compilation produced, owned in one place.
struct Program {
    std::vector<std::unique_ptr<Type>> types;
    std::vector<std::unique_ptr<Routine>> routines;
    std::vector<std::unique_ptr<HostRoutine>> hosts;
    std::vector<std::unique_ptr<Routine>> signatures; // of procedural types
    std::vector<std::pair<int, Type*>> globals; // slot types, for initialisation
    int globalCount = 0;
    StmtP main;
};

[[noreturn]] void internalError(int line);

} // namespace pas
