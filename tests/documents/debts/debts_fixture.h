// A scratch program folder with its data tables, and the consumers, invoices and receipts
// the debt reports' tests put in them.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/Folders.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <QDate>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

namespace debtstest {

struct Consumer
{
    std::int64_t IDOM = 0;
    std::string NUMEP;
    std::string LOC = "Sat";
    double REST = 0;
    int TIP = 1;
    std::int64_t IDX = 0;
    double COTA = 0;
    std::string SERIEC;
    std::string ROL;
    std::string ADRESA;
    std::string CNP;
    std::string CANAL = "DA";
    std::string CSTOP = " ";
    std::string CDATASTOP = "1900-01-01";
    std::string CONNR;
    std::string CONDATA = "1900-01-01";
};

class ProgramFolder
{
public:
    explicit ProgramFolder(const std::string &name);
    ~ProgramFolder();
    ProgramFolder(const ProgramFolder &) = delete;
    ProgramFolder &operator=(const ProgramFolder &) = delete;

    platform::Database &db() { return *m_db; }
    const frame::Folders &folders() const { return m_folders; }
    frame::SettingsStore &store() { return m_store; }

    void consumer(const Consumer &c);
    void invoice(std::int64_t idom, const char *date, double total, std::int64_t nrf = 1,
                 std::int64_t idx0 = 0, std::int64_t idx1 = 0, const std::string &serief = "F");
    void receipt(std::int64_t idom, const char *date, double suma, double restanta = 0, double penal = 0,
                 const std::string &tip = "C", std::int64_t nrc = 1, const std::string &seriec = "C");

private:
    frame::Folders m_folders;
    frame::SettingsStore m_store;
    std::unique_ptr<platform::Database> m_db;
    std::int64_t m_nextId = 1;
};

// Penalties on: 1% a month from 30 days after the invoice date, to the cent.
frame::AdminSettings PenaltySettings();

// Runs a python3 script with its arguments; its standard output.
QString python(const QString &script, const QStringList &arguments);

} // namespace debtstest
