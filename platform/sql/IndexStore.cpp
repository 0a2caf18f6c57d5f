// The process's shared indexes, the index files and the totals files. A file is hostile until
// checked: its length is bounded before it is read, its header must name the table's column (or
// request) and stamp, a checksum covers header and contents, and the contents must place every
// record once (or hold groups as a pass over the table makes them).
#include "platform/sql/IndexStore.h"

#include "platform/file/ReplacingFile.h"
#include "platform/file/Temporaries.h"

#include <atomic>
#include <bit>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <new>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

// The consumers of a large service (50,000 records, 13 MB) are past it: otherwise every process
// that looks one up reads the whole table to build its index first.
std::atomic<std::uint32_t> threshold{16384};
std::atomic<std::uint64_t> loadCount{0};
std::atomic<std::uint64_t> saveCount{0};
std::atomic<std::uint64_t> totalsLoadCount{0};
std::atomic<std::uint64_t> totalsSaveCount{0};
std::atomic<std::uint64_t> totalsCarryCount{0};

// The file: magic, header words, checksum, then the index's own bytes.
constexpr char kMagic[8] = {'Q', 'U', 'E', 'N', 'T', 'A', 'I', 'X'};
// Moves whenever the layout, the keys or their hash change: an old file is then simply stale
// (3: keys of tables in other code pages and of binary number fields are decoded as they are).
constexpr std::uint32_t kVersion = 3;
// The blocks checked apart as an index is read in place.
constexpr std::size_t kIndexBlock = 64 * 1024;

std::string layoutText(const IndexStore::Column &column)
{
    const DbfField &f = column.layout;
    return f.name + '|' + f.type + '|' + std::to_string(f.length) + '|' + std::to_string(f.decimals) + '|' +
           std::to_string(f.offset) + '|' + std::to_string(column.headerLength) + '|' +
           std::to_string(column.recordLength);
}

struct Shared
{
    std::string layout;
    TableStamp stamp;
    std::weak_ptr<const EqualityIndex> index;
};

std::mutex sharedMutex;
std::map<std::pair<std::string, int>, Shared> &sharedIndexes()
{
    static std::map<std::pair<std::string, int>, Shared> indexes;
    return indexes;
}

void putWord(std::string &out, std::uint64_t value, size_t bytes)
{
    for (size_t i = 0; i < bytes; ++i)
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
}

// The header as written: everything the index depends on but the device, which another
// workstation sees differently for the same file.
void putStamp(std::string &out, const TableStamp &stamp)
{
    putWord(out, stamp.inode, 8);
    putWord(out, static_cast<std::uint64_t>(stamp.size), 8);
    putWord(out, static_cast<std::uint64_t>(stamp.modified), 8);
    putWord(out, static_cast<std::uint64_t>(stamp.changed), 8);
    putWord(out, stamp.count, 4);
    putWord(out, stamp.counter, 4);
}

std::string header(const IndexStore::Column &column, const TableStamp &stamp, std::uint64_t payloadBytes)
{
    std::string out(kMagic, sizeof kMagic);
    putWord(out, kVersion, 4);
    putStamp(out, stamp);
    const std::string layout = layoutText(column);
    putWord(out, static_cast<std::uint32_t>(column.field), 4);
    putWord(out, layout.size(), 4);
    out += layout;
    putWord(out, payloadBytes, 8);
    return out;
}

// One word mixed into a checksum.
void mixWord(std::uint64_t &h, std::uint64_t word)
{
    h ^= word;
    h *= 0x9e3779b97f4a7c15ull;
    h ^= h >> 29;
}

// A 64-bit checksum, eight bytes at a time.
std::uint64_t checksum(std::string_view a, std::string_view b)
{
    std::uint64_t h = 0x243f6a8885a308d3ull;
    const auto mix = [&h](std::uint64_t word) { mixWord(h, word); };
    for (std::string_view part : {a, b}) {
        size_t i = 0;
        for (; i + 8 <= part.size(); i += 8) {
            std::uint64_t word;
            std::memcpy(&word, part.data() + i, 8);
            mix(word);
        }
        std::uint64_t tail = part.size();
        for (size_t shift = 0; i < part.size(); ++i, shift += 8)
            tail ^= std::uint64_t(static_cast<unsigned char>(part[i])) << shift;
        mix(tail);
    }
    return h;
}

// A 64-bit checksum of the same strength, four words mixed side by side: several times faster
// over the megabytes of appended keys a reader checks before it takes them.
std::uint64_t wideChecksum(std::string_view a, std::string_view b)
{
    std::uint64_t lanes[4] = {0x243f6a8885a308d3ull, 0x13198a2e03707344ull, 0xa4093822299f31d0ull,
                              0x082efa98ec4e6c89ull};
    const auto mix = mixWord;
    for (std::string_view part : {a, b}) {
        size_t i = 0;
        for (; i + 32 <= part.size(); i += 32) {
            std::uint64_t words[4];
            std::memcpy(words, part.data() + i, 32);
            for (int l = 0; l < 4; ++l)
                mix(lanes[l], words[l]);
        }
        mix(lanes[0], checksum(part.substr(i), {}));
        mix(lanes[1], part.size());
    }
    std::uint64_t h = lanes[0];
    for (int l = 1; l < 4; ++l)
        mix(h, lanes[l]);
    return h;
}

} // namespace

bool TableStamp::settledBy(std::int64_t now) const
{
    return modified >= 0 && changed >= 0 && std::max(modified, changed) + kSettleNanoseconds < now;
}

