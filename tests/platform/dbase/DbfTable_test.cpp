// Tables we create and change, read back by our reader and by python3-dbfread; damaged bytes.
#include "FullDisk.h"
#include "dbf_fixture.h"

#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FolderCommit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>

using namespace platform;
using namespace dbftest;

namespace {

// The level 7 tests copy their table from here into a scratch folder before writing to it, so the
// corpus itself stays unchanged from one run to the next.
const std::string kCorpus = std::string(QUENTA_CORPUS_DIR) + "/dbf";

// Commits edits to one table the way the SQL layer does, holding its folder for writing.
void commitEdits(DbfTable &table, std::vector<FileEdit> edits, std::uint64_t newSize,
                 const std::function<void(std::size_t)> &applied = {})
{
    // The lock is taken on the folder that holds the table, not on the table file, because the
    // commit works on a locked folder. The edits and newSize arrive already computed, so no other
    // writer may change the table between planning them and this call.
    FolderLock lock(std::filesystem::path(table.path()).parent_path().string(), -1);
    lock.beginWrite();
    // Ends the write on the way out even when apply throws, which the rollback test does on
    // purpose. Locals are destroyed in reverse order: commit goes first, then end, then lock, so
    // the commit is finished with while the folder is still held for writing.
    struct End
    {
        FolderLock &lock;
        ~End() { lock.endWrite(); }
    } end{lock};
    // Refreshing comes after beginWrite, so the handle picks up the file as it stands once the
    // folder is held, and the commit starts from that state.
    table.refresh();
    FolderCommit commit(lock, FolderCommit::Durability::Unsynced);
    commit.add(table, std::move(edits), newSize);
    // The callback runs inside apply, when the edits are already written. An exception from it
    // makes the commit undo them and then reaches the caller.
    commit.apply(applied);
}

std::vector<DbfField> invoiceFields()
{
    // A record takes 1 deletion flag byte + 10 + 40 + 10 + 8 + 1 = 70 bytes, and the header 32 + 5
    // * 32 + 1 = 193. Four rows therefore make a file of 193 + 280 + 1 = 474 bytes. The size
    // limits, cuts and offsets in the tests below depend on these widths.
    return {{"IDOM", 'N', 10, 0},
            {"NUMEP", 'C', 40, 0},
            {"TOTAL", 'N', 10, 2},
            {"DATAF", 'D', 8, 0},
            {"ACTIV", 'L', 1, 0}};
}

// Rows with every Romanian letter (comma-below forms go in, cedilla forms come out), blanks,
// negative and rounded amounts.
struct Row
{
    // The values handed to append or update. Their types are mixed on purpose: a date may come as
    // a DbfDate or as text, an amount as a double or as text, a logical value as a bool or as an
    // integer.
    std::vector<DbfValue> in;
    QJsonArray out; // as dbfread and our reader see it
};

std::vector<Row> invoiceRows()
{
    // The first text has 31 letters but 44 bytes in UTF-8, so it fits the 40-byte field only
    // because the width is counted after conversion to one byte per letter. "99999.995" rounds up
    // to 100000.00, whose 9 characters still fit a width of 10. A blank C field reads back as an
    // empty string, while blank N, D and L fields read back as null.
    return {
        {{std::int64_t{1}, std::string("Știrbu Țară ș ț ă î â Ș Ț Ă Î Â"), 12.345, DbfDate{2024, 2, 29},
          true},
         {1, QString::fromUtf8("Ştirbu Ţară ş ţ ă î â Ş Ţ Ă Î Â"), 12.35, "2024-02-29", true}},
        {{std::int64_t{2}, std::string("Popescu \"Ion\" -- O'Brien \\"), -12.345, std::string("2023-12-31"),
          false},
         {2, "Popescu \"Ion\" -- O'Brien \\", -12.35, "2023-12-31", false}},
        {{std::int64_t{3}, std::monostate{}, std::monostate{}, std::monostate{}, std::monostate{}},
         {3, "", QJsonValue::Null, QJsonValue::Null, QJsonValue::Null}},
        {{std::int64_t{4}, std::string("Mâță"), std::string("99999.995"), std::string("01.01.1900"),
          std::int64_t{1}},
         {4, QString::fromUtf8("Mâţă"), 100000.0, "1900-01-01", true}},
    };
}

// The returned handle keeps the table open. Tests that go on to pack the table or change its
// columns must let it go first; those that ignore the result close it at the end of that
// statement.
std::unique_ptr<DbfTable> makeInvoices(const std::string &path)
{
    DbfTable::create(path, invoiceFields());
    auto table = DbfTable::open(path);
    for (const Row &row : invoiceRows())
        table->append(row.in);
    return table;
}

void expectSame(const DbfTable &table, std::uint32_t index, const QJsonArray &expected)
{
    // The loop runs over the expected values, so fields beyond them go unchecked, and so does the
    // deletion flag. Tests that care about either check it separately.
    for (int f = 0; f < expected.size(); ++f)
        EXPECT_TRUE(sameValue(table.value(index, f), expected[f]))
            << "record " << index << " field " << f << ": " << describe(table.value(index, f));
}

std::string stripDate(std::string bytes)
{
    // Bytes 1 to 3 hold the date of the last write, which differs from day to day. Three
    // characters replace three bytes, so all the offsets after them stay the same.
    bytes.replace(1, 3, "...");
    return bytes;
}

} // namespace

