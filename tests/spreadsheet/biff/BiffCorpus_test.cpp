// The corpus workbooks (written by LibreOffice and python3-xlwt): the record
// reader agrees with an independent walk of the stream and with the facts of
// the JSON beside each file, copies every stream byte for byte, and reads the
// shared strings that python3-xlrd read.
#include "Biff_fixture.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/core/MemoryStream.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <map>
#include <set>

using namespace spreadsheet;
using namespace biff_test;

namespace {

class CorpusWorkbook : public ::testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        stream_ = WorkbookStream(GetParam());
        json_ = CorpusJson(GetParam()).object();
    }

    Bytes stream_;
    QJsonObject json_;
};

// Record pieces in stream order as the reader holds them.
void Flatten(const TBaseRecord &record, std::vector<std::pair<std::uint16_t, std::uint16_t>> &out)
{
    for (const TBaseRecord *piece = &record; piece; piece = piece->Continue())
        out.emplace_back(piece->Id(), piece->DataSize());
    for (const auto &attached : record.AttachedRecords())
        Flatten(*attached, out);
}

std::u16string Utf16(const QString &text)
{
    return text.toStdU16String();
}

} // namespace

TEST_P(CorpusWorkbook, RecordsAgreeWithAnIndependentWalkAndTheJson)
{
    MemoryStream in(stream_);
    const RecordStreamContents contents = ReadRecordStream(in);
    std::vector<std::pair<std::uint16_t, std::uint16_t>> pieces;
    for (const auto &record : contents.Records)
        Flatten(*record, pieces);

    const auto walk = WalkHeaders(stream_);
    ASSERT_EQ(pieces.size(), walk.size());
    for (std::size_t i = 0; i < walk.size(); ++i) {
        ASSERT_EQ(pieces[i].first, walk[i].Id) << "record " << i;
        ASSERT_EQ(pieces[i].second, walk[i].Size) << "record " << i;
    }
    const QJsonObject biff = json_["biff"].toObject();
    // The JSON's walker counts the zero padding after the last EOF as empty
    // records of id 0; the reader keeps that padding as the stream's tail.
    for (std::uint8_t byte : contents.Tail)
        ASSERT_EQ(byte, 0);
    EXPECT_EQ(static_cast<qint64>(walk.size() + contents.Tail.size() / 4), biff["record_count"].toInteger());
    EXPECT_EQ(static_cast<qint64>(stream_.size()), biff["stream_size"].toInteger());

    // Counts of some records by name over all substreams.
    const std::map<QString, std::uint16_t> ids = {
        {"SST", 0x00FC},        {"EXTSST", 0x00FF},  {"LABELSST", 0x00FD}, {"ROW", 0x0208},
        {"BOUNDSHEET", 0x0085}, {"EOF", 0x000A},     {"XF", 0x00E0},       {"FORMULA", 0x0006},
        {"SHRFMLA", 0x04BC},    {"CONTINUE", 0x003C}};
    std::map<std::uint16_t, qint64> expected, found;
    for (const auto &substream : biff["substreams"].toArray()) {
        const QJsonObject counts = substream.toObject()["counts"].toObject();
        for (const auto &[name, id] : ids)
            expected[id] += counts[name].toInteger();
    }
    for (const auto &entry : walk)
        if (expected.count(entry.Id))
            ++found[entry.Id];
    for (const auto &[id, count] : expected)
        EXPECT_EQ(found[id], count) << std::hex << id;
}

TEST_P(CorpusWorkbook, StreamIsCopiedByteForByte)
{
    MemoryStream in(stream_);
    const RecordStreamContents contents = ReadRecordStream(in);
    MemoryStream out;
    WriteRecordStream(contents, out);
    EXPECT_TRUE(out.Bytes() == stream_);
}

TEST_P(CorpusWorkbook, RecordClassesWriteWhatTheyRead)
{
    // Saving through each record's own class gives the stream back without the
    // records the engine drops and rebuilds (indexes, EXTSST, RECALCID, ...).
    MemoryStream in(stream_);
    const RecordStreamContents contents = ReadRecordStream(in);
    MemoryStream out;
    for (const auto &record : contents.Records)
        record->SaveToStream(out);
    const std::set<std::uint16_t> dropped = {0x0059, 0x005A, 0x00D7, 0x00ED, 0x00FF, 0x01C1, 0x020B};
    Bytes expected;
    bool droppedContinues = false;
    for (const HeaderEntry &h : WalkHeaders(stream_)) {
        if (h.Id != 0x003C)
            droppedContinues = dropped.count(h.Id) > 0;
        if (dropped.count(h.Id) || (h.Id == 0x003C && droppedContinues))
            continue;
        expected.insert(expected.end(), stream_.begin() + static_cast<std::ptrdiff_t>(h.Offset),
                        stream_.begin() + static_cast<std::ptrdiff_t>(h.Offset + 4 + h.Size));
    }
    EXPECT_TRUE(out.Bytes() == expected);
}