std::int64_t fileClockNow()
{
    // File times count from the epoch too.
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::shared_ptr<const EqualityIndex> IndexStore::shared(const Column &column, const TableStamp &stamp)
{
    std::lock_guard<std::mutex> guard(sharedMutex);
    auto &indexes = sharedIndexes();
    const auto it = indexes.find({column.tablePath, column.field});
    if (it == indexes.end())
        return nullptr;
    if (it->second.stamp != stamp || it->second.layout != layoutText(column))
        return nullptr;
    std::shared_ptr<const EqualityIndex> index = it->second.index.lock();
    if (!index)
        indexes.erase(it);
    return index;
}

void IndexStore::share(const Column &column, const TableStamp &stamp,
                       const std::shared_ptr<const EqualityIndex> &index)
{
    std::lock_guard<std::mutex> guard(sharedMutex);
    auto &indexes = sharedIndexes();
    // Entries nobody holds any more go as new ones come.
    for (auto it = indexes.begin(); it != indexes.end();)
        it = it->second.index.expired() ? indexes.erase(it) : std::next(it);
    indexes[{column.tablePath, column.field}] = Shared{layoutText(column), stamp, index};
}

bool IndexStore::changeIfSole(const std::shared_ptr<const EqualityIndex> &index,
                              const std::function<bool(EqualityIndex &)> &change)
{
    // Other connections take an index only from here, under this lock.
    std::lock_guard<std::mutex> guard(sharedMutex);
    if (index.use_count() != 1)
        return false;
    // Every index is made as a mutable object and only handed out as const.
    return change(*std::const_pointer_cast<EqualityIndex>(index));
}

std::uint32_t IndexStore::fileThreshold()
{
    return threshold.load();
}

void IndexStore::setFileThreshold(std::uint32_t records)
{
    threshold.store(records);
}

std::uint64_t IndexStore::loads()
{
    return loadCount.load();
}

std::uint64_t IndexStore::saves()
{
    return saveCount.load();
}

std::uint64_t IndexStore::totalsLoads()
{
    return totalsLoadCount.load();
}

std::uint64_t IndexStore::totalsSaves()
{
    return totalsSaveCount.load();
}

std::uint64_t IndexStore::totalsCarries()
{
    return totalsCarryCount.load();
}

namespace {

// "<folder>/quenta.index/<table file><suffix>"; empty when the table's name cannot name a file
// inside that folder (no name, "." or "..", a separator or a control character).
std::string keptPath(const std::string &tablePath, const std::string &suffix)
{
    const size_t slash = tablePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : tablePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':')
            return {};
    }
    return folder + '/' + IndexStore::kFolderName + '/' + name + suffix;
}

// A kept file opened for reading: a regular file, not a link; -1 otherwise.
int openKept(const std::string &path, std::uint64_t *size)
{
    if (path.empty())
        return -1;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return -1;
    }
    *size = static_cast<std::uint64_t>(st.st_size);
    return fd;
}

struct Closer
{
    int fd;
    ~Closer()
    {
        if (fd >= 0)
            ::close(fd);
    }
};

// Makes the folder of a kept file to be written, when it is a folder of ours and not a link that
// leads the file somewhere else; sweeps what a writer that died left of the same file.
bool readyToKeep(const std::string &path)
{
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string folder = path.substr(0, slash);
    const std::string base = path.substr(slash + 1);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    // A writer that died left its temporary file; the one sweep of the program takes it.
    removeStaleTemporaries(folder, replacingTemporaryOf(base), {}, fileClockNow() / 1000000000);
    ::close(folderFd);
    return true;
}

} // namespace

std::string IndexStore::filePath(const std::string &tablePath, int field)
{
    if (field < 0)
        return {};
    return keptPath(tablePath, '.' + std::to_string(field) + ".qix");
}

std::string IndexStore::totalsPath(const std::string &tablePath, const std::string &tag)
{
    if (tag.empty())
        return {};
    for (const char c : tag) {
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '+' && c != '-' && c != '@')
            return {};
    }
    return keptPath(tablePath, '.' + tag + ".qkt");
}

namespace {

// An index file's contents read in place, block by block as the index first reads each, every
// block checked against its checksum in the file's directory: a lookup reads a few blocks of a
// file of tens of megabytes, never the whole of it.
class FileBacking : public EqualityIndex::Backing
{
public:
    FileBacking(int fd, std::uint64_t offset, std::size_t size, std::vector<std::uint64_t> sums)
        : m_fd(fd), m_offset(offset), m_size(size), m_sums(std::move(sums)),
          m_data(std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(size, 1))),
          m_ready(std::make_unique<std::atomic<bool>[]>(m_sums.size()))
    {
    }
    ~FileBacking() override { ::close(m_fd); }
    FileBacking(const FileBacking &) = delete;
    FileBacking &operator=(const FileBacking &) = delete;

    const char *data() const { return m_data.get(); }

    void check(const void *data, std::size_t bytes) const override
    {
        const auto from = static_cast<std::size_t>(static_cast<const char *>(data) - m_data.get());
        if (from > m_size || bytes > m_size - from)
            throw EqualityIndex::Damaged("indexul citeste in afara fisierului sau");
        for (std::size_t block = from / kIndexBlock; block <= (from + bytes - 1) / kIndexBlock; ++block) {
            if (!m_ready[block].load(std::memory_order_acquire))
                load(block);
        }
    }

private:
    void load(std::size_t block) const
    {
        const std::lock_guard<std::mutex> guard(m_loading);
        if (m_ready[block].load(std::memory_order_relaxed))
            return;
        char *at = m_data.get() + block * kIndexBlock;
        const std::size_t length = std::min(kIndexBlock, m_size - block * kIndexBlock);
        std::size_t done = 0;
        while (done < length) {
            const ssize_t got =
                ::pread(m_fd, at + done, length - done, off_t(m_offset + block * kIndexBlock + done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got <= 0)
                throw EqualityIndex::Damaged("fisierul indexului a fost scurtat");
            done += static_cast<std::size_t>(got);
        }
        if (checksum(std::string_view(at, length), {}) != m_sums[block])
            throw EqualityIndex::Damaged("fisierul indexului nu mai este cel scris");
        m_ready[block].store(true, std::memory_order_release);
    }

    int m_fd;
    std::uint64_t m_offset;
    std::size_t m_size;
    std::vector<std::uint64_t> m_sums;
    std::unique_ptr<char[]> m_data;
    std::unique_ptr<std::atomic<bool>[]> m_ready;
    mutable std::mutex m_loading;
};

bool preadAll(int fd, char *data, std::size_t size, std::uint64_t offset)
{
    while (size > 0) {
        const ssize_t got = ::pread(fd, data, size, off_t(offset));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<std::size_t>(got);
        offset += static_cast<std::uint64_t>(got);
    }
    return true;
}

// The directory after the header: the block size and count, each block's checksum, and a
// checksum of the header and the directory.
std::string directory(const std::string &head, const std::vector<std::uint64_t> &sums)
{
    std::string out;
    putWord(out, kIndexBlock, 4);
    putWord(out, sums.size(), 4);
    for (const std::uint64_t sum : sums)
        putWord(out, sum, 8);
    putWord(out, checksum(head, out), 8);
    return out;
}

std::size_t padded(std::size_t bytes)
{
    return (bytes + 7) / 8 * 8;
}

} // namespace