TEST(DbfTable, NewFileHasTheDbaseIIIPlusLayout)
{
    ScratchFolder folder;
    const std::string path = folder.file("Log.dbf");
    // Two definitions differ from what is stored: "ora" is written in upper case as ORA, and the D
    // field asked for with length 1 gets the 8 bytes a date takes.
    DbfTable::create(path, {{"IDLOG", 'N', 10, 0}, {"ora", 'C', 12, 0}, {"DATAL", 'D', 1, 0}});
    const std::string bytes = readFile(path);
    // A 32-byte header, three 32-byte descriptors, the 0x0D terminator and the 0x1A end-of-file
    // byte: 130 bytes for a table with no records.
    ASSERT_EQ(bytes.size(), 32u + 3 * 32 + 1 + 1);
    std::string expected(32, '\0');
    expected[0] = 0x03;
    // Header length and record length are 16-bit little-endian numbers at bytes 8 and 10. Here
    // they are 129 and 31, both below 256, so the high bytes stay zero. The cast is there because
    // 129 does not fit a signed char.
    expected[8] = static_cast<char>(32 + 3 * 32 + 1);
    expected[10] = 1 + 10 + 12 + 8;
    expected[29] = static_cast<char>(0xC8);
    // Builds one descriptor: the name from byte 0 padded with zeros, the type at 11, the length at
    // 16 and the decimals at 17. The other bytes must be zero in the file too, since the whole
    // strings are compared.
    auto descriptor = [](const char *name, char type, int length, int decimals) {
        std::string d(32, '\0');
        d.replace(0, std::strlen(name), name);
        d[11] = type;
        d[16] = static_cast<char>(length);
        d[17] = static_cast<char>(decimals);
        return d;
    };
    expected +=
        descriptor("IDLOG", 'N', 10, 0) + descriptor("ORA", 'C', 12, 0) + descriptor("DATAL", 'D', 8, 0);
    expected += "\x0D\x1A";
    EXPECT_EQ(stripDate(bytes), stripDate(expected));
    const std::time_t now = std::time(nullptr);
    std::tm today{};
    localtime_r(&now, &today);
    // The year byte counts from 1900, just as tm_year does, so 2024 is stored as 124. Months in tm
    // start at 0 but at 1 in the file, hence the + 1.
    EXPECT_EQ(bytes[1], static_cast<char>(today.tm_year));
    EXPECT_EQ(bytes[2], static_cast<char>(today.tm_mon + 1));
    EXPECT_EQ(bytes[3], static_cast<char>(today.tm_mday));

    const auto table = DbfTable::open(path);
    EXPECT_EQ(table->recordCount(), 0u);
    // Field lookup ignores letter case, and an unknown name gives -1 instead of an exception.
    EXPECT_EQ(table->fieldIndex("ora"), 1);
    EXPECT_EQ(table->fieldIndex("NOPE"), -1);
}

TEST(DbfTable, WrittenRecordsReadBackHereAndInDbfread)
{
    ScratchFolder folder;
    const std::string path = folder.file("Facturi.dbf");
    auto table = makeInvoices(path);
    const auto rows = invoiceRows();
    ASSERT_EQ(table->recordCount(), rows.size());
    table->setDeleted(1, true);
    // The sum 0.1 + 0.2 is slightly more than 0.3 as a double. The two decimals of TOTAL round it
    // to 0.30, so it must read back as 0.3.
    table->update(2, {std::int64_t{3}, std::string("Actualizat"), 0.1 + 0.2, DbfDate{2000, 1, 1}, false});

    // What both readers must see: the deletion flag with the values. Record 1 is marked deleted
    // but keeps its place and its values, so the indexes of the records after it do not move.
    std::vector<std::pair<bool, QJsonArray>> expected;
    for (const Row &row : rows)
        expected.emplace_back(false, row.out);
    expected[1].first = true;
    expected[2].second = QJsonArray{3, "Actualizat", 0.3, "2000-01-01", false};

    table->refresh();
    for (std::uint32_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(table->isDeleted(i), expected[i].first);
        expectSame(*table, i, expected[i].second);
    }
    const std::string bytes = readFile(path);
    EXPECT_EQ(bytes.back(), '\x1A');
    // 193 + 4 * 70 + 1 = 474. A single trailing byte shows that appending a record moves the
    // end-of-file mark and leaves no old one between records.
    EXPECT_EQ(bytes.size(),
              table->headerLength() + 4u * static_cast<std::uint32_t>(table->recordLength()) + 1);

    // The skip returns from the test, so it comes after the checks made with our own reader; those
    // count even where dbfread is not installed.
    if (!dbfreadAvailable())
        GTEST_SKIP() << "python3-dbfread is missing";
    const QJsonObject read = readWithDbfread(path);
    EXPECT_EQ(read["encoding"].toString(), "cp1250");
    const QJsonArray fields = read["fields"].toArray();
    const QJsonArray wantedFields = {QJsonArray{"IDOM", "N", 10, 0}, QJsonArray{"NUMEP", "C", 40, 0},
                                     QJsonArray{"TOTAL", "N", 10, 2}, QJsonArray{"DATAF", "D", 8, 0},
                                     QJsonArray{"ACTIV", "L", 1, 0}};
    EXPECT_EQ(fields, wantedFields);
    const QJsonArray records = read["records"].toArray();
    ASSERT_EQ(records.size(), 4);
    for (int i = 0; i < records.size(); ++i) {
        const QJsonArray record = records[i].toArray();
        EXPECT_EQ(record[0].toBool(), expected[static_cast<std::size_t>(i)].first) << i;
        const QJsonArray values = record[1].toArray();
        const QJsonArray &want = expected[static_cast<std::size_t>(i)].second;
        for (int f = 0; f < want.size(); ++f) {
            // Numbers go through a tolerant comparison because decimal text such as 12.35 has no
            // exact double. Text, dates, booleans and nulls must match exactly.
            if (want[f].isDouble())
                EXPECT_DOUBLE_EQ(values[f].toDouble(), want[f].toDouble()) << i << "," << f;
            else
                EXPECT_EQ(values[f], want[f]) << i << "," << f;
        }
    }
}

