/*
 * Builds a fresh database in a temporary folder and fills it with the few rows a report test
 * needs. The constructor creates the schema, after which each add method inserts one row through
 * bound parameters, so names with quotes go in unchanged. Consumers keep the number the test gives
 * them, while invoices, receipts and cash entries draw their ids from one shared counter.
 */
#include "reports_fixture.h"

#include "frame/core/Schema.h"

#include <gtest/gtest.h>

namespace reports_test {

ReportsData::ReportsData()
{
    // EXPECT is used because the ASSERT macros return from the function, which a constructor
    // doesn't allow.
    EXPECT_TRUE(m_dir.isValid());
    m_db = std::make_unique<platform::Database>(m_dir.path().toStdString());
    frame::CreateDatabase(*m_db);
}

ReportsData::~ReportsData() = default;

void ReportsData::addConsumer(std::int64_t idom, const std::string &loc, const std::string &name, double rest,
                              const std::string &adresa, const std::string &cnp, std::int64_t nrpers)
{
    // ROL gets the consumer's number as text.
    m_db->execute("INSERT INTO Oameni (IDOM, LOC, NUMEP, REST, ADRESA, CNP, NRPERS, ROL) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?)",
                  {idom, loc, name, rest, adresa, cnp, nrpers, std::to_string(idom)});
}

void ReportsData::addInvoice(std::int64_t idom, const std::string &dataf, double total,
                             const std::string &serief, std::int64_t nrf, double consuma, double pierdere,
                             double pretua, double pretuc, double abonament, double nrluni)
{
    // Nothing here checks that the consumer exists, so a test can add an invoice whose consumer is
    // gone.
    m_db->execute(
        "INSERT INTO Facturi (IDOM, IDFACT, DATAF, TOTAL, SERIEF, NRF, CONSUMA, PIERDERE, PRETUA, "
        "PRETUC, ABONAMENT, NRLUNI) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)",
        {idom, m_nextId++, dataf, total, serief, nrf, consuma, pierdere, pretua, pretuc, abonament, nrluni});
}

void ReportsData::addReceipt(std::int64_t idom, const std::string &datac, double suma, double restanta,
                             double penal, const std::string &tip, const std::string &seriec,
                             std::int64_t nrc)
{
    m_db->execute("INSERT INTO Chitante (IDOM, IDCHIT, DATAC, SUMA, RESTANTA, PENAL, TIP, SERIEC, NRC) "
                  "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)",
                  {idom, m_nextId++, datac, suma, restanta, penal, tip, seriec, nrc});
}

void ReportsData::addCash(const std::string &date, const std::string &serie, std::int64_t nr,
                          const std::string &person, double incasat, double platit)
{
    m_db->execute(
        "INSERT INTO Plati (IDRC, DATAR, SERIE, NR, REPREZ, INCASAT, PLATIT) VALUES (?, ?, ?, ?, ?, ?, ?)",
        {m_nextId++, date, serie, nr, person, incasat, platit});
}

} // namespace reports_test
