// Sheet names, bound sheets and the validity of defined names.
#include "spreadsheet/workbook/TSheetNameList.h"

#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EngineMessages.h"

#include <algorithm>

#include <QString>

namespace spreadsheet {

namespace {

// Keeps sheet names sorted, so that one binary search tells both whether a name is held and where
// to insert it. An entry is a base name plus a number, where 0 means no number, and AddUniqueName
// continues from the highest number of a base. TBoundSheetList changes the names before the
// records, so a refused duplicate leaves the records untouched. ValidName stands apart and judges
// defined names by character codes and by their likeness to cell references.
std::string Utf8(const std::u16string &text)
{
    return QString::fromStdU16String(text).toStdString();
}

void CheckSheetIndex(std::int32_t index, std::size_t count)
{
    // The sign is tested before the cast, which would turn a negative index into a huge one.
    if (index < 0 || std::size_t(index) >= count)
        RaiseMessage(MessageId::InvalidSheetNumber,
                     {std::int64_t{index}, std::int64_t{0}, std::int64_t(count) - 1});
}

} // namespace

std::u16string TSheetNameList::Entry::FullName() const
{
    // Base "Sheet" with suffix 3 gives "Sheet3"; suffix 0 leaves the base alone.
    if (Suffix == 0)
        return Name;
    return Name + QString::number(Suffix).toStdU16String();
}

std::u16string TSheetNameList::MakeValidSheetName(const std::u16string &name)
{
    // Characters are replaced one for one below, so the length after this cut is final. An empty
    // name stays empty.
    std::u16string clean = name.substr(0, MaxSheetNameLength);
    for (char16_t &c : clean) {
        if (c == u'/' || c == u'\\' || c == u'?' || c == u'[' || c == u']' || c == u'*')
            c = u'_';
        else if (c == u':')
            c = u'.';
    }
    return clean;
}

int TSheetNameList::Compare(const std::u16string &a, const std::u16string &b)
{
    // Length decides first, so "Sheet9" comes before "Sheet10", which plain character order would
    // reverse.
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    return a.compare(b) < 0 ? -1 : (a == b ? 0 : 1);
}

// Relies on items_ being sorted by full name under Compare. On a miss, index is the place where
// the name belongs, which may be Count().
bool TSheetNameList::FindFull(const std::u16string &name, std::size_t &index) const
{
    const auto at = std::lower_bound(items_.begin(), items_.end(), name, [](const Entry &e, const auto &n) {
        return Compare(e.FullName(), n) < 0;
    });
    index = std::size_t(at - items_.begin());
    return at != items_.end() && at->FullName() == name;
}

bool TSheetNameList::FindBase(const std::u16string &name, std::size_t &index) const
{
    // The entries are ordered by full name, so the entries of one base are
    // not together: the one with the highest suffix decides.
    bool found = false;
    // found is tested before items_[index] is read, because until the first match index is still
    // whatever the caller passed in.
    for (std::size_t i = 0; i < items_.size(); ++i)
        if (items_[i].Name == name && (!found || items_[i].Suffix > items_[index].Suffix)) {
            index = i;
            found = true;
        }
    // A miss still sets index, to the place of the name itself.
    if (!found)
        FindFull(name, index);
    return found;
}

void TSheetNameList::Add(const std::u16string &name)
{
    std::size_t index = 0;
    if (FindFull(name, index))
        RaiseMessage(MessageId::SheetNameExists, {Utf8(name)});
    items_.insert(items_.begin() + std::ptrdiff_t(index), Entry{name, 0});
}

std::u16string TSheetNameList::AddUniqueName(const std::u16string &name)
{
    std::size_t index = 0;
    Entry entry{name, 0};
    if (FindBase(name, index)) {
        entry.Suffix = items_[index].Suffix + 1;
        // A name given to Add is a base of its own with suffix 0, so the next number may be taken.
        // With "Sheet", "Sheet1" numbered from it and a separately added "Sheet2", the highest
        // suffix is 1, 2 is found taken, and the result is "Sheet3".
        while (FindFull(entry.FullName(), index))
            ++entry.Suffix;
    }
    // The insertion place must be that of the final full name, or the order the binary search
    // needs is lost.
    FindFull(entry.FullName(), index);
    items_.insert(items_.begin() + std::ptrdiff_t(index), entry);
    return entry.FullName();
}

void TSheetNameList::Delete(const std::u16string &name)
{
    std::size_t index = 0;
    if (!FindFull(name, index))
        RaiseMessage(MessageId::LogicalError);
    items_.erase(items_.begin() + std::ptrdiff_t(index));
}

void TSheetNameList::Rename(const std::u16string &oldName, const std::u16string &newName)
{
    if (oldName == newName)
        return;
    std::size_t index = 0;
    // Tested before the old name is deleted, so a refused rename leaves the list unchanged.
    if (FindFull(newName, index))
        RaiseMessage(MessageId::SheetNameExists, {Utf8(newName)});
    Delete(oldName);
    Add(newName);
}

void TBoundSheetList::Add(std::unique_ptr<TBaseRecord> boundSheet)
{
    auto *record = dynamic_cast<TBoundSheetRecord *>(boundSheet.get());
    if (!record)
        RaiseMessage(MessageId::LogicalError);
    // record points into the object boundSheet owns, so the name is read before ownership moves
    // on.
    SheetNames.Add(record->SheetName());
    BoundSheets.Add(std::move(boundSheet));
}

void TBoundSheetList::InsertSheet(std::size_t index, std::uint16_t optionFlags, const std::u16string &name)
{
    // The name may gain a number here, so the record is created with the returned name and not the
    // one passed in.
    const std::u16string unique = SheetNames.AddUniqueName(name);
    BoundSheets.Insert(index, TBoundSheetRecord::CreateNew(optionFlags, unique));
}

void TBoundSheetList::DeleteSheet(std::size_t index)
{
    // The name comes from the record, so it has to be removed before the record is deleted.
    SheetNames.Delete(BoundSheets.GetSheetName(index));
    BoundSheets.Delete(index);
}

void TBoundSheetList::Clear()
{
    SheetNames.Clear();
    BoundSheets.Clear();
}

void TBoundSheetList::SaveRangeToStream(Stream &stream, std::int32_t index) const
{
    CheckSheetIndex(index, Count());
    BoundSheets.Item(std::size_t(index))->SaveToStream(stream);
}

std::int64_t TBoundSheetList::TotalRangeSize(std::int32_t index) const
{
    CheckSheetIndex(index, Count());
    return BoundSheets.Item(std::size_t(index))->TotalSize();
}

bool ValidName(const std::u16string &name, std::uint16_t &optionFlags)
{
    if (name.empty() || name.size() > 254)
        return false;
    if (name == u"R" || name == u"r")
        return false;
    // Comes before the forbidden test, which would refuse these codes. The flag is added with OR,
    // so other bits stay, and no other path changes optionFlags.
    if (name.size() == 1 && name[0] < 13) {
        optionFlags |= 0x20;
        return true;
    }
    auto forbidden = [](char16_t c) {
        return c <= 47 || (c >= 58 && c <= 62) || c == 64 || c == 91 || c == 93 || c == 123 || c == 125 ||
               c == 126 || (c >= 127 && c <= 180) || (c >= 182 && c <= 191);
    };
    if (std::any_of(name.begin(), name.end(), forbidden))
        return false;
    // Of the codes the test above lets through, this refuses digits and "?" in first place only.
    if (name[0] < 65)
        return false;
    auto letter = [](char16_t c) { return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'); };
    auto digitsFrom = [&](std::size_t from) {
        return std::all_of(name.begin() + std::ptrdiff_t(from), name.end(),
                           [](char16_t c) { return c >= u'0' && c <= u'9'; });
    };
    // Only a name that begins with a letter can look like a cell reference.
    if (!letter(name[0]))
        return true;
    if (name.size() == 1)
        return true;
    // One letter followed by digits alone reads as a cell: "A1" is refused, "A1B" is accepted.
    if (!letter(name[1]))
        return !digitsFrom(1);
    // all_of is true for an empty range, so without this length test "AB" would be refused. "AB12"
    // is refused as a cell, while "TAX2" passes because its third character is no digit.
    if (name.size() > 2)
        return !digitsFrom(2);
    return true;
}

} // namespace spreadsheet
