// External references: SUPBOOK, EXTERNNAME and EXTERNSHEET.
#include "spreadsheet/workbook/ExternSheetTable.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/formula/FormulaStrings.h"
#include "spreadsheet/formula/FormulaTokens.h"

namespace spreadsheet {

namespace {

// The second word of a local SUPBOOK, and of an add-in one.
constexpr std::uint16_t LocalMark = 0x0401;
constexpr std::uint16_t AddInMark = 0x3A01;
// A sheet index that no longer exists.
constexpr std::int32_t DeletedSheet = 0xFFFF;
constexpr std::size_t EntrySize = 6;

// Strings and entries may run on into CONTINUE records, so they are parsed from one joined copy;
// the record itself stays as it was for saving.
std::vector<std::uint8_t> JoinedData(const TBaseRecord &record)
{
    std::vector<std::uint8_t> data = record.Data();
    for (const TBaseRecord *piece = record.Continue(); piece; piece = piece->Continue())
        data.insert(data.end(), piece->Data().begin(), piece->Data().end());
    return data;
}

// EXTERNSHEET data: count, then the entries; what does not fit in one record
// continues in CONTINUE records on entry boundaries.
std::unique_ptr<TBaseRecord> ExternSheetRecord(const std::vector<ExternSheetTable::Entry> &entries)
{
    std::vector<std::uint8_t> all(2 + EntrySize * entries.size());
    SetWord(all, 0, std::uint16_t(entries.size()));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        SetWord(all, 2 + EntrySize * i, std::uint16_t(entries[i].Book));
        SetWord(all, 4 + EntrySize * i, std::uint16_t(entries[i].First));
        SetWord(all, 6 + EntrySize * i, std::uint16_t(entries[i].Last));
    }
    // Both sizes are rounded down to whole entries so that none is split between records; the
    // first also holds the count word. With a limit of 8224 bytes, for example, the first record
    // takes 2 + 1370 * 6 = 8222 bytes and each later one up to 8220.
    const std::size_t firstPiece = 2 + (MaxRecordDataSize - 2) / EntrySize * EntrySize;
    const std::size_t piece = MaxRecordDataSize / EntrySize * EntrySize;
    auto record = std::make_unique<TBaseRecord>(
        ExternSheetTable::ExternSheetId,
        std::vector<std::uint8_t>(all.begin(),
                                  all.begin() + std::ptrdiff_t(std::min(firstPiece, all.size()))));
    for (std::size_t at = firstPiece; at < all.size(); at += piece) {
        const std::size_t end = std::min(all.size(), at + piece);
        record->AppendContinue(std::make_unique<TContinueRecord>(
            std::vector<std::uint8_t>(all.begin() + std::ptrdiff_t(at), all.begin() + std::ptrdiff_t(end))));
    }
    return record;
}

} // namespace

// Each SUPBOOK adds one item to books_ and one record to records_, in the same order, and
// SaveToStream depends on that pairing. Parsing is done before either list grows, so a parse that
// throws leaves both unchanged.
void ExternSheetTable::Load(std::unique_ptr<TBaseRecord> record)
{
    switch (record->Id()) {
    case SupBookId: {
        Book book;
        const std::vector<std::uint8_t> data = JoinedData(*record);
        if (data.size() == 4 && GetWord(data, 2) == LocalMark) {
            book.Local = true;
        } else if (data.size() == 4 && GetWord(data, 2) == AddInMark) {
            book.AddIn = true;
        } else {
            Tokens::ByteReader reader(data);
            const int count = reader.U16();
            book.FileName = ReadTokenString(reader, true);
            for (int i = 0; i < count; ++i)
                book.SheetNames.push_back(ReadTokenString(reader, true));
        }
        books_.push_back(std::move(book));
        records_.Add(std::move(record));
        break;
    }
    case ExternNameId: {
        if (books_.empty())
            RaiseMessage(MessageId::FileInvalid);
        // Reading starts at byte 6, where the name begins. The text goes to the book loaded last,
        // so an EXTERNNAME must come after its SUPBOOK; the record is kept for saving.
        Tokens::ByteReader reader(record->Data(), 6);
        books_.back().ExternNames.push_back(ReadTokenString(reader, false));
        records_.Add(std::move(record));
        break;
    }
    case ExternSheetId: {
        const std::vector<std::uint8_t> data = JoinedData(*record);
        const std::size_t count = GetWord(data, 0);
        // The size is checked before the first entry is added, so a count larger than the data
        // leaves entries_ as it was.
        if (data.size() < 2 + EntrySize * count)
            RaiseMessage(MessageId::FileInvalid);
        for (std::size_t i = 0; i < count; ++i)
            entries_.push_back({GetWord(data, 2 + EntrySize * i), GetWord(data, 4 + EntrySize * i),
                                GetWord(data, 6 + EntrySize * i)});
        break;
    }
    default: RaiseMessage(MessageId::LogicalError);
    }
}

