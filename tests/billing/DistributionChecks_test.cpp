// The checks before a run: what is refused, what is asked, and the numbering against the
// invoices already issued.
#include "billing/DistributionChecks.h"
#include "billing_fixture.h"
#include "platform/sql/IndexStore.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace billing;
using billingtest::DataFolder;

namespace {

// Issued invoices of series "APA": numbers 10 to 12 in March 2026, 20 in May, 5 in 2025.
void addInvoices(DataFolder &folder)
{
    // Both consumers are on individual meters (type 1) standing at 100. The invoices below point
    // to them by IDOM, which is how the name in an answer is found.
    folder.addConsumer(1, "Sat", "Popescu", 1, 100, 0);
    folder.addConsumer(2, "Sat", "Ionescu", 1, 100, 0);
    // Each row is number, date, consumer. The numbers leave a gap from 13 to 19, and the row of
    // 2025 sits apart so that the yearly limits of the searches show.
    const char *rows[][3] = {{"10", "2026-03-01", "1"},
                             {"11", "2026-03-01", "2"},
                             {"12", "2026-03-20", "1"},
                             {"20", "2026-05-10", "2"},
                             {"5", "2025-12-30", "2"}};
    // Gives IDFACT 1 to 5, clear of the 9 used for the other series below.
    int id = 0;
    for (auto &r : rows)
        folder.db().execute(
            "INSERT INTO Facturi (IDFACT, IDOM, SERIEF, NRF, DATAF) VALUES (?, ?, 'APA', ?, ?)",
            {std::int64_t(++id), std::int64_t(std::stoll(r[2])), std::int64_t(std::stoll(r[0])),
             std::string(r[1])});
    // A series with a double quote in its name: a lookup that pasted the series into quoted SQL
    // text would break on it.
    folder.db().execute("INSERT INTO Facturi (IDFACT, IDOM, SERIEF, NRF, DATAF) VALUES (9, 1, 'B\"X', 13, "
                        "'2026-03-02')");
}

QDate d(const char *iso)
{
    return QDate::fromString(QLatin1String(iso), Qt::ISODate);
}

// The calls the checks make, one line each; every question is answered with `answer`.
struct Recorder
{
    // Kept in the order the calls came, so that comparing the whole vector checks the order of the
    // messages as well as their words.
    std::vector<std::string> calls;
    bool answer = true;
    // Both callbacks hold `this`, so the Recorder must outlive the CheckUi it hands out and stay
    // where it is meanwhile.
    CheckUi ui()
    {
        CheckUi ui;
        // The field goes in as its enum number, which is the digit after "problem" in the expected
        // texts; renumbering CheckField changes them.
        ui.problem = [this](CheckField field, const std::string &text) {
            calls.push_back("problem " + std::to_string(static_cast<int>(field)) + ": " + text);
        };
        // What this returns decides whether the checks go on, so one Recorder says yes, or no, to
        // the whole series of questions.
        ui.ask = [this](const std::string &title, const std::string &text, MessageKind kind) {
            calls.push_back("ask " + std::to_string(static_cast<int>(kind)) + " " + title + ":" + text);
            return answer;
        };
        return ui;
    }
};

} // namespace

