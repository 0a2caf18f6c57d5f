// The records screen's debt documents.
#include "documents/reports/debts/ui/DebtDocuments.h"
#include "frame/core/ErrorText.h"

#include "controls/TBlockProgressBar.h"
#include "documents/dialogs/SelectionDialogs.h"
#include "documents/dialogs/TSelLocalit.h"
#include "documents/dialogs/TSelectDataF.h"
#include "documents/reports/debts/DetailedSituation.h"
#include "documents/reports/debts/xls/DebtWorkbooks.h"
#include "frame/core/Services.h"
#include "frame/forms/Frame.h"
#include "frame/forms/TContor.h"
#include "platform/system/Shell.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>

namespace documents {

namespace {

// Notice leaves the switch and shares the final return with a value outside the enumerators, so a
// letter kind comes back in every case. A new enumerator would print as an Instiintare until it
// gets a case of its own.
LetterKind kindOf(billing::PaymentLetter letter)
{
    switch (letter) {
    case billing::PaymentLetter::Demand: return LetterKind::Somatie;
    case billing::PaymentLetter::Enforcement: return LetterKind::Titlu;
    case billing::PaymentLetter::Notice: break;
    }
    return LetterKind::Instiintare;
}

// The frame must already have its services, as the pointer is used without a test. The log
// callback keeps a reference to them, so a context must not outlive the frame's services. The
// progress callbacks are not set here; unpaidPenalties adds its own.
DocumentContext contextOf(frame::Frame &frame, frame::Clock clock)
{
    frame::Services &s = *frame.services();
    return {s.db(), s.admin(), s.settings(), s.folders(), clock, [&s](const QString &a) { s.WriteLog(a); },
            true};
}

// The progress window for the whole of a document, stopped on every way out; a failure is
// told under title once the window is gone.
void Run(frame::Frame &frame, const QString &title, const QString &description,
         const std::function<DocumentResult()> &work)
{
    // Declared outside the inner block because they are shown after it closes, when the guard has
    // already stopped the window.
    QString problem;
    QStringList warnings;
    {
        frame::TContor &contor = frame.Contor();
        // The guard exists before Start is called, so an exception from the set-up lines also
        // passes through Stop on its way to the caller.
        struct Stop
        {
            frame::TContor &contor;
            ~Stop() { contor.Stop(); }
        } stop{contor};
        contor.Descr()->setText(description);
        // A range of a single step, for work that reports no progress of its own. unpaidPenalties
        // replaces it once its work knows the real maximum.
        contor.Bar()->SetMaximum(1);
        contor.Bar()->SetPosition(0);
        contor.Start();
        try {
            const DocumentResult r = work();
            problem = r.message;
            warnings = r.warnings;
        } catch (const std::exception &e) {
            problem = QStringLiteral("\r") + frame::ErrorText(e);
        }
    }
    // Warnings come first, and do not depend on the error: one result can carry both. After an
    // exception there are none, since they are copied only when work returns.
    for (const QString &warning : warnings)
        frame.Erori().Mesaj(title, warning, frame::mkWarning, frame::mbOK);
    if (!problem.isEmpty())
        frame.Erori().Mesaj(title, problem, frame::mkError, frame::mbOK);
}

// An index of -1, a box with nothing selected, counts as every locality too.
std::optional<QString> chosenLocality(const TSelLocalit &dialog)
{
    // The first entry, "* indiferent *", stands for every locality.
    if (dialog.LocalitC->currentIndex() <= 0)
        return std::nullopt;
    return dialog.LocalitC->currentText();
}

} // namespace

// The entries share one course: ask the dialog, leave with nothing written when it is refused,
// copy its values into locals, then hand the work to Run. The work lambdas may capture those
// locals by reference because Run calls them before it returns. The frame must outlive the
// entries.
DebtMenuEntries DebtMenu(frame::Frame &frame, std::function<SelectionDialogs &()> dialogs, frame::Clock clock)
{
    DebtMenuEntries menu;
    menu.unpaidPenalties = [&frame, dialogs, clock] {
        TSelectDataF &dialog = dialogs().Date();
        if (!dialog.Execute())
            return;
        const QDate date = dialog.Data0->date();
        Run(frame, QStringLiteral("Lista Facturi neincasate - Penalitati"), QStringLiteral("Calculez..."),
            [&] {
                // The bar moves with the work: its maximum once the work knows it, then a step at a time.
                DocumentContext context = contextOf(frame, clock);
                frame::TContor &contor = frame.Contor();
                // The position goes back to 0 with the new maximum, so the steps count from the
                // start of the new range. ListUnpaidPenalties takes the last of them itself, after
                // the workbook is dealt with.
                context.progress.start = [&contor](int maximum) {
                    contor.Bar()->SetMaximum(maximum);
                    contor.Bar()->SetPosition(0);
                };
                context.progress.step = [&contor] { contor.Step(); };
                return ListUnpaidPenalties(context, date);
            });
    };
    menu.listToCollect = [&frame, dialogs, clock] {
        TSelLocalit &dialog = dialogs().Locality();
        if (!dialog.Execute(false))
            return;
        const std::optional<QString> locality = chosenLocality(dialog);
        Run(frame, QStringLiteral("Lista De incasat"), QStringLiteral("Calculez..."),
            [&] { return ListToCollect(contextOf(frame, clock), locality); });
    };
    menu.detailedSituation = [&frame, dialogs, clock] {
        TSelLocalit &dialog = dialogs().Locality();
        if (!dialog.Execute(false))
            return;
        const std::optional<QString> locality = chosenLocality(dialog);
        Run(frame, DetailedSituationTitle, QStringLiteral("Calculez ..."),
            [&] { return DetailedSituationDocument(contextOf(frame, clock), locality); });
    };
    menu.summarySituation = [&frame, dialogs, clock] {
        TSelLocalit &dialog = dialogs().Locality();
        // This entry passes true and then reads the Sortare box; the other two locality entries
        // pass false and leave that box unread.
        if (!dialog.Execute(true))
            return;
        const std::optional<QString> locality = chosenLocality(dialog);
        // Only the exact text "ROL" gives the roll order; another text, or none, falls back to the
        // order by name.
        const SummaryOrder order =
            dialog.Sortare->currentText() == QLatin1String("ROL") ? SummaryOrder::Roll : SummaryOrder::Name;
        Run(frame, QStringLiteral("Situatie Sumara"), QStringLiteral("Calculez..."),
            [&] { return SummarySituation(contextOf(frame, clock), locality, order); });
    };
    return menu;
}

// Both hooks keep the frame by reference, so it must outlive them. The letter runs without the
// progress window and answers with a number, while the statement goes through Run.
void InstallDebtDocuments(billing::RecordsDocuments &hooks, frame::Frame &frame, frame::Clock clock)
{
    hooks.paymentLetter = [&frame, clock](QWidget *, billing::PaymentLetter letter, std::int64_t idom,
                                          const billing::PanelFigures &panel) -> std::int64_t {
        frame::Services &s = *frame.services();
        const LetterKind kind = kindOf(letter);
        const LetterInfo info = LetterOf(kind);
        const LetterResult r = PrintLetter(s.db(), s.admin(), s.settings(), s.folders(), idom, kind,
                                           clock.today(), LetterPanel{panel.restToPay, panel.penalties});
        // Shown before the error is looked at, so the reminder appears even when the letter itself
        // could not be made.
        if (r.remind)
            frame.Erori().Mesaj(info.title, info.reminder, frame::mkWarning, frame::mbOK);
        // A failed letter opens nothing and answers 0, whatever stopIdfact holds.
        if (!r.error.isEmpty()) {
            frame.Erori().Mesaj(info.title, r.error, frame::mkError, frame::mbOK);
            return 0;
        }
        platform::openWithDefaultApp(r.path);
        return r.stopIdfact;
    };
    hooks.financialStatement = [&frame, clock](QWidget *, std::int64_t idom) {
        Run(frame, QStringLiteral("Situatie financiara"), QStringLiteral("Calculez fisa..."),
            [&] { return FinancialStatement(contextOf(frame, clock), idom); });
    };
}

} // namespace documents
