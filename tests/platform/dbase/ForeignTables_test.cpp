// Tables written by other programs (python3-dbf stands for them): field types, memo files, code
// pages and deletion flags the program's own tables never hold, read as python3-dbfread reads
// them, or refused with a message naming what is not understood.
#include "dbf_fixture.h"

#include "platform/dbase/DbfTable.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

using namespace platform;
using namespace dbftest;

namespace {

// Builds tables with a Python script, patches their bytes where a case needs something the script
// does not write, and opens them with DbfTable. The result is compared with what dbfread returns
// for the same file, with literal values, or with the names a refusal must mention. The order
// matters: a table is written and patched first and opened afterwards, and it is closed again
// before dbfread or a file removal touches the files. Tests that need dbfread as reference are
// skipped when it is not installed.
const std::string kWriter = std::string(QUENTA_CORPUS_DIR) + "/../platform/dbase/python_dbf_table.py";

// Makes one shell word of any text. Inside single quotes the shell changes nothing, so just the
// quote itself needs care: it closes the word, adds an escaped quote and opens the word again,
// turning it's into 'it'\''s'. The Python rows are full of such quotes.
std::string quoted(const std::string &text)
{
    std::string out = "'";
    for (char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

// A table written by python3-dbf (kind db3, fp or vfp; rows a Python list of tuples).
void writeWithPythonDbf(const std::string &path, const std::string &kind, const std::string &layout,
                        const std::string &codePage, const std::string &rows)
{
    // kind and codePage go in unquoted, so they must be plain words. The script's error output is
    // joined to its normal output.
    const std::string command = "/usr/bin/python3 " + quoted(kWriter) + " " + quoted(path) + " " + kind + " " +
                                quoted(layout) + " " + codePage + " " + quoted(rows) + " 2>&1";
    // A failed ASSERT leaves just this helper; the calling test goes on to its next statement.
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Changes one byte in place and keeps the file's length; an offset past the end is a failure
// instead of growing the file.
void patchByte(const std::string &path, std::size_t offset, char value)
{
    std::string bytes = readFile(path);
    ASSERT_LT(offset, bytes.size());
    bytes[offset] = value;
    writeFile(path, bytes);
}

// Offset of a field's descriptor in a table with 32-byte descriptors.
std::size_t descriptorOf(const std::string &path, const std::string &name)
{
    const std::string bytes = readFile(path);
    // Descriptors follow the 32-byte file header and end at a 0x0D byte. The name must be followed
    // by a NUL, so looking for "COD" does not stop at a longer name that begins the same way.
    for (std::size_t at = 32; at + 32 <= bytes.size() && bytes[at] != '\x0D'; at += 32) {
        if (bytes.compare(at, name.size(), name) == 0 && bytes[at + name.size()] == '\0')
            return at;
    }
    ADD_FAILURE() << name << " not in " << path;
    return 0;
}

// Every live record of our reading equals dbfread's, value for value, in file order.
void expectSameAsDbfread(const std::string &path)
{
    const QJsonObject reference = readWithDbfread(path);
    // Both readers see the same finished file; opening it read-only leaves it as the script wrote
    // it.
    const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    const QJsonArray records = reference["records"].toArray();
    const QJsonArray fields = reference["fields"].toArray();
    ASSERT_EQ(table->fields().size(), static_cast<std::size_t>(fields.size())) << path;
    // Counts through dbfread's records beside r. The check inside the loop catches records that
    // only DbfTable has, the one after it those that only dbfread has.
    int next = 0;
    for (std::uint32_t r = 0; r < table->recordCount(); ++r) {
        ASSERT_LT(next, records.size()) << path << " record " << r;
        // A reference record is a pair: its deletion flag, then the list of its values in field
        // order.
        const QJsonArray record = records[next++].toArray();
        EXPECT_EQ(table->isDeleted(r), record[0].toBool()) << path << " record " << r;
        const QJsonArray values = record[1].toArray();
        for (int f = 0; f < values.size(); ++f) {
            const DbfValue ours = table->value(r, f);
            EXPECT_TRUE(sameValue(ours, values[f]))
                << path << " record " << r << " field " << table->fields()[static_cast<std::size_t>(f)].name
                << ": ours " << describe(ours) << ", dbfread "
                << QJsonDocument(QJsonArray{values[f]}).toJson(QJsonDocument::Compact).toStdString();
        }
    }
    EXPECT_EQ(next, records.size()) << path;
}

// The refusal must come from opening the table, before a value is read, and each given text must
// appear in its message.
void expectRefused(const std::string &path, const std::vector<std::string> &named)
{
    try {
        DbfTable::open(path, DbfTable::Mode::ReadOnly);
        ADD_FAILURE() << path << " opened";
    } catch (const DbfError &e) {
        for (const std::string &name : named)
            EXPECT_NE(std::string(e.what()).find(name), std::string::npos) << e.what() << " lacks " << name;
    }
}

TEST(ForeignTables, BinaryTypesAndMemosReadAsDbfreadReadsThem)
{
    if (!dbfreadAvailable())
        GTEST_SKIP() << "python3-dbfread is not installed";
    struct Case
    {
        const char *kind;
        const char *layout;
        const char *rows;
    };
    // The whole numbers lie one inside the 32-bit limits, 2147483646 and -2147483647. The long
    // memos are longer than one 512-byte block in the db3 case (601 characters), and there and in
    // the vfp case they end in a different letter, so a text cut short or read too far is noticed.
    // Empty memos and a missing date and time are included as well.
    const Case cases[] = {
        {"vfp", "NUME C(12); CNT I; BANI Y; CAND T; NOTA M; REAL B",
         "[('Popescu', 42, 1234.5, datetime.datetime(2021, 3, 4, 5, 6, 7), 'prima nota', 1.5),"
         " ('x', -7, -0.25, None, '', -2.25),"
         " ('y', 2147483646, 0, datetime.datetime(1999, 12, 31, 23, 59, 59), 'a' * 700 + 'z', 0.0),"
         " ('z', -2147483647, 922337203685.4775, datetime.datetime(1, 1, 1), 'ultima', 1e300)]"},
        {"db3", "NUME C(10); NOTA M", "[('a', 'prima nota'), ('b', ''), ('c', 'x' * 600 + 'y')]"},
        {"fp", "NUME C(10); NOTA M", "[('a', 'nota fp'), ('b', ''), ('c', 'q' * 300)]"},
    };
    ScratchFolder folder;
    for (const Case &c : cases) {
        const std::string path = folder.file(std::string("t_") + c.kind + ".dbf");
        writeWithPythonDbf(path, c.kind, c.layout, "cp1252", c.rows);
        expectSameAsDbfread(path);
    }
}

// dBASE IV writes each memo block with FF FF 08 00 and its length; python3-dbf cannot, so the
// blocks are written here into a dBASE III table's memo file.
TEST(ForeignTables, DbaseIvMemoBlocksReadTheirLength)
{
    if (!dbfreadAvailable())
        GTEST_SKIP() << "python3-dbfread is not installed";
    ScratchFolder folder;
    const std::string path = folder.file("d4.dbf");
    writeWithPythonDbf(path, "db3", "NUME C(10); NOTA M", "cp1252", "[('a', 'x'), ('b', 'y')]");
    // The first byte of a table is its version; 0x8B marks dBASE IV with a memo file, which
    // decides how the memo blocks are read.
    patchByte(path, 0, '\x8B');
    std::string memo(512, '\0');
    memo[0] = 3; // next free block
    memo[20] = 0;
    // The block size is a little-endian number in bytes 20 and 21: 0 and 2 give 2 * 256 = 512.
    memo[21] = 2; // blocks of 512 bytes
    for (const std::string &text : {std::string("nota dBASE IV\x1A cu 0x1A inauntru"), std::string(530, 'm')}) {
        std::string block = "\xFF\xFF\x08";
        // Appended separately, because a NUL inside the literal would end the string there.
        block += '\0';
        // The length includes the 8 bytes in front of the text: 530 characters give 538, stored
        // low byte first as 1A 02 00 00.
        const auto length = static_cast<std::uint32_t>(text.size() + 8);
        for (int i = 0; i < 4; ++i)
            block += static_cast<char>((length >> (8 * i)) & 0xFF);
        block += text;
        // Fills up to a whole number of blocks, since pointers count blocks. The first text takes
        // one block, so the second begins at block 2; its 538 bytes round up to 1024.
        block.resize((block.size() + 511) / 512 * 512, '\0');
        memo += block;
    }
    writeFile(folder.file("d4.dbt"), memo);
    // The records point at blocks 1 and 2.
    std::string bytes = readFile(path);
    // Bytes 8 and 9 hold the length of the header, 10 and 11 that of a record, low byte first. The
    // casts matter where char is signed: a byte from 0x80 up would otherwise become negative and
    // spoil the sum.
    const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    const std::size_t record = static_cast<unsigned char>(bytes[10]) | static_cast<unsigned char>(bytes[11]) << 8;
    // In the record, one byte of deletion flag and ten of NUME come before the memo pointer, hence
    // 11. In this format the pointer is ten characters of decimal text, aligned right.
    bytes.replace(header + 11, 10, "         1");
    bytes.replace(header + record + 11, 10, "         2");
    writeFile(path, bytes);
    // dBASE counts the block's 8 bytes in the length; dbfread reads that many after them, so its
    // text ends in the 8 bytes that follow (here the block's padding).
    const QJsonArray reference = readWithDbfread(path)["records"].toArray();
    const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    ASSERT_EQ(reference.size(), 2);
    for (std::uint32_t r = 0; r < 2; ++r) {
        const std::string ours = std::get<std::string>(table->value(r, 1));
        EXPECT_EQ(ours + std::string(8, '\0'),
                  reference[static_cast<int>(r)].toArray()[1].toArray()[1].toString().toStdString());
    }
    // In a dBASE III memo a 0x1A byte ends the text; here the stored length decides, so the byte
    // is part of the value.
    EXPECT_EQ(std::get<std::string>(table->value(0, 1)), "nota dBASE IV\x1A cu 0x1A inauntru");
    EXPECT_EQ(std::get<std::string>(table->value(1, 1)), std::string(530, 'm'));
}

// dBASE level 7 stores its autoincrement and long integers big-endian with the sign bit
// inverted (dbfread reads no level 7 file; the expected values are those written into the seed).
TEST(ForeignTables, Level7BinaryIntegersReadWithTheirSignBitInverted)
{
    const auto table = DbfTable::fromBytes(
        readFile(std::string(QUENTA_CORPUS_DIR) + "/../platform/dbase/fuzz_seeds/level7_autoincrement"), "l7.dbf");
    ASSERT_EQ(table->recordCount(), 3u);
    // Each pair holds the two fields of one record. With the sign bit inverted, 5 is stored as 80
    // 00 00 05, -5 as 7F FF FF FB and 0 as 80 00 00 00.
    const std::vector<std::pair<std::int64_t, std::int64_t>> expected = {{1, 5}, {2, -5}, {3, 0}};
    for (std::uint32_t r = 0; r < 3; ++r) {
        EXPECT_EQ(table->value(r, 0), DbfValue(expected[r].first)) << r;
        EXPECT_EQ(table->value(r, 1), DbfValue(expected[r].second)) << r;
    }
}

TEST(ForeignTables, DamagedMemoPointersAndMissingMemoFilesAreNamed)
{
    ScratchFolder folder;
    const std::string path = folder.file("note.dbf");
    writeWithPythonDbf(path, "vfp", "NUME C(10); NOTA M", "cp1252", "[('a', 'nota'), ('b', 'alta')]");
    std::string bytes = readFile(path);
    const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    // In this format the pointer is a four-byte little-endian number, here 2147483647, and not
    // text as in the dBASE files.
    bytes.replace(header + 11, 4, "\xFF\xFF\xFF\x7F"); // a block far past the end
    writeFile(path, bytes);
    {
        // A bad pointer does not stop the table from opening. The error comes when that memo is
        // read, and the other record stays readable. The inner scope closes the table before its
        // memo file is removed.
        const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
        try {
            table->value(0, 1);
            ADD_FAILURE() << "a pointer past the memo file read";
        } catch (const DbfError &e) {
            EXPECT_NE(std::string(e.what()).find("NOTA"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find("note.dbf"), std::string::npos) << e.what();
        }
        EXPECT_EQ(std::get<std::string>(table->value(1, 1)), "alta");
    }
    std::filesystem::remove(folder.file("note.fpt"));
    // A memo file that is missing altogether is noticed on opening, and the message names both the
    // table and the absent file.
    expectRefused(path, {"note.dbf", "note.fpt"});
}

TEST(ForeignTables, FieldTypesTheProgramCannotReadAreRefusedByName)
{
    ScratchFolder folder;
    // A type letter patched over a C(10) field, or python3-dbf's own _NullFlags field.
    const std::vector<std::pair<char, std::string>> patched = {
        {'G', "G (obiect OLE"}, {'P', "P (imagine"}, {'V', "V (text de lungime variabila"},
        {'W', "W (memo binar"}, {'B', "B (memo binar"}, {'O', "O ("}, {'@', "@ ("}, {'I', "I (binar"},
        {'Z', "Z (10 octeti)"}};
    // Each type gets a file of its own, named after the letter's character code: 'G' gives
    // tip71.dbf.
    for (const auto &[type, shown] : patched) {
        const std::string path = folder.file(std::string("tip") + std::to_string(int(type)) + ".dbf");
        writeWithPythonDbf(path, "db3", "NUME C(10); COD C(10)", "cp1252", "[('a', 'b')]");
        // The type letter is byte 11 of a descriptor, after the 11 bytes of the name. The version
        // byte stays that of a db3 table, which is why B is refused here as a binary memo, while
        // in a vfp table it is a number that can be read.
        patchByte(path, descriptorOf(path, "COD") + 11, type);
        expectRefused(path, {std::filesystem::path(path).filename().string(), "COD", shown});
    }
    // A column that allows NULL makes the writer add a hidden field of type 0. The message gives
    // its name in capitals.
    const std::string nullable = folder.file("nule.dbf");
    writeWithPythonDbf(nullable, "vfp", "NUME C(10); SUMA N(8,2) NULL", "cp1252", "[('a', None)]");
    expectRefused(nullable, {"nule.dbf", "_NULLFLAGS", "0 (indicatori NULL"});
}

TEST(ForeignTables, TablesWithFieldsItCannotWriteRefuseNewRecordsAndKeepTheirBytesOnUpdate)
{
    ScratchFolder folder;
    const std::string path = folder.file("mixt.dbf");
    writeWithPythonDbf(path, "vfp", "NUME C(10); CNT I; NOTA M", "cp1252", "[('a', 5, 'nota lunga')]");
    const std::string memoBefore = readFile(folder.file("mixt.fpt"));
    auto table = DbfTable::open(path);
    try {
        // A missing value in a number field of digits is written as blanks, but the four bytes of
        // a binary integer have no blank form.
        table->append({std::string("b"), std::monostate{}, std::monostate{}});
        ADD_FAILURE() << "a record with blanks in a binary field was written";
    } catch (const DbfError &e) {
        EXPECT_NE(std::string(e.what()).find("CNT"), std::string::npos) << e.what();
    }
    // The refused record leaves no trace in the count.
    EXPECT_EQ(table->recordCount(), 1u);
    // The whole record as read, with one text changed: the number and the memo pointer stay.
    const std::string before(table->recordData(0), static_cast<std::size_t>(table->recordLength()));
    // The values of CNT and NOTA are handed back just as they were read. An update must accept
    // them, although new values for these fields cannot be written.
    table->update(0, {std::string("nou"), table->value(0, 1), table->value(0, 2)});
    const std::string after(table->recordData(0), static_cast<std::size_t>(table->recordLength()));
    // From byte 11 on come the binary number and the memo pointer, after the deletion flag and the
    // ten bytes of NUME.
    EXPECT_EQ(after.substr(11), before.substr(11));
    EXPECT_EQ(after.substr(1, 10), "nou       ");
    EXPECT_EQ(std::get<std::int64_t>(table->value(0, 1)), 5);
    EXPECT_EQ(std::get<std::string>(table->value(0, 2)), "nota lunga");
    // Handing back the memo's text must not store it a second time: the memo file keeps every
    // byte.
    EXPECT_EQ(readFile(folder.file("mixt.fpt")), memoBefore);
}

TEST(ForeignTables, TextIsReadInTheCodePageTheLanguageDriverNames)
{
    if (!dbfreadAvailable())
        GTEST_SKIP() << "python3-dbfread is not installed";
    struct Case
    {
        const char *codePage;
        const char *text;
    };
    const Case cases[] = {
        {"cp1251", "амбулаторно"}, {"cp866", "амбулаторно"},         {"cp1253", "Αθήνα"},
        {"cp850", "Ærø Ñandú"},    {"mac_cyrillic", "амбулаторно"}, {"cp874", "กรุงเทพ"},
    };
    ScratchFolder folder;
    for (const Case &c : cases) {
        const std::string path = folder.file(std::string(c.codePage) + ".dbf");
        // The comma before the bracket makes the row a Python tuple of one element; without it the
        // row would be a plain string.
        writeWithPythonDbf(path, "db3", "NUME C(20)", c.codePage, std::string("[('") + c.text + "',)]");
        expectSameAsDbfread(path);
        {
            // The scope closes the table before dbfread reads the file again below.
            auto table = DbfTable::open(path);
            EXPECT_EQ(std::get<std::string>(table->value(0, 0)), c.text) << c.codePage;
            // Written back in the same page: dbfread reads both records alike.
            table->append({std::string(c.text)});
            // None of the listed pages has the snowman, so this text is refused in each of them,
            // whichever of its other letters the page knows.
            EXPECT_THROW(table->append({std::string("ă€ж☃")}), DbfError) << c.codePage;
        }
        expectSameAsDbfread(path);
    }
}

TEST(ForeignTables, CodePagesTheProgramCannotConvertAreRefusedByName)
{
    struct Case
    {
        char driver;
        const char *named;
    };
    const Case cases[] = {
        {'\x7B', "cp932"}, {'\x4D', "cp936"}, {'\x69', "Mazovia"}, {'\x98', "mac-greek"}, {'\x7F', "0x7F"},
    };
    ScratchFolder folder;
    for (const Case &c : cases) {
        const std::string path = folder.file("pagina.dbf");
        // The same name is used for each case, so the previous table goes first. In the first
        // round there is nothing to remove, which is not an error.
        std::filesystem::remove(path);
        writeWithPythonDbf(path, "db3", "NUME C(20)", "cp1252", "[('abc',)]");
        // Byte 29 of the header is the language driver. The text itself is plain ASCII, so the
        // driver byte alone causes the refusal.
        patchByte(path, 29, c.driver);
        expectRefused(path, {"pagina.dbf", c.named});
    }
}

// dbfread shows a record only when its flag is a blank (live) or "*" (deleted); the program's
// SQL layer shows only live ones, so a record with any other flag is shown by neither.
TEST(ForeignTables, RecordsWithOtherDeletionFlagsAreHiddenAsDbfreadHidesThem)
{
    if (!dbfreadAvailable())
        GTEST_SKIP() << "python3-dbfread is not installed";
    ScratchFolder folder;
    const std::string path = folder.file("steaguri.dbf");
    writeWithPythonDbf(path, "db3", "NUME C(4)", "cp1252", "[('a',), ('b',), ('c',), ('d',), ('e',)]");
    const std::string bytes = readFile(path);
    const std::size_t header = static_cast<unsigned char>(bytes[8]) | static_cast<unsigned char>(bytes[9]) << 8;
    // One flag for each of the records a to e: live, a letter, a NUL, deleted, live.
    const char flags[] = {' ', 'A', '\0', '*', ' '};
    // The flag is the first byte of a record, and a record is 5 bytes long: the flag and the four
    // of NUME.
    for (std::size_t r = 0; r < 5; ++r)
        patchByte(path, header + r * 5, flags[r]);
    const QJsonObject reference = readWithDbfread(path);
    std::vector<std::string> shownByDbfread;
    for (const QJsonValue &record : reference["records"].toArray()) {
        // dbfread returns a, d and e, with d marked as deleted, so a and e are left.
        // expectSameAsDbfread would not do here, because it expects both readers to return the
        // same number of records.
        if (!record.toArray()[0].toBool())
            shownByDbfread.push_back(record.toArray()[1].toArray()[0].toString().toStdString());
    }
    const auto table = DbfTable::open(path, DbfTable::Mode::ReadOnly);
    std::vector<std::string> live;
    for (std::uint32_t r = 0; r < table->recordCount(); ++r) {
        // isDeleted has to be true for the letter and the NUL too, not just for "*", or b and c
        // would appear among the live records.
        if (!table->isDeleted(r))
            live.push_back(std::get<std::string>(table->value(r, 0)));
    }
    EXPECT_EQ(live, shownByDbfread);
    // The literal list is needed beside the comparison, which two empty lists would also pass.
    EXPECT_EQ(live, (std::vector<std::string>{"a", "e"}));
}

} // namespace
