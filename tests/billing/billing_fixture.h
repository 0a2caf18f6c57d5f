// A scratch data folder with the program's tables and settings file, for the billing tests.
#pragma once

#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace billingtest {

class DataFolder
{
public:
    // A fresh folder under the build tree holding the eight empty tables.
    explicit DataFolder(const std::string &name);
    ~DataFolder();
    DataFolder(const DataFolder &) = delete;
    DataFolder &operator=(const DataFolder &) = delete;

    const std::string &path() const { return m_path; }
    platform::Database &db() { return *m_db; }
    frame::SettingsStore &store() { return m_store; }

    // Writes the tariff and penalty keys as the administration form saves them.
    void saveSettings(const frame::AdminSettings &settings);
    std::string index(const char *key) const;

    void addConsumer(std::int64_t idom, const std::string &loc, const std::string &name, int tip, double idx,
                     double cota, int persons = 1, const std::string &canal = "DA",
                     const std::string &meter = "");

    // Every row of a query as text cells, rows joined by "|", cells by ",".
    std::string rows(const std::string &sql, std::initializer_list<platform::Value> values = {});

private:
    std::string m_path;
    std::unique_ptr<platform::Database> m_db;
    frame::SettingsStore m_store;
};

// Runs a program with its arguments, returning its exit status; what it wrote on its standard
// output and error lands in *out.
int runProgram(const std::string &program, const std::vector<std::string> &arguments, std::string *out);

} // namespace billingtest
