// A small scanner over SQL text: words, commas and semicolons with their nesting depth. It reads
// no grammar beyond what the list model asks for, and gives up (leaving the text to the engine)
// on anything unbalanced.
#include "platform/sql/QueryText.h"

#include <cctype>
#include <cstring>
#include <optional>
#include <vector>

namespace platform::querytext {

namespace {

// A stretch [begin, end) of byte offsets into the scanned text, not a copy of it, so a token only
// means something beside the string it was scanned from.
struct Token
{
    // Word covers numbers as well as names and keywords; Other is a whole quoted stretch or one
    // single symbol.
    enum class Kind { Word, Comma, Semicolon, Other };
    std::size_t begin = 0;
    std::size_t end = 0;
    // How many parentheses enclose the token. An opening parenthesis and its closing one both
    // carry the depth outside them, so in "f(a)" only a has depth 1.
    int depth = 0;
    Kind kind = Kind::Other;
};

bool isWordChar(char c)
{
    // std::isalnum is undefined for negative values, which a plain char may hold. Bytes from 0x80
    // up count as word characters, so a name with UTF-8 letters stays one token.
    const auto u = static_cast<unsigned char>(c);
    return std::isalnum(u) || c == '_' || c == '$' || u >= 0x80;
}

// The tokens of the text, or none when a quote, comment or parenthesis is left open.
std::optional<std::vector<Token>> tokenize(const std::string &sql)
{
    std::vector<Token> tokens;
    int depth = 0;
    std::size_t i = 0;
    while (i < sql.size()) {
        const char c = sql[i];
        if (std::isspace(static_cast<unsigned char>(c))) {
            ++i;
        } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
            // A doubled quote inside a literal is the quote itself.
            const char close = c == '[' ? ']' : c;
            std::size_t end = i + 1;
            for (;;) {
                end = sql.find(close, end);
                if (end == std::string::npos)
                    return std::nullopt;
                // In 'a''b' the search first stops at offset 2, sees the second quote at 3 and
                // goes on from 4; the quote at 5 ends the token, which is [0, 6). A closing
                // bracket has no doubled form, so the first one ends the name.
                if (close != ']' && end + 1 < sql.size() && sql[end + 1] == close) {
                    end += 2;
                    continue;
                }
                break;
            }
            tokens.push_back({i, end + 1, depth, Token::Kind::Other});
            i = end + 1;
        } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
            const std::size_t end = sql.find('\n', i);
            // A line comment may run to the end of the text without a newline; that is not an open
            // comment.
            i = end == std::string::npos ? sql.size() : end + 1;
        } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
            const std::size_t end = sql.find("*/", i + 2);
            if (end == std::string::npos)
                return std::nullopt;
            i = end + 2;
        } else if (c == '(') {
            tokens.push_back({i, i + 1, depth, Token::Kind::Other});
            ++depth;
            ++i;
        } else if (c == ')') {
            // Lowered before the token is stored, to match its opening parenthesis; below zero
            // there was nothing to close.
            if (--depth < 0)
                return std::nullopt;
            tokens.push_back({i, i + 1, depth, Token::Kind::Other});
            ++i;
        } else if (isWordChar(c)) {
            std::size_t end = i;
            while (end < sql.size() && isWordChar(sql[end]))
                ++end;
            tokens.push_back({i, end, depth, Token::Kind::Word});
            i = end;
        } else {
            const Token::Kind kind = c == ','   ? Token::Kind::Comma
                                     : c == ';' ? Token::Kind::Semicolon
                                                : Token::Kind::Other;
            tokens.push_back({i, i + 1, depth, kind});
            ++i;
        }
    }
    if (depth != 0)
        return std::nullopt;
    return tokens;
}

// Whether the token is this keyword, in either case. The word must be given in capitals, since
// only the text is folded. Quoted names are of kind Other, so a column written "ORDER" in quotes
// never matches.
bool is(const std::string &sql, const Token &token, const char *word)
{
    const std::size_t n = std::strlen(word);
    if (token.kind != Token::Kind::Word || token.end - token.begin != n)
        return false;
    for (std::size_t k = 0; k < n; ++k)
        if (std::toupper(static_cast<unsigned char>(sql[token.begin + k])) != word[k])
            return false;
    return true;
}

// The clauses of the statement itself (depth 0) that the model looks at.
struct Clauses
{
    std::optional<std::size_t> orderBy; // the token ORDER of the last ORDER BY
    std::optional<std::size_t> limit;   // the token LIMIT after it (or anywhere, without one)
    std::size_t last = 0;               // one past the last token before the closing semicolons
    bool grouped = false;
    bool severalStatements = false;
};

