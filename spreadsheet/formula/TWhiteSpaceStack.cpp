// The parser's white-space stack.
#include "spreadsheet/formula/TWhiteSpaceStack.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/formula/FormulaMessages.h"

namespace spreadsheet {

namespace {
constexpr size_t GrowStep = 10;
} // namespace

void TWhiteSpaceStack::Push(uint16_t entry)
{
    // m_count, not the vector's size, is the depth; popped slots stay allocated and are
    // overwritten by later pushes.
    if ((size_t)m_count >= m_items.size())
        m_items.resize(m_items.size() + GrowStep);
    m_items[m_count++] = entry;
}

uint16_t TWhiteSpaceStack::Peek() const
{
    if (m_count < 1 || (size_t)(m_count - 1) >= m_items.size())
        throw EExcelException(FormulaMessages::WhiteSpaceStackEmpty);
    return m_items[m_count - 1];
}

uint16_t TWhiteSpaceStack::Pop()
{
    // Peek throws on an empty stack before the count is lowered, so a failed Pop changes nothing.
    const uint16_t top = Peek();
    --m_count;
    return top;
}

} // namespace spreadsheet
