// The remote-copy form's handlers without widgets, end to end against the
// loopback service: the exact requests, the panels they leave, the list, the
// store and the fetch with their failures, and the remembered account.
#include "backup/remote/NetCommands.h"

#include "../archive_fixture.h"
#include "FakeBackupService.h"
#include "backup/archive/FileOps.h"
#include "backup/remote/LocalSet.h"
#include "backup/service/SaveRestore.h"
#include "platform/ini/IniFile.h"
#include "platform/sql/SqlQueryModel.h"
#include "remote_fixture.h"

#include <gtest/gtest.h>

#include <QDir>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <filesystem>

using namespace backup::remote;
using backuptest::readFile;
using backuptest::writeFile;
using fakeservice::FakeBackupService;

namespace {

// Wires a NetCommands to a real RemoteExchange and a loopback service. What the form would ask or
// show goes through the NetSurroundings callbacks into fixture members, so a test sets the answers
// beforehand and reads the problems, questions and closes afterwards.
class NetTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        remotetest::ensureApplication();
        ASSERT_TRUE(store.isValid());
        // The service comes first: it is built with port 0, so the system picks its ports, and the
        // settings can take them only once it listens.
        service = std::make_unique<FakeBackupService>(store.path());
        settings.addressUrl = service->addressUrl();
        settings.port = service->tcpPort();
        // Far beyond any bound below: what must end at once cannot be ended by a timer.
        settings.waitMs = 60000;
        // Loopback traffic must go straight to the service, whatever proxy the machine is set up
        // with.
        settings.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        settings.programFolder = host.program;
        exchange = std::make_unique<RemoteExchange>(settings);
        NetSurroundings env;
        env.showProblem = [this](const QString &control, const QString &text) {
            problems.append(control + QStringLiteral(": ") + text);
        };
        // The answer is read from the fixture at the time of the call, so a test can change
        // remarkAnswer between two clicks without building the form again.
        env.inputQuery = [this](const QString &caption, const QString &prompt) {
            questions.append(caption + QStringLiteral(" / ") + prompt);
            return remarkAnswer;
        };
        env.editPass = [this] { return newPassword; };
        env.closeForm = [this] { ++closes; };
        commands = std::make_unique<NetCommands>(host, *exchange, env);
        // The handlers take the account from the state, as they would from the form's fields. It
        // matches the service's own, so a test that wants a refusal changes one side.
        commands->state.email = service->email;
        commands->state.pass = service->password;
    }

    QString temp(const QString &name) const { return QDir(host.temp).filePath(name); }
    QStringList tempFiles() const { return QDir(host.temp).entryList(QDir::Files); }
    // Empty when nothing has arrived yet. As it gives the latest request, tests also use it to
    // show that a click sent nothing: the previous request is still the last one.
    QByteArray lastRaw() const
    {
        return service->requests.isEmpty() ? QByteArray() : service->requests.last().raw;
    }

    // Logged in and on the account panel.
    void login()
    {
        commands->LoginBClick();
        ASSERT_EQ(commands->state.flags, QStringLiteral("001100"));
        host.messages.clear();
    }

    // Puts a backup into the service directly, without an upload. nextId is moved past the given
    // id so that a later store cannot take the same number.
    void stock(int id, const QDateTime &when, const QString &remark, const QByteArray &bytes = "arhiva")
    {
        service->stock[id] = FakeBackupService::Stored{when, remark, bytes};
        service->nextId = std::max(service->nextId, id + 1);
    }

    // The model is fetched anew at each call because the handlers replace or drop it; with no
    // model the result is an empty list, the same as for an empty table.
    QList<QStringList> listRows() const
    {
        QList<QStringList> rows;
        platform::SqlQueryModel *s1 = commands->S1();
        for (int r = 0; s1 && r < s1->rowCount(); ++r) {
            QStringList row;
            // Puts the model's columns in the order number, date, time, remark, which is how the
            // expected rows are written.
            for (int c : {0, 3, 4, 2})
                row.append(s1->data(s1->index(r, c)).toString().trimmed());
            rows.append(row);
        }
        return rows;
    }

    // The order of these members matters: they are destroyed from the bottom up, so commands goes
    // before the exchange and the host it was built with, and the exchange before the service it
    // talks to.
    backuptest::ScriptedHost host;
    QTemporaryDir store;
    std::unique_ptr<FakeBackupService> service;
    RemoteSettings settings;
    std::unique_ptr<RemoteExchange> exchange;
    std::unique_ptr<NetCommands> commands;
    QStringList problems;
    QStringList questions;
    std::optional<QString> remarkAnswer;
    std::optional<QString> newPassword;
    int closes = 0;
};

