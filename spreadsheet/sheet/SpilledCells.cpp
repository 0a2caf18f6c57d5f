// A scratch file of cell records: written once, read back once by the save.
#include "spreadsheet/sheet/SpilledCells.h"

#include "spreadsheet/biff/TBaseRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

namespace spreadsheet {

namespace {

constexpr std::uint16_t LabelSstId = 0x00FD;
constexpr std::size_t LabelSstSize = 10;
constexpr std::size_t HeaderSize = 4;
// Read back in pieces; a record (at most 8,228 bytes) never needs more than one carried over.
constexpr std::size_t ChunkSize = 1 << 16;

std::uint32_t Word16(const std::uint8_t *p)
{
    return std::uint32_t(p[0]) | std::uint32_t(p[1]) << 8;
}

std::uint32_t Word32(const std::uint8_t *p)
{
    return Word16(p) | Word16(p + 2) << 16;
}

void PutWord32(std::uint8_t *p, std::uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace

SpilledCells::SpilledCells(std::string path) : path_(std::move(path))
{
    // "x": another process's file of the same name is never taken over.
    file_ = std::fopen(path_.c_str(), "w+xb");
    if (!file_)
        Refuse(errno);
}

SpilledCells::~SpilledCells()
{
    if (file_)
        std::fclose(file_);
    std::remove(path_.c_str());
}

void SpilledCells::Refuse(int error) const
{
    throw EExcelWriteRefused(FormatMessage(MessageId::CantWriteFile, {path_}),
                             path_ + ": " + std::strerror(error ? error : EIO));
}

void SpilledCells::Append(const void *bytes, std::size_t count)
{
    errno = 0;
    if (std::fwrite(bytes, 1, count, file_) != count)
        Refuse(errno);
    size_ += std::int64_t(count);
}

void SpilledCells::Finish()
{
    errno = 0;
    if (std::fflush(file_) != 0 || std::ferror(file_))
        Refuse(errno);
}

void SpilledCells::CopyTo(Stream &stream, const TSST &sst) const
{
    errno = 0;
    if (std::fseek(file_, 0, SEEK_SET) != 0)
        Refuse(errno);
    std::vector<std::uint8_t> buffer(ChunkSize * 2);
    std::size_t held = 0;
    std::int64_t left = size_;
    while (left > 0 || held > 0) {
        const std::size_t want = std::size_t(std::min<std::int64_t>(left, std::int64_t(buffer.size() - held)));
        if (want > 0) {
            errno = 0;
            if (std::fread(buffer.data() + held, 1, want, file_) != want)
                Refuse(errno);
            held += want;
            left -= std::int64_t(want);
        }
        // Whole records only; the rest waits for the next piece.
        std::size_t at = 0;
        while (held - at >= HeaderSize) {
            std::uint8_t *record = buffer.data() + at;
            const std::size_t size = Word16(record + 2);
            if (held - at < HeaderSize + size)
                break;
            if (Word16(record) == LabelSstId && size == LabelSstSize)
                PutWord32(record + HeaderSize + 6, sst.SavedIndex(Word32(record + HeaderSize + 6)));
            at += HeaderSize + size;
        }
        if (at == 0 && left == 0)
            RaiseMessage(MessageId::LogicalError); // a record cut short: the file is not what was written
        WriteExactly(stream, buffer.data(), at);
        std::memmove(buffer.data(), buffer.data() + at, held - at);
        held -= at;
    }
}

} // namespace spreadsheet
