// A compound file opened for reading or being created, on disk or in memory.
#include "spreadsheet/cfb/TOle2Storage.h"

#include "spreadsheet/cfb/CompoundFileError.h"
#include "spreadsheet/cfb/CompoundFileReader.h"
#include "spreadsheet/cfb/CompoundFileWriter.h"
#include "spreadsheet/cfb/CompoundFormat.h"
#include "spreadsheet/cfb/CompoundName.h"
#include "spreadsheet/cfb/ExtentStream.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

#include "platform/file/ReplacingFile.h"

#include <cassert>
#include <fstream>
#include <system_error>

namespace spreadsheet {

namespace {

// Holds a compound file as a tree of entries with a cursor, current_, that OpenSubStorage and
// CloseSubStorage move through it. Reading builds the tree in the constructor, and one named
// stream may stay in the file until TakeLeftStream or LoadLeftStream fetches it. Writing starts
// from an empty root, and Close lays the tree out to a file, a vector or a stream. For a large
// last stream, BeginWriteThrough puts out everything before its bytes, WriteThrough adds them, and
// Close pads and commits. Layout and parse errors leave here as EExcelException.
std::string invalidFile(const std::string &name)
{
    return FormatMessage(MessageId::InvalidFile, {name});
}

std::string cantWrite(const std::string &name)
{
    return FormatMessage(MessageId::CantWriteFile, {name});
}

// Turns both a missing signature and a CompoundFileError from the reader into the same
// invalid-file message, so callers meet one kind of exception for bad content.
std::unique_ptr<CompoundEntry> parse(std::span<const std::uint8_t> bytes, const std::string &name)
{
    if (!CompoundFileReader::hasSignature(bytes))
        throw EExcelException(invalidFile(name));
    try {
        return CompoundFileReader::read(bytes);
    } catch (const CompoundFileError &) {
        throw EExcelException(invalidFile(name));
    }
}

// A file read in the pieces the reader asks for, so that its streams go
// straight into their entries and the whole file is never held at once.
class FileSource : public CompoundFileReader::Source
{
public:
    FileSource(std::ifstream &in, std::uint64_t size) : in_(in), size_(size) {}
    std::uint64_t size() const override { return size_; }
    void read(std::uint64_t offset, std::uint8_t *destination, std::size_t count) const override
    {
        // Clears the state a previous short read may have left, since a failed stream would ignore
        // the seek.
        in_.clear();
        in_.seekg(static_cast<std::streamoff>(offset));
        in_.read(reinterpret_cast<char *>(destination), static_cast<std::streamsize>(count));
        // Thrown as CompoundFileError because ReadFile translates that type into the message that
        // names the file.
        if (in_.gcount() != static_cast<std::streamsize>(count))
            throw CompoundFileError("the file cannot be read at " + std::to_string(offset));
    }

private:
    std::ifstream &in_;
    std::uint64_t size_;
};

std::unique_ptr<CompoundEntry> newRoot()
{
    auto root = std::make_unique<CompoundEntry>();
    root->kind = CompoundEntry::Kind::Root;
    root->name = u"Root Entry";
    return root;
}

} // namespace

TOle2Storage::TOle2Storage(const std::filesystem::path &fileName, bool allowOverwrite, Mode mode)
    : mode_(mode), fileName_(fileName), allowOverwrite_(allowOverwrite), displayName_(fileName.string())
{
    if (mode_ == Mode::Write) {
        // The error-code overload keeps a failing lookup from throwing its own exception. This
        // test only refuses early; the Existing::Keep option applies the same rule when the file
        // is written.
        std::error_code ec;
        if (!allowOverwrite_ && std::filesystem::exists(fileName_, ec))
            throw EExcelException(cantWrite(displayName_));
        root_ = newRoot();
    } else {
        ReadFile(nullptr);
    }
    current_ = root_.get();
}

TOle2Storage::TOle2Storage(const std::filesystem::path &fileName, const std::u16string &leaveInFile)
    : mode_(Mode::Read), fileName_(fileName), displayName_(fileName.string())
{
    ReadFile(&leaveInFile);
    current_ = root_.get();
}

void TOle2Storage::ReadFile(const std::u16string *leaveInFile)
{
    std::error_code ec;
    const auto size = std::filesystem::file_size(fileName_, ec);
    auto in = std::make_unique<std::ifstream>(fileName_, std::ios::binary);
    // On failure file_size gives a meaningless value, so size may be used only after this check.
    if (ec || !*in)
        throw EExcelException(invalidFile(displayName_));
    // Checks the signature on at most 512 bytes before any parsing; a 100-byte file is read with a
    // 100-byte buffer rather than failing as a short read.
    std::vector<std::uint8_t> start(std::min<std::uint64_t>(size, 512));
    in->read(reinterpret_cast<char *>(start.data()), static_cast<std::streamsize>(start.size()));
    if (in->gcount() != static_cast<std::streamsize>(start.size()) || !CompoundFileReader::hasSignature(start))
        throw EExcelException(invalidFile(displayName_));
    try {
        if (leaveInFile)
            root_ = CompoundFileReader::read(FileSource(*in, size), *leaveInFile, leftExtents_, left_);
        else
            root_ = CompoundFileReader::read(FileSource(*in, size));
    } catch (const CompoundFileError &) {
        throw EExcelException(invalidFile(displayName_));
    }
    // The extents are offsets into this open file, so it has to outlive the call when a stream was
    // left behind. Otherwise the file closes on return.
    if (left_)
        file_ = std::move(in);
}

// Gives the left stream away once: the open file and the extents move into the result, and a
// second call returns null. The entry in the tree stays without these bytes.
std::unique_ptr<Stream> TOle2Storage::TakeLeftStream()
{
    if (!left_)
        return nullptr;
    left_ = nullptr;
    return std::make_unique<ExtentStream>(std::move(file_), std::move(leftExtents_), invalidFile(displayName_));
}

void TOle2Storage::LoadLeftStream(CompoundEntry &entry)
{
    // Only the left entry is affected, so this may be called for any entry, and again for the same
    // one, without effect.
    if (&entry != left_)
        return;
    ExtentStream stream(std::move(file_), std::move(leftExtents_), invalidFile(displayName_));
    left_ = nullptr;
    entry.data.resize(static_cast<std::size_t>(stream.Size()));
    stream.Read(entry.data.data(), entry.data.size());
}

TOle2Storage::TOle2Storage(std::vector<std::uint8_t> bytes) : mode_(Mode::Read)
{
    root_ = parse(bytes, displayName_);
    current_ = root_.get();
}

// The vector is only remembered here and filled in Close(), so it must stay alive until then.
TOle2Storage::TOle2Storage(std::vector<std::uint8_t> *target) : mode_(Mode::Write), target_(target)
{
    root_ = newRoot();
    current_ = root_.get();
}

TOle2Storage::TOle2Storage(Stream &stream, Mode mode) : mode_(mode)
{
    if (mode_ == Mode::Write) {
        targetStream_ = &stream;
        root_ = newRoot();
    } else {
        // Reads from the beginning whatever the stream's current position, and takes the whole
        // content into memory before parsing. In write mode the stream is instead kept by pointer
        // until Close().
        stream.Seek(std::uint64_t(0));
        std::vector<std::uint8_t> bytes(static_cast<std::size_t>(stream.Size()));
        if (stream.Read(bytes.data(), bytes.size()) != bytes.size())
            throw EExcelException(invalidFile(displayName_));
        root_ = parse(bytes, displayName_);
    }
    current_ = root_.get();
}

// Does not call Close(), so a storage destroyed without it leaves its entries unwritten.
TOle2Storage::~TOle2Storage() = default;

void TOle2Storage::OpenSubStorage(const std::u16string &name)
{
    // After write-through has begun, the sectors that map the file are already out, so the tree
    // can no longer gain an entry.
    if (through_)
        throw SizeUnforeseen();
    CompoundEntry *child = current_->findChild(name);
    if (mode_ == Mode::Read) {
        if (!child || !child->isStorage())
            throw EExcelException("The storage \"" + CompoundName::toUtf8(name) + "\" cannot be opened");
    } else {
        const std::string problem = CompoundName::problem(name);
        if (!problem.empty())
            throw EExcelException("Can't create the storage: " + problem);
        // A stream of that name blocks the storage as well as another storage does.
        if (child)
            throw EExcelException("Can't create the storage \"" + CompoundName::toUtf8(name) +
                                  "\": the name is in use");
        auto created = std::make_unique<CompoundEntry>();
        created->kind = CompoundEntry::Kind::Storage;
        created->name = name;
        // The pointer is taken before the move and stays valid, because the vector holds
        // unique_ptrs and its growth does not move the entries themselves.
        child = created.get();
        current_->children.push_back(std::move(created));
    }
    stack_.push_back(current_);
    current_ = child;
}

void TOle2Storage::CloseSubStorage()
{
    assert(!stack_.empty() && "CloseSubStorage without OpenSubStorage");
    // With assertions disabled, an unmatched call is ignored and the cursor stays at the root.
    if (stack_.empty())
        return;
    current_ = stack_.back();
    stack_.pop_back();
}

TMsOleDirInfoArray TOle2Storage::GetDirectoryList() const
{
    TMsOleDirInfoArray list;
    list.reserve(current_->children.size());
    for (const auto &child : current_->children) {
        TMsOleDirInfo info;
        info.Name = child->name;
        info.DirType = child->isStorage() ? 1 : 2;
        info.Size = child->isStorage() ? 0 : child->data.size();
        // The left stream's bytes are still in the file, so its length comes from its extents: two
        // of 4,096 and 904 bytes add 5,000.
        if (child.get() == left_)
            for (const CompoundFileReader::Extent &extent : leftExtents_)
                info.Size += extent.size;
        list.push_back(std::move(info));
    }
    return list;
}

void TOle2Storage::AddWritten(std::uint64_t count)
{
    written_ += count;
    // Reaching the step exactly does not commit yet. One call commits at most once and takes off
    // one step, so a count of two and a half steps leaves one and a half for later calls.
    if (written_ > CommitStep) {
        if (mode_ == Mode::Write)
            Commit();
        written_ -= CommitStep;
    }
}

void TOle2Storage::Commit()
{
    // The entries are held in memory until Close(), so a commit has nothing to
    // flush; it is counted so that the bookkeeping stays observable.
    ++commits_;
}

bool TOle2Storage::BeginWriteThrough(const CompoundEntry &entry, std::uint64_t size)
{
    // Write-through needs a file target, no open sub-storage, and an entry that is the root's last
    // child and still empty. The size must reach the cut-off: 4,095 bytes returns false, 4,096
    // passes. A false result has changed nothing.
    if (!writeThroughAllowed_ || mode_ != Mode::Write || closed_ || through_ || target_ || targetStream_ ||
        !stack_.empty() || root_->children.empty() || root_->children.back().get() != &entry ||
        size < CompoundFormat::MiniStreamCutoff || !entry.data.empty())
        return false;
    auto file = std::make_unique<platform::ReplacingFile>(
        fileName_.string(), platform::ReplacingFile::Options{platform::ReplacingFile::Access::Shared,
                                                             allowOverwrite_
                                                                 ? platform::ReplacingFile::Existing::Replace
                                                                 : platform::ReplacingFile::Existing::Keep});
    // Once a write fails, the short circuit skips the remaining pieces, so the failed file is not
    // written to again before its error is read.
    bool written = true;
    try {
        CompoundFileWriter::writeBefore(*root_, entry, size,
                                        [&file, &written](const std::uint8_t *bytes, std::size_t count) {
                                            written = written && file->write(bytes, count);
                                        });
    } catch (const CompoundFileError &e) {
        throw EExcelException(e.what());
    }
    if (!written)
        throw EExcelWriteRefused(cantWrite(displayName_), file->error());
    // The members are set only after all the leading sectors were accepted; an exception before
    // this point leaves the storage out of write-through mode.
    throughFile_ = std::move(file);
    through_ = &entry;
    throughSize_ = size;
    throughWritten_ = 0;
    return true;
}

void TOle2Storage::WriteThrough(const void *bytes, std::size_t count)
{
    // Written as a subtraction so that it cannot overflow, since throughWritten_ stays at or below
    // throughSize_. With 5,000 bytes announced and 4,900 written, 100 more pass and 101 throw
    // before anything reaches the file.
    if (count > throughSize_ - throughWritten_)
        throw SizeUnforeseen();
    if (!throughFile_->write(bytes, count))
        throw EExcelWriteRefused(cantWrite(displayName_), throughFile_->error());
    throughWritten_ += count;
}

void TOle2Storage::Close()
{
    if (mode_ != Mode::Write || closed_)
        return;
    if (through_) {
        // The announced size is already recorded in the sectors written earlier, so a shorter
        // stream must not be committed.
        if (throughWritten_ != throughSize_)
            throw SizeUnforeseen();
        static const std::uint8_t zeros[512] = {};
        // Fills the last 512-byte sector: 5,000 bytes need 120 zeros to reach 5,120. The commit
        // runs only if the padding was written.
        if (!throughFile_->write(zeros, CompoundFileWriter::paddingAfter(throughSize_)) ||
            !throughFile_->commit())
            throw EExcelWriteRefused(cantWrite(displayName_), throughFile_->error());
        closed_ = true;
        return;
    }
    // The bytes go out as the layout makes them: the large streams straight
    // from their entries, with no copy of the whole file in between.
    struct Refused
    {
        // Carries the text out of the sink, because the ReplacingFile that reported it is
        // destroyed before the handler runs.
        std::string cause;
    };
    try {
        if (target_) {
            CompoundFileWriter::write(*root_, [this](const std::uint8_t *bytes, std::size_t size) {
                // Appends, so bytes the caller already had in the vector stay in front of the
                // file.
                target_->insert(target_->end(), bytes, bytes + size);
            });
        } else if (targetStream_) {
            CompoundFileWriter::write(*root_, [this](const std::uint8_t *bytes, std::size_t size) {
                if (targetStream_->Write(bytes, size) != size)
                    RaiseMessage(MessageId::ErrorWritingFile);
            });
        } else {
            platform::ReplacingFile file(fileName_.string(),
                                         {platform::ReplacingFile::Access::Shared,
                                          allowOverwrite_ ? platform::ReplacingFile::Existing::Replace
                                                          : platform::ReplacingFile::Existing::Keep});
            CompoundFileWriter::write(*root_, [&file](const std::uint8_t *bytes, std::size_t size) {
                if (!file.write(bytes, size))
                    throw Refused{file.error()};
            });
            // The target takes its new content only here; a refusal thrown earlier leaves the
            // block without a commit.
            if (!file.commit())
                throw Refused{file.error()};
        }
    } catch (const CompoundFileError &e) {
        throw EExcelException(e.what());
    } catch (const Refused &refused) {
        throw EExcelWriteRefused(cantWrite(displayName_), refused.cause);
    }
    // Reached only on success, so a Close() that threw does not count as closed.
    closed_ = true;
}

} // namespace spreadsheet