// The height is a fixed 30 plus the heights of the shown panels. The places in the flags stand for
// Panel2, Panel1, Panel4, Panel5 and Panel6 in turn: "00101" has its ones in the third and fifth
// place, so it adds Panel4 and Panel6.
TEST(NetPanels, FlagsShowPanelsAndSetTheHeight)
{
    struct Case
    {
        QString flags;
        int height;
    };
    const Case cases[] = {
        {QStringLiteral("100000"), 30 + kPanelHeights[Panel2]},
        {QStringLiteral("011000"), 30 + kPanelHeights[Panel1] + kPanelHeights[Panel4]},
        {QStringLiteral("001100"), 30 + kPanelHeights[Panel4] + kPanelHeights[Panel5]},
        {QStringLiteral("00110"), 30 + kPanelHeights[Panel4] + kPanelHeights[Panel5]},
        {QStringLiteral("00101"), 30 + kPanelHeights[Panel4] + kPanelHeights[Panel6]},
        {QStringLiteral("1"), 30 + kPanelHeights[Panel2]}, // padded with "0"
    };
    for (const Case &c : cases)
        EXPECT_EQ(formHeight(c.flags), c.height) << c.flags.toStdString();
}

TEST(NetChecks, CheckEmail)
{
    struct Case
    {
        const char *text;
        bool ok;
    };
    const Case cases[] = {
        {"abc@abcde.com", true},
        {"ab@abcde.com", false}, // 3 characters before "@" at least
        {"abc@apa.ro", true},
        {"abc@a.ro", false},       // 5 after it at least
        {"abc@apa.ro.com", false}, // after the first "." more than 3
        {"abc@apa.comp", false},
        {"abc@apa.r", false},   // exactly 2 or 3 after the "."
        {"abc@apaaaro", false}, // no "."
        {"a-b_c.d@ap-a_1.ro", true},
        {"ab c@apa.ro", false}, // blanks are not allowed
        {"abc@ap@a.ro", false},
        {"ăbc@apa.ro", false}, // only ASCII letters
        {"", false},
        {"@@@@@@@@@@", false},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckEmail(QString::fromUtf8(c.text)), c.ok) << c.text;
}

// A null or blank remark becomes "***", since the request line needs some text. The order of the
// steps shows in the last case: cutting "a", five blanks and 130 "y" to 120 first would keep 114
// "y", and collapsing would then leave 116 characters instead of 120.
TEST(NetChecks, StoreRemark)
{
    EXPECT_EQ(storeRemark(QString()), QStringLiteral("***"));
    EXPECT_EQ(storeRemark(QStringLiteral("   ")), QStringLiteral("***"));
    EXPECT_EQ(storeRemark(QStringLiteral("  luna   mai  ")), QStringLiteral("luna mai"));
    EXPECT_EQ(storeRemark(QString(150, QLatin1Char('x'))), QString(120, QLatin1Char('x')));
    // Collapsed first, then cut: the blanks do not eat the 120.
    EXPECT_EQ(storeRemark(QStringLiteral("a     ") + QString(130, QLatin1Char('y'))),
              QStringLiteral("a ") + QString(118, QLatin1Char('y')));
}

