/*
 * Gathers one consumer's figures from three tables and feeds them to ComputeBalance. LoadAccount
 * runs its queries inside a single consistent read and does no more arithmetic than summing the
 * receipts. ConsumerBalance loads first and passes an unknown consumer on as an empty result.
 */
#include "billing/Accounts.h"

#include "platform/sql/Database.h"

namespace billing {

std::optional<ConsumerAccount> LoadAccount(platform::Database &db, std::int64_t idom)
{
    // One state of the folder, read while other workstations go on committing.
    return db.readConsistently([&]() -> std::optional<ConsumerAccount> {
        // Declared inside the callback so that a repeated read starts empty; outside it, rows from
        // an abandoned attempt would be counted twice.
        ConsumerAccount account;
        {
            platform::Statement st = db.prepare("SELECT REST, CSTOP, CDATASTOP FROM Oameni WHERE IDOM=?");
            st.bind(1, idom);
            if (!st.step())
                return std::nullopt;
            account.REST = storedAmount(st.toDouble(0));
            account.stop.active = st.toText(1) == "X";
            account.stop.date = QDate::fromString(QString::fromStdString(st.toText(2)), Qt::ISODate);
        }
        {
            // ComputeBalance takes the first invoice as the oldest and walks back from the last,
            // so this order decides which ones remain unpaid.
            platform::Statement st =
                db.prepare("SELECT DATAF, TOTAL FROM Facturi WHERE IDOM=? ORDER BY DATAF, NRF");
            st.bind(1, idom);
            while (st.step())
                account.invoices.push_back(
                    {QDate::fromString(QString::fromStdString(st.toText(0)), Qt::ISODate),
                     storedAmount(st.toDouble(1))});
        }
        {
            // PENAL stays out of the sum: collected is set against invoices and opening balance
            // only.
            platform::Statement st = db.prepare("SELECT SUMA, RESTANTA FROM Chitante WHERE IDOM=?");
            st.bind(1, idom);
            while (st.step())
                account.collected =
                    account.collected + storedAmount(st.toDouble(0)) + storedAmount(st.toDouble(1));
        }
        return account;
    });
}

std::optional<Balance> ConsumerBalance(platform::Database &db, const AdminSettings &settings,
                                       std::int64_t idom, QDate date, QDate today)
{
    const std::optional<ConsumerAccount> account = LoadAccount(db, idom);
    if (!account)
        return std::nullopt;
    return ComputeBalance(settings, account->REST, account->invoices, account->collected, account->stop, date,
                          today);
}

} // namespace billing
