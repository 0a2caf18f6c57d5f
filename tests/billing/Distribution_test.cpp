// Distribution runs of each kind checked row by row in the tables, their undo, and runs that
// fail or meet another workstation.
#include "billing/Distribution.h"
#include "billing_fixture.h"

#include <gtest/gtest.h>

#include <set>
#include <sys/wait.h>
#include <unistd.h>

using namespace billing;
using billingtest::DataFolder;

namespace {

// Prices are given as decimal text, so a value such as 2.345 does not pass through a double here.
Money c(const char *text)
{
    return Money::fromText(QString::fromLatin1(text)).value();
}

// Sets only the tariff mode and the two prices; a test that needs sewerage modes, steps or a
// subscription adds them to the result.
AdminSettings fixedPrice(const char *water, const char *sewer = "0")
{
    AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Fix;
    s.PretUApa = c(water);
    s.PretUC = c(sewer);
    return s;
}

// The months are left at their default, which the invoices show as 1.0. Invoices number from 100
// unless a test changes it.
DistributionInput input(DistributionType type, double newIndex = 0, double losses = 0)
{
    DistributionInput in;
    in.filter.TIP = static_cast<int>(type);
    in.newIndex = newIndex;
    in.losses = losses;
    in.series = "APA";
    in.firstNumber = 100;
    in.date = QDate(2026, 3, 15);
    return in;
}

// The amounts are rounded to two decimals inside the query, so the tests compare text and not
// doubles. Commas part the columns and bars part the rows, but the bars inside the second column
// come from this format.
const char *invoiceColumns =
    "SELECT IDOM, printf('%.2f|%.2f|%.2f|%.2f|%.2f|%.2f', CONSUMA, PIERDERE, PRETUA, "
    "PRETUC, ABONAMENT, TOTAL), NRLUNI, IDX0, IDX1 FROM Facturi ORDER BY IDOM";

// Runs over every consumer of the type, in the list's order, the cursor on the first.
RunResult distribute(DataFolder &folder, const AdminSettings &s, const DistributionInput &in)
{
    const std::vector<ListedConsumer> listed = ListConsumers(folder.db(), in.filter);
    std::vector<std::int64_t> ids;
    for (const ListedConsumer &consumer : listed)
        ids.push_back(consumer.IDOM);
    // The ids go in the order listed, which is also the order of numbering. With nobody listed, 0
    // stands for the cursor, since front() needs an element.
    return DistributeConsumption(folder.db(), folder.store(), s, in, ids, ids.empty() ? 0 : ids.front());
}

std::string indexes(DataFolder &folder)
{
    return folder.rows("SELECT IDOM, IDX FROM Oameni ORDER BY IDOM");
}

} // namespace

TEST(Distribution, FlatRateWithFractionalQuota)
{
    DataFolder folder("flat-rate");
    // Type 0, index 10, quota 3.7 m3.
    folder.addConsumer(1, "Sat", "Popescu", 0, 10, 3.7);
    // 3.7 at 2 is 7.40 and 3.7 at 1 is 3.70, together 11.10. The index goes from 10 to 13, as only
    // the 3 whole units count.
    const RunResult run = distribute(folder, fixedPrice("2", "1"), input(DistributionType::Pausal));
    EXPECT_EQ(run.invoices, 1);
    // The sewerage takes the quota too; the index moves by the whole part of it.
    EXPECT_EQ(folder.rows(invoiceColumns), "1,3.70|0.00|2.00|1.00|0.00|11.10,1.0,10,13");
    EXPECT_EQ(indexes(folder), "1,13");
    // Undo puts the index back to the 10 kept in the invoice's IDX0, then neither the invoice nor
    // the run's row remains.
    UndoDistribution(folder.db(), run.IDDIS);
    EXPECT_EQ(indexes(folder), "1,10");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Facturi"), "0");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Distrib"), "0");
}

TEST(Distribution, IndividualMeter)
{
    DataFolder folder("individual");
    folder.addConsumer(1, "Sat", "Ionescu", 1, 140, 0, 1, "NU");
    // The reading gives 150 - 140 = 10 and the losses add 2, so 36.00 is 12 at 3. The losses are
    // billed but do not move the index, which ends at 150.
    const RunResult run =
        distribute(folder, fixedPrice("3", "1"), input(DistributionType::Individual, 150, 2));
    // No sewerage for this consumer: the water part alone, 12 m3 at 3.
    EXPECT_EQ(folder.rows(invoiceColumns), "1,10.00|2.00|3.00|0.00|0.00|36.00,1.0,140,150");
    UndoDistribution(folder.db(), run.IDDIS);
    EXPECT_EQ(indexes(folder), "1,140");
}