TEST_F(NetTest, EveryHandlerSendsItsExactRequest)
{
    // With the code not yet confirmed, a correct login stops at the panel that asks for it, which
    // lets this test walk through the code check as well.
    service->codeConfirmed = false;
    commands->LoginBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/INFO\r\n/END\r\n"));
    EXPECT_EQ(commands->state.flags, QStringLiteral("011000"));
    EXPECT_EQ(commands->state.height(), 30 + kPanelHeights[Panel1] + kPanelHeights[Panel4]);
    EXPECT_EQ(commands->state.dataInL, QStringLiteral("05.03.2019"));
    EXPECT_EQ(commands->state.emailL, service->email);
    EXPECT_TRUE(commands->state.checkCodShown);
    EXPECT_TRUE(commands->state.panel2Enabled);
    EXPECT_FALSE(commands->state.progressShown);

    // The typed code is filled up with zeros to six digits, so "12" goes out as "000012" and
    // matches the service's code.
    commands->state.codConf = QStringLiteral("12");
    commands->CheckCodBClick();
    // The check and the account query travel in one request, so a single answer both confirms the
    // code and brings what the next panel shows.
    EXPECT_EQ(lastRaw(), QByteArray("/CHECKCOD 000012\r\n/INFO\r\n/END\r\n"));
    // Five characters are enough here: missing flags count as "0", so "00110" shows the same
    // panels as the "001100" left by a login.
    EXPECT_EQ(commands->state.flags, QStringLiteral("00110"));
    EXPECT_FALSE(commands->state.checkCodShown);

    commands->SendPassBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/EMAIL_PASS\r\n/END\r\n"));
    EXPECT_EQ(host.messages.last(),
              QStringLiteral("Mesaj de la Server / \rParola a fost trimisa pe adresa client@apa.ro"));

    const QString before = readFile(host.program + QStringLiteral("/Local.set"));
    newPassword = QStringLiteral("noua parola");
    // The new password goes out in capitals. The remembered file and the password in the state are
    // compared with their earlier values, since this click changes neither of them.
    commands->PassChangeBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/SET_PASS NOUA PAROLA\r\n/END\r\n"));
    EXPECT_EQ(readFile(host.program + QStringLiteral("/Local.set")), before);
    EXPECT_EQ(commands->state.pass, QStringLiteral("PAROLA"));
    EXPECT_TRUE(commands->state.passChangeEnabled);
    EXPECT_EQ(commands->state.flags, QStringLiteral("00110")); // unchanged

    // An empty optional stands for a password dialog that was cancelled; the count of requests
    // then has to stay as it was.
    newPassword.reset();
    const int sent = service->requests.size();
    commands->PassChangeBClick();
    EXPECT_EQ(service->requests.size(), sent);
    EXPECT_TRUE(service->violations.isEmpty()) << service->violations.join(u'\n').toStdString();
}

TEST_F(NetTest, TheStoreSendsTheRemarkAndTheArchive)
{
    backuptest::fillDataFolder(host.data);
    login();
    struct Case
    {
        std::optional<QString> answer;
        QByteArray line;
    };
    // Cancelling the question does not cancel the store: it sends "***", as blanks do. The last
    // remark must arrive in a single-byte Central European encoding, not UTF-8. Its literal is
    // split because "\xde" followed directly by "a" would be read as one longer escape.
    const Case cases[] = {
        {std::nullopt, "/PUT_FILE ***"},
        {QStringLiteral("   "), "/PUT_FILE ***"},
        {QStringLiteral("  salvare   de   luni "), "/PUT_FILE salvare de luni"},
        {QString(150, QLatin1Char('z')), "/PUT_FILE " + QByteArray(120, 'z')},
        {QStringLiteral("Ştefan şi Ţara"), "/PUT_FILE \xaa"
                                           "tefan \xba"
                                           "i \xde"
                                           "ara"},
    };
    for (const Case &c : cases) {
        remarkAnswer = c.answer;
        host.messages.clear();
        commands->SaveButClick();
        ASSERT_FALSE(service->requests.isEmpty());
        // A reference into the service's list, good until the next request is appended; hence it
        // is taken afresh in each round.
        const fakeservice::Request &got = service->requests.last();
        EXPECT_EQ(got.lines, QList<QByteArray>{c.line}) << c.line.toStdString();
        ASSERT_EQ(got.attachments.size(), 1);
        EXPECT_EQ(got.attachments[0].first, QByteArray("Srv"));
        // The archive is made during the click, so its exact bytes are not known here. The size
        // shows that real data was packed and not an empty file.
        EXPECT_GT(got.attachments[0].second.size(), 1000);
        EXPECT_EQ(commands->state.descr, QStringLiteral("Terminat."));
        // The temporary copy that was attached has to be gone after a successful send, or it would
        // be in the way of the next store.
        EXPECT_FALSE(QFile::exists(temp(QStringLiteral("Srv"))));
        EXPECT_EQ(host.messages,
                  QStringList{QStringLiteral("Mesaj de la Server / \rSalvarea a fost primită.")});
    }
    // One question for each case, including the one where the user gave no answer.
    EXPECT_EQ(questions.size(), 5);
    EXPECT_EQ(questions[0], QStringLiteral("Transmitere salvare / Observatii"));
    // Storing from the panel leaves the form open, unlike a store whose archive was handed to
    // Execute.
    EXPECT_EQ(closes, 0);
}

