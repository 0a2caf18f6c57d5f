// The remote-copy form on screen: its panels follow the handlers, the
// password dialog checks its text, and the backup reaches the form from its
// button and from the close-time question.
#include "backup/forms/TNetF.h"

#include "../archive_fixture.h"
#include "FakeBackupService.h"
#include "backup/forms/TForm21.h"
#include "backup/service/CloseBackup.h"
#include "controls/TFadeButton.h"
#include "controls/TNumericF.h"
#include "controls/grid/TListGrid.h"
#include "remote_fixture.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace backup;
using fakeservice::FakeBackupService;

namespace {

// Runs `step` on the modal form of type T as soon as it shows.
template <typename T> void whenModal(const std::function<void(T *)> &step)
{
    // The nested event loop of a modal form runs only after this function has returned, so the
    // timer lives on the heap and the lambda holds copies of the timer and of `step`. Call this
    // before the code that opens the form, since that call blocks until the form closes.
    auto *timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, step] {
        // A modal widget of another type fails the cast, and polling goes on until a T is active.
        if (auto *form = qobject_cast<T *>(QApplication::activeModalWidget())) {
            // Stopping comes before the step, because a step may itself run the event loop, for
            // example while a login waits for its reply, and a live timer would then start the
            // step a second time.
            timer->stop();
            timer->deleteLater();
            step(form);
        }
    });
    timer->start();
}

// Drives the real forms against a fake service living in the same process. The service is declared
// after the temporary store, so it is destroyed first and its folder outlasts it.
class FormTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The service comes first because the address and port in the settings are read from it.
        service = std::make_unique<FakeBackupService>(store.path());
        settings.addressUrl = service->addressUrl();
        settings.port = service->tcpPort();
        settings.waitMs = 5000;
        // A proxy configured on the machine must not catch the loopback traffic.
        settings.proxy = QNetworkProxy(QNetworkProxy::NoProxy);
        settings.programFolder = host.program;
        // Problems are recorded instead of shown, so no message box blocks the test. The class
        // name in front tells which kind of control was passed along.
        dialogs.showProblem = [this](QWidget *control, const QString &text) {
            problems.append(control->metaObject()->className() + QStringLiteral(": ") + text);
        };
        // An empty optional hands back no text, and no input box opens to wait for a user.
        dialogs.inputQuery = [](QWidget *, const QString &, const QString &) {
            return std::optional<QString>();
        };
    }

    void typeAccount(TNetF &form)
    {
        form.Email->setText(service->email);
        form.Pass->setText(service->password);
    }

    backuptest::ScriptedHost host;
    QTemporaryDir store;
    std::unique_ptr<FakeBackupService> service;
    remote::RemoteSettings settings;
    NetDialogs dialogs;
    QStringList problems;
};

TEST_F(FormTest, PanelsAndHeightFollowTheHandlers)
{
    TNetF form(host, settings, dialogs);
    form.commands().Execute({});
    form.show();
    // An unset or non-numeric variable reads as 0, which skips both waits.
    const int showMs = qEnvironmentVariableIntValue("QUENTA_SHOW_MS"); // time for a screenshot
    if (showMs)
        QTest::qWait(showMs);
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Copie / Recupereaza date la Distanta"));
    EXPECT_TRUE(form.Panel2->isVisible());
    EXPECT_FALSE(form.Panel4->isVisible() || form.Panel5->isVisible() || form.Panel6->isVisible());
    EXPECT_FALSE(form.SendPassB->isVisible());
    EXPECT_FALSE(form.Panel3->isVisible());
    EXPECT_EQ(form.height(), remote::formHeight(QStringLiteral("100000")));

    // A text that is no address must give exactly one message, passed with a line edit as its
    // control.
    form.Email->setText(QStringLiteral("gresit"));
    form.LoginB->click();
    EXPECT_EQ(problems, QStringList{QStringLiteral("QLineEdit: Email incorect!!")});

    // Set before the login, because the unconfirmed account is what brings up the code controls:
    // the expected height moves from the flags "100000" to "011000".
    service->codeConfirmed = false;
    typeAccount(form);
    form.LoginB->click();
    EXPECT_TRUE(form.Panel1->isVisible() && form.Panel4->isVisible() && form.CheckCodB->isVisible());
    EXPECT_FALSE(form.Panel2->isVisible());
    EXPECT_EQ(form.EmailL->text(), service->email);
    EXPECT_EQ(form.DataInL->text(), QStringLiteral("05.03.2019"));
    EXPECT_EQ(form.CodConf->text(), QStringLiteral("0"));
    EXPECT_EQ(form.height(), remote::formHeight(QStringLiteral("011000")));

    form.CodConf->setText(QStringLiteral("12"));
    form.CheckCodB->click();
    // The typed "12" is padded to six digits, and the account information is asked for in the same
    // request.
    EXPECT_EQ(service->requests.last().raw, QByteArray("/CHECKCOD 000012\r\n/INFO\r\n/END\r\n"));
    EXPECT_TRUE(form.Panel4->isVisible() && form.Panel5->isVisible());
    EXPECT_EQ(form.height(), remote::formHeight(QStringLiteral("00110")));

    // The stock is filled directly under ids 3 and 4, and the next id is moved past them so that a
    // later store could not reuse one.
    service->stock[3] = {QDateTime(QDate(2026, 11, 30), QTime(8, 15, 0)), QStringLiteral("noiembrie"), "a"};
    service->stock[4] = {QDateTime(QDate(2026, 12, 11), QTime(17, 2, 9)), QStringLiteral("<b>html</b>"), "b"};
    service->nextId = 5;
    form.LoadBut->click();
    EXPECT_TRUE(form.Panel6->isVisible() && form.Panel4->isVisible());
    EXPECT_FALSE(form.Panel5->isVisible());
    EXPECT_EQ(form.height(), remote::formHeight(QStringLiteral("00101")));
    ASSERT_NE(form.S1Grid->model(), nullptr);
    EXPECT_EQ(form.S1Grid->model()->rowCount(), 2);
    EXPECT_TRUE(form.S1Grid->isColumnHidden(1));
    EXPECT_TRUE(form.LoadSB->isEnabled() && form.DelSB->isEnabled());
    if (showMs)
        QTest::qWait(showMs);

    // Row 1 shows the entry with id 4, so the request below proves that the selected row is
    // translated to its id and not sent as a row number.
    form.S1Grid->setCurrentIndex(form.S1Grid->model()->index(1, 0));
    form.DelSB->click();
    EXPECT_EQ(service->requests.last().raw, QByteArray("/DEL 4\r\n/END\r\n"));
    EXPECT_EQ(form.S1Grid->model()->rowCount(), 1);
    // The test selects nothing again: this click has to remove the one remaining row, after which
    // both row buttons must be disabled.
    form.DelSB->click();
    EXPECT_EQ(form.S1Grid->model()->rowCount(), 0);
    EXPECT_FALSE(form.LoadSB->isEnabled() || form.DelSB->isEnabled());

    // Going back detaches the model from the grid altogether and restores the height of the
    // earlier state.
    form.BackBut->click();
    EXPECT_EQ(form.S1Grid->model(), nullptr);
    EXPECT_EQ(form.height(), remote::formHeight(QStringLiteral("00110")));
}

