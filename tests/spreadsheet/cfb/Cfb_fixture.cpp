// Shared helpers of the compound-file tests.
#include "Cfb_fixture.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>
#include <sys/wait.h>

namespace cfbtest {

// Supplies the compound-file tests with test data, entry trees, raw access to file bytes and shell
// commands. The tree helpers nest by ownership: streams go into storages and those into a root.
// The offset helpers find a field in a finished file from its header, so a test can read or damage
// it with get32 and put32; they assume 512-byte sectors. version4File lays out a file with
// 4096-byte sectors by hand, with its own sector arithmetic.
Bytes pattern(std::size_t n, std::uint32_t seed)
{
    Bytes out(n);
    // The same seed gives the same bytes on every run. The added constant keeps seed 0 from
    // starting at zero, a state the shifts below could not leave.
    std::uint32_t x = seed * 2654435761u + 12345;
    for (std::size_t i = 0; i < n; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = static_cast<std::uint8_t>(x);
    }
    return out;
}

std::unique_ptr<CompoundEntry> stream(const std::u16string &name, Bytes data)
{
    auto e = std::make_unique<CompoundEntry>();
    e->name = name;
    e->kind = CompoundEntry::Kind::Stream;
    e->data = std::move(data);
    return e;
}

// Takes over the children, which are left empty in the caller's vector.
std::unique_ptr<CompoundEntry> storage(const std::u16string &name,
                                       std::vector<std::unique_ptr<CompoundEntry>> children)
{
    auto e = std::make_unique<CompoundEntry>();
    e->name = name;
    e->kind = CompoundEntry::Kind::Storage;
    e->children = std::move(children);
    return e;
}

std::unique_ptr<CompoundEntry> root(std::vector<std::unique_ptr<CompoundEntry>> children)
{
    auto e = storage(u"Root Entry", std::move(children));
    e->kind = CompoundEntry::Kind::Root;
    return e;
}

std::uint32_t get32(const Bytes &b, std::size_t at)
{
    // at() throws past the end instead of reading stray memory. The top byte is widened first, as
    // shifting it by 24 as an int could reach the sign bit.
    return b.at(at) | (b.at(at + 1) << 8) | (b.at(at + 2) << 16) | (std::uint32_t(b.at(at + 3)) << 24);
}

void put32(Bytes &b, std::size_t at, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::size_t sectorOffset(std::uint32_t id)
{
    // The header fills the first 512 bytes, so sector 0 starts at 512 and sector 2 at 1536.
    return (std::size_t(id) + 1) * 512;
}

std::size_t fatEntryOffset(const Bytes &file, std::uint32_t sector)
{
    // A FAT sector holds 128 entries, and the header lists the FAT sectors from byte 76. Sector
    // 130 is entry 2 of the second one. The header has 109 such slots, so the sector must be below
    // 13952.
    const std::uint32_t fatSector = get32(file, 76 + 4 * (sector / 128));
    return sectorOffset(fatSector) + 4 * (sector % 128);
}

std::size_t dirEntryOffset(const Bytes &file, std::uint32_t index)
{
    // Four entries of 128 bytes fit a sector: entry 5 is the second one in the second sector. The
    // directory's sectors must follow each other in the file, since the chain is not followed.
    return sectorOffset(get32(file, 48) + index / 4) + 128 * (index % 4);
}

std::size_t miniFatEntryOffset(const Bytes &file, std::uint32_t miniSector)
{
    // Counts on the mini FAT being contiguous as well, from the start sector at header byte 60.
    return sectorOffset(get32(file, 60) + miniSector / 128) + 4 * (miniSector % 128);
}

int findDirEntry(const Bytes &file, const std::u16string &name)
{
    for (std::uint32_t i = 0; dirEntryOffset(file, i) + 128 <= file.size(); ++i) {
        const std::size_t at = dirEntryOffset(file, i);
        // The stored length is in bytes and includes the closing zero, so "Big" has 8. Type 0
        // marks an unused entry.
        const std::size_t length = file[at + 64] | (file[at + 65] << 8);
        if (length != 2 * (name.size() + 1) || file[at + 66] == 0)
            continue;
        bool same = true;
        for (std::size_t k = 0; k < name.size() && same; ++k)
            same = (file[at + 2 * k] | (file[at + 2 * k + 1] << 8)) == name[k];
        if (same)
            return static_cast<int>(i);
        if (i > 1000)
            break;
    }
    return -1;
}

// Everything but "Big" gets a single sector, which limits the input: small may have at most 4096
// bytes, and big at most 1020 sectors, the FAT entries left after the first four. big needs at
// least 4096 bytes, as shorter streams belong in the mini stream.
Bytes version4File(const Bytes &big, const Bytes &small)
{
    // Sectors: 0 FAT, 1 directory, 2 mini FAT, 3 mini stream, 4.. "Big".
    constexpr std::size_t S = 4096;
    // Rounded up: 4096 bytes take one sector, 4097 take two.
    const std::uint32_t bigSectors = static_cast<std::uint32_t>((big.size() + S - 1) / S);
    Bytes file((5 + bigSectors) * S, 0);
    auto put16 = [&file](std::size_t at, std::uint16_t v) {
        file[at] = static_cast<std::uint8_t>(v);
        file[at + 1] = static_cast<std::uint8_t>(v >> 8);
    };
    const std::uint8_t sig[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    std::copy(std::begin(sig), std::end(sig), file.begin());
    put16(24, 0x3E);
    put16(26, 4);
    put16(28, 0xFFFE);
    // Sizes are given as powers of two: 12 for sectors of 4096 bytes, 6 for mini sectors of 64.
    put16(30, 12);
    put16(32, 6);
    put32(file, 40, 1); // directory sectors
    put32(file, 44, 1); // FAT sectors
    put32(file, 48, 1); // directory start
    put32(file, 56, 4096);
    put32(file, 60, 2); // mini FAT start
    put32(file, 64, 1);
    put32(file, 68, 0xFFFFFFFE);
    put32(file, 72, 0);
    put32(file, 76, 0);
    for (int i = 1; i < 109; ++i)
        put32(file, 76 + 4 * i, 0xFFFFFFFF);

    auto sector = [](std::uint32_t id) { return (std::size_t(id) + 1) * S; };
    // All entries start as free, then the used ones are set: the FAT's own sector gets its special
    // mark, and the directory, mini FAT and mini stream each end their chain at once.
    for (std::size_t i = 0; i < S / 4; ++i)
        put32(file, sector(0) + 4 * i, 0xFFFFFFFF);
    put32(file, sector(0) + 0, 0xFFFFFFFD);
    put32(file, sector(0) + 4, 0xFFFFFFFE);
    put32(file, sector(0) + 8, 0xFFFFFFFE);
    put32(file, sector(0) + 12, 0xFFFFFFFE);
    // Each entry names the next sector. 9000 bytes take three, chained 4, 5, 6, and the last holds
    // the end mark.
    for (std::uint32_t k = 0; k < bigSectors; ++k)
        put32(file, sector(0) + 4 * (4 + k), k + 1 == bigSectors ? 0xFFFFFFFE : 4 + k + 1);
    std::copy(big.begin(), big.end(), file.begin() + sector(4));

    const std::uint32_t smallSectors = static_cast<std::uint32_t>((small.size() + 63) / 64);
    for (std::size_t i = 0; i < S / 4; ++i)
        put32(file, sector(2) + 4 * i, 0xFFFFFFFF);
    // The same chaining in 64-byte units, counted from 0 inside the mini stream: 100 bytes take
    // mini sectors 0 and 1.
    for (std::uint32_t k = 0; k < smallSectors; ++k)
        put32(file, sector(2) + 4 * k, k + 1 == smallSectors ? 0xFFFFFFFE : k + 1);
    std::copy(small.begin(), small.end(), file.begin() + sector(3));

    auto entry = [&](std::uint32_t index, const std::u16string &name, std::uint8_t type, std::uint32_t left,
                     std::uint32_t right, std::uint32_t child, std::uint32_t start, std::uint64_t size) {
        const std::size_t at = sector(1) + 128 * index;
        for (std::size_t k = 0; k < name.size(); ++k)
            put16(at + 2 * k, name[k]);
        put16(at + 64, static_cast<std::uint16_t>(2 * (name.size() + 1)));
        file[at + 66] = type;
        file[at + 67] = 1;
        put32(file, at + 68, left);
        put32(file, at + 72, right);
        put32(file, at + 76, child);
        put32(file, at + 116, start);
        put32(file, at + 120, static_cast<std::uint32_t>(size));
        put32(file, at + 124, static_cast<std::uint32_t>(size >> 32));
    };
    const std::uint32_t none = 0xFFFFFFFF;
    // The root's start and size describe the mini stream, not data of its own. "Small" hangs to
    // the right of "Big" because shorter names sort first.
    entry(0, u"Root Entry", 5, none, none, 1, 3, smallSectors * 64);
    entry(1, u"Big", 2, none, 2, none, 4, big.size());
    entry(2, u"Small", 2, none, none, none, 0, small.size());
    // Unused entries need their links set to none, since a zero would point at the root.
    for (std::uint32_t i = 3; i < S / 128; ++i) {
        put32(file, sector(1) + 128 * i + 68, none);
        put32(file, sector(1) + 128 * i + 72, none);
        put32(file, sector(1) + 128 * i + 76, none);
    }
    return file;
}

Bytes readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    // Stream-buffer iterators take the bytes as they are; formatted reading would skip whitespace.
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const std::filesystem::path &path, const Bytes &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

ScratchDir::ScratchDir()
{
    std::random_device seed;
    // The random number keeps tests that run at the same time out of each other's directories.
    path_ = std::filesystem::path(QUENTA_BINARY_DIR) / "test-scratch" / ("cfb-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    // With an error code the removal reports failure without throwing, which a destructor must not
    // do.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

CommandResult run(const std::string &command)
{
    CommandResult result;
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe)
        return result;
    std::array<char, 65536> buffer;
    std::size_t n;
    // The output is read to its end before pclose, as a command filling the pipe would otherwise
    // wait for a reader. Only standard output is caught, unless the command redirects the rest.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

// A single quote cannot stand inside single quotes, so it closes them, adds an escaped quote and
// opens them again: it's becomes 'it'\''s'.
std::string quote(const std::string &text)
{
    std::string out = "'";
    for (const char c : text) {
        if (c == '\'')
            out += "'\\''";
        else
            out += c;
    }
    return out + "'";
}

std::vector<std::filesystem::path> corpusWorkbooks()
{
    std::vector<std::filesystem::path> files;
    const std::filesystem::path dir = std::filesystem::path(QUENTA_CORPUS_DIR) / "xls";
    std::error_code ec;
    if (!std::filesystem::is_directory(dir, ec))
        return files;
    for (const auto &item : std::filesystem::directory_iterator(dir)) {
        // The suffixes are added to the full name, giving a.xls.json and a.xls.json.gz. A workbook
        // with neither beside it is left out.
        std::filesystem::path json = item.path();
        json += ".json";
        std::filesystem::path packed = json;
        packed += ".gz";
        if (item.path().extension() == ".xls" &&
            (std::filesystem::exists(json, ec) || std::filesystem::exists(packed, ec)))
            files.push_back(item.path());
    }
    // Directory order is unspecified, so sorting keeps the list the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

} // namespace cfbtest