TEST_F(NetTest, AFailedStoreShowsItsMessageAndSendsNothing)
{
    struct Case
    {
        const char *what;
        bool withArchive;
        // Runs after the leftovers of the previous case are removed, and sets up the files and the
        // file operation that is to fail. A hook returning true makes that operation fail.
        std::function<void()> arrange;
    };
    const QString given = temp(QStringLiteral("Sav1ixo"));
    const Case cases[] = {
        {"the given archive is missing", true, [] {}},
        {"the given archive is empty", true, [&] { writeFile(given, {}); }},
        {"the copy fails", true,
         [&] {
             writeFile(given, "arhiva");
             host.ops.fault = [](backup::FileOp op, int) { return op == backup::FileOp::Copy; };
         }},
        {"the old Srv cannot go", true,
         [&] {
             writeFile(given, "arhiva");
             writeFile(temp(QStringLiteral("Srv")), "vechi");
             host.ops.fault = [](backup::FileOp op, int) { return op == backup::FileOp::Remove; };
         }},
        {"the fresh archive cannot be written", false,
         [&] { host.ops.fault = [](backup::FileOp op, int) { return op == backup::FileOp::Copy; }; }},
    };
    backuptest::fillDataFolder(host.data);
    login();
    // Taken after the login, whose own request would otherwise count. Each case must leave this
    // number unchanged: the failure has to come before anything is sent.
    const int before = service->requests.size();
    for (const Case &c : cases) {
        // Removed through Qt and not through host.ops, so that a scripted fault cannot keep a file
        // for the next case.
        QFile::remove(given);
        QFile::remove(temp(QStringLiteral("Srv")));
        host.ops.fault = nullptr;
        host.messages.clear();
        c.arrange();
        NetSurroundings env;
        env.inputQuery = [](const QString &, const QString &) { return std::optional<QString>(); };
        env.closeForm = [this] { ++closes; };
        // Each case gets its own form, so an archive path given to one does not carry over to the
        // next. They share the exchange, which stays usable after a failed store.
        NetCommands form(host, *exchange, env);
        form.state = commands->state;
        form.Execute(c.withArchive ? given : QString());
        // Execute puts the form back on its login panel, so the logged-in state is laid over it
        // again before the save. An empty path makes the save build a fresh archive instead of
        // copying a given one.
        form.state = commands->state;
        form.SaveButClick();
        host.ops.fault = nullptr;
        EXPECT_EQ(service->requests.size(), before) << c.what;
        ASSERT_FALSE(host.messages.isEmpty()) << c.what;
        // A save that failed says why after the message's own words.
        EXPECT_TRUE(host.messages.last().startsWith(QStringLiteral("Salvare pe server / \rSalvarea nu s-a facut!")))
            << c.what << ": " << host.messages.last().toStdString();
        EXPECT_NE(form.state.descr, QStringLiteral("Terminat.")) << c.what;
        // A failed store keeps the form open even when it was opened with an archive, so the user
        // can try again.
        EXPECT_EQ(closes, 0) << c.what;
    }
}

