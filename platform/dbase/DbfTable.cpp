// Reading a table through a shared map of its file, and its own writes as commits of the folder.
#include "platform/dbase/DbfTable.h"

#include "platform/dbase/DbfJournal.h"
#include "platform/dbase/DbfTableImpl.h"
#include "platform/dbase/FieldCodec.h"
#include "platform/dbase/FolderCommit.h"
#include "platform/file/ReplacingFile.h"
#include "platform/file/SystemErrorText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace platform {

namespace {

constexpr char kEndOfFile = 0x1A;
// setDeleted writes this mark, but isDeleted takes any flag other than a blank as deleted.
constexpr char kDeleted = '*';
// Extra length mapped past the end of the file, so that a run of appends reuses one map.
constexpr std::uint64_t kMapSlack = 1 << 20;

std::string fileNameOf(const std::string &path)
{
    return std::filesystem::path(path).filename().string();
}

// Tells open and fromBytes whether the table needs its memo file; only fields of type M count.
bool hasMemo(const DbfHeader &header)
{
    for (const DbfField &field : header.fields) {
        if (field.type == 'M')
            return true;
    }
    return false;
}

// The cast to unsigned char matters: tolower is undefined for a negative char, which a letter
// outside ASCII can be.
std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// Bytes 1..7 of the header: the date of the last change and the record count.
std::string headerStamp(std::uint32_t count)
{
    std::string bytes = dbfTodayBytes();
    // Three date bytes stay in front and four are left for the count. As the stamp starts at file
    // offset 1, the count lands at offset 4, where refresh reads it.
    bytes.resize(7);
    putLittleEndian32(bytes.data() + 3, count);
    return bytes;
}

} // namespace

// A table made by fromBytes has no map, and its base points into memory, so there is nothing to
// unmap.
DbfTable::Impl::~Impl()
{
    if (map)
        SharedFile::unmap(map, mapLength);
}

// Replaces the map with one that covers size bytes and some slack. Every pointer into the old map,
// such as one from recordData, is dead afterwards. The map pointer is cleared before the new map
// is asked for, so that if that throws, the destructor does not unmap the same range twice.
void DbfTable::Impl::mapFile(std::uint64_t size)
{
    if (map) {
        SharedFile::unmap(map, mapLength);
        map = nullptr;
        base = nullptr;
        available = 0;
    }
    const std::uint64_t page = SharedFile::pageSize();
    // The slack is an eighth of the file or kMapSlack, whichever is larger, and the sum is rounded
    // up to whole pages. With 4096-byte pages a file of 1000000 bytes wants 2048576 bytes and gets
    // 501 pages, 2052096 bytes. The eighth takes over once the file passes 8 MiB.
    const std::uint64_t wanted = size + std::max<std::uint64_t>(size / 8, kMapSlack);
    const auto length = static_cast<std::size_t>((wanted + page - 1) / page * page);
    map = file->map(length);
    mapLength = length;
    base = map;
}

// Brings size, change counter and record count up to date with the file. The header parsed at open
// is kept, so the lengths in the file must still match it. A table in memory skips the size step
// and works on its fixed bytes.
void DbfTable::Impl::refresh()
{
    if (file) {
        const std::uint64_t size = file->size();
        // A map whose pages were cut from under it reads zeros there: a fresh one reads the file.
        if (size > mapLength || SharedFile::mapFaulted(map))
            mapFile(size);
        // The file's length, not the map's: the map runs on past the end of the file, and records
        // are counted only against what the file really holds.
        available = size;
    }
    changeCounter =
        available >= kChangeCounterOffset + 4 ? readLittleEndian32(base + kChangeCounterOffset) : 0;
    // The lengths at offsets 8 and 10 are not looked at when the file is shorter than its header;
    // the table then simply has no records.
    if (available < header.headerLength) {
        count = 0;
        return;
    }
    // Another program may have rewritten the table under us; its records would be misread.
    if (readLittleEndian16(base + 8) != header.headerLength ||
        readLittleEndian16(base + 10) != header.recordLength)
        throw DbfError("Tabela " + name + " a fost restructurata de alt program; deschideti-o din nou");
    // Only whole records count. With a header of 97 bytes, records of 20 and a file of 158, three
    // fit; if the header promises five, count becomes 3 while promised stays 5 for sizeProblem to
    // report.
    const std::uint64_t fitting = (available - header.headerLength) / header.recordLength;
    promised = readLittleEndian32(base + 4);
    count = static_cast<std::uint32_t>(std::min<std::uint64_t>(promised, fitting));
}

