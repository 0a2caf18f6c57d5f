#include "DocumentHooks.h"
#include "frame/core/ErrorText.h"

#include "app/hooks/EInvoiceHook.h"
#include "documents/dialogs/SelectionDialogs.h"
#include "documents/dialogs/TSelectPer.h"
#include "documents/printing/InvoicePrint.h"
#include "documents/printing/Listings.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Services.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TErori.h"
#include "frame/menu/TForm3.h"
#include "platform/sql/Statement.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>

namespace app {

namespace {

documents::DocumentContext Context(frame::Frame &frame, const frame::Clock &clock, bool writeLog)
{
    frame::Services &services = *frame.services();
    std::function<void(const QString &)> log;
    if (writeLog)
        log = [&services](const QString &text) { services.WriteLog(text); };
    return {services.db(), services.admin(), services.settings(), services.folders(), clock, log, true};
}

// Warnings first, then the error; true when the document was written.
bool Report(frame::Frame &frame, const QString &title, const documents::DocumentResult &result)
{
    for (const QString &warning : result.warnings)
        frame.Erori().Mesaj(title, warning, frame::mkWarning, frame::mbOK);
    if (!result.ok()) {
        frame.Erori().Mesaj(title, result.message, frame::mkError, frame::mbOK);
        return false;
    }
    return true;
}

} // namespace

DocumentHooks::DocumentHooks(frame::Frame &frame, frame::Clock clock) : m_frame(frame), m_clock(clock) {}

DocumentHooks::~DocumentHooks() = default;

billing::RecordsDocuments DocumentHooks::recordsDocuments()
{
    billing::RecordsDocuments hooks;
    frame::Frame &frame = m_frame;
    ConnectEInvoice(hooks, *frame.services());
    const frame::Clock clock = m_clock;
    // The screen writes the invoice's and the receipt's audit records itself.
    hooks.listInvoice = [&frame, clock](QWidget *, std::int64_t idfact) {
        return Report(frame, QStringLiteral("Listare facturi"),
                      documents::PrintOneInvoice(Context(frame, clock, false), idfact));
    };
    hooks.listReceipt = [&frame, clock](QWidget *, std::int64_t idchit) {
        return Report(frame, QStringLiteral("Listare Chitanta"),
                      documents::PrintStoredReceipt(Context(frame, clock, false), idchit));
    };
    hooks.listCashRegister = [&frame, clock](QWidget *, QDate first, QDate last,
                                             const QString &previousBalance, platform::Statement &rows) {
        documents::StatementRows band(rows);
        Report(frame, QStringLiteral("Registru de casa"),
               documents::ListCashRegister(Context(frame, clock, false), first, last, previousBalance, band));
    };
    hooks.otherIncomeReceipt = [&frame, clock](QWidget *, const billing::OtherIncomeReceipt &receipt) {
        const documents::OtherIncome income{receipt.ROL,     receipt.CNP,    receipt.NUMEP, receipt.ADRESA,
                                            receipt.LOC,     receipt.SERIEC, receipt.NRC,   receipt.DATA,
                                            receipt.purpose, receipt.amount};
        Report(frame, QStringLiteral("Listare Chitanta"),
               documents::PrintOtherIncomeReceipt(Context(frame, clock, false), income));
    };
    return hooks;
}

void DocumentHooks::connectMenu(frame::TForm3 &menu)
{
    frame::Frame &frame = m_frame;
    menu.listInvoices = [this, &frame](QWidget *) {
        documents::TSelectPer &period = dialogs().Period();
        if (!period.Execute(QStringLiteral("Listare Facturi"), true))
            return;
        const QString locality = period.Loc->currentText() == documents::TSelectPer::AnyLocality()
                                     ? QString()
                                     : period.Loc->currentText();
        Report(frame, QStringLiteral("Listare facturi"),
               documents::PrintPeriodInvoices(Context(frame, m_clock, true), period.Data0->date(),
                                              period.Data1->date(), locality));
    };
    menu.fillTemplate = [&frame](const QString &workbook, platform::Statement &rows) {
        const QString title = QStringLiteral("Lista consumatorilor cu canalizare");
        documents::TExportXLSModel model;
        const QString opened = documents::OpenTemplateMessage(model, workbook);
        if (!opened.isEmpty()) {
            frame.Erori().Mesaj(title, opened, frame::mkError, frame::mbOK);
            return;
        }
        try {
            documents::StatementRows band(rows);
            model.FillFromDataSet(band);
        } catch (const std::exception &error) {
            model.Close();
            frame.Erori().Mesaj(title,
                                QStringLiteral("\rModelul ") + QFileInfo(workbook).fileName() +
                                    QStringLiteral(" nu poate fi folosit:\r") +
                                    frame::ErrorText(error),
                                frame::mkError, frame::mbOK);
            return;
        }
        const auto saved = model.SaveAndShow(frame.services()->folders().ProgramFolder, true);
        if (saved.path.isEmpty())
            frame.Erori().Mesaj(title, saved.message, frame::mkError, frame::mbOK);
    };
}

documents::SelectionDialogs &DocumentHooks::dialogs()
{
    if (!m_dialogs)
        m_dialogs = std::make_unique<documents::SelectionDialogs>(m_frame.services()->db(), m_clock);
    return *m_dialogs;
}

} // namespace app
