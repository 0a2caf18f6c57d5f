// The shared-string table: adding and finding, loading from SST records,
// writing SST + CONTINUE + EXTSST with the splitting rules, text cells.
#include "Biff_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace biff_test;

namespace {

// Fills tables, saves them, walks the record headers of the result and reads the bytes back, so
// that the writer is checked both by exact layout and by round trip. Save gives the bytes with
// their headers, Reread turns such bytes into a new table, and ExpectExtSstPointsAtStrings follows
// the index record back to the strings. The later tests cover the reference counts that tie text
// cells to entries: an entry without references must be dropped before saving, and a cell may
// outlive its table.
struct Saved
{
    Bytes bytes;
    // Offsets count from the start of bytes, any prefix included, so they can index it directly.
    std::vector<HeaderEntry> headers;
};

// The prefix puts the table at a stream position other than zero, so a position wrongly counted
// from the table's own start shows up in the checks.
Saved Save(TSST &table, std::size_t prefix = 0)
{
    MemoryStream out;
    const Bytes padding(prefix, 0xAB);
    out.Write(padding.data(), padding.size());
    table.SaveToStream(out);
    Saved saved{out.Bytes(), {}};
    // The padding is no record, so the walk starts after it and the offsets are moved back by the
    // prefix below.
    saved.headers =
        WalkHeaders(Bytes(saved.bytes.begin() + static_cast<std::ptrdiff_t>(prefix), saved.bytes.end()));
    for (auto &h : saved.headers)
        h.Offset += prefix;
    return saved;
}

// Reads the SST back through the record reader into a new table (file order).
std::unique_ptr<TSST> Reread(const Bytes &bytes, std::size_t prefix = 0)
{
    MemoryStream in(Bytes(bytes.begin() + static_cast<std::ptrdiff_t>(prefix), bytes.end()));
    RecordStreamContents contents = ReadRecordStream(in);
    auto table = std::make_unique<TSST>(0x10000);
    // The SST must be the first record; anything else throws from at() or the cast. The records
    // are gone once this returns, so callers count on the table holding its own strings.
    table->LoadFromSSTRecord(dynamic_cast<const TSSTRecord &>(*contents.Records.at(0)));
    return table;
}

std::u16string Repeat(char16_t c, std::size_t n)
{
    return std::u16string(n, c);
}

// Every string header the EXTSST points at: its position is in a record's
// data and its in-record offset leads back to that record's header.
void ExpectExtSstPointsAtStrings(const Saved &saved, TSST &table)
{
    // The index record is expected to come last, after the SST and its CONTINUE records.
    const HeaderEntry &ext = saved.headers.back();
    ASSERT_EQ(ext.Id, 0x00FF);
    const std::uint8_t *data = saved.bytes.data() + ext.Offset + 4;
    // The payload is a word with the strings per bucket, then eight bytes a bucket: a four-byte
    // stream position, a two-byte offset in the record and two bytes not checked here.
    const std::size_t perBucket = data[0] | data[1] << 8;
    const std::size_t buckets = (ext.Size - 2) / 8;
    // Rounded up: 100 strings at 8 a bucket need 99 / 8 + 1 = 13. An empty table is handled apart
    // because Count() - 1 would wrap round.
    ASSERT_EQ(buckets, table.Count() == 0 ? 0 : (table.Count() - 1) / perBucket + 1);
    for (std::size_t b = 0; b < buckets; ++b) {
        const std::uint8_t *entry = data + 2 + 8 * b;
        const std::uint32_t position =
            entry[0] | entry[1] << 8 | entry[2] << 16 | static_cast<std::uint32_t>(entry[3]) << 24;
        const std::uint16_t offset = static_cast<std::uint16_t>(entry[4] | entry[5] << 8);
        // The offset counts from the record's header, not its data. The first string of an
        // unprefixed table is at position 12 with offset 12, which leads back to 0.
        const std::uint64_t recordStart = position - offset;
        bool isRecord = false;
        // The three bytes of count and options must lie whole inside the record, hence position +
        // 3 against the record's end.
        for (const auto &h : saved.headers)
            if (h.Offset == recordStart && (h.Id == 0x00FC || h.Id == 0x003C))
                isRecord = position + 3 <= h.Offset + 4 + h.Size;
        EXPECT_TRUE(isRecord) << "bucket " << b;
        // A bucket points at its first string, so bucket b must show the length of entry b *
        // perBucket. This holds only if the table has not been reordered since it was saved.
        const std::u16string text = table.Text(table.Item(b * perBucket));
        const std::uint16_t count =
            static_cast<std::uint16_t>(saved.bytes[position] | saved.bytes[position + 1] << 8);
        EXPECT_EQ(count, text.size()) << "bucket " << b;
    }
}

} // namespace

