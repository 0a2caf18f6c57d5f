// The RTF filler: header copy, body merge with repeated rows, whole-document
// replacement, all written through a save file that only a finished document replaces.
#include "documents/rtf/TRTFReplace.h"

#include "frame/core/Folders.h"
#include "platform/dbase/CodePage.h"
#include "platform/system/Shell.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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

// Where each field of a template line stands, and which field it is.
struct Place
{
    qsizetype pos;
    qsizetype length;
    std::size_t group;
};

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
        if (frame::FileCanBeReplaced(candidate)) {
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
    m_out = std::make_unique<QSaveFile>(RTFDest);
    m_out->setDirectWriteFallback(false);
    m_depth = 0;
    m_pendingBackslash = false;
    m_writeFailed = false;
    if (!m_out->open(QIODevice::WriteOnly)) {
        m_out.reset();
        m_error = QStringLiteral("Nu pot scrie in ") + QDir::toNativeSeparators(QFileInfo(RTFDest).path()) +
                  QStringLiteral("!");
        return false;
    }
    return true;
}

bool TRTFReplace::BeginDocument()
{
    m_error.clear();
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
    m_bracketed = true;
    for (std::size_t i = 0; i < m_fields.size();) {
        std::size_t k = 1;
        while (i + k < m_fields.size() && m_fields[i + k].upperName == m_fields[i].upperName)
            ++k;
        const QByteArray &name = m_fields[i].upperName;
        if (name.size() < 2 || !name.startsWith('[') || name.indexOf(']') != name.size() - 1)
            m_bracketed = false;
        // The first group of a name is the one a place takes.
        m_groupOfName.emplace(name, m_groups.size());
        m_groups.push_back({i, k});
        i += k;
    }
    m_grouped = true;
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
    if (m_out->write(line) != line.size() || m_out->write("\r\n", 2) != 2)
        m_writeFailed = true;
}

void TRTFReplace::writeFilled(const QByteArray &line, bool repeat)
{
    if (!m_grouped)
        regroup();
    const std::vector<Group> &groups = m_groups;

    // The places are found once in the template line, so a value is never searched
    // again and no line can be filled forever.
    const QByteArray upper = line.toUpper();
    std::vector<Place> places;
    if (m_bracketed) {
        // Every name is "[...]": only the bracketed tokens of the line can be fields.
        for (qsizetype p = upper.indexOf('['); p >= 0;) {
            const qsizetype close = upper.indexOf(']', p + 1);
            if (close < 0)
                break;
            const qsizetype open = upper.lastIndexOf('[', close);
            const auto found = m_groupOfName.find(upper.sliced(open, close - open + 1));
            if (found != m_groupOfName.end())
                places.push_back({open, close - open + 1, found->second});
            p = upper.indexOf('[', close + 1);
        }
    } else {
        for (qsizetype p = 0; p < upper.size();) {
            bool found = false;
            for (std::size_t g = 0; g < groups.size() && !found; ++g) {
                const QByteArray &name = m_fields[groups[g].start].upperName;
                if (!name.isEmpty() && upper.at(p) == name.at(0) && upper.sliced(p).startsWith(name)) {
                    places.push_back({p, name.size(), g});
                    p += name.size();
                    found = true;
                }
            }
            if (!found)
                ++p;
        }
    }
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
        const QByteArray upper = line.toUpper();
        QByteArray out;
        qsizetype from = 0;
        for (qsizetype p = 0; p < upper.size();) {
            const Field *hit = nullptr;
            for (const Field &field : m_fields) {
                if (!field.upperName.isEmpty() && upper.at(p) == field.upperName.at(0) &&
                    upper.sliced(p).startsWith(field.upperName)) {
                    hit = &field;
                    break;
                }
            }
            if (!hit) {
                ++p;
                continue;
            }
            out += line.sliced(from, p - from);
            out += RtfEscape(hit->value);
            p += hit->upperName.size();
            from = p;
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
    const bool ok = !m_writeFailed && m_out->commit();
    m_out.reset();
    if (!ok)
        m_error = QStringLiteral("Nu pot scrie in ") + QDir::toNativeSeparators(QFileInfo(RTFDest).path()) +
                  QStringLiteral("!");
    return ok;
}

void TRTFReplace::OpenResult() const
{
    if (!RTFDest.isEmpty() && QFileInfo::exists(RTFDest))
        platform::openWithDefaultApp(RTFDest);
}

} // namespace documents
