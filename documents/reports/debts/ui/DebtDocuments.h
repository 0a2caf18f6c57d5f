// The debt documents as the program's screens reach them: the records screen's letters and
// statement, and the reports of the main menu.
#pragma once

#include "billing/forms/RecordsDocuments.h"
#include "frame/Clock.h"

namespace frame {
class Frame;
}

namespace documents {

// Fills the records screen's "Executare silita" hook.
void InstallDebtDocuments(billing::RecordsDocuments &hooks, frame::Frame &frame, frame::Clock clock);

} // namespace documents
