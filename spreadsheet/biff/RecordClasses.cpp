// The factory's table: record id -> the class that keeps it.
#include "spreadsheet/biff/RecordClasses.h"

#include "spreadsheet/biff/SheetRecords.h"
#include "spreadsheet/biff/TCellRecord.h"
#include "spreadsheet/biff/TIgnoreRecord.h"
#include "spreadsheet/biff/TLabelSSTRecord.h"
#include "spreadsheet/biff/TRowRecord.h"
#include "spreadsheet/biff/TSSTRecord.h"
#include "spreadsheet/biff/WorkbookRecords.h"
#include "spreadsheet/core/EngineMessages.h"

namespace spreadsheet {

namespace {

// Gives each table entry the same form of construction, so a class used here needs an (id, data)
// constructor. The id is passed on because several ids can share one class.
template <class T> std::unique_ptr<TBaseRecord> Make(std::uint16_t id, std::vector<std::uint8_t> data)
{
    return std::make_unique<T>(id, std::move(data));
}

} // namespace

// CreateRecord comes here when no creator is registered for the id. The data is moved into the one
// constructor chosen, so nothing may use it after the switch.
std::unique_ptr<TBaseRecord> CreateBuiltInRecord(std::uint16_t id, std::vector<std::uint8_t> data)
{
    switch (id) {
    case RecordId::FilePass:
        // Raising leaves the function, so control does not run on into the CONTINUE case although
        // there is no break.
        RaiseMessage(MessageId::PasswordProtected);
    // LoadRecord makes the pieces that follow a record itself. This case is for a CONTINUE that
    // arrives with no record before it, such as one at the very start of a stream.
    case RecordId::Continue:
        return Make<TContinueRecord>(id, std::move(data));
    // Cells whose own classes live in other layers: until those register, the
    // cell base keeps them and checks that row, column and XF are there.
    case RecordId::Formula: // FORMULA
    case 0x0201:            // BLANK
    case 0x0203:            // NUMBER
    case 0x0205:            // BOOLERR
    case 0x027E:            // RK
        return Make<TCellRecord>(id, std::move(data));
    // A NOTE begins with a row and column but carries no XF index, so it takes the row and column
    // class and not the cell one.
    case 0x001C: // NOTE
        return Make<TBaseRowColRecord>(id, std::move(data));
    case RecordId::Row:
        return Make<TRowRecord>(id, std::move(data));
    case RecordId::LabelSst:
        return Make<TLabelSSTRecord>(id, std::move(data));
    // LABEL holds its text itself, where LABELSST holds an index into the shared string table,
    // hence the two classes.
    case 0x0204: // LABEL
        return Make<TLabelRecord>(id, std::move(data));
    case RecordId::Sst:
        return Make<TSSTRecord>(id, std::move(data));
    case RecordId::Bof:
        return Make<TBOFRecord>(id, std::move(data));
    case RecordId::Eof:
        return Make<TEOFRecord>(id, std::move(data));
    case 0x0085: // BOUNDSHEET
        return Make<TBoundSheetRecord>(id, std::move(data));
    case 0x01BA: // CODENAME
        return Make<TCodeNameRecord>(id, std::move(data));
    case 0x00D3: // OBPROJ
        return Make<TObProjRecord>(id, std::move(data));
    case 0x003D: // WINDOW1
        return Make<TWindow1Record>(id, std::move(data));
    case 0x0022: // 1904
        return Make<T1904Record>(id, std::move(data));
    case 0x000E: // PRECISION
        return Make<TPrecisionRecord>(id, std::move(data));
    case 0x00DA: // BOOKBOOL
        return Make<TBookBoolRecord>(id, std::move(data));
    case 0x0200: // DIMENSIONS
        return Make<TDimensionsRecord>(id, std::move(data));
    case 0x023E: // WINDOW2
        return Make<TWindow2Record>(id, std::move(data));
    case 0x00A0: // SCL
        return Make<TSCLRecord>(id, std::move(data));
    case 0x0055: // DEFCOLWIDTH
        return Make<TDefColWidthRecord>(id, std::move(data));
    case 0x0099: // STANDARDWIDTH
        return Make<TStandardWidthRecord>(id, std::move(data));
    case 0x0225: // DEFAULTROWHEIGHT
        return Make<TDefRowHeightRecord>(id, std::move(data));
    case 0x0014: // HEADER
        return Make<TPageHeaderRecord>(id, std::move(data));
    case 0x0015: // FOOTER
        return Make<TPageFooterRecord>(id, std::move(data));
    case 0x002B: // PRINTGRIDLINES
        return Make<TPrintGridLinesRecord>(id, std::move(data));
    case 0x000F: // REFMODE
        return Make<TRefModeRecord>(id, std::move(data));
    // The four margins have the same data, one double, so they share a class and the id alone
    // tells which side is meant.
    case 0x0026: // LEFTMARGIN
    case 0x0027: // RIGHTMARGIN
    case 0x0028: // TOPMARGIN
    case 0x0029: // BOTTOMMARGIN
        return Make<TMarginRecord>(id, std::move(data));
    case 0x00A1: // SETUP
        return Make<TSetupRecord>(id, std::move(data));
    case 0x004D: // PLS
        return Make<TPlsRecord>(id, std::move(data));
    case 0x0081: // WSBOOL
        return Make<TWsBoolRecord>(id, std::move(data));
    case 0x0080: // GUTS
        return Make<TGutsRecord>(id, std::move(data));
    case 0x0041: // PANE
        return Make<TPaneRecord>(id, std::move(data));
    case 0x005D: // OBJ
        return Make<TObjRecord>(id, std::move(data));
    case 0x01B6: // TXO
        return Make<TTXORecord>(id, std::move(data));
    // DBCELL, INDEX and EXTSST hold stream offsets, which go stale as soon as records around them
    // change size.
    case 0x0059: // XCT
    case 0x005A: // CRN
    case 0x00D7: // DBCELL
    case 0x00ED: // MSODRAWINGSELECTION
    case RecordId::ExtSst:
    case 0x01C1: // RECALCID
    case 0x020B: // INDEX
        return Make<TIgnoreRecord>(id, std::move(data));
    // An id without a case is no error. HLINK, TABLE, ARRAY and STRING also end here unless
    // registered; where they may stand is checked by LoadRecord, not by their class.
    default:
        return Make<TBaseRecord>(id, std::move(data));
    }
}

} // namespace spreadsheet