TEST(DbfTable, FailedWritesChangeNothing)
{
    ScratchFolder folder;
    const std::string path = folder.file("Facturi.dbf");
    auto table = makeInvoices(path);
    const std::string before = readFile(path);
    // In turn: a character that cp1250 lacks, a number whose "1000000000000.00" needs 16
    // characters in a width of 10, and a row with one value for five fields. Each must be refused
    // before a byte is written, or the comparison with the earlier contents below fails.
    EXPECT_THROW(table->append({std::int64_t{5}, std::string("☃"), 1.0, std::monostate{}, true}), DbfError);
    EXPECT_THROW(table->append({std::int64_t{5}, std::string("x"), 1e12, std::monostate{}, true}), DbfError);
    EXPECT_THROW(table->append({std::int64_t{5}}), DbfError);
    EXPECT_THROW(table->update(0, {std::int64_t{5}, std::string("x"), 1.0, std::string("azi"), true}),
                 DbfError);
    EXPECT_THROW(table->update(9, {std::int64_t{5}, std::string("x"), 1.0, std::monostate{}, true}),
                 DbfError);
    // The four records have indexes 0 to 3, so 4 is the first one out of range. The value calls
    // below test the same edge for records and, with field 5, for fields.
    EXPECT_THROW(table->setDeleted(4, true), DbfError);
    EXPECT_EQ(readFile(path), before);
    EXPECT_THROW(table->value(4, 0), DbfError);
    EXPECT_THROW(table->value(0, 5), DbfError);

    auto reader = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    EXPECT_THROW(reader->append(invoiceRows()[0].in), DbfError);
    EXPECT_THROW((void)reader->lockForWrite(), DbfError);
}

TEST(DbfTable, CreateRefusesBadLayoutsAndExistingFiles)
{
    ScratchFolder folder;
    DbfTable::create(folder.file("Conturi.DBF"), {{"IDCONT", 'N', 10, 0}});
    std::vector<DbfField> manyFields;
    for (int i = 0; i < 129; ++i)
        manyFields.push_back({"F" + std::to_string(i), 'C', 1, 0}); // dBASE III+ holds 128
    // Each layout breaks one rule. In T6 a width of 10 cannot hold 9 decimals, since a digit and
    // the point already bring it to 11. T9 fails because both names become A once letter case is
    // ignored. T5 and T7 are too wide for their types, and T8 asks for a type that create does not
    // accept.
    const std::vector<std::pair<std::string, std::vector<DbfField>>> cases = {
        {"Conturi.DBF", {{"A", 'C', 1, 0}}},
        {"conturi.dbf", {{"A", 'C', 1, 0}}}, // the same table in another letter case
        {"T1.dbf", {}},
        {"T2.dbf", {{"NUMELUNGPESTE10", 'C', 5, 0}}},
        {"T3.dbf", {{"1A", 'C', 5, 0}}},
        {"T4.dbf", {{"A B", 'C', 5, 0}}},
        {"T5.dbf", {{"A", 'C', 255, 0}}},
        {"T6.dbf", {{"A", 'N', 10, 9}}},
        {"T7.dbf", {{"A", 'N', 21, 0}}},
        {"T8.dbf", {{"A", 'M', 10, 0}}},
        {"T9.dbf", {{"A", 'C', 5, 0}, {"a", 'N', 5, 0}}},
        {"T10.dbf", manyFields},
    };
    for (const auto &[name, fields] : cases) {
        EXPECT_THROW(DbfTable::create(folder.file(name), fields), DbfError) << name;
        // Conturi.DBF existed before the loop, so it is left out here; the other names must not
        // leave a file behind. The check on conturi.dbf needs a file system that tells letter case
        // apart, otherwise it would find Conturi.DBF.
        if (name != "Conturi.DBF")
            EXPECT_FALSE(std::filesystem::exists(folder.file(name))) << name;
    }
}

