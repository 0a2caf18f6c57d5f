// Fills a spreadsheet template: cells whose whole text is a marker ("#NUME")
// get one value, the row holding "#DBF" is repeated once per record ("%NRCRT"
// numbering them), and the invoice-line store writes its lines at a "#DBF".
// The result is saved as an Excel 97 workbook under a free report name.
#pragma once

#include "documents/lines/InvoiceLineStore.h"
#include "frame/core/Money.h"
#include "platform/sql/Value.h"
#include "spreadsheet/core/ValueTypes.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <deque>
#include <functional>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace platform {
class Statement;
}
namespace spreadsheet {
class TBiffAdapter;
class TZuzImport;
} // namespace spreadsheet

namespace documents {

// The named rows a band is filled from. Numbers are numbers, text is text;
// the columns named in dateColumns hold ISO dates and are written as date numbers.
class BandRows
{
public:
    virtual ~BandRows() = default;
    virtual int columnCount() const = 0;
    virtual QString columnName(int column) const = 0;
    // Moves to the next row (the first on the first call); false at the end.
    virtual bool next() = 0;
    virtual platform::Value value(int column) const = 0;

    QStringList dateColumns;
};

// Rows held in memory, each let go of once read past (they are read once, in order).
class MemoryRows : public BandRows
{
public:
    MemoryRows(QStringList names, std::vector<std::vector<platform::Value>> rows);
    int columnCount() const override { return int(m_names.size()); }
    QString columnName(int column) const override { return m_names.at(column); }
    bool next() override;
    platform::Value value(int column) const override;

private:
    QStringList m_names;
    std::vector<std::vector<platform::Value>> m_rows;
    std::size_t m_next = 0;
};

// A statement being read; the fill starts at its next row.
class StatementRows : public BandRows
{
public:
    explicit StatementRows(platform::Statement &statement) : m_statement(statement) {}
    int columnCount() const override;
    QString columnName(int column) const override;
    bool next() override;
    platform::Value value(int column) const override;

private:
    platform::Statement &m_statement;
};

// The meter kind as a band's "#TIP" prints it: "PAUSAL", "INDIVIDUAL", "COMUN".
QString MeterKindText(std::int64_t tip);

// A date as a spreadsheet's day number (1899-12-30 is day 0).
double DateNumber(QDate date);

// What a band row takes from its records: the columns of its "%NRCRT" and "#NAME"
// cells, and for each record the values of those cells in that order. A number 0 is
// an empty cell and a date column a day number; with meterKindWords a field TIP
// prints the meter kind's words.
//
// A long band is held until it is written, so each cell takes a 32-bit word and each text is held
// once however many cells show it. The word says which text, or holds the number itself when it
// is a whole number or a sum in bani that the word gives back bit for bit (the numbers of a report
// nearly all are); any other number is kept whole apart and the word says which.
class BandValues
{
public:
    std::vector<int> columns;

    std::size_t size() const { return m_count; }
    // The value of the record's t-th cell (in the order of `columns`); a number is good until the
    // next call.
    const spreadsheet::Variant &value(std::size_t record, std::size_t t) const;

    // A record's cells are added in the order of `columns`, after startRecord.
    void startRecord() { ++m_count; }
    void addNumber(double number);
    void addText(std::u16string text);

private:
    void addWord(std::uint32_t word);

    // The words in blocks of a fixed size: growing never copies what is held (a vector doubling
    // would hold the old words and the new block at once, some 128 MB more near five million
    // records) nor leaves a block half as large again unused.
    static constexpr std::size_t BlockShift = 18;
    std::size_t m_count = 0;
    std::size_t m_wordCount = 0;
    std::vector<std::unique_ptr<std::uint32_t[]>> m_words;
    std::vector<double> m_otherNumbers;
    std::deque<spreadsheet::Variant> m_texts; // stays where it is as it grows: m_textIndex looks into it
    std::unordered_map<std::u16string_view, std::uint32_t> m_textIndex;
    mutable spreadsheet::Variant m_number;
};
BandValues ReadBandValues(spreadsheet::TZuzImport &cells, int bandRow, int lastCol, BandRows &rows,
                          bool meterKindWords);

class TExportXLSModel
{
public:
    // The report names: Folder/Rap<n>.xls, n from 0 to OutputNameLast.
    static constexpr int OutputNameLast = 100;

