// The dbfsql developer tool, run as a separate process the way scripts and benchmarks use it.
#include "platform/dbase/DbfTable.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <unistd.h>

using sqltest::ScratchFolder;
using sqltest::shellQuote;

namespace {

// `QUENTA_BINARY_DIR` is a string literal set at build time, joined to the path by the compiler,
// so the tool must already be built in that tree when these tests run.
const std::string tool = QUENTA_BINARY_DIR "/bin/dbfsql";

// What one run of the tool left behind. The tests compare `status` with the tool's exit status: 0
// for success, 1 for any error.
struct Result
{
    int status;
    std::string out;
    std::string err;
};

// Runs the tool through the shell and returns once it has ended. Each argument is quoted
// separately, so SQL with spaces, quotes or semicolons arrives as one argument. Standard input
// always comes from a file, even an empty one, so a run that reads it meets end of file instead of
// waiting on the terminal.
Result dbfsql(const std::vector<std::string> &args, const std::string &input = {})
{
    // Test cases run as parallel processes: the process id keeps their files apart.
    static int counter = 0;
    // The counter separates the calls within one process: call 2 of process 41 uses
    // dbfsql-test-41-2.in and dbfsql-test-41-2.err.
    const std::string base = std::string(QUENTA_BINARY_DIR) + "/dbfsql-test-" + std::to_string(::getpid()) +
                             "-" + std::to_string(++counter);
    std::string command = shellQuote(tool);
    for (const std::string &arg : args)
        command += " " + shellQuote(arg);
    {
        // The unnamed stream is destroyed at the end of this statement, which flushes and closes
        // the file before the shell opens it.
        std::ofstream(base + ".in", std::ios::binary) << input;
    }
    command += " < " + shellQuote(base + ".in") + " 2> " + shellQuote(base + ".err");
    Result r;
    r.status = sqltest::runCommand(command, &r.out);
    std::ifstream err(base + ".err", std::ios::binary);
    r.err.assign(std::istreambuf_iterator<char>(err), std::istreambuf_iterator<char>());
    std::remove((base + ".in").c_str());
    std::remove((base + ".err").c_str());
    return r;
}

// Gives each test a scratch folder of its own with an empty Oameni table, made by the tool itself.
// A failed creation is reported with EXPECT because the ASSERT macros return from the function and
// cannot be used in a constructor.
class DbfsqlTest : public ::testing::Test
{
protected:
    DbfsqlTest() : folder("dbfsql")
    {
        Result r =
            dbfsql({"--create", folder.path(), "Oameni", "IDOM N(10,0), NUMEP C(40), COTA N(10,2), DATAF D"});
        EXPECT_EQ(r.status, 0) << r.err;
    }
    ScratchFolder folder;
};

TEST_F(DbfsqlTest, CreatesTablesWithTheGivenLayout)
{
    // Read back through DbfTable rather than the tool, so the layout is checked in the file
    // itself.
    auto table = platform::DbfTable::open(folder.file("Oameni.dbf"), platform::DbfTable::Mode::ReadOnly);
    const auto &f = table->fields();
    ASSERT_EQ(f.size(), 4u);
    EXPECT_EQ(f[0].name, "IDOM");
    EXPECT_EQ(f[0].type, 'N');
    EXPECT_EQ(f[0].length, 10);
    EXPECT_EQ(f[1].type, 'C');
    EXPECT_EQ(f[1].length, 40);
    EXPECT_EQ(f[2].decimals, 2);
    EXPECT_EQ(f[3].type, 'D');
    // The date column was declared as a bare D; its width of 8 is supplied by the tool.
    EXPECT_EQ(f[3].length, 8);
}

TEST_F(DbfsqlTest, BindsValuesByTheirShapeAndPrintsCsv)
{
    Result r = dbfsql(
        {folder.path(), "INSERT INTO Oameni VALUES (?, ?, ?, ?)", "7", "Pop, \"Ion\"", "2.50", "2024-01-31"});
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 rows changed\r\n");
    // The s: prefix forces text and is dropped before storing, so 0042 keeps its leading zeros.
    // The two columns left out come back as empty CSV fields.
    r = dbfsql({folder.path(), "INSERT INTO Oameni (IDOM, NUMEP) VALUES (?, ?)", "8", "s:0042"});
    ASSERT_EQ(r.status, 0) << r.err;

    r = dbfsql({folder.path(),
                "SELECT IDOM, NUMEP, COTA, DATAF, typeof(?) AS A, typeof(?) AS B, typeof(?) AS C, "
                "typeof(?) AS D FROM Oameni",
                "12", "1.5", "s:12", "12a"});
    ASSERT_EQ(r.status, 0) << r.err;
    // A field holding a comma or quotes is quoted, with its inner quotes doubled, and 2.50 prints
    // as the number 2.5. Rows end in CRLF.
    EXPECT_EQ(r.out, "IDOM,NUMEP,COTA,DATAF,A,B,C,D\r\n"
                     "7,\"Pop, \"\"Ion\"\"\",2.5,2024-01-31,integer,real,text,text\r\n"
                     "8,0042,,,integer,real,text,text\r\n");
    // Multi-line text is quoted whole.
    r = dbfsql({folder.path(), "SELECT ? AS X", "a\nb"});
    EXPECT_EQ(r.out, "X\r\n\"a\nb\"\r\n");
}

TEST_F(DbfsqlTest, StandardInputRunsAsOneTransaction)
{
    // The semicolons inside the literal and the comment must not split a statement. The SELECT
    // counts 2 because it sees the inserts made earlier in the same transaction.
    Result r = dbfsql({folder.path()}, "INSERT INTO Oameni (IDOM, NUMEP) VALUES (1, 'a;b');\n"
                                       "-- a comment; with a semicolon\n"
                                       "INSERT INTO Oameni (IDOM) VALUES (2);\n"
                                       "SELECT COUNT(*) AS N FROM Oameni;\n");
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "1 rows changed\r\n1 rows changed\r\nN\r\n2\r\n");

