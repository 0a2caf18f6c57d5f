// A workbook opened from a file is parsed as its records come through a
// window onto the file, never held whole: the records that fall on a window's
// edge, and those that must stay with the record before them, are read as a
// workbook in memory reads them.
#include "File_fixture.h"

#include "spreadsheet/cfb/ExtentStream.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/workbook/TWorkbook.h"

#include <gtest/gtest.h>

#include <QString>

using namespace filetest;
using namespace spreadsheet;

namespace {

// Bytes in memory shown to the parser through windows of changing sizes, the
// least it asks for and up to a few kilobytes more, so that the edges fall
// on every kind of record somewhere.
class Windows : public MemoryStream
{
public:
    using MemoryStream::MemoryStream;
    const std::uint8_t *PeekAhead(std::size_t least, std::size_t &available) const override
    {
        available = 0;
        if (Remaining() == 0)
            return nullptr;
        step_ = step_ * 1103515245u + 12345u;
        available = std::size_t(std::min<std::uint64_t>(least + (step_ >> 8) % 5000, Remaining()));
        return Peek(available);
    }

private:
    mutable std::uint32_t step_ = 1;
};

Bytes Saved(TWorkbook &book)
{
    MemoryStream out;
    book.SaveToStream(out);
    return out.TakeBytes();
}

// A sheet of numbers, texts and formulas with text and number results, long
// enough for many windows.
std::filesystem::path MadeWorkbook(const ScratchDir &scratch)
{
    TBiffAdapter adapter;
    adapter.AllowOverwritingFiles = true;
    TXLSFile file(&adapter, true);
    file.Connect();
    file.NewFile(1);
    for (int row = 1; row <= 12000; ++row) {
        file.SetCellValue(row, 1, double(row) + 0.25);
        file.SetCellValue(row, 2, QString("t%1").arg(row).toStdU16String());
        file.SetCellFormula(row, 3, QString("=B%1&\"-\"&A%1").arg(row));
        file.SetCellFormula(row, 4, QString("=A%1*2").arg(row));
        if (row % 7 == 0)
            file.SetCellValue(row, 9, std::u16string(u"\u0219ir lung ") + QString(300, 'x').toStdU16String());
    }
    const auto path = scratch / "made.xls";
    file.Save(true, path.string(), nullptr, nullptr, nullptr);
    return path;
}

} // namespace

TEST(StreamedOpen, RecordsOnTheWindowsEdgesReadAsFromMemory)
{
    ScratchDir scratch;
    std::vector<std::filesystem::path> workbooks = corpusWorkbooks();
    workbooks.push_back(MadeWorkbook(scratch));
    for (const auto &path : workbooks) {
        SCOPED_TRACE(path.filename().string());
        Bytes bytes;
        {
            TOle2Storage storage(path, false, TOle2Storage::Mode::Read);
            TXlsStorageList kept;
            bytes = WorkbookStorage::Open(storage, kept);
        }
        TWorkbook whole;
        MemoryStream inMemory(bytes);
        whole.LoadFromStream(inMemory);
        TWorkbook windowed;
        Windows throughWindows(bytes);
        windowed.LoadFromStream(throughWindows);
        EXPECT_TRUE(Saved(windowed) == Saved(whole));
    }
}

TEST(StreamedOpen, AWorkbookLargerThanAWindowReadsBackAsWritten)
{
    ScratchDir scratch;
    const auto path = MadeWorkbook(scratch);
    ASSERT_GT(std::filesystem::file_size(path), 2 * ExtentStream::BufferSize);
    const auto again = scratch / "again.xls";
    {
        OpenedFile opened(path);
        TXLSFile &file = *opened.file;
        EXPECT_EQ(file.GetCellValue(5999, 1), Variant(5999.25));
        EXPECT_EQ(file.GetCellValue(4321, 2), Variant(std::u16string(u"t4321")));
        EXPECT_EQ(file.GetCellFormula(4321, 3), "=B4321&\"-\"&A4321");
        EXPECT_EQ(file.GetCellValue(6000, 4), Variant(12000.5));
        file.Save(true, again.string(), nullptr, nullptr, nullptr);
    }
    // What python3-xlrd reads of the file opened and saved again is what it
    // reads of the file as it was written.
    const CommandResult compare =
        python("xlscompare.py", quote(path.string()) + " " + quote(again.string()) + " --streams");
    EXPECT_EQ(compare.status, 0) << compare.output;
    EXPECT_TRUE(readFile(path) == readFile(again));
}
