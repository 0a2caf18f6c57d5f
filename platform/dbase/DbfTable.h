// One dBASE table file (.dbf): header, field descriptors and fixed-width records.
//
// The table reads through a shared memory map refreshed only when the file
// changed; writes go straight to the file under an OS lock. The SQL layer
// builds its transactions from planEdits()/applyEdits() so that a journal can
// hold the old bytes of every range it overwrites.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <memory>
#include <string>
#include <vector>

namespace platform {

class DbfTable
{
public:
    enum class Mode { ReadOnly, ReadWrite, Exclusive };

    // Opens an existing file; Exclusive fails with DbfError when another
    // process holds the table open (used by pack).
    static std::unique_ptr<DbfTable> open(const std::string &path, Mode mode = Mode::ReadWrite);

    // Finds "<folder>/<name>.dbf" regardless of the letter case of name and extension;
    // empty when there is no such file.
    static std::string findTableFile(const std::string &folder, const std::string &name);

    // Creates a new dBASE III+ file (version 0x03, language driver 0xC8 cp1250)
    // with no records. Fails when the file exists.
    static void create(const std::string &path, const std::vector<DbfField> &fields);

    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    const std::string &path() const;
    const std::vector<DbfField> &fields() const;
    int fieldIndex(const std::string &name) const; // case-insensitive, -1 when absent
    int recordLength() const;                      // including the deletion flag byte
    std::uint32_t headerLength() const;
    std::uint8_t versionByte() const;
    std::uint8_t languageDriver() const;

    // Re-reads the header (record count, file size) so appends by other
    // processes become visible. Cheap when nothing changed.
    void refresh();
    std::uint32_t recordCount() const; // records really present in the file

    // Raw record bytes (deletion flag first); valid until the next refresh().
    const char *recordData(std::uint32_t index) const;
    bool isDeleted(std::uint32_t index) const;
    DbfValue value(std::uint32_t index, int field) const;

    // Encodes a whole record (deletion flag ' ') from one value per field.
    // Throws DbfError for text that cp1250 cannot hold or a number that does not fit.
    std::string encodeRecord(const std::vector<DbfValue> &values) const;

    // Direct writes, each under the file lock.
    std::uint32_t append(const std::vector<DbfValue> &values);
    void update(std::uint32_t index, const std::vector<DbfValue> &values);
    void setDeleted(std::uint32_t index, bool deleted);

    // Byte-level edits for the journal: the header with a new record count,
    // and a record image at an index (index == recordCount() appends).
    FileEdit headerEdit(std::uint32_t newRecordCount) const;
    FileEdit recordEdit(std::uint32_t index, const std::string &record) const;
    FileEdit endOfFileEdit(std::uint32_t recordCountAfter) const;
    void applyEdits(const std::vector<FileEdit> &edits, std::uint64_t newFileSize);

private:
    DbfTable();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Table-wide operations that rewrite the file, each taking the table exclusively.
void dbfAddColumns(const std::string &path, const std::vector<DbfField> &fields);
void dbfDropColumns(const std::string &path, const std::vector<std::string> &names);
void dbfPack(const std::string &path);
// Clears the production-index flag (header byte 28) and deletes a .mdx beside the table.
void dbfClearProductionIndex(const std::string &path);

// Text conversion between the program's UTF-8 and the file's cp1250.
// Comma-below s/t (U+0218..U+021B) are stored as their cedilla forms.
std::string utf8ToCp1250(const std::string &utf8, bool *ok);
std::string cp1250ToUtf8(const std::string &bytes);

} // namespace platform
