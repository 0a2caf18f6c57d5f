// Reading formulas, names and the sheet tables straight from workbook records.
#include "spreadsheet/formula/WorkbookFormulas.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/formula/FormulaStrings.h"
#include "spreadsheet/formula/FormulaTokensToText.h"
#include "spreadsheet/formula/TArrayRecord.h"
#include "spreadsheet/formula/TFormulaRecord.h"
#include "spreadsheet/formula/TNameRecord.h"
#include "spreadsheet/formula/TShrFmlaRecord.h"
#include "spreadsheet/formula/TTableRecord.h"

#include <algorithm>
#include <tuple>

namespace spreadsheet {

namespace {

enum : std::uint16_t {
    BofId = 0x0809,
    EofId = 0x000A,
    BoundSheetId = 0x0085,
    SupBookId = 0x01AE,
    ExternNameId = 0x0023,
    ExternSheetId = 0x0017,
};
constexpr std::uint16_t BofGlobals = 0x0005;
// The second word of a local SUPBOOK, and of an add-in SUPBOOK.
constexpr std::uint16_t LocalSupBookMark = 0x0401;
constexpr std::uint16_t AddInSupBookMark = 0x3A01;

// A record's data with its CONTINUE pieces joined.
std::vector<std::uint8_t> JoinedData(const TBaseRecord &record)
{
    // Works on a copy, so the record keeps its own pieces and a reader can run across their
    // boundaries.
    std::vector<std::uint8_t> data = record.Data();
    for (const TBaseRecord *piece = record.Continue(); piece; piece = piece->Continue())
        data.insert(data.end(), piece->Data().begin(), piece->Data().end());
    return data;
}

} // namespace

// Walks the records once in stream order: the globals substream fills the lookup tables, and each
// sheet substream collects its formulas. Shared formulas are expanded when their sheet ends, and
// the cells are sorted last.
WorkbookFormulas::WorkbookFormulas(std::vector<std::unique_ptr<TBaseRecord>> records)
    : m_records(std::move(records))
{
    // Counts nested BOF records. Only depth 1 is read, so a substream embedded in a sheet adds
    // neither a sheet number nor formulas.
    int depth = 0;
    int sheet = -1;
    bool inGlobals = false;
    TFormulaRecord *lastFormula = nullptr;
    std::map<std::uint32_t, const TShrFmlaRecord *> shared;
    std::vector<TFormulaRecord *> sheetFormulas;

    // Expansion waits for the end of the sheet because a SHRFMLA comes after the formula it
    // belongs to. Both collections are then emptied: keys hold only row and column, so an old one
    // could match a cell of the next sheet.
    auto finishSheet = [&]() {
        for (TFormulaRecord *formula : sheetFormulas) {
            std::uint32_t key = 0;
            if (formula->IsSharedFormulaRef(key)) {
                const auto it = shared.find(key);
                // A formula whose key has no shared record keeps its tokens as they are.
                if (it != shared.end())
                    formula->ExpandSharedFormula(it->second->Data());
            }
        }
        sheetFormulas.clear();
        shared.clear();
    };

    for (const auto &owned : m_records) {
        const TBaseRecord &record = *owned;
        if (record.Id() == BofId) {
            ++depth;
            if (depth == 1) {
                // The word at offset 2 of a BOF is the substream type. Every top-level substream
                // other than the globals takes the next sheet number, starting at 0.
                inGlobals = GetWord(record.Data(), 2) == BofGlobals;
                if (!inGlobals)
                    ++sheet;
            }
            continue;
        }
        if (record.Id() == EofId) {
            if (depth == 1 && !inGlobals)
                finishSheet();
            // The floor at 0 keeps a surplus EOF from upsetting the depth of the substreams that
            // follow.
            depth = std::max(0, depth - 1);
            continue;
        }
        if (depth == 1 && inGlobals) {
            ReadGlobals(record);
        } else if (depth == 1 && sheet >= 0) {
            if (auto *formula = dynamic_cast<TFormulaRecord *>(owned.get())) {
                lastFormula = formula;
                sheetFormulas.push_back(formula);
                m_cells.push_back({sheet, formula->Row(), formula->Column(), formula});
                // If a cell occurs twice, lookups find the later formula, while m_cells keeps
                // both.
                m_byCell[{sheet, formula->Row(), formula->Column()}] = formula;
            } else if (auto *shrfmla = dynamic_cast<TShrFmlaRecord *>(owned.get())) {
                if (lastFormula) {
                    // The key comes from the latest formula read, so record order matters. Row 4,
                    // column 2 gives 0x00020004.
                    shrfmla->Key = TShrFmlaRecord::MakeKey(lastFormula->Row(), lastFormula->Column());
                    shared[shrfmla->Key] = shrfmla;
                }
            }
        }
    }
    // Covers a stream that stops without the sheet's EOF, whose shared formulas would otherwise
    // stay unexpanded.
    if (sheet >= 0 && depth > 0)
        finishSheet();
    // The stable sort leaves entries for the same cell in stream order.
    std::stable_sort(m_cells.begin(), m_cells.end(), [](const Cell &a, const Cell &b) {
        return std::tie(a.sheet, a.row, a.col) < std::tie(b.sheet, b.row, b.col);
    });
}

WorkbookFormulas::~WorkbookFormulas() = default;

void WorkbookFormulas::ReadGlobals(const TBaseRecord &record)
{
    switch (record.Id()) {
    case BoundSheetId: {
        // In BIFF8 the name follows a 4-byte stream position and a 2-byte option word.
        Tokens::ByteReader reader(record.Data(), 6);
        m_sheets.push_back(ReadTokenString(reader, false));
        break;
    }
    case SupBookId: {
        SupBook book;
        const auto &data = record.Data();
        // A 4-byte record with a known mark has no names to read; any other holds a sheet count,
        // the file name and then that many sheet names.
        if (data.size() == 4 && GetWord(data, 2) == LocalSupBookMark) {
            book.local = true;
        } else if (data.size() == 4 && GetWord(data, 2) == AddInSupBookMark) {
            // Add-in functions: only external names.
        } else {
            const std::vector<std::uint8_t> joined = JoinedData(record);
            Tokens::ByteReader reader(joined);
            const int count = reader.U16();
            book.fileName = ReadTokenString(reader, true);
            for (int i = 0; i < count; ++i)
                book.sheetNames.push_back(ReadTokenString(reader, true));
        }
        // Add-in books are stored too, because EXTERNSHEET entries refer to books by position.
        m_supBooks.push_back(std::move(book));
        break;
    }
    case ExternNameId: {
        // An external name belongs to the SUPBOOK most recently read, so one must have come before
        // it.
        if (m_supBooks.empty())
            RaiseMessage(MessageId::FileInvalid);
        Tokens::ByteReader reader(record.Data(), 6);
        m_supBooks.back().externNames.push_back(ReadTokenString(reader, false));
        break;
    }
    case ExternSheetId: {
        const std::vector<std::uint8_t> joined = JoinedData(record);
        Tokens::ByteReader reader(joined);
        const int count = reader.U16();
        for (int i = 0; i < count; ++i) {
            const int book = reader.U16();
            const int first = reader.U16();
            const int last = reader.U16();
            m_externSheets.push_back({book, first, last});
        }
        break;
    }
    default:
        // The pointer stays owned by m_records; its position in m_names is the index NameText and
        // NameSheet take.
        if (auto *name = dynamic_cast<TNameRecord *>(const_cast<TBaseRecord *>(&record)))
            m_names.push_back(name);
        break;
    }
}

QString WorkbookFormulas::CellText(const Cell &cell)
{
    // Must be set before rendering, since the renderer is handed this object and FormulaAt
    // searches only the current sheet.
    m_currentSheet = cell.sheet;
    return FormulaTokensToText(cell.record->Data(), TFormulaRecord::TokensOffset, this, this);
}

QString WorkbookFormulas::NameFormulaText(const TNameRecord &name)
{
    // A record too short to hold a name, or one without tokens, gives an empty text before any
    // offset is computed.
    if (name.DataSize() < TNameRecord::NameOffset + 1 || name.TokenSize() == 0)
        return QString();
    const std::size_t start = name.TokenStart();
    // The renderer reads the token size just before the tokens: give it the
    // tokens with their size in front.
    std::vector<std::uint8_t> data{std::uint8_t(name.TokenSize()), std::uint8_t(name.TokenSize() >> 8)};
    // Copies to the end of the record, so whatever follows the tokens goes along. The size in
    // front is low byte first: 300 becomes 2C 01.
    data.insert(data.end(), name.Data().begin() + std::ptrdiff_t(start), name.Data().end());
    // A negative sheet number falls back to the first sheet.
    m_currentSheet = std::max(0, name.Sheet());
    return FormulaTokensToText(data, 2, this, this);
}

// Looks on the sheet set by the last CellText or NameFormulaText call; null means no formula
// there.
const TFormulaRecord *WorkbookFormulas::FormulaAt(int row, int col) const
{
    const auto it = m_byCell.find({m_currentSheet, row, col});
    return it == m_byCell.end() ? nullptr : it->second;
}

std::vector<uint8_t> WorkbookFormulas::ArrayFormulaData(int row, int col) const
{
    const TFormulaRecord *formula = FormulaAt(row, col);
    // The message takes row and column counted from 1; its last argument is 1 here and 2 in
    // TableData.
    if (!formula || !formula->ArrayRecord())
        RaiseMessage(MessageId::UnsupportedFormulaAt,
                     {std::int64_t{row} + 1, std::int64_t{col} + 1, std::int64_t{1}});
    return formula->ArrayRecord()->Data();
}

std::vector<uint8_t> WorkbookFormulas::TableData(int row, int col) const
{
    const TFormulaRecord *formula = FormulaAt(row, col);
    if (!formula || !formula->TableRecord())
        RaiseMessage(MessageId::UnsupportedFormulaAt,
                     {std::int64_t{row} + 1, std::int64_t{col} + 1, std::int64_t{2}});
    return formula->TableRecord()->Data();
}

// Resolves an EXTERNSHEET index to its book and sheet span. Local sheets Jan to Mar give Jan:Mar;
// sheet Jan of an external Book.xls gives [Book.xls]Jan. SheetPrefixText then turns that into the
// prefix.
QString WorkbookFormulas::SheetPrefix(int externSheetIndex) const
{
    if (externSheetIndex < 0 || size_t(externSheetIndex) >= m_externSheets.size())
        RaiseMessage(MessageId::IndexOutOfRange,
                     {std::int64_t{externSheetIndex}, std::string("Sheet Reference"), std::int64_t{0},
                      std::int64_t(m_externSheets.size())});
    const ExternSheet &entry = m_externSheets[size_t(externSheetIndex)];
    if (entry.supBook < 0 || size_t(entry.supBook) >= m_supBooks.size())
        RaiseMessage(MessageId::FileInvalid);
    const SupBook &book = m_supBooks[size_t(entry.supBook)];
    const std::vector<QString> &names = book.local ? m_sheets : book.sheetNames;
    auto sheetName = [&](int index) {
        // An index outside the list, such as 0xFFFF, yields an empty name instead of an error.
        return index >= 0 && size_t(index) < names.size() ? names[size_t(index)] : QString();
    };
    QString text = sheetName(entry.first);
    if (entry.last != entry.first)
        text += u':' + sheetName(entry.last);
    if (!book.local && !book.fileName.isEmpty())
        text = u'[' + book.fileName + u']' + text;
    return SheetPrefixText(text);
}

QString WorkbookFormulas::ExternNameText(int externSheetIndex, int nameIndex) const
{
    if (externSheetIndex < 0 || size_t(externSheetIndex) >= m_externSheets.size())
        RaiseMessage(MessageId::IndexOutOfRange,
                     {std::int64_t{externSheetIndex}, std::string("Sheet Reference"), std::int64_t{0},
                      std::int64_t(m_externSheets.size())});
    const int book = m_externSheets[size_t(externSheetIndex)].supBook;
    if (book < 0 || size_t(book) >= m_supBooks.size())
        RaiseMessage(MessageId::FileInvalid);
    const std::vector<QString> &names = m_supBooks[size_t(book)].externNames;
    // Name indexes count from 1, so index 1 reads names[0] and 0 is refused.
    if (nameIndex < 1 || size_t(nameIndex) > names.size())
        RaiseMessage(MessageId::IndexOutOfRange, {std::int64_t{nameIndex}, std::string("Name"),
                                                  std::int64_t{0}, std::int64_t(names.size())});
    return names[size_t(nameIndex - 1)];
}

int WorkbookFormulas::FindSheet(const QString &name) const
{
    // Ignores case and returns the first match, or -1 if there is none.
    for (size_t i = 0; i < m_sheets.size(); ++i)
        if (m_sheets[i].compare(name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

// Returns the index of the local entry for exactly this sheet span, adding the entry, and a local
// book if none exists, when needed. Additions go at the end, so indexes already stored in tokens
// stay valid.
int WorkbookFormulas::ExternRefOfSheets(int firstSheet, int lastSheet)
{
    int local = -1;
    for (size_t i = 0; i < m_supBooks.size() && local < 0; ++i)
        if (m_supBooks[i].local)
            local = int(i);
    if (local < 0) {
        SupBook book;
        book.local = true;
        m_supBooks.push_back(book);
        local = int(m_supBooks.size() - 1);
    }
    for (size_t i = 0; i < m_externSheets.size(); ++i) {
        const ExternSheet &e = m_externSheets[i];
        if (e.supBook == local && e.first == firstSheet && e.last == lastSheet)
            return int(i);
    }
    m_externSheets.push_back({local, firstSheet, lastSheet});
    return int(m_externSheets.size() - 1);
}

QString WorkbookFormulas::NameText(int index) const
{
    // The index counts from 0; at() throws when it is out of range, and a negative one turns into
    // a huge size_t and throws too.
    return m_names.at(size_t(index))->GetName();
}

int WorkbookFormulas::NameSheet(int index) const
{
    return m_names.at(size_t(index))->Sheet();
}

} // namespace spreadsheet
