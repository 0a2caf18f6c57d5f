// The parser's stack of pending white space: per entry the low byte counts
// the spaces met, the high byte is the kind of space attribute to write.
#pragma once

#include <cstdint>
#include <vector>

namespace spreadsheet {

class TWhiteSpaceStack
{
public:
    virtual ~TWhiteSpaceStack() = default;

    virtual void Push(uint16_t entry);
    uint16_t Peek() const;
    uint16_t Pop();
    int Count() const { return m_count; }

private:
    std::vector<uint16_t> m_items;
    int m_count = 0;
};

} // namespace spreadsheet
