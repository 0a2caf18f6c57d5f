// One stream of a TOle2Storage's current storage, read or written like a file.
// The stream keeps a pointer into its storage and must not outlive it.
#pragma once

#include "spreadsheet/core/Stream.h"

#include <cstdint>
#include <string>
#include <vector>

namespace spreadsheet {

class TOle2Storage;
struct CompoundEntry;

class TOle2Stream : public Stream
{
public:
    enum Origin : std::uint16_t { soBeginning = 0, soCurrent = 1, soEnd = 2 };

    // Write mode creates the stream (an existing entry of that name is an
    // error); read mode opens it, and a missing stream raises "Error reading
    // Excel records. File invalid".
    TOle2Stream(TOle2Storage &storage, const std::u16string &name);

    // Bytes read, fewer than count at the end of the stream.
    std::size_t Read(void *buffer, std::size_t count) override;
    // Bytes written (all of them); counted by the storage's AddWritten. A
    // read-mode stream raises "Error writing output file".
    std::size_t Write(const void *buffer, std::size_t count) override;
    // The new position; a position before the start is an error.
    std::int64_t Seek(std::int64_t offset, std::uint16_t origin);
    // An absolute position; past the end reads nothing and writes fill with zeros.
    void Seek(std::uint64_t position) override;

    std::uint64_t Size() const override;
    std::uint64_t Position() const override { return position_; }

    // The whole stream, whatever the position.
    const std::vector<std::uint8_t> &Bytes() const;
    // Hands the whole stream over without a copy; the stream is empty afterwards.
    std::vector<std::uint8_t> TakeBytes();
    // Makes room for a stream about to be written of that size; the last
    // stream of a storage that writes through goes straight to the file.
    void Reserve(std::uint64_t size) override;

private:
    TOle2Storage &storage_;
    CompoundEntry *entry_;
    std::uint64_t position_ = 0;
    // The bytes go straight to the storage's file (see TOle2Storage).
    bool through_ = false;
};

} // namespace spreadsheet
