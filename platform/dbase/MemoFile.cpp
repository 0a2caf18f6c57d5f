// Memo text of tables written by other programs. Three layouts share the block idea:
// dBASE III keeps the text from the block on to a 0x1A mark, dBASE IV and 7 start a block with
// FF FF 08 00 and the length, FoxPro with a big-endian type and length.
#include "platform/dbase/MemoFile.h"

#include "platform/dbase/CodePage.h"
#include "platform/file/SystemErrorText.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// No memo of a billing table comes near this; a length beyond it is a damaged file.
constexpr std::uint64_t kMaxMemo = 16u << 20;
constexpr std::uint32_t kDbaseBlock = 512;

std::string lower(std::string text)
{
    for (char &c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::uint32_t bigEndian32(const char *at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

std::uint32_t littleEndian32(const char *at)
{
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(at[i]);
    return value;
}

bool foxVersion(std::uint8_t version)
{
    return version == 0x30 || version == 0x31 || version == 0x32 || version == 0xF5 || version == 0xFB;
}

// The file beside the table with the table's name and one of the extensions, in any letter case.
std::string findBeside(const std::string &tablePath, const char *extension)
{
    const std::filesystem::path table(tablePath);
    const std::filesystem::path folder = table.has_parent_path() ? table.parent_path() : ".";
    const std::string wanted = lower(table.stem().string() + extension);
    std::vector<std::string> matches;
    std::error_code error;
    for (std::filesystem::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
        if (lower(it->path().filename().string()) == wanted && it->is_regular_file(error))
            matches.push_back(it->path().string());
    }
    std::sort(matches.begin(), matches.end());
    return matches.empty() ? std::string() : matches.front();
}

} // namespace

std::unique_ptr<MemoFile> MemoFile::open(const std::string &tablePath, std::uint8_t version,
                                         const std::string &tableName)
{
    const char *first = foxVersion(version) ? ".fpt" : ".dbt";
    const char *second = foxVersion(version) ? ".dbt" : ".fpt";
    std::string path = findBeside(tablePath, first);
    if (path.empty())
        path = findBeside(tablePath, second);
    if (path.empty())
        throw DbfError("Tabela " + tableName + " are campuri memo, dar fisierul lor (" +
                       std::filesystem::path(tablePath).stem().string() + first + ") lipseste");
    std::unique_ptr<MemoFile> memo(new MemoFile());
    memo->m_name = std::filesystem::path(path).filename().string();
    memo->m_table = tableName;
    memo->m_style = lower(std::filesystem::path(path).extension().string()) == ".fpt" ? Style::Fox : Style::Dbase;
    memo->m_fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (memo->m_fd < 0)
        throw DbfError("Tabela " + tableName + ": fisierul memo " + memo->m_name +
                       " nu poate fi citit: " + systemErrorText(errno));
    memo->readHeader();
    return memo;
}

std::unique_ptr<MemoFile> MemoFile::fromBytes(std::string bytes, Style style, const std::string &tableName)
{
    std::unique_ptr<MemoFile> memo(new MemoFile());
    memo->m_memory = std::move(bytes);
    memo->m_style = style;
    memo->m_table = tableName;
    memo->m_name = style == Style::Fox ? "memo.fpt" : "memo.dbt";
    memo->readHeader();
    return memo;
}

MemoFile::~MemoFile()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

void MemoFile::readHeader()
{
    char header[22];
    if (readAt(0, header, sizeof header) != sizeof header)
        throw DbfError("Tabela " + m_table + ": fisierul memo " + m_name + " este trunchiat");
    if (m_style == Style::Fox) {
        m_blockSize = static_cast<std::uint32_t>(static_cast<unsigned char>(header[6]) << 8 |
                                                 static_cast<unsigned char>(header[7]));
    } else {
        // dBASE IV and 7 write their block length here; dBASE III leaves zeros and uses 512.
        m_blockSize = static_cast<std::uint32_t>(static_cast<unsigned char>(header[20]) |
                                                 static_cast<unsigned char>(header[21]) << 8);
        if (m_blockSize == 0)
            m_blockSize = kDbaseBlock;
    }
    if (m_blockSize == 0)
        throw DbfError("Tabela " + m_table + ": fisierul memo " + m_name + " declara blocuri de 0 octeti");
}

std::size_t MemoFile::readAt(std::uint64_t offset, char *buffer, std::size_t length) const
{
    if (m_fd < 0) {
        if (offset >= m_memory.size())
            return 0;
        const std::size_t available = std::min<std::size_t>(length, m_memory.size() - offset);
        std::memcpy(buffer, m_memory.data() + offset, available);
        return available;
    }
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(m_fd, buffer + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

std::uint64_t MemoFile::size() const
{
    if (m_fd < 0)
        return m_memory.size();
    struct stat st;
    return ::fstat(m_fd, &st) == 0 ? static_cast<std::uint64_t>(st.st_size) : 0;
}

void MemoFile::fail(const DbfField &field, const std::string &why) const
{
    throw DbfError("Tabela " + m_table + ", campul memo " + field.name + ": " + why + " (fisierul " + m_name + ")");
}

DbfValue MemoFile::read(const DbfField &field, const char *bytes, const CodePage &codePage) const
{
    // The pointer: a block number in ASCII digits (10 wide) or binary little-endian (4 wide, as
    // Visual FoxPro and dBASE 7 write it). Blanks or 0 point to no memo; anything else that is no
    // number reads blank, as a damaged number does.
    std::uint64_t block = 0;
    if (field.length == 4) {
        block = littleEndian32(bytes);
    } else {
        int i = 0;
        while (i < field.length && bytes[i] == ' ')
            ++i;
        for (; i < field.length && bytes[i] >= '0' && bytes[i] <= '9'; ++i)
            block = block * 10 + static_cast<std::uint64_t>(bytes[i] - '0');
        while (i < field.length && (bytes[i] == ' ' || bytes[i] == '\0'))
            ++i;
        if (i != field.length || field.length > 18)
            return std::monostate{};
    }
    if (block == 0)
        return std::monostate{};
    const std::uint64_t fileSize = size();
    // Each block has at least one byte: a number past the file's length is past its end (and
    // multiplied by the block length could overflow).
    if (block >= fileSize || block * m_blockSize >= fileSize)
        fail(field, "blocul " + std::to_string(block) + " este dincolo de sfarsitul fisierului");
    const std::uint64_t start = block * m_blockSize;
    std::string text;
    char head[8];
    const std::size_t got = readAt(start, head, sizeof head);
    if (m_style == Style::Fox || (got == 8 && std::memcmp(head, "\xFF\xFF\x08\x00", 4) == 0)) {
        if (got != 8)
            fail(field, "blocul " + std::to_string(block) + " este trunchiat");
        std::uint64_t length = 0;
        std::uint64_t dataStart = start + 8;
        if (m_style == Style::Fox) {
            length = bigEndian32(head + 4);
        } else {
            // The length counts the block's own 8 bytes.
            length = littleEndian32(head + 4);
            length = length >= 8 ? length - 8 : 0;
        }
        if (length > kMaxMemo || dataStart + length > fileSize)
            fail(field, "memo-ul din blocul " + std::to_string(block) + " declara " + std::to_string(length) +
                            " octeti, mai mult decat are fisierul");
        text.resize(static_cast<std::size_t>(length));
        if (readAt(dataStart, text.data(), text.size()) != text.size())
            fail(field, "blocul " + std::to_string(block) + " este trunchiat");
    } else {
        // dBASE III: the text runs to the first 0x1A (or the end of the file).
        const std::uint64_t limit = std::min<std::uint64_t>(fileSize - start, kMaxMemo);
        std::uint64_t at = start;
        char chunk[kDbaseBlock];
        while (at < start + limit) {
            const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(sizeof chunk, start + limit - at));
            const std::size_t n = readAt(at, chunk, want);
            if (n == 0)
                break;
            const char *end = static_cast<const char *>(std::memchr(chunk, 0x1A, n));
            text.append(chunk, end ? static_cast<std::size_t>(end - chunk) : n);
            if (end)
                break;
            at += n;
        }
    }
    return codePage.decode(text.data(), text.size());
}

} // namespace platform
