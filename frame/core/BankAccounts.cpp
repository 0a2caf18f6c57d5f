/*
 * Keeps the Conturi table and the caller's sorted list of accounts in step. ReadAccounts fills the
 * list, and the add, edit and delete functions expect that same list back: it answers the
 * duplicate check and is changed only after the database write, so an exception from the write
 * leaves it as it was. PaymentAccount works without the list and asks the table directly.
 */
#include "frame/core/BankAccounts.h"

#include "frame/core/Services.h"
#include "platform/sql/Database.h"

#include <algorithm>

namespace frame {

namespace {

// The list must already be sorted, since lower_bound searches by halves; the new entry goes before
// the first one not less than it.
void insertSorted(QStringList &accounts, const QString &iban)
{
    accounts.insert(std::lower_bound(accounts.begin(), accounts.end(), iban), iban);
}

} // namespace

QStringList ReadAccounts(Services &services)
{
    QStringList accounts;
    platform::Statement s =
        services.db().prepare("SELECT DISTINCT CONT FROM Conturi WHERE TRIM(CONT) <> '' ORDER BY CONT");
    while (s.step())
        accounts << QString::fromStdString(s.toText(0));
    return accounts;
}

CompanyAccount PaymentAccount(platform::Database &db, const QString &chosen)
{
    if (!db.hasTable("Conturi"))
        return {};
    // The chosen account sorts first; when another workstation changed or deleted it since, the
    // first account in order comes instead.
    platform::Statement st = db.prepare("SELECT CONT, BANCA FROM Conturi WHERE TRIM(CONT)<>'' "
                                        "ORDER BY TRIM(CONT)<>?, CONT LIMIT 1");
    // Trimmed to match TRIM(CONT) in the query. The comparison gives 0 for the chosen account and
    // 1 for the others, so it comes first; an empty choice matches no row and CONT alone decides.
    st.bind(1, chosen.trimmed().toStdString());
    if (!st.step())
        return {};
    return {QString::fromStdString(st.toText(0)).trimmed(), QString::fromStdString(st.toText(1)).trimmed()};
}

AccountChange AddAccount(Services &services, QStringList &accounts, const QString &iban, const QString &bank)
{
    if (accounts.contains(iban))
        return AccountChange::Duplicate;
    // The account and its id in one commit.
    platform::Transaction tx = services.db().transaction();
    services.db().execute(
        "INSERT INTO Conturi (IDCONT, CONT, BANCA) VALUES (?, ?, ?)",
        {services.NextID(QStringLiteral("IDCONT")), iban.toStdString(), bank.toStdString()});
    tx.commit();
    insertSorted(accounts, iban);
    return AccountChange::Stored;
}

AccountChange EditAccount(Services &services, QStringList &accounts, const QString &selected,
                          const QString &iban, const QString &bank)
{
    // An unchanged account number is in the list already, so it is let through to allow a change
    // of the bank alone.
    if (iban != selected && accounts.contains(iban))
        return AccountChange::Duplicate;
    services.db().execute("UPDATE Conturi SET CONT = ?, BANCA = ? WHERE CONT = ?",
                          {iban.toStdString(), bank.toStdString(), selected.toStdString()});
    // Removed and inserted again, not replaced in place, because the new number may sort
    // elsewhere.
    accounts.removeAll(selected);
    insertSorted(accounts, iban);
    return AccountChange::Stored;
}

void DeleteAccount(Services &services, QStringList &accounts, const QString &selected)
{
    services.db().execute("DELETE FROM Conturi WHERE CONT = ?", {selected.toStdString()});
    accounts.removeAll(selected);
}

} // namespace frame
