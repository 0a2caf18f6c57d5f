// Operations that rewrite a whole table: add and drop columns, pack. Each writes the new
// file beside the table and renames it over the old one only once it is complete on disk.
#include "platform/dbase/DbfTable.h"

#include "platform/dbase/DbfTableImpl.h"
#include "platform/file/ReplacingFile.h"
#include "platform/file/SystemErrorText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

struct DbfRewrite
{
    // Writes table's records into a new file with newHeader's layout (source[i]: old field
    // index of new field i, -1 for a blank new field), dropping deleted records when asked.
    static void rewrite(DbfTable &table, const DbfHeader &newHeader, const std::vector<int> &source,
                        bool pack);
    static const DbfHeader &header(const DbfTable &table) { return table.d->header; }
};

namespace {

// The new table file, written beside the table through the checked writer and renamed
// over it only once it is whole on disk; dropped unless replace() is reached.
class TemporaryFile
{
public:
    TemporaryFile(const std::string &tablePath, const std::string &tableName)
        : m_name(tableName), m_file(tablePath)
    {
        check();
    }

    void write(const std::string &bytes)
    {
        m_file.write(bytes);
        check();
    }

    void replace()
    {
        m_file.commit();
        check();
    }

private:
    void check() const
    {
        if (m_file.standsUnconfirmed())
            throw DbfError("Tabela " + m_name +
                           " a fost rescrisa, dar discul nu a confirmat ca o pastreaza: " +
                           systemErrorText(m_file.errorCode()));
        if (m_file.failed())
            throw DbfError("Tabela " + m_name +
                           " nu poate fi rescrisa: " + systemErrorText(m_file.errorCode()));
    }

    std::string m_name;
    ReplacingFile m_file;
};

std::string upper(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Records are copied in batches of about this many bytes.
constexpr std::size_t kBatchBytes = 1 << 20;

} // namespace

void DbfRewrite::rewrite(DbfTable &table, const DbfHeader &newHeader, const std::vector<int> &source,
                         bool pack)
{
    DbfTable::Impl &d = *table.d;
    d.refresh();
    // A rewrite keeps the records the header counts: those past it, or a count past the file's
    // end, would be lost for good.
    table.requireSoundSize();
    const auto &oldFields = d.header.fields;
    std::uint32_t kept = 0;
    for (std::uint32_t i = 0; i < d.count; ++i) {
        if (!(pack && d.record(i)[0] == '*'))
            ++kept;
    }
    TemporaryFile temporary(d.path, d.name);
    std::string head = newHeader.bytes(kept);
    // The new file is a change too, whoever held the old one's counter in mind.
    putLittleEndian32(head.data() + kChangeCounterOffset, nextChangeCounter(d.changeCounter));
    temporary.write(head);
    std::string batch;
    batch.reserve(kBatchBytes + newHeader.recordLength);
    for (std::uint32_t i = 0; i < d.count; ++i) {
        const char *old = d.record(i);
        if (pack && old[0] == '*')
            continue;
        std::string record(newHeader.recordLength, ' ');
        // A flag other than blank or "*" hides the record from every reader; it stays as it is.
        record[0] = old[0];
        for (std::size_t f = 0; f < newHeader.fields.size(); ++f) {
            if (source[f] < 0)
                continue;
            const DbfField &from = oldFields[static_cast<std::size_t>(source[f])];
            std::memcpy(record.data() + newHeader.fields[f].offset, old + from.offset,
                        static_cast<std::size_t>(from.length));
        }
        batch += record;
        if (batch.size() >= kBatchBytes) {
            temporary.write(batch);
            batch.clear();
        }
    }
    batch += '\x1A';
    temporary.write(batch);
    temporary.replace();
}

void dbfAddColumns(const std::string &path, const std::vector<DbfField> &fields)
{
    auto table = DbfTable::open(path, DbfTable::Mode::Exclusive);
    DbfHeader header = DbfRewrite::header(*table);
    std::vector<DbfField> added = fields;
    header.checkNewFields(added, std::filesystem::path(path).filename().string());
    std::vector<DbfField> all = header.fields;
    std::vector<int> source;
    for (std::size_t i = 0; i < all.size(); ++i)
        source.push_back(static_cast<int>(i));
    for (const DbfField &field : added) {
        all.push_back(field);
        source.push_back(-1);
    }
    header.replaceFields(all, source);
    DbfRewrite::rewrite(*table, header, source, false);
}

void dbfDropColumns(const std::string &path, const std::vector<std::string> &names)
{
    auto table = DbfTable::open(path, DbfTable::Mode::Exclusive);
    const std::string name = std::filesystem::path(path).filename().string();
    DbfHeader header = DbfRewrite::header(*table);
    std::vector<std::string> dropped;
    for (const std::string &n : names) {
        if (table->fieldIndex(n) < 0)
            throw DbfError("Tabela " + name + ": campul " + n + " nu exista");
        dropped.push_back(upper(n));
    }
    std::vector<DbfField> remaining;
    std::vector<int> source;
    for (std::size_t i = 0; i < header.fields.size(); ++i) {
        if (std::find(dropped.begin(), dropped.end(), upper(header.fields[i].name)) != dropped.end())
            continue;
        remaining.push_back(header.fields[i]);
        source.push_back(static_cast<int>(i));
    }
    if (remaining.empty())
        throw DbfError("Tabela " + name + ": nu pot fi sterse toate campurile");
    header.replaceFields(remaining, source);
    DbfRewrite::rewrite(*table, header, source, false);
}

void dbfPack(const std::string &path)
{
    auto table = DbfTable::open(path, DbfTable::Mode::Exclusive);
    DbfHeader header = DbfRewrite::header(*table);
    std::vector<int> source;
    for (std::size_t i = 0; i < header.fields.size(); ++i)
        source.push_back(static_cast<int>(i));
    DbfRewrite::rewrite(*table, header, source, true);
}

void dbfClearProductionIndex(const std::string &path)
{
    const std::filesystem::path target(path);
    std::error_code error;
    if (!std::filesystem::is_regular_file(target, error))
        return;
    {
        SharedFile::Handle file;
        try {
            file = SharedFile::open(path, SharedFile::Use::Shared);
        } catch (const DbfError &) {
            return; // as with a file that cannot be opened: nothing more to do
        }
        if (!file->writable())
            return;
        if (file->size() <= 28)
            throw DbfError("Tabela " + target.filename().string() + " nu are un antet dBASE");
        // One byte that no commit writes (a commit's header edit ends at byte 19).
        const char zero = 0;
        file->writeAt(28, &zero, 1);
    }
    const std::string stem = upper(target.stem().string()) + ".MDX";
    const std::filesystem::path folder =
        target.has_parent_path() ? target.parent_path() : std::filesystem::path(".");
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end;
         it.increment(error)) {
        if (upper(it->path().filename().string()) == stem)
            std::filesystem::remove(it->path(), error);
    }
}

} // namespace platform
