// Differential fuzzing against Free Pascal: random small programs from a grammar
// (integers, strings, loops, case, functions) run by our engine and by
// `fpc -Mdelphiunicode`; a program whose output differs is saved and reported.
//
//   diff_pascal [-minutes=M] [-seed=S] [-out=DIR]
//   diff_pascal FILE.pas     (runs one saved program through both and shows the outputs)
//
// Runs for M minutes (default 10), prints a line per difference and a summary, and
// exits 1 when any program differed. Needs fpc (scripts/setup installs it).
#include "pascal/pasEngine.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cstdio>
#include <random>

namespace {

// One fixed-seed mt19937 drives all choices, so a given seed always yields the same sequence of
// programs. Every recursive builder takes a depth that shrinks on each nesting level and forces a
// leaf at zero, which bounds program size.
class Generator {
public:
    explicit Generator(unsigned seed) : m_rng(seed) {}

    // The program declares fixed globals and two functions, runs 3 to 8 random statements of depth
    // 3, then prints every global. This way the final state is compared even when no statement
    // printed anything.
    QString program()
    {
        m_loopVars = 0;
        QString p = QStringLiteral("program fuzz;\n{$IFDEF FPC}{$codepage utf8}{$ENDIF}\n"
                                   "uses {$IFDEF FPC}cwstring,{$ENDIF} SysUtils;\n"
                                   "var i0, i1, i2: Int64; n0, n1: Integer; s0, s1: string; k0, k1, k2, k3: Integer;\n");
        // While the bodies of F and G are built, m_inFunction limits variables to parameters and
        // suppresses calls to F and G, so neither function can call itself or the other.
        m_inFunction = true;
        p += "function F(a: Int64): Int64;\nbegin\n  Result := " + intExpr(2, true) + ";\nend;\n";
        m_inG = true;
        // G cuts its result to 12 characters, so repeated calls to G cannot make strings grow
        // without limit.
        p += "function G(const t: string; a: Int64): string;\nbegin\n  Result := Copy(t + " + strExpr(1, true)
            + ", 1, 12);\nend;\n";
        m_inFunction = m_inG = false;
        // Both implementations start from identical values; s1 holds a non-ASCII character so
        // UTF-8 handling is exercised from the start.
        p += "begin\n  i0 := 0; i1 := 1; i2 := 2; n0 := 3; n1 := -4; s0 := 'ab'; s1 := 'é';\n";
        const int n = pick(3, 8);
        for (int k = 0; k < n; ++k)
            p += "  " + statement(3) + ";\n";
        p += "  writeln(i0, ' ', i1, ' ', i2, ' ', n0, ' ', n1, ' ', s0, ' ', s1);\nend.\n";
        return p;
    }

private:
    // Both bounds are inclusive, so chance(30) is true for 30 of the 100 equally likely values.
    int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(m_rng); }
    bool chance(int percent) { return pick(1, 100) <= percent; }

    // The Integer variables are read as Int64: an Integer expression wraps at 32 bits in
    // the dialect, while Free Pascal computes it in 64 bits on 64-bit systems.
    QString intVar()
    {
        if (m_inFunction)
            return QStringLiteral("a");
        // Draws 0 to 2 give i0 to i2. Draws 3 and 4 give the widened Integer variables, for
        // example 4 gives "Int64(n1)".
        const int k = pick(0, 4);
        return k < 3 ? QStringLiteral("i%1").arg(k) : QStringLiteral("Int64(n%1)").arg(k - 3);
    }
    QString intTarget() { return m_inFunction ? QStringLiteral("a") : QStringList{"i0", "i1", "i2", "n0", "n1"}[pick(0, 4)]; }
    // Inside F only its parameter a is seen; inside G also t.
    QString strVar() { return m_inFunction ? (m_inG ? QStringLiteral("t") : QStringLiteral("'q'")) : QStringList{"s0", "s1"}[pick(0, 1)]; }

