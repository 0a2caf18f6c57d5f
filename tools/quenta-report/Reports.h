// The reports quenta-report knows: one table, one row per report, each with its
// arguments and the documents function that writes it.
#pragma once

#include "documents/printing/InvoicePrint.h"

#include <QStringList>

#include <functional>
#include <stdexcept>
#include <vector>

namespace quentareport {

// An argument that is not what the report takes: the usage is printed.
class UsageError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

struct Report
{
    const char *name;
    const char *arguments; // as the usage shows them, e.g. "FROM TO [LOC]"
    int minArguments;
    int maxArguments;
    std::function<documents::DocumentResult(const documents::DocumentContext &, const QStringList &)> run;
};

const std::vector<Report> &Reports();

// Argument readers: a date "YYYY-MM-DD", a whole number; UsageError otherwise.
QDate DateArgument(const QString &text);
std::int64_t IdArgument(const QString &text);

} // namespace quentareport
