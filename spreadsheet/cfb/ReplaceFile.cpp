// Writes a file through the program's checked writer.
#include "spreadsheet/cfb/ReplaceFile.h"

#include "platform/file/ReplacingFile.h"

#include <string_view>

namespace spreadsheet::ReplaceFile {

namespace {

// Hands a whole buffer to platform::replaceFile and keeps the failure text per thread, so
// lastError() must be called on the thread that called write().
thread_local std::string lastFailure;

} // namespace

bool write(const std::filesystem::path &target, std::span<const std::uint8_t> bytes, bool allowOverwrite)
{
    platform::ReplacingFile::Options options;
    if (!allowOverwrite)
        options.existing = platform::ReplacingFile::Existing::Keep;
    // Cleared first, so that the text of an earlier failure is not taken for this write's.
    lastFailure.clear();
    return platform::replaceFile(target.string(),
                                 std::string_view(reinterpret_cast<const char *>(bytes.data()), bytes.size()),
                                 &lastFailure, options);
}

const std::string &lastError()
{
    return lastFailure;
}

void clearLastError()
{
    lastFailure.clear();
}

} // namespace spreadsheet::ReplaceFile
