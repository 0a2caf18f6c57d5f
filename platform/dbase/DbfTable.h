// One dBASE table file (.dbf): header, field descriptors and fixed-width records.
//
// The table reads through a shared memory map refreshed only when the file
// changed. Every write is a FolderCommit under the data folder's lock, built from
// headerEdit()/recordEdit()/endOfFileEdit(), so that a journal holds the old bytes
// of every range it overwrites: the SQL layer's transactions and the table's own
// append/update/setDeleted alike.
#pragma once

#include "platform/dbase/DbfTypes.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace platform {

class CodePage;
class FolderLock;
class SharedFile;

class DbfTable
{
public:
    enum class Mode {
        ReadOnly,
        ReadWrite,
        Exclusive,
        // ReadWrite without telling other processes the table is open: for a connection that
        // coordinates through its data folder's lock and finds a replaced file by its identity
        Coordinated
    };

    // Opens an existing file; Exclusive fails with DbfError when another
    // process holds the table open (used by pack).
    //
    // Within one process every handle of a file shares one descriptor (the OS drops a process's
    // locks when it closes any descriptor of the file), and Exclusive also fails while another
    // handle of this process has the table open. A ReadWrite open of a file that cannot be
    // written reads it and refuses writes.
    static std::unique_ptr<DbfTable> open(const std::string &path, Mode mode = Mode::ReadWrite);

    // A read-only table over bytes already in memory (tests and the reader's fuzz target);
    // name stands for the file in messages.
    // memoBytes stands for the memo file of a table with memo fields, in the layout of the
    // version byte's family (.fpt for FoxPro versions, .dbt otherwise).
    static std::unique_ptr<DbfTable> fromBytes(std::string bytes, const std::string &name = "memorie",
                                               const std::string *memoBytes = nullptr);

    // Finds "<folder>/<name>.dbf" regardless of the letter case of name and extension;
    // empty when there is no such file.
    static std::string findTableFile(const std::string &folder, const std::string &name);

    // Creates a new dBASE III+ file (version 0x03, language driver 0xC8 cp1250)
    // with no records. Fails when the file exists.
    static void create(const std::string &path, const std::vector<DbfField> &fields);

    ~DbfTable();
    DbfTable(const DbfTable &) = delete;
    DbfTable &operator=(const DbfTable &) = delete;

    const std::string &path() const;
    Mode mode() const;
    const std::vector<DbfField> &fields() const;
    int fieldIndex(const std::string &name) const; // case-insensitive, -1 when absent
    int recordLength() const;                      // including the deletion flag byte
    std::uint32_t headerLength() const;
    std::uint8_t versionByte() const;
    std::uint8_t languageDriver() const;
    // The code page the language driver byte names (the table is refused at opening when it
    // names one the program cannot convert).
    const CodePage &codePage() const;
    // The identity (device, inode) of the file as opened; zeros for a table in memory.
    std::pair<std::uint64_t, std::uint64_t> fileId() const;

    // Re-reads the header (record count, file size) so appends by other
    // processes become visible. Cheap when nothing changed.
    void refresh();
    std::uint32_t recordCount() const; // records really present in the file
    // The count the header states; more than recordCount() when the file was cut short.
    std::uint32_t promisedCount() const;
    std::uint64_t fileSize() const; // as of the last refresh()
    // What is wrong when the file's length disagrees with its header (the records it promises
    // and their length, and an optional end-of-file mark): records or bytes past the count, or
    // records cut off. Empty when they agree. Reads go on by the header's count, as other dBASE
    // programs read, but nothing may write such a file: an append would land on the records
    // past the count, and a new count would make a cut permanent.
    std::string sizeProblem() const;
    // Throws DbfError naming the table and its sizeProblem(), unless there is none.
    void requireSoundSize() const;
    // The header's change counter as of the last refresh(): every write of ours stores the
    // counter + 1 (see kChangeCounterOffset); 0 for a file no writer of ours has touched.
    std::uint32_t changeCounter() const;
    // The record count and change counter that refresh() would find now in a file of `size`
    // bytes (a stat of it), read from the header in place, without refreshing the table.
    std::pair<std::uint32_t, std::uint32_t> headerNow(std::uint64_t size) const;

    // Lets go of the file's pages that reads brought into the process (see SharedFile::forgetPages);
    // the records read before stay readable.
    void forgetReadPages() const;
    // The same for the pages of records [first, first + count) alone.
    void forgetReadPages(std::uint32_t first, std::uint32_t count) const;

