// The packet client against a raw peer on 127.0.0.1: framing whatever the
// reads, pings, streams, the login strings, the error table and the checks a
// hostile peer meets.
#include "backup/remote/LoginFields.h"
#include "backup/remote/PacketProtocol.h"
#include "backup/remote/SocketErrors.h"
#include "backup/remote/TPacketTCPClient.h"

#include "remote_fixture.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QTcpServer>

#include <memory>

using namespace backup::remote;
using remotetest::frame;
using remotetest::le32;
using remotetest::RawPeer;
using remotetest::waitUntil;

namespace {

// An upper limit for waits on a condition, not a fixed delay: a passing test moves on as soon as
// its condition holds. The two tests that push the most traffic pass 20000 instead.
constexpr int kDeadline = 5000;

// A client of its own for one case of a table, pointed at that case's peer.
void aimAt(TPacketTCPClient &cli, const RawPeer &peer)
{
    // Both fields need some text, because setConnected(true) throws while the room is empty. The
    // value itself does not matter to the table cases.
    cli.Room = cli.UserName = QStringLiteral("x");
    cli.setMaxPing(60000); // tests that want pings ask for them
    cli.setHost(QStringLiteral("127.0.0.1"));
    cli.setPort(peer.port());
}

// One OnError call as the fixture records it. The handler's first argument is dropped, since no
// test looks at it.
struct ErrorSeen
{
    int code = 0;
    QString text;
};

// Gives each test a fresh peer and client, with handlers that only record what happened. Tests may
// replace a handler before connecting. The table tests leave this client unconnected and build a
// pair per case, so that a connection broken by one case cannot affect the next.
class PacketClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        remotetest::ensureApplication();
        client.Room = QStringLiteral("camera");
        client.UserName = QStringLiteral("037a@b.ro");
        client.setHost(QStringLiteral("127.0.0.1"));
        client.setPort(peer.port());
        client.setMaxPing(60000); // tests that want pings ask for them
        client.OnError = [this](int, int code, const QString &text) { errors.push_back({code, text}); };
        client.OnMessageCome = [this](const QString &text) { messages.append(text); };
        client.OnDisconnected = [this] { ++disconnects; };
    }

    void connectClient()
    {
        // Connected() has to be true as soon as setConnected(true) returns, while the peer's side
        // of the connection is waited for. A failed ASSERT here leaves only this helper, not the
        // test that called it.
        client.setConnected(true);
        ASSERT_TRUE(client.Connected());
        ASSERT_TRUE(peer.waitConnected(kDeadline));
    }

    // The client broke the connection over a protocol error.
    void expectProtocolError()
    {
        EXPECT_TRUE(waitUntil([this] { return !errors.empty(); }, kDeadline));
        ASSERT_FALSE(errors.empty());
        EXPECT_EQ(errors.front().code, kProtocolError);
        EXPECT_EQ(errors.front().text, QStringLiteral("Unkown error was encountered!"));
        EXPECT_FALSE(client.Connected());
        EXPECT_TRUE(waitUntil([this] { return peer.closedByClient; }, kDeadline));
    }

    RawPeer peer;
    TPacketTCPClient client;
    std::vector<ErrorSeen> errors;
    QStringList messages;
    int disconnects = 0;
};

TEST_F(PacketClientTest, FramesAreDispatchedOnceAndInOrderHoweverTheyArrive)
{
    const QByteArray two = frame(8, "unu") + frame(8, "doi");
    const QByteArray three = frame(8, "trei-trei-trei");
    struct Case
    {
        const char *name;
        QList<QByteArray> writes;
    };
    QList<QByteArray> byteByByte;
    for (char c : two + three)
        byteByByte.append(QByteArray(1, c));
    // The cuts fall at awkward places: after 3 bytes the four-byte length is still incomplete, and
    // the next 7 bytes finish it, carry the whole id and bring the first two letters of the text.
    // The client has to keep such fragments until the rest arrives.
    const Case cases[] = {
        {"two frames in one write, one over three", {two, three.left(3), three.mid(3, 7), three.mid(10)}},
        {"byte by byte", byteByByte},
        {"all in one write", {two + three}},
    };
    connectClient();
    // The cases share one connection, so bytes left over or lost in one case would also upset the
    // framing of the next.
    for (const Case &c : cases) {
        messages.clear();
        for (const QByteArray &w : c.writes) {
            peer.send(w);
            // Lets the client read this piece before the next is written; without the pause the
            // writes could merge and the partial reads would not be exercised.
            remotetest::pump(1);
        }
        // Waiting for at least three messages, then pumping a little longer, gives a frame
        // dispatched twice the time to show up. The comparison after it is exact.
        EXPECT_TRUE(waitUntil([this] { return messages.size() >= 3; }, kDeadline)) << c.name;
        remotetest::pump(20);
        EXPECT_EQ(messages, QStringList({"unu", "doi", "trei-trei-trei"})) << c.name;
    }
    EXPECT_TRUE(errors.empty());
}