    // At depth 0, or with a 30 % chance, a leaf is produced: a literal from -20 to 100, or a
    // variable. The divisors of div and mod are literals from 1 to 9, so division by zero is never
    // generated.
    QString intExpr(int depth, bool inFunction = false)
    {
        Q_UNUSED(inFunction);
        if (depth <= 0 || chance(30))
            return chance(50) ? QString::number(pick(-20, 100)) : intVar();
        switch (pick(0, 8)) {
        case 0: return "(" + intExpr(depth - 1) + " + " + intExpr(depth - 1) + ")";
        case 1: return "(" + intExpr(depth - 1) + " - " + intExpr(depth - 1) + ")";
        case 2: return "(" + intExpr(depth - 1) + " * " + QString::number(pick(-9, 9)) + ")";
        case 3: return "(" + intExpr(depth - 1) + " div " + QString::number(pick(1, 9)) + ")";
        case 4: return "(" + intExpr(depth - 1) + " mod " + QString::number(pick(1, 9)) + ")";
        case 5: return "Length(" + strExpr(depth - 1) + ")";
        // Inside a function body a variable stands in for the call to F.
        case 6: return m_inFunction ? intVar() : "F(" + intExpr(depth - 1) + ")";
        case 7: return "Abs(" + intExpr(depth - 1) + ")";
        // Ord of a Boolean gives 0 or 1, which brings comparisons into integer arithmetic.
        default: return "Ord(" + boolExpr(depth - 1) + ")";
        }
    }

    QString strExpr(int depth, bool inFunction = false)
    {
        Q_UNUSED(inFunction);
        static const QStringList literals = {"''", "'x'", "'ab'", "'çà'", "'Zz9'"};
        if (depth <= 0 || chance(30))
            return chance(50) ? literals[pick(0, int(literals.size()) - 1)] : strVar();
        switch (pick(0, 4)) {
        case 0: return "(" + strExpr(depth - 1) + " + " + strExpr(depth - 1) + ")";
        case 1: return "IntToStr(" + intExpr(depth - 1) + ")";
        // Index 1 up: Free Pascal folds Copy('x', 0, 1) of a one-character literal to ''.
        case 2: return "Copy(" + strExpr(depth - 1) + ", " + QString::number(pick(1, 4)) + ", " + QString::number(pick(0, 5)) + ")";
        // LowerCase of ASCII only: ours maps every letter, Free Pascal's only ASCII ones.
        case 3: return "LowerCase(" + (chance(50) ? QStringLiteral("'AbZ'") : QStringLiteral("IntToStr(") + intExpr(depth - 1) + ")") + ")";
        // Inside a function body a variable stands in for the call to G.
        default: return m_inFunction ? strVar() : "G(" + strExpr(depth - 1) + ", " + intExpr(depth - 1) + ")";
        }
    }

    // Every comparison is parenthesized because in Pascal "and" and "or" bind more tightly than
    // the relational operators. Without the parentheses, "a < b and c > d" would parse
    // differently.
    QString boolExpr(int depth)
    {
        static const QStringList ops = {"=", "<>", "<", ">", "<=", ">="};
        if (chance(25))
            return "(" + strExpr(depth) + " " + ops[pick(0, 5)] + " " + strExpr(depth) + ")";
        QString c = "(" + intExpr(depth) + " " + ops[pick(0, 5)] + " " + intExpr(depth) + ")";
        if (depth > 0 && chance(25))
            c = "(" + c + (chance(50) ? " and " : " or ") + boolExpr(depth - 1) + ")";
        return c;
    }

