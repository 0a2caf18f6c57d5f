// The administration form's bank accounts and password change, as the user
// drives them: the IBAN dialog, the messages and the list beside the table.
#include "FrameTest.h"
#include "forms_fixture.h"

#include "frame/core/AdminPassword.h"
#include "frame/core/BankAccounts.h"
#include "frame/core/Services.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TAddCont.h"
#include "frame/forms/TErori.h"
#include "platform/registry/Registry.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <deque>

using namespace frame;

namespace {

const QString Btrl = QStringLiteral("RO80BTRL0000000012345678");
const QString Rncb = QStringLiteral("RO56RNCB0000000012345678");

class AdminAccessTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        frame = std::make_unique<Frame>(program, home);
        frame->Erori().beep = [this] { ++beeps; };
        frame->Start();
        ASSERT_TRUE(QTest::qWaitFor([&] { return frame->Started(); }, 20000));
        accounts = std::make_unique<AccountsPanel>(*frame);
        password = std::make_unique<PasswordPanel>(*frame);
    }
    void TearDown() override
    {
        delete watch;
        accounts.reset();
        password.reset();
        frame.reset();
    }
    // Each modal window in turn: the IBAN dialog gets the next typed text
    // (empty: "&Renunt"), a message records its text and gets the next answer.
    void drive(std::deque<QString> typed, std::deque<const char *> answers)
    {
        m_typed = std::move(typed);
        m_answers = std::move(answers);
        next();
    }
    void next()
    {
        watch = whenModal([this](QWidget *modal) {
            if (auto *dialog = qobject_cast<TAddCont *>(modal)) {
                const QString text = m_typed.front();
                m_typed.pop_front();
                dialogStates << dialog->Cont->text() + "|" + dialog->Banca->text();
                if (text.isEmpty()) {
                    dialog->CloseBut->click();
                } else {
                    dialog->Cont->clear();
                    QTest::keyClicks(dialog->Cont, text);
                    dialogStates << dialog->Banca->text() + (dialog->MemoBut->isEnabled() ? "+" : "-");
                    // A disabled "&Memoreaza" leaves only "&Renunt".
                    (dialog->MemoBut->isEnabled() ? dialog->MemoBut : dialog->CloseBut)->click();
                }
            } else if (auto *erori = qobject_cast<TErori *>(modal)) {
                messages << erori->titleLabel()->text() + "|" + erori->textLabel()->text();
                const char *answer = m_answers.front();
                m_answers.pop_front();
                erori->findChild<QPushButton *>(answer)->click();
            }
            if (!m_typed.empty() || !m_answers.empty())
                next();
        });
    }
    QStringList listed() const
    {
        QStringList out;
        for (int i = 0; i < accounts->Cont->count(); ++i)
            out << accounts->Cont->itemText(i);
        return out;
    }

    std::unique_ptr<Frame> frame;
    std::unique_ptr<AccountsPanel> accounts;
    std::unique_ptr<PasswordPanel> password;
    QPointer<QTimer> watch;
    QStringList messages, dialogStates;
    int beeps = 0;
    std::deque<QString> m_typed;
    std::deque<const char *> m_answers;
};

TEST_F(AdminAccessTest, AccountsAddEditDuplicateAndDelete)
{
    accounts->LoadAccounts();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(accounts->EditContB->isEnabled());
    EXPECT_FALSE(accounts->DelContB->isEnabled());

    // Typed in lower case: checked while typed, stored in upper case.
    drive({"ro80btrl0000000012345678"}, {});
    accounts->AddContBClick();
    EXPECT_EQ(dialogStates.last(), "BANCA TRANSILVANIA SA+");
    EXPECT_EQ(listed(), QStringList({Btrl}));
    EXPECT_EQ(accounts->Banca->text(), "BANCA TRANSILVANIA SA");
    EXPECT_TRUE(accounts->EditContB->isEnabled());

    drive({Btrl}, {"BE4"});
    accounts->AddContBClick();
    EXPECT_EQ(messages, QStringList({"Adaugare IBAN|\nContul IBAN exista deja in lista!"}));

    drive({Rncb}, {});
    accounts->AddContBClick();
    EXPECT_EQ(listed(), QStringList({Rncb, Btrl}));
    EXPECT_EQ(accounts->Cont->currentText(), Rncb);

    // Edit to itself: the dialog opens on the account with its bank, one entry stays.
    dialogStates.clear();
    drive({Rncb}, {});
    accounts->EditContBClick();
    EXPECT_EQ(dialogStates.first(), Rncb + "|BANCA COMERCIALA ROMANA SA (BCR)");
    EXPECT_EQ(listed(), QStringList({Rncb, Btrl}));
    EXPECT_EQ(ReadAccounts(*frame->services()), listed());

    // An invalid IBAN keeps "&Memoreaza" disabled: nothing changes.
    drive({"RO00BTRL0000000012345678"}, {});
    accounts->AddContBClick();
    EXPECT_EQ(dialogStates.last(), "Cont incorect !-");
    EXPECT_EQ(listed(), QStringList({Rncb, Btrl}));

    // "Nu" keeps the account; "Da" deletes it.
    drive({}, {"BE2"});
    accounts->DelContBClick();
    EXPECT_EQ(listed(), QStringList({Rncb, Btrl}));
    drive({}, {"BE1"});
    accounts->DelContBClick();
    drive({}, {"BE1"});
    accounts->DelContBClick();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_FALSE(accounts->DelContB->isEnabled());
    EXPECT_TRUE(ReadAccounts(*frame->services()).isEmpty());
}

