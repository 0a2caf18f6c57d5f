// The records screen's lists: sorting by title (roll numbers numerically), the name search with
// quotes, % and _, and the computed columns.
#include "billing/RecordsScreen.h"

#include "billing_fixture.h"

#include <gtest/gtest.h>

using namespace billing;

TEST(RecordsScreen, SortNameSearchAndComputedColumns)
{
    billingtest::DataFolder folder("records-list");
    const char *names[] = {"POP \"X\"", "POP%A", "POPA", "POP_B", "pop", "IONESCU"};
    const char *rolls[] = {"10", "9", "100", "2", "1", "33"};
    for (int i = 0; i < 6; ++i)
        folder.addConsumer(i + 1, "SAT", names[i], i % 3, 0, 1);
    for (int i = 0; i < 6; ++i)
        folder.db().execute("UPDATE Oameni SET ROL=? WHERE IDOM=?",
                            {std::string(rolls[i]), std::int64_t(i + 1)});
    folder.db().execute(
        "UPDATE Oameni SET CONNR=' C1 ', CONDATA='2024-02-03', CSTOP='X', CDATASTOP='2025-01-02' "
        "WHERE IDOM=1");
    auto list = [&](const std::string &sort, const std::string &name) {
        SetRecordsName(folder.db(), name);
        return folder.rows("SELECT NUMEP FROM (" + RecordsConsumerSql(sort) + ")");
    };
    EXPECT_EQ(list("ROL", ""), "pop|POP_B|POP%A|POP \"X\"|IONESCU|POPA");
    // Names sort in the Romanian order of the data tables: letter case does not count.
    EXPECT_EQ(list("NUMEP", ""), "IONESCU|pop|POP \"X\"|POP%A|POP_B|POPA");
    EXPECT_EQ(list("CONDATAS", "POP \""), "POP \"X\"");
    // A prefix matches whatever its case; % and _ are plain characters.
    EXPECT_EQ(list("NUMEP", "POP"), "pop|POP \"X\"|POP%A|POP_B|POPA");
    EXPECT_EQ(list("NUMEP", "POP%"), "POP%A");
    EXPECT_EQ(list("NUMEP", "POP_"), "POP_B");
    EXPECT_EQ(list("NUMEP", "po"), "pop|POP \"X\"|POP%A|POP_B|POPA");
    EXPECT_EQ(list("NUMEP", "X"), "");
    EXPECT_FALSE(SortKeyOfField("TIPC").has_value());
    EXPECT_EQ(SortKeyOfField("CDATASTOPS"), "CDATASTOP");

    SetRecordsName(folder.db(), "");
    EXPECT_EQ(folder.rows("SELECT NUMEP, CONDATAS, CDATASTOPS, TIPC FROM (" + RecordsConsumerSql() +
                          ") WHERE IDOM IN (1, 2)"),
              "POP \"X\",03.02.2024,02.01.2025,pausal|POP%A,,-,apometru individual");

    folder.db().execute("INSERT INTO Chitante (IDOM, IDCHIT, TIP, NRC, DATAC, SUMA, PENAL, RESTANTA) VALUES "
                        "(2, 1, 'B', 1, '2026-01-02', 10, 1.5, 5), (1, 2, 'C', 1, '2026-01-01', 1, 0, 0)");
    SetRecordsConsumer(folder.db(), 2);
    EXPECT_EQ(folder.rows("SELECT IDCHIT, DOCJUS, TOTAL FROM (" + RecordsReceiptsSql() + ")"),
              "1,CARD BANCAR,16.50");
}

// The screen reads the list as keys in order and each consumer's columns by his key: together the
// same rows in the same order as the whole statement, for every sort and with the name search, equal
// sort keys included.
TEST(RecordsScreen, TheListReadByKeysIsTheWholeList)
{
    billingtest::DataFolder folder("records-keys");
    const char *names[] = {"POPA ION", "popa ion", "IONESCU", "Ştefan", "ȘTEFAN", "POPESCU", "Agu"};
    const char *rolls[] = {"10", "9", "", "2", "9", "x", "100"};
    for (int i = 0; i < 7; ++i) {
        folder.addConsumer(20 - i, i < 4 ? "SAT" : "ORAS", names[i], i % 3, i % 2 * 12.5, 1);
        folder.db().execute("UPDATE Oameni SET ROL=?, CNP=? WHERE IDOM=?",
                            {std::string(rolls[i]), std::string(i % 2 ? "1" : ""), std::int64_t(20 - i)});
    }
    folder.db().execute("UPDATE Oameni SET CONNR='C1', CONDATA='2024-02-03', CSTOP='X', CDATASTOP='2025-01-02' "
                        "WHERE IDOM IN (20, 17)");
    folder.db().execute("DELETE FROM Oameni WHERE IDOM=18");
    for (const char *sort : {"NUMEP", "ROL", "LOC", "CNP", "CONDATAS", "CDATASTOPS", "IDX", "TIP", "IDOM"}) {
        for (const char *name : {"", "popa", "ş"}) {
            SCOPED_TRACE(std::string(sort) + " / " + name);
            SetRecordsName(folder.db(), name);
            std::string byKeys;
            platform::Statement keys = folder.db().prepare(RecordsConsumerKeysSql(sort));
            while (keys.step())
                byKeys += (byKeys.empty() ? "" : "|") +
                          folder.rows(RecordsConsumerRowSql(), {keys.toInt(0), keys.toInt(1)});
            EXPECT_EQ(byKeys, folder.rows(RecordsConsumerSql(sort)));
        }
    }
}

