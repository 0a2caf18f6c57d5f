// Plain types shared by the dBASE file layer and its callers.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace platform {

// A failure reading or writing a table file; the message names the file.
class DbfError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// The data folder stayed in use by another workstation past the busy timeout: trying again a
// little later may succeed.
class DbfBusyError : public DbfError
{
public:
    using DbfError::DbfError;
};

// A read that lets writers in (see FolderLock::pausePoint) found that a commit it let in changed
// records it reads: what it read so far is of another state of the folder, and it must start again.
class DbfChangedError : public DbfError
{
public:
    using DbfError::DbfError;
};

// One column of a table. Names are upper-case ASCII as stored in the header.
struct DbfField
{
    std::string name;
    // 'C' text, 'N' numeric, 'D' date, 'L' logical, 'F' float; read only: 'I' and '+' binary
    // whole numbers, 'Y' currency, 'T' date and time, 'B' binary double, 'M' memo
    char type = 'C';
    int length = 1;
    int decimals = 0;
    int offset = 0; // byte offset inside the record, after the deletion flag (filled by the table)
    // Binary whole numbers (I, +) of dBASE level 7 are big-endian with the sign bit inverted, so
    // that they sort as bytes; other writers store them little-endian.
    bool sortableBinary = false;
};

// A calendar date held as year, month and day; a blank date is std::monostate in DbfValue.
struct DbfDate
{
    int year = 0;
    int month = 0;
    int day = 0;
    friend bool operator==(const DbfDate &, const DbfDate &) = default;
};

// One cell: blank, UTF-8 text, whole number, decimal number, date or logical.
using DbfValue = std::variant<std::monostate, std::string, std::int64_t, double, DbfDate, bool>;

// A byte range to be written at a file offset; the unit of the transaction journal.
struct FileEdit
{
    std::uint64_t offset = 0;
    std::string bytes;
};

} // namespace platform
