// The water service's own bank accounts in Conturi.DBF. The list a form shows
// follows each change only once the row is stored, so an engine error leaves
// the list as the table is.
#pragma once

#include <QString>
#include <QStringList>

namespace platform {
class Database;
}

namespace frame {

class Services;

// The distinct non-blank accounts in ascending order.
QStringList ReadAccounts(Services &services);

struct CompanyAccount
{
    QString iban;
    QString bank;
};

// The service's payment account: `chosen` (AdminSettings::Cont) while Conturi holds it, else
// the first account in ascending order; empty when there is none.
CompanyAccount PaymentAccount(platform::Database &db, const QString &chosen);

enum class AccountChange { Stored, Duplicate };

// Stores a new account with the next "IDCONT" id, then adds it to `accounts`
// (kept sorted). An account already listed is refused. Engine errors throw
// platform::SqlError and leave `accounts` unchanged.
AccountChange AddAccount(Services &services, QStringList &accounts, const QString &iban, const QString &bank);

// Changes the row of `selected` to the new account and bank; storing it
// unchanged is allowed, another listed account is refused.
AccountChange EditAccount(Services &services, QStringList &accounts, const QString &selected,
                          const QString &iban, const QString &bank);

// Deletes the rows of `selected`, then drops it from `accounts`.
void DeleteAccount(Services &services, QStringList &accounts, const QString &selected);

} // namespace frame
