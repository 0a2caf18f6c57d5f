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
#include <array>
#include <cstdint>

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

// The UTF-8 bytes of a code point (one that QString::toUcs4 gives: a valid one).
std::size_t utf8Of(char32_t c, char (&out)[4])
{
    if (c < 0x80) {
        out[0] = static_cast<char>(c);
        return 1;
    }
    if (c < 0x800) {
        out[0] = static_cast<char>(0xC0 | (c >> 6));
        out[1] = static_cast<char>(0x80 | (c & 0x3F));
        return 2;
    }
    if (c < 0x10000) {
        out[0] = static_cast<char>(0xE0 | (c >> 12));
        out[1] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out[2] = static_cast<char>(0x80 | (c & 0x3F));
        return 3;
    }
    out[0] = static_cast<char>(0xF0 | (c >> 18));
    out[1] = static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out[2] = static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out[3] = static_cast<char>(0x80 | (c & 0x3F));
    return 4;
}

// Characters that mean nothing in printed text and that a reader shows as junk
// or not at all: the C0 controls but tab and line ends, and DEL.
bool isDroppedControl(char32_t c)
{
    return (c < 0x20 && c != U'\t' && c != U'\n' && c != U'\r') || c == 0x7F;
}

} // namespace

namespace {

// The code page 1250 byte of a character outside ASCII, or -1 when it has none. The letters of
// the languages the page serves are looked up once and kept.
int cp1250Byte(char16_t u)
{
    static const platform::CodePage &cp1250 = platform::CodePage::get(platform::CodePage::Id::Cp1250);
    auto lookUp = [](char16_t c) {
        char utf8[4];
        std::string encoded;
        return cp1250.encode(std::string_view(utf8, utf8Of(c, utf8)), encoded) && encoded.size() == 1
                   ? static_cast<unsigned char>(encoded[0])
                   : -1;
    };
    constexpr char16_t kKept = 0x300;
    static const std::array<std::int16_t, kKept> kept = [&] {
        std::array<std::int16_t, kKept> table{};
        for (char16_t c = 0x80; c < kKept; ++c)
            table[c] = static_cast<std::int16_t>(lookUp(c));
        return table;
    }();
    return u < kKept ? kept[u] : lookUp(u);
}

// Appends the RTF text of a value (see RtfEscape) to out.
void appendEscaped(std::string &out, const QString &value)
{
    const bool pairs = std::any_of(value.begin(), value.end(), [](QChar c) { return c.isSurrogate(); });
    if (pairs) {
        // Characters beyond the first 65,536: read whole, as QString gives them.
        for (const char32_t c : value.toUcs4()) {
            if (c <= 0xFFFF) {
                appendEscaped(out, QString(QChar(static_cast<char16_t>(c))));
                continue;
            }
            QByteArray units;
            for (const QChar unit : QString::fromUcs4(&c, 1))
                appendUnicode(units, unit.unicode());
            out.append(units.constData(), static_cast<std::size_t>(units.size()));
        }
        return;
    }
    const QChar *chars = value.constData();
    const qsizetype size = value.size();
    for (qsizetype i = 0; i < size; ++i) {
        // A run of plain ASCII goes over in one piece.
        qsizetype end = i;
        while (end < size) {
            const char16_t u = chars[end].unicode();
            if (u < 0x20 || u >= 0x7F || u == u'{' || u == u'}' || u == u'\\')
                break;
            ++end;
        }
        if (end > i) {
            const std::size_t at = out.size();
            out.resize(at + static_cast<std::size_t>(end - i));
            for (qsizetype k = i; k < end; ++k)
                out[at + static_cast<std::size_t>(k - i)] = static_cast<char>(chars[k].unicode());
            i = end;
            if (i == size)
                break;
        }
        const char16_t c = chars[i].unicode();
        if (c == u'{')
            out += '(';
        else if (c == u'}')
            out += ')';
        else if (c == u'\\')
            out += "\\\\";
        else if (isDroppedControl(c))
            continue;
        else if (c < 0x80)
            out += static_cast<char>(c);
        else if (const int byte = cp1250Byte(c); byte >= 0) {
            out += "\\'";
            out += hexDigit(static_cast<unsigned>(byte) >> 4);
            out += hexDigit(static_cast<unsigned>(byte));
        } else {
            QByteArray unit;
            appendUnicode(unit, c);
            out.append(unit.constData(), static_cast<std::size_t>(unit.size()));
        }
    }
}

} // namespace

QByteArray RtfEscape(const QString &value)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(value.size()));
    appendEscaped(out, value);
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

TRTFReplace::TRTFReplace() = default;
TRTFReplace::~TRTFReplace() = default;

