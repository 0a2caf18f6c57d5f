// Writing, reading and playing back the commit journal with plain POSIX file calls.
#include "platform/dbase/DbfJournal.h"

#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/FolderLock.h"
#include "platform/file/ReplacingFile.h"
#include "platform/file/SystemErrorText.h"
#include "platform/file/Temporaries.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <limits>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

const std::string magic = "QUENTA-JOURNAL-1\n";
const std::string trailerTag = "QJEND";
// The tag's 5 bytes, then the body length and the checksum with 8 bytes each: 21 in all.
constexpr size_t trailerSize = 5 + 8 + 8;

// XORs each byte in and then multiplies, wrapping at 64 bits. The two constants are part of the
// journal format: with other values a journal already on disk would no longer pass parse.
std::uint64_t fnv1a(const std::string &bytes, size_t length)
{
    std::uint64_t hash = 1469598103934665603ULL;
    for (size_t i = 0; i < length; ++i) {
        hash ^= static_cast<unsigned char>(bytes[i]);
        hash *= 1099511628211ULL;
    }
    return hash;
}

// Appends the value lowest byte first, so the format does not depend on the machine. The callers
// spell out T because it decides how many bytes are written.
template <typename T> void put(std::string &out, T value)
{
    for (size_t i = 0; i < sizeof(T); ++i)
        out.push_back(static_cast<char>((static_cast<std::uint64_t>(value) >> (8 * i)) & 0xFF));
}

// Needs *pos <= end, or the subtraction would wrap. When too few bytes are left it returns false
// with *pos and *value untouched.
template <typename T> bool get(const std::string &in, size_t *pos, size_t end, T *value)
{
    if (end - *pos < sizeof(T))
        return false;
    std::uint64_t v = 0;
    for (size_t i = 0; i < sizeof(T); ++i)
        v |= static_cast<std::uint64_t>(static_cast<unsigned char>(in[*pos + i])) << (8 * i);
    *value = static_cast<T>(v);
    *pos += sizeof(T);
    return true;
}

std::string journalPath(const std::string &folder)
{
    return folder + "/" + DbfJournal::fileName;
}

// A name from a journal as it may be shown: control characters as "?".
std::string printable(const std::string &name)
{
    // Cuts the name at 200 bytes, so that a damaged entry cannot flood the message.
    std::string text = name.substr(0, 200);
    for (char &c : text)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '?';
    return text;
}

// Reads errno, so nothing that may change it can come between the failed call and this one.
[[noreturn]] void fail(const std::string &what, const std::string &path)
{
    throw DbfError(what + " " + path + ": " + systemErrorText(errno));
}

// pwrite may take fewer bytes than asked, so the loop goes on from where it stopped. Offsets are
// absolute and the descriptor's own position plays no part.
void writeAll(int fd, const std::string &bytes, std::uint64_t offset, const std::string &path)
{
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = pwrite(fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        // Zero counts as a failure too; going on would repeat the same write without end.
        if (n <= 0)
            fail("Nu se poate scrie", path);
        done += static_cast<size_t>(n);
    }
}

} // namespace

// Lays out the magic, then for each table its path, old size and ranges, with lengths in front of
// the variable parts. One table "A.DBF" with one 4-byte range gives a body of 17 + 21 + 16 = 54
// bytes and a journal of 75.
std::string DbfJournal::serialize(const std::vector<JournalTable> &tables)
{
    std::string out = magic;
    for (const JournalTable &table : tables) {
        put<std::uint32_t>(out, static_cast<std::uint32_t>(table.path.size()));
        out += table.path;
        put<std::uint64_t>(out, table.originalSize);
        put<std::uint32_t>(out, static_cast<std::uint32_t>(table.ranges.size()));
        for (const JournalRange &range : table.ranges) {
            put<std::uint64_t>(out, range.offset);
            put<std::uint32_t>(out, static_cast<std::uint32_t>(range.bytes.size()));
            out += range.bytes;
        }
    }
    // Both values are taken before the trailer is added, so they cover the magic and the tables;
    // parse computes them over the same bytes.
    std::uint64_t bodyLength = out.size();
    std::uint64_t checksum = fnv1a(out, out.size());
    out += trailerTag;
    put<std::uint64_t>(out, bodyLength);
    put<std::uint64_t>(out, checksum);
    return out;
}