TEST(NumberingChecks, UsedNumbersOrderAndMonth)
{
    DataFolder folder("numbering");
    addInvoices(folder);
    // Shows the number found together with its consumer's name, so a hit on the right number
    // joined to the wrong consumer fails too.
    auto used = [&](std::int64_t first, std::int64_t count, const char *date) {
        const auto ref = FindUsedNumber(folder.db(), "APA", first, count, d(date));
        return ref ? std::to_string(ref->NRF) + " " + ref->NUMEP : std::string("-");
    };
    // Three numbers from 8 are 8, 9 and 10, so only the last of the range is taken; a range ending
    // one short would miss it.
    EXPECT_EQ(used(8, 3, "2026-04-01"), "10 Popescu");
    EXPECT_EQ(used(11, 1, "2026-04-01"), "11 Ionescu");
    // Seven numbers from 13 end at 19; counting one too many would reach the 20 issued in May.
    EXPECT_EQ(used(13, 7, "2026-04-01"), "-"); // 13 to 19 are free
    EXPECT_EQ(used(5, 1, "2026-04-01"), "-");  // 5 belongs to another year
    // The year comes from the date asked about: 1 January 2025 finds the invoice of 30 December
    // 2025, so the whole year counts and not just the days up to the date.
    EXPECT_EQ(used(5, 1, "2025-01-01"), "5 Ionescu");
    // The series must match whole: "B" does not find number 13 of B"X, while the full name does.
    EXPECT_FALSE(FindUsedNumber(folder.db(), "B", 13, 1, d("2026-04-01")));
    EXPECT_TRUE(FindUsedNumber(folder.db(), "B\"X", 13, 1, d("2026-04-01")));

    // Shows the number and date of the invoice that breaks the order. The lower numbers must not
    // be dated later than the new one, nor the higher ones earlier.
    auto order = [&](std::int64_t first, const char *date) {
        const auto ref = FindOutOfOrder(folder.db(), "APA", first, d(date));
        return ref ? std::to_string(ref->NRF) + " " + ref->DATAF.toString(Qt::ISODate).toStdString()
                   : std::string("-");
    };
    // In order on both sides: 10 to 12 are of March and 20 is of May, with 1 April between them.
    EXPECT_EQ(order(13, "2026-04-01"), "-");
    EXPECT_EQ(order(13, "2026-03-10"), "12 2026-03-20"); // a lower number dated later
    EXPECT_EQ(order(21, "2026-05-01"), "20 2026-05-10");
    EXPECT_EQ(order(15, "2026-06-01"), "20 2026-05-10"); // a higher number dated earlier
    // Number 5 is higher than 1 and dated 30 December 2025, before 2 January 2026; it would break
    // the order if the search crossed the year.
    EXPECT_EQ(order(1, "2026-01-02"), "-");              // last year's invoices do not count

    // Any day stands for its whole calendar month: 31 March finds consumer 1's invoices of earlier
    // in March, while the days just outside, 1 April and 28 February, find none.
    EXPECT_TRUE(FindInvoiceInMonth(folder.db(), 1, d("2026-03-31")));
    EXPECT_FALSE(FindInvoiceInMonth(folder.db(), 1, d("2026-04-01")));
    EXPECT_FALSE(FindInvoiceInMonth(folder.db(), 1, d("2026-02-28")));
    // The invoice is of 30 December, later than the date asked about but in the same month.
    EXPECT_TRUE(FindInvoiceInMonth(folder.db(), 2, d("2025-12-01")));
}

