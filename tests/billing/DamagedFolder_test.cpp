// A data folder damaged from outside, met by the billing tool as a clerk's next step would meet
// it: a settings file lost, emptied, cut or behind its tables never has an id or a run given
// twice, and a table whose header disagrees with its file is read by its header's count and
// never written.
#include "billing_fixture.h"

#include "QueryRows.h"
#include "Workstation.h"

#include "platform/sql/Database.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <unistd.h>

namespace fs = std::filesystem;
using billingtest::DataFolder;
using billingtest::runProgram;

namespace {

std::string readFile(const fs::path &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

void writeFile(const fs::path &path, const std::string &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
}

int tool(const std::string &folder, std::vector<std::string> arguments, std::string *out)
{
    arguments.insert(arguments.begin(), folder);
    return runProgram(QUENTA_BILLING_TOOL, arguments, out);
}

std::string query(const std::string &folder, const std::string &sql)
{
    platform::Database db(folder);
    return test_support::QueryRows(db, sql);
}

const std::vector<std::string> secondRun = {
    "distribute", "--type",   "0",   "--index", "0",  "--losses", "0",          "--months",
    "1",          "--series", "APA", "--first", "31", "--date",   "2026-02-10", "--yes"};

// Thirty flat-rate consumers with January's run (ids 1-30, run 1) and two receipts, numbered as
// the tool numbers them.
class DamagedFolder : public ::testing::Test
{
protected:
    void SetUp() override
    {
        frame::AdminSettings s;
        s.ModTarifApa = frame::TariffMode::Fix;
        s.PretUApa = frame::Money::fromLei(3);
        s.DenumSoc = QStringLiteral("Apa");
        folder.saveSettings(s);
        for (int i = 1; i <= 30; ++i)
            folder.addConsumer(i, "Sat", "Consumator " + std::to_string(i), 0, 100, 5);
        folder.store().WriteIndex(QStringLiteral("IDOM"), 31);
        folder.store().WriteSharedIni(QStringLiteral("CONST"), QStringLiteral("SERIEC"),
                                      QStringLiteral("CH"));
        std::string out;
        ASSERT_EQ(tool(folder.path(),
                       {"distribute", "--type", "0", "--index", "0", "--losses", "0", "--months", "1",
                        "--series", "APA", "--first", "1", "--date", "2026-01-10", "--yes"},
                       &out),
                  0)
            << out;
        for (const char *consumer : {"1", "2"})
            ASSERT_EQ(tool(folder.path(),
                           {"receipt", "--consumer", consumer, "--kind", "C", "--date", "2026-01-20",
                            "--amount", "10"},
                           &out),
                      0)
                << out;
    }

    // A copy of the prepared folder to damage.
    std::string copy(const std::string &name)
    {
        const std::string path = folder.path() + "-" + name;
        fs::remove_all(path);
        fs::create_directories(path);
        for (const auto &entry : fs::directory_iterator(folder.path()))
            if (entry.is_regular_file() && entry.path().filename() != "quenta.lock")
                fs::copy_file(entry.path(), fs::path(path) / entry.path().filename());
        copies.push_back(path);
        return path;
    }
    void TearDown() override
    {
        for (const std::string &path : copies)
            fs::remove_all(path);
    }

    DataFolder folder{"damaged"};
    std::vector<std::string> copies;
};

// Every id column holds each id once, and January's invoices are all still there.
void expectNothingNumberedTwice(const std::string &path)
{
    for (const char *check : {"SELECT COUNT(*) - COUNT(DISTINCT IDFACT) FROM Facturi",
                              "SELECT COUNT(*) - COUNT(DISTINCT IDDIS) FROM Distrib",
                              "SELECT COUNT(*) - COUNT(DISTINCT IDCHIT) FROM Chitante",
                              "SELECT COUNT(*) - COUNT(DISTINCT IDLOG) FROM Log"})
        EXPECT_EQ(query(path, check), "0;") << check;
    EXPECT_EQ(query(path, "SELECT COUNT(*), MIN(IDFACT), MAX(IDFACT) FROM Facturi WHERE IDDIS=1"),
              "30,1,30;");
}

TEST_F(DamagedFolder, ALostOrDamagedSettingsFileNeverHasAnIdGivenTwice)
{
    const std::string settings = readFile(fs::path(folder.path()) / "Ixo.i");
    const std::size_t idfact = settings.find("IDFACT=");
    ASSERT_NE(idfact, std::string::npos);
    ASSERT_EQ(folder.index("IDFACT"), "31");
    struct Case
    {
        const char *name;
        std::function<void(const fs::path &)> damage;
        const char *said;
    };
    const Case cases[] = {
        {"missing", [](const fs::path &file) { fs::remove(file); }, "(lipseste)"},
        {"empty", [](const fs::path &file) { writeFile(file, ""); }, "(este gol)"},
        // Cut inside IDFACT's value: "IDFACT=3" of 31, and every counter after it gone.
        {"cut", [&](const fs::path &file) { writeFile(file, settings.substr(0, idfact + 8)); },
         "contorul IDFACT a ramas in urma"},
        {"behind",
         [&](const fs::path &file) {
             std::string bytes = settings;
             for (const std::string key : {"IDFACT=", "IDCHIT=", "IDDIS="}) {
                 const std::size_t at = bytes.find(key) + key.size();
                 bytes.replace(at, bytes.find('\r', at) - at, "1");
             }
             writeFile(file, bytes);
         },
         "au ramas in urma tabelelor lor"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = copy(c.name);
        c.damage(fs::path(path) / "Ixo.i");

        // February's run: the folder says it, and the run takes ids and a run number of its own.
        std::string out;
        ASSERT_EQ(tool(path, secondRun, &out), 0) << out;
        EXPECT_NE(out.find("Fisierul Ixo.i lipseste sau este deteriorat"), std::string::npos) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        EXPECT_NE(out.find("\n2\n"), std::string::npos) << out;
        expectNothingNumberedTwice(path);
        EXPECT_EQ(query(path, "SELECT MIN(IDFACT), MAX(IDFACT) FROM Facturi WHERE IDDIS=2"), "31,60;");
        EXPECT_EQ(query(path, "SELECT COUNT(*) FROM Log WHERE ACTIUNE LIKE 'Contoare refacute din tabele%'"),
                  "1;");
        // Rebuilt with the run: the next command finds the file sound and numbers on.
        ASSERT_EQ(tool(path,
                       {"receipt", "--consumer", "3", "--kind", "C", "--date", "2026-02-20", "--amount", "5"},
                       &out),
                  0)
            << out;
        EXPECT_EQ(out.find("Ixo.i"), std::string::npos) << out;
        EXPECT_EQ(out, "3\n");
        EXPECT_EQ(query(path, "SELECT NRC FROM Chitante WHERE IDCHIT=3"), "3;");
        // Undoing February's run takes February's invoices only.
        ASSERT_EQ(tool(path, {"undo", "2"}, &out), 0) << out;
        EXPECT_EQ(out, "30\n");
        expectNothingNumberedTwice(path);
        EXPECT_EQ(query(path, "SELECT COUNT(*) FROM Facturi"), "30;");
    }
}

// A settings file that cannot be read is never written over: the command says so and changes
// nothing.
TEST_F(DamagedFolder, AnUnreadableSettingsFileIsNotWrittenOver)
{
    const std::string path = copy("unreadable");
    const fs::path file = fs::path(path) / "Ixo.i";
    fs::remove(file);
    fs::create_directory(file);
    writeFile(file / "kept", "x");
    const std::string before =
        query(path, "SELECT COUNT(*) FROM Facturi") + query(path, "SELECT COUNT(*) FROM Log");
    std::string out;
    EXPECT_EQ(tool(path, secondRun, &out), 1) << out;
    EXPECT_NE(out.find("Fisierul Ixo.i lipseste sau este deteriorat (nu poate fi citit"), std::string::npos)
        << out;
    EXPECT_EQ(query(path, "SELECT COUNT(*) FROM Facturi") + query(path, "SELECT COUNT(*) FROM Log"), before);
    EXPECT_TRUE(fs::is_directory(file));
    EXPECT_EQ(readFile(file / "kept"), "x");
}

// Workstations saving receipts at once on a folder whose settings file is gone: one of them
// rebuilds the counters in its receipt's commit, the others number on after it.
TEST_F(DamagedFolder, WorkstationsMeetingALostSettingsFileTogetherNumberEachReceiptOnce)
{
    const std::string path = copy("together");
    fs::remove(fs::path(path) / "Ixo.i");
    test_support::Gate start;
    std::vector<std::unique_ptr<test_support::Workstation>> stations;
    for (int i = 0; i < 4; ++i) {
        const std::string consumer = std::to_string(10 + i);
        stations.push_back(std::make_unique<test_support::Workstation>(
            [&path, consumer] {
                const int quiet = ::open("/dev/null", O_WRONLY);
                ::dup2(quiet, 1);
                ::dup2(quiet, 2);
                const char *argv[] = {QUENTA_BILLING_TOOL, path.c_str(), "receipt", "--consumer",
                                      consumer.c_str(),    "--kind",     "C",       "--date",
                                      "2026-02-20",        "--amount",   "7",       nullptr};
                ::execv(QUENTA_BILLING_TOOL, const_cast<char *const *>(argv));
                return 98;
            },
            &start));
    }
    start.open(4);
    for (auto &station : stations)
        EXPECT_EQ(station->finish(), 0);
    expectNothingNumberedTwice(path);
    EXPECT_EQ(query(path, "SELECT COUNT(*), MIN(IDCHIT), MAX(IDCHIT) FROM Chitante"), "6,1,6;");
    EXPECT_EQ(query(path, "SELECT COUNT(*) FROM Log WHERE ACTIUNE LIKE 'Contoare refacute din tabele%'"),
              "1;");
    EXPECT_EQ(query(path, "SELECT COUNT(DISTINCT NRC) FROM Chitante"), "6;");
}

// The header's record count, a record cut short, the header's length: each damage is said by a
// read, which goes on by the header's count, and refused to every write, which leaves every byte
// of the folder as it was.
TEST_F(DamagedFolder, ATableWhoseHeaderDisagreesWithItsFileIsReadButNeverWritten)
{
    const auto putCount = [](std::string &bytes, std::int64_t delta) {
        const std::uint32_t count =
            static_cast<unsigned char>(bytes[4]) | static_cast<unsigned char>(bytes[5]) << 8;
        const auto changed = static_cast<std::uint32_t>(count + delta);
        bytes[4] = static_cast<char>(changed & 0xFF);
        bytes[5] = static_cast<char>(changed >> 8);
    };
    const auto recordLength = [](const std::string &bytes) {
        return static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    };
    struct Case
    {
        const char *name;
        const char *table;
        std::function<void(std::string &)> damage;
        const char *said;
        int readStatus; // of the balance, which reads both tables
        std::vector<std::string> write;
    };
    const std::vector<std::string> receipt = {"receipt", "--consumer", "1",        "--kind", "C",
                                              "--date",  "2026-02-20", "--amount", "5"};
    const Case cases[] = {
        {"count lower", "Facturi.dbf", [&](std::string &b) { putCount(b, -10); },
         "antetul anunta 20 inregistrari, dar dupa ele fisierul mai are 10 inregistrari", 0, secondRun},
        {"count higher", "Facturi.dbf", [&](std::string &b) { putCount(b, 5); },
         "antetul anunta 35 inregistrari, fisierul are doar 30", 0, secondRun},
        {"cut mid-record", "Chitante.dbf",
         [&](std::string &b) { b.resize(b.size() - 1 - recordLength(b) / 2); },
         "antetul anunta 2 inregistrari, fisierul are doar 1, iar urmatoarea este taiata", 0, receipt},
        {"header length", "Chitante.dbf", [](std::string &b) { b[8] = static_cast<char>(b[8] + 32); },
         "lungimea antetului", 1, receipt},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = copy(c.name);
        const fs::path table = fs::path(path) / c.table;
        std::string bytes = readFile(table);
        c.damage(bytes);
        writeFile(table, bytes);
        std::map<std::string, std::string> before;
        for (const auto &entry : fs::directory_iterator(path))
            before[entry.path().filename().string()] = readFile(entry.path());

        std::string out;
        EXPECT_EQ(tool(path, {"balance", "1", "2026-03-01"}, &out), c.readStatus) << out;
        EXPECT_NE(out.find(std::string("Tabela ") + c.table), std::string::npos) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        if (c.readStatus == 0) // January's invoice of 15 lei, as many as the header counts
            EXPECT_NE(out.find("REST,FACTURAT"), std::string::npos) << out;

        EXPECT_EQ(tool(path, c.write, &out), 1) << out;
        EXPECT_NE(out.find(std::string("Tabela ") + c.table), std::string::npos) << out;
        EXPECT_NE(out.find(c.said), std::string::npos) << out;
        for (const auto &entry : fs::directory_iterator(path)) {
            const std::string name = entry.path().filename().string();
            if (name != "quenta.lock")
                EXPECT_EQ(readFile(entry.path()), before[name]) << name;
        }
    }
}

} // namespace