TEST_F(PacketClientTest, AMissedPingFiresTimeOutAndAPongResetsIt)
{
    int timeOuts = 0;
    client.OnTimeOut = [&] { ++timeOuts; };
    client.setMaxPing(40);
    connectClient();
    // The first tick sends a ping, and the second finds it unanswered, fires OnTimeOut and pings
    // again. One timeout therefore goes with two frames of id 9 at the peer, which sends no pong
    // by itself.
    ASSERT_TRUE(waitUntil([&] { return timeOuts >= 1 && peer.frames.size() >= 2; }, kDeadline));
    // Slows the ticks down before the counters are read. At 40 another ping could go out between
    // the checks, or straight after the pong, and make pingOutstanding() true again.
    client.setMaxPing(60000);
    // Under load more ticks may have passed: each one after the first is a missed ping.
    EXPECT_EQ(client.missedPings(), timeOuts);
    EXPECT_TRUE(client.pingOutstanding());
    EXPECT_EQ(peer.ids().mid(0, 2), QList<qint32>({9, 9}));
    // Id 10 is the pong. It has to clear both the outstanding flag and the count of missed pings,
    // however many had built up.
    peer.send(frame(10));
    ASSERT_TRUE(waitUntil([&] { return !client.pingOutstanding(); }, kDeadline));
    EXPECT_EQ(client.missedPings(), 0);
}

TEST_F(PacketClientTest, PingsAndLoginRequestsAreAnsweredWithoutHandlers)
{
    client.UserName = loginUserName(QStringLiteral("ana@apa.ro"));
    client.Room = loginRoom(QStringLiteral("PAROLA"));
    connectClient();
    // Both requests go out in one write, and the replies must keep their order: 9 is answered by
    // an empty 10, then 12 by an 11 holding the user name followed by the room.
    peer.send(frame(9) + frame(12));
    ASSERT_TRUE(waitUntil([&] { return peer.frames.size() >= 2; }, kDeadline));
    EXPECT_EQ(peer.frames[0], std::make_pair(qint32(10), QByteArray()));
    EXPECT_EQ(peer.frames[1].first, 11);
    EXPECT_EQ(peer.frames[1].second, writerString(client.UserName) + writerString(client.Room));
}

TEST_F(PacketClientTest, ALargeSendArrivesWholeAndInOrder)
{
    connectClient();
    // Several MB at once: the socket cannot take them in one go, so most wait
    // in the send queue while the peer is not reading.
    QByteArray big(6 * 1024 * 1024, '\0');
    // With i * 7 alone the bytes would repeat every 256, and the two 3 MiB halves would be equal,
    // so swapping them would go unnoticed. The i / 251 term makes the halves differ at each
    // position.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7 + i / 251) & 0xFF);
    client.SendPacket(19, big.left(3 * 1024 * 1024));
    client.SendPacket(19, big.mid(3 * 1024 * 1024));
    // A small packet behind the two large ones shows that it waits its turn: it must arrive third
    // and not overtake the queued data.
    client.SendPacket(20);
    ASSERT_TRUE(waitUntil([&] { return peer.frames.size() == 3; }, 20000));
    EXPECT_EQ(peer.frames[0].second + peer.frames[1].second, big);
    EXPECT_EQ(peer.frames[2].first, 20);
}

