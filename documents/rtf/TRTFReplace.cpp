// The RTF filler: header copy, body merge with repeated rows, whole-document
// replacement, all written through a replacing file that only a finished document
// puts in place.
#include "documents/rtf/TRTFReplace.h"

#include "frame/core/Folders.h"
#include "platform/dbase/CodePage.h"
#include "platform/file/ReplacingFile.h"
#include "platform/system/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace documents {

namespace {

const QByteArray Pard = QByteArrayLiteral("\\pard");
// What an empty value prints in a merged body, so the reader sees a blank to fill by hand.
const QByteArray EmptyValue = QByteArrayLiteral("..........");

char hexDigit(unsigned value)
{
    return "0123456789abcdef"[value & 0xF];
}

void appendUnicode(QByteArray &out, char16_t unit)
{
    // RTF takes \uN as a signed 16-bit number; "?" is what readers without Unicode show.
    out += "\\u";
    out += QByteArray::number(static_cast<int>(static_cast<std::int16_t>(unit)));
    out += '?';
}

// Characters that mean nothing in printed text and that a reader shows as junk
// or not at all: the C0 controls but tab and line ends, and DEL.
bool isDroppedControl(char32_t c)
{
    return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || c == 0x7F;
}

} // namespace

QByteArray RtfEscape(const QString &value)
{
    const platform::CodePage &cp1250 = platform::CodePage::get(platform::CodePage::Id::Cp1250);
    QByteArray out;
    out.reserve(value.size());
    for (const char32_t c : value.toUcs4()) {
        if (c == U'{')
            out += '(';
        else if (c == U'}')
            out += ')';
        else if (c == U'\\')
            out += "\\\\";
        else if (isDroppedControl(c))
            continue;
        else if (c < 0x80)
            out += static_cast<char>(c);
        else {
            std::string encoded;
            const QByteArray utf8 = QString::fromUcs4(&c, 1).toUtf8();
            if (cp1250.encode(std::string_view(utf8.constData(), utf8.size()), encoded) &&
                encoded.size() == 1) {
                const auto byte = static_cast<unsigned char>(encoded[0]);
                out += "\\'";
                out += hexDigit(byte >> 4);
                out += hexDigit(byte);
            } else if (c > 0xFFFF) {
                const QString pair = QString::fromUcs4(&c, 1);
                for (const QChar unit : pair)
                    appendUnicode(out, unit.unicode());
            } else {
                appendUnicode(out, static_cast<char16_t>(c));
            }
        }
    }
    return out;
}

TRTFReplace::TRTFReplace() = default;
TRTFReplace::~TRTFReplace() = default;

bool TRTFReplace::FindFreeDestName(const QString &base)
{
    for (int n = 0; n <= 99; ++n) {
        const QString candidate = base + QString::number(n) + QStringLiteral(".rtf");
        if (frame::FileMayBeReplaced(candidate)) {
            RTFDest = candidate;
            return true;
        }
    }
    return false;
}

int TRTFReplace::BraceBalance(const QByteArray &line)
{
    return static_cast<int>(line.count('{') - line.count('}'));
}

bool TRTFReplace::loadTemplate()
{
    m_lines.clear();
    m_pardLine = -1;
    QFile file(RTFSursa);
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = QStringLiteral("Nu pot citi fisierul.");
        return false;
    }
    const QByteArray text = file.readAll();
    if (text.isEmpty()) {
        m_error = QStringLiteral("Fisierul este gol.");
        return false;
    }
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        m_lines.push_back(line);
    }
    // A final line feed ends the last line; it does not start another.
    if (text.endsWith('\n'))
        m_lines.pop_back();
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].contains(Pard)) {
            m_pardLine = static_cast<int>(i);
            return true;
        }
    }
    m_error = QStringLiteral("Nu contine \\pard, inceputul textului documentului.");
    return false;
}

bool TRTFReplace::openOutput()
{
    m_out = std::make_unique<platform::ReplacingFile>(QFile::encodeName(RTFDest).toStdString());
    m_depth = 0;
    m_pendingBackslash = false;
    if (m_out->failed()) {
        m_error = QString::fromLocal8Bit(m_out->error());
        m_outputFailed = true;
        m_out.reset();
        return false;
    }
    return true;
}

