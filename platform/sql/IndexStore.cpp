// The process's shared indexes and the index files. A file is hostile until checked: its
// length is bounded before it is read, its header must name the table's column and stamp,
// a checksum covers header and contents, and the contents must place every record once.
#include "platform/sql/IndexStore.h"

#include "platform/file/ReplacingFile.h"

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

namespace {

std::atomic<std::uint32_t> threshold{65536};
std::atomic<std::uint64_t> loadCount{0};
std::atomic<std::uint64_t> saveCount{0};

// The file: magic, header words, checksum, then the index's own bytes.
constexpr char kMagic[8] = {'Q', 'U', 'E', 'N', 'T', 'A', 'I', 'X'};
// Moves whenever the layout, the keys or their hash change: an old file is then simply stale.
constexpr std::uint32_t kVersion = 1;
// Temporary files a crashed writer left behind are removed once they are this old.
constexpr std::int64_t kStaleTempSeconds = 600;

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
std::string header(const IndexStore::Column &column, const TableStamp &stamp, std::uint64_t payloadBytes)
{
    std::string out(kMagic, sizeof kMagic);
    putWord(out, kVersion, 4);
    putWord(out, stamp.inode, 8);
    putWord(out, static_cast<std::uint64_t>(stamp.size), 8);
    putWord(out, static_cast<std::uint64_t>(stamp.modified), 8);
    putWord(out, static_cast<std::uint64_t>(stamp.changed), 8);
    putWord(out, stamp.count, 4);
    putWord(out, stamp.counter, 4);
    const std::string layout = layoutText(column);
    putWord(out, static_cast<std::uint32_t>(column.field), 4);
    putWord(out, layout.size(), 4);
    out += layout;
    putWord(out, payloadBytes, 8);
    return out;
}

// A 64-bit checksum, eight bytes at a time.
std::uint64_t checksum(std::string_view a, std::string_view b)
{
    std::uint64_t h = 0x243f6a8885a308d3ull;
    auto mix = [&h](std::uint64_t word) {
        h ^= word;
        h *= 0x9e3779b97f4a7c15ull;
        h ^= h >> 29;
    };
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

bool readAll(int fd, char *data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Removes temporary files of this index that a writer which died left behind.
void removeStaleTemps(int folderFd, const std::string &base)
{
    const int fd = ::dup(folderFd);
    if (fd < 0)
        return;
    DIR *dir = ::fdopendir(fd);
    if (!dir) {
        ::close(fd);
        return;
    }
    const std::int64_t now = fileClockNow() / 1000000000;
    while (const dirent *entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name.compare(0, base.size(), base) != 0 || !isReplacingTemporaryName(name))
            continue;
        struct stat st;
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode) &&
            st.st_mtim.tv_sec + kStaleTempSeconds < now)
            ::unlinkat(folderFd, name.c_str(), 0);
    }
    ::closedir(dir);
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

std::string IndexStore::filePath(const std::string &tablePath, int field)
{
    if (field < 0)
        return {};
    const size_t slash = tablePath.find_last_of('/');
    const std::string folder = slash == std::string::npos ? std::string(".") : tablePath.substr(0, slash);
    const std::string name = slash == std::string::npos ? tablePath : tablePath.substr(slash + 1);
    if (name.empty() || name == "." || name == "..")
        return {};
    for (const unsigned char c : name) {
        if (c < 0x20 || c == 0x7f || c == '\\' || c == ':')
            return {};
    }
    return folder + '/' + kFolderName + '/' + name + '.' + std::to_string(field) + ".qix";
}

std::shared_ptr<const EqualityIndex> IndexStore::load(const Column &column, const TableStamp &stamp)
{
    const std::string path = filePath(column.tablePath, column.field);
    if (path.empty())
        return nullptr;
    const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    std::string bytes;
    struct stat st;
    const std::string expected = header(column, stamp, 0);
    // A whole index of `count` records takes at most twelve bytes a record after its counts.
    const std::uint64_t largest = expected.size() + 8 + 24 + 12 * std::uint64_t(stamp.count);
    const bool read =
        ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= 0 &&
        std::uint64_t(st.st_size) <= largest &&
        (bytes.resize(static_cast<size_t>(st.st_size)), readAll(fd, bytes.data(), bytes.size()));
    ::close(fd);
    if (!read || bytes.size() < expected.size() + 8)
        return nullptr;
    const std::uint64_t payloadBytes = bytes.size() - expected.size() - 8;
    const std::string head = header(column, stamp, payloadBytes);
    if (bytes.compare(0, head.size(), head) != 0)
        return nullptr;
    std::uint64_t stored = 0;
    std::memcpy(&stored, bytes.data() + head.size(), 8);
    const std::string_view payload = std::string_view(bytes).substr(head.size() + 8);
    if (stored != checksum(head, payload))
        return nullptr;
    auto index = std::make_shared<EqualityIndex>();
    if (!index->fromBytes(payload, stamp.count))
        return nullptr;
    ++loadCount;
    return index;
}

bool IndexStore::save(const Column &column, const TableStamp &stamp, const EqualityIndex &index)
{
    const std::string path = filePath(column.tablePath, column.field);
    if (path.empty())
        return false;
    const size_t slash = path.find_last_of('/');
    const std::string folder = path.substr(0, slash);
    const std::string base = path.substr(slash + 1);
    if (::mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
        return false;
    // The folder must be ours, not a link that leads the file somewhere else.
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folderFd < 0)
        return false;
    removeStaleTemps(folderFd, base);
    ::close(folderFd);
    const std::string payload = index.toBytes();
    const std::string head = header(column, stamp, payload.size());
    const std::uint64_t sum = checksum(head, payload);
    ReplacingFile file(path);
    const bool ok = file.write(head) && file.write(&sum, sizeof sum) && file.write(payload) && file.commit();
    if (ok)
        ++saveCount;
    return ok;
}

} // namespace platform