TEST(Distribution, IndividualMeterOverSeveralMonthsOnSteps)
{
    DataFolder folder("individual-steps");
    folder.addConsumer(1, "Sat", "Ionescu", 1, 100, 0, 1, "NU");
    AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Variabil;
    // 12 m3 over two months is 6 a month: 5 at 2 and 1 at 3 make 13, and two months make 26. Only
    // the first two prices come into play.
    s.Prag[0] = c("5");
    s.Prag[1] = c("10");
    s.Prag[2] = c("20");
    s.Pret[0] = c("2");
    s.Pret[1] = c("3");
    DistributionInput in = input(DistributionType::Individual, 112);
    // The stored price shows as 2.17, from 26 / 12 = 2.1666. Multiplying the rounded 2.17 by 12
    // would give 26.04 and not 26.00.
    in.months = 2;
    distribute(folder, s, in);
    // 26 lei for 12 m3 over 2 months: the unit price keeps its decimals in the total.
    EXPECT_EQ(folder.rows(invoiceColumns), "1,12.00|0.00|2.17|0.00|0.00|26.00,2.0,100,112");
}

TEST(Distribution, CommonMeterSharedByQuota)
{
    DataFolder folder("common");
    // The quotas are 1, 1 and 2, so the shares are a quarter, a quarter and a half.
    folder.addConsumer(1, "Bloc", "A", 2, 100, 1);
    folder.addConsumer(2, "Bloc", "B", 2, 100, 1);
    folder.addConsumer(3, "Bloc", "C", 2, 0, 2);
    // The common meter prices at the fixed price even when the mode is another.
    AdminSettings s = fixedPrice("2");
    s.ModTarifApa = frame::TariffMode::DupaOm;
    // The meter moved 110 - 100 = 10, counted from the first consumer's index. A quarter is 2.5
    // plus 1 of the 4 lost, 3.5 at 2 making 7.00; the third pays twice that. Consumer 3 starts
    // from 0 but still gets a share of the 10, not 110 of its own, and all three end at 110.
    const RunResult run = distribute(folder, s, input(DistributionType::Comun, 110, 4));
    EXPECT_EQ(folder.rows(invoiceColumns), "1,2.50|1.00|2.00|0.00|0.00|7.00,1.0,100,110|"
                                           "2,2.50|1.00|2.00|0.00|0.00|7.00,1.0,100,110|"
                                           "3,5.00|2.00|2.00|0.00|0.00|14.00,1.0,0,110");
    // Another workstation meanwhile set consumer 2 to 0: the guard leaves it there.
    folder.db().execute("UPDATE Oameni SET IDX=0 WHERE IDOM=2");
    // An index goes back only where it is still the one the run wrote: consumers 1 and 3 stand at
    // 110 and return to 100 and 0, while consumer 2 no longer does and is not put back to 100.
    UndoDistribution(folder.db(), run.IDDIS);
    EXPECT_EQ(indexes(folder), "1,100|2,0|3,0");
}

TEST(Distribution, CommonMeterWithoutQuotas)
{
    DataFolder folder("common-zero");
    folder.addConsumer(1, "Bloc", "A", 2, 100, 0);
    folder.addConsumer(2, "Bloc", "B", 2, 100, 0);
    // The quotas add up to 0, so there is nothing to divide by; each consumer still gets an
    // invoice, with zero amounts.
    distribute(folder, fixedPrice("2"), input(DistributionType::Comun, 110, 4));
    EXPECT_EQ(folder.rows("SELECT printf('%.2f %.2f %.2f', CONSUMA, PIERDERE, TOTAL) FROM Facturi"),
              "0.00 0.00 0.00|0.00 0.00 0.00");
}

TEST(Distribution, SewerageModesAndSubscription)
{
    struct Case
    {
        frame::SewerMode mode;
        const char *canal;
        const char *total;
    };
    // 4 m3 at 2, sewerage 1.5, 3 persons, 50 percent, subscription 5 a month.
    const Case cases[] = {{frame::SewerMode::Fix, "DA", "14.50"},
                          {frame::SewerMode::Mc, "DA", "19.00"},
                          {frame::SewerMode::Pers, "DA", "17.50"},
                          {frame::SewerMode::Proc, "DA", "16.00"},
                          {frame::SewerMode::Mc, "NU", "13.00"}};
    for (const Case &t : cases) {
        SCOPED_TRACE(static_cast<int>(t.mode));
        // A new folder for each case, so the query below, which has no filter, finds a single
        // invoice.
        DataFolder folder("sewer");
        folder.addConsumer(1, "Sat", "Popescu", 0, 0, 4, 3, t.canal);
        AdminSettings s = fixedPrice("2", "1.5");
        s.Canal = t.mode;
        s.ProcVal = 50;
        s.AbDA = true;
        s.AbVal = c("5");
        distribute(folder, s, input(DistributionType::Pausal));
        EXPECT_EQ(folder.rows("SELECT printf('%.2f %.2f', ABONAMENT, TOTAL) FROM Facturi"),
                  std::string("5.00 ") + t.total);
    }
}

