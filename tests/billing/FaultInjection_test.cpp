// Every write point of an operation that changes the data folder, failed and crashed at.
//
// A clean run of the operation, with the fault-injection library preloaded in counting mode,
// lists the calls by which it changes the folder. Then, for every one of them, the operation
// runs again on a fresh copy of the folder, once with that call failing (ENOSPC or EIO, in
// turn) and once killed right after it. The next workstation to open the folder (its recovery
// included) must find it exactly as before the operation or exactly as after the clean run:
// every record of every table, the settings file byte for byte, no journal and no temporary
// file. A run that exits 0 must have left the "after" state, one that exits 1 the "before"
// state, so that a clerk who tries again after an error never saves twice; and a call that
// fails must fail the operation, never be passed over.
#include "billing_fixture.h"

#include "platform/sql/Database.h"
#include "platform/sql/IndexStore.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;
using billingtest::DataFolder;

namespace {

struct Outcome
{
    int exitCode = -1; // -1: killed
    std::string said;
};

struct FolderState
{
    std::map<std::string, std::vector<std::string>> tables;
    std::string settings;
    std::set<std::string> files;
    bool operator==(const FolderState &) const = default;
};

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// The folder as the next workstation finds it: opening it plays back what a crash left.
FolderState stateOf(const std::string &folder)
{
    FolderState state;
    {
        platform::Database db(folder);
        for (const std::string &table : db.tableNames()) {
            platform::Statement st = db.prepare("SELECT * FROM \"" + table + "\"");
            std::vector<std::string> &rows = state.tables[table];
            while (st.step()) {
                std::string row;
                for (int c = 0; c < st.columnCount(); ++c) {
                    // The audit row's date and time are those of its run.
                    const std::string column = st.columnName(c);
                    const bool clock = table == "Log" && (column == "DATAL" || column == "ORA");
                    row += (c ? "," : "") + (clock ? std::string("-") : st.isNull(c) ? "NULL" : st.toText(c));
                }
                rows.push_back(std::move(row));
            }
        }
    }
    state.settings = readFile(fs::path(folder) / "Ixo.i");
    for (const auto &entry : fs::directory_iterator(folder)) {
        const std::string name = entry.path().filename().string();
        // The lock files come and go with whoever opened the folder.
        if (name != "quenta.lock" && name != "Ixo.i.lck")
            state.files.insert(name);
    }
    return state;
}

void copyFolder(const std::string &from, const std::string &to)
{
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive);
}

struct Fault
{
    long at = 0; // 0: none, the counting run
    std::string mode = "enospc";
};

Outcome runWithFault(const std::string &program, const std::vector<std::string> &arguments,
                     const std::string &folder, const Fault &fault, const std::string &log)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    const QString preload = QStringLiteral(QUENTA_FAULT_LIBRARY);
    const QString earlier = env.value(QStringLiteral("LD_PRELOAD"));
    env.insert(QStringLiteral("LD_PRELOAD"), earlier.isEmpty() ? preload : earlier + ":" + preload);
    env.insert(QStringLiteral("QUENTA_FAULT_DIR"), QString::fromStdString(folder));
    env.insert(QStringLiteral("QUENTA_FAULT_AT"), QString::number(fault.at));
    env.insert(QStringLiteral("QUENTA_FAULT_MODE"), QString::fromStdString(fault.mode));
    if (!log.empty())
        env.insert(QStringLiteral("QUENTA_FAULT_LOG"), QString::fromStdString(log));
    // A killed run leaves no leak report to read; a failed one must not add one to its message.
    env.insert(QStringLiteral("ASAN_OPTIONS"), env.value(QStringLiteral("ASAN_OPTIONS")) + ":detect_leaks=0");
    QStringList list;
    list << QString::fromStdString(folder);
    for (const std::string &a : arguments)
        list << QString::fromStdString(a);
    QProcess process;
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(QString::fromStdString(program), list);
    Outcome outcome;
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        outcome.said = "did not finish";
        outcome.exitCode = -2;
        return outcome;
    }
    outcome.said = process.readAll().toStdString();
    outcome.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    return outcome;
}

struct Tally
{
    long points = 0;
    int runs = 0, before = 0, after = 0, other = 0;
};

