#include "spreadsheet/file/EmptyWorkbook.h"

#include "spreadsheet/biff/ByteRoutines.h"
#include "spreadsheet/biff/RecordBuilder.h"
#include "spreadsheet/biff/TExcelString.h"
#include "spreadsheet/cfb/TOle2Storage.h"
#include "spreadsheet/cfb/TOle2Stream.h"
#include "spreadsheet/cfb/TXlsStorageList.h"
#include "spreadsheet/cfb/WorkbookStorage.h"
#include "spreadsheet/sheet/CellFormats.h"
#include "spreadsheet/workbook/TWorkSheet.h"

namespace spreadsheet {

namespace {

// The class id desktop shells know a workbook file by.
constexpr std::array<std::uint8_t, 16> WorkbookClassId = {0x20, 0x08, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                                          0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// The font of every default format: Arial, 10 points, automatic colour.
TZuzFont DefaultFont()
{
    TZuzFont font;
    font.Name = u"Arial";
    font.Size20 = 200;
    font.ColorIndex = 0x7FFF - 7;
    return font;
}

// An XF with no border and no fill, aligned to the cell's bottom.
std::vector<std::uint8_t> XF(std::uint16_t font, std::uint16_t typeAndParent, std::uint8_t usedAttributes)
{
    std::vector<std::uint8_t> data(20, 0);
    SetWord(data, 0, font);
    SetWord(data, 4, typeAndParent);
    data[6] = 0x20;
    data[9] = usedAttributes;
    SetWord(data, 18, 64 + 65 * 128); // system window colours
    return data;
}

// The globals of a workbook with one sheet whose substream starts at sheetAt.
std::vector<std::uint8_t> Globals(std::uint32_t sheetAt)
{
    RecordBuilder out;
    const auto words = RecordBuilder::Words;
    std::vector<std::uint8_t> bof = words({0x0600, 0x0005, 0x1338, 0x07CD, 0, 0, 0, 0});
    SetLongWord(bof, 8, 0x0000C0C1);
    SetLongWord(bof, 12, 0x00000306);
    out.Add(0x0809, bof);
    out.Add(0x00E1, words({0x04B0})); // INTERFACEHDR
    out.Add(0x00C1, words({0}));      // MMS
    out.Add(0x00E2, {});              // INTERFACEEND
    out.Add(0x0042, words({0x04B0})); // CODEPAGE: UTF-16
    out.Add(0x0161, words({0}));      // DSF
    out.Add(0x0019, words({0}));      // WINDOWPROTECT
    out.Add(0x0012, words({0}));      // PROTECT
    out.Add(0x0013, words({0}));      // PASSWORD
    out.Add(0x0040, words({0}));      // BACKUP
    out.Add(0x008D, words({0}));      // HIDEOBJ
    // WINDOW1: position and size, tabs shown, sheet 1 active and selected.
    out.Add(0x003D, words({0x0168, 0x001E, 0x3A5C, 0x2328, 0x0038, 0, 0, 1, 0x0258}));
    out.Add(0x0022, words({0})); // 1904
    out.Add(0x000E, words({1})); // PRECISION
    out.Add(0x01B7, words({0})); // REFRESHALL
    out.Add(0x00DA, words({0})); // BOOKBOOL
    const std::vector<std::uint8_t> font = TFontRecord::CreateFromFont(DefaultFont())->Data();
    for (int i = 0; i < 4; ++i)
        out.Add(0x0031, font);
    // Fifteen style formats, then the format of every cell (index 15).
    out.Add(0x00E0, XF(0, 0xFFF5, 0));
    for (std::uint16_t fontIndex : {1, 1, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0})
        out.Add(0x00E0, XF(fontIndex, 0xFFF5, 0xF4));
    out.Add(0x00E0, XF(0, 0x0001, 0));
    out.Add(0x0293, {0x00, 0x80, 0x00, 0xFF}); // STYLE: Normal on XF 0
    out.Add(0x0160, words({1}));               // USESELFS
    const TExcelString name(1, u"Sheet1");
    std::vector<std::uint8_t> boundSheet(6 + name.TotalSize(), 0);
    SetLongWord(boundSheet, 0, sheetAt);
    name.CopyToPtr(boundSheet, 6);
    out.Add(0x0085, boundSheet);
    out.Add(0x008C, words({1, 40}));                  // COUNTRY
    out.Add(0x00FC, std::vector<std::uint8_t>(8, 0)); // SST: no strings
    out.Add(0x000A, {});                              // EOF
    return out.TakeBytes();
}

std::vector<std::uint8_t> BuildEmptyWorkbook()
{
    // The globals' size does not depend on the position they hold.
    std::vector<std::uint8_t> stream = Globals(0);
    stream = Globals(std::uint32_t(stream.size()));
    const std::vector<std::uint8_t> &sheet = EmptyWorksheetResource();
    stream.insert(stream.end(), sheet.begin(), sheet.end());

    std::vector<std::uint8_t> file;
    TXlsStorageList entries;
    entries.ClassId = WorkbookClassId;
    TOle2Storage storage(&file);
    WorkbookStorage::Save(storage, entries,
                          [&stream](TOle2Stream &workbook) { workbook.Write(stream.data(), stream.size()); });
    storage.Close();
    return file;
}

} // namespace

const std::vector<std::uint8_t> &EmptyWorkbookResource()
{
    static const std::vector<std::uint8_t> resource = BuildEmptyWorkbook();
    return resource;
}

} // namespace spreadsheet