TEST_F(PacketClientTest, ConnectingNeedsARoomAndAUserName)
{
    // Only the room is cleared and the user name from SetUp stays, so one missing field is enough
    // to refuse the connection.
    client.Room.clear();
    try {
        client.setConnected(true);
        ADD_FAILURE() << "no exception";
    } catch (const PacketSocketException &e) {
        EXPECT_STREQ(e.what(), "Room and username must be specified before connecting!");
    }
    EXPECT_FALSE(client.Connected());
    // Gives a connection attempt time to reach the peer, so that the count of 0 means none was
    // started before the exception.
    remotetest::pump(50);
    EXPECT_EQ(peer.connections, 0);
}

TEST_F(PacketClientTest, ConnectFailuresTakeTheErrorRoad)
{
    // Nobody listens on a port just released; an empty host resolves to nothing.
    QTcpServer closed;
    // Port 0 asks the system for a free port. It is read before close(), since a closed server no
    // longer reports it.
    closed.listen(QHostAddress::LocalHost, 0);
    const quint16 deadPort = closed.serverPort();
    closed.close();
    client.setPort(deadPort);
    client.setConnected(true);
    // A refusal is reported through the event loop, so it is waited for. The empty host further
    // down is reported before setConnected() returns, which is why its error is checked without
    // waiting.
    ASSERT_TRUE(waitUntil([&] { return !errors.empty(); }, kDeadline));
    EXPECT_EQ(errors[0].code, 10061);
    EXPECT_EQ(errors[0].text, QStringLiteral("Connection refused"));
    EXPECT_FALSE(client.Connected());

    errors.clear();
    client.setHost(QString());
    client.setConnected(true);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].code, 10014);
    EXPECT_FALSE(client.Connected());

    // Without a handler the caller gets the text as an exception.
    client.OnError = nullptr;
    EXPECT_THROW(client.setConnected(true), PacketSocketException);
}

TEST_F(PacketClientTest, StreamOffersAreAnsweredByTheRules)
{
    // The replies are packet ids: 4 refuses an offer, 5 accepts it and 20 confirms a complete
    // stream. An empty stream gets 5 and 20 together because there are no blocks to wait for.
    struct Case
    {
        const char *name;
        bool handler;
        qint32 size;
        bool openFirst;
        QList<qint32> replies;
    };
    const Case cases[] = {
        {"no handler refuses", false, 10, false, {4}},
        {"accepted", true, 10, false, {5}},
        {"negative size", true, -1, false, {4}},
        {"empty stream is complete at once", true, 0, false, {5, 20}},
        {"second offer while one is open", true, 10, true, {4}},
    };
    for (const Case &c : cases) {
        RawPeer own;
        TPacketTCPClient cli;
        aimAt(cli, own);
        QList<std::pair<qint64, QString>> offers;
        QList<qint64> completed;
        if (c.handler)
            cli.OnNewStreamComing = [&](qint64 size, const QString &info, bool &accept) {
                offers.append({size, info});
                accept = true;
            };
        cli.OnStreamReceived = [&](qint64 size, const QString &) { completed.append(size); };
        cli.setConnected(true);
        ASSERT_TRUE(own.waitConnected(kDeadline));
        int expectedFrames = c.replies.size();
        if (c.openFirst) {
            // An offer is a four-byte size followed by the info text. This one announces 50 bytes
            // and sends none, so the stream stays open when the second offer comes. Its own
            // acceptance adds a frame: two are expected, and the first is removed before
            // comparing.
            own.send(frame(2, le32(50) + "\"primul\""));
            ++expectedFrames;
        }
        own.send(frame(2, le32(c.size) + "\"trimit\""));
        ASSERT_TRUE(waitUntil([&] { return own.frames.size() >= expectedFrames; }, kDeadline)) << c.name;
        // Time for a surplus reply to arrive, such as a 20 for a stream that is not finished.
        remotetest::pump(20);
        QList<qint32> replies = own.ids();
        if (c.openFirst)
            replies.removeFirst();
        EXPECT_EQ(replies, c.replies) << c.name;
        if (c.handler && !c.openFirst && c.size >= 0)
            EXPECT_EQ(offers.back(), std::make_pair(qint64(c.size), QStringLiteral("\"trimit\""))) << c.name;
        EXPECT_EQ(completed.size(), c.size == 0 ? 1 : 0) << c.name;
        // A refused offer, even one with a negative size, leaves the connection up, unlike the
        // broken frames tested further down.
        EXPECT_TRUE(cli.Connected()) << c.name;
    }
}