// Runs the operation at every write point of its clean run, failing and killing; returns the
// counts and lists every run that ended in neither state, or in the wrong one for its exit.
// answers, when given, looks at the folder each run left, after the next workstation opened it:
// what it says is a problem.
Tally tryEveryWritePoint(const std::string &name, const std::string &program,
                         const std::vector<std::string> &arguments, const std::string &fixture,
                         std::vector<std::string> *problems,
                         const std::function<std::string(const std::string &folder)> &answers = {})
{
    const std::string work = fixture + "-run";
    const std::string log = fixture + "-points.log";
    Tally tally;
    struct Cleanup
    {
        std::string work, log;
        ~Cleanup()
        {
            std::error_code ignored;
            fs::remove_all(work, ignored);
            fs::remove(log, ignored);
        }
    } cleanup{work, log};

    const FolderState before = stateOf(fixture);
    copyFolder(fixture, work);
    fs::remove(log);
    const Outcome clean = runWithFault(program, arguments, work, {}, log);
    if (clean.exitCode != 0) {
        problems->push_back(name + ": the clean run failed: " + clean.said);
        return tally;
    }
    const FolderState after = stateOf(work);
    if (after == before) {
        problems->push_back(name + ": the clean run changed nothing");
        return tally;
    }
    std::vector<std::string> points;
    {
        std::ifstream in(log);
        for (std::string line; std::getline(in, line);)
            points.push_back(line);
    }
    tally.points = static_cast<long>(points.size());

    for (long n = 1; n <= tally.points; ++n) {
        for (const char *mode : {n % 2 ? "enospc" : "eio", "kill"}) {
            copyFolder(fixture, work);
            const Outcome outcome = runWithFault(program, arguments, work, {n, mode}, {});
            const FolderState found = stateOf(work);
            ++tally.runs;
            const std::string where = name + " at " + points[static_cast<size_t>(n - 1)] + " (" + mode +
                                      "), exit " + std::to_string(outcome.exitCode) + ": " + outcome.said;
            if (answers) {
                if (const std::string wrong = answers(work); !wrong.empty())
                    problems->push_back(where + " -> " + wrong);
            }
            bool fine = false;
            if (found == before) {
                ++tally.before;
                fine = outcome.exitCode == 1 || outcome.exitCode == -1;
            } else if (found == after) {
                ++tally.after;
                fine = outcome.exitCode == 0 || outcome.exitCode == -1;
            } else {
                ++tally.other;
                std::string differs;
                for (const auto &[table, rows] : after.tables)
                    if (found.tables.count(table) == 0 ||
                        (found.tables.at(table) != rows && found.tables.at(table) != before.tables.at(table)))
                        differs += " " + table;
                if (found.settings != before.settings && found.settings != after.settings)
                    differs += " Ixo.i";
                if (found.files != before.files && found.files != after.files) {
                    differs += " files:";
                    for (const std::string &file : found.files)
                        if (!after.files.count(file))
                            differs += " +" + file;
                }
                problems->push_back(where + " -> neither before nor after:" + differs);
                continue;
            }
            // A refused write, sync, rename or removal of the commit is never passed over as done
            // (a folder that cannot be forced to disk included): the operation fails and leaves
            // nothing. The lock file's counters are the one exception: they only spare other
            // workstations a look at the folder.
            // Nor are the index files and the notes beside them, which only spare readers a read of
            // the tables: one not written is read again.
            const std::string &point = points[static_cast<size_t>(n - 1)];
            const bool lockFile =
                point.size() > 12 && point.compare(point.size() - 12, 12, "/quenta.lock") == 0;
            const bool indexFile = point.find("/quenta.index/") != std::string::npos;
            if (std::string(mode) != "kill" && !lockFile && !indexFile &&
                (outcome.exitCode != 1 || !(found == before)))
                problems->push_back(where + " -> a refused call did not fail the operation");
            if (!fine)
                problems->push_back(where + " -> exit status does not match the folder");
            else if (outcome.exitCode == 1 && outcome.said.empty())
                problems->push_back(where + " -> failed without saying why");
        }
    }
    return tally;
}

class FaultInjection : public ::testing::Test
{
protected:
    static void report(const std::string &operation, const Tally &t, const std::vector<std::string> &problems)
    {
        std::cout << "| " << operation << " | " << t.points << " | " << t.runs << " | " << t.before << " | "
                  << t.after << " | " << t.other << " |\n";
        for (const std::string &problem : problems)
            ADD_FAILURE() << problem;
    }

    // A small folder: a few dozen consumers, an earlier run and receipt, the settings.
    static void prepare(DataFolder &folder)
    {
        frame::AdminSettings s;
        s.ModTarifApa = frame::TariffMode::Fix;
        s.PretUApa = frame::Money::fromLei(3);
        s.Penal = true;
        s.DenumSoc = QStringLiteral("Apa");
        s.CodFisc = QStringLiteral("1234565");
        s.Localit = QStringLiteral("Sat");
        s.Adresa = QStringLiteral("Strada 1");
        s.Judet = QStringLiteral("CLUJ");
        folder.saveSettings(s);
        // Every third one billed at a flat rate, the others on meters of their own.
        for (int i = 1; i <= 40; ++i)
            folder.addConsumer(i, i % 2 ? "Sat" : "Vale", "Consumator " + std::to_string(i), i % 3 ? 1 : 0,
                               100 + i, i % 3 ? 0 : 5, 1, "NU", "M" + std::to_string(i));
        folder.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"),
                                      QStringLiteral("CH"));
        folder.store().WriteIndex(QStringLiteral("NRC"), 72000);
        folder.store().WriteIndex(QStringLiteral("IDOM"), 41);
        folder.db().execute("INSERT INTO Facturi (IDOM, IDFACT, SERIEF, NRF, TOTAL, DATAF) VALUES "
                            "(1, 1, 'APA', 1, 100, '2026-01-10'), (2, 2, 'APA', 2, 80, '2026-01-10')");
        folder.store().WriteIndex(QStringLiteral("IDFACT"), 3);
        folder.store().WriteIndex(QStringLiteral("NRF"), 3);
    }
};

