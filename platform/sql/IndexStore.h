// Where a column's index lives between builds: shared by the connections of this process for
// as long as the table file stays as it was, and, for a large table, kept in a file beside it
// ("quenta.index/<table file>.<field>.qix") that other processes and workstations load instead
// of reading the whole table again.
//
// Nothing is trusted on a stale file: an index is used only with the stamp of the table it was
// built from (identity, length, modification and change times, record count and the header's
// change counter), so a change by another workstation (which moves the counter) or by any other
// program (which moves the change time, however it sets the modification time) makes it stale.
#pragma once

#include "platform/dbase/DbfTypes.h"
#include "platform/sql/EqualityIndex.h"
#include "platform/sql/KeyTotals.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// The state of a table file that caches of its contents depend on.
struct TableStamp
{
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::int64_t size = -1;
    std::int64_t modified = -1; // nanoseconds since the epoch
    std::int64_t changed = -1;  // the inode's change time: no program can set it back
    std::uint32_t count = 0;    // records present
    std::uint32_t counter = 0;  // the header's change counter
    bool operator==(const TableStamp &) const = default;

    // Whether the file last changed more than a file-clock tick before `now` (nanoseconds since
    // the epoch): a later change then cannot leave both times as they are. A second is generous
    // for the coarse clocks of local disks and shares.
    bool settledBy(std::int64_t now) const;
    static constexpr std::int64_t kSettleNanoseconds = 1000000000;
};

// Wall-clock time as file times count it.
std::int64_t fileClockNow();

class IndexStore
{
public:
    // One column of one table file, as the index was built for it.
    struct Column
    {
        std::string tablePath;
        int field = 0;
        DbfField layout;
        std::uint32_t headerLength = 0;
        std::uint32_t recordLength = 0;
    };

    // The index another connection of this process built or loaded at that stamp; null when none.
    static std::shared_ptr<const EqualityIndex> shared(const Column &column, const TableStamp &stamp);
    // Offers an index at that stamp to the other connections (held while one of them uses it).
    static void share(const Column &column, const TableStamp &stamp,
                      const std::shared_ptr<const EqualityIndex> &index);

    // Runs change on the index when no other connection holds it (nor can take it meanwhile);
    // false when another does, or when change says so.
    static bool changeIfSole(const std::shared_ptr<const EqualityIndex> &index,
                             const std::function<bool(EqualityIndex &)> &change);

    // Tables of this many records or more keep their indexes in files.
    static std::uint32_t fileThreshold();
    // For tests: lowers or raises the threshold for the process.
    static void setFileThreshold(std::uint32_t records);

    // The index kept in the file for the column at that stamp; null when there is none, it was built
    // at another stamp, or the file is not whole.
    static std::shared_ptr<const EqualityIndex> load(const Column &column, const TableStamp &stamp);
    // Keeps the index in its file, written aside and renamed into place. Only an index read from
    // the file at a stamp that had settled before the build began may be saved. False, nothing
    // changed, when the file cannot be written (a read-only folder, say).
    static bool save(const Column &column, const TableStamp &stamp, const EqualityIndex &index);
    // The same for the index and the index of the records past it (EqualityIndex::buildFrom), as
    // one: the file withTail would write, without the merged index being made.
    static bool saveMerged(const Column &column, const TableStamp &stamp, const EqualityIndex &index,
                           const EqualityIndex *tail);

    // Keeps the index in its file, as save does, once the connection that read it lets go of the
    // folder (keepPending): no writer waits for the writing. With a tail (the index of the records
    // past the index's, EqualityIndex::buildFrom) the two are kept merged, unless the file holds
    // that stamp already (another process merged the same tail).
    static void keepLater(const Column &column, const TableStamp &stamp,
                          std::shared_ptr<const EqualityIndex> index,
                          std::shared_ptr<const EqualityIndex> tail = nullptr);
    // Writes the indexes waiting to be kept; called where a connection holds the folder no more.
    // Never fails: an index not kept is read again by the next process.
    static void keepPending() noexcept;

