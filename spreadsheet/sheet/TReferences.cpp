// SUPBOOK, EXTERNNAME and EXTERNSHEET.
#include "spreadsheet/sheet/TReferences.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordReader.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

namespace spreadsheet {

namespace {

// Keeps the workbook's links to sheets and names in two lists: SUPBOOK records, and entries that
// pair a SUPBOOK index with a first and last sheet. Formulas hold positions in the entry list, so
// entries are appended or rewritten in place and not removed one by one. local_ is the index of
// the SUPBOOK that stands for this workbook, or -1, and decides whether an entry's sheet numbers
// follow inserts and deletes. Loading must keep file order, because an EXTERNNAME joins the
// SUPBOOK added last.
constexpr std::size_t EntriesPerRecord = 1370;
constexpr std::int64_t SheetLimit = 65000;
constexpr std::uint16_t DeletedSheet = 65535;

// A string at offset, or none when it does not fit; offset moves past it.
bool ReadString(int lengthSize, std::span<const std::uint8_t> data, std::size_t &offset, std::u16string &text)
{
    // ReadBiffString signals text that does not fit by throwing; offset moves after a successful
    // read, so a failure leaves it where it was.
    try {
        std::uint64_t size = 0;
        text = ReadBiffString(lengthSize, data, offset, size);
        offset += size;
        return true;
    } catch (const EExcelException &) {
        return false;
    }
}

QString DecodeFileName(const std::u16string &encoded)
{
    if (encoded.empty() || encoded[0] == 0 || encoded[0] == 2)
        return QString();
    if (encoded[0] != 1)
        return QString::fromStdU16String(encoded);
    QString out;
    for (std::size_t i = 1; i < encoded.size(); ++i) {
        const char16_t c = encoded[i];
        // Code 1 uses up the next character too: '@' gives two backslashes, another character
        // gives a drive. So 1, 1, C, dir, 3, Book.xls becomes C:\dir\Book.xls.
        if (c == 1 && i + 1 < encoded.size()) {
            const char16_t next = encoded[i + 1];
            if (next == u'@')
                out += "\\\\";
            else
                out += QChar(next) + QString(":\\");
            ++i;
        } else if (c == 2 || c == 3) {
            out += '\\';
        } else if (c == 4) {
            out += "..\\";
        } else {
            out += QChar(c);
        }
    }
    return out;
}

} // namespace

// SUPBOOK

TSupBookRecord::TSupBookRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    // IsLocal and SheetCount read the words at 0 and 2 and rely on this minimum.
    if (DataSize() < 4)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

std::unique_ptr<TSupBookRecord> TSupBookRecord::CreateLocal(std::uint16_t sheetCount)
{
    std::vector<std::uint8_t> data{0, 0, 0x01, 0x04};
    SetWord(data, 0, sheetCount);
    return std::make_unique<TSupBookRecord>(ReferenceRecordId::SupBook, std::move(data));
}

std::unique_ptr<TBaseRecord> TSupBookRecord::Clone() const
{
    auto copy = std::make_unique<TSupBookRecord>(Id(), Data());
    copy->CopyChainFrom(*this);
    // The names are owned apart from the record's data, so each is cloned too. CopyFrom casts the
    // result back to TSupBookRecord, so this type must be returned.
    for (const auto &name : names_)
        copy->names_.push_back(name->Clone());
    return copy;
}

bool TSupBookRecord::IsLocal() const
{
    return DataSize() == 4 && GetWord(Data(), 2) == 0x0401;
}

std::uint16_t TSupBookRecord::SheetCount() const
{
    return GetWord(Data(), 0);
}

std::u16string TSupBookRecord::EncodedFileName() const
{
    std::size_t offset = 2;
    std::u16string text;
    return ReadString(2, Data(), offset, text) ? text : std::u16string();
}

std::u16string TSupBookRecord::SheetName(std::size_t index) const
{
    if (index >= SheetCount())
        return {};
    std::size_t offset = 2;
    std::u16string text;
    // The strings vary in length, so each one before the wanted name must be read to find where it
    // starts. String 0 is the file name, hence index + 1: sheet 0 takes two reads and sheet 2
    // takes four.
    for (std::size_t i = 0; i <= index + 1; ++i)
        if (!ReadString(2, Data(), offset, text))
            return {};
    return text;
}

void TSupBookRecord::SaveToStream(Stream &stream) const
{
    TBaseRecord::SaveToStream(stream);
    for (const auto &name : names_)
        name->SaveToStream(stream);
}

std::int64_t TSupBookRecord::TotalSize() const
{
    std::int64_t total = TBaseRecord::TotalSize();
    for (const auto &name : names_)
        total += name->TotalSize();
    return total;
}

std::u16string TExternNameRecord::Name() const
{
    std::size_t offset = 6;
    std::u16string text;
    return ReadString(1, Data(), offset, text) ? text : std::u16string();
}

// TReferences

void TReferences::AddSupBook(std::unique_ptr<TSupBookRecord> record)
{
    // The size before push_back is the index this record is about to get. If a second local book
    // is added, the later one becomes local_.
    if (record->IsLocal())
        local_ = static_cast<std::int32_t>(supBooks_.size());
    supBooks_.push_back(std::move(record));
}

void TReferences::AddExternName(std::unique_ptr<TBaseRecord> record)
{
    if (supBooks_.empty())
        RaiseMessage(MessageId::FileInvalid);
    supBooks_.back()->ExternNames().push_back(std::move(record));
}

void TReferences::LoadExternSheet(const TBaseRecord &record)
{
    if (record.DataSize() < 2)
        RaiseMessage(MessageId::FileInvalid);
    const std::size_t count = GetWord(record.Data(), 0);
    // The entries must be there, and all of them must fit the count word a save writes.
    if (ContinuedBytesLeft(&record, 2) < static_cast<std::int64_t>(6 * count) ||
        refs_.size() + count > 0xFFFF)
        RaiseMessage(MessageId::FileInvalid);
    const TBaseRecord *piece = &record;
    std::size_t position = 2;
    // piece and position carry over from one read to the next, so an entry may start in one record
    // and end in its CONTINUE. The size was checked before the first append, so a rejected record
    // leaves refs_ unchanged.
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t entry[6];
        ReadContinuedBytes(piece, position, 6, entry);
        refs_.push_back({static_cast<std::uint16_t>(entry[0] | entry[1] << 8),
                         static_cast<std::uint16_t>(entry[2] | entry[3] << 8),
                         static_cast<std::uint16_t>(entry[4] | entry[5] << 8)});
    }
}

