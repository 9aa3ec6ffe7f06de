#pragma once
// The state of one script run: value stack, frames, globals, limits, the exception
// being handled.
#include "pasError.h"
#include "pasValue.h"

#include <QStringList>
#include <atomic>
#include <random>
#include <vector>

namespace pas {

struct Context {
    Value* globals = nullptr;
    Value* stackBase = nullptr;
    Value* stackEnd = nullptr;
    Value* sp = nullptr; // first free cell
    Value* fp = nullptr; // frame of the running routine
    int depth = 0;
    int maxDepth = 1000;
    const std::atomic<bool>* stop = nullptr;
    std::vector<ScriptError> exceptions; // errors whose except handlers are running, innermost last
    const char* stackTop = nullptr;       // native stack at the start of the run
    size_t stackBudget = 3u << 20;        // native stack the script may use
    std::mt19937_64 rng{0x5eed};
    int gotoLabel = 0; // target of the Goto flow under way

    [[noreturn]] void interrupted(int line) const
    {
        throw ScriptError{QStringLiteral("Script stopped"), line, true};
    }
    void poll(int line) const
    {
        if (stop && stop->load(std::memory_order_relaxed))
            interrupted(line);
    }
};

} // namespace pas
