// The rollback journal of a commit: the old bytes of every table range a commit overwrites.
//
// File "quenta.journal" in the data folder, present only while a commit is being applied
// (under the folder lock). Layout, little-endian:
//   "QUENTA-JOURNAL-1\n"                       magic, 17 bytes
//   per table: u32 name length, name bytes (UTF-8), u64 file size before the commit,
//              u32 range count, per range: u64 offset, u32 length, the old bytes
//   "QJEND" u64 length of everything before "QJEND", u64 FNV-1a-64 of those bytes
// A journal without a valid trailer was cut short by a crash before any table was touched
// (tables are written only after the journal is on disk) and is simply removed; a valid one
// is played back: each range rewritten, each file cut to its old size.
//
// Beside the tables a commit may replace the folder's shared settings file as a whole (see
// isWholeFileName): its entry holds the whole old content as one range at offset 0, or no
// range and the size kAbsent when the file did not exist. Playing it back puts the old file in
// place again (or removes the new one) and removes the temporaries of the replacement.
//
// A journal names its tables by bare file name, and a journal found in a folder is not
// trusted beyond that: it may have come from a backup archive or from anyone who can write
// into a shared folder. Recovery plays back only plain ".dbf" names of regular files
// directly in the folder, and refuses the whole journal otherwise, leaving it in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct JournalRange
{
    std::uint64_t offset = 0;
    std::string bytes;
};

struct JournalTable
{
    // A bare file name in a journal on disk; the full path while a commit holds it.
    std::string path;
    std::uint64_t originalSize = 0;
    std::vector<JournalRange> ranges;
    // Replaced as a whole by rename, not edited in place: the settings file (its name says so).
    bool wholeFile() const;
};

class DbfJournal
{
public:
    static constexpr const char *fileName = "quenta.journal";
    // The size recorded for a whole file that did not exist before the commit.
    static constexpr std::uint64_t kAbsent = ~std::uint64_t(0);

    static std::string serialize(const std::vector<JournalTable> &tables);
    // False when the bytes are not a complete journal.
    static bool parse(const std::string &bytes, std::vector<JournalTable> *tables);

    // Writes the journal beside the tables and, when durable, forces it to disk (file and folder
    // entry). A journal not forced still undoes the commit of a process that dies; only a
    // crash of the whole machine may lose it.
    static void write(const std::string &folder, int folderFd, const std::vector<JournalTable> &tables,
                      bool durable = true);
    // Puts the old bytes back into every table and cuts each to its old size, and every whole
    // file back as it was, durably.
    static void restore(const std::vector<JournalTable> &tables);
    static void remove(const std::string &folder, int folderFd, bool durable = true);

    // Called at open under the folder lock: plays back a complete journal, drops an incomplete
    // one. Returns true when tables were rolled back. A complete journal naming anything but
    // a table of the folder (see isTableName), or giving a table an old length no file has or
    // a range outside it, is refused with an error naming the journal, and stays where it is
    // for a person to look at; no table is touched then.
    static bool recover(const std::string &folder, int folderFd);

    // Whether a name may stand in a journal: a plain file name ending in ".dbf" in any letter
    // case, with no folder separator of either kind, no control character and not "." or "..".
    static bool isTableName(const std::string &name);
    // Whether a name may stand in a journal as a whole file: the folder's shared settings file
    // ("Ixo.i" in any letter case), the one file beside the tables whose counters move with them.
    static bool isWholeFileName(const std::string &name);
    // The whole-file entry for the file at path as it stands now (kAbsent when missing).
    static JournalTable wholeFileImage(const std::string &path);
};

} // namespace platform
