// Socket, frames and errors of the packet client.
#include "backup/remote/TCustomPacketSocket.h"

#include "backup/remote/PacketProtocol.h"
#include "backup/remote/SocketErrors.h"

#include <QTcpSocket>

#ifdef Q_OS_WIN
#include <winsock2.h>
#else
#include <sys/socket.h>
#endif

namespace backup::remote {

namespace {

// Qt reads no further ahead than this, so a peer cannot make us hold more
// than one block and one frame at a time.
constexpr qint64 kSocketReadAhead = 2 * (kMaxBlockBytes + kFrameHeaderBytes);

} // namespace

// The reader asks for its limit through this lambda, so an override of payloadLimit() in a derived
// class takes effect for the frames it reads.
TCustomPacketSocket::TCustomPacketSocket(QObject *parent)
    : QObject(parent), m_reader([this](qint32 id) { return payloadLimit(id); })
{
}

TCustomPacketSocket::~TCustomPacketSocket()
{
    m_destroying = true;
    // The derived object is already gone here; closeSocket() cuts the signals before it aborts, so
    // no virtual call can come back from the socket.
    closeSocket();
}

qint64 TCustomPacketSocket::payloadLimit(qint32) const
{
    return kMaxPacketPayload;
}

int TCustomPacketSocket::socketHandle() const
{
    return m_socket ? static_cast<int>(m_socket->socketDescriptor()) : -1;
}

void TCustomPacketSocket::FlushSendQueue()
{
    if (m_socket)
        m_socket->flush();
}

void TCustomPacketSocket::QueuePacket(qint32 id, const QByteArray &payload)
{
    if (!m_socket)
        return;
    m_socket->write(encodeFrame(id, payload));
    FlushSendQueue();
}

void TCustomPacketSocket::SetHost(const QString &host)
{
    m_host = host;
}

void TCustomPacketSocket::SetPort(quint16 port)
{
    m_port = port;
}

void TCustomPacketSocket::raiseOrReport(int socket, int code)
{
    const QString text = socketErrorText(code);
    // A handler takes precedence: with one set nothing is thrown, even inside a call of ours.
    if (OnError)
        OnError(socket, code, text);
    else if (m_callDepth > 0)
        throw PacketSocketException(text.toStdString());
}

void TCustomPacketSocket::SocketError(int socket, int code)
{
    raiseOrReport(socket, code);
}

void TCustomPacketSocket::openSocket(const QHostAddress &address, quint16 port)
{
    closeSocket();
    ++m_generation;
    m_peakBuffered = 0;
    // Half a frame left from the previous connection must not be joined to the first bytes of this
    // one.
    m_reader.reset();
    m_socket = new QTcpSocket(this);
    m_socket->setReadBufferSize(kSocketReadAhead);
    // Connected before connectToHost() starts, so no signal of the attempt is missed.
    connect(m_socket, &QTcpSocket::readyRead, this, &TCustomPacketSocket::readPending);
    connect(m_socket, &QTcpSocket::connected, this, [this] { DoConnect(); });
    connect(m_socket, &QTcpSocket::disconnected, this, &TCustomPacketSocket::peerClosed);
    connect(m_socket, &QTcpSocket::errorOccurred, this, &TCustomPacketSocket::socketFailed);
    m_socket->connectToHost(address, port);
}

void TCustomPacketSocket::closeSocket()
{
    if (!m_socket)
        return;
    QTcpSocket *socket = m_socket;
    // Cleared before the abort, so a nested call finds no socket and returns at once.
    m_socket = nullptr;
    ++m_generation;
    m_reader.reset();
    m_closePending = false;
    // Without this the abort below would come back through peerClosed() and look like a close by
    // the peer.
    socket->disconnect(this);
    const qintptr fd = socket->socketDescriptor();
    if (fd != -1) {
        // The close resets the connection at once instead of lingering.
        linger option{1, 0};
        ::setsockopt(static_cast<int>(fd), SOL_SOCKET, SO_LINGER, reinterpret_cast<const char *>(&option),
                     sizeof option);
    }
    socket->abort();
    // Deleted later because this can run inside one of the socket's own signals, as when a packet
    // handler disconnects.
    socket->deleteLater();
}

void TCustomPacketSocket::notePeak()
{
    if (!m_socket)
        return;
    m_peakBuffered = std::max(m_peakBuffered, m_socket->bytesAvailable() + m_reader.buffered());
}

void TCustomPacketSocket::readPending()
{
    if (m_dispatching || !m_socket)
        return; // the loop below is running further up and reads these bytes too
    m_dispatching = true;
    // A handler may close and reopen the connection during dispatch. m_socket is then set again,
    // and only the changed count tells this loop that its connection is gone.
    const quint64 generation = m_generation;
    while (m_socket && m_generation == generation) {
        notePeak();
        // Stops only when nothing more came in and the frame is still unfinished; a frame cut in
        // pieces goes on as long as bytes arrive.
        if (m_reader.readFrom(*m_socket) <= 0 && m_reader.status() == FrameReader::Status::Partial)
            break;
        if (m_reader.status() == FrameReader::Status::Invalid) {
            // Cleared first, because the error handler may open a new connection, whose bytes
            // would not be read while the flag stands.
            m_dispatching = false;
            SocketError(socketHandle(), kProtocolError);
            return;
        }
        if (m_reader.status() == FrameReader::Status::Complete) {
            // Both are taken out before the dispatch, since a handler that closes the connection
            // resets the reader.
            const qint32 id = m_reader.id();
            const QByteArray payload = m_reader.takePayload();
            DispatchPacket(payload, id);
        }
    }
    m_dispatching = false;
    // A close held back by peerClosed() is served now, but only for the connection this loop
    // started with.
    if (m_closePending && m_socket && m_generation == generation) {
        m_closePending = false;
        DoDisconnect();
    }
}

void TCustomPacketSocket::peerClosed()
{
    if (m_dispatching) {
        m_closePending = true; // handled once the running dispatch loop has read everything
        return;
    }
    // Whatever the peer sent before closing is still readable: dispatch it first.
    const quint64 generation = m_generation;
    readPending();
    // A packet dispatched just above may have closed or replaced the connection; its end was then
    // handled already.
    if (m_socket && m_generation == generation)
        DoDisconnect();
}

void TCustomPacketSocket::socketFailed(QAbstractSocket::SocketError error)
{
    const int code = socketErrorCode(error);
    if (code == 0)
        return; // the peer's close: `disconnected` follows
    SocketError(socketHandle(), code);
}

} // namespace backup::remote