bool TRTFReplace::BeginDocument()
{
    m_error.clear();
    m_outputFailed = false;
    m_out.reset();
    if (RTFSursa.isEmpty() || !QFileInfo::exists(RTFSursa)) {
        m_error = QStringLiteral("Nu gasesc modelul.");
        return false;
    }
    if (!loadTemplate() || !openOutput())
        return false;
    for (int i = 0; i < m_pardLine; ++i)
        writeLine(m_lines[i]);
    const QByteArray &first = m_lines[m_pardLine];
    const QByteArray before = first.left(first.indexOf(Pard)).trimmed();
    if (!before.isEmpty())
        writeLine(before);
    ClearFields();
    return true;
}

void TRTFReplace::AddField(const QString &name, const QString &value)
{
    m_fields.push_back({name.toUpper().toLatin1(), value});
    m_grouped = false;
}

void TRTFReplace::ClearFields()
{
    m_fields.clear();
    m_grouped = false;
}

void TRTFReplace::regroup()
{
    m_groups.clear();
    m_groupOfName.clear();
    m_groupsByFirstByte.assign(256, {});
    m_bracketed = true;
    m_longestName = 0;
    for (std::size_t i = 0; i < m_fields.size();) {
        std::size_t k = 1;
        while (i + k < m_fields.size() && m_fields[i + k].upperName == m_fields[i].upperName)
            ++k;
        const QByteArray &name = m_fields[i].upperName;
        if (name.size() < 2 || !name.startsWith('[') || name.indexOf(']') != name.size() - 1)
            m_bracketed = false;
        m_longestName = std::max(m_longestName, name.size());
        // The first group of a name is the one a place takes.
        if (m_groupOfName.emplace(name, m_groups.size()).second && !name.isEmpty())
            m_groupsByFirstByte[static_cast<unsigned char>(name.at(0))].push_back(m_groups.size());
        m_groups.push_back({i, k});
        i += k;
    }
    m_grouped = true;
}

std::vector<TRTFReplace::Place> TRTFReplace::findPlaces(const QByteArray &upper)
{
    if (!m_grouped)
        regroup();
    std::vector<Place> places;
    if (m_groups.empty())
        return places;
    if (m_bracketed) {
        // A bracketed name ends at the first "]" after its "[", so only that
        // stretch can be a field; the "]" found once serves every "[" before it.
        qsizetype close = -1;
        for (qsizetype p = upper.indexOf('['); p >= 0;) {
            if (close < p) {
                close = upper.indexOf(']', p + 1);
                if (close < 0)
                    break;
            }
            const qsizetype length = close - p + 1;
            if (length <= m_longestName) {
                const auto found = m_groupOfName.find(upper.sliced(p, length));
                if (found != m_groupOfName.end()) {
                    places.push_back({p, length, found->second});
                    p = upper.indexOf('[', close + 1);
                    continue;
                }
            }
            p = upper.indexOf('[', p + 1);
        }
        return places;
    }
    const QByteArrayView text(upper);
    for (qsizetype p = 0; p < text.size();) {
        bool found = false;
        for (const std::size_t g : m_groupsByFirstByte[static_cast<unsigned char>(text.at(p))]) {
            const QByteArray &name = m_fields[m_groups[g].start].upperName;
            if (text.sliced(p).startsWith(name)) {
                places.push_back({p, name.size(), g});
                p += name.size();
                found = true;
                break;
            }
        }
        if (!found)
            ++p;
    }
    return places;
}

void TRTFReplace::writeLine(const QByteArray &line)
{
    if (!m_out)
        return;
    for (const char c : line) {
        if (m_pendingBackslash)
            m_pendingBackslash = false;
        else if (c == '\\')
            m_pendingBackslash = true;
        else if (c == '{')
            ++m_depth;
        else if (c == '}')
            --m_depth;
    }
    // A failed write is remembered by the file and reported by FinishDocument.
    m_out->write(line.constData(), static_cast<std::size_t>(line.size()));
    m_out->write("\r\n", 2);
}

