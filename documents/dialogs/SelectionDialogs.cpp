/*
 * Makes each selection dialog when its accessor is first called and hands out the same object
 * afterwards, so its state lasts from one report to the next.
 */
#include "documents/dialogs/SelectionDialogs.h"

#include "documents/dialogs/TSelLocalit.h"
#include "documents/dialogs/TSelectDataF.h"
#include "documents/dialogs/TSelectPer.h"

namespace documents {

SelectionDialogs::SelectionDialogs(platform::Database &db, const frame::Clock &clock)
    : m_db(db), m_clock(clock)
{
}

// Defined here, where the dialog types are complete; unique_ptr needs that to delete them.
SelectionDialogs::~SelectionDialogs() = default;

TSelectPer &SelectionDialogs::Period()
{
    if (!m_period)
        m_period = std::make_unique<TSelectPer>(m_db, m_clock, TSelectPer::Problem{});
    return *m_period;
}

TSelectDataF &SelectionDialogs::Date()
{
    if (!m_date)
        m_date = std::make_unique<TSelectDataF>(m_clock);
    return *m_date;
}

TSelLocalit &SelectionDialogs::Locality()
{
    if (!m_locality)
        m_locality = std::make_unique<TSelLocalit>(m_db);
    return *m_locality;
}

} // namespace documents
