// Invoice printing: the invoices of a period (optionally of one locality) or one
// invoice, as the RTF invoice (ModelFact4.rtf) or, with VAT, as the VAT invoice
// workbook (FacturaTVA4.xls). The lines are derived again from the stored rows and
// today's settings; each invoice carries the consumer's arrears and penalties.
#pragma once

#include "billing/Balances.h"
#include "documents/printing/ReceiptPrint.h"
#include "frame/Clock.h"
#include "frame/core/AdminSettings.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <unordered_map>
#include <vector>

namespace platform {
class Database;
}
namespace frame {
class SettingsStore;
struct Folders;
} // namespace frame

namespace documents {

class TExportXLSModel;

// Timings of a print's parts, for the benchmark.
struct PrintTimings
{
    double arrearsSeconds = 0; // the arrears, penalties and the invoice query
    double fillSeconds = 0;    // the document filled
    double writeSeconds = 0;   // the document written
};

// The progress window of a long print: started with its maximum, stepped, stopped; each may be
// empty.
struct PrintProgress
{
    std::function<void(int maximum)> start;
    std::function<void()> step;
    std::function<void()> stop;
};

// What a print needs from the program: its tables, settings, folders, today and the audit log.
struct DocumentContext
{
    platform::Database &db;
    const frame::AdminSettings &settings;
    const frame::SettingsStore &store;
    const frame::Folders &folders;
    frame::Clock clock;
    std::function<void(const QString &)> writeLog; // may be empty
    bool show = true;                              // open the document on the desktop
    PrintTimings *timings = nullptr;               // filled when set
    // A warning shown at once, before the document is made, the print then going on; when
    // empty, the warnings are kept in the result instead.
    std::function<void(const QString &)> warn = {};
    PrintProgress progress = {}; // the period's invoices
};

// The outcome of a print: the document written, or the error text for the caller's title.
struct DocumentResult
{
    QString path;
    QString message;      // error, shown with the caller's title; empty on success
    QStringList warnings; // without a context's warn: to be shown, the print went on
    QString title = {};   // the message's own title where the print names one; else the caller's
    bool ok() const { return message.isEmpty(); }
};

// One invoice row joined to its consumer, as both roads read it.
struct InvoicePrintRow
{
    std::int64_t IDOM = 0;
    double CONSUMA = 0, PIERDERE = 0, PRETUA = 0, PRETUC = 0, TOTAL = 0;
    QString SERIEF;
    double NRF = 0;
    QDate DATAF;
    double IDX0 = 0, IDX1 = 0;
    QString OBS1, OBS2;
    double NRLUNI = 0, ABONAMENT = 0;
    QString LOC, ROL;
    double NRPERS = 0;
    QString ADRESA, NUMEP, CNP, CISERIA, CINR, CSTOP;
    QDate CDATASTOP;
    int TIP = 0;
    QString SERIEC;
    double COTA = 0, IDX = 0, REST = 0;
};

enum class InvoiceRoad { Period, OneInvoice };

// The arrears and penalties an invoice carries.
struct InvoiceDebt
{
    double arrears = 0;   // the balance before the invoice; negative is an advance
    double penalties = 0; // late-payment penalties
};

// The RTF invoice's fields of one invoice ("[RESTANTA]", "[TOTALG]", lines...).
RtfFields InvoiceRtfFields(const InvoicePrintRow &row, const InvoiceDebt &debt, InvoiceRoad road,
                           const frame::AdminSettings &settings);

// The VAT invoice's single-value markers of one invoice, numbers as numbers.
struct XlsMarker
{
    QString marker;
    QString text;
    std::optional<double> number; // set: a number cell
};
std::vector<XlsMarker> InvoiceXlsMarkers(const InvoicePrintRow &row, const InvoiceDebt &debt,
                                         InvoiceRoad road, const frame::AdminSettings &settings);

// The invoices of DATAF first..last, of one locality when locality is not empty, in the
// order DATAF, SERIEF, NRF.
std::vector<InvoicePrintRow> PeriodInvoices(platform::Database &db, QDate first, QDate last,
                                            const QString &locality);
// The same handed over one by one as they are read, a month of them at a time: what is held is
// a month's rows, whatever the period.
void ForEachPeriodInvoice(platform::Database &db, QDate first, QDate last, const QString &locality,
                          const std::function<void(const InvoicePrintRow &)> &each);
// The most invoices the VAT workbook may hold, whatever their lines: the template and per invoice
// an empty row and a block, a sheet after another. More are refused at once; fewer may still not
// fit (the workbook checks again with the lines). Nothing when the template cannot be read (said
// when the workbook is made).
std::optional<std::int64_t> VatWorkbookMost(const DocumentContext &context);
// How many there are; with atMost, counted only until they pass it (a figure past atMost then
// says only that they do).
std::int64_t CountPeriodInvoices(platform::Database &db, QDate first, QDate last, const QString &locality,
                                 std::int64_t atMost = -1);

// The arrears and penalties of the period road, from one grouped pass over the invoices and one
// over the receipts: every invoice and receipt of a consumer counts, whatever its date. The
// penalties, at today, walk a consumer's invoices newest first for as long as they cover what he
// owes: with penalties on, only those invoices are read, a month of them at a time from the
// newest, and each consumer's penalties are worked out once.
class PeriodDebts
{
public:
    PeriodDebts(platform::Database &db, const frame::AdminSettings &settings, QDate today);
    InvoiceDebt of(const InvoicePrintRow &row);

private:
    struct Consumer
    {
        std::int64_t dated = 0;   // invoices with a date
        std::int64_t undated = 0; // invoices without one, the oldest of all
        QDate first, last;        // the dates of the oldest and the newest
        double target = 0;        // what his newest invoices must cover (infinity: all of them)
    };
    // The newest invoices of the consumers that owe something, enough to cover what they owe.
    void collectNewest(platform::Database &db, std::unordered_map<std::int64_t, Consumer> &consumers);

