// Totals of a table's records per value of a whole-number column (a consumer's invoices, say),
// as a GROUP BY of sums and counts would give them, read in one pass over the file.
//
// The engine's GROUP BY of a large table decodes whole columns into the column cache and orders
// every record by the key first; a pass that keeps only the totals holds a few blocks of records
// at a time, whatever the table's size.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

class Statement;
class TableSession;

struct TotalsRequest
{
    std::string key;                            // the column grouped by (numeric)
    std::vector<std::vector<std::string>> sums; // each SUM(A + B + ...) of these numeric columns
    std::string dates;                          // a date column whose count, earliest and latest are
                                                // wanted; empty for none
};

// A SUM as the engine keeps it while it adds: every value added in a double too, the whole numbers
// also in an integer that gives the result while no fraction came in.
struct SumState
{
    double real = 0;
    std::int64_t integer = 0;
    std::int64_t count = 0; // values added (NULL is none)
    bool approximate = false, overflow = false;
    // The SUM's value as Statement::toDouble reads it (0 when NULL).
    double result() const { return count == 0 ? 0 : approximate ? real : static_cast<double>(integer); }
};

// One group, as `SELECT key, COUNT(*), SUM(...)..., COUNT(dates), MIN(dates), MAX(dates) ... GROUP
// BY key` gives it.
struct KeyTotals
{
    std::optional<std::int64_t> key; // none: the records without a key
    std::int64_t rows = 0;
    std::vector<double> sums;         // each as Statement::toDouble reads the SUM (0 when NULL)
    std::int64_t dated = 0;           // records with a date
    std::int64_t first = 0, last = 0; // the earliest and latest date as yyyymmdd; 0 when none
    // Each sum as the pass left it, so that later records can be added as the engine would add
    // them; empty when the totals came from the statement.
    std::vector<SumState> states;
};

// The groups in the order the GROUP BY hands them (no key first, then ascending), each sum added
// in the records' order as the engine adds them. Nothing when the pass cannot answer exactly as
// the statement would (pending changes of a transaction, a key with a fraction, a cell that is
// not a plain number or date, a column unknown or of another type, an integer sum past 64 bits):
// the caller then runs the statement.
std::optional<std::vector<KeyTotals>> ReadKeyTotals(TableSession &session, const TotalsRequest &request);

// The same, for a table large enough to keep index files (see IndexStore): taken from the file
// kept for the request at the table's stamp; or from the file kept at an earlier stamp when every
// commit since only appended records or changed fields the request does not read, the appended
// records added by a pass over them alone; or read by a pass over the table. What was read is
// kept for the next reader.
std::optional<std::vector<KeyTotals>> ReadKeptKeyTotals(TableSession &session, const TotalsRequest &request);

// For tests: how many records a part of the pass decodes a round, and the fewest records per part
// (so that a small table goes through several parts and rounds); 0 puts the usual back.
void SetKeyTotalsRounds(std::uint32_t chunkRows, std::uint32_t rowsPerPart);

// The grouped statement that gives the same totals, one group a row: key, COUNT(*), each sum,
// and with dates COUNT, MIN and MAX of them.
std::string TotalsStatement(const std::string &table, const TotalsRequest &request);
// One row of that statement.
KeyTotals TotalsOfRow(const Statement &row, const TotalsRequest &request);

} // namespace platform