bool TRTFReplace::FindFreeDestName(const QString &base)
{
    // A name this object claimed before is its own to find again.
    m_destClaim.reset();
    frame::ClaimedName found =
        frame::ClaimNextName(base, 0, 99, QStringLiteral(".rtf"), frame::FileMayBeReplaced);
    if (found.name.isEmpty())
        return false;
    HoldDest(std::move(found));
    return true;
}

const QString &TRTFReplace::HoldDest(frame::ClaimedName found)
{
    RTFDest = found.name;
    m_destClaim = std::make_unique<frame::ClaimedName>(std::move(found));
    return RTFDest;
}

int TRTFReplace::BraceBalance(const QByteArray &line)
{
    return static_cast<int>(line.count('{') - line.count('}'));
}

bool TRTFReplace::loadTemplate()
{
    // Places found in another template's lines are not this one's.
    m_placesKnown[0].clear();
    m_grouped = false;
    m_body.known = false;
    m_lines.clear();
    m_pardLine = -1;
    m_closingLine = std::size_t(-1);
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
    m_balances.clear();
    for (const QByteArray &line : m_lines)
        m_balances.push_back(BraceBalance(line));
    for (std::size_t i = 0; i < m_lines.size(); ++i) {
        if (m_lines[i].contains(Pard)) {
            m_pardLine = static_cast<int>(i);
            m_bodyFirstLine = m_lines[i].sliced(m_lines[i].indexOf(Pard));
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
    m_block.clear();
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

void TRTFReplace::nameNext(const QString &name)
{
    // A print adds the same names in the same order for every document: the name added at this
    // place the last time is most likely this one.
    const std::size_t at = m_fields.size();
    if (at >= m_upperNames.size())
        m_upperNames.resize(at + 1);
    if (m_upperNames[at].first != name || m_upperNames[at].second.isEmpty()) {
        m_upperNames[at] = {name, name.toUpper().toLatin1()};
        ++m_namesChanged;
    }
    m_grouped = false;
}

void TRTFReplace::AddField(const QString &name, const QString &value)
{
    nameNext(name);
    m_fields.push_back(value);
}

void TRTFReplace::AddField(const QString &name, QString &&value)
{
    nameNext(name);
    m_fields.push_back(std::move(value));
}

void TRTFReplace::ClearFields()
{
    m_fields.clear();
    m_grouped = false;
}

void TRTFReplace::regroup()
{
    m_grouped = true;
    // The groups, and the places found for them, depend on the names in their order only: a
    // period's invoices all bring the same names with other values.
    const bool sameNames = m_placesKnown[0].size() == m_lines.size() && !m_groupsByFirstByte.empty() &&
                           m_placedNames == m_fields.size() && m_placedAt == m_namesChanged;
    if (sameNames)
        return;
    m_placedNames = m_fields.size();
    m_placedAt = m_namesChanged;
    m_body.known = false;
    m_written.clear();
    for (int c = 0; c < 3; ++c) {
        m_placesOfLine[c].assign(m_lines.size(), {});
        m_placesKnown[c].assign(m_lines.size(), false);
    }
    m_groups.clear();
    m_groupOfName.clear();
    m_groupsByFirstByte.assign(256, {});
    m_bracketed = true;
    m_longestName = 0;
    for (std::size_t i = 0; i < m_fields.size();) {
        std::size_t k = 1;
        while (i + k < m_fields.size() && upperName(i + k) == upperName(i))
            ++k;
        const QByteArray &name = upperName(i);
        if (name.size() < 2 || !name.startsWith('[') || name.indexOf(']') != name.size() - 1)
            m_bracketed = false;
        m_longestName = std::max(m_longestName, name.size());
        // The first group of a name is the one a place takes.
        if (m_groupOfName.emplace(name, m_groups.size()).second && !name.isEmpty())
            m_groupsByFirstByte[static_cast<unsigned char>(name.at(0))].push_back(m_groups.size());
        m_groups.push_back({i, k});
        i += k;
    }
}

std::vector<TRTFReplace::Place> TRTFReplace::findPlaces(const QByteArray &line, const QByteArray &upper)
{
    std::vector<Place> places = findPlaces(upper);
    for (Place &place : places) {
        // A token typed in capitals, brackets included five characters or more,
        // prints its value in capitals; "[CI]" and "[Numep]" print it as given.
        const QByteArray token = line.sliced(place.pos, place.length);
        place.capitals = token.size() >= 5 && token == token.toUpper();
    }
    return places;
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
                    places.push_back({p, length, found->second, false});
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
            const QByteArray &name = upperName(m_groups[g].start);
            if (text.sliced(p).startsWith(name)) {
                places.push_back({p, name.size(), g, false});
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
    writeLine(line.constData(), static_cast<std::size_t>(line.size()));
}

void TRTFReplace::writeLine(const char *data, std::size_t size)
{
    if (!m_out)
        return;
    for (const char c : std::string_view(data, size)) {
        if (m_pendingBackslash)
            m_pendingBackslash = false;
        else if (c == '\\')
            m_pendingBackslash = true;
        else if (c == '{')
            ++m_depth;
        else if (c == '}')
            --m_depth;
    }
    put(data, size);
    put("\r\n", 2);
}

namespace {

// What is gathered before it goes to the file: large enough that the file takes it whole, past its
// own buffer, small enough to stay in the processor's cache while it is filled.
constexpr std::size_t kBlockSize = 256 * 1024;

} // namespace

void TRTFReplace::put(const char *data, std::size_t size)
{
    if (!m_out)
        return;
    m_block.append(data, size);
    if (m_block.size() >= kBlockSize)
        flushBlock();
}

void TRTFReplace::flushBlock()
{
    if (!m_out || m_block.empty())
        return;
    // A failed write is remembered by the file and reported by FinishDocument.
    m_out->write(m_block.data(), m_block.size());
    m_block.clear();
}

namespace {

// Appends a value as RtfEscape writes it, in capitals when asked; plain ASCII is copied as it
// goes, anything else takes RtfEscape's road.
void appendValue(std::string &out, const QString &value, bool capitals)
{
    if (!capitals) {
        appendEscaped(out, value);
        return;
    }
    // Printable ASCII has one capital of each letter and nothing to escape but braces and the
    // backslash: upper-cased as it is copied, without a copy of the value.
    const QChar *chars = value.constData();
    const qsizetype size = value.size();
    const bool plain = std::all_of(chars, chars + size, [](QChar c) {
        const char16_t u = c.unicode();
        return u >= 0x20 && u < 0x7F && u != u'{' && u != u'}' && u != u'\\';
    });
    if (!plain) {
        appendEscaped(out, value.toUpper());
        return;
    }
    const std::size_t at = out.size();
    out.resize(at + static_cast<std::size_t>(size));
    for (qsizetype k = 0; k < size; ++k) {
        const char c = static_cast<char>(chars[k].unicode());
        out[at + static_cast<std::size_t>(k)] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    }
}

} // namespace

const TRTFReplace::PlacedLine &TRTFReplace::templatePlaces(std::size_t index, Cut cut, const QByteArray &line)
{
    if (!m_grouped)
        regroup();
    const int c = static_cast<int>(cut);
    if (!m_placesKnown[c][index]) {
        PlacedLine &placed = m_placesOfLine[c][index];
        placed.places = findPlaces(line, line.toUpper());
        for (int pending = 0; pending < 2; ++pending) {
            bool backslash = pending != 0;
            int depth = 0;
            std::size_t next = 0;
            for (qsizetype p = 0; p < line.size(); ++p) {
                if (next < placed.places.size() && p == placed.places[next].pos) {
                    // A value: its first character may be taken by a pending backslash, and it
                    // leaves none pending (its own backslashes come in pairs or before "'" or "u").
                    p += placed.places[next++].length - 1;
                    backslash = false;
                    continue;
                }
                const char ch = line.at(p);
                if (backslash)
                    backslash = false;
                else if (ch == '\\')
                    backslash = true;
                else if (ch == '{')
                    ++depth;
                else if (ch == '}')
                    --depth;
            }
            placed.depthChange[pending] = depth;
            placed.backslashAfter[pending] = backslash;
        }
        m_placesKnown[c][index] = true;
    }
    return m_placesOfLine[c][index];
}

void TRTFReplace::writeFilled(const QByteArray &line, const std::vector<Place> &places, bool repeat)
{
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
                value = m_fields[group.start];
            else if (used[place.group] < group.count)
                value = m_fields[group.start + used[place.group]++];
            if (place.capitals)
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

template <class Visit> void TRTFReplace::forEachBodyLine(Visit visit)
{
    const std::size_t last = m_lines.size() - 1;
    std::size_t i = static_cast<std::size_t>(m_pardLine);
    // The template's lines are read in place: a period merges the body once an invoice.
    const QByteArray *line = &m_bodyFirstLine;
    Cut cut = Cut::FromPard;
    // The 1 is the document group opened in the header.
    int depth = BraceBalance(*line) + 1;
    while (i < last && depth != 0) {
        if (!line->isEmpty())
            visit(*line, templatePlaces(i, cut, *line), false);
        line = &m_lines[++i];
        cut = Cut::Whole;
        depth += m_balances[i];
    }
    // The line that closes the document group loses its "}": FinishDocument closes it.
    if (m_closingLine != i) {
        m_closingLine = i;
        m_closingCut = line->trimmed();
        m_closingCut.chop(1);
    }
    if (!m_closingCut.isEmpty())
        visit(m_closingCut, templatePlaces(i, Cut::LastLine, m_closingCut), true);
}

void TRTFReplace::MergeRecords(int count)
{
    if (!m_out || m_pardLine < 0) {
        ClearFields();
        return;
    }
    if (!m_grouped)
        regroup();
    const bool repeats =
        std::any_of(m_groups.begin(), m_groups.end(), [](const Group &g) { return g.count > 1; });
    if (!repeats && !m_body.known)
        planBody();
    for (int c = 1; c <= count; ++c) {
        if (c > 1)
            writeLine(QByteArrayLiteral("\\page"));
        if (!repeats)
            writeBody();
        else
            forEachBodyLine([this](const QByteArray &line, const PlacedLine &placed, bool closing) {
                writeFilled(line, placed.places, !closing);
            });
    }
    ClearFields();
}


void TRTFReplace::planBody()
{
    BodyPlan &plan = m_body;
    plan = {};
    // The state a pending backslash before the body leaves, and the one it does not.
    bool backslash[2] = {false, true};
    const auto add = [&](const QByteArray &line, const PlacedLine &placed) {
        qsizetype from = 0;
        for (const Place &place : placed.places) {
            plan.fixed.append(line.constData() + from, static_cast<std::size_t>(place.pos - from));
            plan.places.push_back({plan.fixed.size(), place.group, place.capitals});
            from = place.pos + place.length;
        }
        plan.fixed.append(line.constData() + from, static_cast<std::size_t>(line.size() - from));
        plan.fixed.append("\r\n", 2);
        for (int pending = 0; pending < 2; ++pending) {
            const int before = backslash[pending] ? 1 : 0;
            plan.depthChange[pending] += placed.depthChange[before];
            backslash[pending] = placed.backslashAfter[before];
        }
    };
    // The lines MergeRecords goes through with repeated rows, in the same order.
    forEachBodyLine([&add](const QByteArray &line, const PlacedLine &placed, bool) { add(line, placed); });
    plan.backslashAfter[0] = backslash[0];
    plan.backslashAfter[1] = backslash[1];
    plan.known = true;
}

const std::string &TRTFReplace::writtenValue(std::size_t group, bool capitals)
{
    WrittenValue &written = m_written[group];
    const int c = capitals ? 1 : 0;
    std::string &text = written.text[c];
    if (written.record[c] != m_record) {
        written.record[c] = m_record;
        text.clear();
        const QString &value = m_fields[m_groups[group].start];
        if (value.isEmpty())
            text.append(EmptyValue.constData(), static_cast<std::size_t>(EmptyValue.size()));
        else
            appendValue(text, value, capitals);
    }
    return text;
}

void TRTFReplace::writeBody()
{
    if (!m_out)
        return;
    // Values of an earlier record are not this one's.
    ++m_record;
    if (m_written.size() != m_groups.size())
        m_written.assign(m_groups.size(), {});
    const BodyPlan &plan = m_body;
    const char *fixed = plan.fixed.data();
    std::size_t from = 0;
    for (const BodyPlace &place : plan.places) {
        m_block.append(fixed + from, place.fixedEnd - from);
        m_block.append(writtenValue(place.group, place.capitals));
        from = place.fixedEnd;
    }
    m_block.append(fixed + from, plan.fixed.size() - from);
    const int pending = m_pendingBackslash ? 1 : 0;
    m_depth += plan.depthChange[pending];
    m_pendingBackslash = plan.backslashAfter[pending];
    if (m_block.size() >= kBlockSize)
        flushBlock();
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
            out += RtfEscape(m_fields[m_groups[place.group].start]);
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
    flushBlock();
    const bool ok = m_out->commit();
    if (!ok) {
        m_error = QString::fromLocal8Bit(m_out->error());
        m_outputFailed = true;
    }
    m_out.reset();
    // The document is in place: the claim moves onto it. A failed one lets the name go.
    if (ok && m_destClaim && m_destClaim->name == RTFDest)
        frame::KeepName(std::move(*m_destClaim));
    m_destClaim.reset();
    return ok;
}

void TRTFReplace::OpenResult() const
{
    if (!RTFDest.isEmpty() && QFileInfo::exists(RTFDest))
        platform::openWithDefaultApp(RTFDest);
}

} // namespace documents
