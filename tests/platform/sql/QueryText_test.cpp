// What the list model reads from a statement's text: whether it is grouped, and the statement that
// reads a window of its rows, backwards when it has an order.
#include "platform/sql/QueryText.h"

#include <gtest/gtest.h>

using namespace platform::querytext;

TEST(QueryText, ReversedOrderTurnsEveryTerm)
{
    const struct
    {
        const char *terms;
        const char *reversed;
    } cases[] = {
        {" IDFACT", "IDFACT DESC"},
        {"NUMEP, IDOM DESC", "NUMEP DESC, IDOM ASC"},
        {"numep collate ro asc", "numep collate ro DESC"},
        {"DATAF NULLS LAST, 2", "DATAF DESC NULLS FIRST, 2 DESC"},
        {"x DESC NULLS FIRST", "x ASC NULLS LAST"},
        {"CAST(ROL AS INTEGER), coalesce(a, 'DESC')", "CAST(ROL AS INTEGER) DESC, coalesce(a, 'DESC') DESC"},
        {"CASE WHEN TIP = 'C' THEN 0 ELSE 1 END", "CASE WHEN TIP = 'C' THEN 0 ELSE 1 END DESC"},
        {"\"Desc\"", "\"Desc\" DESC"},
        // Nothing to turn, or a text that does not parse: no reversed order.
        {"", ""},
        {"a,", ""},
        {", a", ""},
        {"DESC", ""},
        {"a NULLS SOMETIMES", ""},
        {"f(a", ""},
        {"'open", ""},
    };
    for (const auto &c : cases)
        EXPECT_EQ(reversedOrder(c.terms), c.reversed) << c.terms;
}

TEST(QueryText, ShapeOfAStatement)
{
    const struct
    {
        const char *sql;
        bool grouped;
        const char *window;
        bool reversed;
    } cases[] = {
        {"SELECT IDFACT FROM Facturi ORDER BY IDFACT;", false,
         "SELECT IDFACT FROM Facturi ORDER BY IDFACT DESC LIMIT ?1 OFFSET ?2", true},
        {"SELECT * FROM Oameni o LEFT JOIN Facturi f ON f.IDOM = o.IDOM order by o.NUMEP, f.DATAF DESC",
         false,
         "SELECT * FROM Oameni o LEFT JOIN Facturi f ON f.IDOM = o.IDOM ORDER BY o.NUMEP DESC, f.DATAF ASC "
         "LIMIT ?1 OFFSET ?2",
         true},
        // Without an order, the window counts from the top; a comment at the end stays out.
        {"SELECT IDFACT FROM Facturi -- all of them", false, "SELECT IDFACT FROM Facturi LIMIT ?1 OFFSET ?2",
         false},
        // Orders and limits of subqueries and window functions are not the statement's.
        {"SELECT a, row_number() OVER (ORDER BY b) FROM (SELECT a, b FROM t ORDER BY a LIMIT 5)", false,
         "SELECT a, row_number() OVER (ORDER BY b) FROM (SELECT a, b FROM t ORDER BY a LIMIT 5) LIMIT ?1 "
         "OFFSET "
         "?2",
         false},
        {"SELECT 'ORDER BY x', \"LIMIT\" FROM t /* ORDER BY y */ ORDER BY 1", false,
         "SELECT 'ORDER BY x', \"LIMIT\" FROM t /* ORDER BY y */ ORDER BY 1 DESC LIMIT ?1 OFFSET ?2", true},
        {"SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1", false,
         "SELECT a FROM t UNION ALL SELECT b FROM u ORDER BY 1 DESC LIMIT ?1 OFFSET ?2", true},
        // A limit of its own: rows are read in order only.
        {"SELECT a FROM t ORDER BY a LIMIT 10", false, "", false},
        {"SELECT a FROM t LIMIT 10 OFFSET 5", false, "", false},
        // Grouped results are read whole; their windows are never needed, but still well formed.
        {"SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM ORDER BY 2", true,
         "SELECT IDOM, SUM(TOTAL) FROM Facturi GROUP BY IDOM ORDER BY 2 DESC LIMIT ?1 OFFSET ?2", true},
        {"SELECT DISTINCT LOC FROM Oameni", true, "SELECT DISTINCT LOC FROM Oameni LIMIT ?1 OFFSET ?2",
         false},
        {"SELECT a FROM t UNION SELECT b FROM u", true,
         "SELECT a FROM t UNION SELECT b FROM u LIMIT ?1 OFFSET ?2", false},
        {"SELECT a FROM t EXCEPT SELECT b FROM u", true,
         "SELECT a FROM t EXCEPT SELECT b FROM u LIMIT ?1 OFFSET ?2", false},
        {"SELECT COUNT(DISTINCT a) FROM t", false, "SELECT COUNT(DISTINCT a) FROM t LIMIT ?1 OFFSET ?2",
         false},
        // Texts the scanner does not follow are left to the engine.
        {"SELECT 'open FROM t", false, "", false},
        {"SELECT (a FROM t", false, "", false},
        {"SELECT a FROM t; SELECT b FROM u", false, "", false},
        {"", false, "", false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const Shape shape = shapeOf(c.sql);
        EXPECT_EQ(shape.grouped, c.grouped);
        EXPECT_EQ(shape.window, c.window);
        EXPECT_EQ(shape.reversed, c.reversed);
    }
}

TEST(QueryText, CountableDropsOnlyTheOuterOrder)
{
    const struct
    {
        const char *sql;
        const char *countable;
    } cases[] = {
        {"SELECT a FROM t ORDER BY a;  ", "SELECT a FROM t "},
        {"SELECT a FROM t ORDER BY a LIMIT 3 OFFSET 1", "SELECT a FROM t LIMIT 3 OFFSET 1"},
        {"SELECT a FROM (SELECT a FROM t ORDER BY a LIMIT 2)",
         "SELECT a FROM (SELECT a FROM t ORDER BY a LIMIT 2)"},
        {"SELECT 'it''s ORDER BY' FROM t", "SELECT 'it''s ORDER BY' FROM t"},
        {"SELECT a FROM t -- ORDER BY a", "SELECT a FROM t -- ORDER BY a"},
        {"SELECT 'open ORDER BY a", "SELECT 'open ORDER BY a"},
    };
    for (const auto &c : cases)
        EXPECT_EQ(countable(c.sql), c.countable) << c.sql;
}