// A table from fromBytes has no file and fails the first test; one opened for writing can still
// fail the second when its file does not allow it.
void DbfTable::Impl::requireWritable() const
{
    if (!file || mode == Mode::ReadOnly)
        throw DbfError("Tabela " + name + " este deschisa doar pentru citire");
    if (!file->writable())
        throw DbfError("Tabela " + name + " nu poate fi scrisa (fisier sau dosar doar pentru citire)");
}

// Made at the first write rather than at open. A path without a folder part locks the current
// folder.
FolderLock &DbfTable::Impl::folderLock()
{
    if (!lock) {
        const std::filesystem::path file(path);
        const std::string folder = file.has_parent_path() ? file.parent_path().string() : std::string(".");
        lock = std::make_unique<FolderLock>(folder, -1);
        // The handler keeps the address of the lock itself, which stays the same for as long as
        // the unique_ptr holds it. Through it a journal left by a commit that died is played back
        // or dropped by DbfJournal::recover.
        FolderLock *raw = lock.get();
        lock->setHotJournalHandler([raw] { DbfJournal::recover(raw->folder(), raw->folderFd()); });
    }
    return *lock;
}

// The one path by which append, update and setDeleted reach the file. The plan runs under the
// folder lock and after a refresh, fills in the edits and returns the file size wanted after them.
// Whatever depends on the record count or on old bytes must be worked out inside the plan, since
// another process may have changed the file before the lock was taken.
template <typename Plan> void DbfTable::Impl::commit(DbfTable &table, Plan &&plan)
{
    requireWritable();
    FolderLock &folder = folderLock();
    folder.beginWrite();
    // Ends the write on every way out, also when the plan or the commit throws. It is set up after
    // beginWrite, so a beginWrite that throws is not paired with an endWrite.
    struct Hold
    {
        FolderLock &lock;
        ~Hold() { lock.endWrite(); }
    } hold{folder};
    // Held for writing, the file changes under no one else's hand: read it as it is now.
    refresh();
    std::vector<FileEdit> edits;
    const std::uint64_t newSize = plan(edits);
    if (edits.empty())
        return; // nothing changes: the file stays byte for byte
    FolderCommit change(folder, FolderCommit::Durability::Unsynced);
    change.add(table, std::move(edits), newSize);
    change.apply();
}

// The count never exceeds what fits in the file, so an index below it points at a whole record.
// The pointer holds until the next mapFile.
const char *DbfTable::Impl::record(std::uint32_t index) const
{
    if (index >= count)
        throw DbfError("Tabela " + name + ": inregistrarea " + std::to_string(index) + " nu exista (" +
                       std::to_string(count) + " inregistrari)");
    // Widened to 64 bits before multiplying: record 70000000 of 100 bytes lies 7000000000 bytes
    // in, more than 32 bits can hold.
    return base + header.headerLength + std::uint64_t(index) * header.recordLength;
}

DbfTable::DbfTable() : d(std::make_unique<Impl>()) {}

DbfTable::~DbfTable() = default;

