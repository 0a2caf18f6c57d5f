// The consumer list of the distribution form: its filters as bound WHERE terms, and the rows
// a run needs from it.
#pragma once

#include "platform/sql/Database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace billing {

// The filter lists' item 0: any value. The meter serial's own item has no leading blank.
inline constexpr const char *anyValue = " * indiferent *";
inline constexpr const char *anyMeter = "* indiferent *";

// The form's filters; an empty text is item 0 (" * indiferent *").
struct ConsumerFilter
{
    std::string LOC;
    std::string NUMEP;
    std::string ROL;
    std::string SERIEC; // applies to types 1 and 2 only, where the meter serial is shown
    int TIP = 1;        // the distribution type, always a filter
};

// The WHERE terms of a filter with their values, in the order they bind.
struct FilterClause
{
    std::string where;
    std::vector<platform::Value> values;
};
FilterClause ConsumerWhere(const ConsumerFilter &filter);

// "SELECT <columns> FROM Oameni WHERE ... ORDER BY <order>".
std::string ConsumerListSql(const FilterClause &clause, const std::string &columns,
                            const std::string &orderBy = "LOC, NUMEP");

// The filtered list's statement for a model that takes no parameters: the values go into the
// connection's temporary table ConsumFilter (bound), and the WHERE terms read them from there,
// so no typed text ever becomes SQL.
std::string BoundConsumerListSql(platform::Database &db, const ConsumerFilter &filter,
                                 const std::string &columns, const std::string &orderBy = "LOC, NUMEP");

// The columns of the distribution form's consumer list, IDOM first.
inline constexpr const char *DistributionListColumns =
    "IDOM, LOC, NUMEP, ROL, ADRESA, SERIEC, IDX, COTA, NRPERS, CANAL";

// The list's order after a click on a column title: by that column, roll numbers as numbers;
// nothing for a field the list does not hold.
std::optional<std::string> ConsumerListOrder(const std::string &field);

// The runs of the undo picker, oldest first (DATAF, SERIEF, NRF), or by a column title's field,
// the type's words by TIP; TipC holds those words.
std::string DistributionRunsSql(const std::string &sortField = std::string());

// What the checks need of a listed consumer.
struct ListedConsumer
{
    std::int64_t IDOM = 0;
    std::string NUMEP;
    double IDX = 0;
};

// The consumers the filter lists, in the form's order (LOC, NUMEP).
std::vector<ListedConsumer> ListConsumers(platform::Database &db, const ConsumerFilter &filter);

} // namespace billing
