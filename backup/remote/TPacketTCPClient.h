// The packet client the remote copy talks to the backup service with: the
// connection, the login, the ping, the packet ids, the streams and the events.
#pragma once

#include "backup/remote/TPacketTCPServerClient.h"

#include <QStringList>
#include <QTimer>

#include <functional>

class QIODevice;

namespace backup::remote {

class TPacketTCPClient : public TPacketTCPServerClient
{
    Q_OBJECT
public:
    explicit TPacketTCPClient(QObject *parent = nullptr);
    ~TPacketTCPClient() override;

    QString Room;
    QString UserName;
    bool AutoTryReconnect = false;

    int MaxPing() const { return m_maxPing; }
    void setMaxPing(int ms) { SetMaxPing(ms); }

    // Events; one without a handler is skipped, while the automatic replies
    // (5 or 4, 10, 11, 20) go out regardless.
    using IOEvent = std::function<void()>;
    IOEvent OnConnected, OnDisconnected, OnServerAccept, OnServerAcceptStream, OnServerDenyStream,
        OnServerDisconnectAll, OnServerDisconnectYou, OnServerKickYouOut, OnServerNameInUse,
        OnServerNeedMoreData, OnServerNotLetIn, OnServerPong, OnServerReceivedStream,
        OnServerStopReceivingStream, OnServerStopSendingStream, OnTimeOut;
    // (StreamSize, DataInfo, var Accept); without a handler every offer is refused.
    std::function<void(qint64 streamSize, const QString &dataInfo, bool &accept)> OnNewStreamComing;
    std::function<void(const QByteArray &data, qint64 dataSize)> OnPacketCome;
    std::function<void(qint64 dataSize, const QString &dataInfo)> OnStreamReceived;
    std::function<void(const QString &theMessage)> OnMessageCome;
    std::function<void(const QStringList &list)> OnNameListReceived;
    std::function<void(const QString &name)> OnAClientJoin, OnAClientLeave;
    std::function<void(const QString &name, const QByteArray &data)> OnPacketFromClient;
    std::function<void(const QByteArray &data, qint32 id)> OnUnknownPacketID;

    void SendPacket(qint32 id, const QByteArray &data = {});
    void RequestMoreData();
    void SendStream(qint32 size, const QString &description);
    // Packet 19 with the next min(maxBlock, bytes left) bytes of the source;
    // throws PacketSocketException when nothing is left.
    void SendNextBlock(QIODevice &source, qint64 maxBlock);

protected:
    void DoDisconnect() override;
    void DoConnect() override;
    void DispatchPacket(const QByteArray &data, qint32 id) override;
    void SetHost(const QString &host) override;
    void SetPort(quint16 port) override;
    void SocketError(int socket, int code) override;
    void SetConnected(bool connected) override;
    void SetMaxPing(int ms) override;
    void Ping() override;

private:
    void protocolError();
    void streamOffer(const QByteArray &data);
    void streamBlock(const QByteArray &data);
    void packetFromClient(const QByteArray &data);
    void disconnectThen(const IOEvent &event);
    // Host or port: stored while disconnected; while connected a reconnect, when allowed.
    void changeEndpoint(const std::function<void()> &store, const char *refusal);

    int m_maxPing = 1000;
    QTimer m_pingTimer;
};

} // namespace backup::remote
