/*
 * Fills an Excel template whose cells hold marker texts, then saves the workbook under a free
 * name. A template is opened first, single markers are exchanged for values, the row holding
 * "#DBF" is repeated for each record or invoice line, and the save closes the workbook again.
 * Records are first packed into BandValues, so their number is known before any row is inserted.
 * That number decides whether the band stays on one sheet, spreads over copies of it or is
 * refused. Filled sheets may be moved to scratch files on the way; these live until the workbook
 * is closed.
 */
#include "documents/xls/TExportXLSModel.h"

#include "frame/core/Folders.h"
#include "platform/sql/Statement.h"
#include "platform/system/FolderTree.h"
#include "platform/system/Machine.h"
#include "platform/system/Shell.h"
#include "spreadsheet/core/EExcelException.h"
#include "spreadsheet/file/TExcelFile.h"
#include "spreadsheet/file/TSheetAdapter.h"
#include "spreadsheet/file/TZuzImport.h"
#include "spreadsheet/sheet/PageBreaks.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <bit>
#include <cmath>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>

namespace documents {

namespace {

using spreadsheet::Variant;

Variant Text(const QString &value)
{
    return value.toStdU16String();
}

const QString BandMarker = QStringLiteral("#DBF");

// Compilation stops if the two limits drift apart, so code counting with one can rely on the
// other.
static_assert(SheetPageBreakLimit == spreadsheet::TPageBreakList::MaxBreaks);

// The characters of a sheet's name.
constexpr int MaxSheetNameLength = 31;

} // namespace

MemoryRows::MemoryRows(QStringList names, std::vector<std::vector<platform::Value>> rows)
    : m_names(std::move(names)), m_rows(std::move(rows))
{
}

// m_next counts the rows handed over, so the current row is m_next - 1. With two rows, the second
// call frees row 0 and the third frees row 1 and returns false. Values must therefore be taken
// before the next call.
bool MemoryRows::next()
{
    // The rows are read once, in order: a row passed is let go of at once, so a long band is
    // not held twice over while the fill copies it.
    if (m_next > 0 && m_next <= m_rows.size())
        std::vector<platform::Value>().swap(m_rows[m_next - 1]);
    if (m_next >= m_rows.size())
        return false;
    ++m_next;
    return true;
}

platform::Value MemoryRows::value(int column) const
{
    // Before the first next() the index wraps round and at() throws. A row shorter than the list
    // of names gives a default Value for the columns it lacks.
    const auto &row = m_rows.at(m_next - 1);
    return std::size_t(column) < row.size() ? row[std::size_t(column)] : platform::Value{};
}

int StatementRows::columnCount() const
{
    return m_statement.columnCount();
}

QString StatementRows::columnName(int column) const
{
    return QString::fromStdString(m_statement.columnName(column));
}

// Steps the statement itself: rows come straight from the query, and value() reads the one it
// stands on.
bool StatementRows::next()
{
    return m_statement.step();
}

platform::Value StatementRows::value(int column) const
{
    return m_statement.value(column);
}

// Gives "PAUSAL" for 0, "INDIVIDUAL" for 1 and "COMUN" for 2; any other number gives an empty
// text, which leaves the cell blank.
QString MeterKindText(std::int64_t tip)
{
    static const QStringList kinds{QStringLiteral("PAUSAL"), QStringLiteral("APOMETRU INDIVIDUAL"),
                                   QStringLiteral("APOMETRU COMUN")};
    if (tip < 0 || tip >= kinds.size())
        return {};
    QString text = kinds.at(int(tip));
    // The prefix, with its space, is nine characters long.
    if (text.startsWith(QStringLiteral("APOMETRU ")))
        text.remove(0, 9);
    return text;
}

// Counting from 30 December 1899 agrees with Excel's day numbers from 1 March 1900 on, which is
// day 61 in both; 1 January 2000 becomes 36526.
double DateNumber(QDate date)
{
    return double(QDate(1899, 12, 30).daysTo(date));
}

// The one form in which cells are compared with markers: " #dbf " in a template matches "#DBF".
// Markers compared with the result must already be trimmed and in upper case. A value that is
// neither text, number nor flag gives an empty string, which ReadBandValues skips.
QString MarkerText(const Variant &value)
{
    if (const auto *text = std::get_if<std::u16string>(&value))
        return QString::fromStdU16String(*text).trimmed().toUpper();
    if (const auto *number = std::get_if<double>(&value))
        return QString::number(*number, 'g', 15);
    if (const auto *flag = std::get_if<bool>(&value))
        return *flag ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    return {};
}

namespace {

// A band cell's word: its kind in the top two bits, the rest a signed or unsigned 30-bit value.
enum class WordKind : std::uint32_t {
    Whole = 0, // a whole number
    Bani = 1,  // a number of hundredths
    Text = 2,  // which text
    Other = 3, // which of the numbers kept apart
};
constexpr int WordShift = 30;
constexpr std::uint32_t WordPayload = (std::uint32_t(1) << WordShift) - 1;
// Half the payload's range, 2^29 = 536870912, because the other half stands for negative values.
// Whole numbers fit up to 536870911 either way, hundredths up to 5368709.11.
constexpr std::int64_t WordLimit = std::int64_t(1) << (WordShift - 1); // signed payloads stay below it

std::uint32_t Word(WordKind kind, std::uint32_t payload)
{
    // The mask cuts off the high bits of a negative payload, which would otherwise overwrite the
    // kind: -1 is kept as 1073741823.
    return std::uint32_t(kind) << WordShift | (payload & WordPayload);
}

std::int64_t SignedPayload(std::uint32_t word)
{
    const std::int64_t payload = word & WordPayload;
    // Undoes the mask: 1073741823 is not below WordLimit, so 1073741824 is taken off and -1 comes
    // back.
    return payload >= WordLimit ? payload - 2 * WordLimit : payload;
}

// The word that gives the number back bit for bit, if one does (not -0, infinities or NaN).
std::optional<std::uint32_t> NumberWord(double number)
{
    // Bits are compared rather than values, since -0 equals 0 and would lose its sign unnoticed.
    const auto same = [number](double again) {
        return std::bit_cast<std::uint64_t>(again) == std::bit_cast<std::uint64_t>(number);
    };
    // 12.34 fails as a whole number, then scales to 1234, and 1234 / 100 has the same bits, so it
    // is kept as hundredths. 0.125 rounds to 13 hundredths, comes back as 0.13 and gets no word.
    for (const WordKind kind : {WordKind::Whole, WordKind::Bani}) {
        const double scaled = kind == WordKind::Whole ? number : number * 100;
        // Written as a negation so that NaN is passed over too. It must stand before llround,
        // whose result is undefined for numbers out of range.
        if (!(std::fabs(scaled) < double(WordLimit)))
            continue;
        const std::int64_t payload = std::llround(scaled);
        if (same(kind == WordKind::Whole ? double(payload) : double(payload) / 100))
            return Word(kind, std::uint32_t(payload));
    }
    return std::nullopt;
}

} // namespace

// A number is rebuilt into m_number and returned by reference, so the next call that yields a
// number overwrites it: use or copy the result before asking again. A text's reference points at
// the stored text itself.
const Variant &BandValues::value(std::size_t record, std::size_t t) const
{
    // Words lie record after record: with three columns, record 2 and t 1 give word 7. This holds
    // only if every record was given exactly one word per column.
    const std::size_t at = record * columns.size() + t;
    // Each block holds 2^BlockShift words, so the high bits pick the block and the low bits the
    // place in it.
    const std::uint32_t word = m_words[at >> BlockShift][at & ((std::size_t(1) << BlockShift) - 1)];
    switch (WordKind(word >> WordShift)) {
    case WordKind::Text: return m_texts[word & WordPayload];
    case WordKind::Other: m_number = m_otherNumbers[word & WordPayload]; break;
    case WordKind::Whole: m_number = double(SignedPayload(word)); break;
    case WordKind::Bani: m_number = double(SignedPayload(word)) / 100; break;
    }
    return m_number;
}

void BandValues::addWord(std::uint32_t word)
{
    constexpr std::size_t blockWords = std::size_t(1) << BlockShift;
    // True at the first word and whenever the last block is full. Growing adds a block and leaves
    // the written words where they are. A new block is not initialised, so only words below
    // m_wordCount mean anything.
    if (m_wordCount % blockWords == 0)
        m_words.push_back(std::make_unique_for_overwrite<std::uint32_t[]>(blockWords));
    m_words.back()[m_wordCount % blockWords] = word;
    ++m_wordCount;
}

void BandValues::addNumber(double number)
{
    if (const auto word = NumberWord(number)) {
        addWord(*word);
        return;
    }
    // The position must fit in 30 bits; a larger one would be masked and point at another number.
    if (m_otherNumbers.size() > WordPayload)
        throw std::length_error("band too long");
    addWord(Word(WordKind::Other, std::uint32_t(m_otherNumbers.size())));
    m_otherNumbers.push_back(number);
}

// Each distinct text is stored once and its words share the index, so a name repeated over
// thousands of records costs one word each time.
void BandValues::addText(std::u16string text)
{
    auto found = m_textIndex.find(text);
    if (found == m_textIndex.end()) {
        if (m_texts.size() > WordPayload)
            throw std::length_error("band too long");
        const auto index = std::uint32_t(m_texts.size());
        const auto &held = std::get<std::u16string>(m_texts.emplace_back(std::move(text)));
        // The key is a view of the stored string, not a copy, so the entries of m_texts must keep
        // their addresses while the index is in use.
        found = m_textIndex.emplace(std::u16string_view(held), index).first;
    }
    addWord(Word(WordKind::Text, found->second));
}

// Pairs the columns of the band row with fields by name, then reads the rows to their end. The
// band row must still hold its markers when this is called. Every branch below adds exactly one
// word per target, blank or not, because BandValues finds its cells by counting words.
BandValues ReadBandValues(spreadsheet::TZuzImport &cells, int bandRow, int lastCol, BandRows &rows,
                          bool meterKindWords)
{
    enum class Kind { Number, Field };
    struct Target
    {
        int col;
        Kind kind;
        int field;
    };
    std::vector<Target> targets;
    const int columns = rows.columnCount();
    std::vector<QString> names;
    // The same form as MarkerText gives, so a field called "suma" matches a cell holding "#Suma".
    for (int field = 0; field < columns; ++field)
        names.push_back(QStringLiteral("#") + rows.columnName(field).trimmed().toUpper());
    for (int col = 1; col <= lastCol; ++col) {
        const QString text = MarkerText(cells.GetCellValue(bandRow, col));
        if (text.isEmpty())
            continue;
        // This column gets the record's running number and needs no field behind it.
        if (text == QStringLiteral("%NRCRT")) {
            targets.push_back({col, Kind::Number, -1});
            continue;
        }
        // The first field of a name wins when the query returns it twice. A cell matching no field
        // gets no target and keeps the template's content in every copy.
        for (int field = 0; field < columns; ++field)
            if (names[std::size_t(field)] == text) {
                targets.push_back({col, Kind::Field, field});
                break;
            }
    }
    std::vector<bool> isDate(std::size_t(columns), false);
    std::vector<bool> isTip(std::size_t(columns), false);
    for (int field = 0; field < columns; ++field) {
        const QString name = rows.columnName(field).trimmed();
        isDate[std::size_t(field)] = rows.dateColumns.contains(name, Qt::CaseInsensitive);
        isTip[std::size_t(field)] =
            meterKindWords && name.compare(QStringLiteral("TIP"), Qt::CaseInsensitive) == 0;
    }

    // The records are read first, so the band is copied once for all of them.
    BandValues band;
    // The targets' order fixes the order of the words: value(record, t) belongs in columns[t].
    for (const Target &target : targets)
        band.columns.push_back(target.col);
    while (rows.next()) {
        band.startRecord();
        for (const Target &target : targets) {
            if (target.kind == Kind::Number) {
                band.addNumber(double(band.size()));
                continue;
            }
            const std::size_t field = std::size_t(target.field);
            const platform::Value value = rows.value(target.field);
            if (isTip[field]) {
                // Stays -1 for a null or a text, which MeterKindText turns into a blank cell. A
                // fractional number loses its fraction.
                std::int64_t tip = -1;
                if (const auto *i = std::get_if<std::int64_t>(&value))
                    tip = *i;
                else if (const auto *d = std::get_if<double>(&value))
                    tip = std::int64_t(*d);
                band.addText(MeterKindText(tip).toStdU16String());
            } else if (const auto *text = std::get_if<std::string>(&value)) {
                if (isDate[field]) {
                    // A date goes in as a day number, so the cell's own format decides how it
                    // looks. Text that is no ISO date leaves the cell blank instead of showing
                    // through.
                    const QDate date = QDate::fromString(QString::fromStdString(*text), Qt::ISODate);
                    if (date.isValid())
                        band.addNumber(DateNumber(date));
                    else
                        band.addText({});
                } else {
                    band.addText(QString::fromStdString(*text).toStdU16String());
                }
            } else {
                // A value that is neither text nor number, such as a null, stays 0 and is treated
                // like a real zero.
                double number = 0;
                if (const auto *i = std::get_if<std::int64_t>(&value))
                    number = double(*i);
                else if (const auto *d = std::get_if<double>(&value))
                    number = *d;
                // Zeros are written as blank cells, not as "0".
                if (number == 0)
                    band.addText({});
                else
                    band.addNumber(number);
            }
        }
    }
    return band;
}

TExportXLSModel::TExportXLSModel()
    : m_adapter(std::make_unique<spreadsheet::TBiffAdapter>()),
      m_cells(std::make_unique<spreadsheet::TZuzImport>())
{
    m_adapter->AllowOverwritingFiles = false;
    // m_cells only borrows the adapter; m_adapter owns it, so it must stay alive as long as
    // m_cells uses it.
    m_cells->Adapter = m_adapter.get();
    // A process without an application object has no program folder, and so no Temp to spill in.
    if (const QString program = platform::programFolder(); !program.isEmpty())
        m_tempFolder = frame::Folders::ForProgram(program).TempFolder;
}

TExportXLSModel::~TExportXLSModel()
{
    // The workbook is closed before its scratch folder goes, since its spilled sheets lie in files
    // there.
    m_cells->CloseFile();
    dropScratchFolder();
}

// Moves the sheet now active out of memory into a scratch file. An empty m_tempFolder means that
// spilling is off. The folder is made at the first spill, so a report on one sheet never creates
// it.
void TExportXLSModel::spillActiveSheet()
{
    if (m_tempFolder.isEmpty())
        return;
    if (m_scratchFolder.isEmpty()) {
        frame::Folders folders;
        folders.TempFolder = m_tempFolder;
        m_scratchFolder = folders.MakeTempFolder(QStringLiteral("Foi"));
        // Without a folder of its own the workbook keeps its sheets in memory, as it always could.
        if (m_scratchFolder.isEmpty())
            return;
    }
    // The number grows with each sheet, so no two sheets of a workbook share a file.
    const QString path = m_scratchFolder + QStringLiteral("/Foaie") + QString::number(++m_spilled) +
                         QStringLiteral(".tmp");
    try {
        m_cells->Workbook()->SpillActiveSheet(QFile::encodeName(path).toStdString());
    } catch (const spreadsheet::EExcelWriteRefused &) {
        // A scratch file the disk refuses (a full disk, say) costs only memory: this sheet and the
        // ones after it stay in memory, as every workbook could always be made. The save says
        // what the disk refuses of the report itself.
        m_tempFolder.clear();
    }
}

void TExportXLSModel::dropScratchFolder()
{
    if (m_scratchFolder.isEmpty())
        return;
    platform::DeleteFolderTree(m_scratchFolder);
    m_scratchFolder.clear();
    // The next workbook gets a new folder, so its files may count from 1 again.
    m_spilled = 0;
}

// False means there is no such file. A file the engine cannot read throws instead, and
// TemplateOpenMessage turns both into text.
bool TExportXLSModel::OpenTemplate(const QString &fileName)
{
    // Cleared first, so that after a failed opening SaveAndShow does nothing.
    m_loaded = false;
    m_maxCol = -1;
    if (!QFileInfo(fileName).isFile())
        return false;
    m_cells->OpenFile(QFile::encodeName(fileName).toStdString());
    m_cells->SetActiveSheet(1);
    m_loaded = true;
    return true;
}

void TExportXLSModel::Close()
{
    m_cells->CloseFile();
    dropScratchFolder();
    m_maxCol = -1;
}

int TExportXLSModel::maxCol()
{
    // Rows are only copied, never widened, so the template's last column holds.
    if (m_maxCol < 0)
        m_maxCol = m_cells->MaxCol();
    return m_maxCol;
}

// Exchanges all markers in one pass over the sheet. A marker has to be the cell's whole text;
// inside a longer text it is left alone.
void TExportXLSModel::ReplaceFrom(const std::vector<Replacement> &replacements, int fromRow)
{
    // Holds pointers into replacements, which outlives the loop. If a marker is given twice, the
    // first value stands.
    std::map<QString, const Variant *> byMarker;
    for (const auto &[marker, value] : replacements)
        byMarker.emplace(marker.trimmed().toUpper(), &value);
    const int lastRow = m_cells->MaxRow();
    const int lastCol = maxCol();
    for (int row = std::max(fromRow, 1); row <= lastRow; ++row)
        for (int col = 1; col <= lastCol; ++col) {
            const Variant cell = m_cells->GetCellValue(row, col);
            // Only text cells can be markers: MarkerText also turns numbers into text, so a cell
            // holding 5 could otherwise match a marker "5".
            if (!std::holds_alternative<std::u16string>(cell))
                continue;
            const auto found = byMarker.find(MarkerText(cell));
            if (found != byMarker.end())
                m_cells->SetCellValue(row, col, *found->second);
        }
}

void TExportXLSModel::ReplaceTextFrom(const QString &marker, const QString &value, int fromRow)
{
    ReplaceFrom({{marker, Text(value)}}, fromRow);
}

void TExportXLSModel::ReplaceFloatFrom(const QString &marker, int fromRow, double value)
{
    ReplaceFrom({{marker, value}}, fromRow);
}

void TExportXLSModel::ReplaceCurr(const QString &marker, frame::Money value)
{
    // Money is kept as whole units; dividing by Scale gives the number the cell shows.
    ReplaceFrom({{marker, double(value.units()) / double(frame::Money::Scale)}}, 1);
}

// Searches row by row, left to right, and returns the first match. Rows and columns count from 1,
// so {0, 0} means not found. Only the cell's text is normalised: pass the marker trimmed and in
// upper case.
std::pair<int, int> TExportXLSModel::FindMarker(const QString &marker, int fromRow, bool clear)
{
    const int lastRow = m_cells->MaxRow();
    const int lastCol = maxCol();
    for (int row = std::max(fromRow, 1); row <= lastRow; ++row)
        for (int col = 1; col <= lastCol; ++col)
            if (MarkerText(m_cells->GetCellValue(row, col)) == marker) {
                if (clear)
                    m_cells->SetCellValue(row, col, Text(QString()));
                return {row, col};
            }
    return {0, 0};
}

int TExportXLSModel::FillFromDataSet(BandRows &rows)
{
    return FillFromDataSet([&rows](const std::function<BandValues(BandRows &)> &take) { return take(rows); });
}

// Returns the number of records written, 0 when there is no band or no record, and -1 when the
// records do not fit in a workbook.
int TExportXLSModel::FillFromDataSet(const BandRead &read)
{
    // Every "#DBF" cell is cleared; the last row holding one is the band.
    int band = 0;
    struct Cleared
    {
        int row, col;
        Variant value;
    };
    std::vector<Cleared> cleared;
    {
        const int lastRow = m_cells->MaxRow();
        const int lastCol = maxCol();
        for (int row = 1; row <= lastRow; ++row)
            for (int col = 1; col <= lastCol; ++col) {
                Variant value = m_cells->GetCellValue(row, col);
                if (MarkerText(value) == BandMarker) {
                    m_cells->SetCellValue(row, col, Text(QString()));
                    // The cell is kept as it was typed, so that it can be put back if the band
                    // turns out too long.
                    cleared.push_back({row, col, std::move(value)});
                    band = row;
                    break;
                }
            }
    }
    if (band == 0)
        return 0;

    // The caller decides where the rows come from and when they are open; the function handed to
    // it only needs them while it runs. All records are in memory before the sheet changes.
    const BandValues values =
        read([&](BandRows &rows) { return ReadBandValues(*m_cells, band, maxCol(), rows, true); });
    const int templateRows = m_cells->MaxRow();
    if (!BandFitsWorkbook(templateRows, std::int64_t(values.size()))) {
        // The template as it was: a caller may try again with fewer rows.
        for (const Cleared &cell : cleared)
            m_cells->SetCellValue(cell.row, cell.col, cell.value);
        return -1;
    }
    const int count = int(values.size());
    if (count == 0) {
        // Without records the band row goes, so its field markers do not show in the report.
        m_cells->DeleteRows(band, 1);
        return 0;
    }
    WriteBand(*m_cells, band, templateRows, values, {}, [this] { spillActiveSheet(); });
    return count;
}

// Puts parts - 1 copies of sheet 1 behind it and numbers them all. It has to run before the band
// is written, while sheet 1 is still the bare template.
void SpreadOverSheets(spreadsheet::TZuzImport &cells, int parts)
{
    if (parts <= 1)
        return;
    spreadsheet::TExcelFile &book = *cells.Workbook();
    cells.SetActiveSheet(1);
    const QString name = book.GetActiveSheetName();
    book.InsertSheets(1, 2, parts - 1);
    // The number must stay within the 31 characters of a sheet's name.
    for (int sheet = 1; sheet <= parts; ++sheet) {
        const QString number = QStringLiteral(" ") + QString::number(sheet);
        cells.SetActiveSheet(sheet);
        // For sheet 12 the ending " 12" takes three characters, so at most 28 of the name are
        // kept. Trimming avoids a double space when the cut falls after a space.
        book.SetActiveSheetName(name.left(MaxSheetNameLength - int(number.size())).trimmed() + number);
    }
    cells.SetActiveSheet(1);
}

// Needs a band that BandFitsWorkbook has accepted. With 100 records and room for 40 per sheet,
// three sheets take records 0-39, 40-79 and 80-99, each starting at the same band row. Without
// records nothing is written and the band row stays.
void WriteBand(spreadsheet::TZuzImport &cells, int band, int templateRows, const BandValues &values,
               const std::function<void()> &afterRecord, const std::function<void()> &sheetDone)
{
    const int count = int(values.size());
    const int perSheet = int(std::min<std::int64_t>(BandRowsPerSheet(templateRows), SheetRowCount));
    const int sheets = count == 0 ? 1 : int(BandSheets(templateRows, count));
    SpreadOverSheets(cells, sheets);
    for (int sheet = 0; sheet < sheets; ++sheet) {
        cells.SetActiveSheet(sheet + 1);
        const int from = sheet * perSheet;
        const int part = std::min(count - from, perSheet);
        // The band row itself takes the last record, as its copies take the others: the same
        // sheet as copying it once per record and deleting it, without the deletion, which moves
        // every row below it.
        if (part > 1)
            cells.InsertAndCopyRows(band, band, band, part - 1);
        // The copies already carry the band row's formats; this sets only the columns that have a
        // target.
        for (int i = 0; i < part; ++i) {
            for (std::size_t t = 0; t < values.columns.size(); ++t)
                cells.SetCellValue(band + i, values.columns[t], values.value(std::size_t(from + i), t));
            if (afterRecord)
                afterRecord();
        }
        // Called while the finished sheet is still active, because spilling works on the active
        // sheet. The last sheet is not reported.
        if (sheetDone && sheet + 1 < sheets)
            sheetDone();
    }
    cells.SetActiveSheet(1);
}

// False when there are no lines or no "#DBF" from fromRow on; the template is then unchanged. The
// marker is only located here, and WriteLinesAt clears it.
bool TExportXLSModel::WriteLines(int fromRow, bool insertRows)
{
    if (m_lines.count() == 0)
        return false;
    const auto [row, col] = FindMarker(BandMarker, fromRow, false);
    if (row == 0)
        return false;
    WriteLinesAt(row, col, insertRows);
    return true;
}

// The marker's column is the anchor, and the fields stand at fixed distances to its left, so it
// must be column 10 or later. In column J, the number goes to A, the name to B, the unit to E, and
// quantity, price, value and VAT to F to I.
void TExportXLSModel::WriteLinesAt(int row, int col, bool insertRows)
{
    // Cleared before the row is copied, or every copy would carry the marker.
    m_cells->SetCellValue(row, col, Text(QString()));
    const int count = m_lines.count();
    // Five lines need four copies. Without insertRows the lines overwrite the rows below the
    // marker, so the template must have room for them.
    if (count > 1 && insertRows)
        m_cells->InsertAndCopyRows(row, row, row, count - 1);
    const auto amount = [](frame::Money value) {
        return Variant(double(value.units()) / double(frame::Money::Scale));
    };
    for (int i = 1; i <= count; ++i) {
        const InvoiceLine &line = m_lines.line(i);
        const int r = row + i - 1;
        m_cells->SetCellValue(r, col - 9, double(i));
        m_cells->SetCellValue(r, col - 8, Text(line.Name));
        m_cells->SetCellValue(r, col - 5, Text(line.UnitCode));
        m_cells->SetCellValue(r, col - 4, amount(line.Quantity));
        m_cells->SetCellValue(r, col - 3, amount(line.NetUnitPrice));
        m_cells->SetCellValue(r, col - 2, amount(line.Value));
        m_cells->SetCellValue(r, col - 1, amount(line.VAT));
    }
}

namespace {

const QString OutputStem = QStringLiteral("/Rap");
const QString OutputExtension = QStringLiteral(".xls");

} // namespace

QString TExportXLSModel::FreeOutputName(const QString &folder)
{
    // Only the name outlives this statement; the claim is dropped, whereas SaveAndShow holds it
    // while the file is written.
    return frame::ClaimFreeName(folder + OutputStem, 0, OutputNameLast, OutputExtension).name;
}

// Returns the path of the report or a message, and neither when no template was loaded. Once a
// template is loaded, each way out closes the workbook, so a further report needs OpenTemplate
// again.
TExportXLSModel::Saved TExportXLSModel::SaveAndShow(const QString &outputFolder, bool show)
{
    if (!m_loaded)
        return {};
    frame::ClaimedName output = frame::ClaimNextName(outputFolder + OutputStem, 0, OutputNameLast, OutputExtension);
    m_lastOutput = output.name;
    if (m_lastOutput.isEmpty()) {
        Close();
        return {{},
                QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(outputFolder) +
                    QStringLiteral("!")};
    }
    try {
        m_cells->Save(QFile::encodeName(m_lastOutput).toStdString());
    } catch (const spreadsheet::EExcelException &error) {
        Close();
        // Emptied so that it does not name a report that was not written.
        m_lastOutput.clear();
        // A write the disk refused is told with its file and cause; anything else as the engine says it.
        const auto *refused = dynamic_cast<const spreadsheet::EExcelWriteRefused *>(&error);
        return {{}, QStringLiteral("\r") + QString::fromStdString(refused ? refused->cause() : error.what())};
    }
    // Closed before the report is shown; the scratch files can go now that the save has read the
    // sheets back.
    Close();
    // Until this process saves its next report, other workstations pass over this one.
    frame::KeepName(outputFolder + OutputStem, OutputExtension, std::move(output), frame::KeepBy::WrittenFile);
    if (show)
        platform::openWithDefaultApp(m_lastOutput);
    return {m_lastOutput, {}};
}

QString NarrowText(NarrowBy narrow)
{
    switch (narrow) {
    case NarrowBy::Period: return QStringLiteral("Alegeti o perioada mai scurta.");
    case NarrowBy::PeriodOrLocality: return QStringLiteral("Alegeti o perioada mai scurta sau o localitate.");
    case NarrowBy::Locality: return QStringLiteral("Alegeti o localitate.");
    case NarrowBy::Nothing: break;
    }
    // An empty advice makes TooManyRowsText leave out its second line.
    return {};
}

QString TooManyRowsText(NarrowBy narrow)
{
    const QString advice = NarrowText(narrow);
    return QStringLiteral("\rRaportul are prea multe randuri pentru un fisier Excel!") +
           (advice.isEmpty() ? QString() : u'\r' + advice);
}

std::int64_t BandRowsPerSheet(int templateRows)
{
    // The band's rows take the place of the band row, but are copied in before it goes (so that
    // totals reaching down to the band row grow with them): for a moment the sheet holds both.
    return std::max<std::int64_t>(SheetRowCount - std::int64_t(std::max(templateRows, 0)), 0);
}

std::int64_t BandSheets(int templateRows, std::int64_t bandRows)
{
    const std::int64_t perSheet = BandRowsPerSheet(templateRows);
    if (bandRows <= perSheet)
        return 1;
    // Rounds up: 2500 rows at 1000 per sheet give 3499 / 1000 = 3 sheets. With no room at all the
    // largest number is returned, which avoids dividing by zero and makes BandFitsWorkbook refuse.
    return perSheet == 0 ? std::numeric_limits<std::int64_t>::max() : (bandRows + perSheet - 1) / perSheet;
}

// The largest number of rows BandFitsWorkbook accepts for this template, as every sheet is then
// exactly full.
std::int64_t BandRowsThatFit(int templateRows)
{
    return BandRowsPerSheet(templateRows) * WorkbookSheetLimit;
}

bool BandFitsWorkbook(int templateRows, std::int64_t bandRows)
{
    return BandSheets(templateRows, bandRows) <= WorkbookSheetLimit;
}

QString MissingTemplateText(const QString &file)
{
    return QStringLiteral("\rNu gasesc modelul ") + file + QStringLiteral("!");
}

// An empty answer means the template is open. close runs only after an engine error, to drop a
// half-read workbook; exceptions of other kinds pass through to the caller.
QString TemplateOpenMessage(const QString &templatePath, const std::function<bool()> &open,
                            const std::function<void()> &close)
{
    const QString file = QFileInfo(templatePath).fileName();
    try {
        if (!open())
            return MissingTemplateText(file);
    } catch (const spreadsheet::EExcelException &error) {
        close();
        return QStringLiteral("\rModelul ") + file + QStringLiteral(" nu poate fi folosit:\r") +
               QString::fromStdString(error.what());
    }
    return {};
}

QString OpenTemplateMessage(TExportXLSModel &model, const QString &templatePath)
{
    return TemplateOpenMessage(
        templatePath, [&] { return model.OpenTemplate(templatePath); }, [&] { model.Close(); });
}

} // namespace documents