    QString statement(int depth)
    {
        // At depth 0 only the three simple statement kinds can be drawn, which ends the recursion.
        const int kind = depth <= 0 ? pick(0, 2) : pick(0, 6);
        switch (kind) {
        case 0: return intTarget() + " := " + intExpr(3);
        // The Copy to 20 characters bounds string growth even when this assignment sits inside
        // nested loops.
        case 1: return strVar() + " := Copy(" + strExpr(2) + ", 1, 20)";
        case 2: return chance(50) ? "writeln(" + intExpr(2) + ")" : "writeln(" + strExpr(2) + ", ':', " + intExpr(1) + ")";
        case 3: return "if " + boolExpr(1) + " then " + statement(depth - 1) + " else " + statement(depth - 1);
        // The loop variables k0 to k3 behave as a stack. Nested loops always get distinct control
        // variables, and at four levels a simple statement is produced instead.
        case 4: {
            if (m_loopVars >= 4)
                return statement(0);
            const QString v = "k" + QString::number(m_loopVars++);
            // The bounds range from -2 to 2 and from -2 to 5, so a loop runs at most 8 times (from
            // -2 to 5); a downto loop or a reversed range may run zero times.
            const QString s = "for " + v + " := " + QString::number(pick(-2, 2)) + (chance(30) ? " downto " : " to ")
                + QString::number(pick(-2, 5)) + " do " + statement(depth - 1);
            // The counter is released after the body is built, so sibling loops reuse the same
            // name.
            --m_loopVars;
            return s;
        }
        // Pascal's mod takes the sign of the dividend, so the selector lies between -3 and 3. The
        // values 3 and -1 to -3 go to the else branch.
        case 5:
            return "case " + intExpr(2) + " mod 4 of 0: " + statement(depth - 1) + "; 1, 2: " + statement(depth - 1)
                + "; else " + statement(depth - 1) + "; end";
        default: {
            QString b = "begin ";
            const int n = pick(1, 3);
            for (int k = 0; k < n; ++k)
                b += statement(depth - 1) + "; ";
            return b + "end";
        }
        }
    }

    std::mt19937 m_rng;
    // Number of for loops enclosing the statement being built.
    int m_loopVars = 0;
    // Set only while F's or G's body is generated; m_inG additionally makes the parameter t
    // available.
    bool m_inFunction = false;
    bool m_inG = false;
};

// Each writeln call is captured as one output line. A compile failure collects all messages into
// problem and returns an empty list. A runtime failure sets problem but keeps the lines printed
// before it.
QStringList runEngine(const QString& text, QString& problem)
{
    QStringList out;
    pas::Engine e;
    e.setScript(text);
    e.setRegisterHandler([&](pas::Engine& en) {
        en.addFunction(QStringLiteral("procedure writeln(s: string);"), [&](QVariantList& a) {
            out << a.value(0).toString();
            return QVariant();
        });
    });
    if (!e.compile()) {
        for (const auto& m : e.messages())
            problem += m.toString() + '\n';
        return out;
    }
    if (!e.execute())
        problem = e.lastError();
    return out;
}