// The checks of a process that finds the index files kept before another workstation's commits:
// a run appended since, a run taken back, an invoice renumbered, each answered as the table says.
TEST(NumberingChecks, AnswerAsTheTableSaysPastTheIndexFiles)
{
    // The threshold belongs to the process and not to a folder, so the old value is kept here and
    // put back at the end.
    const std::uint32_t threshold = platform::IndexStore::fileThreshold();
    // Low enough for a table of six invoices to be kept in index files.
    platform::IndexStore::setFileThreshold(1);
    const std::string run = "INSERT INTO Facturi (IDFACT, IDOM, SERIEF, NRF, DATAF) VALUES "
                            "(10, 1, 'APA', 21, '2026-06-01'), (11, 2, 'APA', 22, '2026-06-01')";
    const struct
    {
        const char *what;
        // Run one after another through the fixture's own connection, between the first reader and
        // the next.
        std::vector<std::string> sql;
        // Four answers in turn: a used number, a break of order for 30, a break of order for 25,
        // and consumer 1's June. With invoice 20 turned into 30 of 1 July, the range 21 to 30
        // meets it at its last number, 30 itself is no lower number, and for 25 on 1 August it is
        // a higher number dated earlier.
        const char *answers;
        // How far the counter of loads may rise while the next reader answers, which tells an
        // answer got through the kept files from one that read the columns again.
        std::uint64_t loads;
    } cases[] = {
        {"a run appended", {run}, "21 Popescu | 21 2026-06-01 | - | month", 2},
        {"the run taken back", {run, "DELETE FROM Facturi WHERE NRF >= 21"}, "- | - | - | -", 2},
        {"an invoice renumbered and dated later",
         {"UPDATE Facturi SET NRF = 30, DATAF = '2026-07-01' WHERE NRF = 20"},
         "30 Ionescu | - | 30 2026-07-01 | -", 0},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DataFolder folder("numbering-files");
        addInvoices(folder);
        // Questions of a run of ten numbered from 21, of one numbered from 30 on 20 May and from 25
        // on 1 August, and of consumer 1's June.
        auto answers = [](platform::Database &db) {
            const auto used = FindUsedNumber(db, "APA", 21, 10, d("2026-06-15"));
            const auto later = FindOutOfOrder(db, "APA", 30, d("2026-05-20"));
            const auto earlier = FindOutOfOrder(db, "APA", 25, d("2026-08-01"));
            auto shown = [](const std::optional<InvoiceRef> &ref) {
                return ref ? std::to_string(ref->NRF) + " " + ref->DATAF.toString(Qt::ISODate).toStdString()
                           : std::string("-");
            };
            return (used ? std::to_string(used->NRF) + " " + used->NUMEP : std::string("-")) + " | " +
                   shown(later) + " | " + shown(earlier) + " | " +
                   (FindInvoiceInMonth(db, 1, d("2026-06-30")) ? "month" : "-");
        };
        // Settled, the table's indexes are kept in files by the first process that checks.
        std::this_thread::sleep_for(std::chrono::milliseconds(1100));
        {
            platform::Database first(folder.path());
            // Nothing to report before the changes: the highest number is 20, of 10 May, so 21 to
            // 30 are free, 20 May comes after it, nothing is above 25, and June has no invoice.
            EXPECT_EQ(answers(first), "- | - | - | -");
        }
        for (const std::string &sql : c.sql)
            folder.db().execute(sql);
        // The counter only adds up, so it is read after the writes and just before the next reader
        // opens; the difference is then that reader's own.
        const std::uint64_t loads = platform::IndexStore::loads();
        platform::Database next(folder.path());
        EXPECT_EQ(answers(next), c.answers);
        // The numbers and dates come from the files, and the records past them, where the
        // commits left those columns of the older invoices alone.
        EXPECT_EQ(platform::IndexStore::loads() - loads, c.loads);
    }
    platform::IndexStore::setFileThreshold(threshold);
}

