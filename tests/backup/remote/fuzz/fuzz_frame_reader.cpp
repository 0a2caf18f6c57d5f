// libFuzzer entry for the frame extractor with the incoming-stream state:
// the input's first bytes choose how the rest is split into reads. Every
// frame handed out fits its limit, blocks never pass the announced size, and
// no more than one frame is ever held.
#include "backup/remote/FrameReader.h"
#include "backup/remote/IncomingStream.h"
#include "backup/remote/PacketProtocol.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

using namespace backup::remote;

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size < 4)
        return 0;
    // Read sizes cycle through the first four bytes (1 to 256 each).
    const std::uint8_t splits[4] = {data[0], data[1], data[2], data[3]};
    const char *bytes = reinterpret_cast<const char *>(data) + 4;
    const qint64 total = static_cast<qint64>(size) - 4;

    IncomingStream stream;
    FrameReader reader([&stream](qint32 id) {
        if (id == packet::StreamBlock)
            return stream.isOpen() ? std::min(stream.room(), kMaxPacketPayload) : qint64(-1);
        return kMaxPacketPayload;
    });
    qint64 at = 0;
    for (int read = 0; at < total; ++read) {
        const qint64 chunk = std::min<qint64>(splits[read % 4] + 1, total - at);
        qint64 used = 0;
        while (used < chunk) {
            used += reader.feed(bytes + at + used, chunk - used);
            check(reader.buffered() <= kMaxPacketPayload + kFrameHeaderBytes);
            if (reader.status() == FrameReader::Status::Invalid)
                return 0; // the connection would close here
            if (reader.status() != FrameReader::Status::Complete)
                continue;
            const qint32 id = reader.id();
            const QByteArray payload = reader.takePayload();
            check(payload.size() <= kMaxPacketPayload);
            if (id == packet::NewStream && payload.size() >= 4) {
                const qint32 offered = readInt32(payload.constData());
                if (IncomingStream::mayOffer(offered, stream.isOpen()))
                    stream.start(offered, QString());
            } else if (id == packet::StreamBlock) {
                check(stream.isOpen() && payload.size() <= stream.room());
                stream.addBlock(payload.size());
                check(stream.received() <= stream.expected());
            }
        }
        at += chunk;
    }
    return 0;
}
