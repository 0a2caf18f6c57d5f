// The records of a finished sheet's cells kept in a scratch file instead of memory, until the
// workbook is saved: a report of millions of rows holds one sheet at a time, not the workbook.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

namespace spreadsheet {

class Stream;
class TSST;

class SpilledCells
{
public:
    // Makes the file at `path`, which must not exist yet; raises EExcelWriteRefused when it cannot.
    explicit SpilledCells(std::string path);
    // Closes and deletes the file, whether the workbook was saved or not.
    ~SpilledCells();
    SpilledCells(const SpilledCells &) = delete;
    SpilledCells &operator=(const SpilledCells &) = delete;

    // Every write is checked: a full disk raises EExcelWriteRefused, never leaves a short sheet.
    void Append(const void *bytes, std::size_t count);
    // After the last Append: the bytes are on the disk, or EExcelWriteRefused.
    void Finish();
    std::int64_t Size() const { return size_; }
    const std::string &Path() const { return path_; }

    // Writes the records back. A text cell was spilled with its string's entry in the table,
    // whose index is only known once the table is saved (strings added after the spill move
    // it): each LABELSST gets the index of the table's save, which comes before the sheets.
    void CopyTo(Stream &stream, const TSST &sst) const;

private:
    [[noreturn]] void Refuse(int error) const;

    std::string path_;
    std::FILE *file_ = nullptr;
    std::int64_t size_ = 0;
};

} // namespace spreadsheet