// One pass over the depth 0 tokens; later clauses overwrite earlier ones, so the last ORDER BY and
// the last LIMIT after it remain.
Clauses clausesOf(const std::string &sql, const std::vector<Token> &tokens)
{
    Clauses clauses;
    std::size_t last = tokens.size();
    while (last > 0 && tokens[last - 1].kind == Token::Kind::Semicolon)
        --last;
    clauses.last = last;
    for (std::size_t t = 0; t < last; ++t) {
        const Token &token = tokens[t];
        if (token.depth != 0)
            continue;
        // Bounded by last, so a keyword is never paired with a closing semicolon.
        const Token *next = t + 1 < last ? &tokens[t + 1] : nullptr;
        if (token.kind == Token::Kind::Semicolon) {
            // The closing semicolons were cut off above, so this one has more text after it.
            clauses.severalStatements = true;
        } else if (is(sql, token, "ORDER") && next && is(sql, *next, "BY")) {
            clauses.orderBy = t;
            // A LIMIT before this ORDER BY is forgotten; only one that follows it counts.
            clauses.limit.reset();
        } else if (is(sql, token, "LIMIT")) {
            // UNION ALL keeps duplicates and so does not set grouped; a plain UNION does.
            clauses.limit = t;
        } else if ((is(sql, token, "GROUP") && next && is(sql, *next, "BY")) || is(sql, token, "DISTINCT") ||
                   is(sql, token, "INTERSECT") || is(sql, token, "EXCEPT") ||
                   (is(sql, token, "UNION") && !(next && is(sql, *next, "ALL")))) {
            clauses.grouped = true;
        }
    }
    return clauses;
}

std::string trimmed(std::string sql)
{
    while (!sql.empty() && (std::isspace(static_cast<unsigned char>(sql.back())) || sql.back() == ';'))
        sql.pop_back();
    return sql;
}

} // namespace

// Cuts from ORDER up to the LIMIT after it, or to the end: "SELECT a FROM t ORDER BY a LIMIT 5;"
// gives "SELECT a FROM t LIMIT 5". An ORDER BY inside parentheses is deeper than 0 and stays.
std::string countable(const std::string &sql)
{
    const std::string text = trimmed(sql);
    const auto tokens = tokenize(text);
    if (!tokens)
        return text;
    const Clauses clauses = clausesOf(text, *tokens);
    if (!clauses.orderBy)
        return text;
    std::string result = text.substr(0, (*tokens)[*clauses.orderBy].begin);
    if (clauses.limit)
        result += text.substr((*tokens)[*clauses.limit].begin);
    return result;
}

std::string wholeTable(const std::string &sql)
{
    const std::string text = trimmed(sql);
    const auto tokens = tokenize(text);
    if (!tokens || tokens->empty() || !is(text, tokens->front(), "SELECT"))
        return {};
    const Clauses clauses = clausesOf(text, *tokens);
    // The sort terms lie past end and are not looked at: they change the order of the rows, not
    // which rows come.
    const std::size_t end = clauses.orderBy ? *clauses.orderBy : clauses.last;
    if (clauses.grouped || clauses.limit || clauses.severalStatements)
        return {};
    // A name, or a quoted one; not a word of the statement's own.
    auto name = [&](const Token &token) {
        if (token.depth != 0)
            return false;
        if (token.kind == Token::Kind::Other)
            return text[token.begin] == '"' || text[token.begin] == '[' || text[token.begin] == '`';
        if (token.kind != Token::Kind::Word)
            return false;
        // Without this list the FROM in "SELECT a FROM t" would be taken for an alias of a.
        for (const char *word :
             {"SELECT", "FROM", "WHERE", "AS", "ALL", "DISTINCT", "ORDER", "GROUP", "LIMIT", "JOIN", "UNION",
              "CASE", "NOT", "NULL", "WINDOW", "VALUES", "HAVING"})
            if (is(text, token, word))
                return false;
        // Numbers are Word tokens too, so a constant is turned away here.
        return !std::isdigit(static_cast<unsigned char>(text[token.begin]));
    };
    std::size_t t = 1;
    // The result columns: each a name or "*", perhaps with an alias, separated by commas.
    for (;;) {
        if (t >= end)
            return {};
        const Token &first = (*tokens)[t];
        if (!(name(first) ||
              (first.kind == Token::Kind::Other && text[first.begin] == '*' && first.end == first.begin + 1)))
            return {};
        ++t;
        if (t < end && is(text, (*tokens)[t], "AS"))
            ++t;
        if (t < end && name((*tokens)[t]))
            ++t;
        if (t < end && (*tokens)[t].kind == Token::Kind::Comma) {
            ++t;
            continue;
        }
        break;
    }
    // Exactly FROM and one name must be left. For "SELECT a, b FROM t" t is 4 and end is 6. A
    // WHERE, a join, a second table or a table alias leaves more tokens and gives an empty result;
    // the length test comes first, so both indexes exist.
    if (t + 2 != end || !is(text, (*tokens)[t], "FROM") || !name((*tokens)[t + 1]))
        return {};
    const Token &table = (*tokens)[t + 1];
    if (table.kind == Token::Kind::Word)
        return text.substr(table.begin, table.end - table.begin);
    // A quoted name: without its quotes, a doubled quote inside standing for one.
    const char close = text[table.begin] == '[' ? ']' : text[table.begin];
    std::string unquoted;
    for (std::size_t i = table.begin + 1; i + 1 < table.end; ++i) {
        unquoted += text[i];
        // Skips the second of a doubled quote, the first being already copied.
        if (text[i] == close && close != ']')
            ++i;
    }
    return unquoted;
}

