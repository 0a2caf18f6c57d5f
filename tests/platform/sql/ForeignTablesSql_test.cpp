// SQL over tables written by other programs (python3-dbf stands for them): an UPDATE writes the
// fields it assigns and leaves every other byte, memo pointers and binary numbers included;
// writes the program cannot make are refused by name, the file left as it was.
#include "platform/sql/Database.h"
#include "platform/sql/SqlError.h"
#include "sql_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

using platform::Database;
using platform::SqlError;
using sqltest::rows;
using sqltest::ScratchFolder;
using sqltest::shellQuote;

namespace {

const std::string kWriter = std::string(QUENTA_CORPUS_DIR) + "/../platform/dbase/python_dbf_table.py";

void writeWithPythonDbf(const std::string &path, const std::string &kind, const std::string &layout,
                        const std::string &rows)
{
    std::string out;
    const std::string command = "/usr/bin/python3 " + shellQuote(kWriter) + " " + shellQuote(path) + " " + kind +
                                " " + shellQuote(layout) + " cp1252 " + shellQuote(rows) + " 2>&1";
    ASSERT_EQ(sqltest::runCommand(command, &out), 0) << command << "\n" << out;
}

std::string readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

class ForeignTables : public ::testing::Test
{
protected:
    ForeignTables() : folder("sql-foreign")
    {
        writeWithPythonDbf(folder.file("vfp.dbf"), "vfp", "NUME C(10); CNT I; BANI Y; CAND T; NOTA M; SUMA N(8,2)",
                           "[('Popescu', 42, 12.5, datetime.datetime(2021, 3, 4, 5, 6, 7), 'prima nota', 1.5),"
                           " ('Ionescu', -7, -0.25, None, 'a doua', 2)]");
        writeWithPythonDbf(folder.file("db3.dbf"), "db3", "NUME C(10); NOTA M; NR N(5,0)",
                           "[('a', 'nota dBASE III', 1), ('b', 'x' * 600, 2)]");
    }

    std::string files(const std::string &stem) const
    {
        std::string all;
        for (const char *extension : {".dbf", ".fpt", ".dbt"})
            all += readFile(folder.file(stem + extension));
        return all;
    }

