// A scratch data folder for the report tests: the program's tables, seeded row by row.
#pragma once

#include "frame/core/AdminSettings.h"
#include "platform/sql/Database.h"

#include <QTemporaryDir>

#include <memory>
#include <string>

namespace reports_test {

class ReportsData
{
public:
    ReportsData();
    ~ReportsData();

    platform::Database &db() { return *m_db; }
    QString path() const { return m_dir.path(); }

    void addConsumer(std::int64_t idom, const std::string &loc, const std::string &name, double rest = 0,
                     const std::string &adresa = {}, const std::string &cnp = {}, std::int64_t nrpers = 1);
    // Dates are ISO days.
    void addInvoice(std::int64_t idom, const std::string &dataf, double total,
                    const std::string &serief = "A", std::int64_t nrf = 1, double consuma = 0,
                    double pierdere = 0, double pretua = 0, double pretuc = 0, double abonament = 0,
                    double nrluni = 1);
    void addReceipt(std::int64_t idom, const std::string &datac, double suma, double restanta = 0,
                    double penal = 0, const std::string &tip = "C", const std::string &seriec = "CH",
                    std::int64_t nrc = 1);
    // A cash-register entry of other income (incasat) or an expense (platit).
    void addCash(const std::string &date, const std::string &serie, std::int64_t nr,
                 const std::string &person, double incasat, double platit = 0);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<platform::Database> m_db;
    std::int64_t m_nextId = 1;
};

} // namespace reports_test
