/*
 * Gives SQL tests a private folder, ready-made table layouts and ways to look at or disturb what
 * lies in them. A test makes a ScratchFolder first, since its destructor deletes the tables placed
 * there. The field lists describe tables, and rows() flattens a query result into one string to
 * compare. runCommand and shellQuote let a test hand the same files to outside tools, while
 * pokeField goes beneath the table layer and writes straight into the file.
 */
#include "sql_fixture.h"

#include "platform/dbase/DbfTable.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace sqltest {

ScratchFolder::ScratchFolder(const std::string &name)
{
#ifdef QUENTA_BINARY_DIR
    fs::path base = fs::path(QUENTA_BINARY_DIR) / "test-scratch";
#else
    fs::path base = fs::temp_directory_path() / "quenta-test-scratch";
#endif
    // The process id keeps test programs running at the same time out of each other's folders.
    fs::path dir = base / (name + "-" + std::to_string(::getpid()));
    // Only ever a folder of our own under the scratch base.
    if (name.empty() || dir.parent_path() != base)
        throw std::invalid_argument("scratch folder name: " + name);
    // Process ids are reused, so a folder left by a killed run may already bear this name.
    fs::remove_all(dir);
    fs::create_directories(dir);
    m_path = dir.string();
}

ScratchFolder::~ScratchFolder()
{
    std::error_code ec;
    // The error_code overload keeps a failed removal from throwing out of a destructor.
    fs::remove_all(m_path, ec);
}

// The offset is not filled in here; pokeField takes it from an opened table.
platform::DbfField field(const std::string &name, char type, int length, int decimals)
{
    platform::DbfField f;
    f.name = name;
    f.type = type;
    f.length = length;
    f.decimals = decimals;
    return f;
}

std::vector<platform::DbfField> oameniFields()
{
    return {field("IDOM", 'N', 10),  field("LOC", 'C', 32),   field("ROL", 'C', 9),
            field("NUMEP", 'C', 40), field("TIP", 'N', 6),    field("COTA", 'N', 10, 2),
            field("CANAL", 'C', 2),  field("CONDATA", 'D', 8)};
}

std::vector<platform::DbfField> facturiFields()
{
    return {field("IDOM", 'N', 10),     field("IDFACT", 'N', 10), field("IDDIS", 'N', 10),
            field("TOTAL", 'N', 10, 2), field("SERIEF", 'C', 24), field("NRF", 'N', 12),
            field("DATAF", 'D', 8),     field("OBS1", 'C', 160)};
}

std::vector<platform::DbfField> chitanteFields()
{
    return {field("IDOM", 'N', 10), field("IDCHIT", 'N', 10), field("TIP", 'C', 1), field("DATAC", 'D', 8),
            field("SUMA", 'N', 10, 2)};
}

int runCommand(const std::string &command, std::string *out)
{
    FILE *pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    // Reads to the end before pclose, so a command with much output is not cut off by a closed
    // pipe.
    while ((n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
        text.append(buffer, n);
    int status = ::pclose(pipe);
    if (out)
        *out = text;
    // A command ended by a signal has no exit status and gives -1, as a failed popen does.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string shellQuote(const std::string &text)
{
    std::string out = "'";
    for (char c : text) {
        // A quote cannot be escaped inside single quotes, so it closes the string, adds an escaped
        // quote and reopens: it's becomes 'it'\''s'.
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::string rows(platform::Database &db, const std::string &sql,
                 std::initializer_list<platform::Value> values)
{
    platform::Statement st = db.prepare(sql);
    // Parameters are numbered from 1, columns below from 0.
    int i = 1;
    for (const platform::Value &v : values)
        st.bind(i++, v);
    std::string out;
    while (st.step()) {
        if (!out.empty())
            out += "|";
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c)
                out += ",";
            out += st.isNull(c) ? "NULL" : st.toText(c);
        }
    }
    return out;
}

void pokeField(const std::string &path, std::uint32_t record, const std::string &name,
               const std::string &bytes)
{
    std::uint64_t at = 0;
    {
        auto table = platform::DbfTable::open(path, platform::DbfTable::Mode::ReadOnly);
        const platform::DbfField &f = table->fields()[static_cast<size_t>(table->fieldIndex(name))];
        if (bytes.size() != static_cast<size_t>(f.length))
            throw std::invalid_argument("pokeField: " + name + " takes " + std::to_string(f.length) + " bytes");
        // Records count from 0. With a header of 97 bytes, records of 19 and a field offset of 1,
        // record 2 is written at 97 + 2 * 19 + 1 = 136.
        at = table->headerLength() + std::uint64_t(record) * std::uint64_t(table->recordLength()) +
             std::uint64_t(f.offset);
    }
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    file.seekp(static_cast<std::streamoff>(at));
    file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    // A failed open, seek or write leaves the stream in a failed state, so this one test after the
    // flush catches them all.
    if (!file.flush())
        throw std::runtime_error("pokeField: cannot write " + path);
}

} // namespace sqltest
