// --cells prints every cell of every worksheet with its type, value and
// number format; --layout prints the merged ranges, page breaks, notes,
// hyperlinks and pictures of each sheet. Both read the records straight from
// the file through the record classes, with no workbook model.
#include "Commands.h"
#include "Printable.h"

#include "platform/text/Utf8.h"

#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TSST.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/MemoryStream.h"
#include "spreadsheet/drawing/SheetRecordClasses.h"
#include "spreadsheet/drawing/TDrawing.h"
#include "spreadsheet/drawing/THLinkRecord.h"
#include "spreadsheet/drawing/TNoteRecord.h"
#include "spreadsheet/formula/FormulaRecords.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/formula/TStringRecord.h"
#include "spreadsheet/sheet/CellFormats.h"
#include "spreadsheet/sheet/CellRecords.h"
#include "spreadsheet/sheet/PageBreaks.h"
#include "spreadsheet/sheet/TCellList.h"
#include "spreadsheet/sheet/TRangeList.h"

#include <charconv>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace xlsdump {

namespace {

using namespace spreadsheet;

// Text on one line: backslash, line break and tab escaped, other control
// characters as \xNN.
std::string escapedText(const std::u16string &text)
{
    std::string out;
    for (const char c : platform::utf16ToUtf8(text)) {
        // Doubling the backslash keeps the escapes unambiguous: a backslash and an n in the text
        // print as \\n, a real line break as \n. Tabs are escaped because they separate the fields
        // of the output lines.
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += printable(std::string_view(&c, 1));
    }
    return out;
}

// Without a precision, to_chars writes the shortest text that reads back as the same double,
// whatever the locale, so 0.1 prints as 0.1. It adds no terminating null, which is why the string
// is built up to result.ptr.
std::string number(double value)
{
    char buffer[64];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    return std::string(buffer, result.ptr);
}

std::string cellName(int row, int column)
{
    // In a BIFF8 reference the two top bits of the column word mark the column and the row as
    // relative. Setting both asks for A1 rather than $A$1.
    return FormulaCellText(row, std::uint16_t(column | 0xC000)).toStdString();
}

// One worksheet as its records describe it.
struct Sheet
{
    explicit Sheet(TSST &sst, TDrawingGroup &group) : cells(sst), drawing(group) {}
    std::string name;
    TCells cells;
    // Text results of formulas, keyed by the address of the record. printCell looks them up with
    // the pointer it gets back from the cell store, and takes a formula with a text value but no
    // entry here for an error.
    std::map<const TFormulaRecord *, std::u16string> formulaTexts;
    TRangeList ranges;
    THPageBreakList hbreaks;
    TVPageBreakList vbreaks;
    TDrawing drawing;
    TNoteList notes;
    THLinkList links;
};

// The whole workbook, read record by record.
class Workbook
{
public:
    // Registers the record classes before anything is read, since Read tells records apart by
    // their class. Enciphered streams are turned away before Read could take their bytes for
    // record contents.
    explicit Workbook(const std::string &fileName)
    {
        RegisterFormulaRecords();
        RegisterSheetRecords();
        TOle2Storage storage(fileName, false, TOle2Storage::Mode::Read);
        TXlsStorageList kept;
        MemoryStream stream(WorkbookStorage::Open(storage, kept));
        RefuseEnciphered(stream);
        Read(stream);
    }
    // Held by pointer, so the sheet that Read is filling stays where it is when the vector grows.
    std::vector<std::unique_ptr<Sheet>> sheets;
    TSST sst{0x10000};
    TDrawingGroup group;
    TXFRecordList xfs;
    TFontRecordList fonts;
    TFormatRecordList formats;