std::shared_ptr<const EqualityIndex> IndexStore::load(const Column &column, const TableStamp &stamp)
{
    std::uint64_t fileSize = 0;
    const int fd = openKept(filePath(column.tablePath, column.field), &fileSize);
    if (fd < 0)
        return nullptr;
    Closer closer{fd};
    // The header as it must read for this column and stamp; its length does not depend on the
    // payload's, which it ends with.
    std::string head = header(column, stamp, 0);
    if (fileSize < head.size() + 8 || !preadAll(fd, head.data(), head.size(), 0))
        return nullptr;
    std::uint64_t payloadBytes = 0;
    std::memcpy(&payloadBytes, head.data() + head.size() - 8, 8);
    // An index of `count` records takes at most sixteen bytes a record, with its counts and padding.
    if (payloadBytes > 96 + 16 * std::uint64_t(stamp.count) || head != header(column, stamp, payloadBytes))
        return nullptr;
    const std::uint64_t blocks = (payloadBytes + kIndexBlock - 1) / kIndexBlock;
    std::string listed(8 + 8 * blocks + 8, '\0');
    if (!preadAll(fd, listed.data(), listed.size(), head.size()))
        return nullptr;
    std::vector<std::uint64_t> sums(blocks);
    if (blocks > 0)
        std::memcpy(sums.data(), listed.data() + 8, 8 * blocks);
    if (listed != directory(head, sums))
        return nullptr;
    const std::uint64_t payloadAt = padded(head.size() + listed.size());
    if (fileSize != payloadAt + payloadBytes)
        return nullptr;
    auto backing =
        std::make_shared<FileBacking>(fd, payloadAt, static_cast<std::size_t>(payloadBytes), std::move(sums));
    closer.fd = -1;
    auto index = std::make_shared<EqualityIndex>();
    try {
        if (!index->fromBacking(backing, backing->data(), static_cast<std::size_t>(payloadBytes),
                                stamp.count))
            return nullptr;
    } catch (const EqualityIndex::Damaged &) {
        return nullptr;
    }
    ++loadCount;
    return index;
}

bool IndexStore::save(const Column &column, const TableStamp &stamp, const EqualityIndex &index)
{
    return saveMerged(column, stamp, index, nullptr);
}

bool IndexStore::saveMerged(const Column &column, const TableStamp &stamp, const EqualityIndex &index,
                            const EqualityIndex *tail)
{
    const std::string path = filePath(column.tablePath, column.field);
    if (!readyToKeep(path))
        return false;
    // The payload is gone through twice, for its blocks' checksums (which the file lists before
    // it) and to be written, rather than copied whole: an index of millions of records is tens of
    // megabytes.
    std::vector<std::uint64_t> sums;
    std::uint64_t payloadBytes = 0;
    {
        std::string block;
        block.reserve(kIndexBlock);
        index.inPieces(
            [&](std::string_view piece) {
                payloadBytes += piece.size();
                while (!piece.empty()) {
                    const std::size_t part = std::min(piece.size(), kIndexBlock - block.size());
                    block.append(piece.substr(0, part));
                    piece.remove_prefix(part);
                    if (block.size() == kIndexBlock) {
                        sums.push_back(checksum(block, {}));
                        block.clear();
                    }
                }
            },
            tail);
        if (!block.empty())
            sums.push_back(checksum(block, {}));
    }
    const std::string head = header(column, stamp, payloadBytes);
    const std::string listed = directory(head, sums);
    const std::string padding(padded(head.size() + listed.size()) - head.size() - listed.size(), '\0');
    ReplacingFile file(path);
    bool ok = file.write(head) && file.write(listed) && file.write(padding);
    index.inPieces([&](std::string_view piece) { ok = ok && file.write(piece); }, tail);
    ok = ok && file.commit();
    if (ok)
        ++saveCount;
    return ok;
}

