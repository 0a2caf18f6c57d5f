// ixoremote's handler roads against the loopback service: the same requests
// the form's buttons send, the flags, the list lines, a store without its
// archive, and a fetch that restores a data folder.
#include "../archive_fixture.h"
#include "FakeBackupService.h"
#include "remote_fixture.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>

using fakeservice::FakeBackupService;

namespace {

// Runs the command-line tool as a separate process against a service in this one. Each test gets
// its own program folder, password file and empty store, and the service is destroyed before the
// folders it uses.
class ToolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The sockets of the service and the child process need an application object, so this
        // precedes both.
        remotetest::ensureApplication();
        ASSERT_TRUE(program.isValid() && store.isValid());
        QDir(program.path()).mkpath(QStringLiteral("Temp"));
        QDir(program.path()).mkpath(QStringLiteral("Data"));
        service = std::make_unique<FakeBackupService>(store.path());
        // The file ends in a newline that is not part of the password. It is written once per test
        // and does not follow later changes of `service->password`.
        backuptest::writeFile(program.filePath(QStringLiteral("parola.txt")),
                              service->password.toUtf8() + "\n");
    }

    struct Run
    {
        int status = -1;
        QString out;
        QString err;
    };

    // The tool runs while this process serves it.
    Run run(const QStringList &road)
    {
        QProcess tool;
        tool.setProgram(QStringLiteral(IXOREMOTE));
        tool.setArguments(
            QStringList{QStringLiteral("--url"), service->addressUrl(), QStringLiteral("--port"),
                        QString::number(service->tcpPort()), QStringLiteral("--wait"), QStringLiteral("5000"),
                        QStringLiteral("--folder"), program.path(), QStringLiteral("--email"), service->email,
                        QStringLiteral("--password-file"), program.filePath(QStringLiteral("parola.txt"))} +
            road);
        tool.start();
        // Waiting goes through the event loop because the service answers from it. A blocking
        // `waitForFinished` would stop the service, and the tool would wait for replies that never
        // come.
        EXPECT_TRUE(remotetest::waitUntil([&] { return tool.state() == QProcess::NotRunning; }, 60000));
        return {tool.exitCode(), QString::fromUtf8(tool.readAllStandardOutput()),
                QString::fromUtf8(tool.readAllStandardError())};
    }

    // Gives empty bytes when nothing has arrived, since `last()` must not be called on an empty
    // list.
    QByteArray lastRaw() const
    {
        return service->requests.isEmpty() ? QByteArray() : service->requests.last().raw;
    }

    QTemporaryDir program;
    QTemporaryDir store;
    std::unique_ptr<FakeBackupService> service;
};

TEST_F(ToolTest, TheAccountRoadsPrintTheirFlags)
{
    struct Case
    {
        QStringList road;
        QByteArray request;
        QString flags;
    };
    // The cases share one service and build on each other. The first login finds the code
    // unconfirmed and prints 011000; after `checkcode` the same login request prints 001100, with
    // no change made here in between.
    service->codeConfirmed = false;
    const Case cases[] = {
        {{QStringLiteral("login")}, "/INFO\r\n/END\r\n", QStringLiteral("011000\n")},
        {{QStringLiteral("checkcode"), QStringLiteral("12")},
         "/CHECKCOD 000012\r\n/INFO\r\n/END\r\n",
         QStringLiteral("00110\n")},
        {{QStringLiteral("login")}, "/INFO\r\n/END\r\n", QStringLiteral("001100\n")},
        {{QStringLiteral("sendpass")}, "/EMAIL_PASS\r\n/END\r\n", QStringLiteral("100000\n")},
        {{QStringLiteral("setpass"), QStringLiteral("noua  parola")},
         "/SET_PASS NOUA PAROLA\r\n/END\r\n",
         QStringLiteral("100000\n")},
    };
    // `setpass` has to stay the last case, because it changes the service's password while the
    // password file keeps the old one.
    for (const Case &c : cases) {
        const Run r = run(c.road);
        const std::string what = c.road.join(u' ').toStdString();
        EXPECT_EQ(r.status, 0) << what << ": " << r.err.toStdString();
        EXPECT_EQ(lastRaw(), c.request) << what;
        EXPECT_EQ(r.out, c.flags) << what;
    }
    EXPECT_EQ(service->password, QStringLiteral("NOUA PAROLA"));
}