TEST(TSST, AddsEachStringOnce)
{
    TSST table(0x1000);
    const std::size_t a = table.AddString(u"apa");
    EXPECT_EQ(table.AddString(u"apa"), a);
    EXPECT_EQ(table.Count(), 1u);
    EXPECT_EQ(table.RefCount(table.Item(a)), 2u);
    // Formatting runs are part of what makes an entry: the same text with a run gets an entry of
    // its own.
    const std::size_t rich = table.AddString(u"apa", {{0, 1}});
    EXPECT_EQ(table.Count(), 2u);
    EXPECT_EQ(table.Runs(table.Item(rich)), (TRTFRunList{{0, 1}}));
    table.AddString(u"ap\u0103");
    EXPECT_EQ(table.Count(), 3u);
    std::size_t index = 0;
    const Bytes packed{3, 0, 0, 'a', 'p', 'a'};
    EXPECT_TRUE(table.Find(packed.data(), packed.size(), index));
    EXPECT_EQ(table.Text(table.Item(index)), u"apa");
}

TEST(TSST, GrowsBeforeItPacks)
{
    // A buffer step far smaller than the strings: every add must grow the
    // buffer before writing into it (the sanitizer sees any overrun).
    TSST table(16);
    std::vector<std::u16string> texts;
    // Lengths go from 50 to 1493 characters and no two are equal, so each string is a new entry.
    // Odd ones use a character above 0xFF and take two bytes each.
    for (int i = 0; i < 40; ++i)
        texts.push_back(Repeat(static_cast<char16_t>(i % 2 ? u'\u0219' : u'a' + i % 26), 50 + 37 * i));
    for (const auto &text : texts)
        table.AddString(text);
    EXPECT_GE(table.BufferSize(), table.Used());
    std::size_t index = 0;
    for (const auto &text : texts) {
        Bytes packed{static_cast<std::uint8_t>(text.size()), static_cast<std::uint8_t>(text.size() >> 8)};
        // The first character decides for the whole string, since each text repeats a single
        // character.
        const bool wide = text[0] > 0xFF;
        packed.push_back(wide ? 1 : 0);
        for (char16_t c : text) {
            packed.push_back(static_cast<std::uint8_t>(c));
            if (wide)
                packed.push_back(static_cast<std::uint8_t>(c >> 8));
        }
        ASSERT_TRUE(table.Find(packed.data(), packed.size(), index));
        EXPECT_EQ(table.Text(table.Item(index)), text);
    }
}

TEST(TSST, EmptyTableAndBucketSizes)
{
    TSST empty(64);
    // An SST of 4 + 8 bytes and an EXTSST of 4 + 2, with no buckets but still a bucket size of 8.
    EXPECT_EQ(empty.TotalSize(), 18);
    const Saved saved = Save(empty);
    EXPECT_EQ(saved.bytes, Concat({Record(0x00FC, Bytes(8, 0)), Record(0x00FF, {8, 0})}));

    struct Case
    {
        int strings;
        std::int64_t extSstSize;
    };
    // The size is a 4-byte header, a 2-byte bucket size and 8 bytes a bucket. 1000 strings make
    // 125 buckets of 8; 2000 also make 125, so the bucket has to grow to 16.
    for (const Case c :
         {Case{1000, 6 + 8 * 125}, Case{2000, 6 + 8 * 125}, Case{100, 6 + 8 * 13}, Case{1, 6 + 8}}) {
        TSST table(0x10000);
        // The letter and the number of trailing z's together make every string different, as in
        // "sBz" for 27; a repeat would lower the count the sizes rest on.
        for (int i = 0; i < c.strings; ++i)
            table.AddString(u"s" + std::u16string(1, static_cast<char16_t>(u'A' + i % 26)) +
                            Repeat(u'z', i / 26));
        EXPECT_EQ(table.ExtSSTSize(), c.extSstSize) << c.strings;
    }
}

