// The token-to-text walker: each operand pushes its text, each operator pops
// its operands, and the last text standing is the formula.
#include "spreadsheet/formula/FormulaTokensToText.h"

#include "spreadsheet/formula/FormulaNumber.h"
#include "spreadsheet/formula/FormulaStrings.h"
#include "spreadsheet/formula/FormulaTokens.h"
#include "spreadsheet/formula/TCellFunctionData.h"
#include "spreadsheet/formula/TFormulaStack.h"

#include <vector>

namespace spreadsheet {

using namespace Tokens;
namespace Msg = FormulaMessages;

// Rebuilds formula text from postfix tokens with a stack of strings. FormulaTokensToText sets up a
// Renderer, which splits the data into the tokens and the additional data behind them; Run feeds
// Token until the tokens are used up and pops the result. Array constants and cached area lists
// lie in the additional data in token order, so each such token must consume its own share. Spaces
// from Attr tokens wait in the stack's Before fields until a later token puts them into its text.
// An Exp token renders the array formula it refers to with a second Renderer.
QString FormulaColumnLetters(int column)
{
    column &= 0xFF;
    QString letters;
    // Two letters are enough for 0 to 255: column 27 gives 27 / 26 - 1 = 0 and 27 % 26 = 1, so AB;
    // column 255 gives IV.
    if (column >= 26)
        letters += QChar(u'A' + column / 26 - 1);
    letters += QChar(u'A' + column % 26);
    return letters;
}

// Rows are stored from 0 and shown from 1, and a cleared relative flag prints a dollar sign: row 4
// with column word 0x4002 gives C$5.
QString FormulaCellText(int row, uint16_t columnWord)
{
    QString text;
    if (!(columnWord & ColumnRelative))
        text += u'$';
    text += FormulaColumnLetters(columnWord & 0xFF);
    if (!(columnWord & RowRelative))
        text += u'$';
    text += QString::number(row + 1);
    return text;
}

QString ErrorCodeText(uint8_t code)
{
    switch (code) {
    case 0x00: return QStringLiteral("#NULL!");
    case 0x07: return QStringLiteral("#DIV/0!");
    case 0x0F: return QStringLiteral("#VALUE!");
    case 0x17: return QStringLiteral("#REF!");
    case 0x1D: return QStringLiteral("#NAME?");
    case 0x24: return QStringLiteral("#NUM!");
    case 0x2A: return QStringLiteral("#N/A");
    default: return QStringLiteral("#UNKNOWN!");
    }
}

namespace {

// Inner quotes are doubled, so a"b becomes "a""b".
QString QuotedString(const QString &text)
{
    QString doubled = text;
    doubled.replace(u'"', QStringLiteral("\"\""));
    return u'"' + doubled + u'"';
}

QString AreaText(uint16_t firstRow, uint16_t lastRow, uint16_t firstWord, uint16_t lastWord,
                 bool always2Cells)
{
    if (!always2Cells) {
        // An area across columns 0 to 255 is written as rows only, such as 1:3. This test comes
        // before the one for whole columns, so an area covering the entire sheet is written as
        // rows.
        if ((firstWord & 0xFF) == 0 && (lastWord & 0xFF) == MaxColumn) {
            QString text;
            if (!(firstWord & RowRelative))
                text += u'$';
            text += QString::number(firstRow + 1) + u':';
            if (!(lastWord & RowRelative))
                text += u'$';
            return text + QString::number(lastRow + 1);
        }
        if (firstRow == 0 && lastRow == MaxRow) {
            QString text;
            if (!(firstWord & ColumnRelative))
                text += u'$';
            text += FormulaColumnLetters(firstWord & 0xFF) + u':';
            if (!(lastWord & ColumnRelative))
                text += u'$';
            return text + FormulaColumnLetters(lastWord & 0xFF);
        }
    }
    return FormulaCellText(firstRow, firstWord) + u':' + FormulaCellText(lastRow, lastWord);
}

[[noreturn]] void Unsupported(uint8_t id)
{
    throw EExcelException(Msg::Format(Msg::TokenNotSupported, {(long long)id}));
}

// Renders one token array. The stack and the position in m_extra advance with the tokens, so an
// instance serves a single Run, and the data must outlive it because only views are kept.
class Renderer
{
public:
    Renderer(std::span<const uint8_t> data, size_t start, const FormulaNames *names,
             const FormulaContext *context, bool insideArray)
        : m_names(names), m_context(context), m_insideArray(insideArray)
    {
        // The token length cce stands in the two bytes just before start, so start must be at
        // least 2.
        if (start < 2 || start > data.size())
            throw EExcelException(Msg::ErrorReadingRecord);
        const size_t cce = GetU16(data, start - 2);
        if (cce > data.size() - start)
            throw EExcelException(Msg::ErrorReadingRecord);
        m_tokens = data.subspan(start, cce);
        // What follows the tokens is the additional data; it may be empty, and then the first read
        // from it throws.
        m_extra = ByteReader(data.subspan(start + cce));
    }