    TExportXLSModel();
    ~TExportXLSModel();
    TExportXLSModel(const TExportXLSModel &) = delete;
    TExportXLSModel &operator=(const TExportXLSModel &) = delete;

    // Opens the template with sheet 1 active; false when the file does not exist.
    // A file the engine refuses throws spreadsheet::EExcelException.
    bool OpenTemplate(const QString &fileName);
    bool Loaded() const { return m_loaded; }
    // The facade on the open workbook, for the callers that move rows themselves.
    spreadsheet::TZuzImport &Cells() { return *m_cells; }

    void ReplaceText(const QString &marker, const QString &value) { ReplaceTextFrom(marker, value, 1); }
    void ReplaceTextFrom(const QString &marker, const QString &value, int fromRow);
    void ReplaceFloatFrom(const QString &marker, int fromRow, double value);
    void ReplaceCurr(const QString &marker, frame::Money value);
    // Every marker of the list in one pass over rows fromRow to the last.
    using Replacement = std::pair<QString, spreadsheet::Variant>;
    void ReplaceFrom(const std::vector<Replacement> &replacements, int fromRow);

    // Writes one row per record from the band row down, each a copy of the band row; with no
    // record the band row is deleted. Without a "#DBF" cell nothing is written. Records that
    // do not fit on sheet 1 go on in copies of it, sheets 2, 3... (SpreadOverSheets), the
    // numbering running on. Returns the records written, or -1, with nothing written, when
    // they would pass the workbook's limits.
    int FillFromDataSet(BandRows &rows);
    // The same with the records read by `read`, which hands them to the function it is given (the
    // band's reading) and returns what that returned; it may call it again, a read that starts
    // over. Nothing is written until it returns.
    using BandRead = std::function<BandValues(const std::function<BandValues(BandRows &)> &take)>;
    int FillFromDataSet(const BandRead &read);

    // The store of the invoice lines, written by WriteLines.
    InvoiceLineStore &Lines() { return m_lines; }
    void ClearLines() { m_lines.ClearLines(); }
    bool AddLine(const QString &name, const QString &unitCode, frame::Money quantity,
                 frame::Money unitPriceWithVAT, frame::Money vatRatePercent)
    {
        return m_lines.AddLine(name, unitCode, quantity, unitPriceWithVAT, vatRatePercent);
    }
    // Writes the stored lines at the first "#DBF" cell from fromRow on; false when none is there.
    // The line row is copied below itself for the lines after the first, unless the caller
    // made room for them already (insertRows false).
    bool WriteLines(int fromRow, bool insertRows = true);
    // The same at a "#DBF" cell the caller found, which is cleared.
    void WriteLinesAt(int row, int col, bool insertRows);
    // The first cell holding the marker from fromRow on, cleared when asked; {0, 0} when none.
    std::pair<int, int> FindMarker(const QString &marker, int fromRow, bool clear);

    // The first name Folder/Rap<n>.xls that is free or may be replaced; empty when none is.
    static QString FreeOutputName(const QString &folder);

    struct Saved
    {
        QString path;    // the workbook written; empty when nothing was
        QString message; // why not, for the caller's error message
    };
    // Saves under FreeOutputName(outputFolder) and closes the workbook; shows it when asked.
    // The name is claimed while the workbook is written and kept until this process saves its
    // next report (frame::ClaimNextName, frame::KeepName), so that workstations saving into the
    // same folder each take their own; the file is written under a name of its own beside it
    // and renamed when complete.
    Saved SaveAndShow(const QString &outputFolder, bool show);
    const QString &LastOutputName() const { return m_lastOutput; }
    // Closes the workbook unsaved.
    void Close();
    // The folder in which a long band's finished sheets wait for the save, each in a scratch
    // file (the program's Temp folder until set). Empty keeps them in memory.
    void SetTempFolder(const QString &folder) { m_tempFolder = folder; }

private:
    int maxCol();
    // The sheet just filled goes to this model's scratch folder, made at the first one.
    void spillActiveSheet();
    void dropScratchFolder();