TEST(TSST, LatinThenCyrillicStringChangesWidthAtTheContinue)
{
    TSST table(0x10000);
    table.AddString(Repeat(u'x', 4000));
    const std::u16string mixed = Repeat(u'a', 3000) + Repeat(u'\u0416', 3000);
    table.AddString(mixed);
    const Saved saved = Save(table);
    ASSERT_GE(saved.headers.size(), 3u);
    EXPECT_EQ(saved.headers[0].Id, 0x00FC);
    EXPECT_EQ(saved.headers[1].Id, 0x003C);
    // The mixed string's header says 8-bit; the CONTINUE's first byte says 16-bit.
    const std::size_t mixedAt = 4 + 8 + 3 + 4000;
    EXPECT_EQ(saved.bytes[mixedAt + 2], 0);
    // The record stops at 7014 bytes, well short of the 8224 it may hold, because the width of the
    // characters can change only where a CONTINUE starts.
    EXPECT_EQ(saved.headers[0].Size, 8 + 3 + 4000 + 3 + 3000);
    EXPECT_EQ(saved.bytes[saved.headers[1].Offset + 4], 1);
    // One option byte, then 3000 characters of two bytes.
    EXPECT_EQ(saved.headers[1].Size, 1 + 6000);
    auto back = Reread(saved.bytes);
    EXPECT_EQ(back->Text(back->Item(1)), mixed);
}

TEST(TSST, StringStartsInANewContinueWhenFewerThan32BytesAreLeft)
{
    TSST table(0x10000);
    table.AddString(Repeat(u'x', 8193)); // leaves 20 bytes in the SST record
    const std::u16string next = Repeat(u'y', 8194);
    table.AddString(next);
    const std::size_t prefix = 100;
    const Saved saved = Save(table, prefix);
    EXPECT_EQ(saved.headers[0].Size, 8 + 3 + 8193);
    const std::uint32_t entry = table.Item(1);
    // The string starts right after the CONTINUE's four-byte header, with no extra option byte
    // before it; that byte belongs only to a string carried over. With the prefix the position is
    // 100 + 4 + 8204 + 4 = 8312.
    EXPECT_EQ(table.SavedRecordOffset(entry), 4);
    EXPECT_EQ(table.SavedStreamPosition(entry), prefix + 4 + saved.headers[0].Size + 4);
    EXPECT_EQ(saved.headers[1].Id, 0x003C);
    auto back = Reread(saved.bytes, prefix);
    EXPECT_EQ(back->Text(back->Item(1)), next);
}

TEST(TSST, SplitsEightBitSixteenBitAndRichStringsAcrossContinueRecords)
{
    TSST table(0x10000);
    std::vector<std::pair<std::u16string, TRTFRunList>> added;
    // The mix brings all kinds of split into reach: 90 to 259 characters, every third string with
    // some 16-bit ones, every fifth with 1 to 36 runs. Run positions stay at 70 or below, inside
    // even the shortest text.
    for (int i = 0; i < 400; ++i) {
        std::u16string text;
        for (int k = 0; k < 90 + i % 170; ++k)
            text += (i % 3 == 1 && k % 7 == 3) ? static_cast<char16_t>(0x0100 + (k + i) % 0x80)
                                               : static_cast<char16_t>(u'a' + (k + i) % 26);
        TRTFRunList runs;
        if (i % 5 == 0)
            for (std::uint16_t r = 0; r < 1 + i % 40; ++r)
                runs.push_back({static_cast<std::uint16_t>(r * 2), static_cast<std::uint16_t>(r % 4)});
        table.AddString(text, runs);
        added.emplace_back(text, runs);
    }
    // Asked for before saving, since the size must be known ahead of the write and match it to the
    // byte.
    const std::int64_t expected = table.TotalSize();
    const Saved saved = Save(table);
    EXPECT_EQ(static_cast<std::int64_t>(saved.bytes.size()), expected);
    int continues = 0;
    for (const auto &h : saved.headers) {
        // 8224 bytes of data at most, plus the four of the header.
        EXPECT_LE(h.Size + 4u, 8228u);
        continues += h.Id == 0x003C;
    }
    EXPECT_GT(continues, 5);
    ExpectExtSstPointsAtStrings(saved, table);

    auto back = Reread(saved.bytes);
    ASSERT_EQ(back->Count(), table.Count());
    for (std::size_t i = 0; i < table.Count(); ++i) {
        EXPECT_EQ(back->Text(back->Item(i)), table.Text(table.Item(i))) << i;
        EXPECT_EQ(back->Runs(back->Item(i)), table.Runs(table.Item(i))) << i;
    }
    // The index a text cell writes is the entry's place in the saved table.
    for (std::size_t i = 0; i < table.Count(); ++i)
        EXPECT_EQ(table.SavedIndex(table.Item(i)), i);
}

