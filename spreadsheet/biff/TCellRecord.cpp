// The cell record base.
#include "spreadsheet/biff/TCellRecord.h"

#include "spreadsheet/biff/ByteRoutines.h"

#include <algorithm>

namespace spreadsheet {

namespace {

// Extends the row and column words with an XF word at offset 4, which makes six bytes the least a
// cell can have. New cells are laid out by EmptyCellData and then pass through the same
// constructor as loaded ones. By default a cell joins no run and writes itself whole.
std::vector<std::uint8_t> EmptyCellData(std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                                        std::size_t dataSize)
{
    std::vector<std::uint8_t> data(dataSize < 6 ? 6 : dataSize, 0);
    SetWord(data, 0, row);
    SetWord(data, 2, column);
    SetWord(data, 4, xf);
    return data;
}

} // namespace

TCellRecord::TCellRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data), 6)
{
}

// A cell class can raise the minimum but not lower it: asking for 10 requires 10, asking for 4
// still requires 6.
TCellRecord::TCellRecord(std::uint16_t id, std::vector<std::uint8_t> data, std::size_t minimumSize)
    : RecordClass(id, std::move(data), std::max<std::size_t>(minimumSize, 6))
{
}

TCellRecord::TCellRecord(std::uint16_t id, std::uint16_t row, std::uint16_t column, std::uint16_t xf,
                         std::size_t dataSize)
    : TCellRecord(id, EmptyCellData(row, column, xf, dataSize))
{
}

std::uint16_t TCellRecord::XF() const
{
    return GetWord(Data(), 4);
}
void TCellRecord::SetXF(std::uint16_t xf)
{
    SetWord(Data(), 4, xf);
}

bool TCellRecord::CanJoinNext(const TCellRecord *, std::int32_t) const
{
    return false;
}
void TCellRecord::SaveFirstOfRun(Stream &stream, std::int64_t) const
{
    SaveToStream(stream);
}
// RunMiddleSize and RunLastSize default to TotalSize although nothing is written here, so a class
// that joins runs must keep its sizes and hooks in step.
void TCellRecord::SaveMiddleOfRun(Stream &) const {}
void TCellRecord::SaveLastOfRun(Stream &) const {}

} // namespace spreadsheet
