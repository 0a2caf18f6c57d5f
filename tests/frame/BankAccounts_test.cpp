// The company's bank accounts: stored rows and the list that follows them.
#include "FrameTest.h"
#include "frame/core/BankAccounts.h"
#include "frame/core/Checks.h"
#include "frame/core/Schema.h"
#include "frame/core/Services.h"

#include "platform/sql/Database.h"

using namespace frame;

namespace {

class BankAccountsTest : public FrameTest
{
protected:
    void SetUp() override
    {
        FrameTest::SetUp();
        services = std::make_unique<Services>(makeFolders(), QStringLiteral("PC - ion"));
        CreateDatabase(services->db());
    }
    // IDCONT, CONT, BANCA of every row in IBAN order.
    QStringList rows()
    {
        QStringList out;
        platform::Statement s =
            services->db().prepare("SELECT IDCONT, CONT, BANCA FROM Conturi ORDER BY CONT, IDCONT");
        while (s.step())
            out << QString::fromStdString(s.toText(0) + "|" + s.toText(1) + "|" + s.toText(2));
        return out;
    }
    std::unique_ptr<Services> services;
};

const QString A = QStringLiteral("RO49AAAA1B31007593840000");
const QString B = QStringLiteral("RO09BCYP0000001234567890");

TEST_F(BankAccountsTest, AddEditDeleteFollowTheTable)
{
    QStringList list = ReadAccounts(*services);
    EXPECT_TRUE(list.isEmpty());

    EXPECT_EQ(AddAccount(*services, list, B, "Banca B"), AccountChange::Stored);
    EXPECT_EQ(AddAccount(*services, list, A, "Banca \"A\""), AccountChange::Stored);
    EXPECT_EQ(list, QStringList({B, A}));
    EXPECT_EQ(rows(), QStringList({"1|" + B + "|Banca B", "2|" + A + "|Banca \"A\""}));

    // A duplicate is refused and writes nothing.
    EXPECT_EQ(AddAccount(*services, list, A, "Alta"), AccountChange::Duplicate);
    EXPECT_EQ(EditAccount(*services, list, B, A, "Alta"), AccountChange::Duplicate);
    EXPECT_EQ(rows().size(), 2);

    // Edit to itself: the row is updated, the list keeps one entry.
    EXPECT_EQ(EditAccount(*services, list, A, A, ""), AccountChange::Stored);
    EXPECT_EQ(list, QStringList({B, A}));
    EXPECT_EQ(rows().last(), "2|" + A + "|");

    DeleteAccount(*services, list, A);
    DeleteAccount(*services, list, B);
    EXPECT_TRUE(list.isEmpty());
    EXPECT_TRUE(rows().isEmpty());
    EXPECT_TRUE(ReadAccounts(*services).isEmpty());
}

TEST_F(BankAccountsTest, AValidIbanOfAnUnknownBankIsStoredWithAnEmptyName)
{
    QString iban = QStringLiteral("ro18 zzzz 1B31 0075 9384 0000");
    QString bank = QStringLiteral("x");
    ASSERT_TRUE(CheckIBAN(iban, bank));
    EXPECT_EQ(iban, "RO18ZZZZ1B31007593840000");
    EXPECT_TRUE(bank.isEmpty());
    QStringList list;
    EXPECT_EQ(AddAccount(*services, list, iban, bank), AccountChange::Stored);
    EXPECT_EQ(ReadAccounts(*services), QStringList({iban}));
}

TEST_F(BankAccountsTest, AFailedInsertLeavesTheListAsTheTableIs)
{
    QStringList list;
    ASSERT_EQ(AddAccount(*services, list, A, "Banca A"), AccountChange::Stored);
    // An id wider than its column: the engine refuses the row.
    services->settings().WriteIndex(QStringLiteral("IDCONT"), std::int64_t{123456789012});
    EXPECT_ANY_THROW(AddAccount(*services, list, B, "Banca B"));
    EXPECT_EQ(list, QStringList({A}));
    EXPECT_EQ(ReadAccounts(*services), list);
}

// The payment account is the chosen one while the table holds it, else the first in order.
TEST_F(BankAccountsTest, ThePaymentAccountIsTheChosenOneWhileItIsStored)
{
    EXPECT_TRUE(PaymentAccount(services->db(), A).iban.isEmpty());
    QStringList list;
    ASSERT_EQ(AddAccount(*services, list, A, "Banca A"), AccountChange::Stored);
    ASSERT_EQ(AddAccount(*services, list, B, "Banca B"), AccountChange::Stored);
    const QString C = QStringLiteral("RO80BTRL0000000012345678");
    const struct
    {
        QString chosen, iban, bank;
    } cases[] = {
        {QString(), B, "Banca B"}, // none chosen: the first in order
        {A, A, "Banca A"},         // the one chosen
        {B, B, "Banca B"},         // the first, chosen
        {C, B, "Banca B"},         // chosen, then deleted by another workstation
        {QStringLiteral(" ") + A, A, "Banca A"},
    };
    for (const auto &c : cases) {
        const CompanyAccount account = PaymentAccount(services->db(), c.chosen);
        EXPECT_EQ(account.iban, c.iban) << c.chosen.toStdString();
        EXPECT_EQ(account.bank, c.bank) << c.chosen.toStdString();
    }
}

} // namespace
