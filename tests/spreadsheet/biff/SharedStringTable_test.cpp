// The shared-string table at the sizes of a large report: every string found
// again through its index, the table's order by size then bytes (with equal
// strings in the order they came), and strings read from SST records however
// their pieces fall across CONTINUE records.
#include "Biff_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

#include <QString>

#include <cstring>

using namespace spreadsheet;
using namespace biff_test;

namespace {

// The packed form the table compares: count, option byte, characters.
Bytes Packed(const std::u16string &text)
{
    Bytes packed{static_cast<std::uint8_t>(text.size()), static_cast<std::uint8_t>(text.size() >> 8), 0};
    for (char16_t c : text)
        packed.push_back(static_cast<std::uint8_t>(c));
    return packed;
}

std::unique_ptr<TSST> Load(const Bytes &records)
{
    MemoryStream in(records);
    RecordStreamContents contents = ReadRecordStream(in);
    auto table = std::make_unique<TSST>(0x10000);
    table->LoadFromSSTRecord(dynamic_cast<const TSSTRecord &>(*contents.Records.at(0)));
    return table;
}

Bytes SstHeader(std::uint32_t count)
{
    Bytes data;
    PutLongWord(data, count);
    PutLongWord(data, count);
    return data;
}

TEST(SharedStringTable, ManyStringsAreEachFoundOnce)
{
    // Enough strings that the index is made again several times as it grows.
    constexpr int Count = 20000;
    TSST table;
    const auto text = [](int i) { return u"t" + QString::number(i * 7919).toStdU16String(); };
    for (int i = 0; i < Count; ++i)
        ASSERT_EQ(table.AddString(text(i)), std::size_t(i));
    for (int i = 0; i < Count; i += 7)
        ASSERT_EQ(table.AddString(text(i)), std::size_t(i));
    EXPECT_EQ(table.Count(), std::size_t(Count));
    EXPECT_EQ(table.RefCount(table.Item(14)), 2u);
    EXPECT_EQ(table.RefCount(table.Item(15)), 1u);

    // In order, the binary search finds every one of them.
    table.Sort();
    for (int i = 0; i < Count; i += 13) {
        const Bytes packed = Packed(text(i));
        std::size_t index = 0;
        ASSERT_TRUE(table.Find(packed.data(), packed.size(), index)) << i;
        EXPECT_EQ(table.Text(table.Item(index)), text(i));
    }
}

TEST(SharedStringTable, OrderIsBySizeThenBytesAndEqualStringsKeepTheirPlaces)
{
    // Long strings that differ only past their first sixteen bytes, shorter
    // ones, and the same string twice (a file may hold it twice).
    const std::u16string stem = u"abcdefghijklmnopqrstuvw";
    const std::u16string texts[] = {stem + u"z", u"b", stem + u"a", u"zz", stem + u"m", u"a", stem + u"a"};
    Bytes data = SstHeader(7);
    for (const auto &text : texts) {
        const Bytes packed = Packed(text);
        data.insert(data.end(), packed.begin(), packed.end());
    }
    auto table = Load(Record(0x00FC, data));
    std::vector<std::uint32_t> fileOrder;
    for (std::size_t i = 0; i < table->Count(); ++i)
        fileOrder.push_back(table->Item(i));
    table->Sort();
    std::vector<std::u16string> sorted;
    for (std::size_t i = 0; i < table->Count(); ++i)
        sorted.push_back(table->Text(table->Item(i)));
    EXPECT_EQ(sorted, (std::vector<std::u16string>{u"a", u"b", u"zz", stem + u"a", stem + u"a", stem + u"m",
                                                   stem + u"z"}));
    // The twin read first stays first.
    EXPECT_EQ(table->Item(3), fileOrder[2]);
    EXPECT_EQ(table->Item(4), fileOrder[6]);
}

struct SplitCase
{
    const char *what;
    Bytes records;
    std::vector<std::u16string> texts;
};

std::vector<SplitCase> SplitCases()
{
    return {
        {"a count split between the SST and its CONTINUE",
         Concat({Record(0x00FC, Concat({SstHeader(2), Bytes{2, 0, 0, 'h', 'i', 3}})),
                 Record(0x003C, Bytes{0, 0, 'a', 'p', 'a'})}),
         {u"hi", u"apa"}},
        {"characters going on 16-bit after an 8-bit start",
         Concat({Record(0x00FC, Concat({SstHeader(1), Bytes{4, 0, 0, 'a', 'b'}})),
                 Record(0x003C, Bytes{1, 0x16, 0x04, 0x17, 0x04})}),
         {u"ab\u0416\u0417"}},
        {"characters going on 8-bit after a 16-bit start",
         Concat({Record(0x00FC, Concat({SstHeader(1), Bytes{3, 0, 1, 0x16, 0x04}})),
                 Record(0x003C, Bytes{0, 'x', 'y'})}),
         {u"\u0416xy"}},
        {"rich-text runs split across the boundary",
         Concat({Record(0x00FC, Concat({SstHeader(2), Bytes{2, 0, 8, 1, 0, 'o', 'k', 0, 0}})),
                 Record(0x003C, Bytes{5, 0, 1, 0, 0, 'z'})}),
         {u"ok", u"z"}},
    };
}

TEST(SharedStringTable, StringsReadAcrossContinueRecordsHoweverTheyFall)
{
    const std::vector<SplitCase> cases = SplitCases();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        auto table = Load(c.records);
        ASSERT_EQ(table->Count(), c.texts.size());
        for (std::size_t i = 0; i < c.texts.size(); ++i)
            EXPECT_EQ(table->Text(table->Item(i)), c.texts[i]) << i;
    }
    // The run of the rich string is read whole.
    auto rich = Load(cases[3].records);
    EXPECT_EQ(rich->Runs(rich->Item(0)), (TRTFRunList{{0, 5}}));

