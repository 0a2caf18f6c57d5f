// A cell value shown through its BIFF8 number format, as the text exports
// write it: the section chosen by the value's sign, colours, literals, date
// and time runs and number runs.
#pragma once

#include "spreadsheet/core/ValueTypes.h"
#include "spreadsheet/file/SystemFormats.h"

#include <QString>

#include <cstdint>

namespace spreadsheet {

// Renders value with format. color is written only when the chosen section
// names a colour ([Red] ...); hasDate and hasTime tell whether date or time
// tokens were rendered. Never fails: a section it cannot read gives the
// value's plain text, a date run that cannot be formatted gives "##".
QString FormatCellValue(const Variant &value, const QString &format, std::uint32_t &color, bool &hasDate,
                        bool &hasTime, const SystemFormats &formats = SystemFormats::Program());
QString FormatCellValue(const Variant &value, const QString &format, std::uint32_t &color);

// Section index (0-3) of format: sections are separated by ";" outside
// quotes and brackets. Without that section, exists is false and the first
// section is given.
QString GetSection(int index, const QString &format, bool &exists);

// The plain text of a value (the text of a number, "TRUE"/"FALSE", the string).
QString PlainValueText(const Variant &value, const SystemFormats &formats = SystemFormats::Program());

} // namespace spreadsheet
