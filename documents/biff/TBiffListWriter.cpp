// The plain BIFF list writer: every record appended to one memory stream.
#include "documents/biff/TBiffListWriter.h"

#include "platform/dbase/CodePage.h"
#include "platform/file/ReplacingDevice.h"

#include <QFileInfo>

#include <bit>
#include <cstring>
#include <stdexcept>

namespace documents {

namespace {

// Record identifiers, written low byte first by header(). The number and label records are the
// BIFF2 ones, whose cells carry three attribute bytes, and they are used for each BIFF version.
constexpr std::uint16_t kNumber = 0x0003;
constexpr std::uint16_t kLabel = 0x0004;
constexpr std::uint16_t kEof = 0x000A;
constexpr std::uint16_t kHeader = 0x0014;
constexpr std::uint16_t kFooter = 0x0015;
constexpr std::uint16_t kColWidth = 0x0024;
// The first of four consecutive identifiers; SetMargin adds the side to it, so the bottom margin
// (3) is 0x0029.
constexpr std::uint16_t kLeftMargin = 0x0026;
constexpr std::uint16_t kFont = 0x0031;
// The BIFF2 XF record, the form of the cell records whatever the BOF says.
constexpr std::uint16_t kXf = 0x0043;
// The BIFF2 FORMAT record: a counted number format, indexed by its place among them.
constexpr std::uint16_t kFormat = 0x001E;
// The number formats a cell can name, in their index order (BlwNumberFormat).
constexpr const char *kNumberFormats[] = {"General", "0.00"};
// Without it a reader must guess the code page of the texts; xlrd then assumes ASCII and
// fails on the first Romanian letter.
constexpr std::uint16_t kCodePage = 0x0042;
constexpr std::uint16_t kWindows1250 = 1250;

// The codes go into the low three bits of a cell's third attribute byte. A plain cast of the enum
// would be wrong: it lists eaRight before eaCenter, while the file has centre as 2 and right as 3.
std::uint8_t alignmentCode(TBlwAlignment a)
{
    switch (a) {
    case TBlwAlignment::eaGeneral: return 0;
    case TBlwAlignment::eaLeft: return 1;
    case TBlwAlignment::eaCenter: return 2;
    case TBlwAlignment::eaRight: return 3;
    case TBlwAlignment::eaFill: return 4;
    case TBlwAlignment::eaMultiPlan: return 7;
    }
    return 0;
}

} // namespace

TBiffListWriter::TBiffListWriter()
{
    BeginFile();
}

// Walks by whole characters, not QString units: a surrogate pair is encoded as one, so a character
// outside the code page gives one "?" and not two. The count advances the same way, which keeps
// the result within the single length byte that precedes it in a record.
QByteArray TBiffListWriter::EncodeText(const QString &text)
{
    const platform::CodePage &cp = platform::CodePage::get(platform::CodePage::Id::Cp1250);
    std::string out;
    int count = 0;
    for (qsizetype i = 0; i < text.size() && count < MaxText; ++count) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QByteArray one = text.mid(i, n).toUtf8();
        if (!cp.encode(std::string_view(one.constData(), static_cast<std::size_t>(one.size())), out))
            out.push_back('?');
        i += n;
    }
    return QByteArray(out.data(), static_cast<qsizetype>(out.size()));
}

void TBiffListWriter::word(std::uint16_t value)
{
    m_stream.append(static_cast<char>(value & 0xFF));
    m_stream.append(static_cast<char>(value >> 8));
}

void TBiffListWriter::byte(std::uint8_t value)
{
    m_stream.append(static_cast<char>(value));
}

// Writes the bits of the double low byte first by shifting, so the result does not depend on the
// byte order of the machine.
void TBiffListWriter::real(double value)
{
    auto bits = std::bit_cast<std::uint64_t>(value);
    for (int i = 0; i < 8; ++i, bits >>= 8)
        m_stream.append(static_cast<char>(bits & 0xFF));
}