// The steps depend on each other: the header is parsed from the map, the code page and memo file
// are chosen from the header, and refresh comes last because it compares the file with the parsed
// lengths.
std::unique_ptr<DbfTable> DbfTable::open(const std::string &path, Mode mode)
{
    std::unique_ptr<DbfTable> table(new DbfTable());
    Impl &d = *table->d;
    d.path = path;
    d.name = fileNameOf(path);
    d.mode = mode;
    d.file = SharedFile::open(path, mode == Mode::Exclusive     ? SharedFile::Use::Exclusive
                                    : mode == Mode::Coordinated ? SharedFile::Use::Coordinated
                                                                : SharedFile::Use::Shared);
    const std::uint64_t size = d.file->size();
    // Refused before mapping, as there is no header to parse.
    if (size == 0)
        throw DbfError("Tabela " + d.name + ": fisierul este gol");
    d.mapFile(size);
    d.available = size;
    d.header = DbfHeader::parse(d.base, size, d.name);
    d.codePage = &CodePage::forLanguageDriver(d.header.languageDriver);
    if (hasMemo(d.header))
        d.memo = MemoFile::open(path, d.header.version, d.name);
    d.refresh();
    return table;
}

// Builds a read-only table over bytes it owns. With no file behind it, requireWritable refuses
// every write, fileId gives zeros and the raw reads come from memory.
std::unique_ptr<DbfTable> DbfTable::fromBytes(std::string bytes, const std::string &name,
                                              const std::string *memoBytes)
{
    std::unique_ptr<DbfTable> table(new DbfTable());
    Impl &d = *table->d;
    d.name = name;
    d.path = name;
    d.mode = Mode::ReadOnly;
    d.memory = std::move(bytes);
    // Taken only after the move: a short string keeps its characters inside the object, so a
    // pointer taken earlier could be left behind.
    d.base = d.memory.data();
    d.available = d.memory.size();
    d.header = DbfHeader::parse(d.base, d.available, d.name);
    d.codePage = &CodePage::forLanguageDriver(d.header.languageDriver);
    if (hasMemo(d.header)) {
        if (!memoBytes)
            throw DbfError("Tabela " + name + " are campuri memo, dar fisierul lor lipseste");
        const std::uint8_t v = d.header.version;
        // The version byte picks the memo layout: 0xF5 gives Fox, and any value not in this list
        // gives Dbase.
        const bool fox = v == 0x30 || v == 0x31 || v == 0x32 || v == 0xF5 || v == 0xFB;
        d.memo = MemoFile::fromBytes(*memoBytes, fox ? MemoFile::Style::Fox : MemoFile::Style::Dbase, name);
    }
    d.refresh();
    return table;
}

// Finds the table's file whatever the letter case of its name and returns its path with the
// folder. The result is empty when nothing matches, and also when the folder cannot be listed.
std::string DbfTable::findTableFile(const std::string &folder, const std::string &name)
{
    const std::string wanted = lower(name + ".dbf");
    std::vector<std::string> matches;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        const std::string candidate = it->path().filename().string();
        if (lower(candidate) == wanted && it->is_regular_file(error))
            matches.push_back(candidate);
    }
    if (matches.empty())
        return {};
    // Should both spellings exist (only possible off Windows), the one written as asked wins,
    // then the first in name order, so that every process picks the same file.
    std::sort(matches.begin(), matches.end());
    std::string chosen = matches.front();
    // With CLIENTI.DBF and Clienti.dbf both present, asking for Clienti gives the second, though
    // the first sorts ahead. If the name exists with both .DBF and .dbf, the later in order wins,
    // which is .dbf.
    for (const std::string &match : matches) {
        if (match == name + ".dbf" || match == name + ".DBF")
            chosen = match;
    }
    return (std::filesystem::path(folder) / chosen).string();
}