    // Follows a cell's XF index to the XF record and from there to the text of its number format.
    // An index past the end, or an entry of another class, gives an empty text.
    std::string FormatOf(std::uint16_t index) const
    {
        if (index >= xfs.Count())
            return std::string();
        const auto *xf = dynamic_cast<const TXFRecord *>(xfs.Item(index));
        return xf ? platform::utf16ToUtf8(formats.FormatText(xf->FormatIndex())) : std::string();
    }

private:
    // Makes one pass over the stream, steered by two variables: inGlobals is set between the BOF
    // and EOF of the workbook globals, sheet is non-null inside a worksheet. With neither set,
    // records are loaded and dropped until the next BOF. The globals have to come first, as the
    // sheets use their names and string table.
    void Read(MemoryStream &stream)
    {
        std::map<std::uint32_t, std::string> names; // BOF position -> sheet name
        Sheet *sheet = nullptr;
        bool inGlobals = false;
        TFormulaRecord *lastFormula = nullptr;
        std::uint32_t header;
        while (ReadRecordHeader(stream, header)) {
            // Id and size both zero are taken as padding after the last record.
            if (header == 0)
                break;
            // The four header bytes are already read, so they are taken off to get the start of
            // the record: a BOF at 2000 leaves the stream at 2004. A BOUNDSHEET record names its
            // sheet by that start.
            const auto position = static_cast<std::uint32_t>(stream.Position() - 4);
            // A sheet's value cells go straight into its store.
            if (sheet && sheet->cells.Store().TakeFromStream(stream, HeaderId(header), HeaderSize(header)))
                continue;
            std::unique_ptr<TBaseRecord> record =
                LoadRecord(stream, sheet ? SheetRecordHeader(header) : header);
            const std::uint16_t id = record->Id();
            if (auto *bof = dynamic_cast<TBOFRecord *>(record.get())) {
                inGlobals = bof->BofType() == std::uint16_t(TBOFRecord::Kind::Globals);
                sheet = nullptr;
                if (bof->BofType() == std::uint16_t(TBOFRecord::Kind::Worksheet)) {
                    sheets.push_back(std::make_unique<Sheet>(sst, group));
                    sheet = sheets.back().get();
                    // Without a matching BOUNDSHEET the sheet is named by its count so far, the
                    // third one "3".
                    sheet->name = names.count(position) ? names[position] : std::to_string(sheets.size());
                } else if (!inGlobals) {
                    // Also consumes the substream's own EOF, so the loop goes on with the record
                    // behind it.
                    SkipSubstream(stream);
                }
                continue;
            }
            if (id == RecordId::Eof) {
                sheet = nullptr;
                inGlobals = false;
                continue;
            }
            // Cells refer to an XF by its position in the list, so the XF records must be added in
            // file order.
            if (inGlobals) {
                if (auto *bound = dynamic_cast<TBoundSheetRecord *>(record.get()))
                    names[bound->StreamPosition()] = platform::utf16ToUtf8(bound->SheetName());
                else if (auto *sstRecord = dynamic_cast<TSSTRecord *>(record.get()))
                    sst.LoadFromSSTRecord(*sstRecord);
                else if (dynamic_cast<TXFRecord *>(record.get()))
                    xfs.Add(std::move(record));
                else if (dynamic_cast<TFontRecord *>(record.get()))
                    fonts.Add(std::move(record));
                else if (dynamic_cast<TFormatRecord *>(record.get()))
                    formats.Add(std::move(record));
                else if (id == DrawingRecordId::DrawingGroup)
                    group.LoadFromStream(stream, *record);
                continue;
            }
            if (!sheet)
                continue;
            // A LABELSST record holds only an index into the shared strings, which the globals
            // have loaded by now.
            if (auto *label = dynamic_cast<TLabelSSTRecord *>(record.get()))
                label->AttachToSST(sst);
            // A STRING record carries the text result of the formula before it; with no such
            // formula it is dropped.
            if (auto *text = dynamic_cast<TStringRecord *>(record.get())) {
                if (lastFormula)
                    sheet->formulaTexts[lastFormula] = text->Text();
                continue;
            }
            // A shared formula's STRING comes after its SHRFMLA.
            if (id != RecordId::ShrFmla)
                lastFormula = dynamic_cast<TFormulaRecord *>(record.get());
            // lastFormula stays usable after the move below: ownership changes hands, the address
            // of the record does not.
            if (dynamic_cast<TCellRecord *>(record.get()) ||
                dynamic_cast<TMultipleValueRecord *>(record.get()) || id == RecordId::Row) {
                sheet->cells.AddRecord(std::move(record));
            } else if (auto *merged = dynamic_cast<TCellMergingRecord *>(record.get())) {
                auto entry = std::make_unique<TMergedCells>();
                entry->LoadFromRecord(*merged);
                sheet->ranges.Add(std::move(entry));
            } else if (id == PageBreakRecordId::Horizontal) {
                sheet->hbreaks.LoadFromRecord(*record);
            } else if (id == PageBreakRecordId::Vertical) {
                sheet->vbreaks.LoadFromRecord(*record);
            } else if (id == DrawingRecordId::Drawing) {
                sheet->drawing.LoadFromStream(stream, *record);
            } else if (dynamic_cast<TNoteRecord *>(record.get())) {
                // The dynamic_cast has proved the class, so the released pointer can be cast and
                // wrapped again at once.
                sheet->notes.AddRecord(
                    std::unique_ptr<TNoteRecord>(static_cast<TNoteRecord *>(record.release())));
            } else if (dynamic_cast<THLinkRecord *>(record.get())) {
                sheet->links.Add(
                    std::unique_ptr<THLinkRecord>(static_cast<THLinkRecord *>(record.release())));
            }
        }
        // Waits for the end of the stream, so that labels are attached by their file index before
        // the table is reordered.
        sst.Sort();
    }

