// A stream over a growable byte vector.
#include "spreadsheet/core/MemoryStream.h"

#include <cstring>

namespace spreadsheet {

// Copies bytes between a caller's buffer and the vector at one shared position, which both calls
// move on; a read is cut at the end, a write grows the vector.
std::size_t MemoryStream::Read(void *destination, std::size_t count)
{
    if (position_ >= bytes_.size())
        return 0;
    const std::size_t available = bytes_.size() - static_cast<std::size_t>(position_);
    const std::size_t n = count < available ? count : available;
    if (n > 0)
        std::memcpy(destination, bytes_.data() + position_, n);
    position_ += n;
    return n;
}

std::size_t MemoryStream::Write(const void *source, std::size_t count)
{
    if (count == 0)
        return 0;
    const std::size_t end = static_cast<std::size_t>(position_) + count;
    // After a seek past the end this also fills the gap with zeros.
    if (end > bytes_.size())
        bytes_.resize(end);
    std::memcpy(bytes_.data() + position_, source, count);
    position_ = end;
    return count;
}

} // namespace spreadsheet
