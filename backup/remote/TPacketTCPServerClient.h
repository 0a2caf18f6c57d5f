// The connection state shared by both ends: ping bookkeeping, the incoming
// stream and the Connected flag.
#pragma once

#include "backup/remote/IncomingStream.h"
#include "backup/remote/TCustomPacketSocket.h"

namespace backup::remote {

class TPacketTCPServerClient : public TCustomPacketSocket
{
    Q_OBJECT
public:
    using TCustomPacketSocket::TCustomPacketSocket;

    bool Connected() const { return m_connected; }
    void setConnected(bool connected);

    bool pingOutstanding() const { return m_pingOutstanding; }
    int missedPings() const { return m_missedPings; }
    const IncomingStream &incomingStream() const { return m_stream; }

protected:
    // Stream blocks may carry no more than the open stream still expects.
    qint64 payloadLimit(qint32 id) const override;

    bool m_connected = false;
    bool m_pingOutstanding = false;
    int m_missedPings = 0;
    IncomingStream m_stream;
};

} // namespace backup::remote
