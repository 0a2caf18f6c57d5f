// The debt documents as the program's screens reach them: the records screen's letters and
// statement, and the reports of the main menu.
#pragma once

#include "billing/forms/RecordsDocuments.h"
#include "frame/Clock.h"

#include <functional>

namespace frame {
class Frame;
class TForm3;
} // namespace frame

namespace documents {

class SelectionDialogs;

// Fills the records screen's "Executare silita" and "Situatie financiara" hooks.
void InstallDebtDocuments(billing::RecordsDocuments &hooks, frame::Frame &frame, frame::Clock clock);

// Sets the main menu's "Lista Facturi neincasate - Penalitati" and the consumer situations;
// the frame is kept by reference, the dialogs asked for when an entry runs.
void InstallDebtMenu(frame::TForm3 &menu, frame::Frame &frame, std::function<SelectionDialogs &()> dialogs,
                     frame::Clock clock);

} // namespace documents