namespace {

// A note of a commit: magic, version, the table's header and record lengths, the stamps before
// and after, the fields whose bytes it changed in records already there (a bit each, the last
// bit standing for every field from it on), a word of which bit 0 says it deleted or recalled
// records already there, the records it made live less those it deleted (two's complement),
// and a checksum of all that. Notes have one length, so that a note cut short by a failed write
// leaves every later one out of step and unread.
constexpr char kAppendMagic[8] = {'Q', 'U', 'E', 'N', 'T', 'A', 'A', 'P'};
// 4: the change of live records noted (3 noted deletions, 2 the changed fields, 1 appends only).
constexpr std::uint32_t kAppendVersion = 4;
constexpr std::size_t kStampBytes = 40;
constexpr std::size_t kFieldBits = 256;
constexpr std::size_t kFieldsAt = sizeof kAppendMagic + 12 + 2 * kStampBytes;
constexpr std::size_t kFlagsAt = kFieldsAt + kFieldBits / 8;
constexpr std::size_t kLiveAt = kFlagsAt + 8;
constexpr std::size_t kNoteBytes = kLiveAt + 8 + 8;
// The notes' file starts again once it would pass this: readers with older index files then
// read the table once, and keep a new file.
constexpr std::size_t kMaxNotes = 8192;

std::uint64_t getWord(const char *at, size_t bytes)
{
    std::uint64_t value = 0;
    for (size_t i = 0; i < bytes; ++i)
        value |= std::uint64_t(static_cast<unsigned char>(at[i])) << (8 * i);
    return value;
}

// The stamp as written by putStamp; the device is the reader's own.
TableStamp getStamp(const char *at, std::uint64_t device)
{
    TableStamp stamp;
    stamp.device = device;
    stamp.inode = getWord(at, 8);
    stamp.size = static_cast<std::int64_t>(getWord(at + 8, 8));
    stamp.modified = static_cast<std::int64_t>(getWord(at + 16, 8));
    stamp.changed = static_cast<std::int64_t>(getWord(at + 24, 8));
    stamp.count = static_cast<std::uint32_t>(getWord(at + 32, 4));
    stamp.counter = static_cast<std::uint32_t>(getWord(at + 36, 4));
    return stamp;
}

std::size_t fieldBit(std::size_t field)
{
    return std::min(field, kFieldBits - 1);
}

std::string commitNote(std::uint32_t headerLength, std::uint32_t recordLength, const TableStamp &before,
                       const TableStamp &after, const std::vector<bool> &changedFields, bool deletions,
                       std::int64_t liveChange)
{
    std::string note(kAppendMagic, sizeof kAppendMagic);
    putWord(note, kAppendVersion, 4);
    putWord(note, headerLength, 4);
    putWord(note, recordLength, 4);
    putStamp(note, before);
    putStamp(note, after);
    std::string bits(kFieldBits / 8, '\0');
    for (std::size_t field = 0; field < changedFields.size(); ++field) {
        if (changedFields[field])
            bits[fieldBit(field) / 8] =
                static_cast<char>(bits[fieldBit(field) / 8] | (1 << (fieldBit(field) % 8)));
    }
    note += bits;
    putWord(note, deletions ? 1 : 0, 8);
    putWord(note, static_cast<std::uint64_t>(liveChange), 8);
    putWord(note, checksum(note, {}), 8);
    return note;
}

// What a note says of the records that were there before its commit.
bool noteChangedField(std::string_view note, int field)
{
    const std::size_t bit = fieldBit(static_cast<std::size_t>(field));
    return (static_cast<unsigned char>(note[kFieldsAt + bit / 8]) >> (bit % 8)) & 1;
}

bool noteDeleted(std::string_view note)
{
    return getWord(note.data() + kFlagsAt, 8) & 1;
}

std::int64_t noteLiveChange(std::string_view note)
{
    return static_cast<std::int64_t>(getWord(note.data() + kLiveAt, 8));
}

// Whether the notes' file starts with a note this program writes: one of another version would
// keep every later note from being read.
bool notesOfThisVersion(int fd)
{
    char head[sizeof kAppendMagic + 4];
    if (!preadAll(fd, head, sizeof head, 0))
        return false;
    return std::memcmp(head, kAppendMagic, sizeof kAppendMagic) == 0 &&
           getWord(head + sizeof kAppendMagic, 4) == kAppendVersion;
}

// A whole file of at most `limit` bytes, opened without following a link; nullopt otherwise.
std::optional<std::string> readSmallFile(const std::string &path, std::size_t limit)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    std::optional<std::string> out;
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        static_cast<std::uint64_t>(st.st_size) <= limit) {
        std::string bytes(static_cast<std::size_t>(st.st_size), '\0');
        if (preadAll(fd, bytes.data(), bytes.size(), 0))
            out = std::move(bytes);
    }
    ::close(fd);
    return out;
}

} // namespace

std::string IndexStore::appendsPath(const std::string &tablePath)
{
    const std::string any = filePath(tablePath, 0);
    if (any.empty())
        return {};
    return any.substr(0, any.size() - std::strlen(".0.qix")) + ".app";
}

