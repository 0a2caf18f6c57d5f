// The records screen's debt documents.
#include "documents/reports/debts/ui/DebtDocuments.h"

#include "documents/reports/debts/PaymentLetters.h"
#include "frame/core/Services.h"
#include "frame/forms/Frame.h"
#include "platform/system/Shell.h"

namespace documents {

namespace {

LetterKind kindOf(billing::PaymentLetter letter)
{
    switch (letter) {
    case billing::PaymentLetter::Demand: return LetterKind::Somatie;
    case billing::PaymentLetter::Enforcement: return LetterKind::Titlu;
    case billing::PaymentLetter::Notice: break;
    }
    return LetterKind::Instiintare;
}

} // namespace

void InstallDebtDocuments(billing::RecordsDocuments &hooks, frame::Frame &frame, frame::Clock clock)
{
    hooks.paymentLetter = [&frame, clock](QWidget *, billing::PaymentLetter letter, std::int64_t idom,
                                          const billing::PanelFigures &panel) -> std::int64_t {
        frame::Services &s = *frame.services();
        const LetterKind kind = kindOf(letter);
        const LetterInfo info = LetterOf(kind);
        const LetterResult r = PrintLetter(s.db(), s.admin(), s.settings(), s.folders(), idom, kind,
                                           clock.today(), LetterPanel{panel.restToPay, panel.penalties});
        if (r.remind)
            frame.Erori().Mesaj(info.title, info.reminder, frame::mkWarning, frame::mbOK);
        if (!r.error.isEmpty()) {
            frame.Erori().Mesaj(info.title, r.error, frame::mkError, frame::mbOK);
            return 0;
        }
        platform::openWithDefaultApp(r.path);
        return r.stopIdfact;
    };
}

} // namespace documents