TEST_P(CorpusWorkbook, SharedStringsAreTheTextsXlrdRead)
{
    // The table outlives the text cells that hold references into it.
    TSST table(0x100000);
    MemoryStream in(stream_);
    RecordStreamContents contents = ReadRecordStream(in);
    const TSSTRecord *sstRecord = nullptr;
    for (const auto &record : contents.Records)
        if ((sstRecord = dynamic_cast<const TSSTRecord *>(record.get())))
            break;
    ASSERT_NE(sstRecord, nullptr);
    table.LoadFromSSTRecord(*sstRecord);

    const QJsonObject sstFacts = json_["biff"].toObject()["sst"].toObject();
    EXPECT_EQ(static_cast<qint64>(table.Count()), sstFacts["cstUnique"].toInteger());

    // Every text cell of a LABELSST record, by index, reads what xlrd read.
    std::set<std::u16string> fromCells, fromTable;
    for (const auto &sheet : json_["xlrd"].toObject()["sheets"].toArray()) {
        for (const auto &cell : sheet.toObject()["cells"].toArray()) {
            if (cell.isArray()) {
                const QJsonArray c = cell.toArray();
                if (c[5].toString() == "LABELSST")
                    fromCells.insert(Utf16(c[3].toString()));
            } else if (cell.toObject()["rec"].toString() == "LABELSST") {
                fromCells.insert(Utf16(cell.toObject()["v"].toString()));
            }
        }
    }
    std::size_t attached = 0;
    for (auto &record : contents.Records)
        if (auto *label = dynamic_cast<TLabelSSTRecord *>(record.get())) {
            label->AttachToSST(table);
            fromTable.insert(std::get<std::u16string>(label->GetValue()));
            ++attached;
        }
    EXPECT_EQ(static_cast<qint64>(attached), sstFacts["cstTotal"].toInteger());
    EXPECT_TRUE(fromTable == fromCells);

    // The strings split across CONTINUE in the file read whole.
    for (const auto &split : sstFacts["strings_split_across_continue"].toArray()) {
        const QJsonObject s = split.toObject();
        const std::u16string text =
            table.Text(table.Item(static_cast<std::size_t>(s["string_index"].toInteger())));
        EXPECT_EQ(static_cast<qint64>(text.size()), s["cch"].toInteger());
    }

    // Written again by this engine and read back: the same strings, every
    // record within the size limit, EXTSST pointing at string headers.
    table.Sort();
    table.DropUnused();
    MemoryStream saved;
    table.SaveToStream(saved);
    const auto headers = WalkHeaders(saved.Bytes());
    for (const auto &h : headers)
        EXPECT_LE(h.Size, 8224u);
    saved.Seek(0);
    RecordStreamContents again = ReadRecordStream(saved);
    TSST reread(0x100000);
    reread.LoadFromSSTRecord(dynamic_cast<const TSSTRecord &>(*again.Records.at(0)));
    ASSERT_EQ(reread.Count(), table.Count());
    for (std::size_t i = 0; i < table.Count(); ++i)
        ASSERT_EQ(reread.Text(reread.Item(i)), table.Text(table.Item(i))) << i;
    for (std::size_t i = 0; i < table.Count(); i += 97) {
        const std::uint32_t entry = table.Item(i);
        const std::uint32_t at = table.SavedStreamPosition(entry);
        const auto &bytes = saved.Bytes();
        EXPECT_EQ(static_cast<std::size_t>(bytes[at] | bytes[at + 1] << 8), table.Text(entry).size()) << i;
        const std::uint64_t recordStart = at - table.SavedRecordOffset(entry);
        const std::uint16_t id = static_cast<std::uint16_t>(bytes[recordStart] | bytes[recordStart + 1] << 8);
        EXPECT_TRUE(id == 0x00FC || id == 0x003C) << i;
    }
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusWorkbook, ::testing::ValuesIn(CorpusWorkbooks()),
                         [](const ::testing::TestParamInfo<std::string> &info) { return info.param; });