// The length must equal the bytes the caller appends next, as nothing checks or corrects it
// afterwards and a reader finds the next record by it.
void TBiffListWriter::header(std::uint16_t id, std::uint16_t length)
{
    // Anything written after EndFile starts a new file: the ended one is dropped.
    if (m_state == State::Ended)
        BeginFile();
    word(id);
    word(length);
}

// The cursor, the active font, the cell attributes and the file name carry over into the new file.
void TBiffListWriter::BeginFile()
{
    // Set before the first header() call below: with the state still Ended, header() would call
    // BeginFile again without end.
    m_state = State::Begun;
    m_fonts = 0;
    m_stream.clear();
    m_looks.clear();
    m_lookAt = -1;
    const bool biff2 = m_biff == TBlwBIFFVersion::bvBIFF2;
    // Indexed by the value of TBlwBIFFVersion, so the two must keep the same order; bvBIFF5 picks
    // 0x0809.
    static constexpr std::uint16_t bofIds[] = {0x0009, 0x0209, 0x0409, 0x0809};
    header(bofIds[static_cast<int>(m_biff)], biff2 ? 4 : 6);
    word(0x0200);
    word(0x0010); // a worksheet
    if (!biff2)
        word(0);
    header(kCodePage, 2);
    word(kWindows1250);
    // The DIMENSIONS record. Its ends are one past the last zero-based index, so 256 covers
    // columns 0 to 255. The whole sheet is declared because no cell is known yet.
    header(biff2 ? 0x0000 : 0x0200, biff2 ? 8 : 10);
    word(0);
    word(static_cast<std::uint16_t>(MaxRow));
    word(0);
    word(static_cast<std::uint16_t>(MaxCol));
    if (!biff2)
        word(0);
}

// Call it once per file: on an ended file header() first begins a new one, and the stream would
// then hold no cells.
void TBiffListWriter::EndFile()
{
    header(kEof, 0);
    m_state = State::Ended;
}

// Takes the stream as it stands and adds no end record, so EndFile has to come first.
void TBiffListWriter::SaveToFile() const
{
    if (m_fileName.isEmpty())
        throw std::runtime_error("Fisierul listei nu are nume");
    QString error;
    if (!platform::replaceFile(m_fileName, m_stream, &error))
        throw std::runtime_error(error.toStdString());
}

// Packs the three attribute bytes into one key and searches the looks already written. For
// example, flags 0x40, font 0x40 and look 0x01 give 0x404001. A new look gets its XF inserted
// ahead of the cells, and its position in m_looks is the index that cells store.
std::uint8_t TBiffListWriter::lookIndex(std::uint8_t flags, std::uint8_t font, std::uint8_t look)
{
    const std::uint32_t key = std::uint32_t(flags) << 16 | std::uint32_t(font) << 8 | look;
    for (std::size_t i = 0; i < m_looks.size(); ++i)
        if (m_looks[i] == key)
            return static_cast<std::uint8_t>(i);
    if (m_looks.size() == MaxLooks)
        return 0;
    // Reached for the first cell, before its header is written, so the end of the stream is the
    // place in front of all cells. Records written later land behind this point and do not shift
    // it.
    if (m_lookAt < 0) {
        // The number formats go before the first XF, which names them by their place.
        m_lookAt = m_stream.size();
        // Each record is four header bytes, a count byte and the characters. "General" has 7, so
        // the record length is 8 and 12 bytes are inserted. The high length byte stays 0 for such
        // short texts.
        for (const char *format : kNumberFormats) {
            const auto length = static_cast<std::uint16_t>(std::strlen(format));
            QByteArray record(4, '\0');
            record[0] = static_cast<char>(kFormat & 0xFF);
            record[1] = static_cast<char>(kFormat >> 8);
            record[2] = static_cast<char>(length + 1);
            record.append(static_cast<char>(length));
            record.append(format, length);
            m_stream.insert(m_lookAt, record);
            m_lookAt += record.size();
        }
    }
    // The XF after its header: the font's index, a byte unused, the number format with the
    // locked and hidden bits, then the alignment, borders and shading as the cell has them.
    QByteArray xf(8, '\0');
    xf[0] = static_cast<char>(kXf & 0xFF);
    xf[1] = static_cast<char>(kXf >> 8);
    xf[2] = 4;
    // The cell byte holds the font index in its top two bits, while the XF wants the plain index:
    // 0x80 becomes 2.
    xf[4] = static_cast<char>(font >> 6);
    xf[6] = static_cast<char>(flags);
    xf[7] = static_cast<char>(look);
    // Inserting moves the cells already written by eight bytes, which is harmless because no
    // record holds a stream position. Advancing m_lookAt keeps the XFs in index order.
    m_stream.insert(m_lookAt, xf);
    m_lookAt += xf.size();
    m_looks.push_back(key);
    return static_cast<std::uint8_t>(m_looks.size() - 1);
}