    QString Run()
    {
        ByteReader in(m_tokens);
        while (in.Left() > 0)
            Token(in);
        return u'=' + m_stack.Pop();
    }

private:
    // Pending spaces go in front of the operand, where they stood in the formula.
    void PushOperand(const QString &text) { m_stack.Push(m_stack.BeforeNext + text); }

    // The right operand was pushed last, so it is popped first; swapping the pops would turn A1-B1
    // into B1-A1. No parentheses are added here, as the Paren tokens carry the grouping.
    void Binary(const char *op)
    {
        const QString b = m_stack.Pop();
        const QString a = m_stack.Pop();
        m_stack.Push(a + m_stack.BeforeNext + QLatin1String(op) + b);
    }

    // The context is needed only once a sheet has to be named, so formulas without such tokens
    // render with a null one.
    QString SheetPrefix(uint16_t index) const
    {
        if (!m_context)
            throw EExcelException(Msg::ReferencesNil);
        return m_context->SheetPrefix(index);
    }

    void Token(ByteReader &in)
    {
        const uint8_t id = in.U8();
        // Folding lets one case serve the three classes: 0x24, 0x44 and 0x64 all become Ref.
        // Errors still report the id as read.
        const uint8_t folded = Fold(id);
        if (folded > AreaErr3d)
            Unsupported(id);
        switch (folded) {
        case Exp: {
            const uint16_t row = in.U16();
            const uint16_t col = in.U16();
            // An array formula cannot hold another one; refusing it also ends
            // a record that points at itself.
            if (m_insideArray)
                Unsupported(id);
            if (!m_context)
                throw EExcelException(Msg::ReferencesNil);
            // Held in a local because the inner Renderer keeps only views into it.
            const std::vector<uint8_t> array = m_context->ArrayFormulaData(row, col);
            // An ARRAY record: 12 bytes of range and options, then cce and tokens.
            const QString inner = Renderer(array, 14, m_names, m_context, true).Run();
            PushOperand(u'{' + inner + u'}');
            break;
        }
        case Tbl: {
            const uint16_t row = in.U16();
            const uint16_t col = in.U16();
            if (!m_context)
                throw EExcelException(Msg::ReferencesNil);
            const std::vector<uint8_t> table = m_context->TableData(row, col);
            // Reading starts at byte 6; a shorter record makes the first read throw.
            ByteReader t(table, 6);
            const uint16_t flags = t.U16();
            const uint16_t rowInputRow = t.U16();
            const uint16_t rowInputCol = t.U16();
            const uint16_t colInputRow = t.U16();
            const uint16_t colInputCol = t.U16();
            // The mask clears the relative flags, so input cells print as absolute: row 1, column
            // 0 gives $A$2.
            QString args = FormulaCellText(rowInputRow, rowInputCol & 0xFF);
            args += u',';
            if (flags & 0x08)
                args += FormulaCellText(colInputRow, colInputCol & 0xFF);
            PushOperand(QStringLiteral("{=TABLE(") + args + QStringLiteral(")}"));
            break;
        }
        case Add: Binary("+"); break;
        case Sub: Binary("-"); break;
        case Mul: Binary("*"); break;
        case Div: Binary("/"); break;
        case Power: Binary("^"); break;
        case Concat: Binary("&"); break;
        case LessThan: Binary("<"); break;
        case LessEqual: Binary("<="); break;
        case Equal: Binary("="); break;
        case GreaterEqual: Binary(">="); break;
        case GreaterThan: Binary(">"); break;
        case NotEqual: Binary("<>"); break;
        case Isect: Binary(" "); break;
        case Union: Binary(","); break;
        case Range: Binary(":"); break;
        case UnaryPlus:
        case UnaryMinus: {
            const QString a = m_stack.Pop();
            m_stack.Push(m_stack.BeforeNext + (folded == UnaryPlus ? u'+' : u'-') + a);
            break;
        }
        case Percent: {
            const QString a = m_stack.Pop();
            m_stack.Push(a + m_stack.BeforeNext + u'%');
            break;
        }
        case Paren: {
            const QString a = m_stack.Pop();
            m_stack.Push(m_stack.BeforeOpenParen + u'(' + a + m_stack.BeforeCloseParen + u')');
            break;
        }
        case MissArg: PushOperand(QString()); break;
        case Str: PushOperand(QuotedString(ReadTokenString(in, false))); break;
        case Attr: Attribute(in); break;
        // These have no operands and leave the stack as it is.
        case Sheet:
        case EndSheet:
        case MemNoMemN: break;
        case Err: PushOperand(ErrorCodeText(in.U8())); break;
        case Bool: PushOperand(in.U8() == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE")); break;
        case Int: PushOperand(QString::number(in.U16())); break;
        case Num: PushOperand(FormulaNumberToText(in.F64())); break;
        case Array:
            // The token's own 7 operand bytes hold none of the values; ArrayConstant takes them
            // from m_extra, at the point where the previous user of that data stopped.
            in.Skip(7);
            PushOperand(ArrayConstant());
            break;
        // The token gives no argument count; -1 makes Function take it from the function's data.
        case Func: Function(FunctionByIndex(in.U16()), -1); break;
        case FuncVar: {
            // The top bit is not part of the count: 0x83 means three arguments.
            const int count = in.U8() & 0x7F;
            Function(FunctionByIndex(in.U16()), count);
            break;
        }
        case Name: {
            const uint16_t index = in.U16();
            in.Skip(2);
            PushOperand(NameText(index));
            break;
        }
        case Ref:
        case RefN: {
            const uint16_t row = in.U16();
            const uint16_t col = in.U16();
            PushOperand(FormulaCellText(row, col));
            break;
        }
        case Area:
        case AreaN: {
            const uint16_t r1 = in.U16(), r2 = in.U16(), c1 = in.U16(), c2 = in.U16();
            PushOperand(AreaText(r1, r2, c1, c2, false));
            break;
        }
        case MemArea:
        case MemAreaN: {
            in.Skip(6);
            // The cached area list in the additional data is only skipped.
            const uint16_t count = m_extra.U16();
            // An area takes 8 bytes. Without this skip, a later Array token would read its
            // constant out of the area list.
            m_extra.Skip(size_t(count) * 8);
            break;
        }
        case MemErr:
        // Nothing is pushed, because the tokens of the sub-expression follow and produce the text
        // themselves.
        case MemNoMem: in.Skip(6); break;
        case MemFunc: in.Skip(2); break;
        case RefErr:
            in.Skip(4);
            PushOperand(QStringLiteral("#REF!"));
            break;
        case AreaErr:
            in.Skip(8);
            PushOperand(QStringLiteral("#REF!"));
            break;
        case NameX: {
            const uint16_t sheet = in.U16();
            const uint16_t index = in.U16();
            in.Skip(2);
            if (!m_context)
                throw EExcelException(Msg::ReferencesNil);
            // A name that cannot be told is not rendered: an empty operand in
            // its place would read as another formula.
            const QString name = m_context->ExternNameText(sheet, index);
            if (name.isEmpty())
                Unsupported(id);
            PushOperand(SheetPrefix(sheet) + name);
            break;
        }
        case Ref3d: {
            const uint16_t sheet = in.U16();
            const uint16_t row = in.U16();
            const uint16_t col = in.U16();
            PushOperand(SheetPrefix(sheet) + FormulaCellText(row, col));
            break;
        }
        case Area3d: {
            const uint16_t sheet = in.U16();
            const uint16_t r1 = in.U16(), r2 = in.U16(), c1 = in.U16(), c2 = in.U16();
            // Areas with a sheet prefix are written with both corner cells, even when they span
            // whole rows or columns.
            PushOperand(SheetPrefix(sheet) + AreaText(r1, r2, c1, c2, true));
            break;
        }
        case RefErr3d:
            // Two bytes of sheet index and four of address, neither of which appears in the text.
            in.Skip(6);
            PushOperand(QStringLiteral("#REF!"));
            break;
        case AreaErr3d:
            in.Skip(10);
            PushOperand(QStringLiteral("#REF!"));
            break;
        default: Unsupported(id);
        }
    }

    void Attribute(ByteReader &in)
    {
        const uint8_t options = in.U8();
        const uint16_t data = in.U16();
        if (options & AttrChoose) {
            // The jump table has data + 1 two-byte entries and no effect on the text: a data value
            // of 2 skips 6 bytes.
            in.Skip((size_t(data) + 1) * 2);
        } else if (options & AttrSum) {
            // This attribute stands for a call with one argument, so it wraps the top text in
            // place of a Func token.
            const QString top = m_stack.Pop();
            m_stack.Push(QString::fromUtf16(FunctionByIndex(4).Name) + u'(' + top + u')');
        } else if (options & AttrSpace) {
            // The low byte tells the place and kind, the high byte how many: 0x0300 puts three
            // spaces before the next item.
            const uint8_t type = uint8_t(data & 0xFF);
            const int count = data >> 8;
            const QString spaces(count, u' ');
            const QString returns(count, u'\r');
            switch (type) {
            case 0: m_stack.BeforeNext = spaces; break;
            case 1: m_stack.BeforeNext = returns; break;
            case 2: m_stack.BeforeOpenParen = spaces; break;
            case 3: m_stack.BeforeOpenParen = returns; break;
            case 4: m_stack.BeforeCloseParen = spaces; break;
            case 5: m_stack.BeforeCloseParen = returns; break;
            default: break;
            }
        }
    }

    void Function(const TCellFunctionData &function, int count)
    {
        if (count < 0)
            count = function.MaxArgCount;
        // Filled from the back, since the last argument is on top of the stack. A count of 0 pops
        // nothing and gives empty parentheses.
        std::vector<QString> arguments(count);
        for (int i = count - 1; i >= 0; --i)
            arguments[i] = m_stack.Pop();
        QString text = QString::fromUtf16(function.Name) + u'(';
        for (int i = 0; i < count; ++i) {
            if (i > 0)
                text += u',';
            text += arguments[i];
        }
        // Spaces kept before the closing parenthesis render where they stood.
        PushOperand(text + m_stack.BeforeCloseParen + u')');
    }

    // Tokens count names from 1, so index 1 is entry 0 of the table and index 0 is out of range.
    QString NameText(uint16_t index) const
    {
        if (!m_names)
            throw EExcelException(Msg::NameTableNil);
        if (index < 1 || index > m_names->Count())
            throw EExcelException(Msg::Format(Msg::IndexOutOfRange, {(long long)index, QStringLiteral("Name"),
                                                                     0LL, (long long)m_names->Count()}));
        return m_names->NameText(index - 1);
    }

    QString ArrayConstant()
    {
        // Both sizes are stored less one: a column byte of 1 and a row word of 2 mean 2 columns
        // and 3 rows, written row by row as {1,2;3,4;5,6}.
        const int columns = m_extra.U8() + 1;
        const int rows = m_extra.U16() + 1;
        QString text = QStringLiteral("{");
        for (int r = 0; r < rows; ++r) {
            if (r > 0)
                text += u';';
            for (int c = 0; c < columns; ++c) {
                if (c > 0)
                    text += u',';
                const uint8_t type = m_extra.U8();
                switch (type) {
                case 0x01: text += FormulaNumberToText(m_extra.F64()); break;
                case 0x02: text += QuotedString(ReadTokenString(m_extra, true)); break;
                // Logical and error values use one byte and 7 of filling, the same 8 bytes as a
                // number; skipping the filling brings the reader to the next type byte.
                case 0x04:
                    text += m_extra.U8() == 1 ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
                    m_extra.Skip(7);
                    break;
                case 0x10:
                    text += ErrorCodeText(m_extra.U8());
                    m_extra.Skip(7);
                    break;
                default: Unsupported(type);
                }
            }
        }
        return text + u'}';
    }

    const FormulaNames *m_names;
    const FormulaContext *m_context;
    bool m_insideArray;
    std::span<const uint8_t> m_tokens;
    ByteReader m_extra{std::span<const uint8_t>()};
    TFormulaStack m_stack;
};

} // namespace

// The start position is that of the first token, not of the length before it. Passing false for
// insideArray lets this level follow an Exp token, which the inner level refuses.
QString FormulaTokensToText(std::span<const uint8_t> data, size_t start, const FormulaNames *names,
                            const FormulaContext *context)
{
    return Renderer(data, start, names, context, false).Run();
}

// Quotes are written even when the name has no blanks, and inner ones are doubled: It's gives
// 'It''s'!. An empty text gives no prefix at all, not a lone exclamation mark.
QString SheetPrefixText(const QString &sheetText)
{
    if (sheetText.isEmpty())
        return QString();
    QString doubled = sheetText;
    doubled.replace(u'\'', QStringLiteral("''"));
    return u'\'' + doubled + QStringLiteral("'!");
}

} // namespace spreadsheet
