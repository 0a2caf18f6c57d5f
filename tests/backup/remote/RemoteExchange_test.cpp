// The exchange against the loopback service: the exact request of every
// command, the replies handled, and what a dropped, hostile or silent
// service leaves behind.
#include "backup/remote/PacketProtocol.h"
#include "backup/remote/RemoteExchange.h"

#include "FakeBackupService.h"
#include "platform/dbase/DbfTable.h"
#include "remote_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

using namespace backup::remote;
using fakeservice::FakeBackupService;
using fakeservice::Fault;
using remotetest::frame;
using remotetest::le32;

namespace {

// A file that can't be opened reads as empty, so a comparison with non-empty content fails on a
// missing file as it does on a wrong one.
QByteArray readFile(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// ASSERT_TRUE needs a function returning void, and on failure it leaves only this helper: the
// calling test is marked as failed but runs on with the file missing.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// The product i * 31 repeats every 256 bytes; i / 977 shifts that cycle by one every 977 bytes, so
// that blocks swapped or sent twice don't compare equal. With seed 1, byte 0 is 1 and byte 1 is
// 32, while byte 977 is 81 where the plain cycle would give 80.
QByteArray pattern(qsizetype size, int seed)
{
    QByteArray out(size, '\0');
    for (qsizetype i = 0; i < size; ++i)
        out[i] = char((i * 31 + seed + i / 977) & 0xFF);
    return out;
}

// Pairs one loopback service with one exchange, each test having its own program folder and store.
// A test shapes the service through its script, stock or settings, runs commands with request(),
// then looks at three places: the exchange's reply and error text, the files left in Temp, and
// what the service recorded.
class ExchangeTest : public ::testing::Test
{
protected:
    // The order matters: the application object comes before the network classes, and the service
    // must be up before its address, port and credentials can be read. The exchange is built last,
    // from complete settings. NoProxy keeps a proxy set on the machine from catching the loopback
    // traffic.
    void SetUp() override
    {
        remotetest::ensureApplication();
        ASSERT_TRUE(program.isValid());
        ASSERT_TRUE(store.isValid());
        QDir(program.path()).mkpath(QStringLiteral("Temp"));
        service = std::make_unique<FakeBackupService>(store.path());
        settings.addressUrl = service->addressUrl();
        settings.port = service->tcpPort();
        settings.waitMs = 3000;
        settings.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        settings.programFolder = program.path();
        makeExchange();
    }

    // Replaces the exchange with one built from the current settings. A test that changes settings
    // calls this again before its next request; the credentials are taken from the service at that
    // moment.
    void makeExchange()
    {
        exchange = std::make_unique<RemoteExchange>(settings);
        exchange->Email = service->email;
        exchange->Pass = service->password;
    }

    QString temp(const QString &name = {}) const { return program.path() + QStringLiteral("/Temp/") + name; }

    // One request made of command lines and attachments, as a command handler runs it.
    bool request(const QStringList &lines, const QStringList &attachments = {})
    {
        // NewCommand() starts an empty request, so nothing of the previous one is sent again.
        exchange->NewCommand();
        for (const QString &line : lines) {
            // Only the first blank splits a line: "/PUT_FILE Salvare test" gives the command
            // "/PUT_FILE" and the argument "Salvare test". Without a blank, indexOf gives -1 and
            // the whole line is the command with an empty argument.
            const qsizetype blank = line.indexOf(QLatin1Char(' '));
            exchange->addCommand(blank < 0 ? line : line.left(blank),
                                 blank < 0 ? QString() : line.mid(blank + 1));
        }
        for (const QString &a : attachments)
            exchange->addAttachment(a);
        // The three steps depend on each other in this order, and && stops at the first that
        // fails, so errorText() afterwards belongs to that step.
        return exchange->BuildCommandFile() && exchange->SendCommand() && exchange->ParseReply();
    }

    // Lists plain file names; hidden files are not shown, as QDir::Hidden is not asked for.
    QStringList tempFiles() const { return QDir(temp()).entryList(QDir::Files | QDir::NoDotAndDotDot); }

    // After a failed request: nothing of it is left and the connection is gone.
    void expectCleanFailure(const char *name)
    {
        EXPECT_TRUE(tempFiles().isEmpty()) << name << ": " << tempFiles().join(u' ').toStdString();
        EXPECT_FALSE(exchange->Cli1().Connected()) << name;
        EXPECT_TRUE(remotetest::waitUntil([&] { return !service->sessionOpen(); }, 5000)) << name;
    }

    // Members are destroyed from the last to the first: the exchange goes before the service it
    // talks to, and both go before the folders they use are deleted.
    QTemporaryDir program;
    QTemporaryDir store;
    std::unique_ptr<FakeBackupService> service;
    RemoteSettings settings;
    std::unique_ptr<RemoteExchange> exchange;
};

// One service and one exchange serve all the cases, so state is carried from case to case and the
// order of the table is part of the test.
TEST_F(ExchangeTest, EveryCommandGoesOutWithExactBytesAndItsReplyIsHandled)
{
    const QByteArray archive = pattern(150000, 1);
    writeFile(temp(QStringLiteral("Srv")), archive);
    service->codeConfirmed = false;

    struct Case
    {
        QStringList lines;
        bool attachArchive;
        // The complete request: command lines, one "#ATTACH name : size" line per file, "/END",
        // then the files' bytes. Text goes out in code page 1250, where î is the single byte EE
        // and ş is BA. The literal is broken after \xba because the following "a" would otherwise
        // be read as another hex digit.
        QByteArray expected;
    };
    // The two uploads become stock entries 1 and 2. "/GET_STOC" therefore lists two records,
    // "/GET_FILE 2" fetches the second upload and "/DEL 1" removes the first, leaving one entry.
    // "/SET_PASS" changes the service's password, so a case placed after it would run against the
    // new one.
    const Case cases[] = {
        {{"/INFO"}, false, "/INFO\r\n/END\r\n"},
        {{"/CHECKCOD 000012", "/INFO"}, false, "/CHECKCOD 000012\r\n/INFO\r\n/END\r\n"},
        {{"/EMAIL_PASS"}, false, "/EMAIL_PASS\r\n/END\r\n"},
        {{QStringLiteral("/PUT_FILE Salvare înainte de închidere, aşa")},
         true,
         "/PUT_FILE Salvare \xeenainte de \xeenchidere, a\xba"
         "a\r\n#ATTACH Srv : 150000\r\n/END\r\n" +
             archive},
        {{"/PUT_FILE ***"}, true, "/PUT_FILE ***\r\n#ATTACH Srv : 150000\r\n/END\r\n" + archive},
        {{"/GET_STOC"}, false, "/GET_STOC\r\n/END\r\n"},
        {{"/GET_FILE 2"}, false, "/GET_FILE 2\r\n/END\r\n"},
        {{"/DEL 1"}, false, "/DEL 1\r\n/END\r\n"},
        {{"/SET_PASS NOUA"}, false, "/SET_PASS NOUA\r\n/END\r\n"},
    };
    for (const Case &c : cases) {
        const bool ok =
            request(c.lines, c.attachArchive ? QStringList{temp(QStringLiteral("Srv"))} : QStringList{});
        // ASSERT rather than EXPECT: later cases build on what the earlier ones stored, and would
        // only fail in confusing ways after a broken one.
        ASSERT_TRUE(ok) << c.lines.join(u' ').toStdString() << ": " << exchange->errorText().toStdString();
        ASSERT_FALSE(service->requests.isEmpty());
        EXPECT_EQ(service->requests.back().raw, c.expected) << c.lines.join(u' ').toStdString();
        // Both working files are gone once a reply has been handled. "/PASS no" is the exception,
        // checked in PassNoKeepsTheReplyAndIgnoresTheRest.
        EXPECT_FALSE(QFile::exists(exchange->requestPath()));
        EXPECT_FALSE(QFile::exists(exchange->replyPath()));

        const QString first = c.lines.front();
        // Only the first line of a case picks the checks. The request made of "/CHECKCOD" and
        // "/INFO" thus takes the next branch, where the code that was unconfirmed one case earlier
        // must now be confirmed.
        if (first == QStringLiteral("/INFO")) {
            EXPECT_EQ(exchange->reply().codeConfirmed, std::optional<bool>(false));
            EXPECT_EQ(exchange->reply().createdOn, std::optional<QString>(service->createdOn));
        } else if (first.startsWith(QStringLiteral("/CHECKCOD"))) {
            EXPECT_EQ(exchange->reply().codeConfirmed, std::optional<bool>(true));
        } else if (first == QStringLiteral("/EMAIL_PASS")) {
            EXPECT_EQ(exchange->reply().messages,
                      QStringList{QStringLiteral("Parola a fost trimisa pe adresa client@apa.ro")});
        } else if (first == QStringLiteral("/GET_STOC")) {
            // The remark of the first "/PUT_FILE" comes back through the table, so this covers its
            // whole way from Unicode to the code page and back to UTF-8.
            auto table = platform::DbfTable::open(temp(QStringLiteral("Stoc.dbf")).toStdString(),
                                                  platform::DbfTable::Mode::ReadOnly);
            ASSERT_EQ(table->recordCount(), 2u);
            EXPECT_EQ(std::get<std::string>(table->value(0, table->fieldIndex("OBS"))),
                      "Salvare înainte de închidere, aşa");
        } else if (first.startsWith(QStringLiteral("/GET_FILE"))) {
            // The attachment lands in Temp under the name the service gave it, here the entry's
            // number.
            EXPECT_EQ(readFile(temp(QStringLiteral("2"))), archive);
        } else if (first.startsWith(QStringLiteral("/DEL"))) {
            EXPECT_EQ(service->stock.count(1), 0u);
        } else if (first.startsWith(QStringLiteral("/SET_PASS"))) {
            EXPECT_EQ(service->password, QStringLiteral("NOUA"));
        }
    }
    EXPECT_EQ(service->stock.size(), 1u);
    EXPECT_LE(service->largestRequestBlock, kMaxBlockBytes);
    // The 150000-byte archive doesn't fit into one block, so at least one block must be full.
    // Equality also catches a client that stays within the limit by cutting its blocks too small.
    EXPECT_EQ(service->largestRequestBlock, kMaxBlockBytes);
    EXPECT_TRUE(service->violations.isEmpty()) << service->violations.join(u'\n').toStdString();
    ASSERT_FALSE(service->logins.isEmpty());
    // The user name is the address behind the prefix "037", and the room field starts with the
    // password filled up with blanks to 40 characters. The first login came before "/SET_PASS", so
    // the old password is the one expected.
    EXPECT_EQ(service->logins.front().userName, QStringLiteral("037client@apa.ro"));
    EXPECT_EQ(service->logins.front().room.left(40), QStringLiteral("PAROLA").leftJustified(40));
}

// Only builds the request file; nothing is sent. An attachment that doesn't exist is left out
// without failing the build: it gets neither an "#ATTACH" line nor bytes.
TEST_F(ExchangeTest, TwoAttachmentsPresentOneMissing)
{
    writeFile(temp(QStringLiteral("a.bin")), "AAA");
    writeFile(program.filePath(QStringLiteral("b.txt")), "bb");
    exchange->NewCommand();
    exchange->addCommand(QStringLiteral("/INFO"));
    exchange->addAttachment(temp(QStringLiteral("a.bin")));
    exchange->addAttachment(temp(QStringLiteral("lipsa.bin")));
    exchange->addAttachment(program.filePath(QStringLiteral("b.txt")));
    ASSERT_TRUE(exchange->BuildCommandFile());
    // Names are written without their folder, and the contents follow "/END" in the order of the
    // "#ATTACH" lines, "AAA" and then "bb". The receiver can tell them apart only by that order
    // and the sizes 3 and 2.
    EXPECT_EQ(readFile(exchange->requestPath()),
              QByteArray("/INFO\r\n#ATTACH a.bin : 3\r\n#ATTACH b.txt : 2\r\n/END\r\nAAAbb"));
    EXPECT_TRUE(exchange->requestPath().endsWith(QStringLiteral("/Temp/Comanda1cmd")));
}

TEST_F(ExchangeTest, ARequestFileThatCannotBeWrittenIsReported)
{
    // The hook supplies the request file's path in place of the usual choice. The folder "lipsa"
    // is not created by the test, so opening a file in it fails much as an unwritable disk would.
    settings.freeTempName = [this](const QString &, const QString &) {
        return program.path() + QStringLiteral("/lipsa/Comanda1cmd");
    };
    makeExchange();
    exchange->NewCommand();
    exchange->addCommand(QStringLiteral("/INFO"));
    EXPECT_FALSE(exchange->BuildCommandFile());
    EXPECT_EQ(exchange->errorText(), QStringLiteral("Nu pot scrie pe harddisk!!"));
}

// Breaks the connection at successive stages of an upload or a download, then sends a plain
// "/INFO" over the same exchange to show that no state of the broken request lingers.
TEST_F(ExchangeTest, DropsLeaveNothingBehindAndTheNextRequestSucceeds)
{
    const QByteArray archive = pattern(200000, 2); // four request blocks
    // Entry 7 gives "/GET_FILE 7" a reply long enough to be interrupted after one, two or three
    // blocks.
    service->stock[7] = {QDateTime::currentDateTime(), QStringLiteral("x"), pattern(200000, 3)};
    struct Case
    {
        const char *name;
        // The number after the action counts blocks for the points that follow blocks: with 4, the
        // reset comes when the upload of four blocks has been sent in full.
        Fault fault;
        // 18 is the answer used by every case that has to get past the login; 17 and 16 end the
        // request there.
        qint32 loginAnswer;
        bool upload; // "/PUT_FILE" with the archive, else "/GET_FILE 7"
        // The text depends on how far the request got: trouble up to and just after the login
        // reads "Serverul nu raspunde!", anything from the request's offer onwards "Eroare la
        // transmisie."
        const char *error;
    };
    using P = Fault::Point;
    using A = Fault::Action;
    const Case cases[] = {
        {"login refused", {}, 17, false, "Serverul nu raspunde!"},
        {"name in use", {}, 16, false, "Serverul nu raspunde!"},
        {"close after login", {P::AfterLogin, A::Close, 0, {}}, 18, false, "Serverul nu raspunde!"},
        {"reset after login", {P::AfterLogin, A::Reset, 0, {}}, 18, false, "Serverul nu raspunde!"},
        {"deny the request", {P::AtRequestOffer, A::Deny, 0, {}}, 18, true, "Eroare la transmisie."},
        {"kick at the request", {P::AtRequestOffer, A::Kick, 0, {}}, 18, true, "Eroare la transmisie."},
        {"close at the request offer",
         {P::AtRequestOffer, A::Close, 0, {}},
         18,
         true,
         "Eroare la transmisie."},
        {"close after 1 block", {P::AfterRequestBlocks, A::Close, 1, {}}, 18, true, "Eroare la transmisie."},
        {"reset after 1 block", {P::AfterRequestBlocks, A::Reset, 1, {}}, 18, true, "Eroare la transmisie."},
        {"reset after the last block",
         {P::AfterRequestBlocks, A::Reset, 4, {}},
         18,
         true,
         "Eroare la transmisie."},
        {"close before the reply", {P::AtReplyOffer, A::Close, 0, {}}, 18, false, "Eroare la transmisie."},
        {"reset at the reply offer", {P::AtReplyOffer, A::Reset, 0, {}}, 18, false, "Eroare la transmisie."},
        {"close after 1 reply block",
         {P::AfterReplyBlocks, A::Close, 1, {}},
         18,
         false,
         "Eroare la transmisie."},
        {"reset after 3 reply blocks",
         {P::AfterReplyBlocks, A::Reset, 3, {}},
         18,
         false,
         "Eroare la transmisie."},
        {"kick during the reply", {P::AfterReplyBlocks, A::Kick, 2, {}}, 18, false, "Eroare la transmisie."},
    };
    // Kept out of Temp, since expectCleanFailure() requires that folder to be empty.
    writeFile(program.filePath(QStringLiteral("Srv")), archive);
    settings.waitMs = 120000; // far beyond the bound below: no timer may end these
    makeExchange();
    for (const Case &c : cases) {
        // Starts from a fresh script, so that no setting of the previous case leaks into this one.
        service->script = {};
        service->script.fault = c.fault;
        service->script.loginAnswer = c.loginAnswer;
        QElapsedTimer clock;
        clock.start();
        const bool ok = c.upload ? request({QStringLiteral("/PUT_FILE test")}, {program.filePath("Srv")})
                                 : request({QStringLiteral("/GET_FILE 7")});
        EXPECT_FALSE(ok) << c.name;
        EXPECT_EQ(exchange->errorText(), QString::fromLatin1(c.error)) << c.name;
        EXPECT_LT(clock.elapsed(), 60000) << c.name; // promptly, not by a timer
        expectCleanFailure(c.name);

        service->script = {};
        // The same exchange must log in again and succeed. Its success also leaves Temp empty,
        // which the next case's clean-up check relies on.
        ASSERT_TRUE(request({QStringLiteral("/INFO")}))
            << c.name << ": " << exchange->errorText().toStdString();
    }
    // Entry 7 is the only one left. Even the upload that was reset after its last block, with all
    // its bytes sent, must not count as stored.
    EXPECT_EQ(service->stock.size(), 1u); // no upload was stored
}

// The service closes the connection together with the last block, so data and disconnection can
// reach the client at once. The data must be taken in before the close is treated as an error.
TEST_F(ExchangeTest, TheLastBlockFollowedByACloseStillCompletesTheReply)
{
    const QByteArray stored = pattern(3000, 4);
    service->stock[3] = {QDateTime::currentDateTime(), QStringLiteral("x"), stored};
    // Three thousand blocks of a byte: the request's deadline is set far beyond what a busy
    // machine takes for them, so that only the close can end the reply early.
    settings.waitMs = 60000;
    makeExchange();
    // With 65535 the whole reply fits into one block, so the first block is also the last; with 1
    // and 7 the close comes after a long run of small ones.
    for (int blockSize : {1, 7, 65535}) {
        service->script = {};
        service->script.replyBlockSize = blockSize;
        service->script.fault = {Fault::Point::AfterReplyBlocks, Fault::Action::LastBlockClose, -1, {}};
        ASSERT_TRUE(request({QStringLiteral("/GET_FILE 3")}))
            << blockSize << exchange->errorText().toStdString();
        EXPECT_EQ(readFile(temp(QStringLiteral("3"))), stored) << blockSize;
        // Without this, the next pass could read the file of the previous one and succeed without
        // having received anything.
        QFile::remove(temp(QStringLiteral("3")));
    }
}

TEST_F(ExchangeTest, DeliveryInAnyPiecesGivesTheSameReply)
{
    const QByteArray stored = pattern(600, 5);
    service->stock[4] = {QDateTime::currentDateTime(), QStringLiteral("x"), stored};
    // Far beyond what a busy machine takes for six hundred pieces: no deadline may end these.
    settings.waitMs = 60000;
    makeExchange();
    struct Case
    {
        const char *name;
        int blockSize;
        // In the case with blocks of 65535 the reply is a single block, so this flag alone cuts up
        // the delivery there.
        bool byteByByte;
        bool pings;
    };
    const Case cases[] = {
        {"blocks of 1", 1, false, false},
        {"blocks of 7 with pings between", 7, false, true},
        {"byte by byte", 65535, true, false},
        {"blocks of 7, byte by byte, with pings", 7, true, true},
    };
    for (const Case &c : cases) {
        service->script = {};
        service->script.replyBlockSize = c.blockSize;
        service->script.byteByByte = c.byteByByte;
        service->script.pingsBetweenBlocks = c.pings;
        ASSERT_TRUE(request({QStringLiteral("/GET_FILE 4")}))
            << c.name << exchange->errorText().toStdString();
        EXPECT_EQ(readFile(temp(QStringLiteral("4"))), stored) << c.name;
        QFile::remove(temp(QStringLiteral("4")));
    }
    EXPECT_TRUE(service->violations.isEmpty()) << service->violations.join(u'\n').toStdString();
}

TEST_F(ExchangeTest, HostileRepliesAreRefusedWhole)
{
    // A sound first attachment of 3 bytes ("abc") precedes the bad line in most cases. It must not
    // be written either: a reply is accepted or refused as a whole.
    const QByteArray good = "#ATTACH bun.txt : 3\r\n";
    const QByteArray bytes70k(70 * 1024, 'x');
    struct Case
    {
        const char *name;
        QByteArray reply;
    };
    // The names try to leave Temp by path, drive or parent folder. "primit1.CMD" differs from the
    // reply's own file name only in case, and would hit that file where file names ignore case.
    // For "sum beyond the file" the sizes add up to 3 + 9 = 12 while only 5 bytes follow "/END".
    // The 70 KiB line pushes "/END" past the 64 KiB allowed for the head.
    const Case cases[] = {
        {"..", good + "#ATTACH .. : 2\r\n/END\r\nabcxy"},
        {"../x", good + "#ATTACH ../x : 2\r\n/END\r\nabcxy"},
        {"..\\x", good + "#ATTACH ..\\x : 2\r\n/END\r\nabcxy"},
        {"/x", good + "#ATTACH /x : 2\r\n/END\r\nabcxy"},
        {"C:\\x", good + "#ATTACH C:\\x : 2\r\n/END\r\nabcxy"},
        {"C:x", good + "#ATTACH C:x : 2\r\n/END\r\nabcxy"},
        {"a/b", good + "#ATTACH a/b : 2\r\n/END\r\nabcxy"},
        {"empty name", good + "#ATTACH  : 2\r\n/END\r\nabcxy"},
        {"the reply's own name", good + "#ATTACH primit1.CMD : 2\r\n/END\r\nabcxy"},
        {"NUL", good + QByteArray("#ATTACH a\0b : 2\r\n/END\r\nabcxy", 26)},
        {"size abc", good + "#ATTACH x : abc\r\n/END\r\nabcxy"},
        {"size -1", good + "#ATTACH x : -1\r\n/END\r\nabcxy"},
        {"size empty", good + "#ATTACH x : \r\n/END\r\nabcxy"},
        {"size 1e3", good + "#ATTACH x : 1e3\r\n/END\r\nabcxy"},
        {"sum beyond the file", good + "#ATTACH x : 9\r\n/END\r\nabcxy"},
        {"no /END", good + "#ATTACH x : 2\r\nabcxy"},
        {"/END after 70 KiB", "/MSG_DLG " + bytes70k + "\r\n" + good + "/END\r\nabc"},
        {"empty reply", ""},
    };
    for (const Case &c : cases) {
        service->script = {};
        service->script.replyOverride = c.reply;
        // Taken from the program folder, one level above Temp, because that is where a name such
        // as "../x" would end up.
        const QStringList before = QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
        EXPECT_FALSE(request({QStringLiteral("/INFO")})) << c.name;
        EXPECT_EQ(exchange->errorText(), QStringLiteral("Eroare la transmisie.")) << c.name;
        EXPECT_TRUE(exchange->reply().attachments.isEmpty()) << c.name;
        expectCleanFailure(c.name);
        EXPECT_EQ(QDir(program.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), before) << c.name;
    }
}

TEST_F(ExchangeTest, HostileFramesBreakTheExchangePromptly)
{
    // Sends the given bytes at the point where the service would offer its reply.
    const auto raw = [](const QByteArray &bytes) {
        return Fault{Fault::Point::AtReplyOffer, Fault::Action::Raw, 0, bytes, false};
    };
    struct Case
    {
        const char *name;
        QByteArray bytes;
    };
    // The first four are put together by hand because the length field itself is what's wrong in
    // them. In "block beyond the offer" 2 bytes are announced and 3 arrive. In the packets of type
    // 24 the name's length follows the name: 2 bytes are there, but the field claims 7 or -2.
    const Case cases[] = {
        {"length 0x7FFFFFFF", le32(0x7FFFFFFF) + le32(19) + "abc"},
        {"length 3", le32(3) + le32(8)},
        {"length 0", le32(0) + le32(8)},
        {"length -1", le32(-1) + le32(8)},
        {"offer of -1", frame(2, le32(-1) + "x")},
        {"offer of 0", frame(2, le32(0) + "x")},
        {"offer under 4 bytes", frame(2, "ab")},
        {"a second offer, then silence", frame(2, le32(10) + "x") + frame(2, le32(10) + "y")},
        {"block with no offer", frame(19, "abc")},
        {"block beyond the offer", frame(2, le32(2) + "x") + frame(5) + frame(19, "abc")},
        {"packet 24 name too long", frame(24, "ab" + le32(7))},
        {"packet 24 negative name", frame(24, "ab" + le32(-2))},
        {"a 2 MiB text", frame(8, QByteArray(2 * 1024 * 1024, 't'))},
    };
    // Some cases simply fall silent after their bytes, such as the second offer, and can end only
    // by a wait; a short one keeps the test quick.
    settings.waitMs = 1500;
    makeExchange();
    for (const Case &c : cases) {
        service->script = {};
        service->script.fault = raw(c.bytes);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(request({QStringLiteral("/INFO")})) << c.name;
        EXPECT_EQ(exchange->errorText(), QStringLiteral("Eroare la transmisie.")) << c.name;
        // Ended by the exchange, at worst by its waits: not left to the far longer ping.
        EXPECT_LT(clock.elapsed(), 10 * settings.waitMs) << c.name;
        // An announced length must not decide how much is buffered: 0x7FFFFFFF would mean 2 GiB.
        // The bound leaves room for the largest packet and two blocks, each with the 8 bytes of
        // length and type in front.
        EXPECT_LE(exchange->Cli1().peakReceiveBuffer(), kMaxPacketPayload + 2 * (kMaxBlockBytes + 8))
            << c.name;
        expectCleanFailure(c.name);
    }
    service->script = {};
    EXPECT_TRUE(request({QStringLiteral("/INFO")}));
}

// Makes the service go quiet at one stage after another and checks which wait ends the request and
// with which text.
TEST_F(ExchangeTest, EveryWaitEndsWithItsText)
{
    settings.waitMs = 800;
    settings.maxPingMs = 150;
    makeExchange();
    struct Case
    {
        const char *name;
        fakeservice::Script script;
        bool upload;
        // Only the missing close after a full reply counts as success: everything asked for has
        // arrived by then.
        bool ok;
        const char *error;
        int boundMs;
    };
    using P = Fault::Point;
    using A = Fault::Action;
    fakeservice::Script noLogin;
    noLogin.sendLoginRequest = false;
    noLogin.answerPings = true;
    fakeservice::Script deaf;
    // Here the service is silent in every way, so the short ping limit can end the request.
    deaf.answerPings = false;
    deaf.fault = {P::AtReplyOffer, A::Stall, 0, {}};
    fakeservice::Script stallUp;
    stallUp.fault = {P::AfterRequestBlocks, A::Stall, 1, {}};
    fakeservice::Script stallDown;
    stallDown.fault = {P::AfterReplyBlocks, A::Stall, 1, {}};
    fakeservice::Script noClose;
    noClose.fault = {P::AfterReply, A::Stall, 0, {}};
    // Pings answered: only the wait timers decide.
    for (fakeservice::Script *s : {&noLogin, &stallUp, &stallDown, &noClose})
        s->answerPings = true;
    const Case cases[] = {
        // The bounds lie far above the waits of 800 ms and far below the minute of the ping
        // that is kept out of the way: only the wait meant can end each case within them.
        {"no login request", noLogin, false, false, "Timp de asteptare prea mare!", 20000},
        {"ignored pings", deaf, false, false, "Eroare la transmisie.", 20000},
        // Logged in, the request on its way, and no answer within the wait: stopped by force.
        {"stall during the upload", stallUp, true, false, "Oprire fortata.", 20000},
        {"stall during the reply", stallDown, false, false, "Eroare la transmisie.", 20000},
        {"no close after the reply", noClose, false, true, "", 20000},
    };
    service->stock[5] = {QDateTime::currentDateTime(), QStringLiteral("x"), pattern(200000, 6)};
    writeFile(program.filePath(QStringLiteral("Srv")), pattern(200000, 7));
    for (const Case &c : cases) {
        service->script = c.script;
        // A stalled service would answer no pings either: keep the ping out of the way there.
        exchange->Cli1().setMaxPing(c.script.answerPings ? 60000 : settings.maxPingMs);
        QElapsedTimer clock;
        clock.start();
        const bool ok = c.upload ? request({QStringLiteral("/PUT_FILE t")}, {program.filePath("Srv")})
                                 : request({QStringLiteral("/GET_FILE 5")});
        EXPECT_EQ(ok, c.ok) << c.name << ": " << exchange->errorText().toStdString();
        if (!c.ok) {
            EXPECT_EQ(exchange->errorText(), QString::fromLatin1(c.error)) << c.name;
            expectCleanFailure(c.name);
        } else {
            // This case has to stay last: the fetched file remains in Temp, where the clean-up
            // check of a later case would find it.
            EXPECT_EQ(readFile(temp(QStringLiteral("5"))), service->stock[5].bytes);
        }
        EXPECT_LT(clock.elapsed(), c.boundMs) << c.name;
    }

    // Nobody listening.
    QTcpServer closed;
    // Port 0 lets the system pick a free port. It must be read before close(), as a server that
    // isn't listening reports port 0; afterwards a connection to it finds no listener. The address
    // lookup still works, so the failure is that of the server and not of the internet.
    closed.listen(QHostAddress::LocalHost, 0);
    settings.port = closed.serverPort();
    closed.close();
    makeExchange();
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(request({QStringLiteral("/INFO")}));
    EXPECT_EQ(exchange->errorText(), QStringLiteral("Serverul nu raspunde!"));
    EXPECT_LT(clock.elapsed(), 20000);
}

// A reply has a size limit and a request a deadline: a service that offers more than the
// limit, or that trickles its reply a byte at a time while answering every ping, ends the
// request promptly with a message saying so, and nothing of the reply is left.
TEST_F(ExchangeTest, AnOversizedOrTricklingReplyEndsTheRequest)
{
    using P = Fault::Point;
    using A = Fault::Action;
    settings.waitMs = 1500;
    makeExchange();
    fakeservice::Script huge;
    // The offer announces 2147483647 bytes against a limit of 1073741824, so the request must end
    // on the announcement, before any data.
    huge.fault = {P::AtReplyOffer, A::Raw, 0, frame(2, le32(0x7FFFFFFF) + "raspuns")};
    fakeservice::Script trickle;
    // The "/INFO" reply has 49 bytes, as the text of the second case shows, so sending it takes 49
    // times 500 ms, about 24.5 seconds.
    trickle.replyBlockSize = 1;
    trickle.delayEachReplyBlockMs = 500; // each byte well within the silence allowed
    struct Case
    {
        const char *name;
        fakeservice::Script script;
        // Set to 10 in the second case, so that the ordinary reply of 49 bytes is already too
        // large and no special script is needed.
        qint64 limit;
        QString error;
    };
    const Case cases[] = {
        {"2 GiB announced", huge, kMaxReplyBytes,
         QStringLiteral("Raspunsul serverului are 2147483647 octeti, peste limita de 1073741824 octeti.")},
        {"over a lower limit",
         {},
         10,
         QStringLiteral("Raspunsul serverului are 49 octeti, peste limita de 10 octeti.")},
        {"a byte every half second", trickle, kMaxReplyBytes,
         QStringLiteral(
             "Serverul nu a terminat cererea in timpul permis (4 secunde): legatura este prea lenta "
             "sau serverul nu mai trimite.")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        service->script = c.script;
        settings.maxReplyBytes = c.limit;
        // The limit is part of the settings and needs a new exchange, which in turn needs its ping
        // limit raised again: otherwise a ping could end the request before the deadline does.
        makeExchange();
        exchange->Cli1().setMaxPing(60000);
        QElapsedTimer clock;
        clock.start();
        EXPECT_FALSE(request({QStringLiteral("/INFO")}));
        EXPECT_EQ(exchange->errorText(), c.error);
        // Far from the four seconds allowed, and short of the 25 s the whole trickle takes; the
        // message says which limit ended it.
        EXPECT_LT(clock.elapsed(), 20000);
        expectCleanFailure(c.name);
    }
}

TEST_F(ExchangeTest, LateRequestsForTheSentRequestDoNothing)
{
    // After the request's 20, the service asks again for blocks and confirms again: no harm.
    service->script.fault = {Fault::Point::AtReplyOffer, Fault::Action::Raw, 0,
                             frame(1) + frame(5) + frame(20) + frame(1), true};
    ASSERT_TRUE(request({QStringLiteral("/INFO")})) << exchange->errorText().toStdString();
    EXPECT_EQ(exchange->reply().createdOn, std::optional<QString>(service->createdOn));
    EXPECT_TRUE(service->violations.isEmpty()) << service->violations.join(u'\n').toStdString();
}

// Lines are acted on in order up to "/PASS no": the message before it is kept, the one after it
// dropped. The attachment is well formed, so its absence is due to that line alone. The request
// itself still returns true, and callers have to look at the status.
TEST_F(ExchangeTest, PassNoKeepsTheReplyAndIgnoresTheRest)
{
    service->script.replyOverride = QByteArray("/MSG_DLG inainte\r\n/PASS no\r\n/MSG_DLG dupa\r\n"
                                               "#ATTACH Stoc.dbf : 3\r\n/END\r\nabc");
    ASSERT_TRUE(request({QStringLiteral("/INFO")}));
    EXPECT_EQ(exchange->reply().status, ReplyHead::Status::PassNo);
    EXPECT_EQ(exchange->reply().messages, QStringList{QStringLiteral("inainte")});
    EXPECT_TRUE(QFile::exists(exchange->replyPath()));
    EXPECT_FALSE(QFile::exists(temp(QStringLiteral("Stoc.dbf"))));
}

TEST_F(ExchangeTest, NoAddressMeansNoInternet)
{
    struct Case
    {
        const char *name;
        QString url;
        QByteArray body;
        const char *error;
    };
    // The first case has a valid address body, so only the empty URL can stop it; in the second
    // the address is fetched but can't be used.
    const Case cases[] = {
        // Nothing to ask the network for: the service is not set up, whatever the network.
        {"no address URL", QString(), "127.0.0.1\r\n", "Serviciul de copiere la distanta nu este configurat!"},
        {"address file malformed", service->addressUrl(), "1.2\r\n", "Nu aveti internet!"},
    };
    for (const Case &c : cases) {
        settings.addressUrl = c.url;
        service->addressBody = c.body;
        makeExchange();
        EXPECT_FALSE(request({QStringLiteral("/INFO")})) << c.name;
        EXPECT_EQ(exchange->errorText(), QString::fromLatin1(c.error)) << c.name;
        EXPECT_TRUE(tempFiles().isEmpty()) << c.name;
        // The request fails before any session with the service is opened.
        EXPECT_EQ(service->connections, 0) << c.name;
    }
}

} // namespace
