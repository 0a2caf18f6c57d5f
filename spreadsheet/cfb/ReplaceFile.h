// Writes a file in one piece: the bytes go to a temporary file beside the
// target, which is renamed over the target only when it is complete, so a
// failure leaves the old file (or no file) and never a partial one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace spreadsheet::ReplaceFile {

// False when anything fails (the temporary file is removed then), or when
// allowOverwrite is false and the target exists.
bool write(const std::filesystem::path &target, std::span<const std::uint8_t> bytes, bool allowOverwrite);

} // namespace spreadsheet::ReplaceFile
