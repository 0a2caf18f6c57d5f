// The three selection dialogs of the reports, made at their first use and kept for
// the rest of the program, so each shows the values chosen the last time.
#pragma once

#include <memory>

namespace frame {
class Clock;
}
namespace platform {
class Database;
}

namespace documents {

class TSelectDataF;
class TSelectPer;
class TSelLocalit;

class SelectionDialogs
{
public:
    // The clock is kept by reference. The dialogs have no parent window: they belong to
    // this object, which the program keeps to its end.
    SelectionDialogs(platform::Database &db, const frame::Clock &clock);
    ~SelectionDialogs();
    SelectionDialogs(const SelectionDialogs &) = delete;
    SelectionDialogs &operator=(const SelectionDialogs &) = delete;

    TSelectPer &Period();
    TSelectDataF &Date();
    TSelLocalit &Locality();

private:
    platform::Database &m_db;
    const frame::Clock &m_clock;
    std::unique_ptr<TSelectPer> m_period;
    std::unique_ptr<TSelectDataF> m_date;
    std::unique_ptr<TSelLocalit> m_locality;
};

} // namespace documents
