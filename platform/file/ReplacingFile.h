// A file written beside its target and put in the target's place only once it
// is whole on the disk. Every file the program replaces (settings, tables,
// archives, documents, workbooks) is written through this class or through
// replaceFile(), so a full disk, a quota or a failing share leaves the old file
// as it was and the caller with a message saying which file and why.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

class ReplacingFile
{
public:
    enum class Access {
        Shared,   // an existing target's mode is kept; a new file gets 0666 less the umask
        OwnerOnly // readable and writable by its owner only, whatever the umask or the old mode
    };
    enum class Existing {
        Replace, // the target, when it exists, is replaced in one rename
        Keep     // an existing target is an error (EEXIST) and stays untouched
    };
    enum class Durability {
        Synced, // file and folder entry forced to disk before commit() answers
        Scratch // left to the system's cache: for copies in a scratch folder that
                // outlive no crash anyway; every write and the size are still checked
    };
    enum class Undo {
        Itself,  // a failed commit puts back what stood at the target
        ByCaller // the caller holds the old content (a journal) and puts it back itself: a
                 // folder the disk cannot confirm leaves the new content for it to undo
    };
    struct Options
    {
        Access access = Access::Shared;
        Existing existing = Existing::Replace;
        Durability durability = Durability::Synced;
        Undo undo = Undo::Itself;
    };

    // Creates the temporary file in the target's folder at once; when that
    // fails the object is failed() and every later call answers false. A synced
    // writer first removes the temporaries of this class that writers killed
    // before it left in that folder (those no live process claims).
    explicit ReplacingFile(std::string path);
    ReplacingFile(std::string path, Options options);
    // An uncommitted file is discarded: its temporary file is removed.
    ~ReplacingFile();
    ReplacingFile(const ReplacingFile &) = delete;
    ReplacingFile &operator=(const ReplacingFile &) = delete;

    // Appends bytes. Small writes are gathered in a buffer; every write the
    // system is asked for is checked, so the first failure is the one reported.
    bool write(const void *data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }

    // Writes out the buffer, forces the file to disk, compares its size with
    // the bytes written, closes it and renames it over the target, then forces
    // the folder entry to disk. False on any failure, with the temporary file
    // removed and the target as it was: when the folder cannot be forced to disk
    // after the rename, a new file goes again and a replaced one is put back (the
    // two names are exchanged, so the replaced file stays whole until then). Only
    // where it cannot be put back (a file system that cannot exchange two names)
    // does the new content stay: false as well, standsUnconfirmed(), and error()
    // says that the file was written but the disk did not confirm it. With
    // Undo::ByCaller the new content stays for the caller to undo.
    bool commit();
    // Drops what was written; the target stays as it was.
    void discard();

    bool failed() const { return m_errorCode != 0; }
    bool committed() const { return m_committed; }
    // The new content stands in place, but the disk did not confirm the folder after the rename.
    bool standsUnconfirmed() const { return m_standsUnconfirmed; }
    // "Fisierul <path> nu a putut fi scris: <cause>" (or, standsUnconfirmed(), "Fisierul <path> a
    // fost scris, dar discul nu a confirmat ca il pastreaza: <cause>"), empty while all is well.
    const std::string &error() const { return m_error; }
    // The errno of the first failure (0 while all is well).
    int errorCode() const { return m_errorCode; }
    // Bytes accepted so far.
    std::uint64_t size() const { return m_accepted; }
    const std::string &path() const { return m_path; }
    const std::string &temporaryPath() const { return m_temporary; }

private:
    void create();
    bool writeOut(const char *data, std::size_t size);
    bool flushBuffer();
    bool fail(int code, const std::string &cause = {});
    void closeAndRemove();

    std::string m_path;
    std::string m_temporary;
    Options m_options;
    int m_fd = -1;
    std::vector<char> m_buffer;
    std::uint64_t m_accepted = 0;
    std::uint64_t m_onDisk = 0;
    std::uint64_t m_startedWriteback = 0;
    bool m_committed = false;
    bool m_standsUnconfirmed = false;
    int m_errorCode = 0;
    std::string m_error;
};

// The whole file in one call. False, with the reason in *error when given,
// when any step fails; the target is then as it was.
bool replaceFile(const std::string &path, std::string_view bytes, std::string *error = nullptr,
                 ReplacingFile::Options options = {});

// The text of a failed write of `path` ("Fisierul ... nu a putut fi scris: ...").
std::string fileWriteErrorText(const std::string &path, const std::string &cause);

// The text of a replacement that stands but that the disk did not confirm.
std::string unconfirmedWriteText(const std::string &path, const std::string &cause);

// Whether a file name is one of this class's temporary files (left behind only
// when the machine stopped in the middle of a write).
bool isReplacingTemporaryName(std::string_view fileName);

} // namespace platform
