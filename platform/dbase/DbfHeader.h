// The header of a dBASE file: the fixed part and the field descriptors, read from bytes with
// every length checked against what is really there, and written back in the file's own style.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct DbfHeader
{
    std::uint8_t version = 0x03;
    std::uint8_t languageDriver = 0xC8;
    std::uint32_t recordCount = 0; // as the header says; the table caps it by the file length
    std::uint32_t headerLength = 0;
    std::uint32_t recordLength = 0;
    std::vector<DbfField> fields;
    std::string fixedPart;                // the raw fixed part (32 bytes, 68 for level 7)
    std::vector<std::string> descriptors; // the raw descriptor of each field
    std::string trailer;                  // bytes after the 0x0D terminator (level 7 field properties)

    // dBASE level 7 (version 0x04): 68-byte fixed part, 48-byte descriptors with 32-byte names.
    bool level7() const { return (version & 0x07) == 4; }
    std::size_t fixedSize() const { return level7() ? 68 : 32; }
    std::size_t descriptorSize() const { return level7() ? 48 : 32; }

    // Reads the header at the start of a file of `size` bytes; throws DbfError naming tableName
    // when the header is cut short, has no terminator or disagrees with the record layout.
    static DbfHeader parse(const char *data, std::uint64_t size, const std::string &tableName);

    // A new dBASE III+ header (version 0x03, language driver 0xC8) for checked fields.
    static DbfHeader makeNew(std::vector<DbfField> fields, const std::string &tableName);

    // Replaces the field list, keeping the raw descriptors of fields that stay (keep[i] is the
    // index of new field i in the old list, or -1 for a new field), and recomputes the lengths.
    void replaceFields(std::vector<DbfField> newFields, const std::vector<int> &keep);

    // The header bytes with the given record count and today's date in bytes 1-3.
    std::string bytes(std::uint32_t count) const;

    // Checks fields for a new table or new columns in this header's style: names, types,
    // widths and decimals, no duplicate names; normalises names to upper case and D/L widths.
    void checkNewFields(std::vector<DbfField> &fields, const std::string &tableName) const;
};

// Today's date as the three header bytes: year - 1900, month, day.
std::string dbfTodayBytes();

// Our writers count their changes in header bytes 16-19 (little-endian), which both header
// styles reserve for multi-user use and other tools leave alone. A reader that remembers the
// counter knows that a file of the same size and time stamp was not written by us since, even
// within one tick of the file clock. 0 means no writer of ours has touched the file.
constexpr std::size_t kChangeCounterOffset = 16;
// The counter after one more change; it skips 0 when it wraps, which stays "never ours".
inline std::uint32_t nextChangeCounter(std::uint32_t counter)
{
    return counter == 0xFFFFFFFFu ? 1 : counter + 1;
}

void putLittleEndian32(char *at, std::uint32_t value);
void putLittleEndian16(char *at, std::uint16_t value);
std::uint32_t readLittleEndian32(const char *at);
std::uint16_t readLittleEndian16(const char *at);

} // namespace platform
