/*
 * Gathers what one e-invoice needs from the database: the Facturi row gives the invoice, its IDOM
 * leads to the consumer in Oameni, and the settings' Cont selects the bank account. All three
 * reads run inside one readConsistently callback and must stay there to describe the same state. A
 * missing invoice ends the load with nullopt, while a missing consumer only leaves consumerFound
 * false.
 */
#include "documents/einvoice/EInvoiceData.h"

#include "frame/core/BankAccounts.h"
#include "platform/sql/Database.h"

namespace documents {

namespace {

QString Text(platform::Statement &st, int column)
{
    return QString::fromStdString(st.toText(column));
}

} // namespace

std::optional<EInvoiceRows> LoadEInvoiceRows(platform::Database &db, const frame::AdminSettings &settings,
                                             std::int64_t idfact)
{
    // One state of the folder, read while other workstations go on committing.
    return db.readConsistently([&]() -> std::optional<EInvoiceRows> {
        EInvoiceRows rows;
        rows.input.settings = settings;
        EInvoiceInvoice &inv = rows.input.invoice;
        std::int64_t idom = 0;
        {
            // Values are fetched by position, so a column inserted mid-list shifts the indexes
            // after it.
            platform::Statement st =
                db.prepare("SELECT IDOM, SERIEF, NRF, DATAF, IDX0, IDX1, TOTAL, CONSUMA, PIERDERE, "
                           "PRETUA, PRETUC, ABONAMENT, NRLUNI FROM Facturi WHERE IDFACT=?");
            st.bind(1, idfact);
            if (!st.step())
                return std::nullopt;
            idom = static_cast<std::int64_t>(st.toDouble(0));
            inv.SERIEF = Text(st, 1);
            // Going through qint64 keeps 1234567 as "1234567"; formatting the double directly
            // would give "1.23457e+06".
            inv.NRF = QString::number(static_cast<qint64>(st.toDouble(2)));
            // Text that is not an ISO date gives an invalid QDate, not an error.
            inv.DATAF = QDate::fromString(Text(st, 3), Qt::ISODate);
            inv.IDX0 = st.toDouble(4);
            inv.IDX1 = st.toDouble(5);
            inv.TOTAL = st.toDouble(6);
            inv.lines.CONSUMA = st.toDouble(7);
            inv.lines.PIERDERE = st.toDouble(8);
            inv.lines.PRETUA = st.toDouble(9);
            inv.lines.PRETUC = st.toDouble(10);
            inv.lines.ABONAMENT = st.toDouble(11);
            inv.lines.NRLUNI = st.toDouble(12);
        }
        {
            // The persons are the consumer's: the invoice keeps none.
            platform::Statement st =
                db.prepare("SELECT NUMEP, CNP, ADRESA, LOC, NRPERS FROM Oameni WHERE IDOM=?");
            st.bind(1, idom);
            // Without a consumer NRPERS stays 0, so the per-person tariff would price all water
            // above the allowance.
            if (st.step()) {
                rows.consumerFound = true;
                rows.input.consumer = {Text(st, 0), Text(st, 1), Text(st, 2), Text(st, 3)};
                inv.lines.NRPERS = st.toDouble(4);
            }
        }
        rows.input.bankAccount = frame::PaymentAccount(db, settings.Cont).iban;
        return rows;
    });
}

} // namespace documents
