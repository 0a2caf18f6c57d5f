// What every text edit of the billing dialogs checks before its text reaches a table.
#pragma once

#include <optional>
#include <string>

namespace billing {

// The text's width against its column (the tables would cut it silently), and characters that
// the tables' code page cannot hold. The message to show, or nothing when the text can be stored.
std::optional<std::string> TextProblem(const std::string &text, int width);

// The text trimmed with doubled blanks made one, as the dialogs store what was typed.
void CollapseInPlace(std::string &text);

} // namespace billing