    // Skips a chart or other substream up to its EOF.
    static void SkipSubstream(MemoryStream &stream)
    {
        // Starts at 1 because the caller has read the opening BOF. A nested BOF raises it to 2,
        // its EOF brings it back to 1, and the outer EOF ends the loop at 0. A stream that ends
        // early stops it too.
        int depth = 1;
        std::uint32_t header;
        while (depth > 0 && ReadRecordHeader(stream, header)) {
            const auto record = LoadRecord(stream, header);
            if (record->Id() == RecordId::Bof)
                ++depth;
            else if (record->Id() == RecordId::Eof)
                --depth;
        }
    }
};

// Prints one line of four fields split by tabs: sheet and cell, type, value, number format. The
// type follows from the kind of value the store returns, then from the record or the packed cell
// where a text may be an error.
void printCell(const Workbook &book, const Sheet &sheet, std::int64_t row, const PackedCell &cell)
{
    const CellStore &store = sheet.cells.Store();
    // Null for a cell that exists only in packed form; its column and error flag are then read
    // from the cell itself.
    const TCellRecord *record = store.Record(cell);
    const auto *formula = dynamic_cast<const TFormulaRecord *>(record);
    std::string type, value;
    const Variant v = store.Value(cell);
    if (std::holds_alternative<std::monostate>(v)) {
        // A formula without a value counts as empty text and ends up as "fs".
        type = formula ? "s" : "blank";
    } else if (const double *n = std::get_if<double>(&v)) {
        type = "n";
        value = number(*n);
    } else if (const bool *b = std::get_if<bool>(&v)) {
        type = "b";
        value = *b ? "1" : "0";
    } else if (const auto *text = std::get_if<std::u16string>(&v)) {
        const auto *boolErr = dynamic_cast<const TBoolErrRecord *>(record);
        // Error names arrive as text, so they must be told from real strings. A packed BoolErr
        // cell has 1 in the second byte of Value: 0x0107 >> 8 is 1, an error, while 0x0007 gives
        // 0. A formula's real text always has its STRING entry, so a missing one means an error.
        const bool error = (cell.Kind == CellKind::BoolErr && ((cell.Value >> 8) & 0xFF) == 1) ||
                           (boolErr && boolErr->IsError()) || (formula && !sheet.formulaTexts.count(formula));
        type = error ? "e" : "s";
        // at() cannot throw here: a formula without an entry has already been marked as an error.
        value = escapedText(formula && !error ? sheet.formulaTexts.at(formula) : *text);
    }
    // Formula results thus print as fn, fb, fs or fe.
    if (formula)
        type = "f" + type;
    const int column = record ? record->Column() : cell.Column;
    // The format goes back to UTF-16 because escapedText takes that; escaping keeps a tab inside a
    // format from adding a field.
    std::printf("%s!%s\t%s\t%s\t%s\n", printable(sheet.name).c_str(), cellName(int(row), column).c_str(),
                type.c_str(), value.c_str(),
                escapedText(platform::utf8ToUtf16(book.FormatOf(store.XF(cell)))).c_str());
}

std::string rangeName(int firstRow, int firstCol, int lastRow, int lastCol)
{
    return cellName(firstRow, firstCol) + ":" + cellName(lastRow, lastCol);
}

} // namespace

