// The formula parser: formula text as a user types it to BIFF8 tokens in
// reverse Polish order, one routine per precedence level, keeping the spaces
// of the text as attribute tokens and checking function argument counts.
#pragma once

#include "spreadsheet/formula/FormulaContext.h"
#include "spreadsheet/formula/TWhiteSpaceStack.h"

#include <QString>

#include <cstdint>
#include <span>
#include <vector>

namespace spreadsheet {

class TParseString
{
public:
    // Operand classes of the formula's result.
    enum : uint8_t { ValueClass = 0, ReferenceClass = 1, ArrayClass = 2 };

    TParseString(const QString &formulaText, uint8_t resultClass, FormulaContext *context,
                 const FormulaNames *names);
    // For NAME records: with force3D every cell reference becomes a 3D
    // reference to defaultSheet with absolute row and column.
    TParseString(const QString &formulaText, uint8_t resultClass, const QString &defaultSheet, bool force3D,
                 FormulaContext *context, const FormulaNames *names);

    // Raises the parser's messages; nothing is produced on error.
    void Parse();

    // Token bytes + 2 + additional bytes.
    int TotalSize() const;
    // The u16 token size, the tokens, the additional data at dest[offset].
    void CopyToPtr(std::span<uint8_t> dest, size_t offset) const;
    // The tokens and additional data without the size word.
    void CopyTokensTo(std::span<uint8_t> dest, size_t offset) const;
    const std::vector<uint8_t> &Tokens() const { return m_tokens; }

private:
    // Text access; ParsePos of the engine is m_pos + 1.
    bool AtEnd() const { return m_pos >= m_text.size(); }
    QChar Current() const { return AtEnd() ? QChar() : m_text.at(m_pos); }
    QChar PeekPastSpaces() const;
    void Advance();
    void SkipWhitespace();

    void AddToken(const std::vector<uint8_t> &bytes, int whitespaceEntries);
    void WriteWhitespace(uint16_t entry);
    void SetClass(uint8_t wanted);

    bool Comparison();
    bool Concatenation();
    bool Additive();
    bool Multiplicative();
    bool Power();
    bool Percent();
    bool Unary();
    bool RangeUnion();
    bool Primary();
    // A right operand that must be there.
    void Required(bool (TParseString::*level)());

    void Number();
    void Parentheses();
    void String();
    void ErrorLiteral();
    bool TryCellReference();
    void Identifier();
    void QuotedSheet();
    void Reference3d(const QString &sheetText);
    void FunctionCall(const QString &name);

    // Reads a cell address; false leaves the row or column out of range.
    bool ReadCell(int &row, int &col, uint16_t &word);
    std::vector<uint8_t> DefaultSheetRef();

    [[noreturn]] void UnexpectedChar() const;
    [[noreturn]] void Fail(const char *pattern) const;

    QString m_text;
    qsizetype m_pos = 0;
    std::vector<uint8_t> m_tokens;
    std::vector<uint8_t> m_extra; // array constants are refused, so this stays empty
    int m_maxErrorLen = 0;
    QString m_commaContext;
    long m_lastOperandPos = -1;
    qsizetype m_refStart = 0; // where the sheet name of a 3-D reference began
    const FormulaNames *m_names;
    FormulaContext *m_context;
    TWhiteSpaceStack m_whiteSpace;
    QString m_defaultSheet;
    bool m_force3D = false;
    uint8_t m_resultClass;
};

} // namespace spreadsheet
