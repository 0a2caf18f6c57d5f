// Writes a file through a temporary file and a rename.
#include "spreadsheet/cfb/ReplaceFile.h"

#include <fstream>
#include <random>
#include <string>
#include <system_error>

namespace spreadsheet::ReplaceFile {

namespace {

std::filesystem::path temporaryBeside(const std::filesystem::path &target)
{
    std::random_device seed;
    std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::filesystem::path candidate = target;
        candidate += ".~" + std::to_string(random() % 1000000000) + ".tmp";
        std::error_code ec;
        if (!std::filesystem::exists(candidate, ec) && !ec)
            return candidate;
    }
    return {};
}

} // namespace

bool write(const std::filesystem::path &target, std::span<const std::uint8_t> bytes, bool allowOverwrite)
{
    std::error_code ec;
    if (!allowOverwrite && std::filesystem::exists(target, ec))
        return false;
    const std::filesystem::path temporary = temporaryBeside(target);
    if (temporary.empty())
        return false;
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        if (out)
            out.write(reinterpret_cast<const char *>(bytes.data()),
                      static_cast<std::streamsize>(bytes.size()));
        out.close(); // flushes; a full disk shows here
        if (out.fail()) {
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    // Checked again just before the rename: the file may have appeared while
    // the temporary one was written.
    if (!allowOverwrite && std::filesystem::exists(target, ec)) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    std::filesystem::rename(temporary, target, ec);
    if (ec) {
        std::error_code ignored;
        std::filesystem::remove(temporary, ignored);
        return false;
    }
    return true;
}

} // namespace spreadsheet::ReplaceFile
