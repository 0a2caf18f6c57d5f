// The dialog's values as section "D394" of the shared settings file keeps them.
#pragma once

#include "documents/d394/Period.h"

namespace frame {
class SettingsStore;
}

namespace d394 {

inline constexpr const char *kSettingsSection = "D394";

// What the settings hold: the dialog's texts and, for the three lists, their
// indexes (An is an index too: 0 the current year, 1 the year before).
struct StoredValues
{
    DialogValues values; // values.An is left empty: the year list gives it
    int anIndex = 0;
};

// Missing keys read as empty; an empty or non-numeric index as 0.
StoredValues LoadD394Settings(const frame::SettingsStore &store);
// The indexes as decimal text, the check box as "DA" or "NU", the texts as they stand.
void SaveD394Settings(frame::SettingsStore &store, const StoredValues &stored);

} // namespace d394
