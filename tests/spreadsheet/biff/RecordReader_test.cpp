// The record objects and the record reader: framing, CONTINUE chains, attached
// records, the class table, and damaged input.
#include "Biff_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/biff/TIgnoreRecord.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/MemoryStream.h"

#include <gtest/gtest.h>

using namespace spreadsheet;
using namespace biff_test;

namespace {

// Loads the first record of the bytes; the stream stays available for checks.
std::unique_ptr<TBaseRecord> LoadFirst(MemoryStream &stream)
{
    // The header must be taken off the stream first, since LoadRecord gets it as an argument and
    // goes on with the data behind it.
    std::uint32_t header = 0;
    EXPECT_TRUE(ReadRecordHeader(stream, header));
    return LoadRecord(stream, header);
}

// Reads the bytes as a whole stream and returns the text of the EExcelException. Input that reads
// through gives an empty text, so a case that ought to fail shows up as a mismatch.
std::string ErrorOf(const Bytes &bytes)
{
    try {
        MemoryStream stream(bytes);
        ReadRecordStream(stream);
    } catch (const EExcelException &e) {
        return e.what();
    }
    return "";
}

// The data is the version, the substream type and zeros up to 16 bytes.
Bytes Bof(std::uint16_t version, std::uint16_t type)
{
    Bytes data;
    PutWord(data, version);
    PutWord(data, type);
    data.resize(16, 0);
    return Record(0x0809, data);
}

// A stream whose writes stop after a number of bytes.
class ShortStream : public Stream
{
public:
    explicit ShortStream(std::size_t room) : room_(room) {}
    std::size_t Read(void *, std::size_t) override { return 0; }
    // Takes what fits and reports that count without raising, so the caller has to compare it with
    // what it asked for. With room for 13, a record of 14 bytes loses its last one.
    std::size_t Write(const void *, std::size_t count) override
    {
        const std::size_t n = count < room_ ? count : room_;
        room_ -= n;
        position_ += n;
        return n;
    }
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }
    std::uint64_t Size() const override { return position_; }

private:
    // The bytes still accepted. Seek moves the position but gives no room back.
    std::size_t room_;
    std::uint64_t position_ = 0;
};

} // namespace

TEST(TBaseRecord, EmptyRecordWritesItsHeaderOnly)
{
    TBaseRecord record(0x1234, {});
    MemoryStream out;
    record.SaveToStream(out);
    EXPECT_EQ(out.Bytes(), (Bytes{0x34, 0x12, 0, 0}));
    EXPECT_EQ(record.TotalSize(), 4);
}

TEST(TBaseRecord, ContinueChainIsCountedWrittenAndCloned)
{
    const Bytes stream = Concat({Record(0x00EB, Bytes(10, 1)), Record(0x003C, Bytes(20, 2)),
                                 Record(0x003C, Bytes(7, 3)), Record(0x000A, {})});
    MemoryStream in(stream);
    auto record = LoadFirst(in);
    // The CONTINUE pieces count with the record that owns them: 37 data bytes and three headers of
    // 4 make 49.
    EXPECT_EQ(record->TotalSize(), 10 + 20 + 7 + 12);
    EXPECT_EQ(record->TotalSizeNoHeaders(), 37);
    // ASSERT ends the test here, because the next check would otherwise go through a null pointer.
    ASSERT_NE(record->Continue(), nullptr);
    ASSERT_NE(record->Continue()->Continue(), nullptr);
    EXPECT_EQ(in.Position(), stream.size() - 4); // EOF left for the next call

    // The clone has to bring its own copy of the whole chain, which shows in its written bytes
    // equalling the input up to the EOF.
    auto copy = record->Clone();
    MemoryStream out;
    copy->SaveToStream(out);
    EXPECT_EQ(out.Bytes(), Bytes(stream.begin(), stream.end() - 4));

    // A record holds one direct CONTINUE, and further pieces hang on that one. Attaching a second
    // raises, so the chain already there is not lost.
    EXPECT_THROW(record->AttachContinue(std::make_unique<TContinueRecord>(Bytes{})), EExcelException);
}