    // A string claiming more than the records hold is refused.
    const Bytes cut = Record(0x00FC, Concat({SstHeader(1), Bytes{9, 0, 0, 'a', 'b'}}));
    try {
        Load(cut);
        ADD_FAILURE() << "loaded";
    } catch (const std::exception &e) {
        EXPECT_STREQ(e.what(), "Error reading record");
    }
}

// A stream that holds nothing in memory for the reader: every piece is read.
class Unpeekable : public MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    const std::uint8_t *Peek(std::size_t) const override { return nullptr; }
};

TEST(SharedStringTable, TakenStraightFromTheStreamAsFromTheRecords)
{
    // The records are followed by another, which the stream is left at.
    const Bytes next = Record(0x000A, {});
    for (const bool peekable : {true, false})
        for (const auto &c : SplitCases()) {
            SCOPED_TRACE(std::string(c.what) + (peekable ? "" : ", read piece by piece"));
            const Bytes bytes = Concat({c.records, next});
            std::unique_ptr<MemoryStream> in =
                peekable ? std::make_unique<MemoryStream>(bytes) : std::make_unique<Unpeekable>(bytes);
            std::uint32_t header = 0;
            ASSERT_TRUE(ReadRecordHeader(*in, header));
            TSST table(0x10000);
            table.LoadFromStream(*in, header);
            EXPECT_EQ(in->Position(), c.records.size());
            auto fromRecords = Load(c.records);
            ASSERT_EQ(table.Count(), fromRecords->Count());
            for (std::size_t i = 0; i < table.Count(); ++i) {
                EXPECT_EQ(table.Text(table.Item(i)), fromRecords->Text(fromRecords->Item(i))) << i;
                EXPECT_EQ(table.Runs(table.Item(i)), fromRecords->Runs(fromRecords->Item(i))) << i;
            }
        }

    // Refused as reading the records and then the strings refuses them: the
    // chain checked whole before any string is taken.
    const Bytes twoStrings = Concat({SstHeader(2), Bytes{2, 0, 0, 'h', 'i'}});
    const struct
    {
        const char *what;
        Bytes bytes;
        const char *message;
    } refused[] = {
        {"an SST shorter than its counts", Record(0x00FC, Bytes{1, 0, 0, 0}),
         "Error reading Excel records. File invalid"},
        {"a CONTINUE cut short", Concat({Record(0x00FC, twoStrings), Bytes{0x3C, 0, 9, 0, 0, 1, 0, 'x'}}),
         "Error reading Excel records. File invalid"},
        {"a STRING after the chain",
         Concat({Record(0x00FC, twoStrings), Record(0x003C, Bytes{1, 0, 0, 'x'}),
                 Record(0x0207, Bytes{0, 0, 0})}),
         "Error reading Excel records. File invalid"},
        {"a string past the chain", Concat({Record(0x00FC, twoStrings), Record(0x003C, Bytes{1, 0})}),
         "Error reading record"},
    };
    for (const auto &r : refused) {
        SCOPED_TRACE(r.what);
        MemoryStream in(r.bytes);
        std::uint32_t header = 0;
        ASSERT_TRUE(ReadRecordHeader(in, header));
        TSST table(0x10000);
        try {
            table.LoadFromStream(in, header);
            ADD_FAILURE() << "loaded";
        } catch (const std::exception &e) {
            EXPECT_STREQ(e.what(), r.message);
        }
    }
}

} // namespace
