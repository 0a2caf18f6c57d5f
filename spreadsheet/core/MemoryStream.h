// A stream over a growable byte vector: the engine's in-memory "Workbook"
// stream for reading and the buffer a save is written into.
#pragma once

#include "spreadsheet/core/Stream.h"

#include <cstdint>
#include <vector>

namespace spreadsheet {

// Keeps a byte vector and one position that reads and writes share, so whoever writes and then
// reads must seek back first. Seeking never changes the size; the position may stand past the end,
// where reads give nothing.
class MemoryStream : public Stream
{
public:
    MemoryStream() = default;
    explicit MemoryStream(std::vector<std::uint8_t> bytes) : bytes_(std::move(bytes)) {}
    MemoryStream(const std::uint8_t *data, std::size_t size) : bytes_(data, data + size) {}

    std::size_t Read(void *destination, std::size_t count) override;
    std::size_t Write(const void *source, std::size_t count) override;
    std::uint64_t Position() const override { return position_; }
    void Seek(std::uint64_t position) override { position_ = position; }
    std::uint64_t Size() const override { return bytes_.size(); }
    void Reserve(std::uint64_t size) override
    {
        if (position_ + size > bytes_.size())
            bytes_.reserve(static_cast<std::size_t>(position_ + size));
    }
    // Compares count with the bytes left instead of adding it to the position, so a huge count
    // cannot overflow. A later write that grows the vector can invalidate the pointer.
    const std::uint8_t *Peek(std::size_t count) const override
    {
        return position_ <= bytes_.size() && bytes_.size() - position_ >= count ? bytes_.data() + position_
                                                                                : nullptr;
    }

    const std::vector<std::uint8_t> &Bytes() const { return bytes_; }
    std::vector<std::uint8_t> TakeBytes()
    {
        // The vector is moved out, leaving an empty stream at position 0.
        position_ = 0;
        return std::move(bytes_);
    }

private:
    std::vector<std::uint8_t> bytes_;
    std::uint64_t position_ = 0;
};

} // namespace spreadsheet