void DbfTable::create(const std::string &path, const std::vector<DbfField> &fields)
{
    const std::string name = fileNameOf(path);
    const DbfHeader header = DbfHeader::makeNew(fields, name);
    const std::filesystem::path target(path);
    if (lower(target.extension().string()) == ".dbf") {
        const std::string folder =
            target.has_parent_path() ? target.parent_path().string() : std::string(".");
        // Where file names differ by case, the check for an existing file at the path itself would
        // miss CLIENTI.DBF when Clienti.dbf is created, and lookups would then have two tables to
        // choose from.
        const std::string existing = findTableFile(folder, target.stem().string());
        if (!existing.empty())
            throw DbfError("Tabela " + name + " exista deja (" + fileNameOf(existing) + ")");
    }
    // A new table appears whole or not at all, and never over a file already there.
    ReplacingFile file(path, {ReplacingFile::Access::Shared, ReplacingFile::Existing::Keep});
    // An empty table is the header with a count of zero and the end mark. A failed write skips the
    // commit, and either failure leaves its reason in errorCode.
    if (!file.write(header.bytes(0) + kEndOfFile) || !file.commit())
        throw DbfError("Tabela " + name + " nu poate fi creata: " + systemErrorText(file.errorCode()));
}

const std::string &DbfTable::path() const
{
    return d->path;
}

DbfTable::Mode DbfTable::mode() const
{
    return d->mode;
}

const std::vector<DbfField> &DbfTable::fields() const
{
    return d->header.fields;
}

// Letter case is ignored and the first match wins; -1 means there is no such field.
int DbfTable::fieldIndex(const std::string &name) const
{
    const std::string wanted = lower(name);
    for (std::size_t i = 0; i < d->header.fields.size(); ++i) {
        if (lower(d->header.fields[i].name) == wanted)
            return static_cast<int>(i);
    }
    return -1;
}

int DbfTable::recordLength() const
{
    return static_cast<int>(d->header.recordLength);
}

std::uint32_t DbfTable::headerLength() const
{
    return d->header.headerLength;
}

std::uint8_t DbfTable::versionByte() const
{
    return d->header.version;
}

std::uint8_t DbfTable::languageDriver() const
{
    return d->header.languageDriver;
}

const CodePage &DbfTable::codePage() const
{
    return *d->codePage;
}

// Device and inode name the same file even when it was opened through different paths.
std::pair<std::uint64_t, std::uint64_t> DbfTable::fileId() const
{
    if (!d->file)
        return {0, 0};
    return {d->file->device(), d->file->inode()};
}

void DbfTable::refresh()
{
    d->refresh();
}

std::uint32_t DbfTable::recordCount() const
{
    return d->count;
}

// The count as the header states it, which can be larger than recordCount when the file is cut
// short.
std::uint32_t DbfTable::promisedCount() const
{
    return d->promised;
}

std::uint64_t DbfTable::fileSize() const
{
    return d->available;
}

// Compares the size and count seen at the last refresh and returns an empty string when they
// agree. With a header of 97 bytes and three records of 20, sizes 157 and 158 are both sound, the
// second having the end mark.
std::string DbfTable::sizeProblem() const
{
    const std::uint64_t size = d->available;
    const std::uint64_t length = d->header.recordLength;
    const std::uint64_t start = d->header.headerLength;
    const std::uint64_t promised = d->promised;
    if (size < start)
        return "fisierul are " + std::to_string(size) + " octeti, mai putin decat antetul (" +
               std::to_string(start) + ")";
    const std::uint64_t end = start + promised * length;
    // With five records promised, the end should be at 197. A file of 165 bytes holds three whole
    // ones and 8 bytes of a fourth, so the message also says that the next is cut.
    if (size < end) {
        const std::uint64_t whole = (size - start) / length;
        return "antetul anunta " + std::to_string(promised) + " inregistrari, fisierul are doar " +
               std::to_string(whole) + ((size - start) % length ? ", iar urmatoarea este taiata" : "") +
               " (fisier trunchiat)";
    }
    // The end-of-file mark (0x1A) after the last record is written by most programs, not by all.
    if (size - end <= 1)
        return {};
    // Past an end of 157, a file of 200 bytes has 43 more and is reported as two hidden records;
    // one of 167 has less than a record, so the bytes are reported.
    const std::uint64_t hidden = (size - end) / length;
    return "antetul anunta " + std::to_string(promised) + " inregistrari, dar dupa ele fisierul mai are " +
           (hidden ? std::to_string(hidden) + " inregistrari" : std::to_string(size - end) + " octeti") +
           " (antet gresit sau fisier lungit de alt program)";
}

