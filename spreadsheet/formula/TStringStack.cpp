// The operand stack of the token-to-text walker.
#include "spreadsheet/formula/TStringStack.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaMessages.h"

namespace spreadsheet {

namespace {
// Storage grows in steps so that one conversion allocates a handful of times.
constexpr size_t GrowStep = 10;
} // namespace

void TStringStack::Push(const QString &text)
{
    if ((size_t)m_count >= m_items.size())
        m_items.resize(m_items.size() + GrowStep);
    m_items[m_count++] = text;
}

const QString &TStringStack::Peek() const
{
    if (m_count < 1 || (size_t)(m_count - 1) >= m_items.size())
        throw EExcelException(FormulaMessages::StringStackEmpty);
    return m_items[m_count - 1];
}

QString TStringStack::Pop()
{
    QString top = Peek();
    --m_count;
    return top;
}

} // namespace spreadsheet
