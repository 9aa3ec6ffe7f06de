/*
 * Turns a script text into a flat token vector, running a small preprocessor as it scans.
 * lexSource walks one source once, skipping whitespace and comments, passing "{$...}" and
 * "(*$...*)" bodies to a directive handler and emitting tokens only while the innermost
 * conditional branch is kept. An include directive lexes the included text recursively into the
 * same output vector, tagging its tokens with the file's index in m_files. tokenize then appends
 * an Eof token at the end position of the main text. Every error goes through fail, which throws
 * CompileError, so tokenizing stops at the first problem.
 */
#include "pasLexer.h"

#include <limits>

#include <QHash>
#include <cmath>

namespace pas {

namespace {

// Keys are lower case, so callers must lower an identifier first; the table is built once on first
// use.
const QHash<QString, Tok>& keywords()
{
    static const QHash<QString, Tok> kw = {
        {"and", Tok::And}, {"array", Tok::Array}, {"begin", Tok::Begin}, {"case", Tok::Case},
        {"const", Tok::Const}, {"div", Tok::Div}, {"do", Tok::Do}, {"downto", Tok::Downto},
        {"else", Tok::Else}, {"end", Tok::End}, {"except", Tok::Except}, {"file", Tok::File},
        {"finally", Tok::Finally}, {"for", Tok::For}, {"function", Tok::Function}, {"if", Tok::If},
        {"in", Tok::In}, {"mod", Tok::Mod}, {"nil", Tok::Nil}, {"not", Tok::Not}, {"of", Tok::Of},
        {"or", Tok::Or}, {"procedure", Tok::Procedure}, {"program", Tok::Program},
        {"raise", Tok::Raise}, {"record", Tok::Record}, {"repeat", Tok::Repeat}, {"set", Tok::Set},
        {"shl", Tok::Shl}, {"shr", Tok::Shr}, {"then", Tok::Then}, {"to", Tok::To}, {"try", Tok::Try},
        {"type", Tok::Type}, {"until", Tok::Until}, {"uses", Tok::Uses}, {"var", Tok::Var},
        {"while", Tok::While}, {"with", Tok::With}, {"xor", Tok::Xor},
    };
    return kw;
}

bool isIdentStart(QChar c)
{
    return c.isLetter() || c == u'_';
}

bool isIdentChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_';
}

// Returns the digit's value, or -1 for any other character, which the callers use as their stop
// test.
int hexDigit(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= '0' && u <= '9') return u - '0';
    if (u >= 'a' && u <= 'f') return u - 'a' + 10;
    if (u >= 'A' && u <= 'F') return u - 'A' + 10;
    return -1;
}

// One entry per open {$IFDEF}/{$IFNDEF}. parentActive lets {$ELSE} switch a branch on only when
// the enclosing branch is kept, and elseSeen rejects a second {$ELSE}.
struct Cond {
    bool active;       // tokens of this branch are kept
    bool parentActive; // the enclosing branch is kept
    bool elseSeen;
};

} // namespace

// Indexed by the enum's value, so the order of this table must match the order of Tok.
const char* Lexer::tokenName(Tok t)
{
    static const char* const names[] = {
        "end of file", "identifier", "integer", "number", "string",
        "'+'", "'-'", "'*'", "'/'", "'='", "'<>'", "'<'", "'>'", "'<='", "'>='", "':='",
        "'('", "')'", "'['", "']'", "'.'", "'..'", "','", "';'", "':'", "'^'", "'@'",
        "'and'", "'array'", "'begin'", "'case'", "'const'", "'div'", "'do'", "'downto'", "'else'",
        "'end'", "'except'", "'file'", "'finally'", "'for'", "'function'", "'if'", "'in'", "'mod'",
        "'nil'", "'not'", "'of'", "'or'", "'procedure'", "'program'", "'raise'", "'record'",
        "'repeat'", "'set'", "'shl'", "'shr'", "'then'", "'to'", "'try'", "'type'", "'until'",
        "'uses'", "'var'", "'while'", "'with'", "'xor'",
    };
    return names[int(t)];
}

// Reports the position in the file with index `file` in m_files and throws, so it never returns.
void Lexer::fail(int file, int line, int col, const QString& text) const
{
    CompileMessage m;
    m.file = m_files.value(file);
    m.line = line;
    m.col = col;
    m.text = text;
    throw CompileError{m};
}