void DbfTable::requireSoundSize() const
{
    if (const std::string problem = sizeProblem(); !problem.empty())
        throw DbfError("Tabela " + d->name + " nu poate fi scrisa: " + problem +
                       ". Nu s-a scris nimic; tabela trebuie reparata sau adusa dintr-o salvare.");
}

std::uint32_t DbfTable::changeCounter() const
{
    return d->changeCounter;
}

// Gives count and counter as they stand in the file now, without touching the state that refresh
// keeps. The caller supplies the size to clamp the count by. Lengths are not compared here, so a
// restructured table goes unnoticed until refresh.
std::pair<std::uint32_t, std::uint32_t> DbfTable::headerNow(std::uint64_t size) const
{
    if (!d->base || d->available < kChangeCounterOffset + 4)
        return {d->count, d->changeCounter};
    // The map is shared with the file: its header's bytes are the file's as they stand.
    const std::uint32_t counter = readLittleEndian32(d->base + kChangeCounterOffset);
    if (size < d->header.headerLength)
        return {0, counter};
    const std::uint64_t fitting = (size - d->header.headerLength) / d->header.recordLength;
    const std::uint32_t promised = readLittleEndian32(d->base + 4);
    return {static_cast<std::uint32_t>(std::min<std::uint64_t>(promised, fitting)), counter};
}

void DbfTable::forgetReadPages() const
{
    if (d->file && d->map)
        SharedFile::forgetPages(d->map, d->mapLength);
}

void DbfTable::forgetReadPages(std::uint32_t first, std::uint32_t count) const
{
    if (!d->file || !d->map || count == 0)
        return;
    // The map begins at a page: the pages the records touch, at most up to its end.
    const std::uint64_t page = SharedFile::pageSize();
    const std::uint64_t from = d->header.headerLength + std::uint64_t(first) * d->header.recordLength;
    const std::uint64_t to = from + std::uint64_t(count) * d->header.recordLength;
    // Rounded outwards to whole pages, so neighbours on the edge pages are included. With a header
    // of 97, records of 20 and pages of 4096, records 1000 to 1099 span bytes 20097 to 22097,
    // which gives 16384 to 24576.
    const std::uint64_t start = from / page * page;
    const std::uint64_t end = std::min<std::uint64_t>((to + page - 1) / page * page, d->mapLength);
    if (start < end)
        SharedFile::forgetPages(d->map + start, static_cast<std::size_t>(end - start));
}

const char *DbfTable::recordData(std::uint32_t index) const
{
    return d->record(index);
}

// Wider than pack, which drops only records flagged with an asterisk: a record with any other flag
// is hidden here but survives a pack.
bool DbfTable::isDeleted(std::uint32_t index) const
{
    return d->record(index)[0] != ' ';
}

DbfValue DbfTable::value(std::uint32_t index, int field) const
{
    const char *record = d->record(index);
    if (field < 0 || static_cast<std::size_t>(field) >= d->header.fields.size())
        throw DbfError("Tabela " + d->name + ": campul " + std::to_string(field) + " nu exista");
    const DbfField &f = d->header.fields[static_cast<std::size_t>(field)];
    return decode(f, record + f.offset);
}

// The bytes are those of the field, not of the record. Memo fields go through the memo file, the
// others are decoded from the record alone.
DbfValue DbfTable::decode(const DbfField &field, const char *bytes) const
{
    if (field.type == 'M' && d->memo)
        return d->memo->read(field, bytes, *d->codePage);
    return decodeField(field, bytes, *d->codePage);
}

