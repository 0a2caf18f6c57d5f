// A write-only stream that computes the MD5 digest of what is written to it:
// pictures are stored once per workbook, found by their digest.
#pragma once

#include "spreadsheet/core/Stream.h"

#include <QCryptographicHash>

#include <array>
#include <string>

namespace spreadsheet {

class TMd5Stream : public Stream
{
public:
    TMd5Stream() : hash_(QCryptographicHash::Md5) {}
    std::size_t Read(void *, std::size_t) override { return 0; }
    std::size_t Write(const void *source, std::size_t count) override;
    std::uint64_t Position() const override { return written_; }
    void Seek(std::uint64_t) override {}
    std::uint64_t Size() const override { return written_; }

    void Reset();
    // The 16-byte digest of everything written since the last reset; resets.
    std::array<std::uint8_t, 16> Finish();
    std::string DigestString();

private:
    QCryptographicHash hash_;
    std::uint64_t written_ = 0;
};

} // namespace spreadsheet
