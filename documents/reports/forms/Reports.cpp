/*
 * Runs the main menu's reports: a dialog gives the date or the period, and a refused dialog ends
 * the matter there. The accepted values go to a workbook function through run, which builds a
 * fresh context, calls the function and shows its message or exception under the report's title.
 * The reports over a period share overPeriod, which adds the dialog and the locality. The
 * services, dialogs and forms are held by reference and must outlive the object.
 */
#include "documents/reports/forms/Reports.h"
#include "frame/core/ErrorText.h"

#include "controls/TBlockProgressBar.h"
#include "documents/dialogs/SelectionDialogs.h"
#include "documents/dialogs/TSelectDataF.h"
#include "documents/dialogs/TSelectPer.h"
#include "documents/reports/ReportWorkbooks.h"
#include "frame/core/Services.h"
#include "frame/forms/TContor.h"
#include "frame/forms/TErori.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

namespace documents {

Reports::Reports(frame::Services &services, SelectionDialogs &dialogs, frame::TErori &erori,
                 frame::TContor &contor)
    : m_services(services), m_dialogs(dialogs), m_erori(erori), m_contor(contor)
{
}

// The progress callbacks capture this object, so a context must not be used after it is gone.
// Starting sets the text, the maximum and the position before the window is started.
ReportContext Reports::Context()
{
    ReportContext context(m_services.db(), m_services.folders(), m_services.admin());
    context.progressStart = [this](const QString &description, int maximum) {
        m_contor.Descr()->setText(description);
        m_contor.Bar()->SetMaximum(maximum);
        m_contor.Bar()->SetPosition(0);
        m_contor.Start();
    };
    context.progressStep = [this] { m_contor.Step(); };
    context.progressStop = [this] { m_contor.Stop(); };
    return context;
}

// An empty message means success and shows nothing. Starting and stopping the progress window is
// left to work, through the context's callbacks.
void Reports::run(const QString &title, const std::function<DocumentResult(const ReportContext &)> &work)
{
    const ReportContext context = Context();
    QString problem;
    try {
        problem = work(context).message;
    } catch (const std::exception &e) {
        problem = QStringLiteral("\r") + frame::ErrorText(e);
    }
    if (!problem.isEmpty())
        m_erori.Mesaj(title, problem, frame::mkError, frame::mbOK);
}

void Reports::ListBalances(int mode)
{
    TSelectDataF &dialog = m_dialogs.Date();
    if (!dialog.Execute())
        return;
    const QDate date = dialog.Data0->date();
    // The mode is cast without a check, so the numbers passed by the menu must match the values of
    // BalanceMode.
    run(DateDialogTitle, [&](const ReportContext &c) {
        return ListBalancesWorkbook(c, static_cast<BalanceMode>(mode), date);
    });
}

void Reports::overPeriod(const QString &title, bool withLocality, const PeriodWork &work)
{
    TSelectPer &dialog = m_dialogs.Period();
    if (!dialog.Execute(title, withLocality))
        return;
    // The values are copied out before the work begins. The locality is an empty text when it was
    // not asked for, when nothing is selected, or when the first entry is chosen.
    const QDate from = dialog.Data0->date(), to = dialog.Data1->date();
    // The first entry stands for every locality.
    const QString locality =
        withLocality && dialog.Loc->currentIndex() > 0 ? dialog.Loc->currentText() : QString();
    run(title, [&](const ReportContext &c) { return work(c, from, to, locality); });
}

void Reports::ListReceipts(int mode)
{
    overPeriod(ReceiptsDialogTitle, false,
               [mode](const ReportContext &c, QDate from, QDate to, const QString &) {
                   return ListReceiptsWorkbook(c, static_cast<ReceiptMode>(mode), from, to);
               });
}

void Reports::SalesJournal()
{
    overPeriod(JournalDialogTitle, false, [](const ReportContext &c, QDate from, QDate to, const QString &) {
        return SalesJournalWorkbook(c, from, to);
    });
}

void Reports::WaterBordereau()
{
    // The only report that asks for a locality; its function takes all four values, so it is
    // passed as it is, where the others drop the locality in a lambda.
    overPeriod(BordereauDialogTitle, true, WaterBordereauWorkbook);
}

void Reports::AnalyticBalance()
{
    overPeriod(AnalyticDialogTitle, false, [](const ReportContext &c, QDate from, QDate to, const QString &) {
        return AnalyticBalanceWorkbook(c, from, to);
    });
}

void Reports::SyntheticBalance()
{
    overPeriod(SyntheticDialogTitle, false,
               [](const ReportContext &c, QDate from, QDate to, const QString &) {
                   return SyntheticBalanceWorkbook(c, from, to);
               });
}

} // namespace documents