bool IndexStore::keepsFiles(const std::string &tablePath, std::uint32_t records)
{
    if (records < fileThreshold())
        return false;
    const std::string notes = appendsPath(tablePath);
    if (notes.empty())
        return false;
    struct stat st;
    return ::lstat(notes.substr(0, notes.find_last_of('/')).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

void IndexStore::noteCommit(const std::string &tablePath, std::uint32_t headerLength,
                            std::uint32_t recordLength, const TableStamp &before, const TableStamp &after,
                            const std::vector<bool> &changedFields, bool deletions,
                            std::int64_t liveChange) noexcept
{
    try {
        const std::string path = appendsPath(tablePath);
        if (path.empty())
            return;
        const std::string note =
            commitNote(headerLength, recordLength, before, after, changedFields, deletions, liveChange);
        const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return;
        struct stat st;
        bool appended = false;
        if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size % kNoteBytes == 0 &&
            static_cast<std::uint64_t>(st.st_size) + kNoteBytes <= kMaxNotes * kNoteBytes &&
            (st.st_size == 0 || notesOfThisVersion(fd))) {
            appended = ::write(fd, note.data(), note.size()) == static_cast<ssize_t>(note.size());
        }
        ::close(fd);
        if (appended)
            return;
        // Full, out of step or not written: the notes start again from this one.
        ReplacingFile file(path);
        if (!(file.write(note) && file.commit()))
            ::unlink(path.c_str());
    } catch (...) {
        // A note not written breaks the chain; the readers read the table.
    }
}

namespace {

// The stamp a kept file of this magic and version was written at, read from its head (the
// magic, the version, the stamp); the rest of the file is checked by its loader.
std::optional<TableStamp> keptStamp(const std::string &path, const char (&magic)[8], std::uint32_t version,
                                    std::uint64_t device)
{
    std::uint64_t size = 0;
    const int fd = openKept(path, &size);
    if (fd < 0)
        return std::nullopt;
    Closer closer{fd};
    std::string head(sizeof magic + 4 + kStampBytes, '\0');
    if (!preadAll(fd, head.data(), head.size(), 0) ||
        head.compare(0, sizeof magic, magic, sizeof magic) != 0 ||
        getWord(head.data() + sizeof magic, 4) != version)
        return std::nullopt;
    return getStamp(head.data() + sizeof magic + 4, device);
}

// Whether the table went from the stamp `kept` to `stamp` by commits of ours alone, each noted in
// the table's notes starting where the one before ended, none taking records away, and none that
// `holds` says leaves what was kept behind.
bool notedChain(const std::string &tablePath, std::uint32_t headerLength, std::uint32_t recordLength,
                const TableStamp &kept, const TableStamp &stamp,
                const std::function<bool(std::string_view note)> &holds)
{
    if (kept == stamp || kept.count > stamp.count)
        return false;
    const std::optional<std::string> notes =
        readSmallFile(IndexStore::appendsPath(tablePath), kMaxNotes * kNoteBytes);
    if (!notes)
        return false;
    TableStamp at = kept;
    bool chained = false;
    for (std::size_t offset = 0; offset + kNoteBytes <= notes->size() && !(chained && at == stamp);
         offset += kNoteBytes) {
        const std::string_view note(notes->data() + offset, kNoteBytes);
        if (note.compare(0, sizeof kAppendMagic, std::string_view(kAppendMagic, sizeof kAppendMagic)) != 0 ||
            getWord(note.data() + sizeof kAppendMagic, 4) != kAppendVersion ||
            getWord(note.data() + kNoteBytes - 8, 8) != checksum(note.substr(0, kNoteBytes - 8), {}))
            return false;
        if (getWord(note.data() + sizeof kAppendMagic + 4, 4) != headerLength ||
            getWord(note.data() + sizeof kAppendMagic + 8, 4) != recordLength)
            return false;
        const TableStamp before = getStamp(note.data() + sizeof kAppendMagic + 12, stamp.device);
        const TableStamp after = getStamp(note.data() + sizeof kAppendMagic + 12 + kStampBytes, stamp.device);
        if (!chained) {
            // Notes older than the kept stamp are passed over.
            if (!(before == at))
                continue;
            chained = true;
        } else if (!(before == at)) {
            // A change nobody noted came between: what was kept cannot be carried forward.
            return false;
        }
        if (after.count < before.count || !holds(note))
            return false;
        at = after;
    }
    return chained && at == stamp;
}

} // namespace

namespace {

// An index waiting for its connection to let go of the folder before it is written.
struct Keeping
{
    IndexStore::Column column;
    TableStamp stamp;
    std::shared_ptr<const EqualityIndex> index, tail;
};
std::mutex keepingMutex;
std::vector<Keeping> &waitingToKeep()
{
    static std::vector<Keeping> waiting;
    return waiting;
}

} // namespace

void IndexStore::keepLater(const Column &column, const TableStamp &stamp,
                           std::shared_ptr<const EqualityIndex> index,
                           std::shared_ptr<const EqualityIndex> tail)
{
    std::lock_guard<std::mutex> guard(keepingMutex);
    for (Keeping &waiting : waitingToKeep()) {
        if (waiting.column.tablePath == column.tablePath && waiting.column.field == column.field) {
            waiting = Keeping{column, stamp, std::move(index), std::move(tail)};
            return;
        }
    }
    waitingToKeep().push_back(Keeping{column, stamp, std::move(index), std::move(tail)});
}

void IndexStore::keepPending() noexcept
{
    std::vector<Keeping> waiting;
    {
        std::lock_guard<std::mutex> guard(keepingMutex);
        waiting.swap(waitingToKeep());
    }
    for (const Keeping &keeping : waiting) {
        try {
            if (!keeping.tail) {
                save(keeping.column, keeping.stamp, *keeping.index);
                continue;
            }
            // Another process that read the same tail may have merged it already.
            if (keptStamp(filePath(keeping.column.tablePath, keeping.column.field), kMagic, kVersion,
                          keeping.stamp.device) != keeping.stamp)
                saveMerged(keeping.column, keeping.stamp, *keeping.index, keeping.tail.get());
        } catch (...) {
            // A block of the file found damaged, or no memory for the merge: the next process
            // reads the table, or the tail again.
        }
    }
}

std::optional<std::int64_t> IndexStore::liveChange(const std::string &tablePath, std::uint32_t headerLength,
                                                   std::uint32_t recordLength, const TableStamp &from,
                                                   const TableStamp &stamp)
{
    if (from == stamp)
        return 0;
    std::int64_t change = 0;
    if (!notedChain(tablePath, headerLength, recordLength, from, stamp, [&change](std::string_view note) {
            change += noteLiveChange(note);
            return true;
        }))
        return std::nullopt;
    return change;
}

bool IndexStore::onlyAppended(const std::string &tablePath, std::uint32_t headerLength,
                              std::uint32_t recordLength, const TableStamp &from, const TableStamp &to)
{
    return notedChain(tablePath, headerLength, recordLength, from, to, [](std::string_view note) {
        if (noteDeleted(note))
            return false;
        for (std::size_t byte = 0; byte < kFieldBits / 8; ++byte) {
            if (note[kFieldsAt + byte] != 0)
                return false;
        }
        return true;
    });
}

std::shared_ptr<const EqualityIndex> IndexStore::loadEarlier(const Column &column, const TableStamp &stamp,
                                                             std::uint32_t *covered, std::vector<Step> *steps)
{
    const std::optional<TableStamp> kept =
        keptStamp(filePath(column.tablePath, column.field), kMagic, kVersion, stamp.device);
    if (!kept)
        return nullptr;
    std::vector<Step> appending;
    // A change of the column's own bytes in the records already there leaves the file behind.
    if (!notedChain(column.tablePath, column.headerLength, column.recordLength, *kept, stamp,
                    [&](std::string_view note) {
                        const Step step{
                            getStamp(note.data() + sizeof kAppendMagic + 12, stamp.device),
                            getStamp(note.data() + sizeof kAppendMagic + 12 + kStampBytes, stamp.device)};
                        if (step.after.count > step.before.count)
                            appending.push_back(step);
                        return !noteChangedField(note, column.field);
                    }))
        return nullptr;
    std::shared_ptr<const EqualityIndex> index = load(column, *kept);
    if (index) {
        *covered = kept->count;
        if (steps)
            *steps = std::move(appending);
    }
    return index;
}

namespace {

// The file of a column's noted pieces holds one block for each commit that appended records:
// magic, version, the table's header and record lengths, the field, the stamps before and after
// the commit, the piece's length, a checksum of all that and the piece, the piece (the index's
// own bytes, padded to eight), then the block's whole length and an end mark, by which a reader
// walks back from the newest block to the ones it needs.
constexpr char kPieceMagic[8] = {'Q', 'U', 'E', 'N', 'T', 'A', 'P', 'C'};
constexpr char kPieceEnd[8] = {'Q', 'U', 'E', 'N', 'T', 'A', 'P', 'E'};
constexpr std::uint32_t kPieceVersion = 1;
constexpr std::size_t kPieceHeadBytes = sizeof kPieceMagic + 16 + 2 * kStampBytes + 16;
constexpr std::size_t kPieceTrailBytes = 16;
// The file starts again once it would pass this; a reader walks back through this many blocks at
// most (a day of receipts notes one each).
constexpr std::uint64_t kMaxPieceFile = 16u << 20;
constexpr int kMaxPiecesWalked = 4096;
std::atomic<std::uint64_t> notedTaken{0};

std::string pieceHead(const IndexStore::Column &column, const TableStamp &before, const TableStamp &after,
                      std::uint64_t payloadBytes)
{
    std::string head(kPieceMagic, sizeof kPieceMagic);
    putWord(head, kPieceVersion, 4);
    putWord(head, column.headerLength, 4);
    putWord(head, column.recordLength, 4);
    putWord(head, static_cast<std::uint32_t>(column.field), 4);
    putStamp(head, before);
    putStamp(head, after);
    putWord(head, payloadBytes, 8);
    return head;
}

// Whether the file ends with a whole block's end mark: a block cut short by a crash would keep
// every later one from being found.
bool endsWithBlock(int fd, std::uint64_t size)
{
    if (size < kPieceHeadBytes + kPieceTrailBytes)
        return false;
    char trail[kPieceTrailBytes];
    return preadAll(fd, trail, sizeof trail, static_cast<off_t>(size - sizeof trail)) &&
           std::memcmp(trail + 8, kPieceEnd, sizeof kPieceEnd) == 0 && getWord(trail, 8) <= size;
}

} // namespace

std::string IndexStore::appendedPath(const std::string &tablePath, int field)
{
    if (field < 0)
        return {};
    return keptPath(tablePath, '.' + std::to_string(field) + ".qap");
}

std::uint64_t IndexStore::notedRecordsTaken()
{
    return notedTaken.load();
}

void IndexStore::noteAppended(const Column &column, const TableStamp &before, const TableStamp &after,
                              const EqualityIndex &piece) noexcept
{
    try {
        const std::string path = appendedPath(column.tablePath, column.field);
        if (path.empty() || after.count <= before.count)
            return;
        const std::string payload = piece.toBytes();
        std::string block = pieceHead(column, before, after, payload.size());
        putWord(block, wideChecksum(block, payload), 8);
        block += payload;
        block.resize((block.size() + 7) / 8 * 8, '\0');
        putWord(block, block.size() + kPieceTrailBytes, 8);
        block.append(kPieceEnd, sizeof kPieceEnd);

        const int fd = ::open(path.c_str(), O_RDWR | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (fd < 0)
            return;
        Closer closer{fd};
        struct stat st;
        if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
            return;
        const auto size = static_cast<std::uint64_t>(st.st_size);
        char head[sizeof kPieceMagic + 4];
        const bool ours =
            size == 0 ||
            (preadAll(fd, head, sizeof head, 0) && std::memcmp(head, kPieceMagic, sizeof kPieceMagic) == 0 &&
             getWord(head + sizeof kPieceMagic, 4) == kPieceVersion && endsWithBlock(fd, size));
        if (ours && size + block.size() <= kMaxPieceFile) {
            if (::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size()))
                return;
            // Only the writer holding the folder appends: what it wrote of the block goes again.
            if (::ftruncate(fd, static_cast<off_t>(size)) != 0)
                ::unlink(path.c_str());
            return;
        }
        // Full, of another version or cut short: the file starts again from this block.
        ReplacingFile file(path);
        if (!(file.write(block) && file.commit()))
            ::unlink(path.c_str());
    } catch (...) {
        // A piece not noted is read from the table.
    }
}

EqualityIndex
IndexStore::appendedBy(const Column &column, const std::vector<Step> &steps,
                       const std::function<EqualityIndex(std::uint32_t, std::uint32_t)> &readPiece)
{
    if (steps.empty())
        return EqualityIndex();
    // Where each step's block lies, found walking back from the newest block.
    struct Found
    {
        std::uint64_t at = 0, bytes = 0, sum = 0;
        std::string head;
    };
    std::vector<std::optional<Found>> found(steps.size());
    std::uint64_t size = 0;
    const int fd = openKept(appendedPath(column.tablePath, column.field), &size);
    Closer closer{fd};
    if (fd >= 0) {
        const TableStamp &first = steps.front().before;
        std::uint64_t end = size;
        std::size_t left = steps.size();
        for (int walked = 0;
             left > 0 && walked < kMaxPiecesWalked && end >= kPieceHeadBytes + kPieceTrailBytes; ++walked) {
            char trail[kPieceTrailBytes];
            if (!preadAll(fd, trail, sizeof trail, static_cast<off_t>(end - sizeof trail)) ||
                std::memcmp(trail + 8, kPieceEnd, sizeof kPieceEnd) != 0)
                break;
            const std::uint64_t length = getWord(trail, 8);
            if (length > end || length < kPieceHeadBytes + kPieceTrailBytes || length % 8 != 0)
                break;
            const std::uint64_t start = end - length;
            std::string head(kPieceHeadBytes, '\0');
            if (!preadAll(fd, head.data(), head.size(), static_cast<off_t>(start)))
                break;
            const std::uint64_t payload = getWord(head.data() + kPieceHeadBytes - 16, 8);
            if (head.compare(0, sizeof kPieceMagic, kPieceMagic, sizeof kPieceMagic) != 0 ||
                getWord(head.data() + sizeof kPieceMagic, 4) != kPieceVersion ||
                payload > length - kPieceHeadBytes - kPieceTrailBytes ||
                (kPieceHeadBytes + payload + 7) / 8 * 8 + kPieceTrailBytes != length)
                break;
            const TableStamp before = getStamp(head.data() + sizeof kPieceMagic + 16, first.device);
            const TableStamp after =
                getStamp(head.data() + sizeof kPieceMagic + 16 + kStampBytes, first.device);
            // Past the first step, or from the file the table was before it was rewritten: older.
            if (after.inode != first.inode || after.count <= first.count)
                break;
            for (std::size_t i = 0; i < steps.size(); ++i) {
                if (!found[i] && steps[i].before == before && steps[i].after == after &&
                    getWord(head.data() + sizeof kPieceMagic + 4, 4) == column.headerLength &&
                    getWord(head.data() + sizeof kPieceMagic + 8, 4) == column.recordLength &&
                    getWord(head.data() + sizeof kPieceMagic + 12, 4) ==
                        static_cast<std::uint32_t>(column.field)) {
                    const std::uint64_t sum = getWord(head.data() + kPieceHeadBytes - 8, 8);
                    head.resize(kPieceHeadBytes - 8);
                    found[i] = Found{start + kPieceHeadBytes, payload, sum, std::move(head)};
                    --left;
                    break;
                }
            }
            end = start;
        }
    }
    std::vector<EqualityIndex> pieces;
    pieces.reserve(steps.size());
    // Steps without a usable block are read together where they follow each other.
    std::int64_t unread = -1;
    const auto readUnread = [&](std::uint32_t upTo) {
        if (unread >= 0)
            pieces.push_back(readPiece(static_cast<std::uint32_t>(unread), upTo));
        unread = -1;
    };
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const std::uint32_t from = steps[i].before.count, to = steps[i].after.count;
        EqualityIndex piece;
        bool noted = false;
        if (found[i] && found[i]->bytes <= kMaxPieceFile) {
            const auto bytes = static_cast<std::size_t>(found[i]->bytes);
            const auto payload = std::make_unique_for_overwrite<char[]>(std::max<std::size_t>(bytes, 1));
            const std::string_view read(payload.get(), bytes);
            noted = preadAll(fd, payload.get(), bytes, static_cast<off_t>(found[i]->at)) &&
                    wideChecksum(found[i]->head, read) == found[i]->sum && piece.fromBytes(read, to, from);
        }
        if (!noted) {
            if (unread < 0)
                unread = from;
            continue;
        }
        readUnread(from);
        notedTaken += to - from;
        pieces.push_back(std::move(piece));
    }
    readUnread(steps.back().after.count);
    return EqualityIndex::joined(std::move(pieces));
}