TEST_F(PacketClientTest, AStreamIsReceivedInBlocksAndConfirmed)
{
    QByteArray got;
    QList<qint64> completed;
    client.OnNewStreamComing = [](qint64, const QString &, bool &accept) { accept = true; };
    client.OnPacketCome = [&](const QByteArray &data, qint64 size) {
        EXPECT_EQ(data.size(), size);
        got += data;
    };
    client.OnStreamReceived = [&](qint64 size, const QString &info) {
        completed.append(size);
        EXPECT_EQ(info, QStringLiteral("raspuns"));
    };
    connectClient();
    // The last block and the close in one write: the block still counts.
    peer.send(frame(2, le32(9) + "raspuns") + frame(19, "abcd") + frame(19, "efghi"));
    peer.close();
    // The disconnect is awaited rather than the completion, so the checks cover what was delivered
    // before the close. The blocks of 4 and 5 bytes add up to the 9 offered, which completes the
    // stream exactly once.
    ASSERT_TRUE(waitUntil([&] { return disconnects > 0; }, kDeadline));
    EXPECT_EQ(got, QByteArray("abcdefghi"));
    EXPECT_EQ(completed, QList<qint64>{9});
    EXPECT_TRUE(errors.empty());
}

TEST_F(PacketClientTest, Packet24SplitsDataAndName)
{
    QString name;
    QByteArray data;
    client.OnPacketFromClient = [&](const QString &n, const QByteArray &d) {
        name = n;
        data = d;
    };
    connectClient();
    // The payload is read from its end: the last four bytes give the name length, the name stands
    // before them and the data is what remains. Here 9 bytes less 4 less 2 leave the 3 bytes of
    // "xyz".
    peer.send(frame(24, QByteArray("xyz") + "ab" + le32(2)));
    ASSERT_TRUE(waitUntil([&] { return !name.isEmpty(); }, kDeadline));
    EXPECT_EQ(name, QStringLiteral("ab"));
    EXPECT_EQ(data, QByteArray("xyz"));
}

TEST_F(PacketClientTest, AHandlerPumpingEventsLosesAndDoublesNothing)
{
    QStringList seen;
    client.OnMessageCome = [&](const QString &text) {
        seen.append(text);
        // Runs the event loop inside the handler, so new data can reach the client while it is
        // still dispatching a frame. It must neither handle the current frame again nor let a
        // later one overtake it.
        remotetest::pump(15); // more frames arrive meanwhile
    };
    connectClient();
    QStringList sent;
    for (int i = 0; i < 30; ++i) {
        sent.append(QString::number(i));
        // Each text is paired with a ping, so lost or repeated frames show up in two ways: in the
        // order of the texts and in the count of pongs, which must be exactly 30.
        peer.send(frame(8, QByteArray::number(i)) + frame(9));
        if (i % 3 == 0)
            remotetest::pump(5);
    }
    ASSERT_TRUE(waitUntil([&] { return seen.size() >= 30; }, 20000));
    remotetest::pump(50);
    EXPECT_EQ(seen, sent);
    EXPECT_EQ(peer.ids(), QList<qint32>(30, 10));
}

