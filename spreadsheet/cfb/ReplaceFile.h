// Writes a file in one piece through platform::ReplacingFile: the bytes go to a
// temporary file beside the target, every write checked, forced to disk and
// renamed over the target only when complete, so a failure (a full disk too)
// leaves the old file (or no file) and never a partial one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace spreadsheet::ReplaceFile {

// False when anything fails (the temporary file is removed then), or when
// allowOverwrite is false and the target exists.
bool write(const std::filesystem::path &target, std::span<const std::uint8_t> bytes, bool allowOverwrite);

// Why the last write() of this thread failed, naming the file and the cause in the
// program's words (the engine's own messages stay its fixed texts); empty once cleared
// and after a write that succeeded.
const std::string &lastError();
void clearLastError();

} // namespace spreadsheet::ReplaceFile
