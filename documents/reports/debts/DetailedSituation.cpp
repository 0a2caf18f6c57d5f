// The detailed situation's layout.
#include "documents/reports/debts/DetailedSituation.h"

#include "billing/Rounding.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Folders.h"
#include "platform/sql/Database.h"
#include "platform/sql/Transaction.h"

#include <QDir>

namespace documents {

namespace {

const QString kRule = QString(92, u'_');

QString dmy(QDate d)
{
    return d.toString(QStringLiteral("dd.MM.yyyy"));
}

QString twoDecimals(double v)
{
    return QString::fromStdString(billing::formatMoney(v));
}

void label(TBiffListWriter &w, int row, int column, const QString &text,
           TBlwAlignment a = TBlwAlignment::eaLeft)
{
    // The alignment stays set on the writer after the call, so code that writes a number directly
    // must set its own first.
    w.Alignment = a;
    w.WriteLabelAt(row, column, text);
}

// An amount rounded to 0.01, a number printed "0.00" at the right of its cell.
void amount(TBiffListWriter &w, int row, int column, double value)
{
    w.Alignment = TBlwAlignment::eaRight;
    w.NumberFormat = BlwNumberFormat::TwoDecimals;
    w.WriteNumberAt(row, column, billing::truncSymmetric2(value));
    // The format also stays on the writer; without this, the consumer's number and the meter index
    // would print with two decimals.
    w.NumberFormat = BlwNumberFormat::General;
}

void meterLine(TBiffListWriter &w, int row, const DebtConsumer &c)
{
    // An empty TIP is treated as 0 and so takes the "Pausal" branch. A TIP above 2 writes nothing,
    // but its row is still counted in the layout.
    const int tip = c.TIP.value_or(0);
    if (tip <= 0) {
        label(w, row, 3, QStringLiteral("Pausal"));
        label(w, row, 6, QStringLiteral("Cota"), TBlwAlignment::eaCenter);
        label(w, row, 7, twoDecimals(c.COTA), TBlwAlignment::eaRight);
    } else if (tip == 1 || tip == 2) {
        label(w, row, 3, tip == 1 ? QStringLiteral("Apometru individual") : QStringLiteral("Apometru comun"));
        label(w, row, 4, QStringLiteral("Serie apom."));
        label(w, row, 5, c.SERIEC, TBlwAlignment::eaRight);
        label(w, row, 6, QStringLiteral("Index"), TBlwAlignment::eaCenter);
        // The "Index" label just written left the writer centred.
        w.Alignment = TBlwAlignment::eaRight;
        w.WriteNumberAt(row, 7, static_cast<double>(c.IDX));
        if (tip == 2)
            label(w, row, 8, QStringLiteral("cota ") + twoDecimals(c.COTA));
    }
}

} // namespace

DetailedSituationSheet PlanDetailedSituation(const frame::AdminSettings &settings, const DebtData &data,
                                             QDate today)
{
    DetailedSituationSheet sheet;
    // The sheet only points at the data, which must stay alive and unchanged until the sheet is
    // written.
    sheet.data = &data;
    sheet.walks.reserve(data.consumers.size());
    // Follows the same count as r in WriteDetailedSituation, starting at the title's row.
    int row = 2;
    for (const DebtConsumer &c : data.consumers) {
        const std::span<const DebtAmount> invoices = data.invoicesOf(c.IDOM);
        const QDate first = invoices.empty() ? QDate() : invoices.front().DATAF;
        sheet.walks.push_back(WalkDebts(settings, {c.REST, data.paymentsOf(c.IDOM).all, invoices, today,
                                                   c.stop, ConsumerOpeningDate(settings, first, today)}));
        // The rule, a blank row, three rows about the consumer, the table's heading and the
        // opening balance make seven, then one row for each open invoice. Consumers with 3 and 0
        // open invoices take row from 2 to 12 and then 19. A row added in WriteDetailedSituation
        // must be added here, or the size check no longer matches the sheet.
        row += 7 + static_cast<int>(sheet.walks.back().open.size());
    }
    // One more row for the closing rule.
    sheet.lastRow = row + 1;
    return sheet;
}

void ReadListedNumbers(platform::Database &db, DetailedSituationSheet &sheet)
{
    const DebtData &data = *sheet.data;
    std::vector<std::int64_t> records;
    // Parallel to records: entry i is the row of the invoice whose record is at i.
    std::vector<std::uint32_t> rows;
    for (std::size_t n = 0; n < data.consumers.size(); ++n) {
        const std::span<const DebtAmount> invoices = data.invoicesOf(data.consumers[n].IDOM);
        // walks was filled in the order of data.consumers, so both share the index n.
        for (const OpenInvoice &open : sheet.walks[n].open) {
            const DebtAmount &amount = invoices[open.index];
            // The record is there only if the data was loaded with InvoiceRecords; otherwise it is
            // the default -1.
            records.push_back(data.invoice(amount).record);
            rows.push_back(amount.row);
        }
    }
    // The callback gets the place in records, which rows turns into the invoice's row, the key
    // WriteDetailedSituation looks up. A record not found simply gets no entry.
    ReadInvoiceNumbers(db, records, [&](std::size_t i, std::string series, std::int64_t number) {
        sheet.numbers[rows[i]] = {std::move(series), number};
    });
}

void WriteDetailedSituation(TBiffListWriter &w, const frame::AdminSettings &settings,
                            const DetailedSituationSheet &sheet, QDate today)
{
    const BlwFont regular{QStringLiteral("Arial"), 10};
    BlwFont bold = regular;
    bold.bold = true;
    // The order of adding matters: setActiveFont(0) below means the regular font and
    // setActiveFont(1) the bold one.
    w.AddFont(&regular);
    w.AddFont(&bold);
    w.SetHeader(QString());
    w.SetFooter(QString());
    w.SetMargin(0, 0.7);
    w.SetMargin(2, 0.2);
    w.SetMargin(3, 0.2);
    w.SetMargin(1, 0.3);
    const int widths[] = {4, 2, 26, 11, 17, 9, 14, 10};
    // The writer's columns count from 1, the array from 0.
    for (int i = 0; i < 8; ++i)
        w.SetColWidth(i + 1, widths[i]);
    w.Borders = 0;

    w.setActiveFont(1);
    label(w, 2, 3, QStringLiteral("SITUATIE CONSUMATORI LA DATA DE ") + dmy(today));
    // r is the last row used so far; each consumer's block is placed relative to it.
    int r = 2;
    const bool sewerage = settings.PretUC > Money();
    const DebtData &data = *sheet.data;
    for (std::size_t n = 0; n < data.consumers.size(); ++n) {
        const DebtConsumer &c = data.consumers[n];
        const DebtWalkResult &walk = sheet.walks[n];
        const std::span<const DebtAmount> invoices = data.invoicesOf(c.IDOM);
        w.setActiveFont(0);
        label(w, r + 1, 1, kRule);
        w.setActiveFont(1);
        w.Alignment = TBlwAlignment::eaRight;
        w.WriteNumberAt(r + 3, 1, static_cast<double>(n + 1));
        label(w, r + 3, 2, c.NUMEP);
        w.setActiveFont(0);
        label(w, r + 3, 4, QStringLiteral("ROL ") + c.ROL);
        label(w, r + 3, 5, QStringLiteral("CNP ") + c.CNP);
        if (sewerage)
            label(w, r + 3, 7, QStringLiteral("Canalizare : ") + c.CANAL);
        label(w, r + 4, 3, c.LOC);
        label(w, r + 4, 4, c.ADRESA);
        meterLine(w, r + 5, c);
        w.setActiveFont(1);
        // The borders stay on until set back to 0, so only the four heading cells are framed.
        w.Borders = ebTop | ebBottom | ebLeft | ebRight;
        label(w, r + 6, 3, QStringLiteral("Factura restanta"));
        label(w, r + 6, 4, QStringLiteral("Valoare"));
        label(w, r + 6, 5, QStringLiteral("Rest de plata"));
        label(w, r + 6, 6, QStringLiteral("Penalitati"));
        w.Borders = 0;
        w.setActiveFont(0);

        // The opening balance always has its row, even at zero, and the open invoices follow below
        // it.
        const int o = r + 7;
        const QDate first = invoices.empty() ? QDate() : invoices.front().DATAF;
        amount(w, o, 4, billing::toDouble(c.REST));
        amount(w, o, 5, billing::toDouble(walk.openingOpen));
        // Starting from the opening row puts the total there when no invoice is open.
        int last = o;
        for (const OpenInvoice &open : walk.open) {
            DebtInvoice i = data.invoice(invoices[open.index]);
            // Numbers read afterwards for the listed invoices replace those from the data. Without
            // an entry, what data.invoice gave stays, which is how data loaded with InvoiceNumbers
            // prints its numbers.
            if (const auto read = sheet.numbers.find(invoices[open.index].row); read != sheet.numbers.end()) {
                i.SERIEF = read->second.first;
                i.NRF = read->second.second;
            }
            ++last;
            label(w, last, 3,
                  QString::fromStdString(i.SERIEF) + QStringLiteral(" nr.") + QString::number(i.NRF) +
                      QStringLiteral(" / ") + dmy(i.DATAF));
            amount(w, last, 4, billing::toDouble(i.TOTAL));
            amount(w, last, 5, billing::toDouble(open.open));
            amount(w, last, 6, open.penalty);
        }
        // The same call with the same arguments as in PlanDetailedSituation, so the printed date
        // is the one the penalty was counted from; today must therefore be the same in both.
        label(w, o, 3, QStringLiteral("L.R. / ") + dmy(ConsumerOpeningDate(settings, first, today)));
        amount(w, o, 6, walk.openingPenalty);
        w.setActiveFont(1);
        label(w, last, 7, QStringLiteral("Total de plata"));
        // owed() holds no penalties, so they are added here, the opening balance's among them.
        amount(w, last, 8, billing::toDouble(walk.owed()) + walk.penalties);
        // The block has moved r by seven plus the open invoices, as the plan counted.
        r = last;
    }
    w.setActiveFont(0);
    label(w, r + 1, 1, kRule);
}

QString SheetLimitMessage()
{
    return QStringLiteral("\rRaportul are prea multe randuri pentru o foaie Excel!\r") +
           NarrowText(NarrowBy::Locality);
}

DetailedResult WriteDetailedSituationFile(const frame::AdminSettings &settings, const DebtData &data,
                                          const frame::Folders &folders, QDate today)
{
    // The planned sheet points at data, which the caller holds for the whole call.
    return WriteDetailedSituationFile(settings, PlanDetailedSituation(settings, data, today), folders, today);
}

DetailedResult WriteDetailedSituationFile(const frame::AdminSettings &settings,
                                          const DetailedSituationSheet &sheet, const frame::Folders &folders,
                                          QDate today)
{
    // Tested before a name is claimed, so a refused report takes none.
    if (sheet.lastRow > TBiffListWriter::MaxRow)
        return {{}, SheetLimitMessage()};
    frame::ClaimedName claimed = folders.ClaimReportName();
    const QString path = claimed.name;
    // An empty name means that none could be claimed, and the user is told the folder.
    if (path.isEmpty())
        return {{},
                QStringLiteral("Nu pot scrie in ") + QDir::toNativeSeparators(folders.ProgramFolder) +
                    QStringLiteral(" !!")};
    TBiffListWriter w;
    w.setFileName(path);
    WriteDetailedSituation(w, settings, sheet, today);
    w.EndFile();
    w.SaveToFile();
    // Shown next: other workstations pass over it until this process writes its next report.
    frame::KeepName(std::move(claimed));
    return {w.FileName(), {}};
}

// With n consumers who have no open invoice the sheet ends at row 7n + 3, and the division rounds
// down to the largest n that fits. If MaxRow were 100 the answer would be 13, ending at row 94,
// since 14 would end at 101.
std::int64_t MostConsumersOnTheSheet()
{
    // The title's rows and the closing rule's, and seven rows for each consumer at least.
    return (TBiffListWriter::MaxRow - 3) / 7;
}

bool ConsumersMayFitTheSheet(platform::Database &db, const std::optional<QString> &locality)
{
    // The consumers the report reads, counted no further than one past the most.
    platform::Statement st = db.prepare(std::string("SELECT COUNT(*) FROM (SELECT 1 FROM Oameni") +
                                        (locality ? " WHERE LOC=?1" : "") + " LIMIT ?2)");
    // The parameters are numbered, so the limit stays ?2 whether or not ?1 is in the text.
    if (locality)
        st.bind(1, locality->toStdString());
    st.bind(2, MostConsumersOnTheSheet() + 1);
    // True means only that the consumers could fit if they had no open invoices; the planned
    // lastRow decides later. The limit of one past the most is enough to tell too many from just
    // enough.
    return st.step() && st.toInt(0) <= MostConsumersOnTheSheet();
}

DetailedResult DetailedSituation(platform::Database &db, const frame::AdminSettings &settings,
                                 const frame::Folders &folders, const std::optional<QString> &locality,
                                 QDate today)
{
    // Consumers too many for the sheet whatever they owe are refused before any debt is read.
    if (!ConsumersMayFitTheSheet(db, locality))
        return {{}, SheetLimitMessage()};
    // The series and numbers are read for the listed invoices only, by their records: for every
    // invoice of a large folder they took more memory than the rest of the report.
    DebtData data;
    // data is declared outside the read because the returned sheet points at it and is still used
    // after the read has ended.
    DetailedSituationSheet sheet = db.readConsistently([&] {
        data = LoadDebtData(db, locality, today, InvoiceRecords);
        DetailedSituationSheet planned = PlanDetailedSituation(settings, data, today);
        // A sheet already too long will be refused in WriteDetailedSituationFile, so its numbers
        // are not read.
        if (planned.lastRow <= TBiffListWriter::MaxRow)
            ReadListedNumbers(db, planned);
        return planned;
    });
    // The file is written after the read is over, so the read is not held open while the sheet is
    // built and saved.
    return WriteDetailedSituationFile(settings, sheet, folders, today);
}

} // namespace documents
