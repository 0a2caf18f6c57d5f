// The workbooks of the month's-end reports: each fills its template from its rows, saves it
// as Rap<n>.xls in the program folder (the synthetic balance as XLSTmp<n>.xls in Temp) and
// opens it. Each returns the workbook written, or why it stopped, for the caller to show
// under the title of the report's dialog.
#pragma once

#include "documents/printing/InvoicePrint.h"
#include "documents/reports/BalanceRows.h"
#include "documents/reports/ReportRoad.h"

#include <QDate>
#include <QString>

namespace documents {

// The titles of the dialogs the reports are asked for with.
inline const QString DateDialogTitle = QStringLiteral("Alegeti data");
inline const QString ReceiptsDialogTitle = QStringLiteral("Lista Chitante");
inline const QString JournalDialogTitle = QStringLiteral("Jurnal Vanzari");
inline const QString BordereauDialogTitle = QStringLiteral("Perioada facturarii");
inline const QString AnalyticDialogTitle = QStringLiteral("Balanta analitica");
inline const QString SyntheticDialogTitle = QStringLiteral("Balanta Sintetica");

DocumentResult ListBalancesWorkbook(const ReportContext &context, BalanceMode mode, QDate date);
DocumentResult ListReceiptsWorkbook(const ReportContext &context, ReceiptMode mode, QDate from, QDate to);
DocumentResult SalesJournalWorkbook(const ReportContext &context, QDate from, QDate to);
// `locality` as stored; empty for every locality.
DocumentResult WaterBordereauWorkbook(const ReportContext &context, QDate from, QDate to,
                                      const QString &locality);
DocumentResult AnalyticBalanceWorkbook(const ReportContext &context, QDate from, QDate to);
DocumentResult SyntheticBalanceWorkbook(const ReportContext &context, QDate from, QDate to);

} // namespace documents