TEST(NumberingChecks, RefusalsAndQuestionsInOrder)
{
    DataFolder folder("checks");
    addInvoices(folder);
    AdminSettings variable;
    variable.ModTarifApa = frame::TariffMode::Variabil;
    // The fields are IDOM, name and current index. The 100 here is what the new index is compared
    // with.
    const ListedConsumer popescu{1, "Popescu", 100}, ionescu{2, "Ionescu", 100};

    // Passes every check as it stands: 120 is above 100, number 13 is free and in order on 1
    // April, and Popescu has no invoice in April. Each case spoils it in its own way, so the calls
    // recorded come from that change or from the list given.
    DistributionInput base;
    base.filter.TIP = 1;
    base.newIndex = 120;
    base.series = "APA";
    base.firstNumber = 13;
    base.date = d("2026-04-01");

    struct Case
    {
        const char *name;
        // Applied to a fresh copy of the base, so no case carries over into the next.
        std::function<void(DistributionInput &)> change;
        std::vector<ListedConsumer> listed;
        // All the calls expected, in order. A refusal is the last of its list, as nothing is asked
        // after it; a question answered yes lets the checks go on, as with index 90 and then no
        // months.
        std::vector<std::string> calls;
        bool passes;
    };
    const Case cases[] = {
        {"all good", [](DistributionInput &) {}, {popescu}, {}, true},
        {"empty list",
         [](DistributionInput &) {},
         {},
         {"problem 0: Nu aveti nici un platitor in lista!"},
         false},
        {"no series",
         [](DistributionInput &in) { in.series.clear(); },
         {popescu},
         {"problem 1: Nu ati trecut seria facturii!"},
         false},
        {"no first number",
         [](DistributionInput &in) { in.firstNumber = 0; },
         {popescu},
         {"problem 2: Nu ati scris numarul primei facturi!"},
         false},
        {"dated 1752",
         [](DistributionInput &in) { in.date = QDate(1752, 9, 14); },
         {popescu},
         {"problem 5: Data incorecta! Anul trebuie sa fie intre 1900 si 2100."},
         false},
        {"negative index",
         [](DistributionInput &in) { in.newIndex = -1; },
         {popescu},
         {"problem 3: indexul nou nu poate fi negativ!"},
         false},
        {"two on one meter",
         [](DistributionInput &) {},
         {popescu, ionescu},
         {"problem 0: Nu pot fi mai multi pe un apometru individual!"},
         false},
        {"lower index, then no months",
         [](DistributionInput &in) { in.newIndex = 90, in.months = 0; },
         {popescu},
         {"ask 0 Adaugare consum:\nIndexul nou este mai mic decat indexul vechi = 100 mc!\n Continuam asa?",
          "problem 4: Numar de luni incorect!"},
         false},
        {"a common meter over two",
         [](DistributionInput &in) { in.filter.TIP = 2; },
         {popescu, ionescu},
         {"ask 3 Distribuire consum:\nDistribuim consumul la cei 2 beneficiari din tabel?"},
         true},
        {"number used, order, month",
         [](DistributionInput &in) {
             // Number 11 is already Ionescu's, of 1 March.
             in.firstNumber = 11;
             // On 25 March number 12, of 20 March, is higher but earlier, and Popescu already has
             // invoices in March, so all three questions come up in turn. Answered yes, they let
             // the run pass.
             in.date = d("2026-03-25");
         },
         {popescu},
         {"ask 0 Adaugare Consum:\nFactura APA nr.11 mai exista la Ionescu din 01.03.2026!\nCONTINUAM ASA?!",
          "ask 0 Adaugare Consum:\nExista Factura APA nr.12 din data de 20.03.2026 !\nNU se respecta ordinea "
          "cronologica a facturilor!\nCONTINUAM ASA?",
          "ask 0 Adaugare Consum:\nPentru Popescu ati mai eliberat o factura in luna 03.2026 !\nContinuam "
          "asa?"},
         true},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        DistributionInput in = base;
        t.change(in);
        Recorder recorder;
        // The current consumer is the first one listed. An empty list has no front to point to, so
        // null is passed instead.
        const bool passed = CheckDistribution(folder.db(), variable, in, t.listed,
                                              t.listed.empty() ? nullptr : &t.listed.front(), recorder.ui());
        EXPECT_EQ(passed, t.passes);
        EXPECT_EQ(recorder.calls, t.calls);
    }

    // Nu to the first question stops there.
    Recorder no;
    no.answer = false;
    DistributionInput in = base;
    // 90 is below the old index of 100, which raises the first question; the no makes the whole
    // check return false.
    in.newIndex = 90;
    EXPECT_FALSE(CheckDistribution(folder.db(), variable, in, {popescu}, &popescu, no.ui()));
    EXPECT_EQ(no.calls.size(), 1u);
}

