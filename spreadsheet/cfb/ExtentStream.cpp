// A compound file's stream read piece by piece from the file.
#include "spreadsheet/cfb/ExtentStream.h"

#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/core/EngineMessages.h"

#include <algorithm>
#include <cstring>

namespace spreadsheet {

// Presents a list of file extents as one continuous, seekable, read-only stream. The constructor
// records where each extent begins in the stream, so extents of 1,000 and 500 bytes start at 0 and
// 1,000 and give a size of 1,500. Small reads and peeks go through one window buffer that Fill
// moves along, while ReadAt maps stream positions to file offsets and does the file access. The
// const methods change that buffer and the file's read position, so two threads must not share an
// instance.
ExtentStream::ExtentStream(std::unique_ptr<std::ifstream> file, std::vector<Extent> extents, std::string failure)
    : file_(std::move(file)), extents_(std::move(extents)), failure_(std::move(failure))
{
    starts_.reserve(extents_.size());
    for (const Extent &extent : extents_) {
        starts_.push_back(size_);
        size_ += extent.size;
    }
}

std::size_t ExtentStream::Write(const void *, std::size_t)
{
    RaiseMessage(MessageId::ErrorWritingFile);
}

void ExtentStream::ReadAt(std::uint64_t position, std::uint8_t *destination, std::size_t count) const
{
    // The extent holding `position`: the last one starting at or before it.
    std::size_t k = static_cast<std::size_t>(std::upper_bound(starts_.begin(), starts_.end(), position) -
                                             starts_.begin()) -
                    1;
    // A request may cross extents: with starts 0 and 1,000, reading 200 bytes at 900 takes 100
    // from the first, then 100 from offset 0 of the next.
    while (count > 0) {
        const std::uint64_t within = position - starts_[k];
        const std::size_t take =
            static_cast<std::size_t>(std::min<std::uint64_t>(count, extents_[k].size - within));
        // A read that met the end of the file leaves the stream in a failed state, in which the
        // seek would do nothing.
        file_->clear();
        file_->seekg(static_cast<std::streamoff>(extents_[k].offset + within));
        file_->read(reinterpret_cast<char *>(destination), static_cast<std::streamsize>(take));
        if (file_->gcount() != static_cast<std::streamsize>(take))
            throw EExcelException(failure_);
        destination += take;
        position += take;
        count -= take;
        ++k;
    }
}

void ExtentStream::Fill(std::uint64_t position) const
{
    if (buffer_.empty())
        buffer_.resize(BufferSize);
    const std::size_t count = static_cast<std::size_t>(std::min<std::uint64_t>(BufferSize, size_ - position));
    // What the buffer already holds from there on moves to its start rather
    // than being read again.
    std::size_t kept = 0;
    // If the buffer covers 0 to 262,144 and position is 262,000, the last 144 bytes are kept and
    // reading resumes behind them. The ranges may overlap, hence memmove.
    if (position >= bufferStart_ && position < bufferStart_ + buffered_) {
        kept = static_cast<std::size_t>(bufferStart_ + buffered_ - position);
        std::memmove(buffer_.data(), buffer_.data() + (position - bufferStart_), kept);
    }
    bufferStart_ = position;
    // Set before the read so that, if ReadAt throws, the buffer claims only the bytes it really
    // holds.
    buffered_ = kept;
    ReadAt(position + kept, buffer_.data() + kept, count - kept);
    buffered_ = count;
}

std::size_t ExtentStream::Read(void *destination, std::size_t count)
{
    if (position_ >= size_ || count == 0)
        return 0;
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(count, size_ - position_));
    // Requests of a full buffer or more go straight to the destination; smaller ones pass the
    // limits in Peek, so its result is not null here.
    if (n >= BufferSize) {
        ReadAt(position_, static_cast<std::uint8_t *>(destination), n);
    } else {
        const std::uint8_t *bytes = Peek(n);
        std::memcpy(destination, bytes, n);
    }
    position_ += n;
    return n;
}

const std::uint8_t *ExtentStream::Peek(std::size_t count) const
{
    // Seek accepts positions past the end, so that is tested first; the subtraction after it then
    // cannot wrap.
    if (position_ > size_ || count > size_ - position_ || count > BufferSize)
        return nullptr;
    if (position_ < bufferStart_ || position_ + count > bufferStart_ + buffered_)
        Fill(position_);
    return buffer_.data() + (position_ - bufferStart_);
}

const std::uint8_t *ExtentStream::PeekAhead(std::size_t least, std::size_t &available) const
{
    available = 0;
    if (position_ >= size_)
        return nullptr;
    const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(least, size_ - position_));
    const std::uint8_t *bytes = Peek(want);
    if (!bytes)
        return nullptr;
    // Reports all that is buffered from the position on, which may be more than least, or less
    // near the end of the stream.
    available = static_cast<std::size_t>(bufferStart_ + buffered_ - position_);
    return bytes;
}

} // namespace spreadsheet
