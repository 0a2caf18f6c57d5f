// Romanian text order: the plain comparison, and the collation the dBASE tables declare on their
// text columns (ORDER BY, GROUP BY, DISTINCT and comparisons use it without being told).
#include "sql_fixture.h"

#include "platform/sql/Database.h"
#include "platform/sql/RomanianCollation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace platform;

namespace {

int sign(int v)
{
    return (v > 0) - (v < 0);
}

std::string joined(const std::vector<std::string> &names)
{
    std::string out;
    for (const std::string &n : names)
        out += (out.empty() ? "" : "|") + n;
    return out;
}

// The names a clerk expects in this order; ş/ș and ţ/ț mixed on purpose.
const std::vector<std::string> kOrderedNames = {"Ana",     "Ăgu",   "Âmbru",  "Bogdan", "Ilie",
                                                "Îonescu", "Sandu", "Şerban", "Ștefan", "Tudor",
                                                "Ținca",   "Ţugui", "Zamfir"};

} // namespace

TEST(RomanianCollation, ComparesTexts)
{
    const struct
    {
        const char *a;
        const char *b;
        int expected;
    } cases[] = {
        {"a", "ă", -1},
        {"ă", "â", -1},
        {"â", "b", -1},
        {"i", "î", -1},
        {"î", "j", -1},
        {"s", "ș", -1},
        {"ș", "t", -1},
        {"t", "ț", -1},
        {"ț", "u", -1},
        {"Zamfir", "Ăgu", 1},
        {"ana", "ANA", 0},
        {"ŞTEFAN", "ștefan", 0},
        {"Ţugui", "ţugui", 0},
        {"ş", "ș", 0},
        {"Ţ", "ț", 0},
        {"Ana", "Anabela", -1},
        {"Ana Maria", "Anabela", -1},
        {"10", "9", -1},
        {"9", "a", -1},
        {"", "a", -1},
        {"", "", 0},
        {"cafe", "café", -1},
        {"café", "cafea", -1},
        {"CAFÉ", "café", 0},
        {"2024-03-15", "2024-12-01", -1},
        // A malformed byte sorts after the letters and never reads past the text.
        {"a\xC3", "ab", 1},
        {"\xE2\x82", "\xE2\x82", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.a) + " vs " + c.b);
        EXPECT_EQ(sign(compareRomanian(c.a, c.b)), c.expected);
        EXPECT_EQ(sign(compareRomanian(c.b, c.a)), -c.expected);
    }
}

TEST(RomanianCollation, KeysAreEqualExactlyWhenTextsCompareEqual)
{
    const char *texts[] = {"ana",    "ANA",       "Ana ", "ăna",  "ĂNA",  "âna",   "ștefan", "ŞTEFAN",
                           "Ştefan", "stefan",    "café", "CAFÉ", "cafe", "ţugui", "Țugui",  "2024-03-15",
                           "a\xC3",  "a\xC3\xA3", "ÿ",    "Ÿ",    "ź",    "",      "Ţ",      "t"};
    for (const char *a : texts)
        for (const char *b : texts) {
            SCOPED_TRACE(std::string(a) + " vs " + b);
            EXPECT_EQ(romanianKey(a) == romanianKey(b), compareRomanian(a, b) == 0);
        }
}

TEST(RomanianCollation, SortsNamesInCpp)
{
    std::vector<std::string> names = kOrderedNames;
    std::reverse(names.begin(), names.end());
    std::sort(names.begin(), names.end(), RomanianLess());
    EXPECT_EQ(joined(names), joined(kOrderedNames));
}

class RomanianCollationSql : public ::testing::Test
{
protected:
    RomanianCollationSql() : folder("romaniancollation"), db(folder.path())
    {
        db.createTable("Oameni", sqltest::oameniFields());
        Transaction t = db.transaction();
        // Stored out of order, with case variants of the same locality.
        std::vector<std::string> names = kOrderedNames;
        std::rotate(names.begin(), names.begin() + 5, names.end());
        const char *localities[] = {"Şimleu Silvaniei", "ŞIMLEU SILVANIEI", "Zalău", "șimleu silvaniei"};
        int id = 1;
        for (const std::string &name : names) {
            db.execute("INSERT INTO Oameni (IDOM, NUMEP, LOC) VALUES (?, ?, ?)",
                       {std::int64_t(id), name, std::string(localities[id % 4])});
            ++id;
        }
        t.commit();
    }

    sqltest::ScratchFolder folder;
    Database db;
};

TEST_F(RomanianCollationSql, TextColumnsOrderGroupAndCompareInRomanian)
{
    // The tables hold the old code page, which writes ș and ț with a cedilla.
    std::vector<std::string> stored;
    for (const std::string &name : kOrderedNames) {
        std::string s = name;
        for (const auto &[comma, cedilla] : {std::pair<std::string, std::string>{"Ș", "Ş"}, {"Ț", "Ţ"}})
            if (s.rfind(comma, 0) == 0)
                s = cedilla + s.substr(comma.size());
        stored.push_back(s);
    }
    std::vector<std::string> descending = stored;
    std::reverse(descending.begin(), descending.end());
    const struct
    {
        const char *sql;
        std::string expected;
    } cases[] = {
        {"SELECT NUMEP FROM Oameni ORDER BY NUMEP", joined(stored)},
        {"SELECT NUMEP FROM Oameni ORDER BY NUMEP DESC", joined(descending)},
        {"SELECT NUMEP FROM Oameni WHERE NUMEP > 'Sandu' AND NUMEP < 'Tudor' ORDER BY 1", "Şerban|Ştefan"},
        // Equality goes through the column's index, keyed under the collation.
        {"SELECT NUMEP FROM Oameni WHERE NUMEP = 'ștefan'", "Ştefan"},
        {"SELECT NUMEP FROM Oameni WHERE NUMEP = ?1", "Ăgu"},
        {"SELECT a.IDOM = b.IDOM FROM Oameni a JOIN Oameni b ON b.NUMEP = upper(a.NUMEP) WHERE a.NUMEP = "
         "'Ana'",
         "1"},
        {"SELECT MIN(NUMEP), MAX(NUMEP) FROM Oameni", "Ana,Zamfir"},
        {"SELECT COUNT(DISTINCT LOC) FROM Oameni", "2"},
        {"SELECT COUNT(*) FROM Oameni GROUP BY LOC ORDER BY LOC", "10|3"},
        // Literal texts keep the plain order unless they ask for ours.
        {"SELECT 'Ăgu' < 'Bogdan', 'Ăgu' COLLATE ROMANIAN < 'Bogdan', 'Ștefan' = 'ştefan' COLLATE ROMANIAN",
         "0,1,1"},
        // Dates are ISO text and numbers are numbers: both keep their own order.
        {"SELECT typeof(IDOM), typeof(CONDATA) FROM Oameni LIMIT 1", "integer,null"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.sql);
        const bool bound = std::string(c.sql).find('?') != std::string::npos;
        EXPECT_EQ(bound ? sqltest::rows(db, c.sql, {std::string("ăGU")}) : sqltest::rows(db, c.sql),
                  c.expected);
    }
}
