// Frame encoding shared by the sending side of the client.
#include "backup/remote/PacketProtocol.h"

namespace backup::remote {

// Writes and reads the wire's integers with shifts instead of copying memory, so the bytes come
// out the same whatever the byte order of the machine.
void appendInt32(QByteArray &out, qint32 value)
{
    const quint32 u = static_cast<quint32>(value);
    const char bytes[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
    out.append(bytes, 4);
}

qint32 readInt32(const char *bytes)
{
    const auto *b = reinterpret_cast<const unsigned char *>(bytes);
    return static_cast<qint32>(quint32(b[0]) | quint32(b[1]) << 8 | quint32(b[2]) << 16 |
                               quint32(b[3]) << 24);
}

QByteArray encodeFrame(qint32 id, const QByteArray &payload)
{
    QByteArray frame;
    frame.reserve(kFrameHeaderBytes + payload.size());
    // The length counts its own header: a 5-byte payload gives 13, an empty packet 8.
    appendInt32(frame, static_cast<qint32>(payload.size() + kFrameHeaderBytes));
    appendInt32(frame, id);
    frame.append(payload);
    return frame;
}

} // namespace backup::remote
