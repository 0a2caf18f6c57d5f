// The journal's VAT is worked out again from each invoice: the tables keep only
// the total.
#include "documents/reports/SalesJournal.h"

#include "billing/RowsFit.h"
#include "billing/VatRates.h"
#include "documents/lines/InvoiceLines.h"
#include "documents/reports/ReportValues.h"
#include "platform/sql/Database.h"

#include <cmath>
#include <unordered_map>

namespace documents {

namespace {

// Quantities and prices enter the arithmetic as currency.
Money currency(double value)
{
    return Money::fromUnits(std::llround(value * Money::Scale));
}

} // namespace

Money VatPart(Money quantity, Money price, Money ratePercent)
{
    const Money net = dividedBy(price, Money::fromLei(1) + dividedBy(ratePercent, Money::fromLei(100)));
    return roundCents(times(quantity, price) - times(net, quantity));
}

Money JournalVat(const InvoiceRowForLines &invoice, const frame::AdminSettings &settings, QDate invoiceDate)
{
    const int percent = billing::InvoiceVatPercent(settings, invoiceDate);
    if (percent == 0)
        return Money();
    const Money rate = Money::fromLei(percent);
    // Invoices from before the months column count as one month.
    const double months = invoice.NRLUNI == 0 ? 1.0 : invoice.NRLUNI;
    InvoiceRowForLines row = invoice;
    row.NRLUNI = months;
    // The water as it was billed: its stored unit price is what the steps came to then,
    // whatever the steps are today.
    Money vat = VatPart(currency(invoice.CONSUMA + invoice.PIERDERE), currency(invoice.PRETUA), rate);
    if (const auto sewerage = SewerageLine(row, settings))
        vat = vat + VatPart(sewerage->Quantity, sewerage->UnitPriceWithVAT, rate);
    if (invoice.ABONAMENT > 0)
        vat = vat + VatPart(currency(months), currency(invoice.ABONAMENT / months), rate);
    return vat;
}

// The consumers are read once, not looked up again for every invoice.
struct SalesJournalReader::Impl
{
    struct Consumer
    {
        QString NUMEP, CNP;
        double NRPERS = 0;
    };
    Impl(platform::Database &db, const frame::AdminSettings &settings, QDate from, QDate to)
        : settings(settings), tx(db.readTransaction())
    {
        {
            auto consumerRows = db.prepare("SELECT IDOM, NUMEP, CNP, NRPERS FROM Oameni");
            while (consumerRows.step())
                consumers.emplace(consumerRows.toInt(0),
                                  Consumer{textAt(consumerRows, 1), textAt(consumerRows, 2), numberAt(consumerRows, 3)});
        }
        st = db.prepare("SELECT IDOM, SERIEF, NRF, DATAF, TOTAL, CONSUMA, PIERDERE, PRETUA, PRETUC, ABONAMENT, "
                        "NRLUNI FROM Facturi WHERE DATAF>=? AND DATAF<=? ORDER BY SERIEF, NRF, IDOM, IDFACT");
        st.bind(1, isoDay(from));
        st.bind(2, isoDay(to));
    }

    const frame::AdminSettings &settings;
    std::unordered_map<std::int64_t, Consumer> consumers;
    platform::ReadTransaction tx;
    platform::Statement st;
    bool done = false;
};

SalesJournalReader::SalesJournalReader(platform::Database &db, const frame::AdminSettings &settings, QDate from,
                                       QDate to)
    : d(std::make_unique<Impl>(db, settings, from, to))
{
}

SalesJournalReader::~SalesJournalReader() = default;

bool SalesJournalReader::next(LFactRow &row)
{
    if (d->done)
        return false;
    platform::Statement &st = d->st;
    while (st.step()) {
        // Invoices of consumers no longer on record are left out.
        const auto consumer = d->consumers.find(st.toInt(0));
        if (consumer == d->consumers.end())
            continue;
        row = LFactRow();
        row.SERIEF = textAt(st, 1);
        row.NRF = st.isNull(2) ? 0 : st.toInt(2);
        row.DATAF = dateAt(st, 3);
        row.NUMEP = consumer->second.NUMEP;
        row.CNP = consumer->second.CNP;
        row.TOTAL = amountAt(st, 4);
        const InvoiceRowForLines invoice{numberAt(st, 5),        numberAt(st, 6), numberAt(st, 7),
                                         numberAt(st, 8),        numberAt(st, 9), numberAt(st, 10),
                                         consumer->second.NRPERS};
        row.TVA = JournalVat(invoice, d->settings, row.DATAF);
        row.BAZA = row.TOTAL - row.TVA;
        return true;
    }
    d->done = true;
    d->st = platform::Statement();
    d->tx.commit();
    return false;
}

std::vector<LFactRow> SalesJournal(platform::Database &db, const frame::AdminSettings &settings, QDate from,
                                   QDate to)
{
    // Read while other workstations go on committing; a commit that changed what was read has
    // the journal read again.
    return db.readConsistently([&] {
        std::vector<LFactRow> rows;
        SalesJournalReader reader(db, settings, from, to);
        for (LFactRow row; reader.next(row);)
            rows.push_back(std::move(row));
        return rows;
    });
}

std::int64_t CountSalesJournal(platform::Database &db, QDate from, QDate to, std::int64_t atMost)
{
    // The period's rows go by their dates; "+" keeps the engine from asking for them consumer by
    // consumer instead. It stops one row past atMost (LIMIT -1: no limit).
    auto st = db.prepare("SELECT COUNT(*) FROM (SELECT 1 FROM Facturi F WHERE F.DATAF>=? AND F.DATAF<=? "
                         "AND +F.IDOM IN (SELECT IDOM FROM Oameni) LIMIT ?)");
    st.bind(1, isoDay(from));
    st.bind(2, isoDay(to));
    st.bind(3, atMost < 0 ? std::int64_t{-1} : atMost + 1);
    return st.step() ? st.toInt(0) : 0;
}

bool SalesJournalFits(platform::Database &db, QDate from, QDate to, std::int64_t atMost)
{
    return billing::PeriodRowsFit(db, {{"Facturi", "DATAF"}}, from, to, atMost,
                                  [&](std::int64_t most) { return CountSalesJournal(db, from, to, most); });
}

} // namespace documents
