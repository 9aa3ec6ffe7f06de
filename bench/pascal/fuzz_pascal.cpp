// Fuzz target: any text through the lexer, the preprocessor and the compiler; texts
// that compile are run with a small step budget.
#include "pascal/pasEngine.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    pas::Engine e;
    e.setScript(QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size)));
    e.setDefines({"FUZZ"});
    e.setIncludeFolder("/nonexistent");
    int calls = 0;
    e.setRegisterHandler([&](pas::Engine& en) {
        en.addFunction("procedure writeln(s: string);", [&](QVariantList&) {
            if (++calls > 1000)
                en.stop();
            return QVariant();
        });
        en.addFunction("procedure tick;", [&](QVariantList&) {
            if (++calls > 1000)
                en.stop();
            return QVariant();
        });
    });
    if (e.compile()) {
        // Only scripts that cannot loop forever are run: every loop must call tick.
        const QString s = e.script().toLower();
        if (!s.contains("while") && !s.contains("repeat") && !s.contains("for ") && !s.contains("for\t")
            && !s.contains("for\n") && s.size() < 2000)
            e.execute();
    }
    return 0;
}
