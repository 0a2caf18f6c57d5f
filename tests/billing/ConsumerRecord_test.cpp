// The consumer record: each check of "Memoreaza", the meter rules, add and change as stored,
// and the three-table delete landing whole or not at all.
#include "billing/ConsumerRecord.h"

#include "billing_fixture.h"
#include "frame/core/AuditLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

using namespace billing;
using billingtest::DataFolder;

namespace {

// The log is built on the database and store of the base, which C++ constructs before any member,
// so it can be handed to every write that records an action.
struct Folder : DataFolder
{
    explicit Folder(const std::string &name)
        : DataFolder(name), log(db(), store(), QStringLiteral("PC - test"))
    {
    }
    frame::AuditLog log;
};

// Passes every check although its text is untidy: doubled, outer and inner spaces are there to be
// cleaned on storing. The stop date equals the contract date, which is accepted only because CSTOP
// is not set. The share is left at its default, read back later as 1.00.
ConsumerRecord valid()
{
    ConsumerRecord c;
    c.NUMEP = "POPESCU  ION";
    c.LOC = " SAT ";
    c.ADRESA = "STR. \"MARE\" 1";
    c.CNP = "1800 101 221144";
    c.CONDATA = QDate(2024, 3, 1);
    c.CDATASTOP = QDate(2024, 3, 1);
    return c;
}

// Starts from the valid record and sets the share to 0, which a flat rate may not have but a
// metered consumer may. Type 1 is an individual meter, type 2 a common one.
ConsumerRecord meter(int tip, const char *series, std::int64_t index, const char *name)
{
    ConsumerRecord c = valid();
    c.TIP = tip;
    c.SERIEC = series;
    c.IDX = index;
    c.COTA = Money();
    c.NUMEP = name;
    c.CNP.clear();
    return c;
}

} // namespace

TEST(ConsumerRecord, EveryCheckInItsOrder)
{
    Folder folder("consumer-checks");
    struct Case
    {
        const char *name;
        std::function<void(ConsumerRecord &)> change;
        ConsumerField field;
        const char *text;
    };
    // Each case changes one thing in a valid record, so the reported field and text can come only
    // from that rule. The bad personal and fiscal codes differ from the accepted ones in their
    // last digit alone, and the two width cases are one character over the limit: 41 for 40 and 10
    // for 9.
    const Case cases[] = {
        {"flat rate with share 0", [](ConsumerRecord &c) { c.COTA = Money(); }, ConsumerField::CotaL,
         "Cota nu poate fi 0 !"},
        {"no name", [](ConsumerRecord &c) { c.NUMEP = "   "; }, ConsumerField::NumeL, "Lipseste numele!"},
        {"no locality", [](ConsumerRecord &c) { c.LOC.clear(); }, ConsumerField::LocL,
         "Lipseste localitatea!"},
        {"no address", [](ConsumerRecord &c) { c.ADRESA = " "; }, ConsumerField::AdresaL, "Lipseste Adresa!"},
        {"meter without series", [](ConsumerRecord &c) { c.TIP = 2; }, ConsumerField::SerieCL,
         "Lipseste Seria apometrului!"},
        {"bad personal code", [](ConsumerRecord &c) { c.CNP = "1800101221145"; }, ConsumerField::CNPL,
         "CNP incorect!"},
        {"bad fiscal code", [](ConsumerRecord &c) { c.CNP = "RO18547291"; }, ConsumerField::CNPL,
         "Cod Fiscal incorect!"},
        {"stop date on the contract date",
         [](ConsumerRecord &c) {
             // The stop date is compared only when the stop is on; an equal date is already
             // refused, while the day after is accepted further down.
             c.CSTOP = true;
             c.CDATASTOP = c.CONDATA;
         },
         ConsumerField::CDataStop, "Data expirarii mai mica decat data contractului !"},
        {"name wider than its column", [](ConsumerRecord &c) { c.NUMEP = std::string(41, 'A'); },
         ConsumerField::NumeL, "Textul are mai mult de 40 de caractere!"},
        {"roll number wider than its column", [](ConsumerRecord &c) { c.ROL = "1234567890"; },
         ConsumerField::ROLL, "Textul are mai mult de 9 de caractere!"},
        {"address outside cp1250", [](ConsumerRecord &c) { c.ADRESA = "ул. Ленина"; }, ConsumerField::AdresaL,
         "Textul contine caractere care nu pot fi memorate!"},
    };
    for (const Case &t : cases) {
        SCOPED_TRACE(t.name);
        // A fresh record for each case, so that one case's change does not leak into the next.
        ConsumerRecord c = valid();
        t.change(c);
        const std::optional<ConsumerProblem> problem = CheckConsumer(folder.db(), c);
        // The result is dereferenced below, so a missing problem has to end the test here.
        ASSERT_TRUE(problem.has_value());
        EXPECT_EQ(problem->field, t.field);
        EXPECT_EQ(problem->text, t.text);
    }
    // Accepted: a fiscal code with RO, an empty code, a metered consumer with share 0, a stop after the
    // contract.
    for (const char *code : {"RO 18547290", "", "1800101221144"}) {
        ConsumerRecord c = valid();
        c.CNP = code;
        EXPECT_FALSE(CheckConsumer(folder.db(), c).has_value()) << code;
    }
    // Share 0 and an empty code come from meter(), so this one record covers both along with the
    // stop one day after the contract.
    ConsumerRecord c = meter(1, "M1", 3, "A");
    c.CSTOP = true;
    c.CDATASTOP = c.CONDATA.addDays(1);
    EXPECT_FALSE(CheckConsumer(folder.db(), c).has_value());
    // The check is given the record itself, and this name must come out of it unchanged.
    EXPECT_EQ(c.NUMEP, "A");
}