std::int32_t TReferences::GetExternSheet(std::int32_t firstSheet, std::int32_t lastSheet)
{
    // A missing local book is made first, because AddSupBook sets local_ and the entry built below
    // needs it. Without a sheetCount_ callback the new book starts with a count of 0.
    if (local_ < 0) {
        const std::int32_t sheets = sheetCount_ ? sheetCount_() : 0;
        AddSupBook(TSupBookRecord::CreateLocal(static_cast<std::uint16_t>(sheets)));
    }
    const TExternRef wanted{static_cast<std::uint16_t>(local_), static_cast<std::uint16_t>(firstSheet),
                            static_cast<std::uint16_t>(lastSheet)};
    for (std::size_t i = 0; i < refs_.size(); ++i)
        if (refs_[i] == wanted)
            return static_cast<std::int32_t>(i);
    refs_.push_back(wanted);
    return static_cast<std::int32_t>(refs_.size() - 1);
}

void TReferences::CheckIndex(std::int32_t index) const
{
    if (index < 0 || index >= static_cast<std::int32_t>(refs_.size()))
        RaiseMessage(MessageId::IndexOutOfRange, {std::int64_t{index}, std::string("Sheet Reference"),
                                                  std::int64_t{0}, static_cast<std::int64_t>(refs_.size())});
}

std::int32_t TReferences::GetSheetOfExternSheet(std::int32_t index) const
{
    CheckIndex(index);
    const TExternRef &ref = refs_[static_cast<std::size_t>(index)];
    // With no local book local_ is -1, which matches no 16-bit SupBook. A single sheet that was
    // deleted has 65535 in both fields, so the result is then 65535 and not -1.
    if (ref.SupBook == local_ && ref.FirstSheet == ref.LastSheet)
        return ref.FirstSheet;
    return -1;
}

void TReferences::SetSheetOfExternSheet(std::int32_t index, std::int32_t sheet)
{
    CheckIndex(index);
    if (local_ < 0)
        AddSupBook(TSupBookRecord::CreateLocal(static_cast<std::uint16_t>(sheetCount_ ? sheetCount_() : 0)));
    // The whole entry is replaced, so a range or an external entry becomes one local sheet for
    // each formula that uses this index.
    refs_[static_cast<std::size_t>(index)] = {static_cast<std::uint16_t>(local_),
                                              static_cast<std::uint16_t>(sheet),
                                              static_cast<std::uint16_t>(sheet)};
}

QString TReferences::GetExternSheetName(std::int32_t index,
                                        const std::function<QString(std::int32_t)> &sheetName) const
{
    CheckIndex(index);
    const TExternRef &ref = refs_[static_cast<std::size_t>(index)];
    if (ref.SupBook >= supBooks_.size())
        return QString();
    const TSupBookRecord &book = *supBooks_[ref.SupBook];
    const auto nameOf = [&](std::uint16_t sheet) {
        if (book.IsLocal())
            return sheetName && sheet != DeletedSheet ? sheetName(sheet) : QString();
        return QString::fromStdU16String(book.SheetName(sheet));
    };
    QString sheet = nameOf(ref.FirstSheet);
    if (ref.FirstSheet != ref.LastSheet)
        sheet += ":" + nameOf(ref.LastSheet);
    QString file;
    if (!book.IsLocal()) {
        file = DecodeFileName(book.EncodedFileName());
        if (!sheet.isEmpty()) {
            // The bracket opens after the last separator: in C:\dir\Book.xls the last backslash is
            // at 6, so '[' goes in at 7, giving C:\dir\[Book.xls]. With no separator both searches
            // return -1 and cut is 0.
            const qsizetype cut = std::max(file.lastIndexOf('\\'), file.lastIndexOf(':')) + 1;
            file.insert(cut, '[');
            file += ']';
        }
    }
    const QString result = file + sheet;
    return result.isEmpty() ? QString() : "'" + result + "'!";
}

