// The byte stream the engine reads records from and writes them to. The
// compound-file layer hands out a workbook's streams as bytes; MemoryStream
// wraps them, and a writer may be any other stream (a file, a test double).
#pragma once

#include <cstddef>
#include <cstdint>

namespace spreadsheet {

class Stream
{
public:
    virtual ~Stream() = default;

    // Reads up to count bytes; returns how many were read (fewer at the end).
    virtual std::size_t Read(void *destination, std::size_t count) = 0;
    // Writes count bytes; returns how many were written (fewer on failure).
    virtual std::size_t Write(const void *source, std::size_t count) = 0;
    virtual std::uint64_t Position() const = 0;
    // Moves to an absolute position; a position past the end is allowed and
    // reads nothing there.
    virtual void Seek(std::uint64_t position) = 0;
    virtual std::uint64_t Size() const = 0;
    // A hint before a write of about that many bytes, so that a stream in
    // memory grows once.
    virtual void Reserve(std::uint64_t size) { (void)size; }
    // The next count bytes where they stand, without moving, for a stream that
    // holds them in memory; null when it does not (read them instead).
    virtual const std::uint8_t *Peek(std::size_t count) const
    {
        (void)count;
        return nullptr;
    }

    // The bytes from the position on that the stream holds in memory, at
    // least min(least, Remaining()) of them, without moving; available
    // receives how many. Null when it cannot hold that many.
    virtual const std::uint8_t *PeekAhead(std::size_t least, std::size_t &available) const
    {
        (void)least;
        available = static_cast<std::size_t>(Remaining());
        const std::uint8_t *bytes = available > 0 ? Peek(available) : nullptr;
        if (!bytes)
            available = 0;
        return bytes;
    }

    std::uint64_t Remaining() const
    {
        const auto size = Size(), position = Position();
        return position < size ? size - position : 0;
    }
};

} // namespace spreadsheet