TEST(ConsumerList, FiltersBindEveryTypedText)
{
    DataFolder folder("filters");
    // The place holds double quotes and the name an apostrophe, the two characters that would end
    // a quoted text in SQL.
    folder.addConsumer(1, "Sat \"Nou\"", "O'Brien", 1, 0, 0, 1, "DA", "Z-1");
    folder.addConsumer(2, "Sat \"Nou\"", "Avram", 1, 0, 0, 1, "DA", "Z-2");
    folder.addConsumer(3, "Deal", "Avram", 2, 0, 0);
    ConsumerFilter filter;
    filter.LOC = "Sat \"Nou\"";
    EXPECT_EQ(ListConsumers(folder.db(), filter).size(), 2u);
    // Added to the place, which stays set: both must match, so two consumers become one.
    filter.NUMEP = "O'Brien";
    const auto listed = ListConsumers(folder.db(), filter);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].IDOM, 1);
    // The model's statement reads the same values from the temporary table.
    filter.NUMEP.clear();
    // The place still holds while the name is cleared, and Z-2 then picks consumer 2 alone.
    filter.SERIEC = "Z-2";
    EXPECT_EQ(folder.rows(BoundConsumerListSql(folder.db(), filter, "IDOM")), "2");
    // Both consumers of the place are of type 1, so type 0 lists nobody.
    filter.TIP = 0; // the meter serial is no filter for flat rates
    EXPECT_EQ(folder.rows(BoundConsumerListSql(folder.db(), filter, "IDOM")), "");
    // Clears the place and the serial too; left in, they would shut out consumer 3, who is in
    // Deal.
    filter = {};
    filter.TIP = 2;
    EXPECT_EQ(folder.rows(BoundConsumerListSql(folder.db(), filter, "IDOM")), "3");
}

// A click on a column title orders the consumer list by that column (roll numbers as numbers,
// names in Romanian order), and the undo picker's runs by theirs (the type's words by TIP).
TEST(ConsumerList, OrdersByTheClickedColumn)
{
    DataFolder folder("list-orders");
    // Compared byte by byte, "Bogdan" would come before "avram", as capitals sort before small
    // letters. The expected order ignores case and puts Ș before Ţ.
    const char *names[] = {"Ţăran", "avram", "Șerban", "Bogdan"};
    // As numbers these run 2b, 9, 10, 100; as text they would run 10, 100, 2b, 9. The roll "2b"
    // counts by its leading digits.
    const char *rolls[] = {"10", "9", "100", "2b"};
    for (int i = 0; i < 4; ++i) {
        folder.addConsumer(i + 1, "Sat", names[i], 1, 0, 0);
        folder.db().execute("UPDATE Oameni SET ROL=? WHERE IDOM=?",
                            {std::string(rolls[i]), std::int64_t(i + 1)});
    }
    const ConsumerFilter all;
    struct Case
    {
        const char *field;
        const char *order; // the IDOMs; empty: no order of its own
    } cases[] = {
        {"ROL", "4|2|1|3"}, {"NUMEP", "2|4|3|1"}, {"IDOM", "1|2|3|4"}, {"TIPC", ""}, {"IDOM; DROP", ""},
    };
    for (const Case &c : cases) {
        // A field not known as a sortable column gives no order at all, so text such as "IDOM;
        // DROP" never gets into the statement.
        const std::optional<std::string> order = ConsumerListOrder(c.field);
        EXPECT_EQ(order.has_value(), *c.order != 0) << c.field;
        if (order)
            EXPECT_EQ(folder.rows(BoundConsumerListSql(folder.db(), all, "IDOM", *order)), c.order)
                << c.field;
    }

    // Runs 1 and 3 share a date, so only their numbers, 10 and 5, can tell them apart.
    folder.db().execute("INSERT INTO Distrib (IDDIS, LOC, TIP, DATAF, SERIEF, NRF) VALUES "
                        "(1, 'B', 2, '2026-01-05', 'A', 10), (2, 'A', 0, '2026-02-05', 'A', 20), "
                        "(3, 'C', 1, '2026-01-05', 'A', 5)");
    // An empty or unknown field gives 3, 1, 2: by date, with the lower number first on a shared
    // day. By type the order is 0, 1, 2, which is runs 2, 3, 1.
    struct Runs
    {
        const char *field;
        const char *order;
    } runs[] = {{"", "3|1|2"}, {"LOC", "2|1|3"}, {"TipC", "2|3|1"}, {"NRF", "3|1|2"}, {"OBS", "3|1|2"}};
    for (const Runs &r : runs)
        EXPECT_EQ(folder.rows("SELECT IDDIS FROM (" + DistributionRunsSql(r.field) + ")"), r.order)
            << r.field;
}