TEST(DbfTable, FindTableFileIgnoresLetterCase)
{
    ScratchFolder folder;
    DbfTable::create(folder.file("Conturi.DBF"), {{"IDCONT", 'N', 10, 0}});
    DbfTable::create(folder.file("oameni.dbf"), {{"IDOM", 'N', 10, 0}});
    // The result carries the file name as it is spelled on disk, not as it was asked for. A
    // missing table and a missing folder both give an empty string.
    EXPECT_EQ(DbfTable::findTableFile(folder.path(), "Conturi"), folder.file("Conturi.DBF"));
    EXPECT_EQ(DbfTable::findTableFile(folder.path(), "CONTURI"), folder.file("Conturi.DBF"));
    EXPECT_EQ(DbfTable::findTableFile(folder.path(), "Oameni"), folder.file("oameni.dbf"));
    EXPECT_EQ(DbfTable::findTableFile(folder.path(), "Facturi"), "");
    EXPECT_EQ(DbfTable::findTableFile(folder.path() + "/missing", "Conturi"), "");
}

// Writing into a level 7 file keeps its version byte, 68-byte header and 48-byte descriptors.
TEST(DbfTable, WritesKeepALevel7Header)
{
    const std::string source = kCorpus + "/nivel7_simplu.dbf";
    ASSERT_TRUE(std::filesystem::exists(source)) << source;
    ScratchFolder folder;
    const std::string path = folder.file("nivel7.dbf");
    copyWritable(source, path);
    const std::string before = readFile(path);
    {
        // The inner block closes the writing handle before the file is read again, so the checks
        // below see what reached the disk.
        auto table = DbfTable::open(path);
        ASSERT_EQ(table->recordCount(), 25u);
        const auto index = table->append(
            {std::string("K99999"), std::string("Șurub nou"), 1.5, std::int64_t{7}, DbfDate{2025, 5, 6}});
        EXPECT_EQ(index, 25u);
        table->update(0,
                      {std::string("K00000"), std::string("Țeavă"), 2.25, std::int64_t{1}, std::monostate{}});
    }
    const std::string after = readFile(path);
    const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    EXPECT_EQ(table->versionByte(), 0x04);
    // 68 + 5 * 48 + 1 = 309. Had the header been rewritten in the dBASE III+ style, with 32-byte
    // descriptors, the length would differ.
    EXPECT_EQ(table->headerLength(), 309u);
    // Descriptors and all as they were, but for the change counter of our two writes.
    std::string expected = before;
    platform::putLittleEndian32(expected.data() + platform::kChangeCounterOffset, 2);
    // The comparison starts at byte 8 because the bytes before it hold the date and the record
    // count, which the append changes. The version byte, also among them, is checked separately
    // below.
    EXPECT_EQ(after.substr(8, 309 - 8), expected.substr(8, 309 - 8));
    EXPECT_EQ(table->changeCounter(), 2u);
    EXPECT_EQ(after[0], before[0]);
    EXPECT_EQ(table->recordCount(), 26u);
    expectSame(*table, 25, {"K99999", QString::fromUtf8("Şurub nou"), 1.5, 7, "2025-05-06"});
    expectSame(*table, 0, {"K00000", QString::fromUtf8("Ţeavă"), 2.25, 1, QJsonValue::Null});
    // Record 1 was not written to. Reading it in full shows that the update of record 0 did not
    // spill into its neighbour.
    expectSame(*table, 1, {"K00037", QString::fromUtf8("Ţeavă cupru 1"), 68597.21, 2045469, "2015-02-23"});
}

TEST(DbfTable, AddAndDropColumnsKeepTheData)
{
    ScratchFolder folder;
    const std::string path = folder.file("Plati.dbf");
    // The temporary handle dies at the end of the statement, which leaves the table closed for
    // dbfAddColumns. The deletion mark must survive both rewrites below.
    makeInvoices(path)->setDeleted(3, true);
    dbfAddColumns(path, {{"INCASAT", 'N', 10, 2}, {"obs", 'C', 20, 0}});
    {
        auto table = DbfTable::open(path);
        ASSERT_EQ(table->fields().size(), 7u);
        EXPECT_EQ(table->fields()[6].name, "OBS");
        EXPECT_TRUE(table->isDeleted(3));
        for (std::uint32_t i = 0; i < 4; ++i) {
            // Existing records get blanks in the new columns: no value for the number and an empty
            // string for the text.
            EXPECT_TRUE(std::holds_alternative<std::monostate>(table->value(i, 5)));
            EXPECT_EQ(table->value(i, 6), DbfValue(std::string()));
        }
        table->update(
            0, {std::int64_t{1}, std::string("x"), 1.0, std::monostate{}, true, 7.5, std::string("nota")});
    }
    dbfDropColumns(path, {"numep", "ACTIV"});
    const auto table = DbfTable::open(path);
    ASSERT_EQ(table->fields().size(), 5u);
    EXPECT_EQ(table->fields()[1].name, "TOTAL");
    // TOTAL now follows the deletion flag and the 10 bytes of IDOM, so it starts at 1 + 10 = 11.
    // With NUMEP in between it started at 51, so the offsets must be worked out again after a
    // drop.
    EXPECT_EQ(table->fields()[1].offset, 11);
    expectSame(*table, 0, {1, 1.0, QJsonValue::Null, 7.5, "nota"});
    expectSame(*table, 1, {2, -12.35, "2023-12-31", QJsonValue::Null, ""});
    EXPECT_TRUE(table->isDeleted(3));
    EXPECT_EQ(table->recordCount(), 4u);

    if (dbfreadAvailable()) {
        const QJsonObject read = readWithDbfread(path);
        EXPECT_EQ(read["fields"].toArray().size(), 5);
        EXPECT_EQ(read["records"].toArray().size(), 4);
        EXPECT_EQ(read["records"].toArray()[0].toArray()[1].toArray()[4], "nota");
    }
}