std::string DbfTable::encodeRecord(const std::vector<DbfValue> &values) const
{
    const auto &fields = d->header.fields;
    if (values.size() != fields.size())
        throw DbfError("Tabela " + d->name + ": " + std::to_string(values.size()) + " valori pentru " +
                       std::to_string(fields.size()) + " campuri");
    // Starting from blanks leaves byte 0 as a blank, the flag of a live record.
    std::string record(d->header.recordLength, ' ');
    for (std::size_t i = 0; i < fields.size(); ++i)
        encodeField(fields[i], values[i], *d->codePage, record.data() + fields[i].offset, d->name);
    return record;
}

std::uint32_t DbfTable::append(const std::vector<DbfValue> &values)
{
    // Encoded before the lock is taken, so a refused value fails without touching the folder. The
    // index has to wait for the plan, because another process may append first.
    const std::string record = encodeRecord(values);
    std::uint32_t index = 0;
    d->commit(*this, [&](std::vector<FileEdit> &edits) {
        index = d->count;
        // One more would wrap the 32-bit count in the header round to zero.
        if (index == 0xFFFFFFFFu)
            throw DbfError("Tabela " + d->name + " nu mai poate primi inregistrari");
        // The record overwrites the old end mark and a new one follows it. With a header of 97,
        // records of 20 and index 3, the record goes to 157, the mark to 177 and the file becomes
        // 178 bytes long.
        edits = {recordEdit(index, record), endOfFileEdit(index + 1), headerEdit(index + 1)};
        return d->header.headerLength + std::uint64_t(index + 1) * d->header.recordLength + 1;
    });
    return index;
}

// Rewrites only the fields whose value changes. Fields of a type that cannot be written keep their
// bytes, and the value passed for them is ignored.
void DbfTable::update(std::uint32_t index, const std::vector<DbfValue> &values)
{
    const auto &fields = d->header.fields;
    if (values.size() != fields.size())
        throw DbfError("Tabela " + d->name + ": " + std::to_string(values.size()) + " valori pentru " +
                       std::to_string(fields.size()) + " campuri");
    // Encoded before the lock is taken, so that a value refused costs no one a wait.
    std::string fresh(d->header.recordLength, ' ');
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (isWritableFieldType(fields[i].type))
            encodeField(fields[i], values[i], *d->codePage, fresh.data() + fields[i].offset, d->name);
    }
    d->commit(*this, [&](std::vector<FileEdit> &edits) {
        const char *old = d->record(index);
        std::string record(old, d->header.recordLength);
        for (std::size_t i = 0; i < fields.size(); ++i) {
            const DbfField &f = fields[i];
            // Compared as values, not as bytes: a field that already decodes to the new value
            // keeps its bytes, even if encoding it afresh would give different ones.
            if (!isWritableFieldType(f.type) || values[i] == decode(f, old + f.offset))
                continue;
            std::memcpy(record.data() + f.offset, fresh.data() + f.offset, static_cast<std::size_t>(f.length));
        }
        // Different values can still encode to the same bytes. Clearing the edits makes commit
        // return without moving the date or the change counter.
        if (record == std::string_view(old, d->header.recordLength)) {
            edits.clear();
            return d->available;
        }
        edits = {recordEdit(index, record), headerEdit(d->count)};
        return d->available;
    });
}

// Only the flag byte changes, so clearing it brings the record back with its data. The edit is
// made even when the flag already stands as asked, which moves the change counter.
void DbfTable::setDeleted(std::uint32_t index, bool deleted)
{
    d->commit(*this, [&](std::vector<FileEdit> &edits) {
        std::string record(d->record(index), d->header.recordLength);
        record[0] = deleted ? kDeleted : ' ';
        edits = {recordEdit(index, record), headerEdit(d->count)};
        return d->available;
    });
}

DbfTable::WriteLock::~WriteLock()
{
    if (m_lock)
        m_lock->endWrite();
}

// The source lets go of the lock, so that endWrite runs once and not from both destructors.
DbfTable::WriteLock::WriteLock(WriteLock &&other) noexcept : m_lock(other.m_lock)
{
    other.m_lock = nullptr;
}

