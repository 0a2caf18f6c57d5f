// The MD5 stream.
#include "spreadsheet/drawing/TMd5Stream.h"

#include <cstring>

namespace spreadsheet {

// Bytes go straight into a running hash and are counted, the count serving as position and size,
// until Finish takes the digest and starts afresh.
std::size_t TMd5Stream::Write(const void *source, std::size_t count)
{
    hash_.addData(QByteArrayView(static_cast<const char *>(source), static_cast<qsizetype>(count)));
    written_ += count;
    return count;
}

void TMd5Stream::Reset()
{
    hash_.reset();
    written_ = 0;
}

std::array<std::uint8_t, 16> TMd5Stream::Finish()
{
    const QByteArray digest = hash_.result();
    std::array<std::uint8_t, 16> bytes{};
    std::memcpy(bytes.data(), digest.constData(), bytes.size());
    Reset();
    return bytes;
}

std::string TMd5Stream::DigestString()
{
    const auto digest = Finish();
    // The 16 raw digest bytes, not hex text; zero bytes may occur.
    return std::string(digest.begin(), digest.end());
}

} // namespace spreadsheet