// Writes the record header and the seven bytes common to cells: row, column and three attribute
// bytes. The length passed in must count these seven plus the caller's own content.
void TBiffListWriter::cellStart(std::uint16_t id, std::uint16_t length, BlwNumberFormat format)
{
    const std::uint8_t flags =
        static_cast<std::uint8_t>((Locked ? 0x40 : 0) | (Hidden ? 0x80 : 0) | static_cast<std::uint8_t>(format));
    const std::uint8_t font = static_cast<std::uint8_t>(m_activeFont << 6);
    // The border flags have other bit values than the file, so each is translated. Right-aligned
    // with a top border gives 3 | 0x20 = 0x23.
    std::uint8_t look = alignmentCode(Alignment);
    if (Borders & ebLeft)
        look |= 0x08;
    if (Borders & ebRight)
        look |= 0x10;
    if (Borders & ebTop)
        look |= 0x20;
    if (Borders & ebBottom)
        look |= 0x40;
    if (Shading)
        look |= 0x80;
    // Written before the cell's header: a file begun again by it must hold the XF too.
    if (m_state == State::Ended)
        BeginFile();
    const std::uint8_t index = lookIndex(flags, font, look);
    header(id, length);
    // The cursor counts from 1, the file from 0.
    word(static_cast<std::uint16_t>(m_row - 1));
    word(static_cast<std::uint16_t>(m_column - 1));
    byte(static_cast<std::uint8_t>((flags & 0xC0) | index));
    byte(static_cast<std::uint8_t>(font | static_cast<std::uint8_t>(format)));
    byte(look);
}

// Steps to the next cell and wraps at the edge of the sheet: with maRight, row 3 column 256 leads
// to row 4 column 1. In the corner where no wrap is left the cursor stays, so the next write names
// the same cell again.
void TBiffListWriter::moveCursor()
{
    switch (MoveAfterEnter) {
    case TBlwMoveAfterEnter::maNone: break;
    case TBlwMoveAfterEnter::maUp:
        if (m_row > 1)
            --m_row;
        else if (m_column > 1) {
            m_row = MaxRow;
            --m_column;
        }
        break;
    case TBlwMoveAfterEnter::maDown:
        if (m_row < MaxRow)
            ++m_row;
        else if (m_column < MaxCol) {
            m_row = 1;
            ++m_column;
        }
        break;
    case TBlwMoveAfterEnter::maLeft:
        if (m_column > 1)
            --m_column;
        else if (m_row > 1) {
            m_column = MaxCol;
            --m_row;
        }
        break;
    case TBlwMoveAfterEnter::maRight:
        if (m_column < MaxCol)
            ++m_column;
        else if (m_row < MaxRow) {
            m_column = 1;
            ++m_row;
        }
        break;
    }
}

void TBiffListWriter::WriteNumber(double value)
{
    // 15 is the seven common cell bytes plus the eight of the double.
    cellStart(kNumber, 15, NumberFormat);
    real(value);
    moveCursor();
}

// A row or column outside the sheet is ignored by its setter, and the number then goes to the
// cursor's current row or column.
void TBiffListWriter::WriteNumberAt(int row, int column, double value)
{
    setRow(row);
    setColumn(column);
    WriteNumber(value);
}

