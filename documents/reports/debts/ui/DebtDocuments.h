// The debt documents as the program's screens reach them: the records screen's letters and
// statement, and the reports of the main menu.
#pragma once

#include "billing/forms/RecordsDocuments.h"
#include "frame/Clock.h"

#include <functional>

namespace frame {
class Frame;
} // namespace frame

namespace documents {

class SelectionDialogs;

// Fills the records screen's "Executare silita" and "Situatie financiara" hooks.
void InstallDebtDocuments(billing::RecordsDocuments &hooks, frame::Frame &frame, frame::Clock clock);

// The main menu's "Lista Facturi neincasate - Penalitati" and the consumer situations: each asks
// for its values and writes its report.
struct DebtMenuEntries
{
    std::function<void()> unpaidPenalties, listToCollect, detailedSituation, summarySituation;
};

// The entries over the frame, kept by reference; the dialogs are asked for when an entry runs.
DebtMenuEntries DebtMenu(frame::Frame &frame, std::function<SelectionDialogs &()> dialogs, frame::Clock clock);

} // namespace documents
