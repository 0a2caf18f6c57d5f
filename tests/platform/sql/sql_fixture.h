// Scratch data folders and small tables for the SQL layer's tests.
#pragma once

#include "platform/dbase/DbfTypes.h"
#include "platform/sql/Database.h"

#include <cstdint>
#include <string>
#include <vector>

namespace sqltest {

// A fresh empty folder under the build tree, removed again by the destructor.
class ScratchFolder
{
public:
    explicit ScratchFolder(const std::string &name);
    ~ScratchFolder();
    ScratchFolder(const ScratchFolder &) = delete;
    ScratchFolder &operator=(const ScratchFolder &) = delete;
    const std::string &path() const { return m_path; }
    std::string file(const std::string &name) const { return m_path + "/" + name; }

private:
    std::string m_path;
};

platform::DbfField field(const std::string &name, char type, int length, int decimals = 0);

// The invoice and consumer layouts of the program, cut down to what the tests use.
std::vector<platform::DbfField> oameniFields();
std::vector<platform::DbfField> facturiFields();
std::vector<platform::DbfField> chitanteFields();

// Every row of a query as text cells ("NULL" for NULL), rows joined by "|", cells by ",".
std::string rows(platform::Database &db, const std::string &sql,
                 std::initializer_list<platform::Value> values = {});

// Runs a command, returning its exit status; its standard output lands in *out when given.
int runCommand(const std::string &command, std::string *out = nullptr);
std::string shellQuote(const std::string &text);

// Overwrites one field of a record of a table file with raw bytes, as another program might have
// left it; the bytes must be the field's length.
void pokeField(const std::string &path, std::uint32_t record, const std::string &name,
               const std::string &bytes);

} // namespace sqltest