TEST(Distribution, StoredTotalsRoundHalfAwayFromZero)
{
    DataFolder folder("ties");
    folder.addConsumer(1, "Sat", "A", 0, 10, 3, 1, "NU");
    folder.addConsumer(2, "Sat", "B", 0, 10, -3, 1, "NU");
    // 3 x 2.345 is 7.035, halfway between two cents. Away from zero means 7.04 and -7.04; rounding
    // halves upward would give -7.03 for the negative one.
    distribute(folder, fixedPrice("2.345"), input(DistributionType::Pausal));
    EXPECT_EQ(folder.rows("SELECT IDOM, printf('%.2f', TOTAL) FROM Facturi ORDER BY IDOM"), "1,7.04|2,-7.04");
}

TEST(Distribution, NumbersRunRowAndTextsAsTyped)
{
    DataFolder folder("numbers");
    // Added in an order that is neither that of the ids nor that of the list, so the numbering
    // below can only come from the sort: Deal first, then Avram and Barbu of Sat.
    folder.addConsumer(3, "Deal", "Zamfir", 0, 0, 1);
    folder.addConsumer(1, "Sat", "Barbu", 0, 0, 1);
    folder.addConsumer(2, "Sat", "Avram", 0, 0, 1);
    DistributionInput in = input(DistributionType::Pausal);
    // Both kinds of quotes, which must come back from the table unchanged.
    in.obs1 = "Citire \"la poarta\"; 'contor' nou";
    // Long enough to show a cut, and expected back at its full 160 characters.
    in.obs2 = std::string(160, 'x');
    const RunResult run = distribute(folder, fixedPrice("2"), in);
    // Three invoices from 100 take 100 to 102, so the next free number is 103, and the shared
    // counter must agree.
    EXPECT_EQ(run.nextNumber, 103);
    EXPECT_EQ(folder.index("NRF"), "103");
    EXPECT_EQ(folder.store().ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEFACTURA")), "APA");
    // Consecutive numbers in the list's order (LOC, NUMEP), one run id for all.
    EXPECT_EQ(folder.rows("SELECT IDOM, SERIEF, NRF, DATAF, IDDIS FROM Facturi ORDER BY NRF"),
              "3,APA,100,2026-03-15,1|2,APA,101,2026-03-15,1|1,APA,102,2026-03-15,1");
    EXPECT_EQ(folder.rows("SELECT DISTINCT OBS1 FROM Facturi"), in.obs1);
    EXPECT_EQ(folder.rows("SELECT DISTINCT OBS2 FROM Facturi"), in.obs2);
    // The roll column holds 9 characters of the "any" text, as it always has.
    EXPECT_EQ(folder.rows("SELECT IDDIS, LOC, NUMEP, ROL, SERIEC, TIP, NRF, DATAF, SERIEF FROM Distrib"),
              "1, * indiferent *, * indiferent *, * indife,* indiferent *,0,100,2026-03-15,APA");
    // The counters hold the next id to give: run 1 leaves 2, and invoices 1 to 3 leave 4.
    EXPECT_EQ(folder.index("IDDIS"), "2");
    EXPECT_EQ(folder.index("IDFACT"), "4");
}

TEST(Distribution, FailedRunLeavesTablesAndCountersAsTheyWere)
{
    DataFolder folder("failure");
    folder.addConsumer(1, "Sat", "A", 0, 10, 2);
    // The second consumer's new index does not fit its column: the run fails after the first.
    folder.addConsumer(2, "Sat", "B", 0, 9999999999.0, 5);
    folder.addConsumer(3, "Sat", "C", 0, 10, 2);
    // Different from the typed 100, so a counter moved by the failed run could not pass for the
    // old one.
    folder.store().WriteIndex(QStringLiteral("NRF"), 90);
    const std::string before = indexes(folder);
    EXPECT_ANY_THROW(distribute(folder, fixedPrice("2"), input(DistributionType::Pausal)));
    EXPECT_EQ(indexes(folder), before);
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Facturi"), "0");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Distrib"), "0");
    // The ids and numbers went back with the run's records: nothing is skipped.
    EXPECT_EQ(folder.index("NRF"), "90");
    // Empty, and not 1: the counters did not exist before the run and must not be left behind by
    // it.
    EXPECT_EQ(folder.index("IDDIS"), "");
    EXPECT_EQ(folder.index("IDFACT"), "");
    EXPECT_EQ(folder.store().ReadSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEFACTURA")), "");

    // The next run goes through and numbers from the typed number, with the same ids.
    folder.db().execute("UPDATE Oameni SET IDX=0 WHERE IDOM=2");
    const RunResult run = distribute(folder, fixedPrice("2"), input(DistributionType::Pausal));
    // Run id 1 again, as the failed run gave its id back.
    EXPECT_EQ(run.IDDIS, 1);
    EXPECT_EQ(folder.rows("SELECT MIN(NRF), MAX(NRF) FROM Facturi"), "100,102");
}