TEST(TBaseRecord, ShortWriteRaises)
{
    TBaseRecord record(0x0001, Bytes(10, 0));
    // Rooms 0 and 3 cut into the 4-byte header, 4 leaves nothing for the data, and 13 is one byte
    // short of the full 14.
    for (std::size_t room : {0, 3, 4, 13}) {
        ShortStream out(room);
        try {
            record.SaveToStream(out);
            ADD_FAILURE() << "room " << room;
        } catch (const EExcelException &e) {
            EXPECT_STREQ(e.what(), "Error writing output file");
        }
    }
}

TEST(LoadRecord, StreamEndingRightAfterTheRecordIsFine)
{
    // The second stream ends in two stray bytes, too few for a header. Looking ahead for a
    // CONTINUE must neither raise on them nor use them up, so the position is 4 + 2 = 6 in both
    // cases.
    for (const Bytes &stream :
         {Record(0x0042, {1, 2}), Concat({Record(0x0042, {1, 2}), Bytes{0x0A, 0x00}})}) {
        MemoryStream in(stream);
        auto record = LoadFirst(in);
        EXPECT_EQ(record->Id(), 0x0042);
        EXPECT_EQ(in.Position(), 6u);
    }
}

TEST(LoadRecord, DamagedAndRefusedInput)
{
    struct Case
    {
        const char *what;
        Bytes stream;
        const char *error;
    };
    // A cell needs 6 bytes for row, column and XF, so 5 are refused although row and column are
    // there. ROW and LABELSST are refused at 8 bytes, while the class test below loads them with
    // 16 and 10. TABLE, ARRAY, STRING and the tooltip must follow a record they can belong to, and
    // raise after any of the others used here.
    const Case cases[] = {
        {"record claims more than remains", Concat({Record(0x0042, {1, 2}), Bytes{0x42, 0, 50, 0, 1, 2}}),
         "Error reading Excel records. File invalid"},
        {"CONTINUE claims more than remains", Concat({Record(0x0042, {1}), Bytes{0x3C, 0, 9, 0, 1}}),
         "Error reading Excel records. File invalid"},
        {"encrypted", Record(0x002F, Bytes(6, 0)), "File is password protected"},
        {"older BIFF version", Bof(0x0500, 0x0010), "Template file is saved with an invalid Excel version"},
        {"NUMBER of 3 bytes", Record(0x0203, {0, 0, 0}), "Record with ID 0x203 is invalid"},
        {"NUMBER of 5 bytes has no XF", Record(0x0203, {0, 0, 0, 0, 0}), "Record with ID 0x203 is invalid"},
        {"short ROW", Record(0x0208, Bytes(8, 0)), "Record with ID 0x208 is invalid"},
        {"short LABELSST", Record(0x00FD, Bytes(8, 0)), "Record with ID 0xFD is invalid"},
        {"short SST", Record(0x00FC, Bytes(4, 0)), "Error reading Excel records. File invalid"},
        {"TABLE after a non-formula", Concat({Record(0x0042, {}), Record(0x0236, Bytes(16, 0))}),
         "Error reading Excel records. File invalid"},
        {"ARRAY after a non-formula", Concat({Record(0x0042, {}), Record(0x0221, Bytes(16, 0))}),
         "Error reading Excel records. File invalid"},
        {"STRING after a non-formula", Concat({Record(0x0203, Bytes(14, 0)), Record(0x0207, {1, 0, 0, 'a'})}),
         "Error reading Excel records. File invalid"},
        {"tooltip after a non-hyperlink", Concat({Record(0x0042, {}), Record(0x0800, Bytes(10, 0))}),
         "Error reading Excel records. File invalid"},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ErrorOf(c.stream), c.error) << c.what;
}

