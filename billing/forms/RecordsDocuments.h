// What the billing screens print and write through the documents: one hook per button. The
// billing screens know nothing of the documents; the program fills these hooks when it starts.
// A hook left empty leaves its button disabled, with a hint saying the listing is not available.
#pragma once

#include "frame/core/Money.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <functional>

class QWidget;

namespace platform {
class Statement;
}

namespace billing {

// The letters of the "Executare silita" menu.
enum class PaymentLetter {
    Notice,      // "Instiintare de plata"
    Demand,      // "Somatie de plata"
    Enforcement, // "Titlu executoriu"
};

// What the balance panel shows, read back from its texts.
struct PanelFigures
{
    frame::Money penalties; // "Penalitati"
    frame::Money restToPay; // "Rest de plata"
};

// An other income of a consumer as the dialog took it, with the consumer's columns.
struct OtherIncomeReceipt
{
    std::int64_t IDOM = 0;
    QString ROL, CNP, NUMEP, ADRESA, LOC;
    QString SERIEC;
    std::int64_t NRC = 0;
    QDate DATA;
    QString purpose; // as entered, without the consumer's name
    frame::Money amount;
};

struct RecordsDocuments
{
    // "Listeaza Factura": the invoice IDFACT. True when it was printed; the screen then writes
    // the audit record.
    std::function<bool(QWidget *parent, std::int64_t idfact)> listInvoice;

    // "Ro eFactura": whether the button is enabled, asked whenever the current invoice or
    // consumer changes, and the click on the invoice IDFACT.
    std::function<bool(bool invoiceSelected, bool consumerShown, const QString &consumerCode)>
        eInvoiceEnabled;
    std::function<void(QWidget *parent, std::int64_t idfact)> eInvoice;

    // "Listeaza chitanta", and the print asked for when a receipt is saved: the receipt IDCHIT.
    // True when it was printed; the screen then writes the audit record.
    std::function<bool(QWidget *parent, std::int64_t idchit)> listReceipt;

    // "Situatie financiara" of the consumer IDOM.
    std::function<void(QWidget *parent, std::int64_t idom)> financialStatement;

    // One letter of "Executare silita" to the consumer IDOM, with the panel's figures. Returns
    // the IDFACT of the invoice where the payment term was found (0 for none); the invoice list
    // is left on it.
    std::function<std::int64_t(QWidget *parent, PaymentLetter letter, std::int64_t idom,
                               const PanelFigures &panel)>
        paymentLetter;

    // The cash register's "Listeaza": the period, the previous balance as shown ("0.00") and the
    // period's rows in the register's order, ready to step: DOCJUS, DATAR, SERIE, NR, REPREZ,
    // INCASAT, PLATIT.
    std::function<void(QWidget *parent, QDate first, QDate last, const QString &previousBalance,
                       platform::Statement &rows)>
        listCashRegister;

    // The receipt of an other income ("Incasari diverse"), printed once the income is stored.
    std::function<void(QWidget *parent, const OtherIncomeReceipt &receipt)> otherIncomeReceipt;
};

} // namespace billing