TEST_F(NetTest, TheCloseTimeStoreSendsTheGivenArchiveAndClosesTheForm)
{
    const QString given = temp(QStringLiteral("Sav1ixo"));
    const QByteArray bytes = backuptest::pattern(70000, 3);
    writeFile(given, bytes);
    commands->Execute(given);
    EXPECT_EQ(commands->state.flags, QStringLiteral("100000"));
    // Set after Execute, which fills these fields from the remembered account and would overwrite
    // them.
    commands->state.email = service->email;
    commands->state.pass = service->password;
    commands->LoginBClick(); // a confirmed account stores at once
    // One click gives two requests: the login's "/INFO", then the store, with no further button
    // pressed.
    ASSERT_EQ(service->requests.size(), 2);
    const fakeservice::Request &got = service->requests.last();
    EXPECT_EQ(got.lines, QList<QByteArray>{"/PUT_FILE Salvare la inchiderea programului."});
    ASSERT_EQ(got.attachments.size(), 1);
    EXPECT_EQ(got.attachments[0].second, bytes);
    EXPECT_EQ(closes, 1);
    // The remark is a fixed text here, so nobody is asked while the program is closing.
    EXPECT_TRUE(questions.isEmpty());
}

TEST_F(NetTest, WrongPasswordAndWrongCode)
{
    // The change is on the service's side; the form still sends "PAROLA" and gets a refusal.
    service->password = QStringLiteral("ALTA");
    commands->LoginBClick();
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Conectare la server / \rParola este incorecta!")});
    // The offer to mail the password appears after a refused one and goes away again at the next
    // accepted login, checked further down.
    EXPECT_TRUE(commands->state.sendPassShown);
    EXPECT_EQ(commands->state.flags, QStringLiteral("100000"));
    EXPECT_TRUE(commands->state.emailL.isEmpty());
    // "/PASS NO" keeps the reply file.
    EXPECT_EQ(tempFiles().filter(QStringLiteral("Primit")).size(), 1) << tempFiles().join(u' ').toStdString();

    service->password = QStringLiteral("PAROLA");
    service->codeConfirmed = false;
    host.messages.clear();
    commands->LoginBClick();
    EXPECT_FALSE(commands->state.sendPassShown);
    ASSERT_EQ(commands->state.flags, QStringLiteral("011000"));
    commands->state.codConf = QStringLiteral("13");
    commands->CheckCodBClick();
    // The wrong code is filled up to six digits as well and does reach the service. The refusal
    // leaves the code panel up, so another code can be entered.
    EXPECT_EQ(lastRaw(), QByteArray("/CHECKCOD 000013\r\n/INFO\r\n/END\r\n"));
    EXPECT_EQ(host.messages, QStringList{QStringLiteral("Verificare Cod / \rCodul introdus este incorect!")});
    EXPECT_EQ(commands->state.flags, QStringLiteral("011000"));

    // Checks before any network use.
    const int sent = service->requests.size();
    // Seven digits cannot be a six-digit code. Next comes an address with 2 characters before "@",
    // then a password of blanks; each is reported for its own field.
    commands->state.codConf = QStringLiteral("1234567");
    commands->CheckCodBClick();
    commands->state.email = QStringLiteral("ab@apa.ro");
    commands->LoginBClick();
    commands->state.email = QStringLiteral("  client@apa.ro ");
    commands->state.pass = QStringLiteral("   ");
    commands->LoginBClick();
    // The address is trimmed in the state too, although this login was stopped by the missing
    // password.
    EXPECT_EQ(commands->state.email, QStringLiteral("client@apa.ro"));
    EXPECT_EQ(service->requests.size(), sent);
    EXPECT_EQ(problems, (QStringList{QStringLiteral("CodConf: Cod incorect!"),
                                     QStringLiteral("Email: Email incorect!!"),
                                     QStringLiteral("Pass: Lipseste parola!!")}));
}

