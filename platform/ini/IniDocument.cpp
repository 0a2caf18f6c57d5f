// Finding and replacing values in the lines of a settings file.
#include "platform/ini/IniDocument.h"

#include "platform/dbase/DbfTable.h"
#include "platform/ini/IniFile.h"

#include <limits>

namespace platform {

namespace {

// Holds a settings file as a list of raw lines and edits them in place, so that untouched lines
// keep their bytes. Reading and changing a value both go through locate, which classifies the
// lines anew on each call; no index is kept, so the positions it returns hold just until m_lines
// next changes. Names and values cross between QString and cp1250 in decode and encode. A caller
// parses the bytes, changes values and serializes; parseWholeNumber stands apart and reads counter
// texts.
bool isBlank(char c)
{
    return c == ' ' || c == '\t';
}

std::string trimmed(const std::string &s)
{
    std::size_t begin = 0;
    std::size_t end = s.size();
    while (begin < end && isBlank(s[begin]))
        ++begin;
    while (end > begin && isBlank(s[end - 1]))
        --end;
    return s.substr(begin, end - begin);
}

QString decode(const std::string &bytes)
{
    return QString::fromStdString(cp1250ToUtf8(bytes));
}

// Throws instead of storing a substitute for a character that cp1250 lacks; `what` names the
// offending part in the message.
std::string encode(const QString &text, const char *what)
{
    bool ok = false;
    std::string bytes = utf8ToCp1250(text.toStdString(), &ok);
    if (!ok)
        throw IniError(std::string("Fisierul de setari nu poate pastra un caracter din ") + what + " \"" +
                       text.toStdString() + "\"");
    return bytes;
}

// One line as the profile functions see it.
struct LineKind
{
    enum class Kind { Other, Section, Key } kind = Kind::Other;
    std::string name;  // section name or key name, trimmed
    std::string value; // key value, trimmed
};

// Blank lines, ';' comments and lines without a closing ']' or a '=' stay Other. Text after the
// first ']' is ignored, and the first '=' splits a key: "a = b = c" gives name "a" and value "b =
// c".
LineKind classify(const std::string &line)
{
    LineKind result;
    const std::string t = trimmed(line);
    if (t.empty() || t[0] == ';')
        return result;
    if (t[0] == '[') {
        const std::size_t close = t.find(']');
        if (close == std::string::npos)
            return result;
        result.kind = LineKind::Kind::Section;
        result.name = trimmed(t.substr(1, close - 1));
        return result;
    }
    const std::size_t eq = t.find('=');
    if (eq == std::string::npos)
        return result;
    result.kind = LineKind::Kind::Key;
    result.name = trimmed(t.substr(0, eq));
    result.value = trimmed(t.substr(eq + 1));
    return result;
}

bool sameName(const std::string &stored, const QString &wanted)
{
    // Compared after decoding, so that letter case is also ignored for accented letters.
    return decode(stored).compare(wanted.trimmed(), Qt::CaseInsensitive) == 0;
}

bool hasLineBreak(const QString &text)
{
    return text.contains(QLatin1Char('\r')) || text.contains(QLatin1Char('\n')) || text.contains(QChar(0));
}

void check(bool good, const char *message, const QString &text)
{
    if (!good)
        throw IniError(std::string(message) + ": \"" + text.toStdString() + "\"");
}

} // namespace

IniDocument IniDocument::parse(const QByteArray &bytes)
{
    IniDocument doc;
    std::size_t start = 0;
    const std::size_t size = static_cast<std::size_t>(bytes.size());
    while (start < size) {
        std::size_t end = start;
        while (end < size && bytes[end] != '\n')
            ++end;
        std::size_t contentEnd = end;
        if (contentEnd > start && bytes[contentEnd - 1] == '\r')
            --contentEnd;
        doc.m_lines.emplace_back(bytes.constData() + start, contentEnd - start);
        // Without a last LF this lands at size + 1, which still ends the loop.
        start = end + 1;
    }
    return doc;
}

// For the lines "[A]", "x=1", "", "[B]", looking up A and x gives header 0, keyLine 1 and end 2. A
// second section of the same name is not searched.
IniDocument::Location IniDocument::locate(const QString &section, const QString &key) const
{
    Location loc;
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        const LineKind line = classify(m_lines[i]);
        if (!loc.header) {
            if (line.kind == LineKind::Kind::Section && sameName(line.name, section)) {
                loc.header = i;
                loc.end = i + 1;
            }
            continue;
        }
        if (line.kind == LineKind::Kind::Section)
            break;
        // Comments move the end too, so a new key goes below them but above the blank lines before
        // the next section.
        if (!trimmed(m_lines[i]).empty())
            loc.end = i + 1;
        if (!loc.keyLine && line.kind == LineKind::Kind::Key && sameName(line.name, key))
            loc.keyLine = i;
    }
    return loc;
}

