// Standalone driver for compilers without libFuzzer: runs the given files, then
// random mutations (byte flips, splices, token insertions) of them for N rounds.
#include <QByteArray>
#include <QFile>
#include <QList>
#include <cstdio>
#include <cstdlib>
#include <random>

// Each input, original or mutated, is passed to this entry point of the fuzz target.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    // fuzz_pascal [-rounds=N] [-seed=S] FILES...
    long rounds = 20000;
    // A fixed default seed makes runs without -seed repeat exactly.
    unsigned seed = 1;
    QList<QByteArray> corpus;
    // An argument that is not a flag is read as a corpus file; files that cannot be opened are
    // skipped without a message.
    for (int k = 1; k < argc; ++k) {
        const QByteArray a(argv[k]);
        if (a.startsWith("-rounds="))
            rounds = a.mid(8).toLong();
        else if (a.startsWith("-seed="))
            seed = unsigned(a.mid(6).toUInt());
        else {
            QFile f(QString::fromLocal8Bit(a));
            if (f.open(QIODevice::ReadOnly))
                corpus << f.readAll();
        }
    }
    // Without any readable file, a one-line program serves as the only corpus entry.
    if (corpus.isEmpty())
        corpus << QByteArray("begin writeln('x'); end.");
    static const char* const pieces[] = {"begin", "end", ";", "(", ")", "[", "]", "'", "{", "}", "(*", "*)", "{$IFDEF FUZZ}",
                                         "{$ENDIF}", "{$ELSE}", "{$I x}", ":=", "..", "record", "array", "of", "case",
                                         "try", "except", "finally", "raise", "with", "div 0", "#", "$", "1e999",
                                         "99999999999999999999", "procedure P;", "function F: Integer;", "var", "const",
                                         "type", "set of", "^", "@", "nil", "not", "-", "exit", "break", "Result"};
    std::mt19937 rng(seed);
    // Every corpus file is first run unchanged.
    for (const QByteArray& c : corpus)
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(c.constData()), size_t(c.size()));
    for (long r = 0; r < rounds; ++r) {
        // Mutants are never added back to the corpus, so every round starts from an original
        // input.
        QByteArray s = corpus[int(rng() % corpus.size())];
        const int edits = 1 + int(rng() % 8);
        for (int e = 0; e < edits; ++e) {
            // The position lies in [0, size), or is 0 for an empty input, so inserts and removals
            // stay within bounds.
            const int pos = s.isEmpty() ? 0 : int(rng() % s.size());
            switch (rng() % 5) {
            case 0:
                if (!s.isEmpty())
                    s[pos] = char(rng() % 256);
                break;
            case 1:
                // Removes 0 to 15 bytes; QByteArray::remove truncates at pos when the range runs
                // past the end.
                s.remove(pos, int(rng() % 16));
                break;
            case 2:
                s.insert(pos, pieces[rng() % (sizeof(pieces) / sizeof(*pieces))]);
                break;
            // Splices up to 63 bytes from a random corpus entry; mid clamps a range that runs past
            // the end of that entry.
            case 3: {
                const QByteArray& o = corpus[int(rng() % corpus.size())];
                const int from = o.isEmpty() ? 0 : int(rng() % o.size());
                s.insert(pos, o.mid(from, int(rng() % 64)));
                break;
            }
            default:
                // Inserts a run of 0 to 299 copies of one opening bracket, stressing deep nesting.
                s.insert(pos, QByteArray(int(rng() % 300), "([{"[rng() % 3]));
                break;
            }
        }
        LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(s.constData()), size_t(s.size()));
        // Progress goes to stderr every 5000 rounds, starting with round 0.
        if (r % 5000 == 0)
            std::fprintf(stderr, "round %ld\n", r);
    }
    std::fprintf(stderr, "done: %ld rounds\n", rounds);
    return 0;
}