void TBiffListWriter::WriteLabel(const QString &text)
{
    // Encoded first because the record length counts encoded bytes: 7 for the cell, 1 for the
    // count, then the text, so "Total" gives 13.
    const QByteArray bytes = EncodeText(text);
    cellStart(kLabel, static_cast<std::uint16_t>(8 + bytes.size()), BlwNumberFormat::General);
    byte(static_cast<std::uint8_t>(bytes.size()));
    m_stream.append(bytes);
    moveCursor();
}

void TBiffListWriter::WriteLabelAt(int row, int column, const QString &text)
{
    setRow(row);
    setColumn(column);
    WriteLabel(text);
}

void TBiffListWriter::AddFont(const BlwFont *font)
{
    if (!font || m_fonts >= MaxFonts)
        return;
    const QByteArray name = EncodeText(font->name);
    header(kFont, static_cast<std::uint16_t>(5 + name.size()));
    // Counted after header(), which may begin a new file and reset the counter; counting earlier
    // would lose this font.
    ++m_fonts;
    // The height is stored in twentieths of a point: size 10 is written as 200.
    word(static_cast<std::uint16_t>(font->size * 20));
    word(static_cast<std::uint16_t>((font->bold ? 1 : 0) | (font->italic ? 2 : 0) |
                                    (font->underline ? 4 : 0) | (font->strikeOut ? 8 : 0)));
    byte(static_cast<std::uint8_t>(name.size()));
    m_stream.append(name);
}

// The shared form of page header and footer: a length byte, then the encoded text.
void TBiffListWriter::counted(std::uint16_t id, const QString &text)
{
    const QByteArray bytes = EncodeText(text);
    header(id, static_cast<std::uint16_t>(1 + bytes.size()));
    byte(static_cast<std::uint8_t>(bytes.size()));
    m_stream.append(bytes);
}

void TBiffListWriter::SetHeader(const QString &text)
{
    counted(kHeader, text);
}
void TBiffListWriter::SetFooter(const QString &text)
{
    counted(kFooter, text);
}

// Columns become zero-based bytes, so 256 is stored as 255. The width is in 1/256 of a character:
// 12 becomes 3072.
void TBiffListWriter::SetColWidths(int first, int last, int width)
{
    header(kColWidth, 4);
    byte(static_cast<std::uint8_t>(first - 1));
    byte(static_cast<std::uint8_t>(last - 1));
    word(static_cast<std::uint16_t>(width * 256));
}

void TBiffListWriter::SetColWidth(int column, int width)
{
    SetColWidths(column, column, width);
}

void TBiffListWriter::SetMargin(int side, double inches)
{
    if (side < 0 || side > 3)
        return;
    header(static_cast<std::uint16_t>(kLeftMargin + side), 8);
    real(inches);
}

void TBiffListWriter::setRow(int row)
{
    if (row >= 1 && row <= MaxRow)
        m_row = row;
}

void TBiffListWriter::setColumn(int column)
{
    if (column >= 1 && column <= MaxCol)
        m_column = column;
}

void TBiffListWriter::setActiveFont(int font)
{
    if (font >= 0 && font <= m_fonts)
        m_activeFont = font;
}

// A change of version discards what was written, since the opening records depend on it, so choose
// it before adding fonts or cells. Setting the same version keeps the stream.
void TBiffListWriter::setBIFF(TBlwBIFFVersion version)
{
    if (version == m_biff)
        return;
    m_biff = version;
    BeginFile();
}

// Gives the name an XLS extension: "list.xls" stays as typed, "list" becomes "list.XLS" and
// "list.txt" becomes "list.XLS". The cut keeps the dot, which is why the last case appends the
// letters alone.
void TBiffListWriter::setFileName(const QString &name)
{
    if (name == m_fileName)
        return;
    const QFileInfo info(name);
    if (info.suffix().compare(QLatin1String("XLS"), Qt::CaseInsensitive) == 0)
        m_fileName = name;
    else if (info.suffix().isEmpty())
        m_fileName = name + QStringLiteral(".XLS");
    else
        m_fileName = name.left(name.size() - info.suffix().size()) + QStringLiteral("XLS");
}

} // namespace documents