void TRTFReplace::writeFilled(const QByteArray &line, bool repeat)
{
    const std::vector<Place> places = findPlaces(line.toUpper());
    const std::vector<Group> &groups = m_groups;
    if (places.empty()) {
        writeLine(line);
        return;
    }

    std::vector<std::size_t> used(groups.size(), 0);
    for (;;) {
        QByteArray out;
        qsizetype from = 0;
        for (const Place &place : places) {
            out += line.sliced(from, place.pos - from);
            const Group &group = groups[place.group];
            QString value;
            if (group.count == 1)
                value = m_fields[group.start].value;
            else if (used[place.group] < group.count)
                value = m_fields[group.start + used[place.group]++].value;
            // A token typed in capitals, brackets included five characters or more,
            // prints its value in capitals; "[CI]" and "[Numep]" print it as given.
            const QByteArray token = line.sliced(place.pos, place.length);
            if (token.size() >= 5 && token == token.toUpper())
                value = value.toUpper();
            out += value.isEmpty() ? EmptyValue : RtfEscape(value);
            from = place.pos + place.length;
        }
        out += line.sliced(from);
        writeLine(out);

        bool pending = false;
        for (std::size_t g = 0; g < groups.size(); ++g)
            if (groups[g].count > 1 && used[g] > 0 && used[g] < groups[g].count)
                pending = true;
        if (!repeat || !pending)
            return;
    }
}

void TRTFReplace::MergeRecords(int count)
{
    if (!m_out || m_pardLine < 0) {
        ClearFields();
        return;
    }
    const std::size_t last = m_lines.size() - 1;
    for (int c = 1; c <= count; ++c) {
        std::size_t i = static_cast<std::size_t>(m_pardLine);
        QByteArray line = m_lines[i].sliced(m_lines[i].indexOf(Pard));
        if (c > 1)
            writeLine(QByteArrayLiteral("\\page"));
        // The 1 is the document group opened in the header.
        int depth = BraceBalance(line) + 1;
        while (i < last && depth != 0) {
            if (!line.isEmpty())
                writeFilled(line, true);
            line = m_lines[++i];
            depth += BraceBalance(line);
        }
        // The line that closes the document group loses its "}": FinishDocument closes it.
        line = line.trimmed();
        line.chop(1);
        if (!line.isEmpty())
            writeFilled(line, false);
    }
    ClearFields();
}

void TRTFReplace::AppendPageBreak()
{
    writeLine(QByteArrayLiteral("\\par \\page"));
    ClearFields();
}

void TRTFReplace::ReplaceWhole(const QByteArray &marker)
{
    if (m_pardLine < 0 || !openOutput()) {
        ClearFields();
        return;
    }
    std::size_t i = 0;
    while (i < m_lines.size() && !m_lines[i].contains(marker))
        writeLine(m_lines[i++]);
    for (; i < m_lines.size(); ++i) {
        const QByteArray &line = m_lines[i];
        QByteArray out;
        qsizetype from = 0;
        for (const Place &place : findPlaces(line.toUpper())) {
            out += line.sliced(from, place.pos - from);
            out += RtfEscape(m_fields[m_groups[place.group].start].value);
            from = place.pos + place.length;
        }
        out += line.sliced(from);
        writeLine(out);
    }
    ClearFields();
}

bool TRTFReplace::FinishDocument()
{
    ClearFields();
    if (!m_out)
        return false;
    // A merged body leaves the document group open; a whole-document copy closed it already.
    if (m_depth > 0)
        writeLine(QByteArrayLiteral("}"));
    const bool ok = m_out->commit();
    if (!ok) {
        m_error = QString::fromLocal8Bit(m_out->error());
        m_outputFailed = true;
    }
    m_out.reset();
    return ok;
}

void TRTFReplace::OpenResult() const
{
    if (!RTFDest.isEmpty() && QFileInfo::exists(RTFDest))
        platform::openWithDefaultApp(RTFDest);
}

} // namespace documents