TEST_F(PacketClientTest, FramesThatBreakTheProtocolCloseTheConnection)
{
    const QByteArray big(kMaxPacketPayload + 1, 'x');
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The length counts the four-byte id, so 0 and 3 are too short. For 0x7FFFFFFF only a few
    // bytes follow, so the client must reject the header without waiting for the rest. In the
    // block case 3 bytes meet an offer of 2, and in the name case a length of 3 meets only 2
    // bytes.
    const Case cases[] = {
        {"length 0", le32(0) + le32(8)},
        {"length 3", le32(3) + le32(8)},
        {"length -1", le32(-1) + le32(8)},
        {"length 0x7FFFFFFF", le32(0x7FFFFFFF) + le32(8) + "abc"},
        {"a text over 1 MiB", frame(8, big)},
        {"offer under 4 bytes", frame(2, "abc")},
        {"block with no offer", frame(19, "abc")},
        {"block beyond the offer", frame(2, le32(2) + "d") + frame(19, "abc")},
        {"packet 24 shorter than its length", frame(24, "ab")},
        {"packet 24 name longer than the payload", frame(24, "ab" + le32(3))},
        {"packet 24 negative name length", frame(24, "ab" + le32(-1))},
    };
    for (const Case &c : cases) {
        RawPeer own;
        TPacketTCPClient cli;
        aimAt(cli, own);
        // Offers are accepted so that the case with an oversized block gets past the offer and
        // fails on the block itself.
        cli.OnNewStreamComing = [](qint64, const QString &, bool &accept) { accept = true; };
        QList<int> codes;
        int events = 0;
        cli.OnError = [&](int, int code, const QString &) { codes.append(code); };
        cli.OnPacketFromClient = [&](const QString &, const QByteArray &) { ++events; };
        cli.OnPacketCome = [&](const QByteArray &, qint64) { ++events; };
        cli.setConnected(true);
        ASSERT_TRUE(own.waitConnected(kDeadline)) << c.name;
        // A well-formed frame follows the broken one, so input is still waiting when the
        // connection is dropped. The list of codes must nevertheless hold exactly one entry.
        own.send(c.bytes + frame(8, "dupa"));
        EXPECT_TRUE(waitUntil([&] { return !codes.isEmpty(); }, kDeadline)) << c.name;
        EXPECT_EQ(codes, QList<int>{kProtocolError}) << c.name;
        EXPECT_FALSE(cli.Connected()) << c.name;
        // Nothing of a bad packet may be handed out, not even the first 2 bytes of the block that
        // exceeds its offer.
        EXPECT_EQ(events, 0) << c.name;
        // The announced length must not decide how much is buffered. The bound is one largest
        // payload plus two blocks, each with 8 bytes for its length and id.
        EXPECT_LE(cli.peakReceiveBuffer(), kMaxPacketPayload + 2 * (kMaxBlockBytes + 8)) << c.name;
        EXPECT_TRUE(waitUntil([&] { return own.closedByClient; }, kDeadline)) << c.name;
    }
}

TEST_F(PacketClientTest, ServerClosesAndRefusalsDisconnectFirst)
{
    struct Case
    {
        qint32 id;
        // A pointer to member lets each row name the handler it expects; cli.*(c.event) then sets
        // that handler on the case's own client.
        TPacketTCPClient::IOEvent TPacketTCPClient::*event;
    };
    const Case cases[] = {
        {13, &TPacketTCPClient::OnServerDisconnectAll}, {14, &TPacketTCPClient::OnServerDisconnectYou},
        {15, &TPacketTCPClient::OnServerKickYouOut},    {16, &TPacketTCPClient::OnServerNameInUse},
        {17, &TPacketTCPClient::OnServerNotLetIn},
    };
    for (const Case &c : cases) {
        RawPeer own;
        TPacketTCPClient cli;
        aimAt(cli, own);
        // Starts as true, so the later check passes only if the handler ran and saw the client
        // already disconnected.
        bool connectedAtEvent = true;
        bool fired = false;
        cli.*(c.event) = [&] {
            fired = true;
            connectedAtEvent = cli.Connected();
        };
        cli.setConnected(true);
        ASSERT_TRUE(own.waitConnected(kDeadline));
        own.send(frame(c.id) + frame(8, "dupa"));
        ASSERT_TRUE(waitUntil([&] { return fired; }, kDeadline)) << c.id;
        EXPECT_FALSE(connectedAtEvent) << c.id;
        EXPECT_TRUE(waitUntil([&] { return own.closedByClient; }, kDeadline)) << c.id;
    }
}

