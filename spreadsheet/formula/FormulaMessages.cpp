// Formatting of the formula machinery's message texts through the engine's formatter.
#include "spreadsheet/formula/FormulaMessages.h"

#include <vector>

namespace spreadsheet::FormulaMessages {

std::string Format(const char *pattern, std::initializer_list<Arg> args)
{
    std::vector<MessageArg> converted;
    for (const Arg &arg : args) {
        if (const auto *number = std::get_if<long long>(&arg))
            converted.emplace_back(std::int64_t(*number));
        else
            converted.emplace_back(std::get<QString>(arg).toStdString());
    }
    // The engine's formatter takes an initializer list: feed it up to four places.
    switch (converted.size()) {
    case 0: return FormatMessage(pattern, {});
    case 1: return FormatMessage(pattern, {converted[0]});
    case 2: return FormatMessage(pattern, {converted[0], converted[1]});
    case 3: return FormatMessage(pattern, {converted[0], converted[1], converted[2]});
    default: return FormatMessage(pattern, {converted[0], converted[1], converted[2], converted[3]});
    }
}

} // namespace spreadsheet::FormulaMessages