// The guard points at a lock owned by this table and must not outlive it. Nothing is refreshed
// here, so counts read before the call may be out of date.
DbfTable::WriteLock DbfTable::lockForWrite()
{
    d->requireWritable();
    FolderLock &lock = d->folderLock();
    lock.beginWrite();
    return WriteLock(&lock);
}

// Built from the file's current bytes rather than the remembered header, so the counter goes on
// from the value now in the file. It belongs under the write lock, or two writers could both move
// on from the same value.
FileEdit DbfTable::headerEdit(std::uint32_t newRecordCount) const
{
    // Bytes 1-19: the stamp, the lengths and flags as they stand, and the next counter.
    std::string bytes = readFileBytes(1, kChangeCounterOffset + 3);
    if (bytes.size() != kChangeCounterOffset + 3)
        throw DbfError("Tabela " + d->name + ": antetul a disparut din fisier");
    const std::string stamp = headerStamp(newRecordCount);
    bytes.replace(0, stamp.size(), stamp);
    // The bytes begin at file offset 1, so each file offset sits one place lower in the string.
    putLittleEndian32(bytes.data() + kChangeCounterOffset - 1,
                      nextChangeCounter(readLittleEndian32(bytes.data() + kChangeCounterOffset - 1)));
    return FileEdit{1, bytes};
}

FileEdit DbfTable::recordEdit(std::uint32_t index, const std::string &record) const
{
    // A longer record would run into the next one, and a shorter one would leave old bytes at its
    // end.
    if (record.size() != d->header.recordLength)
        throw DbfError("Tabela " + d->name + ": inregistrare de " + std::to_string(record.size()) +
                       " octeti in loc de " + std::to_string(d->header.recordLength));
    return FileEdit{d->header.headerLength + std::uint64_t(index) * d->header.recordLength, record};
}

// Takes the count after the change, as the mark goes right behind the last record.
FileEdit DbfTable::endOfFileEdit(std::uint32_t recordCountAfter) const
{
    return FileEdit{d->header.headerLength + std::uint64_t(recordCountAfter) * d->header.recordLength,
                    std::string(1, kEndOfFile)};
}

// Takes no lock of its own. The writes come first, then the size is set, then both are forced to
// disk if asked; the refresh at the end makes the new records visible and remaps a file that
// outgrew its map.
void DbfTable::applyEdits(const std::vector<FileEdit> &edits, std::uint64_t newFileSize, bool durable)
{
    d->requireWritable();
    for (const FileEdit &edit : edits)
        d->file->writeAt(edit.offset, edit.bytes.data(), edit.bytes.size());
    // After an append the end mark has already brought the file to its new size, so this step is
    // skipped.
    if (d->file->size() != newFileSize)
        d->file->truncate(newFileSize);
    if (durable)
        d->file->sync();
    d->refresh();
}

std::size_t DbfTable::readFileInto(std::uint64_t offset, char *buffer, std::size_t length) const
{
    if (!d->file) {
        // Without this test the subtraction below would wrap round to a huge length for an offset
        // past the end.
        if (offset >= d->memory.size())
            return 0;
        const std::size_t available = std::min<std::size_t>(length, d->memory.size() - offset);
        std::memcpy(buffer, d->memory.data() + offset, available);
        return available;
    }
    return d->file->readAt(offset, buffer, length);
}

// May return fewer bytes than asked near the end of the file, and none past it. headerEdit relies
// on the short result to notice that the header is gone.
std::string DbfTable::readFileBytes(std::uint64_t offset, std::size_t length) const
{
    if (!d->file) {
        if (offset >= d->memory.size())
            return {};
        return d->memory.substr(static_cast<std::size_t>(offset), length);
    }
    std::string bytes(length, '\0');
    bytes.resize(d->file->readAt(offset, bytes.data(), length));
    return bytes;
}

} // namespace platform