TEST(SocketErrors, CodesMapToTheirTexts)
{
    const std::pair<int, const char *> cases[] = {
        {10014, "Bad address"},
        {10035, "Operation would block"},
        {10054, "Connection reset by peer"},
        {10060, "Connection timed out"},
        {10061, "Connection refused"},
        {11004, "No Data"},
        {0, "Unkown error was encountered!"},
        {10000, "Unkown error was encountered!"},
        {kProtocolError, "Unkown error was encountered!"},
    };
    for (const auto &[code, text] : cases)
        EXPECT_EQ(socketErrorText(code), QString::fromLatin1(text)) << code;

    EXPECT_EQ(socketErrorCode(QAbstractSocket::ConnectionRefusedError), 10061);
    EXPECT_EQ(socketErrorCode(QAbstractSocket::SocketTimeoutError), 10060);
    EXPECT_EQ(socketErrorCode(QAbstractSocket::NetworkError), 10050);
    EXPECT_EQ(socketErrorCode(QAbstractSocket::TemporaryError), kWouldBlock);
    EXPECT_EQ(socketErrorCode(QAbstractSocket::RemoteHostClosedError), 0); // a close, not an error
    // Goes through both functions and checks only the resulting text, leaving the number chosen
    // for an unknown socket error open.
    EXPECT_EQ(socketErrorText(socketErrorCode(QAbstractSocket::UnknownSocketError)),
              QStringLiteral("Unkown error was encountered!"));
}

TEST(LoginFields, WriterStringsAndTheRoomLayout)
{
    struct Case
    {
        QString text;
        QByteArray bytes;
    };
    const QString ascii255(255, QLatin1Char('a'));
    const QString ascii256(256, QLatin1Char('a'));
    // The form depends on the text: up to 255 characters take \x06 and one length byte, 256 take
    // \x0c and a four-byte little-endian length, and non-ASCII text takes \x14 and a length in
    // UTF-8 bytes, 4 for the two letters here. Explicit sizes keep zero bytes from ending the
    // literals. The first literal is split because the digits of "037a" would otherwise be read as
    // part of the \x09 escape.
    const Case cases[] = {
        {QStringLiteral("037a@b.ro"), QByteArray("\x06\x09"
                                                 "037a@b.ro",
                                                 11)},
        {QString(), QByteArray("\x06\x00", 2)},
        {ascii255, QByteArray("\x06\xff", 2) + ascii255.toLatin1()},
        {ascii256, QByteArray("\x0c\x00\x01\x00\x00", 5) + ascii256.toLatin1()},
        {QStringLiteral("ăş"), QByteArray("\x14\x04\x00\x00\x00\xc4\x83\xc5\x9f", 9)},
    };
    // Compared as hex so that a failure prints readable bytes, including zeros and control bytes.
    for (const Case &c : cases)
        EXPECT_EQ(writerString(c.text).toHex(), c.bytes.toHex()) << c.text.toStdString();

    EXPECT_EQ(loginUserName(QStringLiteral("ana@apa.ro")), QStringLiteral("037ana@apa.ro"));
    const QString room = loginRoom(QStringLiteral("PAROLA"));
    // The layout has fixed widths: 40 for the password padded with spaces, 14 for the unit text
    // and 86 spaces, 140 in all. That is 0x8c, which still fits the short form with one length
    // byte.
    ASSERT_EQ(room.size(), 140);
    EXPECT_EQ(room.left(40), QStringLiteral("PAROLA").leftJustified(40));
    EXPECT_EQ(room.mid(40, 14), QStringLiteral("UNITATEA/JUDET"));
    EXPECT_EQ(room.mid(54), QString(86, QLatin1Char(' ')));
    EXPECT_EQ(writerString(room).left(2), QByteArray("\x06\x8c", 2));
}

TEST(SendNextBlock, SendsWhatIsLeftUpToTheMaximumAndRefusesAtTheEnd)
{
    remotetest::ensureApplication();
    TPacketTCPClient client; // not connected: the frames are dropped, the stream still moves
    // More than one full block but no more than two, so the first call advances by the maximum and
    // the second sends a shorter remainder.
    QByteArray bytes(70000, 'z');
    QBuffer source(&bytes);
    source.open(QIODevice::ReadOnly);
    client.SendNextBlock(source, kMaxBlockBytes);
    EXPECT_EQ(source.pos(), kMaxBlockBytes);
    client.SendNextBlock(source, kMaxBlockBytes);
    EXPECT_EQ(source.pos(), 70000);
    try {
        // At the end of the stream the call throws instead of sending an empty block, so a sending
        // loop has to check the position before each call.
        client.SendNextBlock(source, kMaxBlockBytes);
        ADD_FAILURE() << "no exception";
    } catch (const PacketSocketException &e) {
        EXPECT_STREQ(e.what(), "Error while sending stream! Stream position is in the end of the stream!");
    }
}

} // namespace
