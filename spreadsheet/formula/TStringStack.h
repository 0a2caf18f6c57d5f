// A stack of wide strings: the operand texts of a formula being rendered.
#pragma once

#include <QString>

#include <vector>

namespace spreadsheet {

class TStringStack
{
public:
    virtual ~TStringStack() = default;

    virtual void Push(const QString &text);
    const QString &Peek() const;
    QString Pop();
    int Count() const { return m_count; }

private:
    // Entries above m_count are left in place and overwritten by later pushes.
    std::vector<QString> m_items;
    int m_count = 0;
};

} // namespace spreadsheet