    // Raw record bytes (deletion flag first); valid until the next refresh(). These three throw
    // DbfError for an index past recordCount() or a field that does not exist. A record is live
    // only when its flag is a blank: "*" marks it deleted, and other readers skip a record with
    // any other flag, so it counts as deleted here too.
    const char *recordData(std::uint32_t index) const;
    bool isDeleted(std::uint32_t index) const;
    DbfValue value(std::uint32_t index, int field) const;
    // One field's bytes of a record image (this table's layout) read as value() reads them,
    // memo text included.
    DbfValue decode(const DbfField &field, const char *bytes) const;

    // Encodes a whole record (deletion flag ' ') from one value per field.
    // Throws DbfError for text that the table's code page cannot hold or a number that does not
    // fit, and for a table with a field of a type the program cannot write (memo, binary), naming it.
    std::string encodeRecord(const std::vector<DbfValue> &values) const;

    // A table's own writes, for the data generator, tests and tools. Each one is a commit of its
    // own through FolderCommit, exactly as an SQL transaction's: it holds the data folder (the
    // table file's folder) for writing, journals what it overwrites, moves the table's and the
    // folder's change counters, and waits for other workstations no longer than the busy timeout
    // (DbfBusyError). The data is not forced to disk. append returns the new record's index: it
    // counts the records under the lock, so appends of several processes all arrive. update keeps
    // the record's deletion flag and the bytes of fields of types it cannot write, and of fields
    // whose value it does not change.
    std::uint32_t append(const std::vector<DbfValue> &values);
    void update(std::uint32_t index, const std::vector<DbfValue> &values);
    void setDeleted(std::uint32_t index, bool deleted);

    // Holds the data folder for writing (as an SQL transaction does) while it lives, so that a
    // caller can read the current records, decide and write with no other writer in between. The
    // writes above take it again without waiting. It must not outlive its table.
    class WriteLock
    {
    public:
        ~WriteLock();
        WriteLock(WriteLock &&other) noexcept;
        WriteLock &operator=(WriteLock &&) = delete;
        WriteLock(const WriteLock &) = delete;
        WriteLock &operator=(const WriteLock &) = delete;

    private:
        friend class DbfTable;
        explicit WriteLock(FolderLock *lock) : m_lock(lock) {}
        FolderLock *m_lock;
    };
    // Throws DbfError for a read-only table, DbfBusyError when another workstation keeps the
    // folder past the busy timeout. Call refresh() after taking it to see the records other
    // processes appended.
    [[nodiscard]] WriteLock lockForWrite();

    // Byte-level edits for a commit (FolderCommit): the header with a new record count and the
    // next change counter (read from the file: build it while the folder is held for writing),
    // a record image at an index (index == recordCount() appends), the end-of-file mark after
    // the last record.
    FileEdit headerEdit(std::uint32_t newRecordCount) const;
    FileEdit recordEdit(std::uint32_t index, const std::string &record) const;
    FileEdit endOfFileEdit(std::uint32_t recordCountAfter) const;
    // Bytes of the file as they are on disk now (fewer at its end), for the journal's old images.
    std::string readFileBytes(std::uint64_t offset, std::size_t length) const;
    // The same into a buffer of the caller's (a scan reads block after block into one); returns
    // how many bytes were read.
    std::size_t readFileInto(std::uint64_t offset, char *buffer, std::size_t length) const;

private:
    friend struct DbfRewrite;
    friend class FolderCommit;
    // Writes every edit, sets the file length to newFileSize, forces the data to disk when
    // asked, and refreshes. Only a FolderCommit writes, under the folder's EXCLUSIVE lock.
    void applyEdits(const std::vector<FileEdit> &edits, std::uint64_t newFileSize, bool durable);

    DbfTable();
    struct Impl;
    std::unique_ptr<Impl> d;
};

// Table-wide operations that rewrite the file, each taking the table exclusively (they fail
// with DbfError while any other handle, in this process or another, has the table open). The
// new file is written beside the table and renamed over it, so a failure leaves the old one.
// Added columns come last and start blank.
void dbfAddColumns(const std::string &path, const std::vector<DbfField> &fields);
void dbfDropColumns(const std::string &path, const std::vector<std::string> &names);
void dbfPack(const std::string &path);
// Clears the production-index flag (header byte 28) and deletes a .mdx beside the table (any
// letter case). A file that does not exist or cannot be opened is left alone.
void dbfClearProductionIndex(const std::string &path);

// Text conversion between the program's UTF-8 and the file's cp1250.
// Comma-below s/t (U+0218..U+021B) are stored as their cedilla forms.
std::string utf8ToCp1250(const std::string &utf8, bool *ok);
std::string cp1250ToUtf8(const std::string &bytes);

} // namespace platform