// While the list is shown, another workstation's pack moves the consumers' records: each key read
// before still shows its own consumer, found at his new record, and never the one now at his old
// record. (A pack needs the table free of this process's handles, so the move is made here by
// hand: consumer 3's record comes to hold another consumer and he is written at a record of his
// own.)
TEST(RecordsScreen, KeysReadBeforeTheRecordsMoveStillShowTheirOwnConsumers)
{
    billingtest::DataFolder folder("records-moved");
    for (int i = 0; i < 5; ++i)
        folder.addConsumer(i + 1, "SAT", "NUME " + std::to_string(i), 0, 0, 1);
    SetRecordsName(folder.db(), "");
    std::vector<std::pair<std::int64_t, std::int64_t>> keys;
    {
        platform::Statement read = folder.db().prepare(RecordsConsumerKeysSql("IDOM"));
        while (read.step())
            keys.emplace_back(read.toInt(0), read.toInt(1));
    }
    folder.db().execute("UPDATE Oameni SET IDOM=9, NUMEP='ALTUL' WHERE IDOM=3");
    folder.addConsumer(3, "SAT", "NUME 2 MUTAT", 0, 0, 1);
    folder.db().execute("DELETE FROM Oameni WHERE IDOM=5");
    std::string byKeys;
    for (const auto &[key, idom] : keys)
        byKeys += (byKeys.empty() ? "" : "|") +
                  folder.rows("SELECT IDOM, NUMEP FROM (" + RecordsConsumerRowSql() + ")", {key, idom});
    // The consumer deleted since shows nothing.
    EXPECT_EQ(byKeys, "1,NUME 0|2,NUME 1|3,NUME 2 MUTAT|4,NUME 3|");
}

// The name search finds names as they are stored, whatever their case and whichever way ş and ţ
// are written (cedilla or comma below), but keeps ă, â, î apart from a, i.
TEST(RecordsScreen, NameSearchUnderTheRomanianCollation)
{
    billingtest::DataFolder folder("records-search");
    const char *names[] = {"Popescu Ion",    "POPESCU ANA", "popescu maria", "Popa Vasile",
                           "Ştefan Ţurcanu", "ȘTEFĂNESCU",  "ştefan ion",    "Stan Petre",
                           "Ţepeş Radu",     "Țară Ana",    "Ăgu Ion",       "Agu Dan"};
    // The tables' code page has only the cedilla letters: ș and ț are stored as ş and ţ.
    for (int i = 0; i < 12; ++i)
        folder.addConsumer(i + 1, "SAT", names[i], 0, 0, 1);
    struct Case
    {
        const char *typed;
        const char *found;
    } cases[] = {
        {"popescu", "POPESCU ANA|Popescu Ion|popescu maria"},
        {"POPESCU ", "POPESCU ANA|Popescu Ion|popescu maria"},
        {"PoPa", "Popa Vasile"},
        {"ŞTEFAN", "ştefan ion|Ştefan Ţurcanu"},
        {"ștef", "ştefan ion|Ştefan Ţurcanu|ŞTEFĂNESCU"},
        {"ştefă", "ŞTEFĂNESCU"},
        {"stefan", ""},
        {"ț", "Ţară Ana|Ţepeş Radu"},
        {"ȚEPEȘ", "Ţepeş Radu"},
        {"ĂGU", "Ăgu Ion"},
        {"agu", "Agu Dan"},
        {"Popescu Ion Vasile", ""},
    };
    for (const Case &c : cases) {
        SetRecordsName(folder.db(), c.typed);
        EXPECT_EQ(folder.rows("SELECT NUMEP FROM (" + RecordsConsumerSql("NUMEP") + ")"), c.found) << c.typed;
    }
}

// A move on the consumer list reads the consumer's invoices and receipts through the tables'
// equality lookup on IDOM, not by scanning every invoice and receipt.
TEST(RecordsScreen, DetailListsLookUpTheConsumer)
{
    billingtest::DataFolder folder("records-plan");
    SetRecordsConsumer(folder.db(), 1);
    for (const std::string &sql : {RecordsInvoicesSql(), RecordsReceiptsSql()}) {
        platform::Statement plan = folder.db().prepare("EXPLAIN QUERY PLAN " + sql);
        std::string details;
        while (plan.step())
            details += plan.toText(3) + "\n";
        EXPECT_NE(details.find("VIRTUAL TABLE INDEX 2:"), std::string::npos) << details;
    }
}