TEST(Distribution, UndoOfAnUnknownRunIsRefused)
{
    DataFolder folder("undo-unknown");
    // With no such run in the folder, undo must throw and not quietly do nothing.
    EXPECT_THROW(UndoDistribution(folder.db(), 42), BillingError);
}

TEST(Distribution, BillsTheIndexAnotherProcessCommittedAfterTheList)
{
    DataFolder folder("other-process");
    folder.addConsumer(1, "Sat", "Ionescu", 1, 140, 0, 1, "NU");
    const DistributionInput in = input(DistributionType::Individual, 150);
    // Read before the other process writes, so this list keeps the old 140.
    const std::vector<ListedConsumer> listed = ListConsumers(folder.db(), in.filter);
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].IDX, 140);

    // A real second process, so the change reaches this one through the folder's files and not
    // through shared memory.
    const pid_t child = ::fork();
    if (child == 0) {
        // Failure is assumed until the update has gone through. Exceptions are caught and the
        // child leaves by _exit, so it neither returns into the test runner nor runs the
        // destructors of objects copied from the parent, such as the folder.
        int status = 1;
        try {
            platform::Database other(folder.path());
            other.execute("UPDATE Oameni SET IDX=145 WHERE IDOM=1");
            status = 0;
        } catch (...) {
        }
        ::_exit(status);
    }
    // Waiting here settles the order: the other process has committed and gone before the run
    // below starts.
    int status = -1;
    ::waitpid(child, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // Only the ids are handed over, not the readings, so the run has to read the index again: 150
    // - 145 = 5, where the old list would have billed 10.
    DistributeConsumption(folder.db(), folder.store(), fixedPrice("3"), in, {1}, 1);
    EXPECT_EQ(folder.rows("SELECT printf('%.2f', CONSUMA), IDX0, IDX1 FROM Facturi"), "5.00,145,150");
}

TEST(Distribution, RunsOfSeveralProcessesAtOnce)
{
    DataFolder folder("processes");
    constexpr int processes = 4, perProcess = 30;
    // Ids go 1 to 30, 101 to 130 and so on; with 30 to a process the blocks of 100 do not overlap.
    for (int p = 0; p < processes; ++p)
        for (int i = 0; i < perProcess; ++i)
            folder.addConsumer(p * 100 + i + 1, "Loc" + std::to_string(p), "N" + std::to_string(i), 0, 10,
                               1.5);

    std::vector<pid_t> children;
    // All the children are started before any is waited for, so that their runs can overlap.
    for (int p = 0; p < processes; ++p) {
        const pid_t child = ::fork();
        if (child == 0) {
            int status = 1;
            try {
                // Each child opens its own connection and does not use the one inherited through
                // fork.
                platform::Database db(folder.path());
                const QString path = QString::fromStdString(folder.path());
                frame::SettingsStore store(path, path);
                // The store is given the address of db, which is declared first and so is
                // destroyed after it.
                store.attach(&db);
                DistributionInput in = input(DistributionType::Pausal);
                // Each process bills its own place, so no consumer is billed twice; what they
                // compete for is the shared tables and the id counters.
                in.filter.LOC = "Loc" + std::to_string(p);
                // Starts at 1000, 2000, 3000 and 4000, far enough apart for 30 invoices each.
                in.firstNumber = 1000 * (p + 1);
                std::vector<std::int64_t> ids;
                for (const ListedConsumer &c : ListConsumers(db, in.filter))
                    ids.push_back(c.IDOM);
                DistributeConsumption(db, store, fixedPrice("2"), in, ids, ids.front());
                status = 0;
            } catch (...) {
            }
            ::_exit(status);
        }
        children.push_back(child);
    }
    for (pid_t child : children) {
        int status = -1;
        ::waitpid(child, &status, 0);
        // An EXPECT and not an ASSERT, so that after one failed child the others are still waited
        // for.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    // Every invoice is there once, ids never shared, every index moved once.
    EXPECT_EQ(folder.rows("SELECT COUNT(*), COUNT(DISTINCT IDFACT), COUNT(DISTINCT IDDIS) FROM Facturi"),
              std::to_string(processes * perProcess) + "," + std::to_string(processes * perProcess) + "," +
                  std::to_string(processes));
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Distrib"), std::to_string(processes));
    // 10 plus the whole part of 1.5 is 11. A single distinct value means that no index was missed,
    // moved twice or overwritten by another process.
    EXPECT_EQ(folder.rows("SELECT DISTINCT IDX FROM Oameni"), "11");
}
