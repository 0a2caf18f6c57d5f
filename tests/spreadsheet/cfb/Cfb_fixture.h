// Shared helpers of the compound-file tests: entry trees, byte patterns, raw
// field access for damaging files, a hand-made version 4 file, scratch folders
// and running external tools.
#pragma once

#include "spreadsheet/cfb/CompoundEntry.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace cfbtest {

using Bytes = std::vector<std::uint8_t>;
using spreadsheet::CompoundEntry;

// n bytes that differ from position to position and from seed to seed.
Bytes pattern(std::size_t n, std::uint32_t seed);

std::unique_ptr<CompoundEntry> stream(const std::u16string &name, Bytes data);
std::unique_ptr<CompoundEntry> storage(const std::u16string &name,
                                       std::vector<std::unique_ptr<CompoundEntry>> children = {});
std::unique_ptr<CompoundEntry> root(std::vector<std::unique_ptr<CompoundEntry>> children);

std::uint32_t get32(const Bytes &b, std::size_t at);
void put32(Bytes &b, std::size_t at, std::uint32_t v);

// Offsets inside a file laid out by our writer (the FAT, the directory and the
// mini FAT each in consecutive sectors).
std::size_t sectorOffset(std::uint32_t id);
std::size_t fatEntryOffset(const Bytes &file, std::uint32_t sector);
std::size_t dirEntryOffset(const Bytes &file, std::uint32_t index);
std::size_t miniFatEntryOffset(const Bytes &file, std::uint32_t miniSector);
// The directory index of the entry with this name (-1 when none).
int findDirEntry(const Bytes &file, const std::u16string &name);

// A version 4 file (4,096-byte sectors) made field by field: a root holding
// "Big" (big bytes, regular sectors) and "Small" (small bytes, mini stream).
Bytes version4File(const Bytes &big, const Bytes &small);

Bytes readFile(const std::filesystem::path &path);
void writeFile(const std::filesystem::path &path, const Bytes &bytes);

// A fresh folder under the build tree, removed again when the object goes.
class ScratchDir
{
public:
    ScratchDir();
    ~ScratchDir();
    const std::filesystem::path &path() const { return path_; }
    std::filesystem::path operator/(const std::string &name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

struct CommandResult
{
    int status = -1;
    std::string output; // standard output
};

// Runs a shell command line; standard error goes to the test's log.
CommandResult run(const std::string &command);
std::string quote(const std::string &text);

// The corpus workbooks that carry their reference reading (X.xls.json or .json.gz) beside them;
// empty when the corpus is not there.
std::vector<std::filesystem::path> corpusWorkbooks();

} // namespace cfbtest
