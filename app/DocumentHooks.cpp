/*
 * Fills the print callbacks of the records screen and of the main menu with calls to the document
 * functions. Apart from the e-invoice, which is connected by ConnectEInvoice, a callback builds a
 * fresh context when it runs, passes it to one document function and gives the result to Report,
 * which shows the messages. The menu's callbacks can therefore be installed before the frame has
 * its services, while recordsDocuments needs them at once. The menu's callbacks also use this
 * object for the clock and the shared selection dialogs, so it has to live as long as they can be
 * run.
 */
#include "DocumentHooks.h"
#include "frame/core/ErrorText.h"

#include "app/hooks/EInvoiceHook.h"
#include "app/menu/TForm3.h"
#include "controls/TBlockProgressBar.h"
#include "documents/dialogs/SelectionDialogs.h"
#include "documents/dialogs/TSelectPer.h"
#include "documents/printing/InvoicePrint.h"
#include "documents/printing/Listings.h"
#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Services.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TErori.h"
#include "platform/sql/Statement.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

namespace app {

namespace {

// A print's context; its warnings are shown under the title as they come, before the document.
documents::DocumentContext Context(frame::Frame &frame, const frame::Clock &clock, bool writeLog,
                                   const QString &title)
{
    // The pointer is dereferenced without a test: a print may start only after the start-up has
    // created the services. The callers build the context inside their callbacks, not when they
    // install them, for this reason.
    frame::Services &services = *frame.services();
    std::function<void(const QString &)> log;
    if (writeLog)
        // A clerk who may only read the data folder still prints; the record that could not be
        // written is said, as the records screen says it after its prints.
        log = [&frame, &services, title](const QString &text) {
            // The exception ends here, so a failed record becomes a warning and the document
            // function that called log goes on with its work.
            try {
                services.WriteLog(text);
            } catch (const std::exception &e) {
                frame.Erori().Mesaj(title,
                                    QStringLiteral("Actiunea nu a putut fi trecuta in jurnal:\r") +
                                        frame::ErrorText(e) + QStringLiteral("\rDocumentul se face totusi."),
                                    frame::mkWarning, frame::mbOK);
            }
        };
    // Without writeLog the log function stays empty; the context takes it in that state, and no
    // record is written through it.
    documents::DocumentContext context{
        services.db(), services.admin(), services.settings(), services.folders(), clock, log, true};
    // The title is copied into the callback because the context is returned and outlives this
    // call; the frame is held by reference and must outlive the context.
    context.warn = [&frame, title](const QString &warning) {
        frame.Erori().Mesaj(title, warning, frame::mkWarning, frame::mbOK);
    };
    return context;
}

// The frame's progress window with its caption.
documents::PrintProgress Progress(frame::Frame &frame, const QString &caption)
{
    // The three functions are start, step and stop, in that order. Start sets the caption, the
    // maximum and the zero position before the window is started, so a second print does not begin
    // with the bar where the last one left it.
    frame::TContor &contor = frame.Contor();
    return {[&contor, caption](int maximum) {
                contor.Descr()->setText(caption);
                contor.Bar()->SetMaximum(maximum);
                contor.Bar()->SetPosition(0);
                contor.Start();
            },
            [&contor] { contor.Step(); }, [&contor] { contor.Stop(); }};
}

// Warnings left, then the error under the print's own title or the caller's; true when the
// document was written.
bool Report(frame::Frame &frame, const QString &title, const documents::DocumentResult &result)
{
    // These are shown for a failed document too, ahead of its error, so the clerk reads what led
    // to it first.
    for (const QString &warning : result.warnings)
        frame.Erori().Mesaj(title, warning, frame::mkWarning, frame::mbOK);
    if (!result.ok()) {
        // A document function may name its own title for an error; when it leaves the title empty,
        // the caller's, such as "Listare facturi", is used.
        frame.Erori().Mesaj(result.title.isEmpty() ? title : result.title, result.message, frame::mkError,
                            frame::mbOK);
        return false;
    }
    return true;
}

} // namespace

DocumentHooks::DocumentHooks(frame::Frame &frame, frame::Clock clock) : m_frame(frame), m_clock(clock) {}

// Defined here and not in the header, where SelectionDialogs is only declared: the unique_ptr
// needs the complete type to delete it.
DocumentHooks::~DocumentHooks() = default;

billing::RecordsDocuments DocumentHooks::recordsDocuments()
{
    billing::RecordsDocuments hooks;
    frame::Frame &frame = m_frame;
    ConnectEInvoice(hooks, *frame.services());
    // The clock is copied into the callbacks and the frame is held by reference, so the returned
    // hooks depend on the frame but not on this object.
    const frame::Clock clock = m_clock;
    // The screen writes the invoice's and the receipt's audit records itself.
    hooks.listInvoice = [&frame, clock](QWidget *, std::int64_t idfact) {
        const QString title = QStringLiteral("Listare facturi");
        return Report(frame, title, documents::PrintOneInvoice(Context(frame, clock, false, title), idfact));
    };
    hooks.listReceipt = [&frame, clock](QWidget *, std::int64_t idchit) {
        const QString title = QStringLiteral("Listare Chitanta");
        return Report(frame, title,
                      documents::PrintStoredReceipt(Context(frame, clock, false, title), idchit));
    };
    hooks.listCashRegister = [&frame, clock](QWidget *, QDate first, QDate last,
                                             const QString &previousBalance, platform::Statement &rows) {
        // The caller prepares the statement and keeps it; the band only wraps it for the listing,
        // so both must stay alive until ListCashRegister returns.
        documents::StatementRows band(rows);
        const QString title = QStringLiteral("Registru de casa");
        Report(frame, title,
               documents::ListCashRegister(Context(frame, clock, false, title), first, last, previousBalance,
                                           band));
    };
    hooks.otherIncomeReceipt = [&frame, clock](QWidget *, const billing::OtherIncomeReceipt &receipt) {
        // The fields are matched by position, not by name: a change in the order of OtherIncome
        // has to be followed here, or texts would land in the wrong places of the receipt without
        // a compile error.
        const documents::OtherIncome income{receipt.ROL,     receipt.CNP,    receipt.NUMEP, receipt.ADRESA,
                                            receipt.LOC,     receipt.SERIEC, receipt.NRC,   receipt.DATA,
                                            receipt.purpose, receipt.amount};
        const QString title = QStringLiteral("Listare Chitanta");
        Report(frame, title, documents::PrintOtherIncomeReceipt(Context(frame, clock, false, title), income));
    };
    return hooks;
}

void DocumentHooks::connectMenu(frame::TForm3 &menu)
{
    frame::Frame &frame = m_frame;
    menu.listInvoices = [this, &frame](QWidget *) {
        // The template's warning comes before the period is asked for.
        const QString title = QStringLiteral("Listare facturi");
        // Here writeLog is true, unlike the records screen's prints, so this print writes its own
        // audit record.
        documents::DocumentContext context = Context(frame, m_clock, true, title);
        context.progress = Progress(frame, QStringLiteral("Calculez..."));
        // The period is passed as a function, so PrintPeriodInvoices decides when the dialog
        // opens. A cancelled dialog gives nullopt, which differs from a period without a locality.
        Report(frame, title,
               documents::PrintPeriodInvoices(context, [this]() -> std::optional<documents::InvoicePeriod> {
                   documents::TSelectPer &period = dialogs().Period();
                   if (!period.Execute(QStringLiteral("Listare Facturi"), true))
                       return std::nullopt;
                   // The list's entry for any locality is a caption, not a place, so it is turned
                   // into an empty string before it reaches the invoice selection.
                   const QString locality = period.Loc->currentText() == documents::TSelectPer::AnyLocality()
                                                ? QString()
                                                : period.Loc->currentText();
                   return documents::InvoicePeriod{period.Data0->date(), period.Data1->date(), locality};
               }));
    };
    menu.fillTemplate = [&frame, this](const QString &workbook, platform::Statement &rows) {
        const QString title = QStringLiteral("Lista consumatorilor cu canalizare");
        documents::StatementRows band(rows);
        Report(frame, title,
               documents::FillSewerConsumers(Context(frame, m_clock, false, title), workbook, band));
    };
}

documents::SelectionDialogs &DocumentHooks::dialogs()
{
    // The database comes from the services, so the first call must follow the start-up. Later
    // calls return the same object, which is how the menu and the reports share the values chosen
    // last.
    if (!m_dialogs)
        m_dialogs = std::make_unique<documents::SelectionDialogs>(m_frame.services()->db(), m_clock);
    return *m_dialogs;
}

} // namespace app