TEST_F(NetTest, TheListShowsDateAndTimeDeletesAndEmpties)
{
    login();
    // The dates are picked for their edges: a leap day, the first second of a year, and a year
    // before 2000. The service keeps its backups sorted by id, so the rows are expected in that
    // order.
    stock(7, QDateTime(QDate(2024, 2, 29), QTime(23, 59, 58)), QStringLiteral("prima"));
    stock(9, QDateTime(QDate(2025, 1, 1), QTime(0, 0, 1)),
          QStringLiteral("Salvare la inchiderea programului."));
    stock(12, QDateTime(QDate(1999, 12, 31), QTime(12, 0, 0)), QStringLiteral("***"));
    commands->LoadButClick();
    EXPECT_EQ(lastRaw(), QByteArray("/GET_STOC\r\n/END\r\n"));
    EXPECT_EQ(commands->state.flags, QStringLiteral("00101"));
    EXPECT_EQ(listRows(), (QList<QStringList>{
                              {"7", "29.02.2024", "23:59:58", "prima"},
                              {"9", "01.01.2025", "00:00:01", "Salvare la inchiderea programului."},
                              {"12", "31.12.1999", "12:00:00", "***"},
                          }));
    EXPECT_TRUE(commands->state.loadSBEnabled && commands->state.delSBEnabled);
    EXPECT_TRUE(commands->state.panelsEnabled);

    // "Nu" deletes nothing.
    host.answers = {7};
    // This uses up the one queued answer. With none queued the host agrees, which is why the
    // deletes below go through.
    commands->DelSBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/GET_STOC\r\n/END\r\n"));

    // Row 0 is backup 7. Afterwards 9 and 12 are left and the current row is the last one, index
    // 1, so the next two clicks delete 12 and then 9, and the final request is "/DEL 9".
    commands->state.s1Row = 0;
    commands->DelSBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/DEL 7\r\n/END\r\n"));
    EXPECT_EQ(listRows().size(), 2);
    EXPECT_EQ(listRows().first().first(), QStringLiteral("9"));
    EXPECT_EQ(commands->state.s1Row, 1); // on the last row
    EXPECT_EQ(service->stock.count(7), 0u);

    commands->DelSBClick();
    commands->DelSBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/DEL 9\r\n/END\r\n"));
    EXPECT_TRUE(listRows().isEmpty());
    // With no row left there is nothing to fetch or delete, so both buttons go off.
    EXPECT_FALSE(commands->state.loadSBEnabled || commands->state.delSBEnabled);

    commands->BackButClick();
    EXPECT_EQ(commands->state.flags, QStringLiteral("00110"));
    // Going back drops the model and deletes the table file it was reading, so a later list starts
    // from a new download.
    EXPECT_EQ(commands->S1(), nullptr);
    EXPECT_FALSE(QFile::exists(commands->stocPath()));
    EXPECT_TRUE(service->violations.isEmpty()) << service->violations.join(u'\n').toStdString();
}

TEST_F(NetTest, TheListAttachmentComesOutExactWhateverTheLinesBeforeEnd)
{
    login();
    // The length must equal the 1200 announced in the attachment line, because the bytes follow
    // "/END" with no mark of their own and are cut out by that count.
    const QByteArray bytes = backuptest::pattern(1200, 5);
    service->script.replyOverride = QByteArray("/MSG_DLG x\r\nGUNOI fara sens\r\n/DATAIN 01.01.2020\r\n"
                                               "#ATTACH Stoc.dbf : 1200\r\n/END\r\n") +
                                    bytes;
    commands->LoadButClick();
    EXPECT_EQ(readFile(commands->stocPath()), bytes);
    // Not a table: an empty list.
    EXPECT_TRUE(listRows().isEmpty());
    EXPECT_FALSE(commands->state.loadSBEnabled || commands->state.delSBEnabled);
    // The lines around the unknown one still take effect: the date is applied although the line
    // before it made no sense.
    EXPECT_EQ(commands->state.dataInL, QStringLiteral("01.01.2020"));
}