// Accepts a journal only if it is whole, from the magic to the checksum. After false, *tables may
// hold the entries read so far and must not be used.
bool DbfJournal::parse(const std::string &bytes, std::vector<JournalTable> *tables)
{
    tables->clear();
    if (bytes.size() < magic.size() + trailerSize || bytes.compare(0, magic.size(), magic) != 0)
        return false;
    // The size test above keeps this from going below zero. The trailer is sought at the very end,
    // so a journal cut short by a crash does not match.
    const size_t bodyEnd = bytes.size() - trailerSize;
    if (bytes.compare(bodyEnd, trailerTag.size(), trailerTag) != 0)
        return false;
    size_t pos = bodyEnd + trailerTag.size();
    std::uint64_t bodyLength = 0, checksum = 0;
    get(bytes, &pos, bytes.size(), &bodyLength);
    get(bytes, &pos, bytes.size(), &checksum);
    if (bodyLength != bodyEnd || checksum != fnv1a(bytes, bodyEnd))
        return false;

    pos = magic.size();
    while (pos < bodyEnd) {
        JournalTable table;
        std::uint32_t pathLength = 0, rangeCount = 0;
        // The length is compared with the bytes that remain, not added to pos, so a huge value
        // cannot wrap around. The same holds for the ranges below.
        if (!get(bytes, &pos, bodyEnd, &pathLength) || bodyEnd - pos < pathLength)
            return false;
        table.path = bytes.substr(pos, pathLength);
        pos += pathLength;
        if (!get(bytes, &pos, bodyEnd, &table.originalSize) || !get(bytes, &pos, bodyEnd, &rangeCount))
            return false;
        for (std::uint32_t i = 0; i < rangeCount; ++i) {
            JournalRange range;
            std::uint32_t length = 0;
            if (!get(bytes, &pos, bodyEnd, &range.offset) || !get(bytes, &pos, bodyEnd, &length) ||
                bodyEnd - pos < length)
                return false;
            range.bytes = bytes.substr(pos, length);
            pos += length;
            table.ranges.push_back(std::move(range));
        }
        tables->push_back(std::move(table));
    }
    return true;
}

// Returns once the journal is complete, with durable also forced to disk; the tables may be
// changed only after that. If writing fails, the partial file is removed again.
void DbfJournal::write(const std::string &folder, int folderFd, const std::vector<JournalTable> &tables,
                       bool durable)
{
    const std::string path = journalPath(folder);
    const std::string bytes = serialize(tables);
    // Never over another journal: one left by a crash is rolled back before anyone writes.
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        fail("Nu se poate crea jurnalul", path);
    try {
        writeAll(fd, bytes, 0, path);
        if (durable && fsync(fd) != 0)
            fail("Jurnalul nu poate fi scris pe disc", path);
    } catch (...) {
        ::close(fd);
        ::unlink(path.c_str());
        throw;
    }
    ::close(fd);
    // fsync on the file covers its content; its name in the folder has to be forced separately, or
    // the journal could be missing after a power loss.
    if (durable)
        syncFolder(folderFd);
}