namespace {

// A totals file: magic, version, the table's stamp, the request's layout, the payload's length,
// a checksum of all that and the payload, then the payload: per group, eight-byte words for
// whether it has a key, the key, its records, each sum as the engine keeps it (the double's bits,
// the integer, and the values added times two plus one when a fraction came in), its dated
// records, its first and last date.
constexpr char kTotalsMagic[8] = {'Q', 'U', 'E', 'N', 'T', 'A', 'K', 'T'};
// 2: the state of each sum (1 kept its value only).
constexpr std::uint32_t kTotalsVersion = 2;

std::string totalsHeader(const IndexStore::Totals &totals, const TableStamp &stamp,
                         std::uint64_t payloadBytes)
{
    std::string out(kTotalsMagic, sizeof kTotalsMagic);
    putWord(out, kTotalsVersion, 4);
    putStamp(out, stamp);
    putWord(out, totals.layout.size(), 4);
    out += totals.layout;
    putWord(out, payloadBytes, 8);
    return out;
}

std::uint64_t groupBytes(const IndexStore::Totals &totals)
{
    return 8 * (6 + 3 * std::uint64_t(totals.sums));
}

// The groups of the payload, when they are as a pass over `count` records hands them: at most one
// without a key, first, then ascending keys, each with records, no more dated records than it
// has, dates only where some are dated.
std::optional<std::vector<KeyTotals>> readGroups(const char *at, std::uint64_t groups, std::size_t sums,
                                                 std::uint32_t count)
{
    std::vector<KeyTotals> out;
    out.reserve(static_cast<size_t>(groups));
    std::uint64_t records = 0;
    for (std::uint64_t g = 0; g < groups; ++g) {
        const auto word = [&at] {
            const std::uint64_t value = getWord(at, 8);
            at += 8;
            return value;
        };
        KeyTotals group;
        const std::uint64_t keyed = word();
        const auto key = static_cast<std::int64_t>(word());
        if (keyed > 1 || (keyed == 0 && (g != 0 || key != 0)))
            return std::nullopt;
        if (keyed == 1) {
            if (!out.empty() && out.back().key && *out.back().key >= key)
                return std::nullopt;
            group.key = key;
        }
        group.rows = static_cast<std::int64_t>(word());
        records += static_cast<std::uint64_t>(group.rows);
        if (group.rows < 1 || records > count)
            return std::nullopt;
        for (std::size_t s = 0; s < sums; ++s) {
            SumState sum;
            sum.real = std::bit_cast<double>(word());
            sum.integer = static_cast<std::int64_t>(word());
            const std::uint64_t counted = word();
            sum.count = static_cast<std::int64_t>(counted >> 1);
            sum.approximate = counted & 1;
            if (sum.count > group.rows)
                return std::nullopt;
            group.states.push_back(sum);
            group.sums.push_back(sum.result());
        }
        group.dated = static_cast<std::int64_t>(word());
        group.first = static_cast<std::int64_t>(word());
        group.last = static_cast<std::int64_t>(word());
        if (group.dated < 0 || group.dated > group.rows)
            return std::nullopt;
        if (group.dated == 0 ? group.first != 0 || group.last != 0
                             : group.first <= 0 || group.first > group.last)
            return std::nullopt;
        out.push_back(std::move(group));
    }
    return out;
}

} // namespace