TEST_F(FormTest, ThePasswordDialogWantsAPassword)
{
    QStringList shown;
    TEditPassF dialog([&](QWidget *, const QString &text) { shown.append(text); });
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Schimbare parola"));
    bool accepted = true;
    // Armed before `Execute`, which does not return until the dialog closes.
    whenModal<TEditPassF>([&](TEditPassF *d) {
        // Three blanks count as no password: the message is given once and the dialog stays open
        // for another try.
        QTest::keyClicks(d->PassN, QStringLiteral("   "));
        d->MemoBut->click();
        EXPECT_TRUE(d->isVisible());
        d->PassN->clear();
        // The text is normalised on acceptance: outer blanks go, the double blank becomes one and
        // letters turn to capitals, so " noua  parola " ends as "NOUA PAROLA".
        QTest::keyClicks(d->PassN, QStringLiteral(" noua  parola "));
        d->MemoBut->click();
    });
    accepted = dialog.Execute();
    EXPECT_TRUE(accepted);
    EXPECT_EQ(shown, QStringList{QStringLiteral("Nu ati scris nicio parola!")});
    EXPECT_EQ(dialog.PassN->text(), QStringLiteral("NOUA PAROLA"));

    // The second run starts with the accepted password still in the field, so the empty text
    // afterwards shows that it is not carried over.
    whenModal<TEditPassF>([](TEditPassF *d) { d->CloseBut->click(); });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(dialog.PassN->text().isEmpty());
}

TEST_F(FormTest, TheBackupFormsButtonOpensTheRemoteCopy)
{
    installRemoteCopy(host, settings, dialogs);
    TForm21 backupForm(host);
    backupForm.show();
    // A click on a disabled button does nothing, so the test stops here if the installed remote
    // copy did not enable it.
    ASSERT_TRUE(backupForm.ServBut->isEnabled());
    QString caption;
    bool loginOnly = false;
    // The form is inspected while it is open, and the results are copied to locals that outlast
    // it.
    whenModal<TNetF>([&](TNetF *form) {
        caption = form->windowTitle();
        loginOnly = form->Panel2->isVisible() && !form->Panel5->isVisible();
        form->close();
    });
    backupForm.ServBut->click();
    EXPECT_EQ(caption, QStringLiteral("Copie / Recupereaza date la Distanta"));
    EXPECT_TRUE(loginOnly);
    // Opening and closing the form without a login must not touch the network.
    EXPECT_EQ(service->connections, 0);
}

TEST_F(FormTest, AtCloseDaSendsTheDaysBackupAndNuSendsNothing)
{
    backuptest::fillDataFolder(host.data);
    installRemoteCopy(host, settings, dialogs);
    int forms = 0;
    const auto loginWhenShown = [&] {
        whenModal<TNetF>([&](TNetF *form) {
            ++forms;
            typeAccount(*form);
            form->LoginB->click(); // a confirmed account stores the archive, then the form closes
        });
    };

    host.answers = {kResultDa, kResultDa};
    loginWhenShown();
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    EXPECT_EQ(forms, 1);
    // The login and the store make two requests. The assertion also guards the `last()` below.
    ASSERT_EQ(service->requests.size(), 2);
    // This reference points into the service's request list, so it is used up before another
    // request can be appended.
    const fakeservice::Request &put = service->requests.last();
    EXPECT_EQ(put.lines, QList<QByteArray>{"/PUT_FILE Salvare la inchiderea programului."});
    ASSERT_EQ(put.attachments.size(), 1);
    EXPECT_EQ(put.attachments[0].second, backuptest::readFile(host.temp + QStringLiteral("/Sav1ixo")));
    EXPECT_EQ(service->stock.size(), 1u);

    host.answers = {kResultDa, 7};
    EXPECT_EQ(closeTimeBackup(host), CloseAnswer::Quit);
    // The service answers from this same event loop, so a request sent late gets time to arrive
    // before the count is compared.
    QTest::qWait(50);
    EXPECT_EQ(forms, 1);
    EXPECT_EQ(service->requests.size(), 2);
}

} // namespace