TEST(ConsumerRecord, MeterSeriesRules)
{
    Folder folder("consumer-meters");
    // Sets the reference for series C1: index 5, held by UNU, whose name the refusal below quotes.
    AddConsumer(folder.db(), folder.store(), folder.log, meter(2, "C1", 5, "UNU"));
    // A common meter: the same series with the same index, or index 0, is accepted.
    AddConsumer(folder.db(), folder.store(), folder.log, meter(2, "C1", 5, "DOI"));
    // Index 0 on the consumer already stored leaves the series open, so the next one may come with
    // 9. The exemption works from either side.
    AddConsumer(folder.db(), folder.store(), folder.log, meter(2, "C2", 0, "ZERO"));
    ConsumerRecord afterZero = meter(2, "C2", 9, "NOUA");
    EXPECT_FALSE(CheckConsumer(folder.db(), afterZero).has_value());
    // 7 against the known 5, neither of them 0, so the index is refused and not the series.
    ConsumerRecord third = meter(2, "C1", 7, "TREI");
    const auto problem = CheckConsumer(folder.db(), third);
    ASSERT_TRUE(problem.has_value());
    EXPECT_EQ(problem->field, ConsumerField::IdxL);
    EXPECT_EQ(problem->text, "La apometrul cu aceasta serie, ati trecut la\nUNU indexul 5 !");
    EXPECT_EQ(KnownMeterIndex(folder.db(), "C1"), 5);
    // A blank series names no meter, so there is no index to find.
    EXPECT_FALSE(KnownMeterIndex(folder.db(), "  ").has_value());

    // An individual meter's series belongs to one consumer, whatever the indexes.
    const std::int64_t first =
        AddConsumer(folder.db(), folder.store(), folder.log, meter(1, "I1", 0, "PRIMUL"));
    // Both indexes are equal and 0, which would pass on a common meter; on an individual one the
    // series alone is enough to refuse.
    ConsumerRecord second = meter(1, "I1", 0, "AL DOILEA");
    const auto again = CheckConsumer(folder.db(), second);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->field, ConsumerField::SerieCL);
    EXPECT_EQ(again->text, "Mai exista un apometru individual cu aceeasi serie la PRIMUL !");
    // The consumer itself is left out when it is changed.
    ConsumerRecord self = *LoadConsumer(folder.db(), first);
    EXPECT_FALSE(CheckConsumer(folder.db(), self).has_value());
}

