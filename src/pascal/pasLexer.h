#pragma once
// Lexer and preprocessor: turns a script text into tokens, following {$DEFINE},
// {$UNDEF}, {$IFDEF}, {$IFNDEF}, {$ELSE}, {$ENDIF} and {$I file}.
#include "pasError.h"

#include <QSet>
#include <QString>
#include <functional>
#include <vector>

namespace pas {

enum class Tok : quint8 {
    Eof, Ident, Int, Float, Str,
    Plus, Minus, Star, Slash, Eq, Ne, Lt, Gt, Le, Ge, Assign,
    LParen, RParen, LBrack, RBrack, Dot, DotDot, Comma, Semi, Colon, Caret, At,
    // reserved words
    And, Array, Begin, Case, Const, Div, Do, Downto, Else, End, Except, File, Finally,
    For, Function, If, In, Mod, Nil, Not, Of, Or, Procedure, Program, Raise, Record,
    Repeat, Set, Shl, Shr, Then, To, Try, Type, Until, Uses, Var, While, With, Xor,
};

struct Token {
    Tok kind = Tok::Eof;
    int line = 0, col = 0;
    int file = 0;     // index into Lexer::files(); 0 is the main text
    QString text;     // identifier as written, or decoded string literal
    QString key;      // identifiers: lower case
    qint64 ival = 0;
    double fval = 0;
    bool unsignedInt = false; // an integer literal above the Int64 range (a UInt64)
};

// Reads an included file: name as written, returns false and fills error when it
// cannot be read.
using IncludeReader = std::function<bool(const QString& name, QString& text, QString& error)>;

class Lexer {
public:
    Lexer(QSet<QString> defines, IncludeReader reader) : m_defines(std::move(defines)), m_reader(std::move(reader)) {}

    // Throws CompileError at the first lexical or preprocessor error.
    std::vector<Token> tokenize(const QString& text);
    const QStringList& files() const { return m_files; }

    static const char* tokenName(Tok t);

private:
    void lexSource(const QString& text, int file, int depth, std::vector<Token>& out);
    [[noreturn]] void fail(int file, int line, int col, const QString& text) const;

    QSet<QString> m_defines; // upper case
    IncludeReader m_reader;
    QStringList m_files{QString()};
    int m_endLine = 1, m_endCol = 1;
};

constexpr int kMaxIncludeDepth = 16;

} // namespace pas