// The main text is file 0 at depth 0. {$DEFINE} and {$UNDEF} change m_defines itself, and includes
// append to m_files, so both persist into later calls on the same Lexer.
std::vector<Token> Lexer::tokenize(const QString& text)
{
    std::vector<Token> out;
    lexSource(text, 0, 0, out);
    Token eof;
    eof.kind = Tok::Eof;
    eof.line = m_endLine;
    eof.col = m_endCol;
    out.push_back(eof);
    return out;
}

// Line, column and the conditional stack are local to each call, so conditionals opened in an
// included file must close within it.
void Lexer::lexSource(const QString& src, int file, int depth, std::vector<Token>& out)
{
    const qsizetype n = src.size();
    qsizetype p = 0;
    int line = 1;
    qsizetype lineStart = 0;
    std::vector<Cond> conds;
    auto active = [&] { return conds.empty() || conds.back().active; };
    auto col = [&](qsizetype at) { return int(at - lineStart) + 1; };
    // Gives a null QChar past the end, which lets lookahead comparisons fail without separate
    // bounds checks.
    auto at = [&](qsizetype k) { return k < n ? src.at(k) : QChar(); };

    // Directive text between "{$" and "}" (or "(*$" and "*)").
    auto directive = [&](const QString& body, int dline, int dcol) {
        QString d = body.trimmed();
        qsizetype sp = 0;
        while (sp < d.size() && (d.at(sp).isLetterOrNumber() || d.at(sp) == u'_'))
            ++sp;
        const QString name = d.left(sp).toUpper();
        const QString arg = d.mid(sp).trimmed();
        // Directive names and define names are upper-cased, which makes them case-insensitive:
        // "{$ifdef Debug}" gives name IFDEF and argName DEBUG.
        const QString argName = arg.section(QLatin1Char(' '), 0, 0).toUpper();
        if (name == "IFDEF" || name == "IFNDEF") {
            const bool parent = active();
            const bool def = m_defines.contains(argName);
            // A branch is kept only when its parent is kept and the test holds, so everything
            // under a skipped branch stays skipped.
            conds.push_back({parent && (name == "IFDEF" ? def : !def), parent, false});
            if (conds.size() > 256)
                fail(file, dline, dcol, QStringLiteral("Conditional directives nested too deep"));
        } else if (name == "ELSE") {
            if (conds.empty() || conds.back().elseSeen)
                fail(file, dline, dcol, QStringLiteral("Misplaced {$ELSE}"));
            conds.back().elseSeen = true;
            // With a kept parent, a false {$IFDEF} becomes kept after {$ELSE} and a true one
            // becomes skipped. With a skipped parent, the branch stays skipped.
            conds.back().active = conds.back().parentActive && !conds.back().active;
        } else if (name == "ENDIF" || name == "IFEND") {
            if (conds.empty())
                fail(file, dline, dcol, QStringLiteral("Misplaced {$ENDIF}"));
            conds.pop_back();
        } else if (!active()) {
            return;
        } else if (name == "DEFINE") {
            if (!argName.isEmpty())
                m_defines.insert(argName);
        } else if (name == "UNDEF") {
            m_defines.remove(argName);
        } else if (name == "I" || name == "INCLUDE") {
            QString fileName = arg;
            if (fileName.size() >= 2 && fileName.startsWith(u'\'') && fileName.endsWith(u'\''))
                fileName = fileName.mid(1, fileName.size() - 2);
            if (fileName.isEmpty())
                fail(file, dline, dcol, QStringLiteral("Missing file name in include directive"));
            if (depth + 1 >= kMaxIncludeDepth)
                fail(file, dline, dcol, QStringLiteral("Include files nested too deep"));
            QString text, error;
            // A missing reader and a failing one give the same error, with the reader's message
            // appended after a colon when it gave one.
            if (!m_reader || !m_reader(fileName, text, error))
                fail(file, dline, dcol,
                     QStringLiteral("Cannot include '%1'%2").arg(fileName, error.isEmpty() ? QString() : ": " + error));
            // The included file's index is its position after this append. Each inclusion adds a
            // new entry, even for a name already listed.
            m_files << fileName;
            lexSource(text, int(m_files.size()) - 1, depth + 1, out);
        }
        // Other directives (compiler switches) are ignored.
    };

    while (p < n) {
        const QChar c = src.at(p);
        if (c == u'\n') {
            ++p;
            ++line;
            lineStart = p;
            continue;
        }
        if (c.isSpace()) {
            ++p;
            continue;
        }
        // The token's start position is captured before any characters are consumed.
        const int tline = line, tcol = col(p);
        // Comments and directives.
        if (c == u'/' && at(p + 1) == u'/') {
            while (p < n && src.at(p) != u'\n')
                ++p;
            continue;
        }
        // Brace and "(*" comments end at the first closing mark, so they do not nest. Their
        // newlines are counted here because the main loop never sees them.
        if (c == u'{' || (c == u'(' && at(p + 1) == u'*')) {
            const bool brace = c == u'{';
            qsizetype q = p + (brace ? 1 : 2);
            const qsizetype bodyStart = q;
            qsizetype end = -1;
            while (q < n) {
                if (brace ? src.at(q) == u'}' : (src.at(q) == u'*' && at(q + 1) == u')')) {
                    end = q;
                    break;
                }
                if (src.at(q) == u'\n') {
                    ++line;
                    lineStart = q + 1;
                }
                ++q;
            }
            if (end < 0)
                fail(file, tline, tcol, QStringLiteral("Unterminated comment"));
            // Only a '$' directly after the opener makes a directive; the '$' is left out of the
            // body.
            if (at(bodyStart) == u'$')
                directive(src.mid(bodyStart + 1, end - bodyStart - 1), tline, tcol);
            p = end + (brace ? 1 : 2);
            continue;
        }
        // Comments are handled before this check, so directives inside a skipped branch are still
        // seen.
        if (!active()) {
            // Skipped branch: only strings need care, so that a quote does not hide a directive.
            if (c == u'\'') {
                ++p;
                while (p < n && src.at(p) != u'\'' && src.at(p) != u'\n')
                    ++p;
                if (p < n && src.at(p) == u'\'')
                    ++p;
            } else {
                ++p;
            }
            continue;
        }
        Token t;
        t.line = tline;
        t.col = tcol;
        t.file = file;
        if (isIdentStart(c)) {
            qsizetype q = p;
            while (q < n && isIdentChar(src.at(q)))
                ++q;
            t.text = src.mid(p, q - p);
            // text keeps the spelling as written, and key is the lower-case form used for keyword
            // lookup and for matching identifiers.
            t.key = t.text.toLower();
            auto kw = keywords().constFind(t.key);
            t.kind = kw != keywords().constEnd() ? *kw : Tok::Ident;
            p = q;
        } else if (c.isDigit() && c.unicode() < 128) {
            qsizetype q = p;
            while (q < n && at(q).isDigit())
                ++q;
            bool isFloat = false;
            // A point must be followed by a digit, so "1..5" gives Int 1, DotDot, Int 5.
            if (at(q) == u'.' && at(q + 1).isDigit()) {
                isFloat = true;
                ++q;
                while (q < n && at(q).isDigit())
                    ++q;
            }
            // An exponent needs a digit, optionally after a sign, so "2e" gives Int 2 followed by
            // the identifier e.
            if ((at(q) == u'e' || at(q) == u'E')
                && (at(q + 1).isDigit() || ((at(q + 1) == u'+' || at(q + 1) == u'-') && at(q + 2).isDigit()))) {
                isFloat = true;
                q += 2;
                while (q < n && at(q).isDigit())
                    ++q;
            }
            const QString num = src.mid(p, q - p);
            bool ok = false;
            if (isFloat) {
                t.kind = Tok::Float;
                t.fval = num.toDouble(&ok);
                if (!ok || !std::isfinite(t.fval))
                    fail(file, tline, tcol, QStringLiteral("Invalid number '%1'").arg(num));
            } else {
                t.kind = Tok::Int;
                t.ival = num.toLongLong(&ok);
                // A literal above the qint64 maximum but within quint64 keeps its bit pattern in
                // ival and sets unsignedInt. A literal larger than that becomes a Float.
                if (!ok) {
                    const quint64 u = num.toULongLong(&ok);
                    if (ok) {
                        t.ival = qint64(u);
                        t.unsignedInt = true;
                    } else {
                        t.kind = Tok::Float; // too large for an integer
                        t.fval = num.toDouble(&ok);
                    }
                }
            }
            p = q;
        } else if (c == u'$') {
            qsizetype q = p + 1;
            quint64 v = 0;
            int digits = 0;
            // The 16-digit limit keeps the value within quint64; for example $FFFFFFFFFFFFFFFF is
            // accepted and sets unsignedInt.
            while (q < n && hexDigit(src.at(q)) >= 0) {
                if (++digits > 16)
                    fail(file, tline, tcol, QStringLiteral("Hexadecimal constant too large"));
                v = v * 16 + quint64(hexDigit(src.at(q)));
                ++q;
            }
            if (!digits)
                fail(file, tline, tcol, QStringLiteral("Invalid hexadecimal constant"));
            t.kind = Tok::Int;
            t.ival = qint64(v);
            t.unsignedInt = v > quint64(std::numeric_limits<qint64>::max());
            p = q;
        } else if (c == u'\'' || c == u'#') {
            // A string: quoted parts and #codes, in any sequence.
            QString s;
            // Quoted parts and #codes join into one literal, e.g. 'a'#13#10'b', and a doubled
            // quote inside a quoted part gives one quote.
            while (p < n && (src.at(p) == u'\'' || src.at(p) == u'#')) {
                if (src.at(p) == u'\'') {
                    ++p;
                    for (;;) {
                        if (p >= n || src.at(p) == u'\n')
                            fail(file, tline, tcol, QStringLiteral("Unterminated string"));
                        if (src.at(p) == u'\'') {
                            if (at(p + 1) == u'\'') {
                                s += u'\'';
                                p += 2;
                                continue;
                            }
                            ++p;
                            break;
                        }
                        s += src.at(p++);
                    }
                } else {
                    ++p;
                    qint64 code = 0;
                    int digits = 0;
                    if (at(p) == u'$') {
                        ++p;
                        // Capping hex codes at 8 digits and decimal codes at 10 keeps code within
                        // qint64 before the range check. A code must fit one UTF-16 unit, so
                        // #65536 is rejected.
                        while (p < n && hexDigit(src.at(p)) >= 0 && digits < 8) {
                            code = code * 16 + hexDigit(src.at(p++));
                            ++digits;
                        }
                    } else {
                        while (p < n && at(p).isDigit() && digits < 10) {
                            code = code * 10 + (src.at(p++).unicode() - '0');
                            ++digits;
                        }
                    }
                    if (!digits || code > 0xFFFF)
                        fail(file, tline, tcol, QStringLiteral("Invalid character code"));
                    s += QChar(char16_t(code));
                }
            }
            t.kind = Tok::Str;
            t.text = s;
        } else {
            // Lookahead for two-character operators; at the end of the text it is a null QChar, so
            // the one-character form is chosen.
            const QChar d = at(p + 1);
            auto two = [&](Tok k) { t.kind = k; p += 2; };
            auto one = [&](Tok k) { t.kind = k; p += 1; };
            switch (c.unicode()) {
            case '+': one(Tok::Plus); break;
            case '-': one(Tok::Minus); break;
            case '*': one(Tok::Star); break;
            case '/': one(Tok::Slash); break;
            case '=': one(Tok::Eq); break;
            case '<':
                if (d == u'>') two(Tok::Ne);
                else if (d == u'=') two(Tok::Le);
                else one(Tok::Lt);
                break;
            case '>':
                if (d == u'=') two(Tok::Ge);
                else one(Tok::Gt);
                break;
            case ':':
                if (d == u'=') two(Tok::Assign);
                else one(Tok::Colon);
                break;
            case '(': one(Tok::LParen); break;
            case ')': one(Tok::RParen); break;
            case '[': one(Tok::LBrack); break;
            case ']': one(Tok::RBrack); break;
            case '.':
                if (d == u'.') two(Tok::DotDot);
                else one(Tok::Dot);
                break;
            case ',': one(Tok::Comma); break;
            case ';': one(Tok::Semi); break;
            case '^': one(Tok::Caret); break;
            case '@': one(Tok::At); break;
            default:
                fail(file, tline, tcol, QStringLiteral("Invalid character '%1'").arg(c));
            }
        }
        out.push_back(std::move(t));
    }
    // Reached when this source ends while a conditional is still open.
    if (!conds.empty())
        fail(file, line, col(p), QStringLiteral("Missing {$ENDIF}"));
    // Only the main text sets the position that tokenize gives the Eof token.
    if (depth == 0) {
        m_endLine = line;
        m_endCol = col(p);
    }
}

} // namespace pas