TEST(DbfTable, RefusedRewritesLeaveTheTableAsItWas)
{
    ScratchFolder folder;
    const std::string path = folder.file("Chitante.dbf");
    makeInvoices(path);
    const std::string before = readFile(path);
    // The refusals cover a name already in the table, an unknown field type, a column that does
    // not exist, the removal of all the columns and a table file that is not there.
    EXPECT_THROW(dbfAddColumns(path, {{"TOTAL", 'N', 10, 2}}), DbfError); // already there
    EXPECT_THROW(dbfAddColumns(path, {{"X", 'Q', 3, 0}}), DbfError);
    EXPECT_THROW(dbfDropColumns(path, {"SUMA"}), DbfError);
    EXPECT_THROW(dbfDropColumns(path, {"IDOM", "NUMEP", "TOTAL", "DATAF", "ACTIV"}), DbfError);
    EXPECT_THROW(dbfPack(folder.file("Missing.dbf")), DbfError);
    EXPECT_EQ(readFile(path), before);
    // Nothing left beside the table but the folder's lock file its writes made.
    std::vector<std::string> entries;
    for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
        entries.push_back(entry.path().filename().string());
    // The order of a directory listing is not defined, so the names are sorted before being
    // compared.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Chitante.dbf", FolderLock::fileName}));
}