    // The index kept in the column's file at an earlier stamp of the table, when every change
    // since was a commit of ours that left the column's bytes in the records already there as
    // they were (each noted by noteCommit, in an unbroken chain from the file's stamp to this
    // one): the records before *covered are as the index holds them, the ones from it on are
    // new. Null when there is no such file or chain.
    // steps, when given, takes each commit of the chain that appended records, in order.
    struct Step
    {
        TableStamp before, after;
    };
    static std::shared_ptr<const EqualityIndex> loadEarlier(const Column &column, const TableStamp &stamp,
                                                            std::uint32_t *covered,
                                                            std::vector<Step> *steps = nullptr);
    // Notes, under the folder's write lock, the index of the records a commit of ours appended
    // (`piece`, EqualityIndex::buildFrom from before.count to after.count) beside the column's
    // index file, for the next readers to take rather than reading those records: the commit is
    // trusted for them as its note is for the records before them. Never fails: a piece not
    // noted is read from the table.
    static void noteAppended(const Column &column, const TableStamp &before, const TableStamp &after,
                             const EqualityIndex &piece) noexcept;
    // The index of the records the steps appended (loadEarlier), as one: each step's piece as its
    // commit noted it, or read by readPiece(first, end) where none was noted, or it is not whole
    // and as written.
    static EqualityIndex
    appendedBy(const Column &column, const std::vector<Step> &steps,
               const std::function<EqualityIndex(std::uint32_t, std::uint32_t)> &readPiece);
    // The file of a column's noted pieces, "<folder>/quenta.index/<table file>.<field>.qap"; empty
    // as filePath.
    static std::string appendedPath(const std::string &tablePath, int field);
    // Records whose keys were taken from noted pieces by this process, for tests.
    static std::uint64_t notedRecordsTaken();
    // Whether commits to the table are worth noting: its folder keeps index files and the table
    // is large enough to have them.
    static bool keepsFiles(const std::string &tablePath, std::uint32_t records);
    // Notes, under the folder's write lock, that a commit took the table from `before` to `after`,
    // appending records and changing, in the records already there, the bytes of the fields
    // marked in changedFields, and deleting or recalling some of them when `deletions`; the
    // table had liveChange more live records after it. Never fails: a note not written only
    // breaks the chain, and readers then read the table.
    static void noteCommit(const std::string &tablePath, std::uint32_t headerLength,
                           std::uint32_t recordLength, const TableStamp &before, const TableStamp &after,
                           const std::vector<bool> &changedFields, bool deletions,
                           std::int64_t liveChange) noexcept;
    // How many more live records the table has at `stamp` than at `from`, when every change
    // between was a commit of ours noted by noteCommit in an unbroken chain; nothing otherwise.
    static std::optional<std::int64_t> liveChange(const std::string &tablePath, std::uint32_t headerLength,
                                                  std::uint32_t recordLength, const TableStamp &from,
                                                  const TableStamp &stamp);
    // Whether the table went from `from` to `to` by commits of ours alone, noted by noteCommit in
    // an unbroken chain, that only appended records: none deleted, recalled or changed one that
    // was there before it, none took records away. The records before from.count are then as
    // they were at `from`.
    static bool onlyAppended(const std::string &tablePath, std::uint32_t headerLength,
                             std::uint32_t recordLength, const TableStamp &from, const TableStamp &to);
    // The file of a table's appends, "<folder>/quenta.index/<table file>.app"; empty as filePath.
    static std::string appendsPath(const std::string &tablePath);

    // The file of a table's field, "<folder>/quenta.index/<table file>.<field>.qix"; empty when the
    // table's name cannot name a file inside that folder (no name, "." or "..", a separator or a
    // control character) or the field is negative.
    static std::string filePath(const std::string &tablePath, int field);
    static constexpr const char *kFolderName = "quenta.index";

    // Totals of a table's records per key (see KeyTotals.h), kept in a file beside it,
    // "<folder>/quenta.index/<table file>.<tag>.qkt", under an index file's rules: used only at the
    // stamp of the table they were read from, saved only when read from a table whose times had
    // settled before the read began.
    struct Totals
    {
        std::string tablePath;
        std::string tag;    // the request in the file's name: letters, digits and _ + - @ only
        std::string layout; // the request and the fields it reads, as the table declares them
        std::size_t sums = 0;
        std::vector<int> fields; // the fields it reads
        std::uint32_t headerLength = 0, recordLength = 0;
    };
    // The totals kept for the request at that stamp; nothing when there are none, they were read at
    // another stamp or for another request, or the file is not whole and as written.
    static std::optional<std::vector<KeyTotals>> loadTotals(const Totals &totals, const TableStamp &stamp);
    // The totals kept for the request at an earlier stamp of the table, when every change since was
    // a commit of ours, noted by noteCommit in an unbroken chain from the file's stamp to this one,
    // that deleted or recalled none of the records already there and left the bytes of the fields
    // the request reads in them as they were: they are the totals of the records before *covered.
    static std::optional<std::vector<KeyTotals>>
    loadEarlierTotals(const Totals &totals, const TableStamp &stamp, std::uint32_t *covered);
    // Keeps the totals in their file, written aside and renamed into place. False, nothing
    // changed, when the file cannot be written.
    static bool saveTotals(const Totals &totals, const TableStamp &stamp,
                           const std::vector<KeyTotals> &groups);
    // The file of a table's totals; empty as filePath, or when the tag holds anything else.
    static std::string totalsPath(const std::string &tablePath, const std::string &tag);

    // Files loaded and saved by this process, for tests (totals files apart).
    static std::uint64_t loads();
    static std::uint64_t saves();
    static std::uint64_t totalsLoads();
    static std::uint64_t totalsSaves();
    static std::uint64_t totalsCarries(); // totals taken from an earlier stamp
};

} // namespace platform
