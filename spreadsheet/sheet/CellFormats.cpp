// XF, FONT and FORMAT records and the conversions of cell formats.
#include "spreadsheet/sheet/CellFormats.h"

#include "spreadsheet/biff/BiffStrings.h"
#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/TExcelString.h"
#include "spreadsheet/core/EngineMessages.h"

#include <QLocale>

#include <algorithm>
#include <cstring>

namespace spreadsheet {

namespace {

[[noreturn]] void RaiseInvalid(std::uint16_t id)
{
    RaiseMessage(MessageId::InvalidRecordId, {std::int64_t{id}});
}

// True when a BIFF8 string with a count of lengthSize bytes at offset fits in data.
bool StringFits(int lengthSize, std::span<const std::uint8_t> data, std::size_t offset)
{
    if (offset + std::size_t(lengthSize) + 1 > data.size())
        return false;
    try {
        return offset + BiffStringSize(lengthSize, data, offset) <= data.size();
    } catch (const EExcelException &) {
        return false;
    }
}

std::u16string StringAt(int lengthSize, std::span<const std::uint8_t> data, std::size_t offset)
{
    std::uint64_t size = 0;
    return ReadBiffString(lengthSize, data, offset, size);
}

const SystemDateFormat *testingDateFormat = nullptr;

// Palette index (8 = the first entry) to a 1-based position and back.
std::int32_t Position(std::uint32_t index)
{
    return static_cast<std::int32_t>(index) - 7;
}
std::uint32_t PaletteIndex(std::int32_t position)
{
    return static_cast<std::uint32_t>(position + 7) & 127;
}
std::uint32_t BorderColorIndex(std::int32_t position)
{
    return std::clamp<std::uint32_t>(PaletteIndex(position), 8, 64);
}

std::u16string DatePart(const SystemDateFormat &format)
{
    const QString sep = format.DateSeparator;
    QChar first;
    for (const QChar c : format.ShortDatePattern) {
        const QChar lower = c.toLower();
        if (lower == 'y' || lower == 'm' || lower == 'd') {
            first = lower;
            break;
        }
    }
    QString text;
    if (first == 'y')
        text = "YYYY" + sep + "mm" + sep + "dd";
    else if (first == 'm')
        text = "mm" + sep + "dd" + sep + "YYYY";
    else if (first == 'd')
        text = "dd" + sep + "mm" + sep + "YYYY";
    else
        text = "mm/dd/YYYY";
    return text.toStdU16String();
}

} // namespace

SystemDateFormat CurrentDateFormat()
{
    if (testingDateFormat)
        return *testingDateFormat;
    // The separators are the first characters of the patterns that are not
    // pattern letters.
    const auto separatorOf = [](const QString &pattern, const QString &fallback) {
        for (const QChar c : pattern)
            if (!c.isLetter() && !c.isSpace() && c != '\'')
                return QString(c);
        return fallback;
    };
    const QLocale locale = QLocale::system();
    const QString date = locale.dateFormat(QLocale::ShortFormat);
    return {date, separatorOf(date, "/"), separatorOf(locale.timeFormat(QLocale::ShortFormat), ":")};
}

void SetDateFormatForTesting(const SystemDateFormat *format)
{
    testingDateFormat = format;
}

std::u16string BuiltInFormatText(std::int32_t index)
{
    switch (index) {
    case 1: return u"0";
    case 2: return u"0.00";
    case 3: return u"#,##0";
    case 4: return u"#,##0.00";
    case 9: return u"0%";
    case 10: return u"0.00%";
    case 11: return u"0.00E+00";
    case 12: return u"?/?";
    case 13: return u"# ?\?/??"; // escaped: "??/" would read as a trigraph
    case 14: return DatePart(CurrentDateFormat());
    case 15: return u"DD-MMM-YY";
    case 16: return u"DD-MMM";
    case 17: return u"MMM-YY";
    case 18: return u"h:mm AM/PM";
    case 19: return u"h:mm:ss AM/PM";
    case 20: return u"hh:mm";
    case 21: return u"hh:mm:ss";
    case 22: {
        const SystemDateFormat format = CurrentDateFormat();
        return DatePart(format) + u" hh" + format.TimeSeparator.toStdU16String() + u"mm";
    }
    case 37: return u"#,##0 _$;-#,##0 _$";
    case 38: return u"#,##0 _$;[Red]-#,##0 _$";
    case 39: return u"#,##0.00 _$;-#,##0.00 _$";
    case 40: return u"#,##0.00 _$;[Red]-#,##0.00 _$";
    case 45: return u"mm:ss";
    case 46: return u"[h]:mm:ss";
    case 47: return u"mm:ss,0";
    case 48: return u"##0.0E+0";
    case 49: return u"@";
    default: return u"";
    }
}

// FONT

TFontRecord::TFontRecord(std::uint16_t id, std::vector<std::uint8_t> data) : RecordClass(id, std::move(data))
{
    if (!StringFits(1, Data(), 14))
        RaiseInvalid(id);
}

std::unique_ptr<TFontRecord> TFontRecord::CreateFromFont(const TZuzFont &font)
{
    const TExcelString name(1, font.Name);
    std::vector<std::uint8_t> data(14 + name.TotalSize(), 0);
    SetWord(data, 0, static_cast<std::uint16_t>(font.Size20));
    SetWord(data, 2,
            static_cast<std::uint16_t>(((font.Style & FontStyle::Italic) ? 2 : 0) |
                                       ((font.Style & FontStyle::StrikeOut) ? 8 : 0)));
    SetWord(data, 4, static_cast<std::uint16_t>(font.ColorIndex + 7));
    SetWord(data, 6, (font.Style & FontStyle::Bold) ? 700 : 400);
    SetWord(data, 8, (font.Style & FontStyle::Subscript) ? 2 : (font.Style & FontStyle::Superscript) ? 1 : 0);
    static constexpr std::uint8_t underlines[] = {0, 1, 2, 0x21, 0x22};
    data[10] = font.Underline <= 4 ? underlines[font.Underline] : 0;
    data[11] = font.Family;
    data[12] = font.CharSet;
    data[13] = 0;
    name.CopyToPtr(data, 14);
    return std::make_unique<TFontRecord>(FormatRecordId::Font, std::move(data));
}

std::u16string TFontRecord::Name() const
{
    return StringAt(1, Data(), 14);
}

TZuzFont TFontRecord::GetFont() const
{
    const auto &data = Data();
    TZuzFont font;
    font.Name = Name();
    font.Size20 = GetWord(data, 0);
    font.ColorIndex = Position(GetWord(data, 4));
    const std::uint16_t options = GetWord(data, 2), escapement = GetWord(data, 8);
    font.Style = static_cast<std::uint8_t>((GetWord(data, 6) == 700 ? FontStyle::Bold : 0) |
                                           ((options & 2) ? FontStyle::Italic : 0) |
                                           ((options & 8) ? FontStyle::StrikeOut : 0) |
                                           (escapement == 1   ? FontStyle::Superscript
                                            : escapement == 2 ? FontStyle::Subscript
                                                              : 0));
    switch (data[10]) {
    case 1: font.Underline = 1; break;
    case 2: font.Underline = 2; break;
    case 0x21: font.Underline = 3; break;
    case 0x22: font.Underline = 4; break;
    default: font.Underline = 0; break;
    }
    font.Family = data[11];
    font.CharSet = data[12];
    return font;
}

// FORMAT

TFormatRecord::TFormatRecord(std::uint16_t id, std::vector<std::uint8_t> data)
    : RecordClass(id, std::move(data))
{
    if (!StringFits(2, Data(), 2))
        RaiseInvalid(id);
}

std::unique_ptr<TFormatRecord> TFormatRecord::CreateNew(std::uint16_t index, const std::u16string &text)
{
    const TExcelString string(2, text);
    std::vector<std::uint8_t> data(2 + string.TotalSize(), 0);
    SetWord(data, 0, index);
    string.CopyToPtr(data, 2);
    return std::make_unique<TFormatRecord>(FormatRecordId::Format, std::move(data));
}

std::uint16_t TFormatRecord::FormatIndex() const
{
    return GetWord(Data(), 0);
}

std::u16string TFormatRecord::Text() const
{
    return StringAt(2, Data(), 2);
}

// XF

TXFRecord::TXFRecord(std::uint16_t id, std::vector<std::uint8_t> data) : RecordClass(id, std::move(data))
{
    if (DataSize() < 20)
        RaiseInvalid(id);
}

std::uint16_t TXFRecord::FontIndex() const
{
    return GetWord(Data(), 0);
}

std::uint16_t TXFRecord::FormatIndex() const
{
    return GetWord(Data(), 2);
}

TZuzFormat TXFRecord::GetFormat(const TFontRecordList &fonts, const TFormatRecordList &formats) const
{
    const auto &data = Data();
    TZuzFormat format;
    if (const TFontRecord *font = fonts.Font(FontIndex()))
        format.Font = font->GetFont();
    const std::uint16_t borders = GetWord(data, 10), sideColors = GetWord(data, 12);
    const std::uint32_t lines = GetLongWord(data, 14);
    const std::uint16_t pattern = GetWord(data, 18);
    const auto color = [](std::uint32_t index) { return std::max<std::int32_t>(1, Position(index)); };
    format.Left = {borders & 15, color(sideColors & 127)};
    format.Right = {(borders >> 4) & 15, color((sideColors >> 7) & 127)};
    format.Top = {(borders >> 8) & 15, color(lines & 127)};
    format.Bottom = {(borders >> 12) & 15, color((lines >> 7) & 127)};
    format.DiagonalStyle = static_cast<std::int32_t>((lines >> 21) & 15);
    format.DiagonalColor = color((lines >> 14) & 127);
    format.DiagonalDirection = (sideColors >> 14) & 3;
    format.Format = formats.FormatText(FormatIndex());
    format.FillPattern = static_cast<std::uint8_t>(((lines >> 26) & 63) + 1);
    format.PatternForeColor = Position(pattern & 127);
    format.PatternBackColor = Position((pattern >> 7) & 127);
    format.HAlign = data[6] & 7;
    format.WrapText = data[6] & 8;
    format.VAlign = (data[6] >> 4) & 7;
    format.Rotation = data[7];
    format.Indent = data[8] & 15;
    format.ShrinkToFit = data[8] & 16;
    const std::uint16_t protection = GetWord(data, 4);
    format.Locked = protection & 1;
    format.Hidden = protection & 2;
    format.Parent = protection & 0xFFF0;
    return format;
}

std::unique_ptr<TXFRecord> TXFRecord::CreateFromFormat(const TZuzFormat &format, TFontRecordList &fonts,
                                                       TFormatRecordList &formats)
{
    std::vector<std::uint8_t> data(20, 0);
    SetWord(data, 0, fonts.AddFont(format.Font));
    SetWord(data, 2, formats.AddFormat(format.Format));
    SetWord(data, 4, static_cast<std::uint16_t>((format.Locked ? 1 : 0) | (format.Hidden ? 2 : 0)));
    SetWord(data, 6,
            static_cast<std::uint16_t>(format.HAlign + (format.WrapText ? 8 : 0) + format.VAlign * 16 +
                                       format.Rotation * 256));
    SetWord(data, 8,
            static_cast<std::uint16_t>((format.ShrinkToFit ? 16 : 0) + (format.Indent & 15) + 0xFC00));
    SetWord(data, 10,
            static_cast<std::uint16_t>(format.Left.Style + format.Right.Style * 16 + format.Top.Style * 256 +
                                       format.Bottom.Style * 4096));
    SetWord(data, 12,
            static_cast<std::uint16_t>(BorderColorIndex(format.Left.Color) +
                                       BorderColorIndex(format.Right.Color) * 128 +
                                       static_cast<std::uint32_t>(format.DiagonalDirection) * 16384));
    SetLongWord(data, 14,
                BorderColorIndex(format.Top.Color) + BorderColorIndex(format.Bottom.Color) * 128 +
                    PaletteIndex(format.DiagonalColor) * 16384 +
                    static_cast<std::uint32_t>(format.DiagonalStyle) * (1u << 21) +
                    static_cast<std::uint32_t>(format.FillPattern - 1) * (1u << 26));
    SetWord(data, 18,
            static_cast<std::uint16_t>(PaletteIndex(format.PatternForeColor) +
                                       PaletteIndex(format.PatternBackColor) * 128));
    return std::make_unique<TXFRecord>(FormatRecordId::XF, std::move(data));
}

// Lists

std::size_t TFontRecordList::PositionOf(std::uint16_t fontIndex) const
{
    const std::size_t position = fontIndex >= 4 ? fontIndex - 1u : fontIndex;
    return position < Count() ? position : 0;
}

std::uint16_t TFontRecordList::FontIndexOf(std::size_t position)
{
    return static_cast<std::uint16_t>(position < 4 ? position : position + 1);
}

const TFontRecord *TFontRecordList::Font(std::uint16_t fontIndex) const
{
    if (Count() == 0)
        return nullptr;
    return dynamic_cast<const TFontRecord *>(Item(PositionOf(fontIndex)));
}

std::uint16_t TFontRecordList::AddFont(const TZuzFont &font)
{
    auto record = TFontRecord::CreateFromFont(font);
    for (std::size_t i = 0; i < Count(); ++i)
        if (Item(i) && Item(i)->Data() == record->Data())
            return FontIndexOf(i);
    return FontIndexOf(TBaseRecordList::Add(std::move(record)));
}

std::size_t TFormatRecordList::Add(std::unique_ptr<TBaseRecord> record)
{
    sorted_ = false;
    return TBaseRecordList::Add(std::move(record));
}

void TFormatRecordList::SortIfNeeded() const
{
    if (sorted_)
        return;
    auto &self = const_cast<TFormatRecordList &>(*this);
    self.SortByKey([](const TBaseRecord &r) { return GetWord(r.Data(), 0); });
    sorted_ = true;
}

const TFormatRecord *TFormatRecordList::Find(std::uint16_t index) const
{
    SortIfNeeded();
    std::size_t at;
    if (!FindKey(
            index, [](const TBaseRecord &r) { return GetWord(r.Data(), 0); }, at))
        return nullptr;
    return dynamic_cast<const TFormatRecord *>(Item(at));
}

std::u16string TFormatRecordList::FormatText(std::int32_t index) const
{
    if (index >= 0 && index <= 0xFFFF)
        if (const TFormatRecord *record = Find(static_cast<std::uint16_t>(index)))
            return record->Text();
    return BuiltInFormatText(index);
}

std::uint16_t TFormatRecordList::AddFormat(const std::u16string &text)
{
    std::int32_t highest = -1;
    for (std::size_t i = 0; i < Count(); ++i) {
        const auto *record = dynamic_cast<const TFormatRecord *>(Item(i));
        if (!record)
            continue;
        if (record->Text() == text)
            return record->FormatIndex();
        highest = std::max<std::int32_t>(highest, record->FormatIndex());
    }
    for (std::int32_t index = 0; index <= 49; ++index)
        if (BuiltInFormatText(index) == text)
            return static_cast<std::uint16_t>(index);
    const auto index = static_cast<std::uint16_t>(std::max(highest + 1, 164));
    Add(TFormatRecord::CreateNew(index, text));
    return index;
}

std::int32_t TXFRecordList::FindXF(const TXFRecord &xf) const
{
    for (std::size_t i = 0; i < Count(); ++i)
        if (Item(i) && Item(i)->Data() == xf.Data())
            return static_cast<std::int32_t>(i);
    return -1;
}

std::vector<bool> TXFRecordList::UsedColors(std::size_t count, const TFontRecordList &fonts) const
{
    std::vector<bool> used(count, false);
    const auto mark = [&used](std::int64_t position) {
        if (position >= 0 && position < static_cast<std::int64_t>(used.size()))
            used[static_cast<std::size_t>(position)] = true;
    };
    for (std::size_t i = 0; i < Count(); ++i) {
        const auto *xf = dynamic_cast<const TXFRecord *>(Item(i));
        if (!xf)
            continue;
        const auto &data = xf->Data();
        const std::uint16_t borders = GetWord(data, 10), sideColors = GetWord(data, 12);
        const std::uint32_t lines = GetLongWord(data, 14);
        const std::uint16_t pattern = GetWord(data, 18);
        if (borders & 0x000F)
            mark(Position(sideColors & 127));
        if (borders & 0x00F0)
            mark(Position((sideColors >> 7) & 127));
        if (borders & 0x0F00)
            mark(Position(lines & 127));
        if (borders & 0xF000)
            mark(Position((lines >> 7) & 127));
        if ((lines >> 21) & 15)
            mark(Position((lines >> 14) & 127));
        const std::uint32_t fill = ((lines >> 26) & 63) + 1;
        if (fill != 1)
            mark(Position(pattern & 127));
        if (fill != 1 && fill != 2)
            mark(Position((pattern >> 7) & 127));
        if (const TFontRecord *font = fonts.Font(xf->FontIndex()))
            mark(Position(GetWord(font->Data(), 4)));
    }
    return used;
}

} // namespace spreadsheet