QString TReferences::ExternNameText(std::int32_t index, std::int32_t nameIndex) const
{
    CheckIndex(index);
    const TExternRef &ref = refs_[static_cast<std::size_t>(index)];
    if (ref.SupBook >= supBooks_.size())
        return QString();
    const auto &names = supBooks_[ref.SupBook]->ExternNames();
    if (nameIndex < 1 || nameIndex > static_cast<std::int32_t>(names.size()))
        return QString();
    // AddExternName takes any TBaseRecord, so the type is tested here; a record of another type
    // gives an empty text.
    const auto *name =
        dynamic_cast<const TExternNameRecord *>(names[static_cast<std::size_t>(nameIndex - 1)].get());
    return name ? QString::fromStdU16String(name->Name()) : QString();
}

void TReferences::InsertSheets(std::int32_t position, std::int32_t count)
{
    for (TExternRef &ref : refs_) {
        if (ref.SupBook != local_)
            continue;
        for (std::uint16_t *sheet : {&ref.FirstSheet, &ref.LastSheet}) {
            // Deletion is tested before the shift, or deleted sheets would be renumbered like the
            // rest. With position 2 and count -2, sheets 2 and 3 become 65535 and sheet 4 becomes
            // 2. The shift leaves 65534 and 65535 alone.
            if (count < 0 && *sheet >= position && *sheet <= position - count - 1)
                *sheet = DeletedSheet;
            else if (*sheet < 65534 && *sheet >= position)
                IncMax(*sheet, count, SheetLimit);
        }
    }
    if (local_ >= 0) {
        TSupBookRecord &book = *supBooks_[static_cast<std::size_t>(local_)];
        if (!book.IsLocal())
            RaiseMessage(MessageId::FileInvalid);
        IncWord(book.Data(), 0, count, SheetLimit);
    }
}

void TReferences::Clear()
{
    supBooks_.clear();
    refs_.clear();
    local_ = -1;
}

void TReferences::CopyFrom(const TReferences &other)
{
    // Clearing comes first, so other must be a different object. sheetCount_ is not copied: this
    // object goes on using its own callback.
    Clear();
    for (const auto &book : other.supBooks_)
        supBooks_.push_back(
            std::unique_ptr<TSupBookRecord>(static_cast<TSupBookRecord *>(book->Clone().release())));
    refs_ = other.refs_;
    local_ = other.local_;
}

void TReferences::SaveToStream(Stream &stream) const
{
    for (const auto &book : supBooks_)
        book->SaveToStream(stream);
    std::size_t written = 0;
    // The body runs once even with no entries, which writes an EXTERNSHEET with a count of 0. The
    // count word is in the first record and covers all entries, so 1371 entries give a first
    // record of 1370 and a CONTINUE with one.
    do {
        const std::size_t n = std::min(EntriesPerRecord, refs_.size() - written);
        const bool first = written == 0;
        std::vector<std::uint8_t> bytes(4 + (first ? 2 : 0) + 6 * n);
        SetWord(bytes, 0, first ? ReferenceRecordId::ExternSheet : RecordId::Continue);
        SetWord(bytes, 2, static_cast<std::uint16_t>(bytes.size() - 4));
        std::size_t at = 4;
        if (first) {
            SetWord(bytes, 4, static_cast<std::uint16_t>(refs_.size()));
            at = 6;
        }
        for (std::size_t i = 0; i < n; ++i, at += 6) {
            const TExternRef &ref = refs_[written + i];
            SetWord(bytes, at, ref.SupBook);
            SetWord(bytes, at + 2, ref.FirstSheet);
            SetWord(bytes, at + 4, ref.LastSheet);
        }
        WriteExactly(stream, bytes.data(), bytes.size());
        written += n;
    } while (written < refs_.size());
}

std::int64_t TReferences::TotalSize() const
{
    std::int64_t total = 0;
    for (const auto &book : supBooks_)
        total += book->TotalSize();
    const auto n = static_cast<std::int64_t>(refs_.size());
    // This must match SaveToStream: a 4-byte header for each started block of 8220 entry bytes,
    // the count word, and 6 bytes per entry. For 1371 entries that is 4 * 2 + 2 + 8226 = 8236.
    return total + (n == 0 ? 6 : 4 * ((6 * n - 1) / 8220 + 1) + 2 + 6 * n);
}

} // namespace spreadsheet