namespace {

// The groups of the totals file, when it was kept at that stamp for that request and is whole.
std::optional<std::vector<KeyTotals>> readTotalsFile(const IndexStore::Totals &totals,
                                                     const TableStamp &stamp)
{
    std::uint64_t fileSize = 0;
    const int fd = openKept(IndexStore::totalsPath(totals.tablePath, totals.tag), &fileSize);
    if (fd < 0)
        return std::nullopt;
    Closer closer{fd};
    std::string head = totalsHeader(totals, stamp, 0);
    if (fileSize < head.size() + 8 || !preadAll(fd, head.data(), head.size(), 0))
        return std::nullopt;
    const std::uint64_t payloadBytes = getWord(head.data() + head.size() - 8, 8);
    const std::uint64_t each = groupBytes(totals);
    // A group a record at most, and one of the records without a key.
    if (payloadBytes % each != 0 || payloadBytes / each > std::uint64_t(stamp.count) + 1 ||
        head != totalsHeader(totals, stamp, payloadBytes) || fileSize != head.size() + 8 + payloadBytes)
        return std::nullopt;
    // As long as the table allows, which a file of holes can claim without taking the room.
    std::string rest;
    try {
        rest.resize(static_cast<size_t>(8 + payloadBytes));
    } catch (const std::bad_alloc &) {
        return std::nullopt;
    }
    if (!preadAll(fd, rest.data(), rest.size(), head.size()))
        return std::nullopt;
    const std::string_view payload = std::string_view(rest).substr(8);
    if (getWord(rest.data(), 8) != checksum(head, payload))
        return std::nullopt;
    return readGroups(payload.data(), payloadBytes / each, totals.sums, stamp.count);
}

} // namespace