namespace {

// Puts one table's old bytes back through an open descriptor and cuts it to its old size.
void restoreTable(int fd, const JournalTable &table)
{
    // The old header brings back the old change counter, which a reader may have seen
    // next to the half-applied records. Past both, the rolled-back file is a change of
    // its own to every reader, even in the tick of the commit's writes.
    char counter[4];
    // Read before the ranges go back, because they may overwrite the counter the commit left. A
    // file too short to hold it is restored without this step.
    const bool hasCounter = ::pread(fd, counter, sizeof counter, kChangeCounterOffset) == sizeof counter;
    const std::uint32_t during = hasCounter ? readLittleEndian32(counter) : 0;
    for (const JournalRange &range : table.ranges)
        writeAll(fd, range.bytes, range.offset, table.path);
    if (hasCounter && ::pread(fd, counter, sizeof counter, kChangeCounterOffset) == sizeof counter) {
        // The file now holds the old counter. With 7 before the commit and 8 during it, 9 is
        // written, a value that matches neither state.
        const std::uint32_t before = readLittleEndian32(counter);
        putLittleEndian32(counter, nextChangeCounter(std::max(before, during)));
        writeAll(fd, std::string(counter, sizeof counter), kChangeCounterOffset, table.path);
    }
    // Comes after the writes and cuts off what the commit appended, since the journal holds no
    // ranges for those bytes.
    if (ftruncate(fd, static_cast<off_t>(table.originalSize)) != 0)
        fail("Nu se poate readuce la lungimea veche", table.path);
    // The old bytes must be on disk before recover removes the journal, which is the sole other
    // copy of them.
    if (fsync(fd) != 0)
        fail("Nu se poate scrie pe disc", table.path);
}

// The whole file at path; *exists false (and nothing read) when there is none.
std::string readWhole(const std::string &path, bool *exists, const char *cannotRead = "Nu se poate citi")
{
    *exists = false;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        // Only a missing file counts as absent. Any other error is thrown, so an unreadable
        // journal is not mistaken for no journal.
        if (errno == ENOENT)
            return {};
        fail(cannotRead, path);
    }
    *exists = true;
    std::string bytes;
    char buffer[65536];
    for (;;) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            // close may change errno, which fail reads for its message.
            const int error = errno;
            ::close(fd);
            errno = error;
            fail(cannotRead, path);
        }
        if (n == 0)
            break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

// "a/b" gives "a", "/b" gives "/" and a bare name gives ".", so the result can be opened as a
// folder in each case.
std::string folderOf(const std::string &path)
{
    const std::size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

// Puts a whole file back as the journal holds it: the old content in one rename, or no file.
void restoreWholeFile(const std::string &path, const JournalTable &table)
{
    if (table.originalSize == DbfJournal::kAbsent) {
        // A missing file is what is wanted here, and it is normal when a playback is repeated
        // after an interruption.
        if (::unlink(path.c_str()) != 0 && errno != ENOENT)
            fail("Nu se poate sterge", path);
        const int folderFd = ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        try {
            syncFolder(folderFd);
        } catch (...) {
            ::close(folderFd);
            throw;
        }
        if (folderFd >= 0)
            ::close(folderFd);
    } else {
        // An old file of size 0 may come without a range and is then restored as an empty file,
        // which differs from an absent one.
        const std::string old = table.ranges.empty() ? std::string() : table.ranges.front().bytes;
        bool exists = false;
        // Unchanged (the commit stopped before the file): nothing to write, nothing to force.
        if (readWhole(path, &exists) != old || !exists) {
            std::string error;
            // A failure leaves the journal in place, to be played back again.
            if (!replaceFile(path, old, &error,
                             {ReplacingFile::Access::Shared, ReplacingFile::Existing::Replace,
                              ReplacingFile::Durability::Synced, ReplacingFile::Undo::ByCaller}))
                throw DbfError(error);
        }
    }
    // What a replacement of the file left when its process died: the checked writer's
    // temporaries beside it that no live process claims.
    removeStaleTemporaries(folderOf(path), replacingTemporaryOf(path.substr(folderOf(path).size() + 1)));
}

// A whole-file entry as a commit writes it: the old content at offset 0, or nothing when absent.
bool wellFormedWholeFile(const JournalTable &table)
{
    if (table.originalSize == DbfJournal::kAbsent)
        return table.ranges.empty();
    // wholeFileImage stores an empty file as one empty range; an entry with no range means the
    // same and is accepted too.
    if (table.originalSize == 0)
        return table.ranges.empty() || (table.ranges.size() == 1 && table.ranges.front().bytes.empty());
    return table.ranges.size() == 1 && table.ranges.front().offset == 0 &&
           table.ranges.front().bytes.size() == table.originalSize;
}

// A table entry as a commit writes it: an old length a file can have, and every range inside
// it (a commit journals only the bytes it overwrites, never those it appends).
bool wellFormedTable(const JournalTable &table)
{
    // ftruncate takes a signed off_t, so a larger size would turn negative in the cast.
    if (table.originalSize > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max()))
        return false;
    for (const JournalRange &range : table.ranges) {
        // The offset is tested first so that the subtraction cannot wrap. With an old size of
        // 1000, a range at 990 may hold 10 bytes but not 11.
        if (range.offset > table.originalSize || range.bytes.size() > table.originalSize - range.offset)
            return false;
    }
    return true;
}

} // namespace

