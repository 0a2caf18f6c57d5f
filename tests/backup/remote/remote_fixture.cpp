// Event-loop helpers and the raw frame peer of the remote-copy tests.
#include "remote_fixture.h"

#include "FakeBackupService.h"

#include <QCoreApplication>
#include <QTest>

#include <cstring>

namespace remotetest {

void ensureApplication()
{
    // An application made elsewhere is kept, because Qt allows only one at a time.
    if (QCoreApplication::instance())
        return;
    // Qt keeps references to `argc` and `argv` for the life of the application, so they are static
    // like the object itself.
    static int argc = 1;
    static char name[] = "remote_test";
    static char *argv[] = {name, nullptr};
    static QCoreApplication app(argc, argv);
}

bool waitUntil(const std::function<bool()> &condition, int deadlineMs)
{
    // Returns false if the deadline passes with the condition still unmet.
    return QTest::qWaitFor(condition, deadlineMs);
}

void pump(int ms)
{
    QTest::qWait(ms);
}

QByteArray le32(qint32 value)
{
    return fakeservice::int32le(value);
}

QByteArray frame(qint32 id, const QByteArray &payload)
{
    return fakeservice::packetFrame(id, payload);
}

RawPeer::RawPeer()
{
    ensureApplication();
    m_server.setMaxPendingConnections(1);
    // Port 0 lets the system pick a free port, which `port()` then reports.
    m_server.listen(QHostAddress::LocalHost, 0);
    connect(&m_server, &QTcpServer::newConnection, this, [this] {
        while (QTcpSocket *next = m_server.nextPendingConnection()) {
            ++connections;
            // The first connection is the one served. A later one is counted and then aborted, so
            // a test can notice it through `connections`.
            if (m_socket) {
                next->abort();
                next->deleteLater();
                continue;
            }
            m_socket = next;
            m_socket->setParent(this);
            connect(m_socket, &QTcpSocket::readyRead, this, &RawPeer::readFrames);
            connect(m_socket, &QTcpSocket::disconnected, this, [this] { closedByClient = true; });
        }
    });
}

bool RawPeer::waitConnected(int deadlineMs)
{
    return waitUntil([this] { return m_socket != nullptr; }, deadlineMs);
}

void RawPeer::send(const QByteArray &bytes)
{
    // Needs an accepted connection, so `waitConnected` has to succeed first.
    m_socket->write(bytes);
    m_socket->flush();
}

void RawPeer::close()
{
    // Does nothing before a client has connected.
    if (m_socket)
        m_socket->disconnectFromHost();
}

QList<qint32> RawPeer::ids() const
{
    QList<qint32> out;
    for (const auto &f : frames)
        out.append(f.first);
    return out;
}

void RawPeer::readFrames()
{
    // One read may bring part of a frame or several, so the unfinished rest waits in the inbox for
    // the next signal.
    m_inbox += m_socket->readAll();
    while (m_inbox.size() >= 8) {
        qint32 length = 0;
        qint32 id = 0;
        std::memcpy(&length, m_inbox.constData(), 4); // the test machines are little-endian
        std::memcpy(&id, m_inbox.constData() + 4, 4);
        // The length includes the 8 header bytes: a payload of 3 bytes travels as length 11, and
        // `mid(8, 3)` takes it out.
        if (length < 8 || m_inbox.size() < length)
            return;
        frames.append({id, m_inbox.mid(8, length - 8)});
        m_inbox.remove(0, length);
    }
}

} // namespace remotetest