TEST_F(ToolTest, StoreListDeleteFetch)
{
    QTemporaryDir data;
    backuptest::fillDataFolder(data.path());
    const QString archive = program.filePath(QStringLiteral("zi.ixo"));
    backuptest::writeFile(archive,
                          backuptest::readFile(backuptest::goldenPath(QStringLiteral("sample.ixo"))));

    // The note is sent with its outer blanks removed and each inner run of blanks reduced to one.
    Run r = run({QStringLiteral("store"), archive, QStringLiteral("  copie   de   test ")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    // Stops the test before the index below could reach into an empty list.
    ASSERT_EQ(service->requests.size(), 1);
    EXPECT_EQ(service->requests[0].lines, QList<QByteArray>{"/PUT_FILE copie de test"});
    // A note of 150 characters is cut to 120.
    r = run({QStringLiteral("store"), archive, QString(150, QLatin1Char('q'))});
    EXPECT_EQ(service->requests.last().lines, QList<QByteArray>{"/PUT_FILE " + QByteArray(120, 'q')});
    // Without a note the placeholder `***` is sent, and it shows up again at the end of the third
    // list line.
    r = run({QStringLiteral("store"), archive});
    EXPECT_EQ(service->requests.last().lines, QList<QByteArray>{"/PUT_FILE ***"});

    // No archive: nothing is sent.
    r = run({QStringLiteral("store"), program.filePath(QStringLiteral("lipsa.ixo"))});
    EXPECT_EQ(r.status, 1);
    EXPECT_TRUE(r.err.contains(QStringLiteral("Salvare pe server / Salvarea nu s-a facut!")))
        << r.err.toStdString();
    // The three earlier stores account for all the requests; the failed one added none.
    EXPECT_EQ(service->requests.size(), 3);

    // The first stored entry gets a fixed time, so its list line can be compared as a whole.
    service->stock[1].when = QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5));
    r = run({QStringLiteral("list")});
    EXPECT_EQ(r.status, 0);
    // The output ends in a newline, which would otherwise give an empty fourth piece.
    const QStringList lines = r.out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 3);
    EXPECT_EQ(lines[0], QStringLiteral("1\t02.01.2026\t03:04:05\tcopie de test"));
    EXPECT_TRUE(lines[2].endsWith(QStringLiteral("\t***"))) << lines[2].toStdString();

    r = run({QStringLiteral("delete"), QStringLiteral("2")});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(lastRaw(), QByteArray("/DEL 2\r\n/END\r\n"));
    EXPECT_EQ(service->stock.count(2), 0u);
    // Deleting the same id again fails with exit status 1. The last request is now the stock
    // query, so no `/DEL` followed it for an id that is no longer there.
    r = run({QStringLiteral("delete"), QStringLiteral("2")});
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(lastRaw(), QByteArray("/GET_STOC\r\n/END\r\n"));

    // The fetch takes the entry of the third store and restores it over the filled data folder.
    r = run({QStringLiteral("fetch"), QStringLiteral("3"), data.path()});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_EQ(lastRaw(), QByteArray("/GET_FILE 3\r\n/END\r\n"));
    // The old data went aside, and the download is gone.
    EXPECT_TRUE(QFileInfo::exists(program.filePath(QStringLiteral("DataBAK/Oameni.dbf"))));
    // Different snapshots show that the data folder now holds the archive's content and not the
    // files that were set aside.
    EXPECT_NE(backuptest::snapshot(data.path()),
              backuptest::snapshot(program.filePath(QStringLiteral("DataBAK"))));
    // The download is named after the entry's id, here 3, inside the program's Temp folder.
    EXPECT_FALSE(QFileInfo::exists(program.filePath(QStringLiteral("Temp/3"))));
    // Joined into the message so that a failure lists each recorded violation.
    EXPECT_TRUE(service->violations.isEmpty()) << service->violations.join(u'\n').toStdString();
}

} // namespace
