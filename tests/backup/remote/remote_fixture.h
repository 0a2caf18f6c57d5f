// Shared pieces of the remote-copy tests: the event loop, deadlines, and a
// raw peer that speaks frames through its own small reader.
#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <utility>

namespace remotetest {

// The application object every test needs for sockets and timers.
void ensureApplication();

// Runs the event loop until the condition holds or the deadline passes.
bool waitUntil(const std::function<bool()> &condition, int deadlineMs);
// Runs the event loop for a while.
void pump(int ms);

// A frame as the service writes it: int32 LE total length, int32 LE id, payload.
QByteArray frame(qint32 id, const QByteArray &payload = {});
QByteArray le32(qint32 value);

// One connection on 127.0.0.1, frames read with a reader of its own.
class RawPeer : public QObject
{
public:
    RawPeer();
    quint16 port() const { return m_server.serverPort(); }
    bool waitConnected(int deadlineMs = 5000);
    void send(const QByteArray &bytes);
    void close();
    // Frames received, in order.
    QList<std::pair<qint32, QByteArray>> frames;
    QList<qint32> ids() const;
    QTcpSocket *socket() const { return m_socket; }
    bool closedByClient = false;
    int connections = 0;

private:
    void readFrames();
    QTcpServer m_server;
    QTcpSocket *m_socket = nullptr;
    QByteArray m_inbox;
};

} // namespace remotetest
