// Hyperlink records.
#include "spreadsheet/drawing/THLinkRecord.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/core/EngineMessages.h"
#include "spreadsheet/core/Stream.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace spreadsheet {

namespace {

using ClassId = std::array<std::uint8_t, 16>;
// StoreRange fills the first 8 bytes of an HLINK record, and this id follows at offset 8. It
// differs from UrlMoniker only in its first byte, so the two are easily confused.
constexpr ClassId StdLink{0xD0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                          0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr ClassId UrlMoniker{0xE0, 0xC9, 0xEA, 0x79, 0xF9, 0xBA, 0xCE, 0x11,
                             0x8C, 0x82, 0x00, 0xAA, 0x00, 0x4B, 0xA9, 0x0B};
constexpr ClassId FileMoniker{0x03, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                              0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// HasDescription and GuidAndTime each cover two bits. GetHyperLink takes either bit of 0x14 as a
// sign that a description is present, while SetHyperLink sets both. Either bit of 0x60 keeps a
// link from being read as a URL, file or UNC link.
constexpr std::uint32_t HasMoniker = 0x01, Absolute = 0x02, HasDescription = 0x14, HasTextMark = 0x08,
                        HasFrame = 0x80, UncPath = 0x100, GuidAndTime = 0x60;
// The part present in each record: the range at 0, the class id at 8, a 32-bit value at 24 and the
// flags at 28. The optional parts start right after it.
constexpr std::size_t FixedSize = 32;
constexpr std::u16string_view UpLevel = u"..\\";

// Reads the optional parts, never past the record's data.
class Cursor
{
public:
    // Only a reference is kept, so the vector must outlive the cursor and stay unchanged while it
    // reads.
    explicit Cursor(const std::vector<std::uint8_t> &data) : data_(data) {}
    void Need(std::size_t count) const
    {
        // Comparing with the bytes left, rather than adding count to at_, cannot wrap round for a
        // huge count taken from the record.
        if (at_ > data_.size() || data_.size() - at_ < count)
            RaiseMessage(MessageId::ErrorReadingRecord);
    }
    std::uint16_t Word()
    {
        Need(2);
        at_ += 2;
        return GetWord(data_, at_ - 2);
    }
    std::uint32_t Long()
    {
        // The check comes before at_ moves, so a failed read leaves the position where it was.
        Need(4);
        at_ += 4;
        return GetLongWord(data_, at_ - 4);
    }
    void Skip(std::size_t count)
    {
        Need(count);
        at_ += count;
    }
    // Looks ahead without moving or raising, so GetHyperLink can try one moniker id after another.
    // The caller skips the 16 bytes once an id matches.
    bool Has(const ClassId &id) const
    {
        return at_ <= data_.size() && data_.size() - at_ >= 16 &&
               std::equal(id.begin(), id.end(), data_.begin() + static_cast<std::ptrdiff_t>(at_));
    }
    // count UTF-16 characters; the text ends at the first null.
    std::u16string Chars(std::uint64_t count)
    {
        // Halving the bytes left avoids doubling count, and a bad count is refused before the loop
        // starts. The min keeps the subtraction from wrapping if at_ lies past the end.
        if (count > (data_.size() - std::min(at_, data_.size())) / 2)
            RaiseMessage(MessageId::ErrorReadingRecord);
        std::u16string text;
        bool ended = false;
        // The loop runs on to count after a null so that the position ends behind the whole field.
        // Stopping early would make the next field start in the middle of this one.
        for (std::uint64_t i = 0; i < count; ++i) {
            const char16_t c = Word();
            ended = ended || c == 0;
            if (!ended)
                text.push_back(c);
        }
        return text;
    }
    std::string Bytes8(std::uint64_t count)
    {
        Need(count);
        std::string text(data_.begin() + static_cast<std::ptrdiff_t>(at_),
                         data_.begin() + static_cast<std::ptrdiff_t>(at_ + count));
        // The position moves by the full count, although the returned text may be cut at a null.
        at_ += count;
        if (const auto zero = text.find('\0'); zero != std::string::npos)
            text.resize(zero);
        return text;
    }
    // A 32-bit character count including the null, then the characters.
    std::u16string CountedString() { return Chars(Long()); }

private:
    const std::vector<std::uint8_t> &data_;
    std::size_t at_ = FixedSize;
};

void PutWord(std::vector<std::uint8_t> &data, std::uint16_t value)
{
    data.push_back(std::uint8_t(value));
    data.push_back(std::uint8_t(value >> 8));
}
void PutLong(std::vector<std::uint8_t> &data, std::uint32_t value)
{
    PutWord(data, std::uint16_t(value));
    PutWord(data, std::uint16_t(value >> 16));
}
void PutChars(std::vector<std::uint8_t> &data, std::u16string_view text)
{
    for (char16_t c : text)
        PutWord(data, c);
}
// The stored count includes the null, as CountedString expects: "abc" is written as 4, three
// characters and a zero word, 12 bytes in all.
void PutCounted(std::vector<std::uint8_t> &data, const std::u16string &text)
{
    PutLong(data, static_cast<std::uint32_t>(text.size() + 1));
    PutChars(data, text);
    PutWord(data, 0);
}
void PutClass(std::vector<std::uint8_t> &data, const ClassId &id)
{
    data.insert(data.end(), id.begin(), id.end());
}

// Both rows come first, then both columns. HLINK holds this block at offset 0 and the screen tip
// at offset 2. The caller must provide 8 bytes from at.
void StoreRange(std::vector<std::uint8_t> &data, std::size_t at, const TXlsCellRange &range)
{
    SetWord(data, at, static_cast<std::uint16_t>(range.Top));
    SetWord(data, at + 2, static_cast<std::uint16_t>(range.Bottom));
    SetWord(data, at + 4, static_cast<std::uint16_t>(range.Left));
    SetWord(data, at + 6, static_cast<std::uint16_t>(range.Right));
}

// Shared edges count as inside, so a range is inside itself.
bool Inside(const TXlsCellRange &inner, const TXlsCellRange &outer)
{
    return inner.Left >= outer.Left && inner.Right <= outer.Right && inner.Top >= outer.Top &&
           inner.Bottom <= outer.Bottom;
}

// One common cell is enough, since the bounds are inclusive.
bool Meets(const TXlsCellRange &a, const TXlsCellRange &b)
{
    return a.Left <= b.Right && a.Right >= b.Left && a.Top <= b.Bottom && a.Bottom >= b.Top;
}

} // namespace

// Screen tip

std::unique_ptr<TScreenTipRecord> TScreenTipRecord::CreateNew(const std::u16string &tip)
{
    // A screen tip is one word, four words for the range, then the text with its null. The range
    // stays zero here because THLinkRecord::SaveToStream fills it in from the link when writing.
    std::vector<std::uint8_t> data;
    PutWord(data, 0x0800);
    for (int i = 0; i < 4; ++i)
        PutWord(data, 0);
    PutChars(data, tip);
    PutWord(data, 0);
    return std::make_unique<TScreenTipRecord>(RecordId::HLinkTooltip, std::move(data));
}

std::u16string TScreenTipRecord::Tip() const
{
    std::u16string tip;
    // The text starts at 10, after the leading word and the 8-byte range. The at + 1 test leaves
    // out an odd last byte, and text without a null ends with the data.
    for (std::size_t at = 10; at + 1 < DataSize(); at += 2) {
        const char16_t c = GetWord(Data(), at);
        if (c == 0)
            break;
        tip.push_back(c);
    }
    return tip;
}

void TScreenTipRecord::SetRange(const TXlsCellRange &range)
{
    // A tip too short to hold a range is left as it is.
    if (DataSize() >= 10)
        StoreRange(Data(), 2, range);
}

// HLINK

THLinkRecord::THLinkRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    // The other methods read and write offsets 0 to 31 without checking, and they rely on this
    // test. SetHyperLink keeps it true by carrying these bytes over.
    if (DataSize() < FixedSize)
        RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

std::unique_ptr<THLinkRecord> THLinkRecord::CreateNew(const TXlsCellRange &range, const THyperLink &link)
{
    // The fixed part must exist before SetHyperLink is called, because that method copies it from
    // the record and then adds the optional parts and the flags.
    std::vector<std::uint8_t> data(FixedSize, 0);
    StoreRange(data, 0, range);
    std::copy(StdLink.begin(), StdLink.end(), data.begin() + 8);
    SetLongWord(data, 24, 2);
    auto record = std::make_unique<THLinkRecord>(RecordId::HLink, std::move(data));
    record->SetHyperLink(link);
    return record;
}

TScreenTipRecord *THLinkRecord::ScreenTip() const
{
    for (const auto &attached : AttachedRecords())
        if (auto *tip = dynamic_cast<TScreenTipRecord *>(attached.get()))
            return tip;
    return nullptr;
}

void THLinkRecord::AttachRecord(std::unique_ptr<TBaseRecord> record)
{
    // A tip that arrives as a general record is rebuilt as a TScreenTipRecord. ScreenTip and
    // SaveToStream recognise tips by type, so otherwise the hint would not be found and its range
    // would not be refreshed.
    if (record && record->Id() == RecordId::HLinkTooltip && !dynamic_cast<TScreenTipRecord *>(record.get()))
        record = std::make_unique<TScreenTipRecord>(record->Id(), record->Data());
    TBaseRecord::AttachRecord(std::move(record));
}

std::unique_ptr<TBaseRecord> THLinkRecord::Clone() const
{
    auto copy = std::make_unique<THLinkRecord>(Id(), Data());
    copy->CopyChainFrom(*this);
    return copy;
}

THyperLink THLinkRecord::GetHyperLink() const
{
    THyperLink link;
    // The flags say which parts follow, but the parts carry no tags of their own. They must be
    // read in the order SetHyperLink writes them: description, frame, target, text mark.
    const std::uint32_t flags = GetLongWord(Data(), 28);
    Cursor in(Data());
    if (flags & HasDescription)
        link.Description = in.CountedString();
    if (flags & HasFrame)
        link.TargetFrame = in.CountedString();
    // A URL needs both low bits and the matching id; a file link needs only the lowest bit. A UNC
    // path has bit 0x100 and no class id, so SetHyperLink gives a plain one the flags 0x103.
    if ((flags & 3) == 3 && !(flags & GuidAndTime) && !(flags & UncPath) && in.Has(UrlMoniker)) {
        link.LinkType = THyperLinkType::URL;
        in.Skip(16);
        // The length is in bytes and includes the null. An 8-character address is stored with
        // length 18, giving 9 characters to read, and Chars drops the null.
        link.Text = in.Chars(in.Long() / 2);
    } else if ((flags & HasMoniker) && !(flags & GuidAndTime) && !(flags & UncPath) && in.Has(FileMoniker)) {
        link.LinkType = THyperLinkType::LocalFile;
        in.Skip(16);
        // Leading parent steps are stored as a number, not as text. A count of 2 with the path
        // a.xls becomes ..\..\a.xls below.
        const std::uint16_t upLevels = in.Word();
        const std::string shortPath = in.Bytes8(in.Long());
        // These 24 bytes are the 32-bit marker and the 20 zeros that SetHyperLink writes after the
        // short path.
        in.Skip(24);
        const std::uint32_t unicodeSize = in.Long();
        std::u16string path;
        // The 16-bit path is preferred when there is one. The 8-bit path has been read in either
        // case, since the cursor has to get past it.
        if (unicodeSize > 0) {
            const std::uint32_t bytes = in.Long();
            in.Word();
            path = in.Chars(bytes / 2);
        } else {
            path = CompressedToWide(shortPath);
        }
        for (std::uint16_t i = 0; i < upLevels; ++i)
            link.Text += UpLevel;
        link.Text += path;
    } else if ((flags & 3) == 3 && !(flags & GuidAndTime) && (flags & UncPath)) {
        link.LinkType = THyperLinkType::UNC;
        link.Text = in.CountedString();
    } else {
        link.LinkType = THyperLinkType::CurrentWorkbook;
    }
    if (flags & HasTextMark)
        link.TextMark = in.CountedString();
    // The hint lies in the attached tip record, not in the link's own bytes.
    if (const TScreenTipRecord *tip = ScreenTip())
        link.Hint = tip->Tip();
    return link;
}

void THLinkRecord::SetHyperLink(const THyperLink &link)
{
    // Everything after the fixed part is built anew and the flags start from zero, so parts of the
    // former link do not linger. The range in the first 8 bytes is kept.
    std::vector<std::uint8_t> data(Data().begin(), Data().begin() + FixedSize);
    std::uint32_t flags = 0;
    if (!link.Description.empty()) {
        flags |= HasDescription;
        PutCounted(data, link.Description);
    }
    if (!link.TargetFrame.empty()) {
        flags |= HasFrame;
        PutCounted(data, link.TargetFrame);
    }
    // With an empty Text no moniker bits are set, so the link reads back as CurrentWorkbook
    // whatever its LinkType was.
    if (!link.Text.empty()) {
        switch (link.LinkType) {
        case THyperLinkType::URL:
            flags = (flags | HasMoniker | Absolute) & ~(UncPath | GuidAndTime);
            PutClass(data, UrlMoniker);
            // Two bytes for each character and two for the null, a count in bytes, unlike the
            // character count PutCounted writes.
            PutLong(data, static_cast<std::uint32_t>(2 * link.Text.size() + 2));
            PutChars(data, link.Text);
            PutWord(data, 0);
            break;
        case THyperLinkType::LocalFile: {
            flags = (flags | HasMoniker) & ~(UncPath | GuidAndTime);
            std::u16string_view path = link.Text;
            std::uint16_t upLevels = 0;
            while (path.substr(0, UpLevel.size()) == UpLevel) {
                path.remove_prefix(UpLevel.size());
                ++upLevels;
            }
            const std::u16string rest(path);
            const std::string shortPath = WideToCompressed(rest);
            PutClass(data, FileMoniker);
            PutWord(data, upLevels);
            // The 8-bit length counts the null as well, so a.xls is stored with 6.
            PutLong(data, static_cast<std::uint32_t>(shortPath.size() + 1));
            data.insert(data.end(), shortPath.begin(), shortPath.end());
            data.push_back(0);
            PutLong(data, 0xDEADFFFF);
            data.insert(data.end(), 20, 0);
            if (IsWide(rest)) {
                // The first size covers what follows it: 4 bytes for the second size, 2 for the
                // word and the characters. A 5-character path gives 16 and 10. These characters
                // have no null, and a first size of 0 tells the reader to use the 8-bit path.
                PutLong(data, static_cast<std::uint32_t>(2 * rest.size() + 6));
                PutLong(data, static_cast<std::uint32_t>(2 * rest.size()));
                PutWord(data, 3);
                PutChars(data, rest);
            } else {
                PutLong(data, 0);
            }
            break;
        }
        case THyperLinkType::UNC:
            flags = (flags | HasMoniker | Absolute | UncPath) & ~GuidAndTime;
            PutCounted(data, link.Text);
            break;
        // Text is not stored for this kind; the place in the workbook is carried by TextMark.
        case THyperLinkType::CurrentWorkbook:
            flags &= ~(HasMoniker | Absolute | UncPath | GuidAndTime);
            break;
        }
    }
    if (!link.TextMark.empty()) {
        flags |= HasTextMark;
        PutCounted(data, link.TextMark);
    }
    // The limit is checked before Data() is replaced, so a link that is too long leaves the record
    // and its tip as they were.
    if (data.size() > 0xFFFF)
        RaiseMessage(MessageId::InvalidStringRecord);
    SetLongWord(data, 28, flags);
    Data() = std::move(data);

    auto &attached = AttachedRecords();
    // The old tip goes first because ScreenTip returns the first one it finds. An empty hint
    // therefore leaves the link without a tip.
    std::erase_if(attached, [](const auto &r) { return r->Id() == RecordId::HLinkTooltip; });
    if (!link.Hint.empty())
        TBaseRecord::AttachRecord(TScreenTipRecord::CreateNew(link.Hint));
}

TXlsCellRange THLinkRecord::GetRange() const
{
    // The range is built in the order left, top, right, bottom, while the record holds top,
    // bottom, left, right, hence the mixed offsets.
    return {GetWord(Data(), 4), GetWord(Data(), 0), GetWord(Data(), 6), GetWord(Data(), 2)};
}

void THLinkRecord::SetRange(const TXlsCellRange &range)
{
    StoreRange(Data(), 0, range);
}

void THLinkRecord::Offset(std::int64_t rowDelta, std::int64_t columnDelta)
{
    // Offsets 0 and 2 are the two rows, 4 and 6 the two columns. The limits are the last row and
    // column of a BIFF8 sheet.
    for (std::size_t at : {0u, 2u})
        IncWord(Data(), at, rowDelta, 65535);
    for (std::size_t at : {4u, 6u})
        IncWord(Data(), at, columnDelta, 255);
}

void THLinkRecord::SaveToStream(Stream &stream) const
{
    WriteOwnBytes(stream);
    for (const auto &attached : AttachedRecords()) {
        if (const auto *tip = dynamic_cast<const TScreenTipRecord *>(attached.get())) {
            // The tip repeats the link's range, which may have moved since the tip was made. A
            // temporary copy gets the current range, so the attached tip stays unchanged in this
            // const method.
            TScreenTipRecord ranged(tip->Id(), tip->Data());
            ranged.SetRange(GetRange());
            ranged.SaveToStream(stream);
        } else {
            attached->SaveToStream(stream);
        }
    }
}

// THLinkList

void THLinkList::CopyFrom(const THLinkList &other)
{
    // The copies are added behind the links already here. The cast holds because
    // THLinkRecord::Clone makes a THLinkRecord.
    for (const auto &link : other.items_)
        items_.emplace_back(static_cast<THLinkRecord *>(link->Clone().release()));
}

void THLinkList::Sort()
{
    // Order is by top row, then left column. Links starting at the same cell keep their relative
    // order.
    std::stable_sort(items_.begin(), items_.end(), [](const auto &a, const auto &b) {
        const TXlsCellRange ra = a->GetRange(), rb = b->GetRange();
        return std::pair(ra.Top, ra.Left) < std::pair(rb.Top, rb.Left);
    });
}

void THLinkList::ArrangeInsertRange(const TXlsCellRange &inserted, std::int64_t rowCount,
                                    std::int64_t columnCount)
{
    // The counts are numbers of copies of the inserted block, not of rows or columns: a block 2
    // rows high with rowCount 3 moves links by 6.
    const std::int64_t height = inserted.Bottom - inserted.Top + 1,
                       width = inserted.Right - inserted.Left + 1;
    for (const auto &link : items_) {
        TXlsCellRange r = link->GetRange();
        // Only links lying wholly within the block's columns follow a row insertion; one that
        // reaches outside them stays put. The column branch applies the same rule to rows.
        if (rowCount > 0 && r.Left >= inserted.Left && r.Right <= inserted.Right) {
            const std::int64_t by = height * rowCount;
            if (r.Top >= inserted.Top)
                r.Top = static_cast<std::int32_t>(std::min<std::int64_t>(r.Top + by, 65535));
            // The two edges are tested separately, so a link across the insertion point grows.
            // With 4 rows inserted at row 5, rows 3 to 8 become 3 to 12, while rows 5 to 6 become
            // 9 to 10. Results stop at the last row.
            if (r.Bottom >= inserted.Top)
                r.Bottom = static_cast<std::int32_t>(std::min<std::int64_t>(r.Bottom + by, 65535));
        }
        if (columnCount > 0 && r.Top >= inserted.Top && r.Bottom <= inserted.Bottom) {
            const std::int64_t by = width * columnCount;
            if (r.Left >= inserted.Left)
                r.Left = static_cast<std::int32_t>(std::min<std::int64_t>(r.Left + by, 255));
            if (r.Right >= inserted.Left)
                r.Right = static_cast<std::int32_t>(std::min<std::int64_t>(r.Right + by, 255));
        }
        link->SetRange(r);
    }
}

void THLinkList::InsertAndCopyRange(const TXlsCellRange &source, std::int64_t destRow,
                                    std::int64_t destColumn, std::int64_t rowCopies,
                                    std::int64_t columnCopies)
{
    const std::int64_t height = source.Bottom - source.Top + 1, width = source.Right - source.Left + 1;
    // Where the source block stands after the insertions. Inserting at or before it pushes its
    // links along, so they must be looked for at the new place.
    TXlsCellRange moved = source;
    if (rowCopies > 0) {
        ArrangeInsertRange({source.Left, static_cast<std::int32_t>(destRow), source.Right,
                            static_cast<std::int32_t>(destRow + height - 1)},
                           rowCopies, 0);
        if (destRow <= source.Top) {
            moved.Top += static_cast<std::int32_t>(height * rowCopies);
            moved.Bottom += static_cast<std::int32_t>(height * rowCopies);
        }
    }
    if (columnCopies > 0) {
        ArrangeInsertRange({static_cast<std::int32_t>(destColumn), source.Top,
                            static_cast<std::int32_t>(destColumn + width - 1), source.Bottom},
                           0, columnCopies);
        if (destColumn <= source.Left) {
            moved.Left += static_cast<std::int32_t>(width * columnCopies);
            moved.Right += static_cast<std::int32_t>(width * columnCopies);
        }
    }
    // Copies are gathered apart because adding to items_ inside the loop could invalidate its
    // iterators, and new links would be copied in turn.
    std::vector<std::unique_ptr<THLinkRecord>> copies;
    for (const auto &link : items_) {
        if (!Inside(link->GetRange(), moved))
            continue;
        for (std::int64_t k = 0; k < rowCopies; ++k) {
            auto copy = std::unique_ptr<THLinkRecord>(static_cast<THLinkRecord *>(link->Clone().release()));
            // The link keeps its place within the block. With source rows 2 to 3, destRow 10 and
            // two copies, a link in row 3 moves by 8 and by 10, to rows 11 and 13. With destRow 0
            // the source first moves to 6 to 7, and the offsets are -6 and -4.
            copy->Offset(destRow + height * k - moved.Top, 0);
            copies.push_back(std::move(copy));
        }
        for (std::int64_t k = 0; k < columnCopies; ++k) {
            auto copy = std::unique_ptr<THLinkRecord>(static_cast<THLinkRecord *>(link->Clone().release()));
            copy->Offset(0, destColumn + width * k - moved.Left);
            copies.push_back(std::move(copy));
        }
    }
    for (auto &copy : copies)
        items_.push_back(std::move(copy));
}

void THLinkList::DeleteRange(const TXlsCellRange &range, std::int64_t rowCount, std::int64_t columnCount)
{
    // The deleted band: rows Top..Top+rowCount-1 across the range's columns,
    // or columns Left..Left+columnCount-1 across its rows.
    for (std::size_t i = items_.size(); i-- > 0;) {
        // Going from the last link to the first means that removing one does not shift those still
        // to be visited.
        TXlsCellRange r = items_[i]->GetRange();
        const auto shrink = [](std::int32_t &first, std::int32_t &last, std::int64_t position,
                               std::int64_t count) {
            const std::int64_t end = position + count;
            // An edge behind the band moves up by count. Inside the band, the first edge goes to
            // the band's start and the last edge to just before it. Deleting rows 5 to 7 turns 6
            // to 10 into 5 to 7, 3 to 6 into 3 to 4, and 3 to 10 into 3 to 7.
            const std::int64_t newFirst = first >= end ? first - count : first >= position ? position : first;
            const std::int64_t newLast = last >= end ? last - count : last >= position ? position - 1 : last;
            first = static_cast<std::int32_t>(newFirst);
            last = static_cast<std::int32_t>(newLast);
        };
        if (rowCount > 0 && r.Left >= range.Left && r.Right <= range.Right) {
            // A link wholly inside the band is removed before shrink, which would turn it into an
            // empty range ending before its start.
            if (r.Top >= range.Top && r.Bottom < range.Top + rowCount) {
                Delete(i);
                continue;
            }
            shrink(r.Top, r.Bottom, range.Top, rowCount);
        }
        if (columnCount > 0 && r.Top >= range.Top && r.Bottom <= range.Bottom) {
            if (r.Left >= range.Left && r.Right < range.Left + columnCount) {
                Delete(i);
                continue;
            }
            shrink(r.Left, r.Right, range.Left, columnCount);
        }
        if (r.Bottom < r.Top || r.Right < r.Left) {
            Delete(i);
            continue;
        }
        items_[i]->SetRange(r);
    }
}

void THLinkList::SaveToStream(Stream &stream)
{
    // Sorting changes the list itself, so an index held from before saving may then refer to
    // another link.
    Sort();
    for (const auto &link : items_)
        link->SaveToStream(stream);
}

void THLinkList::SaveRangeToStream(Stream &stream, const TXlsCellRange &range)
{
    Sort();
    // A link that only partly overlaps the range is written whole, with its own range not cut
    // down.
    for (const auto &link : items_)
        if (Meets(link->GetRange(), range))
            link->SaveToStream(stream);
}

std::int64_t THLinkList::TotalSize() const
{
    std::int64_t total = 0;
    for (const auto &link : items_)
        total += link->TotalSize();
    return total;
}

std::int64_t THLinkList::TotalRangeSize(const TXlsCellRange &range) const
{
    std::int64_t total = 0;
    // The same test as in SaveRangeToStream, so the size counts the links that method writes. The
    // two must be changed together.
    for (const auto &link : items_)
        if (Meets(link->GetRange(), range))
            total += link->TotalSize();
    return total;
}

} // namespace spreadsheet
