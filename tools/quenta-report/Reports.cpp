#include "Reports.h"

#include "documents/printing/Listings.h"
#include "documents/reports/ReportWorkbooks.h"
#include "documents/reports/debts/xls/DebtWorkbooks.h"

namespace quentareport {

QDate DateArgument(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::ISODate);
    if (!date.isValid() || text.size() != 10)
        throw UsageError("not a date YYYY-MM-DD: " + text.toStdString());
    return date;
}

std::int64_t IdArgument(const QString &text)
{
    bool ok = false;
    const qlonglong id = text.toLongLong(&ok);
    if (!ok || id <= 0)
        throw UsageError("not an id: " + text.toStdString());
    return id;
}

namespace {

// 1, 2 or 3, as the menu's three entries of a list.
int ModeArgument(const QString &text)
{
    if (text != QStringLiteral("1") && text != QStringLiteral("2") && text != QStringLiteral("3"))
        throw UsageError("not a mode 1-3: " + text.toStdString());
    return text.toInt();
}

// The month's-end reports take the data, the folders and the settings, and show nothing.
documents::ReportContext ReportContextOf(const documents::DocumentContext &context)
{
    documents::ReportContext report(context.db, context.folders, context.settings);
    report.show = context.show;
    return report;
}

} // namespace

std::optional<QString> LocalityArgument(const QString &text)
{
    if (text == QStringLiteral("*") || text == QStringLiteral("* indiferent *"))
        return std::nullopt;
    return text;
}

documents::SummaryOrder OrderArgument(const QString &text)
{
    if (text == QStringLiteral("NUME"))
        return documents::SummaryOrder::Name;
    if (text == QStringLiteral("ROL"))
        return documents::SummaryOrder::Roll;
    throw UsageError("not NUME or ROL: " + text.toStdString());
}

const std::vector<Report> &Reports()
{
    using documents::DocumentContext;
    static const std::vector<Report> reports{
        {"facturi", "FROM TO [LOC]", 2, 3,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PrintPeriodInvoices(context, DateArgument(args[0]), DateArgument(args[1]),
                                                   args.value(2));
         }},
        {"factura", "IDFACT", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PrintOneInvoice(context, IdArgument(args[0]));
         }},
        {"chitanta", "IDCHIT", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PrintStoredReceipt(context, IdArgument(args[0]));
         }},
        {"registru", "FROM TO", 2, 2,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::ListCashRegisterFromTables(context, DateArgument(args[0]),
                                                          DateArgument(args[1]));
         }},
        {"canal", "", 0, 0,
         [](const DocumentContext &context, const QStringList &) {
             return documents::ListSewerConsumers(context);
         }},
        {"solduri", "MODE(1-3) DATE", 2, 2,
         [](const DocumentContext &context, const QStringList &args) {
             const auto mode = static_cast<documents::BalanceMode>(ModeArgument(args[0]));
             return documents::ListBalancesWorkbook(ReportContextOf(context), mode, DateArgument(args[1]));
         }},
        {"chitante", "MODE(1-3) FROM TO", 3, 3,
         [](const DocumentContext &context, const QStringList &args) {
             const auto mode = static_cast<documents::ReceiptMode>(ModeArgument(args[0]));
             return documents::ListReceiptsWorkbook(ReportContextOf(context), mode, DateArgument(args[1]),
                                                    DateArgument(args[2]));
         }},
        {"jurnal", "FROM TO", 2, 2,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::SalesJournalWorkbook(ReportContextOf(context), DateArgument(args[0]),
                                                    DateArgument(args[1]));
         }},
        {"borderou", "FROM TO [LOC]", 2, 3,
         [](const DocumentContext &context, const QStringList &args) {
             // "*" stands for every locality, as "* indiferent *" in the dialog.
             const QString locality = args.value(2) == QStringLiteral("*") ? QString() : args.value(2);
             return documents::WaterBordereauWorkbook(ReportContextOf(context), DateArgument(args[0]),
                                                      DateArgument(args[1]), locality);
         }},
        {"sintetica", "FROM TO", 2, 2,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::SyntheticBalanceWorkbook(ReportContextOf(context), DateArgument(args[0]),
                                                        DateArgument(args[1]));
         }},
        {"analitica", "FROM TO", 2, 2,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::AnalyticBalanceWorkbook(ReportContextOf(context), DateArgument(args[0]),
                                                       DateArgument(args[1]));
         }},
        {"neincasate", "DATE", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::ListUnpaidPenalties(context, DateArgument(args[0]));
         }},
        {"sumara", "LOC NUME|ROL", 2, 2,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::SummarySituation(context, LocalityArgument(args[0]), OrderArgument(args[1]));
         }},
        {"deincasat", "LOC", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::ListToCollect(context, LocalityArgument(args[0]));
         }},
        {"detaliata", "LOC", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::DetailedSituationDocument(context, LocalityArgument(args[0]));
         }},
        {"fisa", "IDOM", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::FinancialStatement(context, IdArgument(args[0]));
         }},
        {"instiintare", "IDOM", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PaymentLetterDocument(context, documents::LetterKind::Instiintare,
                                                     IdArgument(args[0]), std::nullopt);
         }},
        {"somatie", "IDOM", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PaymentLetterDocument(context, documents::LetterKind::Somatie,
                                                     IdArgument(args[0]), std::nullopt);
         }},
        {"titlu", "IDOM", 1, 1,
         [](const DocumentContext &context, const QStringList &args) {
             return documents::PaymentLetterDocument(context, documents::LetterKind::Titlu,
                                                     IdArgument(args[0]), std::nullopt);
         }},
    };
    return reports;
}

} // namespace quentareport