TEST(LoadRecord, AttachesTableArrayAndTooltipAndLeavesStringOnTheStream)
{
    const Bytes formula = Record(0x0006, Bytes(26, 0));
    // Most records are filled with a byte of their own, so lost or swapped data shows in the
    // comparison at the end.
    const Bytes stream =
        Concat({formula, Record(0x0221, Bytes(14, 1)), Record(0x0207, {1, 0, 0, 'x'}),
                Record(0x01B8, Bytes(32, 2)), Record(0x0800, Bytes(10, 3)), Record(0x000A, {})});
    MemoryStream in(stream);
    RecordStreamContents contents = ReadRecordStream(in);
    // ASSERT, since the checks below index the entries. Six records were read, but the ARRAY and
    // the tooltip hang on their owners and take no entry.
    ASSERT_EQ(contents.Records.size(), 4u); // FORMULA(+ARRAY), STRING, HLINK(+tooltip), EOF
    EXPECT_EQ(contents.Records[0]->Id(), 0x0006);
    ASSERT_EQ(contents.Records[0]->AttachedRecords().size(), 1u);
    EXPECT_EQ(contents.Records[0]->AttachedRecords()[0]->Id(), 0x0221);
    EXPECT_EQ(contents.Records[1]->Id(), 0x0207);
    ASSERT_EQ(contents.Records[2]->AttachedRecords().size(), 1u);
    EXPECT_EQ(contents.Records[2]->AttachedRecords()[0]->Id(), 0x0800);

    // Written back in stream order, byte for byte.
    MemoryStream out;
    // Saving a record also writes those attached to it, right behind its own bytes, so the loop
    // does not visit them.
    for (const auto &record : contents.Records)
        record->SaveToStream(out);
    EXPECT_EQ(out.Bytes(), stream);
}

TEST(LoadRecord, BuildsTheClassOfTheIdAndKeepsUnknownRecords)
{
    struct Case
    {
        Bytes stream;
        // Gets the record through its base class and tests the class of the object. The lambdas
        // capture nothing, so a plain function pointer can hold them.
        bool (*isClass)(const TBaseRecord &);
    };
    // A dynamic_cast also accepts derived classes. The unknown id is compared by typeid instead,
    // because a cast to TBaseRecord would succeed for each of these records.
    const Case cases[] = {
        {Bof(0x0600, 0x0010),
         [](const TBaseRecord &r) { return dynamic_cast<const TBOFRecord *>(&r) != nullptr; }},
        {Record(0x0208, Bytes(16, 0)),
         [](const TBaseRecord &r) { return dynamic_cast<const TRowRecord *>(&r) != nullptr; }},
        {Record(0x020B, Bytes(16, 0)),
         [](const TBaseRecord &r) { return dynamic_cast<const TIgnoreRecord *>(&r) != nullptr; }},
        {Record(0x00FF, Bytes(10, 0)),
         [](const TBaseRecord &r) { return dynamic_cast<const TIgnoreRecord *>(&r) != nullptr; }},
        {Record(0x00FD, Bytes(10, 0)),
         [](const TBaseRecord &r) { return dynamic_cast<const TLabelSSTRecord *>(&r) != nullptr; }},
        {Record(0x00FC, Bytes(8, 0)),
         [](const TBaseRecord &r) { return dynamic_cast<const TSSTRecord *>(&r) != nullptr; }},
        {Record(0x023E, Bytes(18, 0)),
         [](const TBaseRecord &r) { return dynamic_cast<const TWindow2Record *>(&r) != nullptr; }},
        {Record(0x0203, Bytes(14, 0)),
         [](const TBaseRecord &r) { return dynamic_cast<const TCellRecord *>(&r) != nullptr; }},
        {Record(0x7777, Bytes(3, 9)), [](const TBaseRecord &r) { return typeid(r) == typeid(TBaseRecord); }},
    };
    for (const Case &c : cases) {
        MemoryStream in(c.stream);
        auto record = LoadFirst(in);
        EXPECT_TRUE(c.isClass(*record)) << std::hex << record->Id();
        // Cloning keeps the class.
        const auto copy = record->Clone();
        // Applied to a reference to a polymorphic class, typeid gives the class of the object
        // itself and not the declared TBaseRecord.
        const TBaseRecord &original = *record, &cloned = *copy;
        EXPECT_EQ(typeid(cloned), typeid(original));
    }
}

TEST(LoadRecord, IgnoredRecordsWriteNothingButCopyVerbatim)
{
    const Bytes stream = Concat({Record(0x020B, Bytes(12, 5)), Record(0x000A, {})});
    MemoryStream in(stream);
    RecordStreamContents contents = ReadRecordStream(in);
    MemoryStream saved;
    for (const auto &record : contents.Records)
        record->SaveToStream(saved);
    EXPECT_EQ(saved.Bytes(), Record(0x000A, {}));
    // The size must be 0 to agree with SaveToStream, or a total summed from the records would
    // exceed the bytes written.
    EXPECT_EQ(contents.Records[0]->TotalSize(), 0);
    MemoryStream copy;
    // Unlike SaveToStream, this writes the ignored record as it was read, header and 12 bytes
    // included.
    WriteRecordStream(contents, copy);
    EXPECT_EQ(copy.Bytes(), stream);
}

