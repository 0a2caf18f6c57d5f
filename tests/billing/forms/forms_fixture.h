// The billing forms' tests: a fresh data folder with the program's tables behind frame
// services, and a FormUi that records what the forms say and answers Da.
#pragma once

#include "billing/forms/FormUi.h"
#include "frame/core/Services.h"

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

namespace controls {
class TListGrid;
}

namespace formstest {

// Whether the column of that field stands whole in the grid's sight, without scrolling.
bool ColumnInSight(controls::TListGrid *grid, const char *field);

class Scratch
{
public:
    Scratch();

    bool isValid() const { return m_dir.isValid(); }
    frame::Services &services() { return *m_services; }
    platform::Database &db();
    // A path inside the scratch folder.
    QString path(const QString &name) const;
    // Every row of a query as text cells, rows joined by "|", cells by ",".
    std::string rows(const std::string &sql);
    // The audit records, oldest first.
    std::vector<std::string> log();

    // What the forms said: "problem: ", "ask: " or "tell: " and the text.
    std::vector<std::string> said;
    bool answer = true;
    billing::FormUi ui();

private:
    QTemporaryDir m_dir;
    std::unique_ptr<frame::Services> m_services;
};

} // namespace formstest
