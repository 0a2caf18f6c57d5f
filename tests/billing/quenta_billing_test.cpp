// quenta-billing from the shell: a run, its undo, a refusal, a balance and a split.
#include "billing_fixture.h"

#include <gtest/gtest.h>

using billingtest::DataFolder;
using billingtest::runProgram;

namespace {

int tool(const DataFolder &folder, std::vector<std::string> arguments, std::string *out)
{
    // The folder goes before the subcommand; the vector is taken by value, so the caller's list
    // stays reusable.
    arguments.insert(arguments.begin(), folder.path());
    return runProgram(QUENTA_BILLING_TOOL, arguments, out);
}

void prepare(DataFolder &folder)
{
    frame::AdminSettings s;
    s.ModTarifApa = frame::TariffMode::Fix;
    s.PretUApa = frame::Money::fromLei(3);
    s.Penal = true;
    folder.saveSettings(s);
    folder.addConsumer(1, "Sat", "Ionescu", 1, 140, 0, 1, "NU");
    folder.addConsumer(2, "Sat", "Popescu", 1, 20, 0, 1, "NU");
    // The consumers take ids 1 and 2, so the counter stands at 3.
    folder.store().WriteIndex(QStringLiteral("IDOM"), 3);
}

} // namespace

TEST(QuentaBilling, RunUndoAndRefusal)
{
    DataFolder folder("tool-run");
    prepare(folder);
    const std::vector<std::string> run = {
        "distribute", "--type", "1",       "--index", "150",    "--losses",   "2",      "--months",       "1",
        "--series",   "APA",    "--first", "7",       "--date", "2026-03-15", "--obs1", "Citire \"noua\""};
    // Extra arguments go after the shared ones, so a repeated option such as --index 30 follows
    // the original --index 150.
    auto with = [&run](std::vector<std::string> more) {
        more.insert(more.begin(), run.begin(), run.end());
        return more;
    };
    std::string out;

    // Two consumers on one individual meter: refused before anything is written.
    EXPECT_EQ(tool(folder, run, &out), 1);
    EXPECT_EQ(out, "Nu pot fi mai multi pe un apometru individual!\n");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Facturi"), "0");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Distrib"), "0");
    // The refusal must not use up a distribution number either: the counter has no value yet.
    EXPECT_EQ(folder.index("IDDIS"), "");

    EXPECT_EQ(tool(folder, with({"--name", "Ionescu"}), &out), 0) << out;
    EXPECT_EQ(out, "1\n");
    // Ionescu's meter goes from 140 to 150, so 10 consumed plus 2 lost makes 12 units, and at the
    // fixed price of 3 the total is 36.00. The quotes in the remark must survive the command line.
    EXPECT_EQ(
        folder.rows("SELECT IDOM, SERIEF, NRF, printf('%.2f %.2f %.2f', CONSUMA, PIERDERE, TOTAL), IDX0, "
                    "IDX1, OBS1 FROM Facturi"),
        "1,APA,7,10.00 2.00 36.00,140,150,Citire \"noua\"");
    EXPECT_EQ(folder.rows("SELECT ACTIUNE FROM Log"), "Adaugare Consum");

    // The same number again in the same year: the question stops the run without --yes.
    EXPECT_EQ(tool(folder, with({"--name", "Popescu", "--index", "30"}), &out), 1);
    EXPECT_EQ(out, "Factura APA nr.7 mai exista la Ionescu din 15.03.2026! CONTINUAM ASA?!\n");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Facturi"), "1");

    EXPECT_EQ(tool(folder, {"undo", "1"}, &out), 0) << out;
    EXPECT_EQ(out, "1\n");
    // Undo puts Ionescu's index back from 150 to 140; Popescu's stays at 20 since the stopped run
    // changed nothing.
    EXPECT_EQ(folder.rows("SELECT IDOM, IDX FROM Oameni ORDER BY IDOM"), "1,140|2,20");
    EXPECT_EQ(folder.rows("SELECT COUNT(*) FROM Facturi"), "0");

    // The first undo removed the record, so repeating it fails instead of moving the index again.
    EXPECT_EQ(tool(folder, {"undo", "1"}, &out), 1);
    EXPECT_EQ(out, "Consumul 1 nu exista!\n");
}

TEST(QuentaBilling, BalanceAndSplit)
{
    DataFolder folder("tool-balance");
    prepare(folder);
    folder.db().execute("UPDATE Oameni SET REST=50 WHERE IDOM=1");
    folder.db().execute("INSERT INTO Facturi (IDOM, IDFACT, TOTAL, DATAF) VALUES (1, 1, 100, '2026-01-10'), "
                        "(1, 2, 80, '2026-02-10'), (1, 3, 60, '2026-03-10')");
    folder.db().execute("INSERT INTO Chitante (IDOM, IDCHIT, SUMA, RESTANTA) VALUES (1, 1, 100, 50)");
    // Rows inserted directly by SQL do not pass through the counters, so each is set one past the
    // highest id used.
    folder.store().WriteIndex(QStringLiteral("IDFACT"), 4);
    folder.store().WriteIndex(QStringLiteral("IDCHIT"), 2);
    std::string out;
    EXPECT_EQ(tool(folder, {"balance", "1", "2026-04-30"}, &out), 0) << out;
    // The receipt counts as 100 + 50 = 150, leaving 50 + 240 + 2.20 - 150 = 142.20 to pay. It
    // covers the opening 50 and the January bill of 100, so the March 60 and February 80 stay
    // open, newest first, with penalties of 0.60 and 1.60.
    EXPECT_EQ(out, "REST,FACTURAT,PENALITATI,INCASAT,RESTPLATA\n50.00,240.00,2.20,150.00,142.20\n"
                   "60.00;0.60\n80.00;1.60\n");
    EXPECT_EQ(tool(folder, {"split", "1", "2026-04-30", "200"}, &out), 0) << out;
    // The three parts add up to the 200 paid: 2.20 for penalties, 80.00 for the older open bill
    // and the remaining 117.80 in SUMA. That includes the 57.80 paid beyond the 142.20 owed.
    EXPECT_EQ(out, "PENAL,SUMA,RESTANTA\n2.20,117.80,80.00\n");
    EXPECT_EQ(tool(folder, {"balance", "9", "2026-04-30"}, &out), 1);
    EXPECT_EQ(out, "Nu exista consumatorul 9!\n");
}
