#pragma once
// Compiles and runs a script with a writeln(s) host routine collecting its output.
#include "pascal/pasEngine.h"

#include <QStringList>

struct PascalRun {
    bool compiled = false;
    bool ran = false;
    QStringList messages; // compiler messages as texts
    QString error;        // run-time error
    QStringList out;      // writeln lines
    QString text() const { return out.join(QLatin1Char('\n')); }
};

inline PascalRun runPascal(const QString& script, const QStringList& defines = {},
                           const std::function<void(pas::Engine&)>& extra = {})
{
    PascalRun r;
    pas::Engine e;
    e.setScript(script);
    e.setDefines(defines);
    e.setRegisterHandler([&](pas::Engine& en) {
        en.addFunction(QStringLiteral("procedure writeln(s: string);"), [&](QVariantList& a) {
            r.out << a.value(0).toString();
            return QVariant();
        });
        if (extra)
            extra(en);
    });
    r.compiled = e.compile();
    for (const auto& m : e.messages())
        r.messages << m.toString();
    if (r.compiled) {
        r.ran = e.execute();
        r.error = e.lastError();
    }
    return r;
}
