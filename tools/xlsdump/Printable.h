// Text made fit for one output line.
#pragma once

#include <string>
#include <string_view>

namespace xlsdump {

// UTF-8 with control characters written as \xNN: entry names of workbook files
// ("\x01CompObj") and built-in defined names are one control character long.
std::string printable(std::string_view utf8);

} // namespace xlsdump