// A key with nothing after '=' gives an empty string, not nullopt.
std::optional<QString> IniDocument::value(const QString &section, const QString &key) const
{
    const Location loc = locate(section, key);
    if (!loc.keyLine)
        return std::nullopt;
    return decode(classify(m_lines[*loc.keyLine]).value);
}

void IniDocument::setValue(const QString &section, const QString &key, const QString &value)
{
    // There is no quoting in these files: a text that would start a new line,
    // end a section name early or split a key cannot be stored faithfully.
    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    check(!sectionName.isEmpty() && !hasLineBreak(sectionName) && !sectionName.contains(QLatin1Char(']')),
          "Nume de sectiune nepermis in setari", section);
    check(!keyName.isEmpty() && !hasLineBreak(keyName) && !keyName.contains(QLatin1Char('=')) &&
              !keyName.startsWith(QLatin1Char('[')) && !keyName.startsWith(QLatin1Char(';')),
          "Nume de cheie nepermis in setari", key);
    check(!hasLineBreak(value), "O valoare din setari nu poate contine un sfarsit de rand", value);

    const std::string valueBytes = encode(value, "valoarea");
    const Location loc = locate(sectionName, keyName);
    if (loc.keyLine) {
        std::string &line = m_lines[*loc.keyLine];
        // The '=' is sure to be there, since classify found a key. Indentation and the stored
        // spelling of the name survive: "  Nr = 5" set to 6 becomes "  Nr=6".
        std::string prefix = line.substr(0, line.find('='));
        while (!prefix.empty() && isBlank(prefix.back()))
            prefix.pop_back();
        line = prefix + "=" + valueBytes;
        return;
    }
    const std::string keyLine = encode(keyName, "cheia") + "=" + valueBytes;
    if (loc.header) {
        m_lines.insert(m_lines.begin() + static_cast<std::ptrdiff_t>(loc.end), keyLine);
        return;
    }
    // Sets the new section off with a blank line, unless the document is empty or already ends in
    // one.
    if (!m_lines.empty() && !trimmed(m_lines.back()).empty())
        m_lines.emplace_back();
    m_lines.push_back("[" + encode(sectionName, "sectiunea") + "]");
    m_lines.push_back(keyLine);
}

// With duplicate keys, the next one in the section becomes the value found afterwards.
bool IniDocument::removeKey(const QString &section, const QString &key)
{
    const Location loc = locate(section.trimmed(), key.trimmed());
    if (!loc.keyLine)
        return false;
    m_lines.erase(m_lines.begin() + static_cast<std::ptrdiff_t>(*loc.keyLine));
    return true;
}

// A file that had bare LF ends or no last line end comes out with different bytes even when no
// value changed, so IniFile::write then replaces it.
QByteArray IniDocument::serialize() const
{
    QByteArray out;
    for (const std::string &line : m_lines) {
        out.append(line.data(), static_cast<qsizetype>(line.size()));
        out.append("\r\n", 2);
    }
    return out;
}

// "-12" runs through 0, -1, -12; for "12" the sign is turned at the end. A sign alone is no
// number.
std::optional<std::int64_t> parseWholeNumber(const QString &text)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool negative = false;
    if (i < t.size() && (t[i] == QLatin1Char('+') || t[i] == QLatin1Char('-'))) {
        negative = t[i] == QLatin1Char('-');
        ++i;
    }
    if (i == t.size())
        return std::nullopt;
    // Accumulate as a negative number so that the lowest value fits too.
    std::int64_t result = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (; i < t.size(); ++i) {
        const char16_t c = t[i].unicode();
        if (c < u'0' || c > u'9')
            return std::nullopt;
        const int digit = c - u'0';
        // Tests before multiplying, as signed overflow is undefined. At -922337203685477580 a
        // digit 8 still fits and gives the lowest value; a 9 is refused.
        if (result < (lowest + digit) / 10)
            return std::nullopt;
        result = result * 10 - digit;
    }
    if (!negative) {
        // The lowest value has no positive counterpart in 64 bits, so 9223372036854775808 without
        // a minus is refused.
        if (result == lowest)
            return std::nullopt;
        result = -result;
    }
    return result;
}

} // namespace platform
