// A one-sheet list written record by record in the old plain BIFF form: no compound file,
// no string table, three attribute bytes per cell. The detailed situation is written with it.
// Each look the cells take (font, alignment, borders, shading, locked, hidden, number format)
// also gets an XF record before the first cell, which the cell names: LibreOffice takes a cell's
// look only from its XF, and without them prints the list in its own font, unaligned and
// unruled. The XFs are preceded by the two number formats they can name.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace documents {

enum class TBlwBIFFVersion { bvBIFF2, bvBIFF3, bvBIFF4, bvBIFF5 };
enum class TBlwMoveAfterEnter { maNone, maUp, maDown, maLeft, maRight };
enum class TBlwAlignment { eaGeneral, eaLeft, eaRight, eaCenter, eaFill, eaMultiPlan };

// TBlwBorderSet: the borders of the next cells, any of these or'ed together.
enum TBlwBorders : std::uint8_t { ebTop = 1, ebBottom = 2, ebLeft = 4, ebRight = 8 };
using TBlwBorderSet = std::uint8_t;

// How a number cell prints; the value is the format's index in the file.
enum class BlwNumberFormat : std::uint8_t {
    General = 0,
    TwoDecimals = 1 // "0.00", as amounts print
};

struct BlwFont
{
    QString name;
    int size = 10; // points
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
};

class TBiffListWriter
{
public:
    // The sheet's bounds: they fill DIMENSIONS and stop the cursor.
    static constexpr int MaxRow = 65535;
    static constexpr int MaxCol = 256;
    // A label, header, footer or face name holds at most this many characters (one length byte).
    static constexpr int MaxText = 255;
    // The fonts a cell's two font bits can name.
    static constexpr int MaxFonts = 4;
    // The XF records a cell can name in its six XF bits (63 there names an IXFE record instead); a
    // look past them names the first.
    static constexpr int MaxLooks = 63;

    TBiffListWriter();

    // A new file: fonts forgotten, stream emptied, BOF, CODEPAGE and DIMENSIONS written.
    void BeginFile();
    void EndFile();
    // Writes the whole stream to FileName in one piece; throws std::runtime_error on failure.
    void SaveToFile() const;

    void WriteNumber(double value);
    void WriteNumberAt(int row, int column, double value);
    void WriteLabel(const QString &text);
    void WriteLabelAt(int row, int column, const QString &text);

    // Ignored without a font (nullptr) or once four fonts were added.
    void AddFont(const BlwFont *font);
    void SetHeader(const QString &text);
    void SetFooter(const QString &text);
    // 1-based columns, width in characters.
    void SetColWidths(int first, int last, int width);
    void SetColWidth(int column, int width);
    // side: 0 left, 1 right, 2 top, 3 bottom.
    void SetMargin(int side, double inches);

    int Row() const { return m_row; }
    void setRow(int row);
    int Column() const { return m_column; }
    void setColumn(int column);
    int ActiveFont() const { return m_activeFont; }
    void setActiveFont(int font);
    TBlwBIFFVersion BIFF() const { return m_biff; }
    void setBIFF(TBlwBIFFVersion version);
    const QString &FileName() const { return m_fileName; }
    void setFileName(const QString &name);
    QString Version() const { return QStringLiteral("1.0"); }
    int fontCount() const { return m_fonts; }

    TBlwAlignment Alignment = TBlwAlignment::eaGeneral;
    TBlwBorderSet Borders = 0;
    TBlwMoveAfterEnter MoveAfterEnter = TBlwMoveAfterEnter::maRight;
    bool Shading = false;
    bool Hidden = false;
    bool Locked = true;
    // The number format of the next number cells; labels print as they are.
    BlwNumberFormat NumberFormat = BlwNumberFormat::General;

    // What was written so far.
    const QByteArray &bytes() const { return m_stream; }

    // Text as the file holds it: code page 1250, the comma-below letters as their cedilla
    // twins, anything else the code page lacks as "?", cut to MaxText characters.
    static QByteArray EncodeText(const QString &text);

private:
    enum class State { New, Begun, Ended };

    void header(std::uint16_t id, std::uint16_t length);
    void word(std::uint16_t value);
    void byte(std::uint8_t value);
    void real(double value);
    void cellStart(std::uint16_t id, std::uint16_t length, BlwNumberFormat format);
    // The XF index of a cell's attribute bytes, its XF record written when the look is new.
    std::uint8_t lookIndex(std::uint8_t flags, std::uint8_t font, std::uint8_t look);
    void moveCursor();
    void counted(std::uint16_t id, const QString &text);

    QByteArray m_stream;
    State m_state = State::New;
    int m_fonts = 0;
    // The looks written as XF records, in index order (the cell's three attribute bytes
    // without the index), and where the next XF record goes: after the last one, before the
    // first cell; -1 before any cell.
    std::vector<std::uint32_t> m_looks;
    qsizetype m_lookAt = -1;
    int m_row = 1;
    int m_column = 1;
    int m_activeFont = 0;
    TBlwBIFFVersion m_biff = TBlwBIFFVersion::bvBIFF5;
    QString m_fileName;
};

} // namespace documents
