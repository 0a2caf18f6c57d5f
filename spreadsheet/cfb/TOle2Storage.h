// A compound file opened for reading or being created, on disk or in memory,
// with a current storage that sub-storages are opened into and closed out of.
//
// A read-mode storage holds the whole file checked and parsed. A write-mode
// storage collects its entries and writes the file only on Close(): to a
// temporary file beside the target that is renamed over it when complete, so a
// failed save never leaves a partial file. Destroying a write-mode storage
// without Close() writes nothing.
#pragma once

#include "spreadsheet/cfb/CompoundEntry.h"
#include "spreadsheet/cfb/CompoundFileReader.h"
#include "spreadsheet/cfb/TMsOleDirInfo.h"
#include "spreadsheet/core/EExcelException.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class ReplacingFile;
}

namespace spreadsheet {

class Stream;

class TOle2Storage
{
public:
    enum class Mode : std::uint8_t { Read = 0, Write = 1 };

    // Commit bookkeeping: a commit is due once more than this many bytes were
    // written since the last one, and this many are then taken off the count.
    static constexpr std::uint64_t CommitStep = 0x100000;

    // A file on disk. Read mode: "The file "%s" is invalid" unless it is a sound
    // compound file. Write mode with allowOverwrite false: an existing file is
    // refused at once with "Can't write to file "%s". Check it is not in use by
    // another user", before anything is written.
    TOle2Storage(const std::filesystem::path &fileName, bool allowOverwrite, Mode mode);
    // Read mode on a file that leaves the root's stream of that name (when it
    // lies in the file's own sectors) in the file, checked but unread, for
    // TakeLeftStream(); the file stays open until then.
    TOle2Storage(const std::filesystem::path &fileName, const std::u16string &leaveInFile);

    // Read mode over bytes the caller holds (the caller's stream read whole).
    explicit TOle2Storage(std::vector<std::uint8_t> bytes);

    // Write mode in memory: Close() appends the finished file to *target.
    explicit TOle2Storage(std::vector<std::uint8_t> *target);

    // On a caller's stream. Read mode rewinds it and reads it whole; write mode
    // writes the finished file on Close() at the stream's position then (a short
    // write raises "Error writing output file"). The stream must outlive Close().
    TOle2Storage(Stream &stream, Mode mode);

    ~TOle2Storage();
    TOle2Storage(const TOle2Storage &) = delete;
    TOle2Storage &operator=(const TOle2Storage &) = delete;

    Mode GetMode() const { return mode_; }

    // Read mode opens the child storage; write mode creates it (an existing
    // entry of that name is an error). The child becomes the current storage.
    void OpenSubStorage(const std::u16string &name);
    void CloseSubStorage();

    // The entries of the current storage in enumeration order.
    TMsOleDirInfoArray GetDirectoryList() const;

    void AddWritten(std::uint64_t count);
    std::uint64_t WrittenSinceCommit() const { return written_; }
    std::uint64_t CommitCount() const { return commits_; }

    // Write mode: lays the file out and writes it (see above). Read mode: nothing.
    void Close();

    // Write mode on a file: lets the last stream, once its size is known
    // before its bytes (TOle2Stream::Reserve at its start), go straight to the
    // file after everything else, instead of being held whole until Close().
    // A stream that then writes another number of bytes than it announced,
    // seeks back, or an entry made after it raises SizeUnforeseen, with
    // nothing of the target changed: save again without writing through.
    void WriteLastStreamThrough() { writeThroughAllowed_ = true; }
    struct SizeUnforeseen : EExcelException
    {
        SizeUnforeseen() : EExcelException("The stream's size was not foreseen") {}
    };
    // For TOle2Stream: true when entry's bytes now go straight to the file.
    bool BeginWriteThrough(const CompoundEntry &entry, std::uint64_t size);
    void WriteThrough(const void *bytes, std::size_t count);
    bool WritingThrough() const { return through_ != nullptr; }

    // The stream left in the file, read from there piece by piece (it keeps the
    // file open); null when none was left or it was taken already. Until then
    // a TOle2Stream opened on it reads it whole first.
    std::unique_ptr<Stream> TakeLeftStream();
    // For TOle2Stream: brings a stream left in the file into memory.
    void LoadLeftStream(CompoundEntry &entry);

    // The entry the streams and sub-storages are opened in; for TOle2Stream.
    CompoundEntry &CurrentStorage() { return *current_; }
    const std::string &DisplayName() const { return displayName_; }

private:
    void Commit();
    void ReadFile(const std::u16string *leaveInFile);

    Mode mode_;
    std::unique_ptr<CompoundEntry> root_;
    CompoundEntry *current_ = nullptr;
    std::vector<CompoundEntry *> stack_;
    std::uint64_t written_ = 0;
    std::uint64_t commits_ = 0;
    std::filesystem::path fileName_; // empty for memory
    std::vector<std::uint8_t> *target_ = nullptr;
    Stream *targetStream_ = nullptr;
    bool allowOverwrite_ = true;
    bool closed_ = false;
    std::string displayName_;
    // Writing through: the target, the stream, its announced and written sizes.
    bool writeThroughAllowed_ = false;
    std::unique_ptr<platform::ReplacingFile> throughFile_;
    const CompoundEntry *through_ = nullptr;
    std::uint64_t throughSize_ = 0;
    std::uint64_t throughWritten_ = 0;
    // The stream left in the file, where its bytes lie, and the file.
    CompoundEntry *left_ = nullptr;
    std::vector<CompoundFileReader::Extent> leftExtents_;
    std::unique_ptr<std::ifstream> file_;
};

} // namespace spreadsheet
