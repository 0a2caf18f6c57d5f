// The one open descriptor of a table file in this process, shared by every DbfTable that
// opens the file, with the lock that tells other processes the table is open. Writers keep
// apart through the data folder's lock (FolderLock), not through the file's.
#pragma once

#include "platform/dbase/FileLock.h"

#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

namespace platform {

class SharedFile
{
public:
    enum class Use {
        Shared,    // open beside other handles and other processes
        Exclusive, // alone: fails when any other handle, here or in another process, has it open
        // open without the mark: for a connection that coordinates with the other processes
        // through its data folder's lock, so that its idle tables keep nobody from a pack
        Coordinated
    };

    // Keeps the file open; the last handle of a file closes its descriptor.
    class Handle
    {
    public:
        Handle() = default;
        ~Handle();
        Handle(Handle &&other) noexcept;
        Handle &operator=(Handle &&other) noexcept;
        Handle(const Handle &) = delete;
        Handle &operator=(const Handle &) = delete;
        SharedFile *operator->() const { return m_file; }
        SharedFile &operator*() const { return *m_file; }
        explicit operator bool() const { return m_file != nullptr; }

    private:
        friend class SharedFile;
        explicit Handle(SharedFile *file) : m_file(file) {}
        SharedFile *m_file = nullptr;
    };

    // Opens path for reading and, when the file allows it, writing. Waits a few seconds for a
    // process that holds the table exclusively; throws DbfError when it cannot open.
    static Handle open(const std::string &path, Use use);

    const std::string &path() const { return m_path; }
    NativeFile native() const { return m_fd; }
    bool writable() const { return m_writable; }
    // The file's identity (device, inode) as opened.
    std::uint64_t device() const { return m_device; }
    std::uint64_t inode() const { return m_inode; }

    std::uint64_t size() const;
    // Reads up to length bytes at offset; fewer at the end of the file.
    std::size_t readAt(std::uint64_t offset, char *buffer, std::size_t length) const;
    void writeAt(std::uint64_t offset, const char *data, std::size_t length);
    void truncate(std::uint64_t size);
    void sync();

    // A shared read-only map of the file's first `length` bytes (which may reach past its end;
    // those pages must not be read). Throws DbfError.
    //
    // A file cut short by a program that ignores our locks would kill a reader of the lost
    // pages with SIGBUS. Our maps are guarded instead: such a page reads as zeros, faultCount()
    // moves, and mapFaulted() tells the owner to map the file again.
    const char *map(std::size_t length) const;
    static void unmap(const char *address, std::size_t length);
    // Lets go of the pages of a map that were read: they no longer count as the process's memory,
    // and a later read takes them from the file again.
    static void forgetPages(const char *address, std::size_t length);
    static bool mapFaulted(const char *address);
    static std::uint64_t faultCount();
    static std::size_t pageSize();

    SharedFile(const SharedFile &) = delete;
    SharedFile &operator=(const SharedFile &) = delete;
    ~SharedFile();

private:
    SharedFile() = default;
    static void release(SharedFile *file);
    [[noreturn]] void fail(const std::string &what) const;

    std::string m_path;
    NativeFile m_fd = -1;
    bool m_writable = false;
    bool m_exclusive = false;
    bool m_marked = false; // this process holds the "open" mark on the file
    int m_users = 0;
    std::uint64_t m_device = 0;
    std::uint64_t m_inode = 0;
    std::vector<NativeFile> m_spare; // descriptors that must stay open until this one closes
};

} // namespace platform