TEST_F(NetTest, StoreListFetchRestoresTheDataFolder)
{
    backuptest::fillDataFolder(host.data);
    login();
    // Taken before the store, so it is the state that the fetch at the end has to bring back.
    const auto original = backuptest::snapshot(host.data);
    commands->SaveButClick();
    ASSERT_EQ(service->stock.size(), 1u);
    const int id = service->stock.begin()->first;

    // One table is ruined and a stale "Srv" left behind: the first shows that the restore really
    // replaces the data, the second that the fetch clears away such a file.
    writeFile(QDir(host.data).filePath(QStringLiteral("Oameni.dbf")), "stricat");
    writeFile(temp(QStringLiteral("Srv")), "ramas");
    commands->LoadButClick();
    commands->LoadSBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/GET_FILE " + QByteArray::number(id) + "\r\n/END\r\n"));
    // A successful restore asks the program to quit, since the data under it has been replaced.
    EXPECT_EQ(host.quitRequests, 1);
    EXPECT_EQ(host.messages.last(), QStringLiteral("Informatie / ") + backup::texts::kRestaurareReusita);

    auto restored = backuptest::snapshot(host.data);
    for (auto it = original.begin(); it != original.end(); ++it) {
        if (it.key().endsWith(QStringLiteral(".mdx"), Qt::CaseInsensitive))
            continue; // the archive leaves production indexes out
        ASSERT_TRUE(restored.contains(it.key())) << it.key().toStdString();
        QByteArray want = it.value();
        QByteArray got = restored.value(it.key());
        // Byte 28 of a dBase header flags a production index. The archive has no such index, so
        // the flag may differ after a restore; it is blanked on both sides and the other bytes
        // must match. The size test keeps the index within both files.
        if (it.key().endsWith(QStringLiteral(".dbf"), Qt::CaseInsensitive) && want.size() > 28 &&
            got.size() > 28) {
            want[28] = got[28] = 0;
        }
        EXPECT_EQ(got, want) << it.key().toStdString();
    }
    // The download and the store's leftover are gone.
    EXPECT_FALSE(QFile::exists(temp(QString::number(id))));
    EXPECT_FALSE(QFile::exists(temp(QStringLiteral("Srv"))));
    EXPECT_FALSE(QFile::exists(commands->stocPath()));
}

TEST_F(NetTest, AFetchThatCannotBeRestoredKeepsTheData)
{
    backuptest::fillDataFolder(host.data);
    login();
    // The service hands this out like a real backup, so the transfer succeeds and the failure
    // comes at the restore.
    stock(5, QDateTime::currentDateTime(), QStringLiteral("stricata"), "nu e o arhiva");
    const auto original = backuptest::snapshot(host.data);
    commands->LoadButClick();
    host.answers = {7};
    commands->LoadSBClick(); // Nu
    // After the refusal the last request is still the list: the question is asked before the
    // download.
    EXPECT_EQ(lastRaw(), QByteArray("/GET_STOC\r\n/END\r\n"));
    commands->LoadSBClick();
    EXPECT_EQ(lastRaw(), QByteArray("/GET_FILE 5\r\n/END\r\n"));
    // The failure says why: the fetched file is no archive.
    EXPECT_TRUE(
        host.messages.last().startsWith(QStringLiteral("Restaurare date / Restaurare esuata!\rArhiva ")))
        << host.messages.last().toStdString();
    // No quit is requested, because the program can go on with its data, which the next check
    // finds unchanged. The unusable download is removed as well.
    EXPECT_EQ(host.quitRequests, 0);
    EXPECT_EQ(backuptest::snapshot(host.data), original);
    EXPECT_FALSE(QFile::exists(temp(QStringLiteral("5"))));
}