// Early returns leave window empty, but grouped is already set by then if the text could be
// scanned.
Shape shapeOf(const std::string &sql)
{
    Shape shape;
    const auto tokens = tokenize(sql);
    if (!tokens)
        return shape;
    const Clauses clauses = clausesOf(sql, *tokens);
    shape.grouped = clauses.grouped;
    // With no token before the closing semicolons, last - 1 below would wrap around.
    if (clauses.limit || clauses.severalStatements || clauses.last == 0)
        return shape;
    // Comments after the last word are left out, or they would swallow the LIMIT.
    const std::size_t end = (*tokens)[clauses.last - 1].end;
    if (!clauses.orderBy) {
        shape.window = sql.substr(0, end) + " LIMIT ?1 OFFSET ?2";
        return shape;
    }
    // clausesOf accepts ORDER only with BY right after it, so this token exists. The terms run
    // from there to the end of the statement.
    const std::size_t by = (*tokens)[*clauses.orderBy + 1].end;
    const std::string reversed = reversedOrder(sql.substr(by, end - by));
    if (reversed.empty())
        return shape;
    shape.window =
        sql.substr(0, (*tokens)[*clauses.orderBy].begin) + "ORDER BY " + reversed + " LIMIT ?1 OFFSET ?2";
    shape.reversed = true;
    return shape;
}

// Splits the terms at commas of depth 0, so "f(a, b)" stays one term, then strips each one's
// suffixes from the back: null placement first, then direction.
std::string reversedOrder(const std::string &terms)
{
    const auto tokens = tokenize(terms);
    if (!tokens || tokens->empty())
        return std::string();
    std::string result;
    std::size_t first = 0;
    while (first < tokens->size()) {
        std::size_t end = first;
        while (end < tokens->size() &&
               !((*tokens)[end].depth == 0 && (*tokens)[end].kind == Token::Kind::Comma))
            ++end;
        // The term's tokens are [first, end); its direction and null placement come last.
        std::size_t last = end;
        const char *nulls = nullptr;
        if (last - first >= 2 && is(terms, (*tokens)[last - 2], "NULLS")) {
            if (is(terms, (*tokens)[last - 1], "FIRST"))
                nulls = "LAST";
            else if (is(terms, (*tokens)[last - 1], "LAST"))
                nulls = "FIRST";
            else
                return std::string();
            last -= 2;
        }
        bool descending = false;
        if (last > first &&
            (is(terms, (*tokens)[last - 1], "ASC") || is(terms, (*tokens)[last - 1], "DESC"))) {
            descending = is(terms, (*tokens)[last - 1], "DESC");
            --last;
        }
        // Nothing is left to sort by, as between two commas or in a lone "DESC".
        if (last == first)
            return std::string();
        if (!result.empty())
            result += ", ";
        // Copied from the text as written, so a COLLATE or an expression keeps its spacing.
        result += terms.substr((*tokens)[first].begin, (*tokens)[last - 1].end - (*tokens)[first].begin);
        // A term without a direction is ascending by default, so it becomes DESC.
        result += descending ? " ASC" : " DESC";
        if (nulls)
            result += std::string(" NULLS ") + nulls;
        first = end + 1;
        if (end == tokens->size() - 1)
            return std::string(); // a trailing comma
    }
    return result;
}

} // namespace platform::querytext
