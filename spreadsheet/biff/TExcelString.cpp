// The BIFF8 unicode string object.
#include "spreadsheet/biff/TExcelString.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

// Converts a BIFF8 unicode string between record bytes and an object. The reading constructor
// takes the parts in stored order: length, option byte, optional run count and far-east size,
// characters, then the run and far-east data. Each read continues where the previous one ended, so
// the order matters. The other constructor makes a string from text, without runs or far-east
// data. Bytes rebuilds the same layout for both SaveToStream and CopyToPtr, while TotalSize works
// out the length arithmetically.
TExcelString::TExcelString(int strLenLength, const TBaseRecord *&record, std::size_t &offset)
{
    if (strLenLength != 1 && strLenLength != 2)
        RaiseMessage(MessageId::StrLenLengthInvalid);
    strLenLength_ = static_cast<std::uint8_t>(strLenLength);
    std::uint8_t bytes[4] = {0, 0, 0, 0};
    ReadContinuedBytes(record, offset, strLenLength_, bytes);
    // The low byte comes first: 2C 01 in a two-byte field gives 300. A one-byte field uses only
    // the first byte.
    strLen_ = static_cast<std::uint16_t>(bytes[0] | (strLenLength_ == 2 ? bytes[1] << 8 : 0));
    ReadContinuedBytes(record, offset, 1, &optionFlags_);
    if (HasRichText()) {
        ReadContinuedBytes(record, offset, 2, bytes);
        runCount_ = static_cast<std::uint16_t>(bytes[0] | bytes[1] << 8);
    }
    std::uint32_t farEastSize = 0;
    if (HasFarEast()) {
        ReadContinuedBytes(record, offset, 4, bytes);
        farEastSize = static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
                      static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
    }

    bool wide = optionFlags_ & StringOption::Wide;
    // The character reader gets its own copy of the flags, which keeps the rich-text and far-east
    // bits in optionFlags_ intact for the steps after it.
    std::uint8_t pieceFlags = optionFlags_;
    std::size_t charsRead = 0;
    if (wide)
        wideData_.reserve(strLen_);
    else
        shortData_.reserve(strLen_);
    ReadContinuedChars(record, offset, shortData_, strLen_, charsRead, pieceFlags, wide, wideData_);
    // A string that starts with 8-bit characters can turn 16-bit in a CONTINUE record. The flag
    // must follow, because CharSize, Bytes and Value choose the width or buffer by it.
    if (wide)
        optionFlags_ |= StringOption::Wide;

    // Runs and far-east data are sized by the file: check they are there before
    // allocating for them.
    const std::uint64_t tailSize = 4ull * runCount_ + farEastSize;
    // Each run takes four bytes, so 3 runs and 20 far-east bytes need 32 bytes still unread. The
    // sum is 64-bit and cannot wrap, however large the stored far-east size.
    if (ContinuedBytesLeft(record, offset) < static_cast<std::int64_t>(tailSize))
        RaiseMessage(MessageId::ErrorReadingRecord);
    runs_.resize(4ull * runCount_);
    ReadContinuedBytes(record, offset, runs_.size(), runs_.data());
    farEastData_.resize(farEastSize);
    ReadContinuedBytes(record, offset, farEastData_.size(), farEastData_.data());
}

TExcelString::TExcelString(int strLenLength, const std::u16string &text, bool forceWide)
{
    if (strLenLength != 1 && strLenLength != 2)
        RaiseMessage(MessageId::StrLenLengthInvalid);
    // Checked before the length is cast to 16 bits, which would otherwise cut off the high part of
    // a longer count.
    if ((strLenLength == 1 && text.size() > 0xFF) || text.size() > 0xFFFF)
        RaiseMessage(MessageId::InvalidStringRecord);
    strLenLength_ = static_cast<std::uint8_t>(strLenLength);
    strLen_ = static_cast<std::uint16_t>(text.size());
    if (forceWide || IsWide(text)) {
        optionFlags_ = StringOption::Wide;
        wideData_ = text;
    } else {
        shortData_ = WideToCompressed(text);
    }
}

std::uint64_t TExcelString::TotalSize() const
{
    // The length field is counted here even if Bytes later leaves it out. Five characters with a
    // two-byte length take 2 + 1 + 5 = 8 bytes in 8-bit form and 13 in 16-bit form.
    std::uint64_t size = strLenLength_ + 1ull + static_cast<std::uint64_t>(strLen_) * CharSize();
    if (HasRichText())
        size += 2 + 4ull * runCount_;
    if (HasFarEast())
        size += 4 + farEastData_.size();
    return size;
}

std::vector<std::uint8_t> TExcelString::Bytes(bool includeLength) const
{
    std::vector<std::uint8_t> out;
    out.reserve(static_cast<std::size_t>(TotalSize()));
    if (includeLength) {
        if (strLenLength_ != 1 && strLenLength_ != 2)
            RaiseMessage(MessageId::StrLenLengthInvalid);
        out.push_back(static_cast<std::uint8_t>(strLen_));
        if (strLenLength_ == 2)
            out.push_back(static_cast<std::uint8_t>(strLen_ >> 8));
    }
    out.push_back(optionFlags_);
    if (HasRichText()) {
        out.push_back(static_cast<std::uint8_t>(runCount_));
        out.push_back(static_cast<std::uint8_t>(runCount_ >> 8));
    }
    if (HasFarEast()) {
        const std::uint32_t size = FarEastDataSize();
        // Low byte first, as the reading constructor expects: a size of 300 is written as 2C 01 00
        // 00.
        for (int i = 0; i < 4; ++i)
            out.push_back(static_cast<std::uint8_t>(size >> (8 * i)));
    }
    if (optionFlags_ & StringOption::Wide) {
        for (char16_t c : wideData_) {
            out.push_back(static_cast<std::uint8_t>(c));
            out.push_back(static_cast<std::uint8_t>(c >> 8));
        }
    } else {
        out.insert(out.end(), shortData_.begin(), shortData_.end());
    }
    out.insert(out.end(), runs_.begin(), runs_.end());
    out.insert(out.end(), farEastData_.begin(), farEastData_.end());
    return out;
}

void TExcelString::SaveToStream(Stream &stream, bool includeLength) const
{
    const auto bytes = Bytes(includeLength);
    WriteExactly(stream, bytes.data(), bytes.size());
}

void TExcelString::CopyToPtr(std::span<std::uint8_t> buffer, std::size_t offset, bool includeLength) const
{
    const auto bytes = Bytes(includeLength);
    // The offset is compared first because the subtraction is unsigned and would wrap to a huge
    // value for an offset past the end.
    if (offset > buffer.size() || buffer.size() - offset < bytes.size())
        RaiseMessage(MessageId::LogicalError);
    std::copy(bytes.begin(), bytes.end(), buffer.begin() + static_cast<std::ptrdiff_t>(offset));
}

std::u16string TExcelString::Value() const
{
    return (optionFlags_ & StringOption::Wide) ? wideData_ : CompressedToWide(shortData_);
}

} // namespace spreadsheet
