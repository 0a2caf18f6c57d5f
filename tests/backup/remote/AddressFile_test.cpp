// The address file: the rule for its text, and the GET against the loopback
// web host (status, body size, a body that never ends or stops short).
#include "backup/remote/AddressFile.h"

#include "FakeBackupService.h"
#include "remote_fixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTemporaryDir>

using namespace backup::remote;

namespace {

TEST(AddressFromText, TheTextMustBeShortAndItsFirstLineIsTheAddress)
{
    struct Case
    {
        QByteArray body;
        QString address;
    };
    const Case cases[] = {
        {"1.23", {}}, // 4 characters: with CR LF 6
        {"1.23\r\n", {}},
        {"1.2.a", QStringLiteral("1.2.a")},                           // 5 characters: 7 with CR LF
        {"  \r\n1.2.a\r\n\r\n ", QStringLiteral("1.2.a")},            // trimmed as a whole
        {"123456789012345678", QStringLiteral("123456789012345678")}, // 18: 20 with CR LF
        {"1234567890123456789", {}},                                  // 19
        {"127.0.0.1\r\n", QStringLiteral("127.0.0.1")},
        {"127.0.0.1\nb", QStringLiteral("127.0.0.1")}, // two lines, 14 in all
        {"127.0.0.1\r\n10.0.0.2", {}},                 // two lines, 21 in all
        {"", {}},
        {"\r\n\r\n", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(addressFromText(c.body), c.address) << c.body.toStdString();
}

class AddressFetchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        remotetest::ensureApplication();
        service = std::make_unique<fakeservice::FakeBackupService>(store.path());
        settings.waitMs = 2000;
        settings.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
    }
    QTemporaryDir store;
    std::unique_ptr<fakeservice::FakeBackupService> service;
    RemoteSettings settings;
};

TEST_F(AddressFetchTest, OnlyAWholeShortBodyWithStatus200Counts)
{
    struct Case
    {
        const char *name;
        int status;
        bool endless;
        bool closeMidBody;
        int result;
    };
    const Case cases[] = {
        {"200", 200, false, false, 0},
        {"404", 404, false, false, 2},
        {"500", 500, false, false, 2},
        {"an endless body", 200, true, false, 2},
        {"a close mid-body", 200, false, true, 2},
    };
    for (const Case &c : cases) {
        service->httpStatus = c.status;
        service->httpEndless = c.endless;
        service->httpCloseMidBody = c.closeMidBody;
        QElapsedTimer clock;
        clock.start();
        const HttpGetResult got = HttpGet(service->addressUrl(), settings);
        EXPECT_EQ(got.result, c.result) << c.name;
        // At worst the wait: an endless body does not keep the fetch (five times the wait is a
        // margin no busy machine closes).
        EXPECT_LT(clock.elapsed(), 5 * settings.waitMs) << c.name;
        if (c.result == 0)
            EXPECT_EQ(got.body, QByteArray("127.0.0.1\r\n")) << c.name;
    }
    ASSERT_FALSE(service->httpRequests.isEmpty());
    const QByteArray head = service->httpRequests.front().toLower();
    EXPECT_TRUE(head.startsWith("get /demo/backups/adr.txt http/1.1\r\n"));
    EXPECT_TRUE(head.contains("\r\nuser-agent: roruvizu\r\n"));
    EXPECT_TRUE(head.contains("\r\ncache-control: no-cache\r\n"));
}

TEST_F(AddressFetchTest, NobodyListeningIsNoConnection)
{
    QTcpServer closed;
    closed.listen(QHostAddress::LocalHost, 0);
    const QString url = QStringLiteral("http://127.0.0.1:%1/demo/BackUpS/adr.txt").arg(closed.serverPort());
    closed.close();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(HttpGet(url, settings).result, 2);
    EXPECT_LT(clock.elapsed(), 5 * settings.waitMs);
}

} // namespace