    const frame::AdminSettings &m_settings;
    QDate m_today;
    std::unordered_map<std::int64_t, double> m_arrears; // invoiced minus collected
    struct Penalties
    {
        double owed;
        billing::PenaltyStop stop;
        double penalties;
    };
    struct Invoices
    {
        std::vector<billing::InvoiceAmount> newestFirst;
        std::vector<Penalties> workedOut; // by what was owed and the stop
    };
    std::unordered_map<std::int64_t, Invoices> m_invoices; // with penalties on only
};
std::optional<InvoicePrintRow> OneInvoice(platform::Database &db, std::int64_t idfact);

// Invoiced minus collected per consumer (consumer 0 left out); with upTo, only invoices and
// receipts dated up to it, and only the consumer idom.
std::unordered_map<std::int64_t, double>
ConsumerArrears(platform::Database &db, std::optional<QDate> upTo = std::nullopt, std::int64_t idom = 0);

// For tests: how many of a period's rows may be read while its debts are still being summed (on
// a connection of their own); a negative number puts the usual back.
void SetRowsWaitingForDebts(std::int64_t rows);

// "Listeaza facturi" after the period dialog: the audit record of the period, then
// the document (RTF or, with CUTVA, the VAT workbook) of the period's invoices.
DocumentResult PrintPeriodInvoices(const DocumentContext &context, QDate first, QDate last,
                                   const QString &locality);

// The period and locality (empty: any) the period dialog gave.
struct InvoicePeriod
{
    QDate first, last;
    QString locality;
};
// The same as the menu runs it: the template's warning first, then the period chosen (nothing
// printed when choose gives none), the audit record and the document. The progress window
// ("Calculez...") runs while the invoices are worked through and is stopped before the document
// opens.
DocumentResult PrintPeriodInvoices(const DocumentContext &context,
                                   const std::function<std::optional<InvoicePeriod>()> &choose);

// "Listeaza Factura": one invoice, then its audit record.
DocumentResult PrintOneInvoice(const DocumentContext &context, std::int64_t idfact);

} // namespace documents