// Goes through the sheets in the order of their BOF records and through rows upwards from 0. A row
// without cells prints nothing.
int cells(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --cells FILE\n");
        return 1;
    }
    const Workbook book(args[0]);
    for (const auto &sheet : book.sheets) {
        const CellStore &store = sheet->cells.Store();
        for (std::size_t row = 0; row < store.Count(); ++row) {
            const PackedCell *cells = store.Cells(std::int64_t(row));
            for (std::size_t i = 0; i < store.CellCount(std::int64_t(row)); ++i)
                printCell(book, *sheet, std::int64_t(row), cells[i]);
        }
    }
    return 0;
}

// Prints one line per item, grouped by kind within each sheet. It needs the finished workbook,
// since notes take their text from the sheet's drawing.
int layout(const Args &args)
{
    if (args.size() != 1) {
        std::fprintf(stderr, "usage: xlsdump --layout FILE\n");
        return 1;
    }
    const Workbook book(args[0]);
    for (const auto &sheet : book.sheets) {
        const std::string prefix = printable(sheet->name) + "!\t";
        for (std::size_t i = 0; i < sheet->ranges.MergedCount(); ++i) {
            const TXlsCellRange r = sheet->ranges.MergedCell(i);
            std::printf("%smerged\t%s\n", prefix.c_str(),
                        rangeName(r.Top, r.Left, r.Bottom, r.Right).c_str());
        }
        // Breaks are printed one higher than stored, so Position 9 shows as 10; a column break is
        // a number too, not a letter.
        for (std::size_t i = 0; i < sheet->hbreaks.Count(); ++i)
            std::printf("%shbreak\t%d\n", prefix.c_str(), sheet->hbreaks.Item(i).Position + 1);
        for (std::size_t i = 0; i < sheet->vbreaks.Count(); ++i)
            std::printf("%svbreak\t%d\n", prefix.c_str(), sheet->vbreaks.Item(i).Position + 1);
        // A NOTE record has the cell but not the text, which is found through the drawing.
        for (const TNoteRecord *note : sheet->notes.Notes())
            std::printf("%snote\t%s\t%s\n", prefix.c_str(), cellName(note->Row(), note->Column()).c_str(),
                        escapedText(note->GetText(sheet->drawing)).c_str());
        for (std::size_t i = 0; i < sheet->links.Count(); ++i) {
            const THLinkRecord &link = *sheet->links.Item(i);
            const TXlsCellRange r = link.GetRange();
            const THyperLink target = link.GetHyperLink();
            std::u16string text = target.Text;
            // The mark is joined as in a web address: "book.xls" with mark "Total" gives
            // "book.xls#Total". A link with a mark alone prints as "#Total".
            if (!target.TextMark.empty())
                text += u"#" + target.TextMark;
            std::printf("%slink\t%s\t%s\n", prefix.c_str(),
                        rangeName(r.Top, r.Left, r.Bottom, r.Right).c_str(), escapedText(text).c_str());
        }
        for (std::size_t i = 0; i < sheet->drawing.ObjectCount(); ++i) {
            const TEscherBSERecord *blip = sheet->drawing.ImageBlip(i);
            // The last field is the 32-bit number at bytes 20 to 23 of the blip data, lowest byte
            // first: 2C 01 00 00 gives 44 + 256 = 300. Data shorter than 24 bytes prints 0 instead
            // of being read past its end.
            std::printf("%spicture\t%s\t%u\n", prefix.c_str(), BlipTypeName(blip->BlipTypeWin32()).c_str(),
                        static_cast<unsigned>(blip->Data().size() >= 24
                                                  ? blip->Data()[20] | blip->Data()[21] << 8 |
                                                        blip->Data()[22] << 16 | blip->Data()[23] << 24
                                                  : 0));
        }
    }
    return 0;
}

} // namespace xlsdump
