// The recursive-descent formula parser. Every run of spaces it meets is one
// entry on the white-space stack, taken off by the token it belongs to, which
// writes it as a space attribute in front of itself.
#include "spreadsheet/formula/TParseString.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaNumber.h"
#include "spreadsheet/formula/FormulaStrings.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TCellFunctionData.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

namespace spreadsheet {

using namespace Tokens;
namespace Msg = FormulaMessages;

namespace {

// The longest formula text the parser reads, in characters (with the "=").
constexpr qsizetype MaxFormulaLength = 1023;
// A string literal carries a one-byte length.
constexpr qsizetype MaxStringLength = 255;

// White-space entry kinds, written as the type byte of a space attribute.
enum : uint8_t { SpaceBeforeToken = 0, SpaceBeforeOpen = 2, SpaceBeforeClose = 4 };

// An error value as typed and the byte that follows the Err token for it. The text must be in
// capitals, because the input is raised to capitals before the comparison.
struct ErrorLiteralCode
{
    const char *text;
    uint8_t code;
};
// No text here is the beginning of another, so ErrorLiteral can stop at the first match.
constexpr std::array<ErrorLiteralCode, 7> ErrorLiterals = {{
    {"#NULL!", 0x00},
    {"#DIV/0!", 0x07},
    {"#VALUE!", 0x0F},
    {"#REF!", 0x17},
    {"#NAME?", 0x1D},
    {"#NUM!", 0x24},
    {"#N/A", 0x2A},
}};

// Plain A to Z only: ReadCell computes a column from the distance to "A", which other letters
// would upset.
bool IsLetter(QChar c)
{
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z');
}
bool IsDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Gives what is added to a function token's base id for its return class: 1 keeps the base, 0 adds
// 0x20 and other values add 0x40.
uint8_t ClassOffset(uint8_t cls)
{
    return cls == 1 ? 0 : cls == 0 ? 0x20 : 0x40;
}

// Low byte first, as the record format stores words: 0x1234 is written as 0x34, 0x12.
void Append16(std::vector<uint8_t> &out, uint16_t value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

} // namespace

// Stores its arguments without reading the text; Parse does that. The longest error text (7
// characters) is worked out here to bound the scan in ErrorLiteral.
TParseString::TParseString(const QString &formulaText, uint8_t resultClass, FormulaContext *context,
                           const FormulaNames *names)
    : m_text(formulaText), m_names(names), m_context(context), m_resultClass(resultClass)
{
    for (const auto &e : ErrorLiterals)
        m_maxErrorLen = std::max<int>(m_maxErrorLen, int(std::strlen(e.text)));
}

// With force3D set, a plain cell or area is written as a 3D token on defaultSheet; the sheet is
// looked up when such a reference is met, not here.
TParseString::TParseString(const QString &formulaText, uint8_t resultClass, const QString &defaultSheet,
                           bool force3D, FormulaContext *context, const FormulaNames *names)
    : TParseString(formulaText, resultClass, context, names)
{
    m_defaultSheet = defaultSheet;
    m_force3D = force3D;
}

void TParseString::Fail(const char *pattern) const
{
    throw EExcelException(Msg::Format(pattern, {m_text}));
}

// Blanks are passed over first, so the message names the first real character, with a position
// counted from 1. For "=1+ )" that is ")" at position 5; when just blanks remain, the end of the
// text is reported instead.
void TParseString::UnexpectedChar() const
{
    qsizetype at = m_pos;
    while (at < m_text.size() && m_text.at(at) == u' ')
        ++at;
    if (at >= m_text.size())
        Fail(Msg::UnexpectedEnd);
    throw EExcelException(
        Msg::Format(Msg::UnexpectedChar, {QString(m_text.at(at)), (long long)(at + 1), m_text}));
}

// Neither moves the position nor touches the white-space stack, so a level that finds no operator
// of its own leaves the blanks for the level above. At the end it gives a null character, which
// matches no operator.
QChar TParseString::PeekPastSpaces() const
{
    for (qsizetype at = m_pos; at < m_text.size(); ++at)
        if (m_text.at(at) != u' ')
            return m_text.at(at);
    return QChar();
}

void TParseString::Advance()
{
    // Reading the character after the longest accepted text is the error, so
    // a text of 1023 characters passes and one of 1024 does not.
    if (m_pos + 1 > MaxFormulaLength)
        Fail(Msg::FormulaTooLong);
    ++m_pos;
}

// Pushes exactly one entry even when there are no blanks, so a token can take off a fixed number
// of entries. The low byte holds the count, capped at 255, and the high byte the kind: three
// blanks before "(" give 0x0203.
void TParseString::SkipWhitespace()
{
    int count = 0;
    while (Current() == u' ') {
        Advance();
        if (count < 255)
            ++count;
    }
    const uint8_t type = Current() == u'('   ? SpaceBeforeOpen
                         : Current() == u')' ? SpaceBeforeClose
                                             : SpaceBeforeToken;
    m_whiteSpace.Push(uint16_t(count | (type << 8)));
}

// An empty entry writes no bytes; it was there to keep the stack in step.
void TParseString::WriteWhitespace(uint16_t entry)
{
    const uint8_t count = uint8_t(entry & 0xFF);
    if (count == 0)
        return;
    m_tokens.push_back(Attr);
    m_tokens.push_back(AttrSpace);
    m_tokens.push_back(uint8_t(entry >> 8));
    m_tokens.push_back(count);
}

// White space goes in front of the token, and the position is noted after it, so that SetClass
// finds the token's id and not the attribute. Parentheses are passed over for the same purpose: in
// =(A1)+1 the class change must reach A1.
void TParseString::AddToken(const std::vector<uint8_t> &bytes, int whitespaceEntries)
{
    for (int i = 0; i < whitespaceEntries; ++i)
        WriteWhitespace(m_whiteSpace.Pop());
    if (bytes[0] != Paren && bytes[0] != Attr)
        m_lastOperandPos = long(m_tokens.size());
    m_tokens.insert(m_tokens.end(), bytes.begin(), bytes.end());
}

// Changes the class of the last token in place, held in bits 0x60 of its id: 0x24 made a value
// becomes 0x44. A value request leaves an array token (0x64) alone, an array request overrides
// either class, and a reference request changes nothing.
void TParseString::SetClass(uint8_t wanted)
{
    if (m_lastOperandPos < 0)
        throw EExcelException(Msg::LogicalError);
    uint8_t &id = m_tokens[size_t(m_lastOperandPos)];
    if (id < 0x20) // operators and literals carry no class
        return;
    if (wanted == ValueClass && (id & 0x60) != 0x60)
        id = uint8_t((id & 0x9F) | 0x40);
    else if (wanted == ArrayClass)
        id = uint8_t((id & 0x9F) | 0x60);
}

// The grammar levels answer false when no operand starts here. This makes that an error where one
// is needed; FunctionCall asks Comparison directly because an argument may be missing.
void TParseString::Required(bool (TParseString::*level)())
{
    if (!(this->*level)())
        UnexpectedChar();
}

// The weakest operators, and the entry point for a whole formula, a parenthesis or an argument.
// Operands are written before their operator, so =A1>=2 becomes A1, 2, GreaterEqual.
bool TParseString::Comparison()
{
    if (!Concatenation())
        return false;
    bool first = true;
    for (;;) {
        const QChar c = PeekPastSpaces();
        if (c != u'=' && c != u'<' && c != u'>')
            return true;
        // Needed for the first left operand; from the second round on, the left side is an
        // operator's result, which carries no class.
        if (first)
            SetClass(ValueClass);
        first = false;
        // The operator's blanks are pushed before its right operand is parsed. That operand takes
        // off what it pushes, so this entry is on top again when the operator is added.
        SkipWhitespace();
        Advance();
        uint8_t token = c == u'=' ? Equal : c == u'<' ? LessThan : GreaterThan;
        // Only the very next character makes a two-character operator.
        if (c == u'<' && Current() == u'=')
            token = LessEqual;
        else if (c == u'<' && Current() == u'>')
            token = NotEqual;
        else if (c == u'>' && Current() == u'=')
            token = GreaterEqual;
        if (token == LessEqual || token == NotEqual || token == GreaterEqual)
            Advance();
        Required(&TParseString::Concatenation);
        SetClass(ValueClass);
        AddToken({token}, 1);
    }
}

// Binds tighter than a comparison and looser than + and -, so =1+2&3 joins the sum 3 with 3.
bool TParseString::Concatenation()
{
    if (!Additive())
        return false;
    bool first = true;
    while (PeekPastSpaces() == u'&') {
        if (first)
            SetClass(ValueClass);
        first = false;
        SkipWhitespace();
        Advance();
        Required(&TParseString::Additive);
        SetClass(ValueClass);
        AddToken({Concat}, 1);
    }
    return true;
}

// The loop groups from the left: =5-2-1 is written 5, 2, Sub, 1, Sub and gives 2.
bool TParseString::Additive()
{
    if (!Multiplicative())
        return false;
    bool first = true;
    for (QChar c = PeekPastSpaces(); c == u'+' || c == u'-'; c = PeekPastSpaces()) {
        if (first)
            SetClass(ValueClass);
        first = false;
        SkipWhitespace();
        Advance();
        Required(&TParseString::Multiplicative);
        SetClass(ValueClass);
        AddToken({c == u'+' ? Add : Sub}, 1);
    }
    return true;
}

// Its operands are complete before Additive writes its operator, so =1+2*3 becomes 1, 2, 3, Mul,
// Add.
bool TParseString::Multiplicative()
{
    if (!Power())
        return false;
    bool first = true;
    for (QChar c = PeekPastSpaces(); c == u'*' || c == u'/'; c = PeekPastSpaces()) {
        if (first)
            SetClass(ValueClass);
        first = false;
        SkipWhitespace();
        Advance();
        Required(&TParseString::Power);
        SetClass(ValueClass);
        AddToken({c == u'*' ? Mul : Div}, 1);
    }
    return true;
}

// Groups from the left as well: =2^3^2 is (2^3)^2 = 64. Signs are read further down and bind
// tighter, so =-2^2 is 4.
bool TParseString::Power()
{
    if (!Percent())
        return false;
    bool first = true;
    while (PeekPastSpaces() == u'^') {
        if (first)
            SetClass(ValueClass);
        first = false;
        SkipWhitespace();
        Advance();
        Required(&TParseString::Percent);
        SetClass(ValueClass);
        AddToken({Tokens::Power}, 1);
    }
    return true;
}

// The sign follows its operand, so the token can be added at once and may repeat: =50%% writes two
// of them.
bool TParseString::Percent()
{
    if (!Unary())
        return false;
    while (PeekPastSpaces() == u'%') {
        SetClass(ValueClass);
        SkipWhitespace();
        Advance();
        AddToken({Tokens::Percent}, 1);
    }
    return true;
}

// The signs are gathered first because their tokens must come after the operand they apply to.
bool TParseString::Unary()
{
    std::vector<uint8_t> signs;
    for (QChar c = PeekPastSpaces(); c == u'+' || c == u'-'; c = PeekPastSpaces()) {
        SkipWhitespace();
        Advance();
        signs.push_back(c == u'+' ? UnaryPlus : UnaryMinus);
    }
    if (signs.empty())
        return RangeUnion();
    Required(&TParseString::RangeUnion);
    SetClass(ValueClass);
    // The signs' white space was pushed in text order; take it off first so
    // that each sign token is written with its own.
    std::vector<uint16_t> entries(signs.size());
    for (size_t i = signs.size(); i-- > 0;)
        entries[i] = m_whiteSpace.Pop();
    for (size_t i = 0; i < signs.size(); ++i) {
        WriteWhitespace(entries[i]);
        AddToken({signs[i]}, 0);
    }
    return true;
}

// A comma joins references only where it cannot separate arguments. In SUM(A1,B2) the innermost
// context is "1" and the comma is left to FunctionCall; in SUM((A1,B2)) the inner parenthesis has
// put "0" on top, so it is a union.
bool TParseString::RangeUnion()
{
    if (!Primary())
        return false;
    for (;;) {
        const QChar c = PeekPastSpaces();
        const bool insideArguments = m_commaContext.endsWith(u'1');
        if (c != u':' && !(c == u',' && !insideArguments))
            return true;
        SkipWhitespace();
        Advance();
        Required(&TParseString::Primary);
        AddToken({c == u':' ? Range : Union}, 1);
    }
}

// Chooses by the first character after the blanks. On success one token with its white space has
// been written; on false both the position and the white-space stack are as they were, so the
// caller may try something else.
bool TParseString::Primary()
{
    const qsizetype start = m_pos;
    SkipWhitespace();
    // The end of the text is raised here and not answered with false, so an unfinished argument
    // list such as "=SUM(" cannot pass for an empty one.
    if (AtEnd())
        Fail(Msg::UnexpectedEnd);
    const QChar c = Current();
    // Holds for the start of an operand; inside string literals and quoted sheet names such
    // characters are accepted.
    if (c.unicode() >= 256)
        throw EExcelException(Msg::Format(Msg::UnexpectedChar, {QString(c), (long long)(m_pos + 1), m_text}));
    if (IsDigit(c))
        Number();
    else if (c == u'(')
        Parentheses();
    else if (c == u'"')
        String();
    else if (c == u'{')
        throw EExcelException(Msg::ArrayFormulasUnsupported);
    else if (c == u'#')
        ErrorLiteral();
    else if (TryCellReference())
        ;
    else if (IsLetter(c) || c == u'\\' || c == u'_')
        Identifier();
    else if (c == u'\'')
        QuotedSheet();
    else {
        // Nothing here: the caller decides whether an operand was needed.
        m_whiteSpace.Pop();
        m_pos = start;
        return false;
    }
    return true;
}

// Digits and points are collected loosely and the conversion judges them. A leading sign never
// gets here, since Unary has taken it.
void TParseString::Number()
{
    QString text;
    while (IsDigit(Current()) || Current() == u'.') {
        text += Current();
        Advance();
    }
    if (Current() == u'e' || Current() == u'E') {
        text += Current();
        Advance();
        if (Current() == u'+' || Current() == u'-') {
            text += Current();
            Advance();
        }
        while (IsDigit(Current())) {
            text += Current();
            Advance();
        }
    }
    double value = 0;
    try {
        value = FormulaTextToNumber(text);
    } catch (const EExcelException &) {
        // "1.2.3": the parser names what the user typed.
        throw EExcelException(Msg::Format(Msg::UnexpectedIdentifier, {text, m_text}));
    }
    std::vector<uint8_t> token;
    // Whole numbers that fit a word take the short token: 5 and 1e3 become Int, while 65536 and
    // 0.5 become Num with eight bytes.
    if (value >= 0 && value <= 65535 && std::floor(value) == value) {
        token.push_back(Int);
        Append16(token, uint16_t(value));
    } else {
        token.push_back(Num);
        uint8_t bytes[8];
        std::memcpy(bytes, &value, 8);
        token.insert(token.end(), bytes, bytes + 8);
    }
    AddToken(token, 1);
}

// The "0" makes a comma inside mean a union, even when the parenthesis stands in an argument list,
// and is removed before the closing sign is looked for. The Paren token follows the contents and
// keeps the parentheses for display.
void TParseString::Parentheses()
{
    Advance();
    m_commaContext += u'0';
    Required(&TParseString::Comparison);
    m_commaContext.chop(1);
    if (PeekPastSpaces() != u')')
        Fail(Msg::MissingParenthesis);
    SkipWhitespace();
    Advance();
    // Two entries: the spaces before "(" and those before ")".
    AddToken({Paren}, 2);
}

// A doubled quote stands for one, so "a""b" is read as a"b. The length limit applies to the text
// after this, because that is what the length byte counts.
void TParseString::String()
{
    if (Current() != u'"')
        throw EExcelException(Msg::StringExpected);
    Advance();
    QString text;
    for (;;) {
        if (AtEnd())
            Fail(Msg::UnterminatedString);
        const QChar c = Current();
        Advance();
        if (c == u'"') {
            if (Current() != u'"')
                break;
            Advance();
        }
        text += c;
    }
    if (text.size() > MaxStringLength)
        Fail(Msg::StringTooLong);
    std::vector<uint8_t> token{Str};
    AppendTokenString(token, text);
    AddToken(token, 1);
}

// Adds one character at a time and compares in capitals, so #n/a is accepted after its fourth.
// Once the longest known text is reached without a match, what was read so far goes into the
// message.
void TParseString::ErrorLiteral()
{
    QString text;
    for (;;) {
        if (AtEnd() || text.size() >= m_maxErrorLen)
            throw EExcelException(Msg::Format(Msg::UnexpectedIdentifier, {text, m_text}));
        text += Current();
        Advance();
        const QString upper = text.toUpper();
        for (const auto &e : ErrorLiterals)
            if (upper == QLatin1String(e.text)) {
                AddToken({Err, e.code}, 1);
                return;
            }
    }
}

// Gives row and column counted from 1, while word holds the column counted from 0 with a flag for
// each part that has no "$". B$3 gives row 3, column 2 and word 1 plus ColumnRelative; AA is 1 *
// 26 + 1 = 27. On false the position has already moved, so the caller must restore it or raise an
// error.
bool TParseString::ReadCell(int &row, int &col, uint16_t &word)
{
    bool colAbsolute = false, rowAbsolute = false;
    row = 0;
    col = 0;
    if (Current() == u'$') {
        colAbsolute = true;
        Advance();
    }
    for (int letters = 0; letters < 2 && IsLetter(Current()); ++letters) {
        col = col * 26 + (Current().toUpper().unicode() - u'A' + 1);
        Advance();
    }
    if (Current() == u'$') {
        rowAbsolute = true;
        Advance();
    }
    // Stopping once the row has passed 65536 keeps a long run of digits from overflowing; the
    // range check below then refuses it.
    while (IsDigit(Current()) && row < 65537) {
        row = row * 10 + (Current().unicode() - u'0');
        Advance();
    }
    if (row < 1 || row > MaxRow + 1 || col < 1 || col > MaxColumn + 1)
        return false;
    word = uint16_t(col - 1);
    if (!rowAbsolute)
        word |= RowRelative;
    if (!colAbsolute)
        word |= ColumnRelative;
    return true;
}

// The two bytes a 3D token carries for its sheet: the index of a reference whose first and last
// sheet are both the default one.
std::vector<uint8_t> TParseString::DefaultSheetRef()
{
    if (!m_context)
        throw EExcelException(Msg::ReferencesNil);
    const int sheet = m_context->FindSheet(m_defaultSheet);
    if (sheet < 0)
        throw EExcelException(Msg::Format(Msg::InvalidSheet, {m_defaultSheet}));
    std::vector<uint8_t> bytes;
    Append16(bytes, uint16_t(m_context->ExternRefOfSheets(sheet, sheet)));
    return bytes;
}

// False just means that no cell starts here, and the position is put back so that Identifier can
// read the same characters. After a ":" there is no way back: a second corner that does not read
// is an error.
bool TParseString::TryCellReference()
{
    const qsizetype start = m_pos;
    int row = 0, col = 0;
    uint16_t word = 0;
    if (!ReadCell(row, col, word)) {
        m_pos = start;
        return false;
    }
    std::vector<uint8_t> token;
    if (Current() == u':') {
        Advance();
        int row2 = 0, col2 = 0;
        uint16_t word2 = 0;
        const qsizetype second = m_pos;
        if (!ReadCell(row2, col2, word2)) {
            m_pos = second;
            UnexpectedChar();
        }
        if (m_force3D) {
            token.push_back(Area3d);
            const auto sheet = DefaultSheetRef();
            token.insert(token.end(), sheet.begin(), sheet.end());
            // Keeps the bare column and drops both relative flags, so forced 3D references are
            // absolute.
            word &= 0xFF;
            word2 &= 0xFF;
        } else {
            token.push_back(Area);
        }
        Append16(token, uint16_t(row - 1));
        Append16(token, uint16_t(row2 - 1));
        Append16(token, word);
        Append16(token, word2);
    } else {
        if (m_force3D) {
            token.push_back(Ref3d);
            const auto sheet = DefaultSheetRef();
            token.insert(token.end(), sheet.begin(), sheet.end());
            word &= 0xFF;
        } else {
            token.push_back(Ref);
        }
        Append16(token, uint16_t(row - 1));
        Append16(token, word);
    }
    AddToken(token, 1);
    return true;
}

// The character after the name decides: "(" makes it a function, "!" a sheet, and otherwise TRUE
// and FALSE alone are accepted. The colon counts as part of the name so that Sheet1:Sheet3!A1
// arrives as one sheet text.
void TParseString::Identifier()
{
    // Kept for Reference3d, whose error message quotes the reference from its sheet name on.
    m_refStart = m_pos;
    QString name;
    for (QChar c = Current(); IsLetter(c) || IsDigit(c) || c == u'\\' || c == u'_' || c == u'.' || c == u':';
         c = Current()) {
        name += c;
        Advance();
    }
    const QString upper = name.toUpper();
    if (Current() == u'(') {
        FunctionCall(upper);
    } else if (Current() == u'!') {
        Advance();
        Reference3d(name);
    } else if (upper == QLatin1String("TRUE") || upper == QLatin1String("FALSE")) {
        AddToken({Bool, uint8_t(upper == QLatin1String("TRUE") ? 1 : 0)}, 1);
    } else {
        throw EExcelException(Msg::Format(Msg::UnexpectedIdentifier, {upper, m_text}));
    }
}

// A doubled apostrophe stands for one, so 'It''s'!A1 names the sheet It's. After the closing one a
// "!" must follow directly.
void TParseString::QuotedSheet()
{
    m_refStart = m_pos;
    Advance();
    QString name;
    for (;;) {
        if (AtEnd())
            Fail(Msg::UnterminatedString);
        const QChar c = Current();
        Advance();
        if (c == u'\'') {
            if (Current() != u'\'')
                break;
            Advance();
        }
        name += c;
    }
    if (Current() != u'!')
        UnexpectedChar();
    Advance();
    Reference3d(name);
}

// A colon splits the text into the first and last sheet of a span; without one the same name
// serves as both. Both must be known before the cell is read, so a wrong sheet is reported ahead
// of a wrong cell.
void TParseString::Reference3d(const QString &sheetText)
{
    if (!m_context)
        throw EExcelException(Msg::ReferencesNil);
    const qsizetype colon = sheetText.indexOf(u':');
    const QString firstName = colon < 0 ? sheetText : sheetText.left(colon);
    const QString lastName = colon < 0 ? sheetText : sheetText.mid(colon + 1);
    const int first = m_context->FindSheet(firstName);
    if (first < 0)
        throw EExcelException(Msg::Format(Msg::InvalidSheet, {firstName}));
    const int last = m_context->FindSheet(lastName);
    if (last < 0)
        throw EExcelException(Msg::Format(Msg::InvalidSheet, {lastName}));
    const uint16_t externSheet = uint16_t(m_context->ExternRefOfSheets(first, last));

    // A reference that does not read as a cell is shown as typed, from its
    // sheet name to the end of the characters a reference can hold.
    auto cell = [&](int &row, int &col, uint16_t &word) {
        if (!ReadCell(row, col, word)) {
            qsizetype end = m_pos;
            while (end < m_text.size() && (IsLetter(m_text.at(end)) || IsDigit(m_text.at(end)) ||
                                           m_text.at(end) == u'$' || m_text.at(end) == u':'))
                ++end;
            throw EExcelException(
                Msg::Format(Msg::UnexpectedIdentifier, {m_text.mid(m_refStart, end - m_refStart), m_text}));
        }
    };
    int row = 0, col = 0;
    uint16_t word = 0;
    cell(row, col, word);
    std::vector<uint8_t> token;
    if (Current() == u':') {
        Advance();
        int row2 = 0, col2 = 0;
        uint16_t word2 = 0;
        cell(row2, col2, word2);
        token.push_back(Area3d);
        Append16(token, externSheet);
        Append16(token, uint16_t(row - 1));
        Append16(token, uint16_t(row2 - 1));
        Append16(token, word);
        Append16(token, word2);
    } else {
        token.push_back(Ref3d);
        Append16(token, externSheet);
        Append16(token, uint16_t(row - 1));
        Append16(token, word);
    }
    AddToken(token, 1);
}

// The arguments are written first and the function token after them, with the blanks that stood
// before its name. The "1" on the context makes commas separate arguments until the closing
// parenthesis.
void TParseString::FunctionCall(const QString &name)
{
    const TCellFunctionData *function = FindFunction(name);
    if (!function)
        throw EExcelException(Msg::Format(Msg::FunctionNotFound, {name, m_text}));
    m_commaContext += u'1';
    Advance();
    int count = 0;
    for (;;) {
        ++count;
        if (!Comparison()) {
            // An empty place counts as an argument when a comma stands on either side of it:
            // IF(A1,,2) has three, the second a MissArg. In PI() the count goes back to 0.
            if (count > 1 || PeekPastSpaces() == u',')
                AddToken({MissArg}, 0);
            else
                --count;
        } else {
            SetClass(ArgumentClass(*function, count - 1));
        }
        // Spaces before ")" are kept, spaces before "," dropped.
        SkipWhitespace();
        const uint16_t entry = m_whiteSpace.Pop();
        // The kind byte is 0 before anything but a parenthesis, which is how blanks before a comma
        // are dropped.
        if ((entry & 0xFF) && (entry >> 8))
            WriteWhitespace(entry);
        if (AtEnd())
            Fail(Msg::UnexpectedEnd);
        const QChar c = Current();
        Advance();
        if (c == u')')
            break;
        if (c != u',') {
            // Steps back onto the character just read so that the message names it and not the one
            // after.
            --m_pos;
            UnexpectedChar();
        }
    }
    if (count < function->MinArgCount || count > function->MaxArgCount)
        throw EExcelException(
            Msg::Format(Msg::InvalidParamCount, {name, (long long)function->MinArgCount, (long long)count}));
    m_commaContext.chop(1);
    const uint8_t offset = ClassOffset(function->ReturnClass);
    std::vector<uint8_t> token;
    // A function with a fixed number of arguments needs no count in its token; the others carry
    // the number actually written.
    if (function->MinArgCount == function->MaxArgCount) {
        token.push_back(uint8_t(Func + offset));
    } else {
        token.push_back(uint8_t(FuncVar + offset));
        token.push_back(uint8_t(count));
    }
    Append16(token, uint16_t(function->Index));
    AddToken(token, 1);
}

// Starts from a clean state, so it may be called again. After an error the token buffers are empty
// and the exception goes on to the caller, so half a formula is never copied out.
void TParseString::Parse()
{
    m_lastOperandPos = -1;
    m_commaContext.clear();
    m_tokens.clear();
    m_extra.clear();
    m_whiteSpace = TWhiteSpaceStack();
    try {
        if (m_text.isEmpty() || m_text.at(0) != u'=')
            Fail(Msg::MustStartWithEquals);
        m_pos = 0;
        Advance();
        Required(&TParseString::Comparison);
        // Acts on the last token written, which for a formula that is a single reference is the
        // reference itself.
        SetClass(m_resultClass);
        // Trailing blanks carry nothing.
        while (Current() == u' ')
            Advance();
        if (!AtEnd())
            UnexpectedChar();
        // Each entry pushed must have been taken off by a token; one left over means that a level
        // pushed and popped unevenly.
        if (m_whiteSpace.Count() != 0)
            throw EExcelException(Msg::LogicalError);

        // Rendering the tokens back proves them whole.
        std::vector<uint8_t> check(2);
        SetU16(check, 0, uint16_t(m_tokens.size() + m_extra.size()));
        check.insert(check.end(), m_tokens.begin(), m_tokens.end());
        check.insert(check.end(), m_extra.begin(), m_extra.end());
        // The text is thrown away; what counts is whether the call raises an error, which then
        // clears the tokens like any other failure.
        FormulaTokensToText(check, 2, m_names, m_context);
    } catch (...) {
        m_tokens.clear();
        m_extra.clear();
        throw;
    }
}

// Includes the size word that CopyToPtr writes in front: "=1" has a three-byte Int token and gives
// 5. A caller that uses CopyTokensTo takes the 2 off.
int TParseString::TotalSize() const
{
    return int(m_tokens.size() + 2 + m_extra.size());
}

void TParseString::CopyToPtr(std::span<uint8_t> dest, size_t offset) const
{
    // The offset is tested first, so the subtraction after it cannot wrap around.
    if (offset > dest.size() || size_t(TotalSize()) > dest.size() - offset)
        throw EExcelException(Msg::LogicalError);
    SetU16(dest, offset, uint16_t(m_tokens.size() + m_extra.size()));
    CopyTokensTo(dest, offset + 2);
}

// For records that keep the token size elsewhere: writes the tokens with the extra data right
// behind them and no size word.
void TParseString::CopyTokensTo(std::span<uint8_t> dest, size_t offset) const
{
    const size_t size = m_tokens.size() + m_extra.size();
    if (offset > dest.size() || size > dest.size() - offset)
        throw EExcelException(Msg::LogicalError);
    std::copy(m_tokens.begin(), m_tokens.end(), dest.begin() + offset);
    std::copy(m_extra.begin(), m_extra.end(), dest.begin() + offset + m_tokens.size());
}

} // namespace spreadsheet
