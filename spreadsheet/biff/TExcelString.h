// A BIFF8 unicode string as an object: read from record data (across CONTINUE
// records) or made from text, measured and written back.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace spreadsheet {

class Stream;
class TBaseRecord;

class TExcelString
{
public:
    // Reads a string from record data at offset, crossing into the record's
    // CONTINUE records where the data ends; record and offset end after the
    // string. A string that runs past the last piece raises "Error reading record".
    TExcelString(int strLenLength, const TBaseRecord *&record, std::size_t &offset);
    // A string from text: 16-bit when forceWide or any character is 256 or
    // above; with strLenLength 1 more than 255 characters raise "Invalid String
    // record".
    TExcelString(int strLenLength, const std::u16string &text, bool forceWide = false);

    std::uint8_t StrLenLength() const { return strLenLength_; }
    std::uint16_t StrLen() const { return strLen_; }
    std::uint8_t OptionFlags() const { return optionFlags_; }
    std::uint16_t RunCount() const { return runCount_; }
    const std::vector<std::uint8_t> &Runs() const { return runs_; }
    std::uint32_t FarEastDataSize() const { return static_cast<std::uint32_t>(farEastData_.size()); }
    const std::vector<std::uint8_t> &FarEastData() const { return farEastData_; }
    const std::u16string &WideData() const { return wideData_; }
    const std::string &ShortData() const { return shortData_; }

    int CharSize() const { return (optionFlags_ & 1) ? 2 : 1; }
    bool HasRichText() const { return optionFlags_ & 0x08; }
    bool HasFarEast() const { return optionFlags_ & 0x04; }

    // Length field, option byte, run count, far-east size, characters, runs and
    // far-east data.
    std::uint64_t TotalSize() const;
    // The bytes of the string, with or without its count field; a length width
    // other than 1 or 2 raises "StrLenLength should be 1 or 2".
    std::vector<std::uint8_t> Bytes(bool includeLength = true) const;
    void SaveToStream(Stream &stream, bool includeLength = true) const;
    // The bytes of SaveToStream copied into buffer at offset.
    void CopyToPtr(std::span<std::uint8_t> buffer, std::size_t offset, bool includeLength = true) const;
    // The text, 8-bit characters widened code for code.
    std::u16string Value() const;

private:
    std::uint8_t strLenLength_ = 2;
    std::uint16_t strLen_ = 0;
    std::uint8_t optionFlags_ = 0;
    std::u16string wideData_;
    std::string shortData_;
    std::uint16_t runCount_ = 0;
    std::vector<std::uint8_t> runs_;
    std::vector<std::uint8_t> farEastData_;
};

} // namespace spreadsheet