std::optional<std::vector<KeyTotals>> IndexStore::loadTotals(const Totals &totals, const TableStamp &stamp)
{
    auto groups = readTotalsFile(totals, stamp);
    if (groups)
        ++totalsLoadCount;
    return groups;
}

std::optional<std::vector<KeyTotals>>
IndexStore::loadEarlierTotals(const Totals &totals, const TableStamp &stamp, std::uint32_t *covered)
{
    // The file is read whole against the stamp it was kept at.
    const std::optional<TableStamp> kept =
        keptStamp(totalsPath(totals.tablePath, totals.tag), kTotalsMagic, kTotalsVersion, stamp.device);
    if (!kept)
        return std::nullopt;
    // Records deleted or recalled, or a field the request reads changed, in the records already
    // there, leave the totals behind.
    const auto holds = [&](std::string_view note) {
        if (noteDeleted(note))
            return false;
        for (const int field : totals.fields) {
            if (noteChangedField(note, field))
                return false;
        }
        return true;
    };
    if (totals.fields.empty() ||
        !notedChain(totals.tablePath, totals.headerLength, totals.recordLength, *kept, stamp, holds))
        return std::nullopt;
    auto groups = readTotalsFile(totals, *kept);
    if (groups) {
        *covered = kept->count;
        ++totalsCarryCount;
    }
    return groups;
}

bool IndexStore::saveTotals(const Totals &totals, const TableStamp &stamp,
                            const std::vector<KeyTotals> &groups)
{
    const std::string path = totalsPath(totals.tablePath, totals.tag);
    if (!readyToKeep(path))
        return false;
    std::string payload;
    payload.reserve(static_cast<size_t>(groups.size() * groupBytes(totals)));
    for (const KeyTotals &group : groups) {
        if (group.states.size() != totals.sums)
            return false;
        putWord(payload, group.key ? 1 : 0, 8);
        putWord(payload, static_cast<std::uint64_t>(group.key.value_or(0)), 8);
        putWord(payload, static_cast<std::uint64_t>(group.rows), 8);
        for (const SumState &sum : group.states) {
            if (sum.overflow || sum.count < 0)
                return false;
            putWord(payload, std::bit_cast<std::uint64_t>(sum.real), 8);
            putWord(payload, static_cast<std::uint64_t>(sum.integer), 8);
            putWord(payload, (static_cast<std::uint64_t>(sum.count) << 1) | (sum.approximate ? 1 : 0), 8);
        }
        putWord(payload, static_cast<std::uint64_t>(group.dated), 8);
        putWord(payload, static_cast<std::uint64_t>(group.first), 8);
        putWord(payload, static_cast<std::uint64_t>(group.last), 8);
    }
    const std::string head = totalsHeader(totals, stamp, payload.size());
    std::string sum;
    putWord(sum, checksum(head, payload), 8);
    ReplacingFile file(path);
    const bool ok = file.write(head) && file.write(sum) && file.write(payload) && file.commit();
    if (ok)
        ++totalsSaveCount;
    return ok;
}

} // namespace platform
