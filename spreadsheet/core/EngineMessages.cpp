// The engine's message table and its formatter.
#include "spreadsheet/core/EngineMessages.h"

#include <cstdio>

namespace spreadsheet {

// Turns a message id and its arguments into the text of an engine error. RaiseMessage passes both
// to the id form of FormatMessage in the header, which fetches the template here and has the
// formatter below fill its places from left to right; the result is thrown as an EExcelException.
// Templates are constant literals and no state is kept between calls. Arguments are matched by
// position alone, so the order of the places in a template is a contract with the calls that use
// it.
const char *MessageText(MessageId id)
{
    // With no default label, a compiler that checks enum switches can report an enumerator that
    // has no text here; the return after the switch serves values outside the list.
    switch (id) {
    case MessageId::ErrorTextDiv0: return "#DIV/0!";
    case MessageId::ErrorTextValue: return "#VALUE!";
    case MessageId::ErrorTextRef: return "#REF!";
    case MessageId::ErrorTextName: return "#NAME?";
    case MessageId::ErrorTextNum: return "#NUM!";
    case MessageId::ErrorTextNA: return "#N/A";
    case MessageId::ErrorTextUnknown: return "#UNKNOWN!";
    case MessageId::WrongParameterCount:
        return "Invalid number of parameters to function \"%s\": Expected %d and found %d";
    case MessageId::FormulaMustStartWithEquals: return "Formula must start with \"=\": \"%s\"";
    case MessageId::SelectVisibleSheet: return "To save this file, you must select a visible sheet";
    case MessageId::NoVisibleSheets: return "There are not visible sheets on the file";
    case MessageId::CantDeleteSheetWithMacros: return "Can't delete a sheet on a file containing macros";
    case MessageId::InvalidSheet: return "Invalid sheet: %s";
    case MessageId::WorkbookStreamName: return "Workbook";
    // These seven give the same texts as the matching ErrorText ids, so a change of spelling has
    // to be made in both groups to keep them alike.
    case MessageId::CellErrorNull: return "#NULL!";
    case MessageId::CellErrorDiv0: return "#DIV/0!";
    case MessageId::CellErrorValue: return "#VALUE!";
    case MessageId::CellErrorRef: return "#REF!";
    case MessageId::CellErrorName: return "#NAME?";
    case MessageId::CellErrorNum: return "#NUM!";
    case MessageId::CellErrorNA: return "#N/A";
    case MessageId::ErrorTextNull: return "#NULL!";
    case MessageId::InvalidStringRecord: return "Invalid String record";
    case MessageId::NotImplementedRecord: return "This file has a not implemented kind of record: %s";
    case MessageId::NewSheetBaseName: return "Sheet";
    case MessageId::TooManyPageBreaks: return "Too many manual Page breaks for this sheet";
    case MessageId::InvalidRow: return "Invalid Row (%d)";
    case MessageId::InvalidColumn: return "Invalid Column (%d)";
    case MessageId::IndexOutOfRange:
        return "The index \"%d\" of the property \"%s\" is not in the range %d-%d";
    case MessageId::PasswordProtected: return "File is password protected";
    case MessageId::StringExpected: return "String expected";
    case MessageId::UnexpectedEndOfFormula: return "Unexpected end of formula: \"%s\"";
    case MessageId::UnexpectedChar: return "Unexpected char \"%s\" at pos %d on formula: \"%s\"";
    case MessageId::UnterminatedString: return "Unterminated string on formula: \"%s\"";
    case MessageId::MissingClosingParenthesis: return "Missing closing parentheses on formula: \"%s\"";
    case MessageId::FormulaTooLong: return "Formula too long: \"%s\"";
    case MessageId::UnexpectedIdentifier: return "Unexpected Identifier: \"%s\" on formula \"%s\"";
    case MessageId::FunctionNotFound: return "Function not found: \"%s\" on formula \"%s\"";
    case MessageId::InvalidInsertAndCopyArguments: return "Ivalid arguments to call InsertAndCopyRows";
    case MessageId::InvalidSheetNumber: return "Sheet number \"%d\" invalid. Must be between %d and %d";
    case MessageId::EscherNotFullyLoaded: return "Escher record is not fully loaded";
    case MessageId::ErrorLoadingEscher: return "Error loading Escher record";
    case MessageId::DuplicatedBStore: return "Error loading Escher record. Duplicated BStore";
    case MessageId::DuplicatedDg: return "Error loading Escher record. Duplicated Dg";
    case MessageId::DuplicatedDgg: return "Error loading Escher record. Duplicated Dgg";
    case MessageId::DuplicatedSolverContainer:
        return "Error loading Escher record. Duplicated Solver container";
    case MessageId::ErrorProcessingEscher: return "Error processing Escher record";
    case MessageId::LogicalError: return "Zuz: Logical Error";
    case MessageId::CantCopyOleObjects: return "Can't copy OLE objects embedded on a sheet";
    case MessageId::InvalidCellErrorCode: return "Invalid cell error code: \"%s\"";
    case MessageId::InvalidCellValue: return "Invalid cell value: \"%s\"";
    case MessageId::CantWriteFile:
        return "Can't write to file \"%s\". Check it is not in use by another user";
    case MessageId::SharedFormulaNotFound: return "Can't find Shared Formula";
    case MessageId::StrLenLengthInvalid: return "StrLenLength should be 1 or 2";
    case MessageId::InvalidRecordId: return "Record with ID 0x%x is invalid";
    // The width of 2 pads with a blank: token 5 shows as "0x 5" and token 26 as "0x1A".
    case MessageId::UnsupportedToken: return "Error reading formula, Token Id: 0x%2x is not supported";
    case MessageId::UnsupportedFormulaAt:
        return "Formula at Row %d, column %d is not supported. Token Id: 0x%2x";
    case MessageId::ErrorReadingRecord: return "Error reading record";
    case MessageId::InvalidExcelVersion: return "Template file is saved with an invalid Excel version";
    case MessageId::TooManyEntries:
        return "Too many entries for this kind of record (%d out of a maximum of %d)";
    case MessageId::SectionNotLoaded: return "A section of the workbook is not loaded";
    case MessageId::MoreThanOneContinue:
        return "Trying to add more than one CONTINUE record to the same record";
    case MessageId::UnsupportedDrawingRecord: return "The file has an usupported drawing record";
    case MessageId::ChartFormulaError: return "Error in Chart formula. Token Id: 0x%2x";
    case MessageId::BadConditionalFormat: return "Bad Conditional format. Token Id: 0x%2x";
    case MessageId::MetafilesNotSupported: return "Metafile pictures are not supported";
    case MessageId::InvalidConditionalFormat: return "Invalid conditional format record";
    case MessageId::SheetNameExists: return "Sheet name already exists: %s";
    case MessageId::DuplicatedRowRecord: return "Duplicated ROW record";
    case MessageId::MissingRowRecord: return "Missing ROW Record for row %d";
    case MessageId::NoAdapter: return "There is no Adapter linked to the report";
    case MessageId::PropertyIndexOutOfRange:
        return "The index \"%d\" of the property \"%s\" is not in the range %d-%d";
    case MessageId::NoOpenFile: return "There is no open file";
    case MessageId::FileNotFound: return "Can't find the file \"%s\"";
    case MessageId::TrueText: return "TRUE";
    case MessageId::FalseText: return "FALSE";
    case MessageId::InvalidNamedRange: return "Invalid named range: \"%s\"";
    case MessageId::InvalidFile: return "The file \"%s\" is invalid";
    case MessageId::CantReadFile: return "Can't read file \"%s\"";
    case MessageId::FileInvalid: return "Error reading Excel records. File invalid";
    case MessageId::ErrorWritingFile: return "Error writing output file";
    case MessageId::CantOpenStream: return "Can't open Stream \"%s\"";
    // The first number is the sheet count the file names, the second the count it holds. The text
    // has letters beyond ASCII, which the formatter copies byte by byte unchanged.
    case MessageId::SheetDirectoryMismatch:
        return "Registrul nu poate fi salvat: fișierul citit numește %d foi, dar conține %d";
    }
    // An empty template, not null, so FormatMessage can walk it; the exception then carries an
    // empty message.
    return "";
}

// Walks the template once, copying ordinary characters and replacing each place by the next
// argument. The argument's own type has the last word: an integer given to %s comes out in decimal
// and a text given to %d or %x goes in as it stands, so a mismatch does not throw. Arguments left
// over after the last place are ignored. The template must not be null.
std::string FormatMessage(const char *text, std::initializer_list<MessageArg> args)
{
    std::string out;
    auto next = args.begin();
    for (const char *p = text; *p; ++p) {
        if (*p != '%') {
            out += *p;
            continue;
        }
        // Checked before the width is read, so "%%" uses up no argument; the extra step skips the
        // second sign.
        if (p[1] == '%') {
            out += '%';
            ++p;
            continue;
        }
        const char *start = p;
        int width = 0;
        const char *q = p + 1;
        // Stopping at 1000 keeps the width from overflowing: it can reach 9999 at most. In
        // "%12345d" reading stops after 1234, the 5 is then taken for the letter, and the place is
        // copied as written.
        while (*q >= '0' && *q <= '9' && width < 1000)
            width = width * 10 + (*q++ - '0');
        const char kind = *q;
        if ((kind != 'd' && kind != 'x' && kind != 's') || next == args.end()) {
            // Not a place we fill: copy it as written.
            out.append(start, kind ? q + 1 : q);
            // The template ended inside a place. Going on would set p to the terminator and the
            // loop would step past it.
            if (!kind)
                break;
            p = q;
            continue;
        }
        std::string piece;
        // Taken only once the place is known to be fillable, so an unknown letter copied as
        // written leaves the argument for the next place.
        const MessageArg &arg = *next++;
        if (kind == 's') {
            if (const auto *s = std::get_if<std::string>(&arg))
                piece = *s;
            else
                piece = std::to_string(std::get<std::int64_t>(arg));
        } else if (const auto *n = std::get_if<std::int64_t>(&arg)) {
            // Room enough for a 64-bit value: at most 20 characters in decimal and 16 in
            // hexadecimal. Under %x, -1 gives FFFFFFFF.
            char buffer[32];
            if (kind == 'd')
                std::snprintf(buffer, sizeof buffer, "%lld", static_cast<long long>(*n));
            else // hexadecimal shows the value's bits, as a 32-bit word when negative
                std::snprintf(buffer, sizeof buffer, "%llX",
                              static_cast<unsigned long long>(*n < 0 ? static_cast<std::uint32_t>(*n) : *n));
            piece = buffer;
        } else {
            piece = std::get<std::string>(arg);
        }
        // Pads but never cuts: width 2 puts one blank before "5" and leaves "1A2" whole.
        if (static_cast<int>(piece.size()) < width)
            out.append(width - piece.size(), ' ');
        out += piece;
        p = q;
    }
    return out;
}

// Formats before it throws, and the exception keeps its own copy of the text, so the arguments may
// be temporaries of the call.
void RaiseMessage(MessageId id, std::initializer_list<MessageArg> args)
{
    throw EExcelException(FormatMessage(id, args));
}

} // namespace spreadsheet
