#pragma once
// The compiler: parses tokens and builds the resolved, typed trees of a Program in one
// pass. The first error ends the compilation (CompileError).
#include "pasLexer.h"
#include "pasNode.h"

#include <QHash>

namespace pas {

struct Symbol;
class Parser;

class Compiler {
public:
    explicit Compiler(Program& program);
    ~Compiler();
    Compiler(const Compiler&) = delete;
    Compiler& operator=(const Compiler&) = delete;

    // Registrations, made before compile(). Each returns false and changes nothing when
    // the text does not parse or the name is taken.
    bool addHostRoutine(const QString& declaration, HostMethod fn, QString* error = nullptr);
    bool addConstant(const QString& name, const QString& typeName, const QVariant& value, QString* error = nullptr);
    bool addType(const QString& name, const QString& pascalText, QString* error = nullptr);

    // Compiles the script. Hints go to messages(); the first error is thrown.
    void compile(const std::vector<Token>& tokens, const QStringList& files);
    const QList<CompileMessage>& messages() const;

    // Nesting of statements, expressions and types the parser accepts.
    static constexpr int kMaxNesting = 200;
    // Height of an expression tree (long operator chains).
    static constexpr int kMaxExprDepth = 1000;

private:
    std::unique_ptr<Parser> m_parser;
};

} // namespace pas
