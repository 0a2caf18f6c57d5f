// A single-byte code page of dBASE text fields, converted to and from UTF-8.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace platform {

class CodePage
{
public:
    // The program's own pages, and Other for a single-byte page the system's converter knows.
    enum class Id { Cp1250, Cp1252, Cp852, Cp437, Other };

    static const CodePage &get(Id id);
    // The code page a table's language driver byte (header byte 29) names; 0 (none) is cp1250,
    // the page of the machines that wrote the program's data. Throws DbfError naming the code
    // page (or the byte) when the program cannot convert it: an unknown byte, a page of several
    // bytes per character, a page the system's converter lacks.
    static const CodePage &forLanguageDriver(std::uint8_t languageDriver);

    Id id() const { return m_id; }
    const char *name() const { return m_name; }

    std::string decode(const char *bytes, std::size_t size) const;
    // Appends the encoding of utf8 to out; false (out partly filled) at the first character the
    // code page cannot hold or at malformed UTF-8, reported through unencodable (U+FFFD for the latter).
    bool encode(std::string_view utf8, std::string &out, char32_t *unencodable = nullptr) const;

private:
    CodePage(Id id, const char *name, const char16_t *upper);

    Id m_id;
    const char *m_name;
    const char16_t *m_upper;
    std::array<std::pair<char16_t, unsigned char>, 128> m_reverse{};
};

} // namespace platform
