// Cell formats of the workbook globals: the XF, FONT and FORMAT records and
// their lists, the engine's own description of a format (TZuzFormat with its
// TZuzFont), the built-in number formats, and find-or-add so that equal fonts,
// number formats and XFs are shared.
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"

#include <QString>

#include <string>
#include <vector>

namespace spreadsheet {

namespace FormatRecordId {
inline constexpr std::uint16_t Font = 0x0031;
inline constexpr std::uint16_t XF = 0x00E0;
inline constexpr std::uint16_t Style = 0x0293;
inline constexpr std::uint16_t Format = 0x041E;
} // namespace FormatRecordId

// Font styles (TZuzFont.Style bits).
namespace FontStyle {
inline constexpr std::uint8_t Bold = 1;
inline constexpr std::uint8_t Italic = 2;
inline constexpr std::uint8_t StrikeOut = 4;
inline constexpr std::uint8_t Superscript = 8;
inline constexpr std::uint8_t Subscript = 16;
} // namespace FontStyle

struct TZuzFont
{
    std::u16string Name;
    std::int32_t Size20 = 200;   // height in twentieths of a point
    std::int32_t ColorIndex = 1; // 1-based palette position
    std::uint8_t Style = 0;      // FontStyle bits
    std::uint8_t Underline = 0;  // 0 none, 1 single, 2 double, 3 single accounting, 4 double accounting
    std::uint8_t Family = 0;
    std::uint8_t CharSet = 0;
    bool operator==(const TZuzFont &) const = default;
};

struct TZuzBorder
{
    std::int32_t Style = 0;
    std::int32_t Color = 1; // 1-based palette position
    bool operator==(const TZuzBorder &) const = default;
};

struct TZuzFormat
{
    TZuzFont Font;
    TZuzBorder Left, Right, Top, Bottom;
    std::int32_t DiagonalStyle = 0;
    std::int32_t DiagonalColor = 1;
    std::int32_t DiagonalDirection = 0;
    std::u16string Format;        // the number format text
    std::uint8_t FillPattern = 1; // 1 no fill, 2 solid, ... (the file's pattern + 1)
    std::int32_t PatternForeColor = 1;
    std::int32_t PatternBackColor = 1;
    std::uint8_t HAlign = 0;
    std::uint8_t VAlign = 0;
    bool Locked = false;
    bool Hidden = false;
    std::int32_t Parent = 0; // the XF's bits 4-15 as they stand
    bool WrapText = false;
    bool ShrinkToFit = false;
    std::uint8_t Rotation = 0;
    std::uint8_t Indent = 0;
    bool operator==(const TZuzFormat &) const = default;
};

// How the system writes dates, for built-in formats 14 and 22.
struct SystemDateFormat
{
    QString ShortDatePattern; // e.g. "dd.MM.yyyy"
    QString DateSeparator;
    QString TimeSeparator;
};
// The system's settings (the user's locale); tests may replace them.
SystemDateFormat CurrentDateFormat();
void SetDateFormatForTesting(const SystemDateFormat *format);

// The text of built-in number format index (0..49; empty outside or unnamed).
std::u16string BuiltInFormatText(std::int32_t index);

// FONT (0x0031): height, options, colour, weight, escapement, underline,
// family, character set, reserved, then the name with an 8-bit count.
class TFontRecord : public RecordClass<TFontRecord, TBaseRecord>
{
public:
    // A record too short for its fields or its name raises "Record with ID 0x%x is invalid".
    TFontRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    static std::unique_ptr<TFontRecord> CreateFromFont(const TZuzFont &font);
    TZuzFont GetFont() const;
    std::u16string Name() const;
};

// FORMAT (0x041E): the format index, then the text with a 16-bit count.
class TFormatRecord : public RecordClass<TFormatRecord, TBaseRecord>
{
public:
    TFormatRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    static std::unique_ptr<TFormatRecord> CreateNew(std::uint16_t index, const std::u16string &text);
    std::uint16_t FormatIndex() const;
    std::u16string Text() const;
};

// STYLE (0x0293): kept as read.
class TStyleRecord : public RecordClass<TStyleRecord, TBaseRecord>
{
public:
    using RecordClass::RecordClass;
};

class TFontRecordList;
class TFormatRecordList;

// XF (0x00E0, 20 bytes).
class TXFRecord : public RecordClass<TXFRecord, TBaseRecord>
{
public:
    TXFRecord(std::uint16_t id, std::vector<std::uint8_t> data);
    // Finds or adds the font and the number format, then builds the 20 bytes.
    static std::unique_ptr<TXFRecord> CreateFromFormat(const TZuzFormat &format, TFontRecordList &fonts,
                                                       TFormatRecordList &formats);
    std::uint16_t FontIndex() const;
    std::uint16_t FormatIndex() const;
    TZuzFormat GetFormat(const TFontRecordList &fonts, const TFormatRecordList &formats) const;
};

class TFontRecordList : public TBaseRecordList
{
public:
    // The list position of an XF's font index (font index 4 is never used:
    // 5 and above are one position lower); outside the list, 0.
    std::size_t PositionOf(std::uint16_t fontIndex) const;
    static std::uint16_t FontIndexOf(std::size_t position);
    // The font at the XF font index, or null for an empty list.
    const TFontRecord *Font(std::uint16_t fontIndex) const;
    // The font index of an equal FONT record, adding one when there is none.
    std::uint16_t AddFont(const TZuzFont &font);
};

class TFormatRecordList : public TBaseRecordList
{
public:
    std::size_t Add(std::unique_ptr<TBaseRecord> record) override;
    // The FORMAT record of an index, or null.
    const TFormatRecord *Find(std::uint16_t index) const;
    // The text of a number format index: its FORMAT record, else the built-in
    // text, else empty.
    std::u16string FormatText(std::int32_t index) const;
    // The index of the format with that text, adding a FORMAT record (index
    // at least 164) when neither a record nor a built-in format has it.
    std::uint16_t AddFormat(const std::u16string &text);

private:
    void SortIfNeeded() const;
    mutable bool sorted_ = true;
};

class TXFRecordList : public TBaseRecordList
{
public:
    // The position of an XF with the same bytes, or -1.
    std::int32_t FindXF(const TXFRecord &xf) const;
    // count flags, flag p set when an XF (or its font) uses the 1-based palette
    // position p; positions outside the array are ignored.
    std::vector<bool> UsedColors(std::size_t count, const TFontRecordList &fonts) const;
};

} // namespace spreadsheet
