// The state of a stream the peer is sending: what it announced and how much
// of it has come.
#pragma once

#include <QString>
#include <QtGlobal>

namespace backup::remote {

class IncomingStream
{
public:
    // An offer may be put to the owner only when it is not negative and no
    // other stream is open.
    static bool mayOffer(qint64 size, bool streamOpen) { return size >= 0 && !streamOpen; }

    void start(qint64 size, const QString &info);
    void reset();

    bool isOpen() const { return m_open; }
    // Bytes a block may still carry; negative when no stream is open.
    qint64 room() const { return m_open ? m_expected - m_received : -1; }
    // Counts a block that fits room(); true when the stream is now complete
    // (it is then closed).
    bool addBlock(qint64 size);
    // A stream of 0 bytes is complete as soon as it is accepted.
    bool isComplete() const { return m_received >= m_expected; }

    qint64 expected() const { return m_expected; }
    qint64 received() const { return m_received; }
    const QString &info() const { return m_info; }

private:
    bool m_open = false;
    qint64 m_expected = 0;
    qint64 m_received = 0;
    QString m_info;
};

} // namespace backup::remote
