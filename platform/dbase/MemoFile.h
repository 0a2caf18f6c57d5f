// The memo file beside a table (.dbt of dBASE, .fpt of FoxPro), read only: the text a memo
// field's pointer names. Every block number and length is checked against the file as it is.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

class CodePage;

class MemoFile
{
public:
    enum class Style {
        Dbase, // .dbt: dBASE III text ended by 0x1A, or dBASE IV/7 blocks with a length
        Fox    // .fpt: blocks with a big-endian type and length
    };

    // Opens the memo file of the table at tablePath (the same name with .dbt or .fpt in any letter
    // case; FoxPro versions look for .fpt first). Throws DbfError naming the table when there is none
    // or its header is cut short.
    static std::unique_ptr<MemoFile> open(const std::string &tablePath, std::uint8_t version,
                                          const std::string &tableName);
    // A memo file over bytes in memory (tests and the fuzz target).
    static std::unique_ptr<MemoFile> fromBytes(std::string bytes, Style style, const std::string &tableName);

    ~MemoFile();
    MemoFile(const MemoFile &) = delete;
    MemoFile &operator=(const MemoFile &) = delete;

    // The text the memo field's bytes point to, blank for an empty pointer; throws DbfError naming
    // the table and the field for a pointer outside the file or a memo longer than the file holds.
    DbfValue read(const DbfField &field, const char *bytes, const CodePage &codePage) const;

private:
    MemoFile() = default;
    void readHeader();
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t length) const;
    std::uint64_t size() const;
    [[noreturn]] void fail(const DbfField &field, const std::string &why) const;

    int m_fd = -1;
    std::string m_memory;
    std::string m_name; // the memo file's name, for messages
    std::string m_table;
    Style m_style = Style::Dbase;
    std::uint32_t m_blockSize = 512;
};

} // namespace platform
