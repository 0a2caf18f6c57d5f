// Today's date as the program sees it: the system's, or a fixed day given by a
// test or a tool's --today. Built in main and passed down like the settings.
#pragma once

#include <QDate>

namespace frame {

class Clock
{
public:
    // The system's date, read each time it is asked for.
    static Clock System() { return Clock(QDate()); }
    // Always the given day.
    static Clock Fixed(QDate day) { return Clock(day); }

    QDate today() const { return m_fixed.isValid() ? m_fixed : QDate::currentDate(); }
    bool isFixed() const { return m_fixed.isValid(); }

private:
    explicit Clock(QDate fixed) : m_fixed(fixed) {}
    QDate m_fixed;
};

} // namespace frame
