// Shared helpers of the file-object tests: scratch folders, the corpus,
// running the real readers and xlsdump, and opening workbooks.
#pragma once

#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TXLSFile.h"

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace filetest {

using Bytes = std::vector<std::uint8_t>;

// A fresh folder under the build tree, deleted again when the object goes.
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
    std::string output;
};
CommandResult run(const std::string &command);
std::string quote(const std::string &text);
// A Python script of this folder run by the system's python3.
CommandResult python(const std::string &script, const std::string &arguments);
std::string xlsdump();
// LibreOffice's flat export of a workbook, written beside it in the scratch
// folder (a home folder of its own there); true when it succeeded.
bool convertToFods(const ScratchDir &scratch, const std::filesystem::path &workbook);
// What LibreOffice (through its zipped export, which keeps the comments) and
// python3-xlrd read of a workbook: drawcheck.py's facts, one per line.
std::string Seen(const ScratchDir &scratch, const std::filesystem::path &workbook);

std::filesystem::path corpus(const std::string &name);
std::vector<std::filesystem::path> corpusWorkbooks();
Bytes readFile(const std::filesystem::path &path);

// The engine's message of an action that fails, empty when it succeeds.
std::string Message(const std::function<void()> &action);
// Whether one of the text's lines is exactly line.
bool Has(const std::string &text, const std::string &line);

// A file object opened on a workbook, over an adapter that may overwrite.
struct OpenedFile
{
    spreadsheet::TBiffAdapter adapter;
    std::unique_ptr<spreadsheet::TXLSFile> file;
    explicit OpenedFile(const std::filesystem::path &path);
};

} // namespace filetest
