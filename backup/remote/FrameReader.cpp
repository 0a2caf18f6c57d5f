// Frame extraction with the header checked before the payload is buffered.
#include "backup/remote/FrameReader.h"

#include "backup/remote/PacketProtocol.h"

#include <QIODevice>

#include <algorithm>
#include <utility>

namespace backup::remote {

FrameReader::FrameReader(Limit limit) : m_limit(std::move(limit)) {}

// Counts the header first and the payload only once the header is whole. It is 0 for a complete or
// invalid frame, so feeding stops until the frame is taken or the reader reset.
qint64 FrameReader::wanted() const
{
    if (m_status != Status::Partial)
        return 0;
    if (m_headerFill < kFrameHeaderBytes)
        return kFrameHeaderBytes - m_headerFill;
    return m_payloadLength - m_payload.size();
}

// The announced length includes the header: with a header of 8 bytes, a length of 20 means 12
// bytes of payload. The id is read before the limit is asked, since the limit depends on it.
void FrameReader::judgeHeader()
{
    const qint64 length = readInt32(m_header);
    m_id = readInt32(m_header + 4);
    m_payloadLength = length - kFrameHeaderBytes;
    const qint64 limit = m_limit ? m_limit(m_id) : kMaxPacketPayload;
    // A length below the header's would make wanted() negative. A limit of -1 refuses even an
    // empty payload, as 0 > -1.
    if (length < kFrameHeaderBytes || m_payloadLength > limit) {
        m_status = Status::Invalid;
        return;
    }
    // Grown as the bytes come, so a header that lies about its length costs
    // no more memory than the bytes really sent.
    m_payload.reserve(std::min<qint64>(m_payloadLength, kMaxBlockBytes + 1));
    // Without this an empty frame would stay partial until a byte of the next one arrived.
    if (m_payloadLength == 0)
        m_status = Status::Complete;
}

// May take less than `size`: what follows a finished frame is left to the caller, to be fed again
// after takePayload().
qint64 FrameReader::feed(const char *data, qint64 size)
{
    qint64 taken = 0;
    while (taken < size && m_status == Status::Partial) {
        const qint64 n = std::min(wanted(), size - taken);
        if (m_headerFill < kFrameHeaderBytes) {
            std::copy_n(data + taken, n, m_header + m_headerFill);
            m_headerFill += static_cast<int>(n);
            taken += n;
            if (m_headerFill == kFrameHeaderBytes)
                judgeHeader();
            // Back to the loop's test, because judgeHeader() may have ended the frame.
            continue;
        }
        m_payload.append(data + taken, n);
        taken += n;
        if (m_payload.size() == m_payloadLength)
            m_status = Status::Complete;
    }
    return taken;
}

qint64 FrameReader::readFrom(QIODevice &device)
{
    char chunk[16384];
    qint64 total = 0;
    while (m_status == Status::Partial) {
        // Bounded by what is missing, what has arrived and the buffer, so feed() below takes all
        // that was read.
        const qint64 want = std::min<qint64>({wanted(), device.bytesAvailable(), qint64(sizeof chunk)});
        if (want <= 0)
            break;
        const qint64 got = device.read(chunk, want);
        if (got < 0)
            return -1;
        if (got == 0)
            break;
        feed(chunk, got);
        total += got;
    }
    return total;
}

// The reset clears id() as well, so the id must be read before the payload is taken.
QByteArray FrameReader::takePayload()
{
    QByteArray payload = std::exchange(m_payload, QByteArray());
    reset();
    return payload;
}

void FrameReader::reset()
{
    m_headerFill = 0;
    m_payloadLength = 0;
    m_payload.clear();
    m_id = 0;
    m_status = Status::Partial;
}

} // namespace backup::remote
