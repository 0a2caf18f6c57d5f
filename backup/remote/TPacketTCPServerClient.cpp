// Connection state common to the client and the server side.
#include "backup/remote/TPacketTCPServerClient.h"

#include "backup/remote/PacketProtocol.h"

#include <algorithm>

namespace backup::remote {

void TPacketTCPServerClient::setConnected(bool connected)
{
    ++m_callDepth;
    struct Leave
    {
        int &depth;
        ~Leave() { --depth; }
    } leave{m_callDepth};
    SetConnected(connected);
}

qint64 TPacketTCPServerClient::payloadLimit(qint32 id) const
{
    if (id == packet::StreamBlock)
        return m_stream.isOpen() ? std::min(m_stream.room(), kMaxPacketPayload) : -1;
    return TCustomPacketSocket::payloadLimit(id);
}

} // namespace backup::remote
