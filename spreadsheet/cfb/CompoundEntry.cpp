// One entry of a compound file held in memory.
#include "spreadsheet/cfb/CompoundEntry.h"

#include "spreadsheet/cfb/CompoundName.h"

namespace spreadsheet {

CompoundEntry *CompoundEntry::findChild(const std::u16string &childName) const
{
    for (const auto &child : children) {
        if (CompoundName::same(child->name, childName))
            return child.get();
    }
    return nullptr;
}

} // namespace spreadsheet
