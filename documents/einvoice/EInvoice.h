// The e-invoice ("Ro eFactura"): one invoice as a UBL 2.1 Invoice with the CIUS-RO
// customization, built from plain values so the records screen and the tool share it.
#pragma once

#include "documents/lines/InvoiceLineStore.h"
#include "documents/lines/InvoiceLines.h"
#include "frame/core/AdminSettings.h"

#include <QByteArray>
#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace documents {

struct EInvoiceInvoice
{
    QString SERIEF;
    QString NRF; // as text, the way the invoice number is shown
    QDate DATAF;
    double IDX0 = 0;
    double IDX1 = 0;
    double TOTAL = 0;
    InvoiceRowForLines lines; // NRPERS is the consumer's
};

struct EInvoiceConsumer
{
    QString NUMEP;
    QString CNP;
    QString ADRESA;
    QString LOC;
};

struct EInvoiceInput
{
    EInvoiceInvoice invoice;
    EInvoiceConsumer consumer;
    frame::AdminSettings settings;
    QString bankAccount; // the company's IBAN
};

// The fiscal code as a VAT identifier: trimmed, upper case, no blanks.
QString NormalisedFiscalCode(const QString &code);

// The checks before anything is asked or written; the message to show, or empty when
// the invoice can be written.
QString EInvoiceRefusal(const EInvoiceInput &input);

// The lines of the e-invoice, stored through the invoice-line store.
InvoiceLineStore EInvoiceLines(const EInvoiceInput &input);

// The question asked when the e-invoice's payable amount differs from TOTAL beyond the
// lines' rounding; empty when the two agree.
QString EInvoiceTotalQuestion(const EInvoiceInput &input, const InvoiceLineStore &lines);

// The whole document, UTF-8. Expects an input EInvoiceRefusal accepted.
QByteArray EInvoiceXml(const EInvoiceInput &input, const InvoiceLineStore &lines);

// The file name the save dialog proposes: series and number, with the characters a
// file name cannot hold replaced by "_".
QString EInvoiceFileName(const EInvoiceInvoice &invoice);

// Writes data to path through a temporary file beside it, renamed when complete, so a
// failure leaves neither a partial file nor a damaged old one. The error text, or empty.
QString WriteFileWhole(const QString &path, const QByteArray &data);

// What "Ro eFactura" needs from its screen; every message is titled "XML ANAF".
struct EInvoiceUi
{
    std::function<void(const QString &text)> error;
    std::function<void(const QString &text)> information;
    // Da/Nu, the answer true for Da.
    std::function<bool(const QString &text)> askWarning;
    std::function<bool(const QString &text)> askConfirmation;
    // The chosen path, or empty when cancelled; the proposal is the file name.
    std::function<QString(const QString &proposal)> savePath;
};

// "Ro eFactura" is enabled for a selected invoice whose consumer is shown and has a
// fiscal code that passes its check (a personal code does not).
bool EInvoiceButtonEnabled(bool invoiceSelected, bool consumerShown, const QString &consumerCode);

inline const QString EInvoiceTitle = QStringLiteral("XML ANAF");

// The button's handler from the checks to the message of success; true when written.
bool XMLBClick(const EInvoiceInput &input, const EInvoiceUi &ui);

} // namespace documents