void ExternSheetTable::Clear()
{
    records_.Clear();
    books_.clear();
    entries_.clear();
}

std::int64_t ExternSheetTable::TotalSize() const
{
    std::int64_t size = records_.TotalSize();
    // The condition is the same as in SaveToStream, so size and output agree. A table with neither
    // books nor entries writes no EXTERNSHEET, while books alone still get one with a count of 0.
    if (!entries_.empty() || !books_.empty())
        size += ExternSheetRecord(entries_)->TotalSize();
    return size;
}

void ExternSheetTable::SaveToStream(Stream &stream, std::int32_t sheetCount) const
{
    // book counts the SUPBOOK records passed so far and so indexes books_; i cannot do that,
    // because EXTERNNAME records may lie between them. The sheet count is written into the kept
    // record itself, although the method is const.
    for (std::size_t i = 0, book = 0; i < records_.Count(); ++i) {
        TBaseRecord *record = records_.Item(i);
        if (record->Id() == SupBookId) {
            if (books_[book].Local && record->DataSize() == 4)
                SetWord(record->Data(), 0, std::uint16_t(sheetCount));
            ++book;
        }
        record->SaveToStream(stream);
    }
    if (!entries_.empty() || !books_.empty())
        ExternSheetRecord(entries_)->SaveToStream(stream);
}

std::int32_t ExternSheetTable::GetSheet(std::int32_t index) const
{
    // An unknown index gives -1 here, where SheetText raises an error. A deleted first sheet also
    // gives -1, so callers never see 0xFFFF as a sheet number.
    if (index < 0 || std::size_t(index) >= entries_.size())
        return -1;
    const Entry &entry = entries_[std::size_t(index)];
    if (entry.Book < 0 || std::size_t(entry.Book) >= books_.size() || !books_[std::size_t(entry.Book)].Local)
        return -1;
    return entry.First == DeletedSheet ? -1 : entry.First;
}

void ExternSheetTable::SetSheet(std::int32_t index, std::int32_t sheet)
{
    if (index < 0 || std::size_t(index) >= entries_.size())
        return;
    Entry &entry = entries_[std::size_t(index)];
    // The entry keeps its width: sheets 2 to 4 set to 5 become 5 to 7. If Last is below First, as
    // when the first sheet alone was deleted, the span is negative and the entry becomes one
    // sheet.
    const std::int32_t span = entry.Last - entry.First;
    entry.First = sheet;
    entry.Last = sheet + std::max(0, span);
}

std::int32_t ExternSheetTable::LocalBook()
{
    for (std::size_t i = 0; i < books_.size(); ++i)
        if (books_[i].Local)
            return std::int32_t(i);
    // The book and its record are added together to keep the two lists paired. Adding them at the
    // end keeps the book numbers in existing entries valid. The record's sheet count stays 0 until
    // SaveToStream fills it in.
    Book book;
    book.Local = true;
    books_.push_back(book);
    std::vector<std::uint8_t> data(4);
    SetWord(data, 2, LocalMark);
    records_.Add(std::make_unique<TBaseRecord>(SupBookId, std::move(data)));
    return std::int32_t(books_.size() - 1);
}

