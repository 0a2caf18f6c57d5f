// The text, caret and selection of a single-line edit, as the key filters of the numeric and
// personal-code edits read and rewrite them.
#pragma once

#include <QString>

namespace controls {

struct EditState
{
    QString text;
    int caret = 0;          // position counted from 0
    int selectionStart = 0; // meaningful only when selectionLength > 0
    int selectionLength = 0;

    bool operator==(const EditState &) const = default;

    // Removes the selected characters and leaves the caret at the selection start; reports whether
    // anything was removed.
    bool deleteSelection()
    {
        if (selectionLength <= 0)
            return false;
        text.remove(selectionStart, selectionLength);
        caret = selectionStart;
        selectionLength = 0;
        return true;
    }
};

} // namespace controls
