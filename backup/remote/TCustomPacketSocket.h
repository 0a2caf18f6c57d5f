// The base of the packet client: one TCP socket, the frames read from it and
// written to it, and the error road.
#pragma once

#include "backup/remote/FrameReader.h"

#include <QHostAddress>
#include <QObject>
#include <QString>

#include <functional>
#include <stdexcept>

class QTcpSocket;

namespace backup::remote {

// The client's own exceptions, carrying its English texts.
class PacketSocketException : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

class TCustomPacketSocket : public QObject
{
    Q_OBJECT
public:
    explicit TCustomPacketSocket(QObject *parent = nullptr);
    ~TCustomPacketSocket() override;

    bool AllowChangeHostAndPortOnConnection = false;

    // (Socket, ErrorCode, ErrorMsg); without a handler an error raised by a
    // call of ours throws PacketSocketException, one met in the event loop is dropped.
    std::function<void(int socket, int errorCode, const QString &errorMsg)> OnError;

    const QString &Host() const { return m_host; }
    quint16 Port() const { return m_port; }
    void setHost(const QString &host) { SetHost(host); }
    void setPort(quint16 port) { SetPort(port); }

    // The most bytes held at once for frames not yet dispatched (the socket's
    // buffer and the frame being cut), since the last connect.
    qint64 peakReceiveBuffer() const { return m_peakBuffered; }

protected:
    virtual void FlushSendQueue();
    virtual void DoDisconnect() {}
    virtual void DoConnect() {}
    virtual void DispatchPacket(const QByteArray &data, qint32 id) = 0;
    virtual void SetHost(const QString &host);
    virtual void SetPort(quint16 port);
    virtual void SocketError(int socket, int code);
    virtual void SetConnected(bool connected) = 0;
    virtual void SetMaxPing(int) {}
    virtual void Ping() {}
    // The largest payload a frame of this id may carry now (see FrameReader).
    virtual qint64 payloadLimit(qint32 id) const;

    // Writes one frame; the socket's write buffer is the send queue. Dropped
    // when no socket is open.
    void QueuePacket(qint32 id, const QByteArray &payload);

    void openSocket(const QHostAddress &address, quint16 port);
    // Closes with a reset (SO_LINGER 0), dropping anything unsent or unread.
    void closeSocket();
    bool socketOpen() const { return m_socket != nullptr; }
    int socketHandle() const;
    void raiseOrReport(int socket, int code);

    QString m_host;
    quint16 m_port = 0;
    bool m_destroying = false;
    // Set while a call of ours (not the event loop) runs, so an error may be thrown.
    int m_callDepth = 0;

private:
    void readPending();
    void peerClosed();
    void socketFailed(QAbstractSocket::SocketError error);
    void notePeak();

    QTcpSocket *m_socket = nullptr;
    FrameReader m_reader;
    // Frames are dispatched by one loop at a time: bytes that arrive while a
    // handler pumps events wait in the socket until that loop reads them.
    bool m_dispatching = false;
    bool m_closePending = false;
    // Counts opens and closes, so the dispatch loop notices a handler that
    // closed (or reopened) the connection under it.
    quint64 m_generation = 0;
    qint64 m_peakBuffered = 0;
};

} // namespace backup::remote