    ScratchFolder folder;
};

TEST_F(ForeignTables, ReadsBinaryNumbersDateTimesAndMemos)
{
    Database db(folder.path());
    EXPECT_EQ(rows(db, "SELECT NUME, CNT, typeof(CNT), BANI, CAND, NOTA, SUMA FROM vfp"),
              "Popescu,42,integer,12.5,2021-03-04 05:06:07,prima nota,1.5|"
              "Ionescu,-7,integer,-0.25,NULL,a doua,2.0");
    EXPECT_EQ(rows(db, "SELECT NUME FROM vfp WHERE CNT = -7 AND NOTA = 'a doua'"), "Ionescu");
    EXPECT_EQ(rows(db, "SELECT NUME FROM vfp WHERE CNT = '42' ORDER BY CNT"), "Popescu");
    EXPECT_EQ(rows(db, "SELECT NUME, length(NOTA) FROM db3 ORDER BY NR"), "a,14|b,600");
}

// A memo holds its text as typed, blanks at its end included; a character field's padding is
// no part of its text.
TEST_F(ForeignTables, MemoTextKeepsItsTrailingBlanksWhereCharacterFieldsLoseTheirs)
{
    for (const char *kind : {"db3", "vfp"}) {
        SCOPED_TRACE(kind);
        const std::string stem = std::string("blanks_") + kind;
        writeWithPythonDbf(folder.file(stem + ".dbf"), kind, "NUME C(10); NOTA M; NR N(5,0)",
                           "[('ab  ', 'nota  ', 1), ('  ', '   ', 2), ('c', ' x', 3)]");
        Database db(folder.path());
        EXPECT_EQ(rows(db, "SELECT '[' || NUME || ']', '[' || NOTA || ']' FROM " + stem + " ORDER BY NR"),
                  "[ab],[nota  ]|[],[   ]|[c],[ x]");
    }
}

// An UPDATE that assigns a field its own value, or assigns nothing new, leaves the table and its
// memo file byte for byte, header included.
TEST_F(ForeignTables, UpdatesThatChangeNothingLeaveTheFilesAsTheyWere)
{
    const std::vector<std::pair<std::string, std::string>> statements = {
        {"vfp", "UPDATE vfp SET NUME = NUME"},
        {"vfp", "UPDATE vfp SET SUMA = SUMA, CNT = CNT, NOTA = NOTA WHERE CNT > 0"},
        {"vfp", "UPDATE vfp SET SUMA = 1.5 WHERE NUME = 'Popescu'"},
        {"db3", "UPDATE db3 SET NR = NR, NUME = NUME"},
        {"db3", "UPDATE db3 SET NR = 2 WHERE NUME = 'b'"},
    };
    Database db(folder.path());
    for (const auto &[table, statement] : statements) {
        const std::string before = files(table);
        db.execute(statement);
        EXPECT_EQ(files(table), before) << statement;
    }
}

// A field that changes is the only one rewritten: the memo pointers, the binary numbers and the
// other records stay, and the memo file is not touched.
TEST_F(ForeignTables, AnUpdateWritesOnlyTheFieldsItChanges)
{
    const std::string before = readFile(folder.file("vfp.dbf"));
    const std::string memo = readFile(folder.file("vfp.fpt"));
    {
        Database db(folder.path());
        db.execute("UPDATE vfp SET NUME = 'Nou', SUMA = SUMA + 1 WHERE CNT = 42");
        EXPECT_EQ(rows(db, "SELECT NUME, CNT, BANI, CAND, NOTA, SUMA FROM vfp WHERE CNT = 42"),
                  "Nou,42,12.5,2021-03-04 05:06:07,prima nota,2.5");
    }
    const std::string after = readFile(folder.file("vfp.dbf"));
    ASSERT_EQ(after.size(), before.size());
    const std::size_t header = static_cast<unsigned char>(before[8]) | static_cast<unsigned char>(before[9]) << 8;
    // Record 0: flag, NUME (10), CNT (4), BANI (8), CAND (8), NOTA (4), SUMA (8).
    const std::size_t nume = header + 1;
    const std::size_t suma = header + 1 + 10 + 4 + 8 + 8 + 4;
    for (std::size_t i = 32; i < after.size(); ++i) {
        const bool changed = (i >= nume && i < nume + 10) || (i >= suma && i < suma + 8);
        if (!changed)
            EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
    EXPECT_EQ(after.substr(nume, 10), "Nou       ");
    EXPECT_EQ(after.substr(suma, 8), "    2.50");
    EXPECT_EQ(readFile(folder.file("vfp.fpt")), memo);
}

// A column the UPDATE does not assign is not even read: a memo whose pointer is damaged (past
// the end of its file) neither stops the update of another field nor loses its bytes.
TEST_F(ForeignTables, AnUpdateDoesNotReadTheColumnsItLeavesAlone)
{
    std::string bytes = readFile(folder.file("vfp.dbf"));
    const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    const std::size_t nota = header + 1 + 10 + 4 + 8 + 8;
    bytes.replace(nota, 4, "\xFF\xFF\xFF\x7F");
    {
        std::ofstream out(folder.file("vfp.dbf"), std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    Database db(folder.path());
    db.execute("UPDATE vfp SET NUME = 'Nou' WHERE CNT = 42");
    EXPECT_EQ(rows(db, "SELECT NUME, CNT FROM vfp ORDER BY CNT"), "Ionescu,-7|Nou,42");
    EXPECT_EQ(readFile(folder.file("vfp.dbf")).substr(nota, 4), "\xFF\xFF\xFF\x7F");
    EXPECT_THROW(rows(db, "SELECT NOTA FROM vfp WHERE CNT = 42"), SqlError);
}

TEST_F(ForeignTables, WritesItCannotMakeAreRefusedByNameAndChangeNothing)
{
    const std::vector<std::pair<std::string, std::string>> refused = {
        {"UPDATE vfp SET NOTA = 'alta nota'", "NOTA"},
        {"UPDATE vfp SET CNT = 5 WHERE CNT = 42", "CNT"},
        {"UPDATE vfp SET CAND = NULL", "CAND"},
        {"INSERT INTO vfp (NUME) VALUES ('nou')", "CNT"},
        {"INSERT INTO db3 (NUME, NR) VALUES ('nou', 3)", "NOTA"},
    };
    Database db(folder.path());
    for (const auto &[statement, field] : refused) {
        const std::string table = statement.find("db3") != std::string::npos ? "db3" : "vfp";
        const std::string before = files(table);
        try {
            db.execute(statement);
            ADD_FAILURE() << statement << " was carried out";
        } catch (const SqlError &e) {
            EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << statement << ": " << e.what();
        }
        EXPECT_EQ(files(table), before) << statement;
    }
    // Deleting needs no field written.
    db.execute("DELETE FROM vfp WHERE CNT = -7");
    EXPECT_EQ(rows(db, "SELECT NUME FROM vfp"), "Popescu");
}

} // namespace
