// Workbooks as other programs lay them out, made from a workbook this engine
// writes by changing its records or its compound file the way those programs
// do: the records under the stream name "Book".
#include "File_fixture.h"

#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <QString>

#include <algorithm>
#include <fstream>

namespace filetest {
namespace {

using namespace spreadsheet;

constexpr std::uint16_t BofId = 0x0809;

struct Rec
{
    std::uint16_t Id;
    Bytes Data;
};

std::vector<Rec> Split(const Bytes &stream)
{
    std::vector<Rec> records;
    for (std::size_t at = 0; at + 4 <= stream.size();) {
        const std::size_t size = stream[at + 2] | stream[at + 3] << 8;
        records.push_back(
            {std::uint16_t(stream[at] | stream[at + 1] << 8),
             Bytes(stream.begin() + std::ptrdiff_t(at + 4), stream.begin() + std::ptrdiff_t(at + 4 + size))});
        at += 4 + size;
    }
    return records;
}

// A compound file of these root streams, in this order.
Bytes Compound(const std::vector<std::pair<std::u16string, Bytes>> &streams)
{
    Bytes file;
    TOle2Storage storage(&file);
    for (const auto &[name, data] : streams) {
        TOle2Stream stream(storage, name);
        stream.Write(data.data(), data.size());
    }
    storage.Close();
    return file;
}

// The records of a workbook the engine writes.
Bytes RecordsOf(TXLSFile &file)
{
    MemoryStream saved;
    file.Save(true, "", nullptr, nullptr, &saved);
    TOle2Storage storage(saved.TakeBytes());
    TXlsStorageList kept;
    return WorkbookStorage::Open(storage, kept);
}

std::vector<std::u16string> StreamNames(const Bytes &compound)
{
    TOle2Storage storage(compound);
    std::vector<std::u16string> names;
    for (const TMsOleDirInfo &info : storage.GetDirectoryList())
        names.push_back(info.Name);
    return names;
}

class OtherWriters : public ::testing::Test
{
protected:
    OtherWriters() : file(&adapter, true) { file.Connect(); }

    // Opens the bytes of a compound file; the engine's message when that fails.
    std::string Open(const Bytes &compound)
    {
        MemoryStream stream(compound);
        return Message([&] { file.OpenStream(stream); });
    }

    ScratchDir scratch;
    TBiffAdapter adapter;
    TXLSFile file;
};

TEST_F(OtherWriters, TheRecordsOpenUnderEitherStreamName)
{
    file.NewFile(1);
    file.SetCellValue(1, 1, std::u16string(u"casa"));
    const Bytes records = RecordsOf(file);
    ASSERT_EQ(Split(records).front().Id, BofId);

    Bytes biff5 = records;
    biff5[4] = 0x00, biff5[5] = 0x05;
    const std::string invalid = "Error reading Excel records. File invalid";
    const struct
    {
        const char *what;
        std::vector<std::pair<std::u16string, Bytes>> streams;
        std::string message;
    } cases[] = {
        {"Book", {{u"Book", records}}, ""},
        {"BOOK", {{u"BOOK", records}}, ""},
        {"Workbook beside a Book", {{u"Book", Bytes(100, 0)}, {u"Workbook", records}}, ""},
        {"no record stream", {{u"Carte", records}}, invalid},
        {"an older version", {{u"Book", biff5}}, "Template file is saved with an invalid Excel version"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        const Bytes compound = Compound(c.streams);
        EXPECT_EQ(Open(compound), c.message);
        if (!c.message.empty())
            continue;
        file.SetActiveSheet(1);
        EXPECT_EQ(file.GetCellValue(1, 1), Variant(std::u16string(u"casa")));
        // Saved, the records go under "Workbook"; a stream they were not read
        // from stays as it was.
        MemoryStream saved;
        file.Save(true, "", nullptr, nullptr, &saved);
        std::vector<std::u16string> names = StreamNames(saved.Bytes());
        std::vector<std::u16string> expected{u"Workbook"};
        if (c.streams.size() == 2)
            expected.insert(expected.begin(), u"Book");
        std::sort(names.begin(), names.end());
        EXPECT_EQ(names, expected);
    }

    // xlrd reads the one under "Book" as this engine does.
    const auto book = scratch / "book.xls";
    const Bytes compound = Compound({{u"Book", records}});
    std::ofstream(book, std::ios::binary)
        .write(reinterpret_cast<const char *>(compound.data()), std::streamsize(compound.size()));
    const CommandResult check = python("partscheck.py", quote(book.string()));
    EXPECT_EQ(check.status, 0) << check.output;
    EXPECT_TRUE(Has(check.output, "cell Sheet1 1 1 'casa' 'General'")) << check.output;
}

} // namespace
} // namespace filetest