// Takes the content before a commit changes the file. An absent file gets the kAbsent size and no
// range, which tells restoreWholeFile to delete it; an empty file gets size 0.
JournalTable DbfJournal::wholeFileImage(const std::string &path)
{
    JournalTable image;
    image.path = path;
    bool exists = false;
    std::string bytes = readWhole(path, &exists);
    if (!exists) {
        image.originalSize = kAbsent;
        return image;
    }
    image.originalSize = bytes.size();
    image.ranges.push_back({0, std::move(bytes)});
    return image;
}

bool JournalTable::wholeFile() const
{
    // Looks at the last path component alone, so the answer stays the same when recover puts the
    // folder in front of the path.
    const std::size_t slash = path.find_last_of('/');
    return DbfJournal::isWholeFileName(slash == std::string::npos ? path : path.substr(slash + 1));
}

bool DbfJournal::isWholeFileName(const std::string &name)
{
    if (name.size() != 5)
        return false;
    // Compared without regard to case, so "IXO.I" is the same file.
    std::string lowered = name;
    for (char &c : lowered)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return lowered == "ixo.i";
}

// Undoes a commit using the paths as they stand, in the order given. It stops at the first failure
// and leaves the journal in place, so recover can still play it back.
void DbfJournal::restore(const std::vector<JournalTable> &tables)
{
    for (const JournalTable &table : tables) {
        if (table.wholeFile()) {
            restoreWholeFile(table.path, table);
            continue;
        }
        // The tables of one commit are closed to no one here; a plain descriptor is enough and
        // works even when the file is too damaged for the table reader.
        int fd = ::open(table.path.c_str(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            fail("Nu se poate redeschide pentru anulare", table.path);
        try {
            restoreTable(fd, table);
        } catch (...) {
            ::close(fd);
            throw;
        }
        ::close(fd);
    }
}

bool DbfJournal::isTableName(const std::string &name)
{
    // The shortest name is one character and ".dbf". This also guarantees the four characters the
    // extension is cut from.
    if (name.size() < 5 || name == "." || name == "..")
        return false;
    for (const char c : name) {
        // Separators and the colon are refused, so the name stays a plain entry of the folder:
        // "CLIENTI.DBF" passes, "a/b.dbf" does not.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '/' || c == '\\' || c == ':')
            return false;
    }
    std::string extension = name.substr(name.size() - 4);
    for (char &c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension == ".dbf";
}

// Removing the journal is what ends a commit or a rollback; from then on recover finds nothing to
// undo. An already missing journal is fine.
void DbfJournal::remove(const std::string &folder, int folderFd, bool durable)
{
    const std::string path = journalPath(folder);
    if (::unlink(path.c_str()) != 0 && errno != ENOENT)
        fail("Nu se poate sterge jurnalul", path);
    if (durable)
        syncFolder(folderFd);
}

// Returns true only when a complete journal was played back. An incomplete one is just deleted,
// which is right as long as writers touch no table before write has returned.
bool DbfJournal::recover(const std::string &folder, int folderFd)
{
    const std::string path = journalPath(folder);
    bool exists = false;
    const std::string bytes = readWhole(path, &exists, "Nu se poate citi jurnalul");
    if (!exists)
        return false;

    std::vector<JournalTable> tables;
    const bool complete = parse(bytes, &tables);
    if (complete) {
        // Every table is checked and opened before any is written: a journal that names one
        // thing it may not touch touches nothing.
        std::vector<int> fds;
        const auto closeAll = [&fds] {
            for (const int open : fds)
                ::close(open);
        };
        for (const JournalTable &table : tables) {
            std::string why;
            int tableFd = -1;
            if (table.wholeFile()) {
                // The file may be missing, since the commit may have created or deleted it. The
                // link itself is examined, not its target.
                struct stat st = {};
                const bool exists = ::fstatat(folderFd, table.path.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0;
                if (exists && S_ISLNK(st.st_mode))
                    why = "este o legatura catre alt fisier";
                else if (exists && !S_ISREG(st.st_mode))
                    why = "nu este un fisier obisnuit";
                else if (exists && st.st_nlink != 1)
                    why = "are si alte nume (legatura fizica)";
                else if (!wellFormedWholeFile(table))
                    why = "nu este scris intreg in jurnal";
            } else if (!isTableName(table.path)) {
                why = "numele nu este al unei tabele din dosar";
            } else if (!wellFormedTable(table)) {
                why = "nu este scris intreg in jurnal";
            } else {
                // O_NOFOLLOW makes a symbolic link fail with ELOOP, and O_NONBLOCK keeps the open
                // from waiting on a special file, which fstat then refuses. The checks use the
                // open descriptor, so they concern the very file that will be written.
                tableFd =
                    ::openat(folderFd, table.path.c_str(), O_RDWR | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
                struct stat st = {};
                if (tableFd < 0)
                    why = errno == ELOOP    ? "este o legatura catre alt fisier"
                          : errno == EISDIR ? "nu este un fisier obisnuit"
                                            : "nu poate fi deschis: " + systemErrorText(errno);
                else if (::fstat(tableFd, &st) != 0 || !S_ISREG(st.st_mode))
                    why = "nu este un fisier obisnuit";
                else if (st.st_nlink != 1)
                    why = "are si alte nume (legatura fizica)";
            }
            // The current descriptor is not in fds yet, so it is closed on its own. The journal
            // stays, and each later recover stops here again until it is dealt with.
            if (!why.empty()) {
                if (tableFd >= 0)
                    ::close(tableFd);
                closeAll();
                throw DbfError("Jurnalul " + path + " cere refacerea fisierului \"" + printable(table.path) +
                               "\", care " + why +
                               ". Jurnalul nu a fost aplicat si a ramas pe loc, ca sa fie "
                               "cercetat; pana este scos, datele din " +
                               folder + " nu pot fi folosite.");
            }
            // Whole-file entries add -1, which keeps fds[i] lined up with tables[i] for the second
            // pass.
            fds.push_back(tableFd);
        }
        try {
            for (std::size_t i = 0; i < tables.size(); ++i) {
                JournalTable &table = tables[i];
                // The folder is added only now, because the checks above open the bare name
                // relative to folderFd.
                table.path = folder + "/" + table.path;
                if (table.wholeFile())
                    restoreWholeFile(table.path, table);
                else
                    restoreTable(fds[i], table);
            }
        } catch (...) {
            closeAll();
            throw;
        }
        closeAll();
    }
    // Reached only when every restore succeeded. If the process dies earlier, the journal is
    // played again: the ranges have fixed offsets, so the records come out the same and just the
    // change counter moves on.
    remove(folder, folderFd);
    return complete;
}

} // namespace platform