namespace {

// Adds no behaviour; the test looks only at its type, which RecordClass also keeps when the record
// is cloned.
class TTestFormulaRecord : public RecordClass<TTestFormulaRecord, TCellRecord>
{
public:
    using RecordClass::RecordClass;
};

std::unique_ptr<TBaseRecord> MakeTestFormula(std::uint16_t id, std::vector<std::uint8_t> data)
{
    return std::make_unique<TTestFormulaRecord>(id, std::move(data));
}

} // namespace

TEST(LoadRecord, RegisteredClassesReplaceTheBuiltInOnes)
{
    const Bytes stream = Record(0x0006, Bytes(26, 0));
    // Loads the same bytes afresh at each call, so the result reflects what is registered at that
    // moment. The returned reference outlives the record because type_info objects last until the
    // program ends.
    const auto classOf = [&stream](bool clone) -> const std::type_info & {
        MemoryStream in(stream);
        auto record = LoadFirst(in);
        if (clone)
            record = record->Clone();
        const TBaseRecord &loaded = *record;
        return typeid(loaded);
    };
    EXPECT_EQ(classOf(false), typeid(TCellRecord));
    // The registration is not tied to a reader or a stream. It must be removed before the test
    // ends, or later loads of id 0x0006 in this process would get the test class.
    RegisterRecordClass(0x0006, MakeTestFormula);
    EXPECT_EQ(classOf(false), typeid(TTestFormulaRecord));
    EXPECT_EQ(classOf(true), typeid(TTestFormulaRecord));
    UnregisterRecordClass(0x0006);
    EXPECT_EQ(classOf(false), typeid(TCellRecord));
}

// Recursion would cost a stack frame per CONTINUE. This also concerns freeing, since a chain of
// owning pointers destroys itself recursively unless a loop takes it apart.
TEST(LoadRecord, LongContinueChainsNeitherRecurseNorOverflow)
{
    // 300,000 empty CONTINUE records after one record: reading, measuring,
    // writing, cloning and freeing walk the chain in loops.
    Bytes stream = Record(0x00EC, {1});
    const Bytes piece = Record(0x003C, {});
    for (int i = 0; i < 300000; ++i)
        stream.insert(stream.end(), piece.begin(), piece.end());
    MemoryStream in(stream);
    auto record = LoadFirst(in);
    // The first record takes 5 bytes and the 300,000 pieces 4 each, 1,200,005 in all.
    EXPECT_EQ(record->TotalSize(), static_cast<std::int64_t>(stream.size()));
    auto copy = record->Clone();
    MemoryStream out;
    copy->SaveToStream(out);
    EXPECT_EQ(out.Bytes(), stream);
}

TEST(ReadRecordStream, StopsAtAZeroHeaderAndKeepsThePadding)
{
    // The EOF record has size 0 but a nonzero id, so it does not count as the end mark; four zero
    // bytes do.
    const Bytes stream = Concat({Bof(0x0600, 0x0005), Record(0x000A, {}), Bytes(20, 0)});
    MemoryStream in(stream);
    RecordStreamContents contents = ReadRecordStream(in);
    EXPECT_EQ(contents.Records.size(), 2u);
    // The tail includes the four zero bytes that were seen as a header. Without them the written
    // stream would be shorter than the input.
    EXPECT_EQ(contents.Tail.size(), 20u);
    MemoryStream out;
    WriteRecordStream(contents, out);
    EXPECT_EQ(out.Bytes(), stream);
}

