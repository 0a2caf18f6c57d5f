// A stream of a compound file read from the file as it is parsed, through a
// small buffer, instead of held whole: a workbook's records are taken a window
// at a time, and the memory it needs stays the same whatever the file's size.
#pragma once

#include "spreadsheet/cfb/CompoundFileReader.h"
#include "spreadsheet/core/Stream.h"

#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace spreadsheet {

class ExtentStream : public Stream
{
public:
    using Extent = CompoundFileReader::Extent;

    // The bytes of `extents`, in order, from the open file. A read that the file
    // no longer gives in full raises `failure` (the file changed underneath).
    ExtentStream(std::unique_ptr<std::ifstream> file, std::vector<Extent> extents, std::string failure);

    std::size_t Read(void *destination, std::size_t count) override;
    // Read-only: raises "Error writing output file".
    std::size_t Write(const void *source, std::size_t count) override;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }
    std::uint64_t Size() const override { return size_; }
    const std::uint8_t *Peek(std::size_t count) const override;
    const std::uint8_t *PeekAhead(std::size_t least, std::size_t &available) const override;

    // The buffer's size: the most Peek gives at once.
    static constexpr std::size_t BufferSize = 256 * 1024;

private:
    // Fills the buffer from `position` on with as much as it holds.
    void Fill(std::uint64_t position) const;
    // Copies count bytes from `position` of the stream (all inside it).
    void ReadAt(std::uint64_t position, std::uint8_t *destination, std::size_t count) const;

    std::unique_ptr<std::ifstream> file_;
    std::vector<Extent> extents_;
    std::vector<std::uint64_t> starts_; // the stream position of each extent
    std::uint64_t size_ = 0;
    std::string failure_;
    std::uint64_t position_ = 0;
    mutable std::vector<std::uint8_t> buffer_;
    mutable std::uint64_t bufferStart_ = 0;
    mutable std::size_t buffered_ = 0;
};

} // namespace spreadsheet
