// Text checks shared by the billing dialogs.
#include "billing/TextChecks.h"

#include "frame/core/Checks.h"
#include "platform/dbase/DbfTable.h"

#include <QString>

namespace billing {

std::optional<std::string> TextProblem(const std::string &text, int width)
{
    // The length is counted in UTF-16 units, not UTF-8 bytes, so an accented letter such as ă
    // takes one place of the width rather than two; a text of exactly width units passes.
    if (QString::fromStdString(text).size() > width)
        return "Textul are mai mult de " + std::to_string(width) + " de caractere!";
    bool ok = true;
    platform::utf8ToCp1250(text, &ok);
    if (!ok)
        return std::string("Textul contine caractere care nu pot fi memorate!");
    return std::nullopt;
}

void CollapseInPlace(std::string &text)
{
    text = frame::CollapseSpaces(QString::fromStdString(text)).toStdString();
}

} // namespace billing