    // A failing statement undoes the ones before it.
    r = dbfsql({folder.path()},
               "INSERT INTO Oameni (IDOM) VALUES (3);\nUPDATE Oameni SET DATAF = 'mâine';\n");
    // The text is no date, so the UPDATE fails and takes the insert of 3 with it: the last query
    // finds only records 1 and 2. The message names both the column and the statement.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("DATAF"), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("UPDATE Oameni SET DATAF"), std::string::npos) << r.err;
    r = dbfsql({folder.path(), "SELECT IDOM, NUMEP FROM Oameni"});
    EXPECT_EQ(r.out, "IDOM,NUMEP\r\n1,a;b\r\n2,\r\n");
}

TEST_F(DbfsqlTest, EveryErrorIsOneLineAndExitStatusOne)
{
    // Each case pairs the arguments with text the error must contain. Some depend on the fixture:
    // 12345678901 has 11 digits and IDOM holds 10, and creating Oameni fails because it already
    // exists.
    struct Case
    {
        std::vector<std::string> args;
        const char *mentions;
    } cases[] = {
        {{}, "usage"},
        {{"/no/such/folder", "SELECT 1"}, "/no/such/folder"},
        {{folder.path(), "SELECT * FROM Lipsa"}, "SELECT * FROM Lipsa"},
        {{folder.path(), "SELEC 1"}, "SELEC 1"},
        {{folder.path(), "SELECT ?"}, "parameters"},
        {{folder.path(), "INSERT INTO Oameni (IDOM) VALUES (?)", "12345678901"}, "IDOM"},
        {{"--create", folder.path(), "Oameni", "A C(5)"}, "Oameni"},
        {{"--create", folder.path(), "Noua", "A X(5)"}, "A X(5)"},
        {{"--create", folder.path(), "Noua", "A C"}, "A C"},
        {{"--create", folder.path(), "../evadat", "A C(5)"}, "../evadat"},
        {{"--create", folder.path(), "sub/tabela", "A C(5)"}, "sub/tabela"},
        {{"--help"}, "usage"},
        {{"--timeout", "x", folder.path(), "SELECT 1"}, "usage"},
    };
    for (const Case &c : cases) {
        Result r = dbfsql(c.args);
        EXPECT_EQ(r.status, 1) << c.mentions;
        EXPECT_NE(r.err.find(c.mentions), std::string::npos) << r.err;
        // Must come before the newline check: on an empty string `size() - 1` wraps around to
        // `npos`, which is also what `find` returns, so that check would pass.
        ASSERT_FALSE(r.err.empty());
        // The first newline is also the last character, hence exactly one line.
        EXPECT_EQ(r.err.find('\n'), r.err.size() - 1) << r.err;
    }
    // A damaged table is named by its file.
    {
        std::ofstream(folder.file("Rupt.dbf"), std::ios::binary)
            << std::string("\x03\x7e\x01\x01\xff\xff", 6);
    }
    Result r = dbfsql({folder.path(), "SELECT * FROM Rupt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Rupt.dbf"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("VIRTUAL"), std::string::npos) << "an internal statement shown: " << r.err;
    // The name ../evadat from the cases above would have landed in the scratch folder's parent.
    EXPECT_FALSE(std::filesystem::exists(folder.path() + "/../evadat.dbf"));
}

TEST_F(DbfsqlTest, EntriesThatAreNoTablesAndCutFilesAreReportedByName)
{
    // A directory with a table's extension, which the tool must refuse by name instead of trying
    // to read.
    std::filesystem::create_directory(folder.file("Dosar.dbf"));
    Result r = dbfsql({folder.path(), "SELECT * FROM Dosar"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("Dosar.dbf nu este un fisier obisnuit"), std::string::npos) << r.err;
    std::filesystem::remove(folder.file("Dosar.dbf"));

    // The header promises three records, the file holds two: both are read, the third is missed aloud.
    ASSERT_EQ(
        dbfsql({folder.path(), "INSERT INTO Oameni (IDOM) SELECT 1 UNION ALL SELECT 2 UNION ALL SELECT 3"})
            .status,
        0);
    const std::string path = folder.file("Oameni.dbf");
    const auto size = std::filesystem::file_size(path);
    // 69 is the deletion flag plus the column widths: 1 + 10 + 40 + 10 + 8. The cut leaves two
    // whole records while the header still announces three.
    std::filesystem::resize_file(path, size - 1 - 69); // the end mark and one record of 69 bytes
    r = dbfsql({folder.path(), "SELECT COUNT(*) FROM Oameni"});
    // A short file is a warning, not an error: the query succeeds and the message goes to standard
    // error, apart from the CSV.
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.out, "COUNT(*)\r\n2\r\n");
    EXPECT_NE(
        r.err.find("avertisment: Tabela Oameni.dbf: antetul anunta 3 inregistrari, fisierul are doar 2"),
        std::string::npos)
        << r.err;
}

TEST_F(DbfsqlTest, SeveralProcessesCommittingAtOnceLoseNothing)
{
    // Four shells, each committing 10 single-row inserts through its own dbfsql processes.
    std::string script;
    // Shell p inserts the keys p * 100 + 1 to p * 100 + 10, so shell 3 writes 301 to 310 and no
    // key repeats across shells.
    for (int p = 0; p < 4; ++p) {
        script += "(for i in $(seq 1 10); do " + shellQuote(tool) + " " + shellQuote(folder.path()) +
                  " 'INSERT INTO Oameni (IDOM, NUMEP) VALUES (?, ?)' $((" + std::to_string(p) +
                  " * 100 + i)) proces" + std::to_string(p) + " > /dev/null || exit 1; done) & ";
    }
    // Keeps the outer shell alive until the four background loops end, so the counts below come
    // after their last commit.
    script += "wait";
    ASSERT_EQ(std::system(script.c_str()), 0);
    Result r = dbfsql({folder.path(), "SELECT COUNT(*), COUNT(DISTINCT IDOM), SUM(IDOM) FROM Oameni"});
    // Each shell adds 1 + ... + 10 = 55, and the offsets add 100 * (0 + 1 + 2 + 3) * 10 = 6000, so
    // the sum is 6220. An overwritten or doubled record would change one of the three figures.
    EXPECT_EQ(r.out, "COUNT(*),COUNT(DISTINCT IDOM),SUM(IDOM)\r\n40,40," +
                         std::to_string(4 * 55 + 100 * 6 * 10) + "\r\n");
    std::string out;
    // Counts the records again with the Python dbfread library, a reader independent of this
    // project's code; python3 must have it installed.
    ASSERT_EQ(sqltest::runCommand(
                  "/usr/bin/python3 -c 'import dbfread,sys; print(len(list(dbfread.DBF(sys.argv[1]))))' " +
                      shellQuote(folder.file("Oameni.dbf")),
                  &out),
              0);
    EXPECT_EQ(out, "40\n");
}

} // namespace