std::int32_t ExternSheetTable::ExternRefOfSheets(std::int32_t first, std::int32_t last)
{
    // LocalBook is called first because it may have to create the book whose number the entries
    // are compared with. A new entry goes at the end, so indexes already used by formulas keep
    // their meaning.
    const std::int32_t local = LocalBook();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].Book == local && entries_[i].First == first && entries_[i].Last == last)
            return std::int32_t(i);
    entries_.push_back({local, first, last});
    return std::int32_t(entries_.size() - 1);
}

void ExternSheetTable::InsertSheets(std::int32_t position, std::int32_t count)
{
    for (Entry &entry : entries_) {
        if (entry.Book < 0 || std::size_t(entry.Book) >= books_.size() ||
            !books_[std::size_t(entry.Book)].Local)
            continue;
        // Each end of a range moves on its own. With position 2 and count -2, sheets 2 and 3 are
        // below 2 + 2 and become DeletedSheet, while sheet 4 becomes 2. Sheets already deleted are
        // skipped, since a shift would turn the marker into an ordinary number. The entry itself
        // stays, so later indexes do not move.
        auto move = [&](std::int32_t &sheet) {
            if (sheet == DeletedSheet || sheet < position)
                return;
            if (count < 0 && sheet < position - count)
                sheet = DeletedSheet;
            else
                sheet += count;
        };
        move(entry.First);
        move(entry.Last);
    }
}

QString ExternSheetTable::SheetText(std::int32_t index, const std::vector<QString> &localSheets) const
{
    if (index < 0 || std::size_t(index) >= entries_.size())
        RaiseMessage(MessageId::IndexOutOfRange, {std::int64_t{index}, std::string("Sheet Reference"),
                                                  std::int64_t{0}, std::int64_t(entries_.size())});
    const Entry &entry = entries_[std::size_t(index)];
    if (entry.Book < 0 || std::size_t(entry.Book) >= books_.size())
        RaiseMessage(MessageId::FileInvalid);
    const Book &book = books_[std::size_t(entry.Book)];
    // Load stores no sheet names for a local book, so the caller's current names are used. A
    // number outside the list, such as that of a deleted sheet, gives an empty text instead of an
    // error.
    const std::vector<QString> &names = book.Local ? localSheets : book.SheetNames;
    auto sheetName = [&](std::int32_t sheet) {
        return sheet >= 0 && std::size_t(sheet) < names.size() ? names[std::size_t(sheet)] : QString();
    };
    QString text = sheetName(entry.First);
    if (entry.Last != entry.First)
        text += u':' + sheetName(entry.Last);
    if (!book.Local && !book.FileName.isEmpty())
        text = u'[' + book.FileName + u']' + text;
    return text;
}

QString ExternSheetTable::ExternName(std::int32_t index, std::int32_t nameIndex) const
{
    if (index < 0 || std::size_t(index) >= entries_.size())
        RaiseMessage(MessageId::IndexOutOfRange, {std::int64_t{index}, std::string("Sheet Reference"),
                                                  std::int64_t{0}, std::int64_t(entries_.size())});
    const std::int32_t book = entries_[std::size_t(index)].Book;
    if (book < 0 || std::size_t(book) >= books_.size())
        RaiseMessage(MessageId::FileInvalid);
    const std::vector<QString> &names = books_[std::size_t(book)].ExternNames;
    // Names count from 1: number 1 is at position 0, and 0 is out of range.
    if (nameIndex < 1 || std::size_t(nameIndex) > names.size())
        RaiseMessage(MessageId::IndexOutOfRange, {std::int64_t{nameIndex}, std::string("Name"),
                                                  std::int64_t{0}, std::int64_t(names.size())});
    return names[std::size_t(nameIndex - 1)];
}

} // namespace spreadsheet
