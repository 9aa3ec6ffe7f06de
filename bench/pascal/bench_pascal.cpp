// The engine against Lua 5.4 on the same loops. Prints each workload's time in both
// and the ratio (engine / Lua); the aim is at most 2.
#include "pascal/pasEngine.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <ctime>

namespace {

// Each pair computes the same value: the Pascal side passes it to result and the Lua side prints
// it. The two can then be compared as text.
struct Workload {
    const char* name;
    const char* pascal;
    const char* lua;
};

// Each workload prints exactly one number, which is what runLua's two-part split relies on.
const Workload kWorkloads[] = {
    {"integer loop",
     "var i, s: Int64; begin s := 0; for i := 1 to 20000000 do s := s + (i mod 7) * 3; result(s); end.",
     "local s = 0 for i = 1, 20000000 do s = s + (i % 7) * 3 end io.write(s)"},
    {"while loop",
     "var i, s: Int64; begin i := 0; s := 0; while i < 10000000 do begin if i and 1 = 0 then s := s + i else s := s - 1; "
     "i := i + 1; end; result(s); end.",
     "local i, s = 0, 0 while i < 10000000 do if i & 1 == 0 then s = s + i else s = s - 1 end i = i + 1 end io.write(s)"},
    {"string building",
     "var i, total: Int64; s: string; begin total := 0; for i := 1 to 1000000 do begin "
     "s := 'item' + IntToStr(i) + ':' + IntToStr(i * 2); total := total + Length(s); end; result(total); end.",
     "local total = 0 for i = 1, 1000000 do local s = 'item' .. i .. ':' .. (i * 2) total = total + #s end io.write(total)"},
    {"string append",
     "var i: Int64; s: string; begin for i := 1 to 2000000 do s := s + Chr(65 + i mod 26); result(Length(s)); end.",
     "local t = {} for i = 1, 2000000 do t[#t + 1] = string.char(65 + i % 26) end io.write(#table.concat(t))"},
    {"calls",
     "function Fib(n: Integer): Integer; begin if n < 2 then Result := n else Result := Fib(n - 1) + Fib(n - 2); end;\n"
     "begin result(Fib(27)); end.",
     "local function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end io.write(fib(27))"},
};

// Compiles once, then times the run; returns seconds and the script's result.
double runPascal(const char* script, QString* result)
{
    // A fresh engine is made per call. The host procedure result stores its Int64 argument as text
    // into *result for the later comparison.
    pas::Engine e;
    e.setScript(QString::fromLatin1(script));
    e.setRegisterHandler([result](pas::Engine& en) {
        en.addFunction("procedure result(v: Int64);", [result](QVariantList& a) {
            *result = a[0].toString();
            return QVariant();
        });
    });
    // A failed compile returns -1 instead of a time.
    if (!e.compile()) {
        std::fprintf(stderr, "compile failed: %s\n", qPrintable(e.messages().value(0).toString()));
        return -1;
    }
    // Processor time, like Lua's os.clock, so that a busy machine skews neither side.
    const std::clock_t t0 = std::clock();
    // A failed run is reported, but the CPU time up to the failure is still returned.
    if (!e.execute())
        std::fprintf(stderr, "run failed: %s\n", qPrintable(e.lastError()));
    // std::clock counts processor time of this whole process, and compilation is excluded because
    // t0 is taken after it.
    return double(std::clock() - t0) / CLOCKS_PER_SEC;
}

// Lua times itself, so process start-up is not counted.
double runLua(const QString& lua, const char* script, QString* result)
{
    // The script is wrapped between two os.clock calls, and a space plus the elapsed time is
    // appended. Standard output is therefore "<result> <seconds>".
    QProcess p;
    const QString code = QStringLiteral("local t0 = os.clock() %1 io.write(' ', os.clock() - t0)").arg(QString::fromLatin1(script));
    p.start(lua, {"-e", code});
    if (!p.waitForFinished(600000))
        return -1;
    // Exactly two space-separated parts are required. No output, or output containing extra
    // spaces, yields -1.
    const QStringList parts = QString::fromUtf8(p.readAllStandardOutput()).split(' ');
    if (parts.size() != 2)
        return -1;
    *result = parts[0];
    return parts[1].toDouble();
}

// With manual time, the library records only what runPascal measured, so engine construction and
// compilation are left out of each iteration.
void BM_Pascal(benchmark::State& state, const char* script)
{
    QString r;
    for (auto _ : state)
        state.SetIterationTime(runPascal(script, &r));
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    // One benchmark is registered per workload, named "Pascal/" plus the workload name. Each runs
    // exactly 3 iterations and is reported in milliseconds.
    for (const Workload& w : kWorkloads)
        benchmark::RegisterBenchmark((std::string("Pascal/") + w.name).c_str(), BM_Pascal, w.pascal)
            ->UseManualTime()
            ->Iterations(3)
            ->Unit(benchmark::kMillisecond);
    // Initialize consumes the library's own command-line flags before the benchmarks run.
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();

    // The Lua comparison runs after the library's report; without Lua the program still exits 0.
    const QString lua = QStandardPaths::findExecutable("lua5.4");
    if (lua.isEmpty()) {
        std::printf("lua5.4 not found: no ratio\n");
        return 0;
    }
    std::printf("\n%-16s %10s %10s %7s\n", "workload", "engine ms", "lua ms", "ratio");
    for (const Workload& w : kWorkloads) {
        // The best of three runs is kept per side. The starting value 1e9 ensures the first real
        // sample replaces it.
        double bestP = 1e9, bestL = 1e9;
        QString rp, rl;
        for (int k = 0; k < 3; ++k) {
            bestP = std::min(bestP, runPascal(w.pascal, &rp));
            bestL = std::min(bestL, runLua(lua, w.lua, &rl));
        }
        // The result check compares the outputs of the last Pascal run and the last Lua run as
        // strings. A ratio above 2 is printed but not flagged.
        std::printf("%-16s %10.1f %10.1f %7.2f%s\n", w.name, bestP * 1000, bestL * 1000, bestP / bestL,
                    rp == rl ? "" : "  (results differ!)");
    }
    benchmark::Shutdown();
    return 0;
}
