// Helpers of the file-object tests.
#include "File_fixture.h"

#include "spreadsheet/core/EExcelException.h"

#include "platform/system/FolderTree.h"

#include <QString>

#include <array>
#include <fstream>
#include <random>
#include <sstream>
#include <sys/wait.h>

namespace filetest {

// Gives the tests their surroundings: a folder that lives as long as its object, shell commands
// with their output, outside readers of workbooks, and a file object opened on a path. The script
// and LibreOffice helpers go through run, with every path passed through quote first. Trouble with
// a command comes back as a value, such as a status other than 0, false or a text starting with
// "failed: ", so the test decides what to make of it.
ScratchDir::ScratchDir()
{
    // A random number in the folder's name keeps tests running at the same time out of each
    // other's files.
    std::random_device seed;
    path_ = std::filesystem::path(QUENTA_BINARY_DIR) / "test-scratch" / ("file-" + std::to_string(seed()));
    std::filesystem::create_directories(path_);
}

ScratchDir::~ScratchDir()
{
    platform::DeleteFolderTree(QString::fromStdString(path_.string()));
}

CommandResult run(const std::string &command)
{
    CommandResult result;
    FILE *pipe = popen(command.c_str(), "r");
    // The result still has its initial status -1, so a command that could not be started counts as
    // failed.
    if (!pipe)
        return result;
    std::array<char, 65536> buffer;
    std::size_t n;
    // Reads to the end before closing, because a child with more output than the pipe holds would
    // otherwise never finish normally.
    while ((n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0)
        result.output.append(buffer.data(), n);
    const int status = pclose(pipe);
    // pclose gives a wait status, not an exit code: a script that ends with 3 gives 3, one killed
    // by a signal gives -1.
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

std::string quote(const std::string &text)
{
    std::string out = "'";
    for (const char c : text)
        out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

CommandResult python(const std::string &script, const std::string &arguments)
{
    const std::string path = std::string(QUENTA_SOURCE_DIR) + "/tests/spreadsheet/file/" + script;
    return run("/usr/bin/python3 " + quote(path) + " " + arguments);
}

std::string xlsdump()
{
    return std::string(QUENTA_BINARY_DIR) + "/bin/xlsdump";
}

std::filesystem::path corpus(const std::string &name)
{
    return std::filesystem::path(QUENTA_CORPUS_DIR) / "xls" / name;
}

std::vector<std::filesystem::path> corpusWorkbooks()
{
    std::vector<std::filesystem::path> files;
    std::error_code error;
    const auto dir = std::filesystem::path(QUENTA_CORPUS_DIR) / "xls";
    // With the error code passed in, an absent corpus folder gives an empty list and no exception.
    if (!std::filesystem::is_directory(dir, error))
        return files;
    for (const auto &item : std::filesystem::directory_iterator(dir))
        if (item.path().extension() == ".xls")
            files.push_back(item.path());
    // Directory iteration has no fixed order; sorting keeps the tests' order the same on every
    // run.
    std::sort(files.begin(), files.end());
    return files;
}

Bytes readFile(const std::filesystem::path &path)
{
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool convertToFods(const ScratchDir &scratch, const std::filesystem::path &workbook)
{
    // A home folder inside the scratch folder keeps LibreOffice's profile apart from the user's
    // own.
    const auto home = scratch / "home";
    return run("HOME=" + quote(home.string()) +
               " timeout 180 soffice --headless --convert-to fods --outdir " +
               quote(scratch.path().string()) + " " + quote(workbook.string()) + " >/dev/null 2>&1")
               .status == 0;
}

std::string Seen(const ScratchDir &scratch, const std::filesystem::path &workbook)
{
    const auto home = scratch / "home";
    const CommandResult converted =
        run("HOME=" + quote(home.string()) + " timeout 180 soffice --headless --convert-to ods --outdir " +
            quote(scratch.path().string()) + " " + quote(workbook.string()) + " >/dev/null 2>&1");
    // The export goes to the scratch folder but is looked for beside the workbook, so the workbook
    // must lie directly in that folder.
    auto ods = workbook;
    ods.replace_extension(".ods");
    const CommandResult seen =
        python("drawcheck.py", "show " + quote(workbook.string()) + " " + quote(ods.string()));
    return converted.status == 0 && seen.status == 0 ? seen.output : "failed: " + seen.output;
}

std::string Message(const std::function<void()> &action)
{
    try {
        action();
    } catch (const spreadsheet::EExcelException &e) {
        // Only the engine's own exception becomes text; any other passes through to the test.
        return e.what();
    }
    return "";
}

bool Has(const std::string &text, const std::string &line)
{
    std::istringstream in(text);
    for (std::string each; std::getline(in, each);)
        if (each == line)
            return true;
    return false;
}

OpenedFile::OpenedFile(const std::filesystem::path &path)
{
    // Set before the file object exists, so it already holds when the workbook is opened.
    adapter.AllowOverwritingFiles = true;
    file = std::make_unique<spreadsheet::TXLSFile>(&adapter, true);
    file->Connect();
    file->OpenFile(path.string());
}

} // namespace filetest