    std::unique_ptr<spreadsheet::TBiffAdapter> m_adapter;
    std::unique_ptr<spreadsheet::TZuzImport> m_cells;
    bool m_loaded = false;
    int m_maxCol = -1;
    QString m_lastOutput;
    InvoiceLineStore m_lines;
    QString m_tempFolder;
    QString m_scratchFolder;
    int m_spilled = 0;
};

// The text of a cell as the markers are matched: trimmed, upper case.
QString MarkerText(const spreadsheet::Variant &value);

// Copies sheet 1 as it stands to sheets 2 to `parts` and names them in order, the sheet's
// name followed by 1, 2...; nothing for one part. Sheet 1 is active after it.
void SpreadOverSheets(spreadsheet::TZuzImport &cells, int parts);
// Writes the band's records from row `band` down, the band row a copy for each, on sheet 1 and,
// past the room a sheet of `templateRows` rows leaves, on its copies (SpreadOverSheets); the
// records must fit the workbook (BandFitsWorkbook). Calls afterRecord after each record.
// Calls sheetDone with each sheet but the last once its records are written, that sheet active.
void WriteBand(spreadsheet::TZuzImport &cells, int band, int templateRows, const BandValues &values,
               const std::function<void()> &afterRecord = {}, const std::function<void()> &sheetDone = {});

// "\rNu gasesc modelul <file>!"
QString MissingTemplateText(const QString &file);

// A sheet of an Excel 97 workbook holds 65,536 rows.
inline constexpr int SheetRowCount = 65536;
// The manual page breaks a sheet keeps: a break more is refused ("Too many manual Page breaks").
inline constexpr int SheetPageBreakLimit = 1025;
// The sheets a filled workbook may spread over. An Excel 97 workbook is one stream of a compound
// file, which readers take up to 2 GiB; a sheet full of a report's rows takes some 12 MiB (a
// sheet of 1,025 VAT invoices under 3 MiB), so 128 of them stay within it.
inline constexpr int WorkbookSheetLimit = 128;
// What the clerk can narrow to make a report fit: what its dialog asks for.
enum class NarrowBy {
    Period,           // "Alegeti o perioada mai scurta."
    PeriodOrLocality, // "Alegeti o perioada mai scurta sau o localitate."
    Locality,         // "Alegeti o localitate."
    Nothing,          // a report at a date, of every consumer: no advice
};
// "\rRaportul are prea multe randuri pentru un fisier Excel!" and, on a line of its own, what
// to narrow.
QString TooManyRowsText(NarrowBy narrow = NarrowBy::Period);
// The advice alone, "" for Nothing.
QString NarrowText(NarrowBy narrow);
// The band rows one sheet of a template with `templateRows` rows takes, the band row among them.
std::int64_t BandRowsPerSheet(int templateRows);
// The sheets a band of `bandRows` rows takes (1 at least).
std::int64_t BandSheets(int templateRows, std::int64_t bandRows);
// The most band rows the workbook of such a template holds, a sheet after another: a count of
// the rows may stop past it.
std::int64_t BandRowsThatFit(int templateRows);
// Whether a band of `bandRows` rows can be filled in the workbook of such a template, a sheet
// after another.
bool BandFitsWorkbook(int templateRows, std::int64_t bandRows);
// Opens a template with `open`, which answers false for a file that is not there;
// an empty result when it is open, else the message for the caller's title (an engine
// refusal calls `close` first).
QString TemplateOpenMessage(const QString &templatePath, const std::function<bool()> &open,
                            const std::function<void()> &close);

// Opens templatePath in model; an empty result when it is open, else the message
// for the caller's title: "\rNu gasesc modelul <file>!" or "\rModelul <file> nu poate
// fi folosit:\r<the engine's text>".
QString OpenTemplateMessage(TExportXLSModel &model, const QString &templatePath);

} // namespace documents