TEST(ConsumerRecord, AddChangeAndDeleteAsStored)
{
    Folder folder("consumer-writes");
    const std::int64_t idom = AddConsumer(folder.db(), folder.store(), folder.log, valid());
    EXPECT_EQ(idom, 1);
    // The counter holds the next free id, so it reads 2 after id 1 was given.
    EXPECT_EQ(folder.index("IDOM"), "2");
    // The amounts go through printf so that they compare as text with two decimals. The query is
    // kept because the same columns are read again after the change.
    const char *row = "SELECT IDOM, NUMEP, LOC, ADRESA, CNP, ROL, NRPERS, TIP, printf('%.2f', COTA), CANAL, "
                      "printf('%.2f', REST), CONDATA, CSTOP, CDATASTOP FROM Oameni";
    // Without penalty stop a new consumer stores the day before the contract.
    EXPECT_EQ(folder.rows(row),
              "1,POPESCU ION,SAT,STR. \"MARE\" 1,1800101221144,0,1,0,1.00,DA,0.00,2024-03-01,,"
              "2024-02-29");

    ConsumerRecord c = *LoadConsumer(folder.db(), idom);
    // The quotes in the name have to pass unharmed through both the table and the log entry.
    c.NUMEP = "SC \"X\" SRL";
    c.CNP = "18547290";
    c.REST = Money::fromUnits(-125050); // -12.505 is stored as -12.51
    c.CANAL = false;
    ChangeConsumer(folder.db(), folder.log, c);
    // A change without stop stores the contract date itself.
    EXPECT_EQ(folder.rows(row),
              "1,SC \"X\" SRL,SAT,STR. \"MARE\" 1,18547290,0,1,0,1.00,NU,-12.51,2024-03-01,,"
              "2024-03-01");
    // ChangeConsumer runs the checks itself and throws before writing; the log at the end
    // therefore shows one change, not two.
    c.NUMEP.clear();
    EXPECT_THROW(ChangeConsumer(folder.db(), folder.log, c), ConsumerRefused);

    // Added straight through the fixture, so this consumer leaves no entry in the log.
    folder.addConsumer(2, "SAT", "ALTUL", 0, 0, 1);
    // Each consumer gets one invoice and one receipt, so a delete that took too much or too little
    // would show in the list of ids below.
    for (std::int64_t who : {1, 2}) {
        folder.db().execute(
            "INSERT INTO Facturi (IDFACT, IDOM, NRF, DATAF, TOTAL) VALUES (?, ?, 1, '2026-01-01', 9)",
            {who, who});
        folder.db().execute(
            "INSERT INTO Chitante (IDCHIT, IDOM, NRC, DATAC, SUMA) VALUES (?, ?, 1, '2026-01-02', 9)",
            {who, who});
    }
    DeleteConsumer(folder.db(), folder.log, 1);
    // One 2 from each of the three tables: everything of consumer 1 is gone and nothing of
    // consumer 2.
    EXPECT_EQ(
        folder.rows("SELECT GROUP_CONCAT(IDOM) FROM (SELECT IDOM FROM Oameni UNION ALL SELECT IDOM FROM "
                    "Facturi UNION ALL SELECT IDOM FROM Chitante)"),
        "2,2,2");
    // The delete is logged under the name as last stored, not the empty one still held in the
    // record that was refused.
    EXPECT_EQ(folder.rows("SELECT ACTIUNE FROM Log ORDER BY IDLOG"),
              "Adaugare Consumator: POPESCU ION|Modificare Consumator: SC \"X\" SRL|Stergere Consumator: SC "
              "\"X\" SRL");
}

TEST(ConsumerRecord, DeleteFailingOnTheReceiptsLeavesAllThreeTables)
{
    Folder folder("consumer-delete-fails");
    folder.addConsumer(1, "SAT", "UNU", 0, 0, 1);
    folder.db().execute(
        "INSERT INTO Facturi (IDFACT, IDOM, NRF, DATAF, TOTAL) VALUES (1, 1, 1, '2026-01-01', 9)");
    folder.db().execute(
        "INSERT INTO Chitante (IDCHIT, IDOM, NRC, DATAC, SUMA) VALUES (1, 1, 1, '2026-01-02', 9)");
    // The receipts table made unreadable under the open connection: its delete fails after the other two ran.
    const std::filesystem::path receipts = std::filesystem::path(folder.path()) / "Chitante.dbf";
    const std::filesystem::path kept = std::filesystem::path(folder.path()) / "kept.bin";
    // The copy has to be made before the table is removed, as it is the only way to get the same
    // bytes back.
    std::filesystem::copy_file(receipts, kept);
    std::filesystem::remove(receipts);
    // A directory under the table's name exists but cannot be opened as a file, so the failure
    // does not depend on the permissions of the user running the test.
    std::filesystem::create_directory(receipts);
    // Any exception will do; what matters is the state of the tables afterwards.
    EXPECT_ANY_THROW(DeleteConsumer(folder.db(), folder.log, 1));
    // Removes the still empty directory to make room for the saved table.
    std::filesystem::remove(receipts);
    std::filesystem::copy_file(kept, receipts, std::filesystem::copy_options::overwrite_existing);
    // A new connection reads the tables from disk, so the counts do not rest on anything the
    // failed one still holds.
    platform::Database fresh(folder.path());
    // One row in each shows that the deletes which had already run were taken back with the failed
    // one.
    for (const char *table : {"Oameni", "Facturi", "Chitante"}) {
        platform::Statement st = fresh.prepare(std::string("SELECT COUNT(*) FROM ") + table);
        ASSERT_TRUE(st.step());
        EXPECT_EQ(st.toInt(0), 1) << table;
    }
}

// The dialog and the records screen's details show a flat rate's share and a meter's series and
// index; the details keep what they showed when the next consumer is on a common meter.
TEST(ConsumerRecord, MeterFieldsFollowTheDistributionType)
{
    // In each pair the first flag is for the meter's series and index, the second for the share.
    // The panel's value is optional, and an empty one means leave the fields as they are, which
    // the dialog never answers.
    struct Case
    {
        int tip;
        MeterFieldsShown dialog;
        std::optional<MeterFieldsShown> panel;
    } cases[] = {
        {0, {false, true}, MeterFieldsShown{false, true}},
        {1, {true, false}, MeterFieldsShown{true, false}},
        {2, {true, false}, std::nullopt},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(DialogMeterFields(c.tip), c.dialog) << c.tip;
        EXPECT_EQ(PanelMeterFields(c.tip), c.panel) << c.tip;
    }
}