TEST(ReadContinuedBytes, WalksPiecesAndRefusesToReadPastTheLast)
{
    const Bytes stream = Concat({Record(0x00EC, {1, 2, 3}), Record(0x003C, {4, 5}), Record(0x003C, {6})});
    MemoryStream in(stream);
    auto record = LoadFirst(in);
    const TBaseRecord *piece = record.get();
    std::size_t position = 1;
    std::uint8_t out[5] = {};
    // Starting at position 1, this takes 2 and 3 from the record, 4 and 5 from the first piece and
    // 6 from the second.
    ReadContinuedBytes(piece, position, 5, out);
    EXPECT_EQ(Bytes(out, out + 5), (Bytes{2, 3, 4, 5, 6}));
    // Both piece and position are moved on for the next call. At the end they rest on the last
    // piece, just behind its only byte, and piece does not become null.
    EXPECT_EQ(piece, record->Continue()->Continue());
    EXPECT_EQ(position, 1u);
    EXPECT_THROW(ReadContinuedBytes(piece, position, 1, nullptr), EExcelException);

    piece = record.get();
    position = 0;
    // Three bytes of the record and one of the first piece are passed over, which leaves position
    // 1.
    ReadContinuedBytes(piece, position, 4, nullptr); // skipping only
    EXPECT_EQ(piece, record->Continue());
    EXPECT_EQ(position, 1u);
    // The piece has 2 bytes, so position 10 is already outside. An unsigned 2 - 10 would look like
    // a huge rest, hence a check of the position itself is needed.
    position = 10;
    EXPECT_THROW(ReadContinuedBytes(piece, position, 1, nullptr), EExcelException);
}

TEST(ReadContinuedChars, WidensWhenAPieceTurnsSixteenBit)
{
    // "ab" 8-bit in the record, then a 16-bit piece with U+0103 and "c".
    const Bytes stream = Concat({Record(0x00EC, {'a', 'b'}), Record(0x003C, {0x01, 0x03, 0x01, 'c', 0})});
    MemoryStream in(stream);
    auto record = LoadFirst(in);
    const TBaseRecord *piece = record.get();
    // read counts characters, not bytes: two come from the record and two from four bytes of the
    // piece. The first byte of the piece is its flags, with 1 for 16-bit text, and is not part of
    // the characters.
    std::size_t position = 0, read = 0;
    std::uint8_t flags = 0;
    bool wide = false;
    std::string shortText;
    std::u16string wideText;
    // The 8-bit characters already gathered have to be widened when the 16-bit piece begins, so
    // wideText ends up with all four.
    ReadContinuedChars(piece, position, shortText, 4, read, flags, wide, wideText);
    EXPECT_TRUE(wide);
    EXPECT_EQ(wideText, u"ab\u0103c");
    EXPECT_EQ(read, 4u);

    // One character more than there is.
    piece = record.get();
    // These variables carry the state of the reading between calls, so each goes back to its start
    // before the second attempt.
    position = read = 0;
    flags = 0;
    wide = false;
    shortText.clear();
    wideText.clear();
    EXPECT_THROW(ReadContinuedChars(piece, position, shortText, 5, read, flags, wide, wideText),
                 EExcelException);
}

TEST(TRowRecord, ReadingKeepsEveryByteAndDefaultsAreStandard)
{
    // The filler also sets bits that no getter here reports, and they must survive loading and
    // saving.
    Bytes data(16, 0xEE);
    auto row = std::make_unique<TRowRecord>(0x0208, data);
    EXPECT_EQ(row->Data(), data);
    MemoryStream written;
    row->SaveToStream(written);
    EXPECT_EQ(Bytes(written.Bytes().begin() + 4, written.Bytes().end()), data);

    auto standard = TRowRecord::CreateStandardRow(5);
    EXPECT_EQ(standard->Row(), 5);
    EXPECT_EQ(standard->Height(), 255);
    EXPECT_EQ(standard->XF(), 15);
    EXPECT_FALSE(standard->IsModified());
    standard->SetXF(0x1234);
    EXPECT_TRUE(standard->IsFormatted());
    // The XF field keeps 12 bits: 0x1234 & 0x0FFF = 0x234.
    EXPECT_EQ(standard->XF(), 0x234);
    EXPECT_TRUE(standard->IsModified());
    standard->SetOutlineLevel(11);
    // The outline level keeps three bits: 11 & 7 = 3.
    EXPECT_EQ(standard->OutlineLevel(), 3);

    standard->SetMinCol(1);
    standard->SetMaxCol(20);
    MemoryStream out;
    standard->SaveRangeToStream(out, 3, 9);
    EXPECT_EQ(out.Bytes()[4 + 2], 3);
    // Behind the 4 header bytes, data offset 2 holds the first column and offset 4 the column
    // after the last, so a range ending at 9 is written as 10.
    EXPECT_EQ(out.Bytes()[4 + 4], 10);
    EXPECT_EQ(standard->MinCol(), 1); // the stored span is untouched
    EXPECT_EQ(standard->MaxCol(), 20);
}