TEST_F(FaultInjection, ReceiptLandsWhollyOrNotAtAll)
{
    DataFolder folder("fault-receipt");
    prepare(folder);
    std::vector<std::string> problems;
    const Tally t = tryEveryWritePoint(
        "receipt", QUENTA_BILLING_TOOL,
        {"receipt", "--consumer", "1", "--kind", "C", "--date", "2026-03-15", "--amount", "150"},
        folder.path(), &problems);
    report("receipt", t, problems);
}

TEST_F(FaultInjection, DistributionRunAndUndoLandWhollyOrNotAtAll)
{
    DataFolder folder("fault-run");
    prepare(folder);
    std::vector<std::string> problems;
    const std::vector<std::string> run = {
        "distribute", "--type",   "0",   "--index", "0", "--losses", "0",          "--months",
        "1",          "--series", "APA", "--first", "3", "--date",   "2026-03-15", "--yes"};
    const Tally t =
        tryEveryWritePoint("distribution run", QUENTA_BILLING_TOOL, run, folder.path(), &problems);
    report("distribution run", t, problems);

    // The undo of that run, from the folder the clean run left.
    std::string out;
    ASSERT_EQ(billingtest::runProgram(
                  QUENTA_BILLING_TOOL,
                  [&] {
                      std::vector<std::string> a = run;
                      a.insert(a.begin(), folder.path());
                      return a;
                  }(),
                  &out),
              0)
        << out;
    std::vector<std::string> undoProblems;
    const Tally u =
        tryEveryWritePoint("undo of a run", QUENTA_BILLING_TOOL, {"undo", "1"}, folder.path(), &undoProblems);
    report("undo of a run", u, undoProblems);
}

// A receipt on a folder whose settings file lost its counters (cut before them): the counters
// rebuilt from the tables, the rebuild's audit row, the receipt and its own audit row land in
// the receipt's one commit.
TEST_F(FaultInjection, CountersRebuiltWithAReceiptLandWhollyOrNotAtAll)
{
    DataFolder folder("fault-rebuild");
    prepare(folder);
    const fs::path settings = fs::path(folder.path()) / "Ixo.i";
    const std::string bytes = readFile(settings);
    ASSERT_NE(bytes.find("[INDEX]"), std::string::npos);
    std::ofstream(settings, std::ios::binary | std::ios::trunc) << bytes.substr(0, bytes.find("[INDEX]"));
    std::vector<std::string> problems;
    const Tally t = tryEveryWritePoint(
        "receipt rebuilding the counters", QUENTA_BILLING_TOOL,
        {"receipt", "--consumer", "2", "--kind", "C", "--date", "2026-03-15", "--amount", "40"},
        folder.path(), &problems);
    report("receipt rebuilding the counters", t, problems);
}

// An appending commit on a folder that keeps index files notes itself and the keys it appended
// beside them: a failure or a crash at any of those writes leaves the invoices wholly there or
// not, the commit is never told failed once it landed, and lookups through the index files still
// answer as a scan of the table.
TEST_F(FaultInjection, AnAppendBesideIndexFilesLandsWhollyOrNotAtAll)
{
    DataFolder folder("fault-append");
    prepare(folder);
    platform::IndexStore::setFileThreshold(1);
    const auto lookups = [](const std::string &path) {
        platform::Database db(path);
        const auto idfacts = [&db](const std::string &sql, std::int64_t idom) {
            platform::Statement st = db.prepare(sql);
            st.bind(1, idom);
            std::string out;
            while (st.step())
                out += std::to_string(st.toInt(0)) + ",";
            return out + ";";
        };
        std::string indexed, scanned;
        for (const std::int64_t idom : {1, 2, 3}) {
            indexed += idfacts("SELECT IDFACT FROM Facturi WHERE IDOM = ? ORDER BY IDFACT", idom);
            scanned += idfacts("SELECT IDFACT FROM Facturi WHERE +IDOM = ? ORDER BY +IDFACT", idom);
        }
        return indexed == scanned ? std::string() : "lookups " + indexed + " against a scan's " + scanned;
    };
    // The index file of IDOM kept, once the table has settled.
    std::this_thread::sleep_for(std::chrono::milliseconds(1100));
    ASSERT_EQ(lookups(folder.path()), "");
    ASSERT_TRUE(fs::exists(platform::IndexStore::filePath(folder.path() + "/Facturi.dbf", 0)));
    std::vector<std::string> problems;
    const Tally t = tryEveryWritePoint("append beside index files", QUENTA_FAULT_WORKER, {"append"},
                                       folder.path(), &problems, lookups);
    report("append beside index files", t, problems);
    platform::IndexStore::setFileThreshold(16384);
}

TEST_F(FaultInjection, SettingsSaveLandsWhollyOrNotAtAll)
{
    DataFolder folder("fault-settings");
    prepare(folder);
    std::vector<std::string> problems;
    const Tally t =
        tryEveryWritePoint("settings save", QUENTA_FAULT_WORKER, {"settings"}, folder.path(), &problems);
    report("settings save", t, problems);
}

} // namespace
