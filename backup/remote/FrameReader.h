// Cuts the received byte stream into frames, one at a time, judging each
// header before any of its payload is kept.
#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <functional>

class QIODevice;

namespace backup::remote {

class FrameReader
{
public:
    // The largest payload accepted for a packet id at the moment its header
    // is complete; a negative value refuses every frame of that id.
    using Limit = std::function<qint64(qint32 id)>;

    enum class Status {
        Partial,  // more bytes are needed
        Complete, // id() and takePayload() hold one frame
        Invalid,  // a header broke the protocol; nothing more is read
    };

    explicit FrameReader(Limit limit);

    // Bytes still missing from the current frame (its header first). The reader
    // never takes more, so at most one frame is ever held.
    qint64 wanted() const;
    // Takes up to wanted() bytes; returns how many it took.
    qint64 feed(const char *data, qint64 size);
    // The same from a device, reading only what is there; -1 on a read error.
    qint64 readFrom(QIODevice &device);

    Status status() const { return m_status; }
    qint32 id() const { return m_id; }
    // The complete frame's payload; the reader then waits for the next header.
    QByteArray takePayload();
    // Bytes held for the frame being read.
    qint64 buffered() const { return m_headerFill + m_payload.size(); }
    void reset();

private:
    void judgeHeader();

    Limit m_limit;
    char m_header[8] = {};
    int m_headerFill = 0;
    qint64 m_payloadLength = 0;
    QByteArray m_payload;
    qint32 m_id = 0;
    Status m_status = Status::Partial;
};

} // namespace backup::remote
