// The inside of DbfTable, shared by the table's own code and the operations that rewrite it.
#pragma once

#include "platform/dbase/CodePage.h"
#include "platform/dbase/DbfHeader.h"
#include "platform/dbase/DbfTable.h"
#include "platform/dbase/FolderLock.h"
#include "platform/dbase/MemoFile.h"
#include "platform/dbase/SharedFile.h"

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

struct DbfTable::Impl
{
    std::string path;
    std::string name; // the file name, for messages
    Mode mode = Mode::ReadOnly;
    SharedFile::Handle file; // empty for a table over bytes in memory
    std::string memory;
    DbfHeader header;
    const CodePage *codePage = nullptr;
    std::unique_ptr<MemoFile> memo; // present when the table has memo fields

    // The shared read-only map of the file. It is made longer than the file so that appends
    // rarely need a new map; only the first `available` bytes are ever read.
    const char *map = nullptr;
    std::size_t mapLength = 0;
    const char *base = nullptr;
    std::uint64_t available = 0;
    std::uint32_t count = 0;
    std::uint32_t promised = 0;      // the header's record count as of the last refresh
    std::uint32_t changeCounter = 0; // header bytes 16-19 as of the last refresh
    std::unique_ptr<FolderLock> lock;

    ~Impl();
    void mapFile(std::uint64_t size);
    void refresh();
    void requireWritable() const;
    // The data folder's lock for the table's own writes, made at the first.
    FolderLock &folderLock();
    // One write of the table's own: holds the folder for writing, refreshes, asks plan for the
    // edits (it fills them and returns the file's new length) and commits them.
    template <typename Plan> void commit(DbfTable &table, Plan &&plan);
    const char *record(std::uint32_t index) const;
};

} // namespace platform