TEST_F(NetTest, ClosingDuringATransferStopsItAndTheNextRequestGoesAtOnce)
{
    const QString given = temp(QStringLiteral("Sav1ixo"));
    // Big enough to need many blocks; with the 40 ms pause set below, the upload is still running
    // when the 5 ms timer looks.
    writeFile(given, backuptest::pattern(3'000'000, 4));
    login();
    commands->Execute(given);
    // Execute went back to the login panel; this puts the account panel up again, as if the user
    // had logged in.
    commands->state.flags = QStringLiteral("001100");
    service->script.delayEachNeedMoreMs = 40;
    QTimer closer;
    closer.setInterval(5);
    // SaveButClick returns only when the transfer is over, so closing has to happen from a timer
    // that fires while it waits. The timer stops itself first, so the form is closed once.
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (exchange->step() == RemoteExchange::Sending && service->requestBlocks > 0) {
            closer.stop();
            commands->FormClose();
        }
    });
    closer.start();
    QElapsedTimer clock;
    clock.start();
    commands->SaveButClick();
    // Half of the 60000 ms wait in the settings: a stop that merely ran into the timeout would
    // miss this bound.
    EXPECT_LT(clock.elapsed(), 30000);
    // The stopped transfer gives the first message and the store that failed because of it the
    // second.
    EXPECT_EQ(host.messages, (QStringList{QStringLiteral("Transmitere date / \rOprire fortata."),
                                          QStringLiteral("Salvare pe server / \rSalvarea nu s-a facut!")}));
    EXPECT_EQ(closes, 0);

    service->script.delayEachNeedMoreMs = 0;
    host.messages.clear();
    clock.restart();
    // The same exchange is used again, so this shows that the broken-off session does not hold up
    // or disturb the next one.
    commands->LoadButClick();
    EXPECT_LT(clock.elapsed(), 30000);
    EXPECT_TRUE(host.messages.isEmpty()) << host.messages.join(u'\n').toStdString();
    EXPECT_EQ(lastRaw(), QByteArray("/GET_STOC\r\n/END\r\n"));
}

TEST_F(NetTest, TheAccountIsRememberedOnlyWhenTicked)
{
    const QString localSet = host.program + QStringLiteral("/Local.set");
    // The tick is kept in the local "Ixo.i" and the account itself in the program folder's
    // "Local.set", so both files are checked.
    platform::IniFile local(QDir(host.local).filePath(QStringLiteral("Ixo.i")));
    commands->state.memoCheck = true;
    commands->LoginBClick();
    EXPECT_EQ(local.read(QStringLiteral("CONST"), QStringLiteral("MEMOPASS")), QStringLiteral("DA"));
    EXPECT_EQ(RememberedAccount(host.program), std::make_pair(service->email, service->password));
    namespace fs = std::filesystem;
    EXPECT_EQ(fs::status(localSet.toStdString()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write);

    // A second form on the same host stands for the next time the form is opened; its Execute has
    // to find the tick and the account in the files.
    NetCommands again(host, *exchange, {});
    again.Execute({});
    EXPECT_TRUE(again.state.memoCheck);
    EXPECT_EQ(again.state.email, service->email);
    EXPECT_EQ(again.state.pass, service->password);

    commands->state.memoCheck = false;
    // Unticking takes effect at the next login, which writes "NU" and removes both stored values.
    commands->LoginBClick();
    EXPECT_EQ(local.read(QStringLiteral("CONST"), QStringLiteral("MEMOPASS")), QStringLiteral("NU"));
    platform::IniFile set(localSet);
    EXPECT_TRUE(set.read(QStringLiteral("CONST"), QStringLiteral("EM")).isEmpty());
    EXPECT_TRUE(set.read(QStringLiteral("CONST"), QStringLiteral("PS")).isEmpty());
    // Run on a form that already holds the account: Execute must empty the fields and not merely
    // leave them as they were.
    again.Execute({});
    EXPECT_FALSE(again.state.memoCheck);
    EXPECT_TRUE(again.state.email.isEmpty());

    // A character beyond three digits: not remembered, and the login still goes out.
    const int logins = service->logins.size();
    commands->state.memoCheck = true;
    // U+4E2D is 20013, five digits, so the password has no three-digit code and "MEMOPASS" becomes
    // "NU" in spite of the tick.
    commands->state.pass = QStringLiteral("PAROLA\u4E2D");
    commands->LoginBClick();
    EXPECT_EQ(local.read(QStringLiteral("CONST"), QStringLiteral("MEMOPASS")), QStringLiteral("NU"));
    EXPECT_TRUE(set.read(QStringLiteral("CONST"), QStringLiteral("PS")).isEmpty());
    // The count is what matters here: the service's password is still "PAROLA", so this login
    // arrives but does not match.
    EXPECT_EQ(service->logins.size(), logins + 1);
}

} // namespace
