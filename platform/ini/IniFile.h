// A settings file read and written the way the Windows profile functions do:
// "[SECTION]" lines, "key=value" lines, cp1250 text with CRLF line ends.
#pragma once

#include <QString>

#include <cstdint>
#include <limits>
#include <stdexcept>

namespace platform {

class IniDocument;

// A settings file that cannot be written, or a text that cannot be stored in it.
class IniError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

// Every call opens the file, does its one operation and lets go of it again:
// nothing is cached, so a value another workstation wrote is seen at the next
// read. Writes are read-modify-write under a lock file beside the settings file
// and replace the file in one rename, so a reader never sees half a file.
class IniFile
{
public:
    // Who may read the file once this class has written it. Private files
    // (a remembered account) are readable by their owner only, whatever the
    // umask and whatever mode an older copy had.
    enum class Access { Shared, OwnerOnly };

    explicit IniFile(QString path, Access access = Access::Shared);

    const QString &path() const { return m_path; }
    // The lock file that serialises writers: the settings file's name + ".lck".
    QString lockPath() const;

    // The key's value, trimmed; defaultValue when the file, the section or the key is missing.
    // Section and key names are matched without regard to letter case.
    QString read(const QString &section, const QString &key, const QString &defaultValue = {}) const;

    // Replaces the value in place, or adds the key at the end of its section,
    // or the section at the end of the file; every other line stays as it was.
    // Throws IniError when the file cannot be written, when a name or value
    // would break the line structure (line breaks, "=" in a key, "]" in a section)
    // or when the text has characters cp1250 cannot hold.
    void write(const QString &section, const QString &key, const QString &value);

    // Deletes the key (the first match) from its section; a missing file,
    // section or key is left as it is. Throws IniError when the file cannot be written.
    void remove(const QString &section, const QString &key);

    // The key's value as a whole number; 1 when missing or not a whole number.
    std::int64_t readCounter(const QString &section, const QString &key) const;

    // Takes `count` ids from a counter: returns readCounter() and stores that value
    // + count, holding the lock across the read and the write so that two processes
    // never receive the same id. A block costs one write of the file, however long.
    std::int64_t takeNext(const QString &section, const QString &key, std::int64_t count = 1);
    // The same on a document in memory (path names the file in the error of a counter at its end),
    // never below floor: the first id handed out is the larger of the stored value and floor.
    static std::int64_t takeNext(IniDocument &doc, const QString &section, const QString &key,
                                 std::int64_t count, const QString &path,
                                 std::int64_t floor = std::numeric_limits<std::int64_t>::min());

private:
    QString m_path;
    Access m_access;
};

} // namespace platform