// The account selected in the list is the payment account for the rest of the run: showing the
// list again keeps it, and deleting it makes the first account the payment account.
TEST_F(AdminAccessTest, TheSelectedAccountIsThePaymentAccount)
{
    const QString &chosen = frame->services()->admin().Cont;
    accounts->LoadAccounts();
    drive({Btrl}, {});
    accounts->AddContBClick();
    drive({Rncb}, {});
    accounts->AddContBClick();
    ASSERT_EQ(listed(), QStringList({Rncb, Btrl}));
    EXPECT_EQ(chosen, Rncb);
    accounts->Cont->setCurrentIndex(1);
    EXPECT_EQ(chosen, Btrl);
    accounts->LoadAccounts();
    EXPECT_EQ(accounts->Cont->currentText(), Btrl);
    EXPECT_EQ(chosen, Btrl);
    drive({}, {"BE1"});
    accounts->DelContBClick();
    EXPECT_EQ(chosen, Rncb);
}

TEST_F(AdminAccessTest, AFailedInsertShowsTheEngineTextAndLeavesTheList)
{
    accounts->LoadAccounts();
    frame->services()->settings().WriteIndex(QStringLiteral("IDCONT"), std::int64_t{123456789012});
    drive({Btrl}, {"BE4"});
    accounts->AddContBClick();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages.first().startsWith("Ixo|")) << messages.first().toStdString();
    EXPECT_TRUE(listed().isEmpty());
    EXPECT_TRUE(ReadAccounts(*frame->services()).isEmpty());
}

TEST_F(AdminAccessTest, PasswordChangeAndRemoval)
{
    auto stored = [this] {
        return frame->services()->settings().ReadRegistry(platform::Registry::ProgramProduct,
                                                          PasswordValueName);
    };
    password->Edit1->setText("apa");
    password->Edit2->setText("apA");
    drive({}, {"BE4"});
    password->BitBtn1Click();
    EXPECT_EQ(messages.last(), "Eroare la completare|Nu ati scris parola noua la fel in cele doua casute !");
    EXPECT_GE(beeps, 1);
    EXPECT_TRUE(stored().isEmpty());

    // Enter in the second edit presses the button.
    password->Edit2->setText("apa");
    drive({}, {"BE4"});
    QTest::keyClick(password->Edit2, Qt::Key_Return);
    EXPECT_EQ(messages.last(), "Confirmare|Parola a fost schimbata cu succes!");
    EXPECT_EQ(stored(), *CodeazaStr("apa"));
    EXPECT_TRUE(password->Edit1->text().isEmpty());

    drive({}, {"BE2"});
    password->BitBtn1Click();
    EXPECT_EQ(messages.last(),
              "Eroare la completare|ATENTIE !\nDoriti sa dezactivati parola de administrator?");
    EXPECT_EQ(stored(), *CodeazaStr("apa"));
    drive({}, {"BE1"});
    password->BitBtn1Click();
    EXPECT_TRUE(stored().isEmpty());
    EXPECT_EQ(messages.size(), 4);
}

// The IBAN is the dialog's one field: Enter on a valid one stores it, as Enter on the last field
// presses a dialog's button; on an invalid one Enter leaves the dialog open for it to be mended.
TEST(TAddCont, EnterOnAValidIbanStoresIt)
{
    TAddCont dialog;
    whenModal([&](QWidget *) {
        QTest::keyClicks(dialog.Cont, QStringLiteral("ro80btrl0000000012345678"));
        QTest::keyClick(dialog.Cont, Qt::Key_Return);
    });
    EXPECT_TRUE(dialog.Execute());
    EXPECT_EQ(dialog.Cont->text(), Btrl);

    bool stillOpen = false;
    whenModal([&](QWidget *modal) {
        dialog.Cont->clear();
        QTest::keyClicks(dialog.Cont, QStringLiteral("RO00BTRL0000000012345678"));
        QTest::keyClick(dialog.Cont, Qt::Key_Return);
        stillOpen = modal->isVisible();
        QTest::keyClick(dialog.Cont, Qt::Key_Escape);
    });
    EXPECT_FALSE(dialog.Execute());
    EXPECT_TRUE(stillOpen);
}

} // namespace
