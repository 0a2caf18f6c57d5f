// The packet client: connection, login, ping, streams and the packet table.
#include "backup/remote/TPacketTCPClient.h"

#include "backup/remote/LoginFields.h"
#include "backup/remote/PacketProtocol.h"
#include "backup/remote/SocketErrors.h"
#include "platform/dbase/DbfTable.h"

#include <QHostInfo>
#include <QIODevice>
#include <QRegularExpression>

#include <algorithm>

namespace backup::remote {

namespace {

// Packet texts are one byte per character, cp1250 as the service's machines write them.
QString packetText(const QByteArray &bytes)
{
    return QString::fromStdString(platform::cp1250ToUtf8(bytes.toStdString()));
}

QByteArray packetBytes(const QString &text)
{
    bool ok = false;
    const std::string bytes = platform::utf8ToCp1250(text.toStdString(), &ok);
    // One character that cp1250 lacks sends the whole text out as Latin-1, not just that
    // character.
    return ok ? QByteArray::fromStdString(bytes) : text.toLatin1();
}

// The host as an IPv4 literal, or the first IPv4 address its name resolves to.
QHostAddress ipv4Of(const QString &host)
{
    QHostAddress literal;
    if (literal.setAddress(host) && literal.protocol() == QAbstractSocket::IPv4Protocol &&
        literal.toIPv4Address() != 0)
        return literal;
    if (host.isEmpty())
        return {};
    // Blocks the calling thread until the lookup ends. A name with no IPv4 address gives a null
    // address, which SetConnected() reports as kLookupFailed.
    const QHostInfo info = QHostInfo::fromName(host);
    for (const QHostAddress &address : info.addresses())
        if (address.protocol() == QAbstractSocket::IPv4Protocol)
            return address;
    return {};
}

void fire(const TPacketTCPClient::IOEvent &event)
{
    if (event)
        event();
}

} // namespace

TPacketTCPClient::TPacketTCPClient(QObject *parent) : TPacketTCPServerClient(parent)
{
    m_pingTimer.setInterval(m_maxPing);
    connect(&m_pingTimer, &QTimer::timeout, this, [this] { Ping(); });
}

TPacketTCPClient::~TPacketTCPClient()
{
    // Set before the close so that OnDisconnected is not fired from a dying object. The close is
    // made here because the base destructor can no longer reach this class's SetConnected().
    m_destroying = true;
    SetConnected(false);
}

void TPacketTCPClient::SendPacket(qint32 id, const QByteArray &data)
{
    QueuePacket(id, data);
}

void TPacketTCPClient::RequestMoreData()
{
    SendPacket(packet::NeedMoreData);
}

// Only announces the stream: four bytes of size, then the description. The data goes out
// separately, one SendNextBlock() call per block.
void TPacketTCPClient::SendStream(qint32 size, const QString &description)
{
    QByteArray payload;
    appendInt32(payload, size);
    payload.append(packetBytes(description));
    SendPacket(packet::NewStream, payload);
}

void TPacketTCPClient::SendNextBlock(QIODevice &source, qint64 maxBlock)
{
    // The last block is whatever remains: a source of 10000 bytes at position 8192 with a
    // `maxBlock` of 4096 sends 1808. At the end n is 0 and the call throws, so the caller must
    // stop by itself.
    const qint64 n = std::min(maxBlock, source.size() - source.pos());
    if (n < 1)
        throw PacketSocketException(
            "Error while sending stream! Stream position is in the end of the stream!");
    SendPacket(packet::StreamBlock, source.read(n));
}

void TPacketTCPClient::SetConnected(bool connected)
{
    if (!connected) {
        // Makes a second disconnect silent: OnDisconnected is not fired again when nothing is
        // open.
        if (!m_connected && !socketOpen())
            return;
        m_pingTimer.stop();
        closeSocket();
        // Cleared before the event, so a handler sees the client as disconnected and may connect
        // again from inside it.
        m_connected = false;
        if (!m_destroying)
            fire(OnDisconnected);
        return;
    }
    if (m_connected)
        return;
    // Checked before anything is opened, because the login reply is built from these two.
    if (Room.isEmpty() || UserName.isEmpty())
        throw PacketSocketException("Room and username must be specified before connecting!");
    // A stream cut off by the last disconnect must not take blocks from the new connection.
    m_stream.reset();
    const QHostAddress address = ipv4Of(m_host);
    if (address.isNull()) {
        SocketError(-1, kLookupFailed);
        return;
    }
    m_pingOutstanding = false;
    m_missedPings = 0;
    openSocket(address, m_port);
    // True from the start of the attempt, not from its success, so a second connect is ignored and
    // a host change counts as a change while connected.
    m_connected = true;
    m_pingTimer.start(m_maxPing);
}

void TPacketTCPClient::DoConnect()
{
    m_connected = true;
    fire(OnConnected);
}

void TPacketTCPClient::DoDisconnect()
{
    SetConnected(false);
    if (!m_destroying)
        fire(OnDisconnected);
    // Uses the same host and port. If a handler has already reconnected, SetConnected(true)
    // returns at once. It throws on an empty Room or UserName, and that must not escape into the
    // event loop.
    if (AutoTryReconnect) {
        try {
            SetConnected(true);
        } catch (const PacketSocketException &) {
            // Nothing to reconnect with: the close stands.
        }
    }
}

void TPacketTCPClient::SocketError(int socket, int code)
{
    // Closes before reporting, so the handler, or whoever catches the exception, finds the client
    // disconnected. A would-block code leaves the connection up.
    if (code != kWouldBlock)
        SetConnected(false);
    TPacketTCPServerClient::SocketError(socket, code);
}

void TPacketTCPClient::changeEndpoint(const std::function<void()> &store, const char *refusal)
{
    if (!m_connected) {
        store();
        return;
    }
    // Thrown before `store` runs, so the old value and the connection both stay.
    if (!AllowChangeHostAndPortOnConnection)
        throw PacketSocketException(refusal);
    // The order matters: the new value is stored between close and reconnect, because
    // SetConnected(true) reads m_host and m_port as it opens.
    SetConnected(false);
    store();
    SetConnected(true);
    m_stream.reset();
}

void TPacketTCPClient::SetHost(const QString &host)
{
    // Setting the same host again is no change: it neither throws nor reconnects.
    if (host != m_host)
        changeEndpoint([&] { m_host = host; }, "Can not change the Host while connected");
}

void TPacketTCPClient::SetPort(quint16 port)
{
    if (port != m_port)
        changeEndpoint([&] { m_port = port; }, "Can not change the Port while connected");
}

// A running timer takes the new period at once; a stopped one gets it when the next connect starts
// it.
void TPacketTCPClient::SetMaxPing(int ms)
{
    m_maxPing = ms;
    m_pingTimer.setInterval(ms);
}

void TPacketTCPClient::Ping()
{
    if (!m_connected)
        return;
    SendPacket(packet::Ping);
    // The first tick only marks a ping as waiting. If no Pong arrives by the second tick,
    // m_missedPings becomes 1 and OnTimeOut fires, then again on each further tick. The connection
    // is not closed here; that is left to the handler.
    if (!m_pingOutstanding) {
        m_pingOutstanding = true;
        return;
    }
    ++m_missedPings;
    fire(OnTimeOut);
}

void TPacketTCPClient::protocolError()
{
    // The handle is read before SocketError() closes the socket, so the handler still gets its
    // number.
    SocketError(socketHandle(), kProtocolError);
}

void TPacketTCPClient::disconnectThen(const IOEvent &event)
{
    // OnDisconnected fires first, then the specific event. As the close is ours, DoDisconnect()
    // does not run and AutoTryReconnect brings no new connection after a kick or a refusal.
    SetConnected(false);
    fire(event);
}

void TPacketTCPClient::streamOffer(const QByteArray &data)
{
    if (data.size() < 4) {
        protocolError();
        return;
    }
    const qint32 size = readInt32(data.constData());
    const QString info = packetText(data.mid(4));
    // Denied unless a handler says otherwise; an offer that mayOffer() rejects is denied without
    // asking the handler.
    bool accept = false;
    if (IncomingStream::mayOffer(size, m_stream.isOpen()) && OnNewStreamComing)
        OnNewStreamComing(size, info, accept);
    if (!accept) {
        SendPacket(packet::DenyStream);
        return;
    }
    // Opened before the acceptance goes out, so the first block finds a stream ready for it.
    m_stream.start(size, info);
    SendPacket(packet::AcceptStream);
    if (size == 0) {
        // Nothing will follow: the empty stream is complete as it is accepted.
        if (OnStreamReceived)
            OnStreamReceived(0, info);
        SendPacket(packet::ReceivedStream);
    }
}

void TPacketTCPClient::streamBlock(const QByteArray &data)
{
    // A block without an accepted stream, or one larger than the room left, is not cut to fit: it
    // ends the connection.
    if (!m_stream.isOpen() || data.size() > m_stream.room()) {
        protocolError();
        return;
    }
    // Counted before the handler sees the data, so the stream's state already includes this block.
    const bool complete = m_stream.addBlock(data.size());
    if (OnPacketCome)
        OnPacketCome(data, data.size());
    if (!complete)
        return;
    if (OnStreamReceived)
        OnStreamReceived(m_stream.received(), m_stream.info());
    // Sent after the handlers have run. If one of them disconnected, no socket is open and the
    // packet is dropped.
    SendPacket(packet::ReceivedStream);
}

void TPacketTCPClient::packetFromClient(const QByteArray &data)
{
    // Data bytes, name bytes, then the name's length in the last four bytes.
    if (data.size() < 4) {
        protocolError();
        return;
    }
    // Read from the end: at one byte per character, 12 bytes ending in the number 3 hold 12 - 4 -
    // 3 = 5 data bytes, then 3 name bytes. The 64-bit type keeps a huge length from overflowing in
    // the product below.
    const qint64 nameLength = readInt32(data.constData() + data.size() - 4);
    const qint64 nameBytes = nameLength * kBytesPerPacketChar;
    const qint64 dataBytes = data.size() - 4 - nameBytes;
    // A negative length, or a name longer than the payload, would put the cuts below outside the
    // data.
    if (nameLength < 0 || dataBytes < 0) {
        protocolError();
        return;
    }
    if (OnPacketFromClient)
        OnPacketFromClient(packetText(data.mid(dataBytes, nameBytes)), data.left(dataBytes));
}

void TPacketTCPClient::DispatchPacket(const QByteArray &data, qint32 id)
{
    // Called by readPending() with one whole frame at a time. Events without a handler are
    // skipped, and the packet is still consumed.
    switch (id) {
    case packet::NeedMoreData: fire(OnServerNeedMoreData); break;
    case packet::NewStream: streamOffer(data); break;
    case packet::DenyStream: fire(OnServerDenyStream); break;
    case packet::AcceptStream: fire(OnServerAcceptStream); break;
    case packet::StopReceivingStream: fire(OnServerStopReceivingStream); break;
    case packet::StopSendingStream: fire(OnServerStopSendingStream); break;
    case packet::Message:
        if (OnMessageCome)
            OnMessageCome(packetText(data));
        break;
    case packet::Ping: SendPacket(packet::Pong); break;
    case packet::Pong:
        // Any Pong settles all pings sent so far, so the count of missed ones starts again from
        // zero.
        m_pingOutstanding = false;
        m_missedPings = 0;
        fire(OnServerPong);
        break;
    case packet::LoginRequest:
        // The login is started by the server: the client stays silent after connecting and answers
        // here with the user name first, then the room.
        SendPacket(packet::LoginReply, writerString(UserName) + writerString(Room));
        break;
    case packet::DisconnectAll: disconnectThen(OnServerDisconnectAll); break;
    case packet::DisconnectYou: disconnectThen(OnServerDisconnectYou); break;
    case packet::KickYouOut: disconnectThen(OnServerKickYouOut); break;
    case packet::NameInUse: disconnectThen(OnServerNameInUse); break;
    case packet::NotLetIn: disconnectThen(OnServerNotLetIn); break;
    case packet::Accept: fire(OnServerAccept); break;
    case packet::StreamBlock: streamBlock(data); break;
    case packet::ReceivedStream: fire(OnServerReceivedStream); break;
    case packet::NameList:
        if (OnNameListReceived) {
            // The pair comes first in the pattern so that CR LF counts as one break. "A\r\nB\r\n"
            // splits into "A", "B" and an empty text, and the last is dropped below; an empty
            // payload gives an empty list.
            QStringList names = packetText(data).split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
            if (!names.isEmpty() && names.back().isEmpty())
                names.pop_back(); // a final line break ends the last name, it starts none
            OnNameListReceived(names);
        }
        break;
    case packet::ClientJoin:
        if (OnAClientJoin)
            OnAClientJoin(packetText(data));
        break;
    case packet::ClientLeave:
        if (OnAClientLeave)
            OnAClientLeave(packetText(data));
        break;
    case packet::FromClient: packetFromClient(data); break;
    default:
        // An unknown id is no protocol error: the connection stays up, and without a handler the
        // packet is dropped.
        if (OnUnknownPacketID)
            OnUnknownPacketID(data, id);
        break;
    }
}

} // namespace backup::remote
