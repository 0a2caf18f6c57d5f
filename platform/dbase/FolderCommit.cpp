// The journaled write of a folder's tables.
#include "platform/dbase/FolderCommit.h"

#include "platform/dbase/DbfTable.h"
#include "platform/file/ReplacingFile.h"

#include <algorithm>
#include <map>
#include <memory>
#include <optional>

namespace platform {

FolderCommit::FolderCommit(FolderLock &lock, Durability durability)
    : m_lock(lock), m_exclusive(lock, false), m_durable(durability == Durability::Synced)
{
}

FolderCommit::~FolderCommit() = default;

void FolderCommit::add(DbfTable &table, std::vector<FileEdit> edits, std::uint64_t newSize)
{
    // Planned from a header that disagrees with its file, the edits would land on records the
    // count hides or set a count that drops records for good.
    table.requireSoundSize();
    Change change;
    change.table = &table;
    change.newSize = newSize;
    change.journal.path = table.path();
    change.journal.originalSize = table.fileSize();
    const std::uint64_t original = change.journal.originalSize;
    for (const FileEdit &edit : edits) {
        if (edit.offset >= original)
            continue;
        const auto length =
            static_cast<std::size_t>(std::min<std::uint64_t>(edit.bytes.size(), original - edit.offset));
        std::string old = table.readFileBytes(edit.offset, length);
        if (old.size() != length)
            throw DbfError("Tabela " + table.path().substr(table.path().find_last_of('/') + 1) +
                           " nu poate fi citita: fisierul se termina prea devreme");
        change.journal.ranges.push_back({edit.offset, std::move(old)});
    }
    change.edits = std::move(edits);
    m_changes.push_back(std::move(change));
}

void FolderCommit::addFile(const std::string &name, std::string content)
{
    if (!DbfJournal::isWholeFileName(name))
        throw DbfError("Fisierul " + name + " nu poate fi scris impreuna cu tabelele");
    FileChange change;
    change.content = std::move(content);
    change.journal = DbfJournal::wholeFileImage(m_lock.folder() + "/" + name);
    m_files.push_back(std::move(change));
}

namespace {

std::string folderOfPath(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".")
           : slash == 0               ? std::string("/")
                                      : path.substr(0, slash);
}

std::string nameOfPath(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// A table attached from another folder: journaled in its own folder, by its bare name, under
// that folder's own lock, so that recovery never follows a path out of the folder it reads.
struct ForeignFolder
{
    explicit ForeignFolder(const std::string &path) : folder(path), lock(path, -1) {}
    ~ForeignFolder()
    {
        exclusive.reset();
        if (writing)
            lock.endWrite();
    }
    ForeignFolder(const ForeignFolder &) = delete;
    ForeignFolder &operator=(const ForeignFolder &) = delete;

    std::string folder;
    FolderLock lock;
    bool writing = false;
    bool journaled = false;
    std::optional<FolderLock::ExclusiveScope> exclusive;
    std::vector<JournalTable> journal;
};

} // namespace

void FolderCommit::apply(const std::function<void(std::size_t)> &applied)
{
    if (m_changes.empty() && m_files.empty())
        return;
    const std::string &folder = m_lock.folder();
    const int folderFd = m_lock.folderFd();
    const std::string prefix = folder + "/";
    std::vector<JournalTable> journal;
    // In the order of their paths, so that two connections always lock them in one order.
    std::map<std::string, std::unique_ptr<ForeignFolder>> foreign;
    for (const Change &change : m_changes) {
        JournalTable entry = change.journal;
        // Tables of the folder are journaled by bare name, so a moved folder still recovers and
        // recovery never has to follow a path anywhere else.
        const bool inFolder = entry.path.compare(0, prefix.size(), prefix) == 0 &&
                              entry.path.find('/', prefix.size()) == std::string::npos;
        const std::string owner = inFolder ? folder : folderOfPath(entry.path);
        entry.path = inFolder ? entry.path.substr(prefix.size()) : nameOfPath(entry.path);
        if (!DbfJournal::isTableName(entry.path))
            throw DbfError("Tabela " + change.journal.path +
                           " nu poate fi scrisa: numele ei nu este al unei "
                           "tabele dBASE");
        if (inFolder) {
            journal.push_back(std::move(entry));
            continue;
        }
        std::unique_ptr<ForeignFolder> &other = foreign[owner];
        if (!other)
            other = std::make_unique<ForeignFolder>(owner);
        other->journal.push_back(std::move(entry));
    }
    for (const FileChange &file : m_files) {
        JournalTable entry = file.journal;
        entry.path = nameOfPath(entry.path);
        journal.push_back(std::move(entry));
    }
    for (auto &[path, other] : foreign) {
        other->lock.setTimeout(m_lock.timeout());
        ForeignFolder *raw = other.get();
        other->lock.setHotJournalHandler([raw] { DbfJournal::recover(raw->folder, raw->lock.folderFd()); });
        other->lock.beginWrite();
        other->writing = true;
        other->exclusive.emplace(other->lock, false);
    }
    if (!journal.empty())
        DbfJournal::write(folder, folderFd, journal, m_durable);
    try {
        for (auto &[path, other] : foreign) {
            DbfJournal::write(other->folder, other->lock.folderFd(), other->journal, m_durable);
            other->journaled = true;
        }
        for (std::size_t i = 0; i < m_changes.size(); ++i) {
            m_changes[i].table->applyEdits(m_changes[i].edits, m_changes[i].newSize, m_durable);
            if (applied)
                applied(i);
        }
        for (const FileChange &file : m_files) {
            std::string error;
            // The journal holds the old content and puts it back should this fail.
            const ReplacingFile::Options options{
                ReplacingFile::Access::Shared, ReplacingFile::Existing::Replace,
                m_durable ? ReplacingFile::Durability::Synced : ReplacingFile::Durability::Scratch,
                ReplacingFile::Undo::ByCaller};
            if (!replaceFile(file.journal.path, file.content, &error, options))
                throw DbfError(error);
        }
        for (auto &[path, other] : foreign)
            DbfJournal::remove(other->folder, other->lock.folderFd(), m_durable);
        if (!journal.empty())
            DbfJournal::remove(folder, folderFd, m_durable);
    } catch (...) {
        std::vector<JournalTable> absolute;
        for (const Change &change : m_changes)
            absolute.push_back(change.journal);
        for (const FileChange &file : m_files)
            absolute.push_back(file.journal);
        try {
            DbfJournal::restore(absolute);
            for (auto &[path, other] : foreign)
                if (other->journaled)
                    DbfJournal::remove(other->folder, other->lock.folderFd());
            if (!journal.empty())
                DbfJournal::remove(folder, folderFd);
        } catch (...) {
            // The journals stay on disk; the next reader of each folder finishes the rollback,
            // this connection's own included.
            m_lock.recheckJournal();
        }
        for (const Change &change : m_changes) {
            try {
                change.table->refresh();
            } catch (...) {
                // Its next read says what is wrong with it.
            }
        }
        throw;
    }
}

} // namespace platform