// A full disk while a table is rewritten (pack, new columns) or created: the old table stays
// byte for byte, nothing is left beside it, and the message says which table and why.
TEST(DbfTable, AFullDiskLeavesTheTableAsItWas)
{
    ScratchFolder folder;
    const std::string path = folder.file("Facturi.dbf");
    {
        auto table = makeInvoices(path);
        // Gives pack a record to drop. The packed copy would still take 193 + 3 * 70 + 1 = 404
        // bytes, over the limit of 200 set below.
        table->setDeleted(1, true);
    }
    const std::string before = readFile(path);
    ASSERT_GT(before.size(), 300u);
    struct Case
    {
        const char *what;
        std::function<void()> change;
        std::string message;
    };
    const Case cases[] = {
        {"pack", [&] { dbfPack(path); },
         "Tabela Facturi.dbf nu poate fi rescrisa: fisierul depaseste marimea permisa"},
        {"new columns",
         [&] {
             dbfAddColumns(path, {{"OBS", 'C', 160, 0}});
         },
         "Tabela Facturi.dbf nu poate fi rescrisa: fisierul depaseste marimea permisa"},
        {"new table",
         [&] {
             // Ten fields make a header of 32 + 10 * 32 + 1 = 353 bytes, so even a table with no
             // records goes past the limit.
             std::vector<DbfField> fields;
             for (int i = 0; i < 10; ++i)
                 fields.push_back({"OBS" + std::to_string(i), 'C', 20, 0});
             DbfTable::create(folder.file("Nou.dbf"), fields);
         },
         "Tabela Nou.dbf nu poate fi creata: fisierul depaseste marimea permisa"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Room for the folder's lock file, not for a table.
        const int code = quenta_test::runWithFileLimit(200, [&] {
            try {
                c.change();
                return 0;
            } catch (const DbfError &e) {
                return std::string(e.what()) == c.message ? 1 : 2;
            }
        });
        EXPECT_EQ(code, 1);
        // The old table must be untouched after each case, because the next case starts from the
        // same file.
        EXPECT_EQ(readFile(path), before);
        std::vector<std::string> entries;
        for (const auto &entry : std::filesystem::directory_iterator(folder.path()))
            entries.push_back(entry.path().filename().string());
        std::sort(entries.begin(), entries.end());
        EXPECT_EQ(entries, (std::vector<std::string>{"Facturi.dbf", FolderLock::fileName}));
    }
}

TEST(DbfTable, PackDropsDeletedRecordsInOrder)
{
    ScratchFolder folder;
    const std::string path = folder.file("Oameni.dbf");
    {
        auto table = makeInvoices(path);
        table->setDeleted(0, true);
        table->setDeleted(2, true);
    }
    // Packing replaces the contents of the table, so the mode could be lost on the way. Group read
    // without group write is set here to tell whether it is carried over.
    std::filesystem::permissions(path, std::filesystem::perms::owner_read |
                                           std::filesystem::perms::owner_write |
                                           std::filesystem::perms::group_read);
    dbfPack(path);
    EXPECT_EQ(std::filesystem::status(path).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                  std::filesystem::perms::group_read);
    const auto table = DbfTable::open(path);
    ASSERT_EQ(table->recordCount(), 2u);
    EXPECT_FALSE(table->isDeleted(0));
    // The rows with numbers 2 and 4 were at indexes 1 and 3. They close up to 0 and 1 in the same
    // order, so an index remembered from before a pack no longer points to the same row.
    EXPECT_EQ(table->value(0, 0), DbfValue(std::int64_t{2}));
    EXPECT_EQ(table->value(1, 0), DbfValue(std::int64_t{4}));
    EXPECT_EQ(readFile(path).size(),
              table->headerLength() + 2u * static_cast<std::uint32_t>(table->recordLength()) + 1);
    if (dbfreadAvailable())
        EXPECT_EQ(readWithDbfread(path)["records"].toArray().size(), 2);
}

// Another handle of this process counts as "open" for the exclusive operations too.
TEST(DbfTable, RewritesNeedTheTableClosedInThisProcessToo)
{
    ScratchFolder folder;
    const std::string path = folder.file("Facturi.dbf");
    // This handle stays open on purpose until the reset below; it is what makes pack, the new
    // column and the exclusive open fail.
    auto table = makeInvoices(path);
    try {
        dbfPack(path);
        ADD_FAILURE() << "packed an open table";
    } catch (const DbfError &error) {
        EXPECT_NE(std::string(error.what()).find("Facturi.dbf este deschisa"), std::string::npos)
            << error.what();
    }
    EXPECT_THROW(dbfAddColumns(path, {{"X", 'C', 1, 0}}), DbfError);
    auto exclusive = [&] { return DbfTable::open(path, DbfTable::Mode::Exclusive); };
    EXPECT_THROW(exclusive(), DbfError);
    table.reset();
    auto alone = exclusive();
    // The exclusion works both ways: while the exclusive handle lives, even a read-only open is
    // refused.
    EXPECT_THROW(DbfTable::open(path, DbfTable::Mode::ReadOnly), DbfError);
    alone.reset();
    EXPECT_NO_THROW(dbfPack(path));
}

TEST(DbfTable, ClearProductionIndex)
{
    ScratchFolder folder;
    const std::string path = folder.file("Facturi.DBF");
    makeInvoices(path);
    std::string bytes = readFile(path);
    // Byte 28 of the header is the flag that says the table has a production index, an .mdx file
    // of the same name.
    bytes[28] = 1;
    writeFile(path, bytes);
    writeFile(folder.file("FACTURI.Mdx"), "index");
    // This name merely begins like the table's, so it must survive. FACTURI.Mdx belongs to
    // Facturi.DBF despite the letter case and must be deleted.
    writeFile(folder.file("Facturi2.mdx"), "other index");
    dbfClearProductionIndex(path);
    const std::string after = readFile(path);
    EXPECT_EQ(after[28], '\0');
    bytes[28] = 0;
    // The whole file is compared, so clearing the flag may change nothing else, neither the date
    // nor the change counter.
    EXPECT_EQ(after, bytes);
    EXPECT_FALSE(std::filesystem::exists(folder.file("FACTURI.Mdx")));
    EXPECT_TRUE(std::filesystem::exists(folder.file("Facturi2.mdx")));
    EXPECT_NO_THROW(dbfClearProductionIndex(folder.file("Missing.dbf")));
}

// Edits planned from the table, applied by a commit, and put back byte for byte by a commit that
// fails after writing them.
TEST(DbfTable, PlannedEditsApplyAndRollBack)
{
    ScratchFolder folder;
    const std::string path = folder.file("Facturi.dbf");
    auto table = makeInvoices(path);
    const std::string before = readFile(path);
    const std::uint32_t count = table->recordCount();
    const std::string added =
        table->encodeRecord({std::int64_t{9}, std::string("Nou"), 9.99, std::monostate{}, true});
    const std::string changed =
        table->encodeRecord({std::int64_t{1}, std::string("Schimbat"), 1.0, std::monostate{}, false});
    // The list is planned again for each commit, so the second one starts from the table as the
    // rollback left it, with its new change counter. The four edits go together: the changed
    // record, the added one, the end-of-file byte after it and the header with the new count.
    const auto edits = [&] {
        return std::vector<FileEdit>{table->recordEdit(0, changed), table->recordEdit(count, added),
                                     table->endOfFileEdit(count + 1), table->headerEdit(count + 1)};
    };
    // 193 + 5 * 70 + 1 = 544 here. The 1ull makes the product 64 bits wide, as the size parameter
    // is.
    const std::uint64_t newSize = table->headerLength() + (count + 1ull) * table->recordLength() + 1;

    EXPECT_THROW(commitEdits(*table, edits(), newSize,
                             [&](std::size_t) {
                                 // When the callback runs, the handle already shows the new
                                 // record. The exception then stands for a later step that fails,
                                 // and the handle must go back to the old count along with the
                                 // file.
                                 EXPECT_EQ(table->recordCount(), count + 1);
                                 throw DbfError("cache");
                             }),
                 DbfError);
    EXPECT_EQ(table->recordCount(), count);
    std::string after = readFile(path);
    ASSERT_EQ(after.size(), before.size());
    // The rolled-back file carries a change counter of its own (bytes 16-19), all else as it was.
    EXPECT_NE(after.substr(16, 4), before.substr(16, 4));
    EXPECT_EQ(after.substr(0, 16), before.substr(0, 16));
    EXPECT_EQ(after.substr(20), before.substr(20));
    // A journal left in the folder would mean that the rollback had not been finished.
    EXPECT_FALSE(std::filesystem::exists(folder.file(DbfJournal::fileName)));

    commitEdits(*table, edits(), newSize);
    EXPECT_EQ(table->recordCount(), count + 1);
    expectSame(*table, count, {9, "Nou", 9.99, QJsonValue::Null, true});
    expectSame(*table, 0, {1, "Schimbat", 1.0, QJsonValue::Null, false});
    if (dbfreadAvailable())
        EXPECT_EQ(readWithDbfread(path)["records"].toArray().size(), 5);
    // An encoded record must have exactly the record length, 70 bytes here; a shorter one would
    // leave part of the old record in place.
    EXPECT_THROW(table->recordEdit(0, "short"), DbfError);
}

// Every prefix of a valid file, and every header byte set to 0x00 or 0xFF, opens with a clear
// error or reads without going out of bounds (the address sanitizer watches).
TEST(DbfTable, DamagedBytesNeverReadOutOfBounds)
{
    ScratchFolder folder;
    const std::string path = folder.file("T.dbf");
    makeInvoices(path);
    const std::string good = readFile(path);
    // Wrong values are acceptable here, so none are checked. Bytes that are refused must give a
    // DbfError naming the table; bytes that open must let each cell be read, and an exception from
    // those reads fails the test.
    auto readAll = [](std::string bytes) {
        std::unique_ptr<DbfTable> table;
        try {
            table = DbfTable::fromBytes(std::move(bytes), "T.dbf");
        } catch (const DbfError &error) {
            EXPECT_NE(std::string(error.what()).find("T.dbf"), std::string::npos);
            return;
        }
        for (std::uint32_t r = 0; r < table->recordCount(); ++r) {
            table->isDeleted(r);
            for (int f = 0; f < static_cast<int>(table->fields().size()); ++f)
                table->value(r, f);
        }
    };
    // Both ends are included: the empty string and the whole file.
    for (std::size_t length = 0; length <= good.size(); ++length)
        readAll(good.substr(0, length));
    const std::size_t headerLength = DbfTable::fromBytes(good)->headerLength();
    for (std::size_t i = 0; i < headerLength; ++i) {
        // 0x0D is tried as well because it is the descriptor terminator, so one in the wrong place
        // can make the field list seem to end early.
        for (char c : {'\0', '\xFF', '\x0D'}) {
            std::string bad = good;
            bad[i] = c;
            readAll(bad);
        }
    }
    // The cut leaves 474 - 40 = 434 bytes, of which 241 follow the header. That is three whole
    // records of 70 and part of a fourth, although the header still says four.
    const auto table = DbfTable::fromBytes(good.substr(0, good.size() - 40));
    EXPECT_EQ(table->recordCount(), 3u); // the cut record is not there
}

TEST(DbfTable, RefreshSeesAppendsThroughAnotherHandle)
{
    ScratchFolder folder;
    const std::string path = folder.file("Log.dbf");
    DbfTable::create(path, {{"IDLOG", 'N', 10, 0}});
    auto reader = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    auto writer = DbfTable::open(path);
    // Enough records to outgrow the reader's first map several times.
    for (std::int64_t i = 0; i < 300000; i += 1000) {
        std::vector<FileEdit> edits;
        const std::uint32_t count = writer->recordCount();
        std::string block;
        for (int k = 0; k < 1000; ++k)
            block += writer->encodeRecord({i + k});
        // The block starts at the end of the last record, over the old end-of-file byte, and
        // brings a new one at its own end. With a 65-byte header and 11-byte records the second
        // block goes to 65 + 1000 * 11 = 11065.
        edits.push_back(
            {writer->headerLength() + std::uint64_t(count) * writer->recordLength(), block + '\x1A'});
        edits.push_back(writer->headerEdit(count + 1000));
        commitEdits(*writer, edits,
                    writer->headerLength() + std::uint64_t(count + 1000) * writer->recordLength() + 1);
    }
    // A reader keeps the count it had when it opened the table until it is refreshed, however much
    // another handle has appended.
    EXPECT_EQ(reader->recordCount(), 0u);
    reader->refresh();
    ASSERT_EQ(reader->recordCount(), 300000u);
    EXPECT_EQ(reader->value(299999, 0), DbfValue(std::int64_t{299999}));
    // The reader must not depend on the writing handle, so it is read once more after that one is
    // gone.
    writer.reset();
    EXPECT_EQ(reader->value(12345, 0), DbfValue(std::int64_t{12345}));
}

// Letting go of the pages of some records leaves every record readable as it was, whatever the
// range: its ends inside pages, the first record, the last, none, more than the table holds.
TEST(DbfTable, RecordsStayReadableAfterTheirPagesAreLetGo)
{
    ScratchFolder folder;
    const std::string path = folder.file("Pagini.dbf");
    DbfTable::create(path, {{"ID", 'N', 10, 0}, {"T", 'C', 250, 0}});
    constexpr std::uint32_t kRecords = 2000;
    {
        auto writer = DbfTable::open(path);
        std::string block;
        // Lengths run from 1 to 200 and letters from a to z. The pair repeats only after 2600
        // records, so all 2000 texts differ, and a page that came back with the wrong contents
        // would show.
        for (std::uint32_t i = 0; i < kRecords; ++i)
            block += writer->encodeRecord({std::int64_t{i}, std::string(1 + i % 200, char('a' + i % 26))});
        commitEdits(*writer, {{writer->headerLength(), block + '\x1A'}, writer->headerEdit(kRecords)},
                    writer->headerLength() + std::uint64_t(kRecords) * writer->recordLength() + 1);
    }
    auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    ASSERT_EQ(table->recordCount(), kRecords);
    const auto everyRecordReads = [&] {
        for (std::uint32_t i = 0; i < kRecords; ++i) {
            if (table->value(i, 0) != DbfValue(std::int64_t{i}) ||
                table->value(i, 1) != DbfValue(std::string(1 + i % 200, char('a' + i % 26))))
                return ::testing::AssertionFailure() << "record " << i;
        }
        return ::testing::AssertionSuccess();
    };
    ASSERT_TRUE(everyRecordReads());
    // With a 97-byte header and 261-byte records, {7, 33} covers bytes 1924 to 10537, so neither
    // end falls on a 4096-byte page boundary. {1000, 0} is empty, and {1900, 5000} runs past the
    // 2000 records and has to be cut short.
    const std::pair<std::uint32_t, std::uint32_t> ranges[] = {
        {0, 1}, {7, 33}, {500, 1000}, {kRecords - 1, 1}, {kRecords / 2, 0}, {0, kRecords}, {1900, 5000}};
    for (const auto &[first, count] : ranges) {
        table->forgetReadPages(first, count);
        // Reading the whole table after each range also brings its pages back in, so the next
        // range again has pages to let go.
        EXPECT_TRUE(everyRecordReads()) << first << "+" << count;
    }
}

TEST(DbfTable, EveryWriteOfOursCountsAChange)
{
    // Opens a new handle each time, so the number comes from the file and not from what an older
    // handle remembers.
    auto counterOf = [](const std::string &path) {
        return DbfTable::open(path, DbfTable::Mode::ReadOnly)->changeCounter();
    };
    auto recordValues = [](const DbfTable &table, std::uint32_t record) {
        std::vector<DbfValue> values;
        for (std::size_t f = 0; f < table.fields().size(); ++f)
            values.push_back(table.value(record, static_cast<int>(f)));
        return values;
    };
    auto firstRecord = [&](const DbfTable &table) { return recordValues(table, 0); };
    struct Write
    {
        const char *name;
        std::function<void(const std::string &)> run;
    };
    // The order matters: the column must be added before it is dropped, and pack needs the record
    // that setDeleted marked. Each entry opens and closes its own handles, since the last three
    // need the table closed.
    const std::vector<Write> writes = {
        {"append", [&](const std::string &p) { DbfTable::open(p)->append(firstRecord(*DbfTable::open(p))); }},
        // An update that changes nothing writes nothing; this one gives record 0 the values of 1.
        {"update",
         [&](const std::string &p) { DbfTable::open(p)->update(0, recordValues(*DbfTable::open(p), 1)); }},
        {"setDeleted", [](const std::string &p) { DbfTable::open(p)->setDeleted(1, true); }},
        {"journaled header",
         [](const std::string &p) {
             auto table = DbfTable::open(p);
             // The record count and the file size stay the same, so this shows that a header edit
             // alone moves the counter.
             commitEdits(*table, {table->headerEdit(table->recordCount())}, table->fileSize());
         }},
        {"add column",
         [](const std::string &p) {
             dbfAddColumns(p, {{"NOTA", 'C', 5, 0}});
         }},
        {"drop column", [](const std::string &p) { dbfDropColumns(p, {"NOTA"}); }},
        {"pack", [](const std::string &p) { dbfPack(p); }},
    };
    // Both header styles keep the counter in bytes 16-19, which other readers pass over.
    const std::string level7 = kCorpus + "/nivel7_simplu.dbf";
    for (bool ofLevel7 : {false, true}) {
        SCOPED_TRACE(ofLevel7 ? "level 7" : "dBASE III+");
        if (ofLevel7)
            ASSERT_TRUE(std::filesystem::exists(level7)) << level7;
        ScratchFolder folder;
        const std::string path = folder.file("Contor.dbf");
        if (ofLevel7)
            copyWritable(level7, path);
        else
            makeInvoices(path);
        // One record appended, one deleted and packed away.
        const std::uint32_t records = DbfTable::open(path, DbfTable::Mode::ReadOnly)->recordCount();
        for (const Write &write : writes) {
            SCOPED_TRACE(write.name);
            const std::uint32_t before = counterOf(path);
            write.run(path);
            // Each operation adds exactly one, however many bytes it writes. The rewrites must
            // carry the old counter over to the new file, otherwise it would start again instead
            // of going up.
            EXPECT_EQ(counterOf(path), before + 1);
        }
        EXPECT_EQ(readFile(path)[0], ofLevel7 ? '\x04' : '\x03');
        // dbfread knows no level 7 header at all.
        if (!ofLevel7 && dbfreadAvailable())
            EXPECT_EQ(readWithDbfread(path)["records"].toArray().size(), static_cast<int>(records));
    }

    // Past the largest count the counter starts again at 1: 0 stays "never written by us".
    ScratchFolder folder;
    const std::string path = folder.file("Plin.dbf");
    makeInvoices(path);
    std::string bytes = readFile(path);
    // Sets the counter to its largest value directly in the file, so a single write is enough to
    // take it past the end.
    platform::putLittleEndian32(bytes.data() + platform::kChangeCounterOffset, 0xFFFFFFFFu);
    writeFile(path, bytes);
    DbfTable::open(path)->setDeleted(0, true);
    EXPECT_EQ(counterOf(path), 1u);
}