// The source is written to p.pas in the shared folder, and -FE places the executable there as "p".
// A nonzero compiler exit returns an empty list, with the merged compiler output in problem.
QStringList runFpc(const QString& fpc, const QString& folder, const QString& text, QString& problem)
{
    QFile f(folder + "/p.pas");
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
    f.close();
    QProcess c;
    c.setProcessChannelMode(QProcess::MergedChannels);
    c.start(fpc, {"-Mdelphiunicode", "-O1", "-v0", "-FE" + folder, folder + "/p.pas"});
    c.waitForFinished(60000);
    if (c.exitCode() != 0) {
        problem = "fpc: " + QString::fromUtf8(c.readAll());
        return {};
    }
    QProcess run;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // The program runs under a UTF-8 C locale so that non-ASCII string output is encoded as UTF-8,
    // which fromUtf8 then reads back.
    env.insert("LC_ALL", "C.UTF-8");
    run.setProcessEnvironment(env);
    run.start(folder + "/p", {});
    run.waitForFinished(20000);
    QString t = QString::fromUtf8(run.readAllStandardOutput());
    // The final newline is removed before splitting, so "a\nb\n" gives ["a","b"]. Empty output
    // gives an empty list, matching runEngine when nothing was printed.
    if (t.endsWith('\n'))
        t.chop(1);
    return t.isEmpty() ? QStringList() : t.split('\n');
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    double minutes = 10;
    // A random seed is used unless one is given. The seed is printed at start-up, so a session can
    // be repeated with -seed.
    unsigned seed = std::random_device{}();
    QString outDir = QDir::current().filePath("diff_pascal_found");
    QString single;
    // Any argument that is not a known flag is taken as the single file to replay; the last such
    // argument wins.
    for (const QString& a : app.arguments().mid(1)) {
        if (a.startsWith("-minutes="))
            minutes = a.mid(9).toDouble();
        else if (a.startsWith("-seed="))
            seed = a.mid(6).toUInt();
        else if (a.startsWith("-out="))
            outDir = a.mid(5);
        else
            single = a;
    }
    // Exit code 2 marks a setup problem, distinct from 1 for differences found.
    const QString fpc = QStandardPaths::findExecutable("fpc");
    if (fpc.isEmpty()) {
        std::fprintf(stderr, "diff_pascal: fpc not found (scripts/setup installs it)\n");
        return 2;
    }
    QLocale::setDefault(QLocale::c());
    // One temporary folder serves every compile and is removed when the program exits.
    QTemporaryDir work;
    if (!single.isEmpty()) {
        QFile f(single);
        if (!f.open(QIODevice::ReadOnly)) {
            std::fprintf(stderr, "diff_pascal: cannot read %s\n", qPrintable(single));
            return 2;
        }
        const QString text = QString::fromUtf8(f.readAll());
        QString ourProblem, fpcProblem;
        const QStringList ours = runEngine(text, ourProblem);
        const QStringList theirs = runFpc(fpc, work.path(), text, fpcProblem);
        std::printf("ours:\n%s%s\nfpc:\n%s%s\n", qPrintable(ours.join('\n')), qPrintable(ourProblem),
                    qPrintable(theirs.join('\n')), qPrintable(fpcProblem));
        // The exit code is 0 only when the line lists are equal and neither side reported a
        // problem.
        return ours == theirs && ourProblem.isEmpty() && fpcProblem.isEmpty() ? 0 : 1;
    }
    Generator gen(seed);
    QElapsedTimer clock;
    clock.start();
    int programs = 0, differences = 0;
    std::printf("diff_pascal: seed %u, %.1f minutes\n", seed, minutes);
    // The budget is checked before each program; the default of 10 minutes is 600000 ms. A program
    // already started finishes past the limit.
    while (clock.elapsed() < qint64(minutes * 60000)) {
        const QString text = gen.program();
        ++programs;
        QString ourProblem, fpcProblem;
        const QStringList ours = runEngine(text, ourProblem);
        const QStringList theirs = runFpc(fpc, work.path(), text, fpcProblem);
        // A program that fpc cannot compile is reported but not counted as a difference.
        if (!fpcProblem.isEmpty()) {
            std::printf("program %d: fpc refused it (generator fault):\n%s\n", programs, qPrintable(fpcProblem));
            continue;
        }
        if (ours == theirs && ourProblem.isEmpty())
            continue;
        ++differences;
        QDir().mkpath(outDir);
        // The name combines seed and program number, for example seed 7 and program 12 give
        // diff_7_12.pas, which can be replayed with the single-file mode.
        const QString path = QDir(outDir).filePath(QStringLiteral("diff_%1_%2.pas").arg(seed).arg(programs));
        QFile f(path);
        f.open(QIODevice::WriteOnly);
        f.write(text.toUtf8());
        std::printf("program %d differs (%s)%s%s\n  ours:  %s\n  fpc:   %s\n", programs, qPrintable(path),
                    ourProblem.isEmpty() ? "" : ": ", qPrintable(ourProblem), qPrintable(ours.join(" | ")),
                    qPrintable(theirs.join(" | ")));
    }
    std::printf("diff_pascal: %d programs, %d differences\n", programs, differences);
    return differences ? 1 : 0;
}
