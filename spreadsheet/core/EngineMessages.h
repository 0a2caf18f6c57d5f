// The engine's fixed message texts, addressed by their resource ids, and the
// formatter that fills their %d, %x and %s places. Every engine failure is an
// EExcelException carrying one of these texts.
#pragma once

#include "spreadsheet/core/EExcelException.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <variant>

namespace spreadsheet {

// Resource ids of the engine's texts. The values are the ids of the original
// string table so that the texts can be matched with older logs.
enum class MessageId : int {
    // Formula error texts (data, not failures).
    ErrorTextDiv0 = 64992,
    ErrorTextValue = 64993,
    ErrorTextRef = 64994,
    ErrorTextName = 64995,
    ErrorTextNum = 64996,
    ErrorTextNA = 64997,
    ErrorTextUnknown = 64998,
    WrongParameterCount = 65008,
    FormulaMustStartWithEquals = 65010,
    SelectVisibleSheet = 65011,
    NoVisibleSheets = 65012,
    CantDeleteSheetWithMacros = 65013,
    InvalidSheet = 65014,
    WorkbookStreamName = 65015, // "Workbook": the name of the stream, not a failure
    CellErrorNull = 65016,      // 65016-65022: the cell error texts
    CellErrorDiv0 = 65017,
    CellErrorValue = 65018,
    CellErrorRef = 65019,
    CellErrorName = 65020,
    CellErrorNum = 65021,
    CellErrorNA = 65022,
    ErrorTextNull = 65023,
    InvalidStringRecord = 65024,
    NotImplementedRecord = 65025,
    NewSheetBaseName = 65026, // "Sheet": the base of new sheet names
    TooManyPageBreaks = 65027,
    InvalidRow = 65028,
    InvalidColumn = 65029,
    IndexOutOfRange = 65030,
    PasswordProtected = 65031,
    StringExpected = 65032,
    UnexpectedEndOfFormula = 65033,
    UnexpectedChar = 65034,
    UnterminatedString = 65035,
    MissingClosingParenthesis = 65036,
    FormulaTooLong = 65037,
    UnexpectedIdentifier = 65038,
    FunctionNotFound = 65039,
    InvalidInsertAndCopyArguments = 65040,
    InvalidSheetNumber = 65041,
    EscherNotFullyLoaded = 65042,
    ErrorLoadingEscher = 65043,
    DuplicatedBStore = 65044,
    DuplicatedDg = 65045,
    DuplicatedDgg = 65046,
    DuplicatedSolverContainer = 65047,
    ErrorProcessingEscher = 65048,
    LogicalError = 65049,
    CantCopyOleObjects = 65050,
    InvalidCellErrorCode = 65051,
    InvalidCellValue = 65052,
    CantWriteFile = 65053,
    SharedFormulaNotFound = 65054,
    StrLenLengthInvalid = 65055,
    InvalidRecordId = 65056,
    UnsupportedToken = 65057,
    UnsupportedFormulaAt = 65058,
    ChartFormulaError = 65059,
    BadConditionalFormat = 65060,
    MetafilesNotSupported = 65061,
    ErrorReadingRecord = 65062,
    InvalidExcelVersion = 65063,
    TooManyEntries = 65064,
    SectionNotLoaded = 65065,
    MoreThanOneContinue = 65066,
    UnsupportedDrawingRecord = 65067,
    InvalidConditionalFormat = 65068,
    SheetNameExists = 65069,
    DuplicatedRowRecord = 65070,
    MissingRowRecord = 65071,
    NoAdapter = 65076,
    PropertyIndexOutOfRange = 65077,
    NoOpenFile = 65078,
    FileNotFound = 65079,
    TrueText = 65080,  // boolean cell text
    FalseText = 65081, // boolean cell text
    InvalidNamedRange = 65082,
    InvalidFile = 65083,
    CantReadFile = 65084,
    FileInvalid = 65085,
    ErrorWritingFile = 65086,
    CantOpenStream = 65087,
    // A save refused because of what the file read held, said as such.
    SheetDirectoryMismatch = 65088,
};

// One argument of a message: an integer for %d and %x, a text for %s.
using MessageArg = std::variant<std::int64_t, std::string>;

// The text of a message id exactly as the table holds it; an id the table does
// not know gives an empty text.
const char *MessageText(MessageId id);

// Fills the places of a message text in order: %d a signed decimal, %x upper
// case hexadecimal, %s a text, %% a percent sign; a width between % and the
// letter pads with blanks on the left ("%2x"). A place without an argument is
// left as written, so a wrong call never loses the text.
std::string FormatMessage(const char *text, std::initializer_list<MessageArg> args);

inline std::string FormatMessage(MessageId id, std::initializer_list<MessageArg> args = {})
{
    return FormatMessage(MessageText(id), args);
}

// Raises the engine's exception with the formatted text of a message.
[[noreturn]] void RaiseMessage(MessageId id, std::initializer_list<MessageArg> args = {});

} // namespace spreadsheet