TEST(TSST, SavingAnUnreferencedEntryIsAnInternalError)
{
    TSST table(0x1000);
    const std::size_t index = table.AddString(u"gone");
    // Releasing the last reference leaves the entry in the table with a count of zero. Saving then
    // throws until DropUnused has removed it.
    table.Release(table.Item(index));
    MemoryStream out;
    EXPECT_THROW(table.SaveToStream(out), EExcelException);
    table.DropUnused();
    EXPECT_EQ(table.Count(), 0u);
    EXPECT_NO_THROW(table.SaveToStream(out));
}

TEST(TLabelSSTRecord, AttachCloneChangeAndRelease)
{
    // "b" stands before "a" on purpose, so that sorting moves the entry the cell points at.
    const Bytes sst =
        Record(0x00FC, Concat({Bytes{3, 0, 0, 0, 2, 0, 0, 0}, Bytes{1, 0, 0, 'b'}, Bytes{1, 0, 0, 'a'}}));
    MemoryStream in(sst);
    RecordStreamContents contents = ReadRecordStream(in);
    TSST table(0x1000);
    table.LoadFromSSTRecord(dynamic_cast<const TSSTRecord &>(*contents.Records[0]));

    Bytes data(10, 0);
    data[6] = 0; // index 0: "b" in file order
    TLabelSSTRecord label(0x00FD, data);
    label.AttachToSST(table);
    table.Sort(); // "a" now comes first; the cell keeps its entry
    EXPECT_EQ(std::get<std::u16string>(label.GetValue()), u"b");
    {
        // The clone takes a reference of its own and gives it back when the block ends.
        auto copy = label.Clone();
        EXPECT_EQ(table.RefCount(static_cast<std::uint32_t>(label.Entry())), 2u);
    }
    EXPECT_EQ(table.RefCount(static_cast<std::uint32_t>(label.Entry())), 1u);

    label.SetValue(std::u16string(u"nou"));
    EXPECT_EQ(std::get<std::u16string>(label.GetValue()), u"nou");
    table.DropUnused(); // "a" and "b" have no cells left
    EXPECT_EQ(table.Count(), 1u);
    MemoryStream out;
    // The table goes first: the cell's index is its entry's place in the saved table.
    table.SaveToStream(out);
    label.SaveToStream(out);
    EXPECT_EQ(label.SSTIndex(), 0u);

    data[6] = 2; // an index equal to the table's count
    TLabelSSTRecord bad(0x00FD, data);
    try {
        bad.AttachToSST(table);
        FAIL();
    } catch (const EExcelException &e) {
        EXPECT_STREQ(e.what(), "Error reading Excel records. File invalid");
    }
}

TEST(TSST, DamagedSstRecordsRaise)
{
    const Bytes cases[] = {
        Record(0x00FC,
               Concat({Bytes{1, 0, 0, 0, 5, 0, 0, 0}, Bytes{1, 0, 0, 'a'}})), // 5 strings claimed, 1 there
        Record(0x00FC, Concat({Bytes{1, 0, 0, 0, 1, 0, 0, 0}, Bytes{40, 0, 0, 'a'}})), // string past the end
        Concat({Record(0x00FC, Bytes{1, 0, 0, 0, 1, 0, 0, 0, 3, 0, 0, 'a'}), Record(0x003C, {})}),
    };
    // Reading the records lies outside the expected throw, so these must pass as records and fail
    // only when their strings are taken.
    for (const Bytes &bytes : cases) {
        MemoryStream in(bytes);
        RecordStreamContents contents = ReadRecordStream(in);
        TSST table(0x1000);
        EXPECT_THROW(table.LoadFromSSTRecord(dynamic_cast<const TSSTRecord &>(*contents.Records[0])),
                     EExcelException);
    }
}

TEST(TLabelSSTRecord, OutlivingItsTableIsHarmless)
{
    std::unique_ptr<TLabelSSTRecord> label;
    {
        TSST table(0x1000);
        // The label is declared outside the block, so the table is destroyed first. The label must
        // then report no table and an empty text instead of following a dead pointer.
        label = TLabelSSTRecord::CreateNew(0, 0, 15, table);
        label->SetValue(std::u16string(u"scurt"));
        EXPECT_EQ(label->SST(), &table);
    }
    EXPECT_EQ(label->SST(), nullptr);
    EXPECT_EQ(std::get<std::u16string>(label->GetValue()), u"");
    label.reset(); // gives up nothing: the table is gone
}
