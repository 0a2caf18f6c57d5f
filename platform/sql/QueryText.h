// What the list model needs to know of a SELECT's text before it runs it: the statement to count,
// whether the result must be read whole, and the statement that reads a window of rows at any
// position (with its order reversed when it has one, so that the end is reached without stepping
// over every row before it).
//
// Only the statement's own clauses count: quotes, brackets, comments and parentheses (subqueries,
// window clauses, function arguments) are stepped over.
#pragma once

#include <string>

namespace platform::querytext {

// The statement to wrap in COUNT(*): without its closing semicolon and without its outermost ORDER
// BY, which cannot change how many rows there are but would make the count sort the whole result
// first. A LIMIT after it stays. An unbalanced text comes back as it is.
std::string countable(const std::string &sql);

// The table when the statement yields one row for each of its records: plain columns (names,
// "*", each perhaps with an alias) from that one table, with no clause but an ORDER BY. Empty
// otherwise.
std::string wholeTable(const std::string &sql);

struct Shape
{
    // GROUP BY, DISTINCT or a set operation that removes duplicates: the engine has done the whole
    // work by the time the first row comes out, so counting would do it twice.
    bool grouped = false;
    // The statement that reads `count` rows from `offset`: two parameters, ?1 the count and ?2 the
    // offset. Empty when windows cannot be read (a LIMIT of its own, a text that does not parse).
    std::string window;
    // The window statement runs the order backwards: its offset counts from the last row and its
    // rows come last first.
    bool reversed = false;
};

Shape shapeOf(const std::string &sql);

// The terms of an ORDER BY clause each turned the other way ("NUMEP, IDOM DESC" gives "NUMEP DESC,
// IDOM ASC"); NULLS FIRST and NULLS LAST swap too. Empty for an empty or unbalanced clause.
std::string reversedOrder(const std::string &terms);

} // namespace platform::querytext
