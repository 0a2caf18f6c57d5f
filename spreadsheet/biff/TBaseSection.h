// A section of the workbook stream: the records from a BOF to its EOF (the
// globals, a worksheet, a chart). The kinds derive from this base.
#pragma once

#include "spreadsheet/biff/WorkbookRecords.h"

#include <memory>

namespace spreadsheet {

class Stream;
class TSST;
struct TSheetInfo;

class TBaseSection
{
public:
    TBaseSection() = default;
    virtual ~TBaseSection() = default;
    TBaseSection(const TBaseSection &) = delete;
    TBaseSection &operator=(const TBaseSection &) = delete;

    // Drops BOF and EOF: a cleared section cannot be saved.
    virtual void Clear();
    virtual std::int64_t TotalSize() const;
    virtual std::int64_t TotalRangeSize(std::int32_t sheetIndex) const;
    // Loads the section's records after its BOF (first) up to its EOF.
    virtual void LoadFromStream(Stream &stream, std::unique_ptr<TBOFRecord> first, TSST &sst) = 0;
    virtual void SaveToStream(Stream &stream) const = 0;
    virtual void SaveRangeToStream(Stream &stream, std::int32_t sheetIndex) const = 0;

    TBOFRecord *BOFRecord() const { return bof_.get(); }
    TEOFRecord *EOFRecord() const { return eof_.get(); }
    void SetBOF(std::unique_ptr<TBOFRecord> bof) { bof_ = std::move(bof); }
    void SetEOF(std::unique_ptr<TEOFRecord> eof) { eof_ = std::move(eof); }

protected:
    // Raises "A section of the workbook is not loaded" when BOF or EOF is missing.
    void CheckLoaded() const;

private:
    std::unique_ptr<TBOFRecord> bof_;
    std::unique_ptr<TEOFRecord> eof_;
};

// The objects that ride with drawing shapes (object data, text boxes).
class TBaseClientData
{
public:
    virtual ~TBaseClientData() = default;
    virtual std::int32_t ObjectId() const { return 0; }
    virtual void SetObjectId(std::int32_t) {}
    // Takes a new id from a running counter.
    virtual void ArrangeId(std::int32_t &) {}
    virtual void Clear() = 0;
    virtual std::unique_ptr<TBaseClientData> Clone() const = 0;
    virtual void LoadFromStream(Stream &stream, std::unique_ptr<TBaseRecord> first) = 0;
    virtual void SaveToStream(Stream &stream) const = 0;
    virtual std::int64_t TotalSize() const = 0;
    virtual void ArrangeCopySheet() {}
    // The shape holding it was copied this far.
    virtual void ArrangeCopy(std::int64_t, std::int64_t) {}
    // Rows or columns of sheetInfo's changed sheet inserted (counts > 0) or
    // deleted; the object lives on sheetInfo's formula sheet.
    virtual void ArrangeInsert(std::int64_t rowPosition, std::int64_t rowCount, std::int64_t columnPosition,
                               std::int64_t columnCount, bool forced, const TSheetInfo &sheetInfo) = 0;
    // Sheets inserted, deleted or copied (sheetInfo as the sheet-copy pass wants it).
    virtual void ArrangeInsertSheets(const TSheetInfo &sheetInfo) = 0;
    // The id of the record that carries this client data; 0 for none.
    virtual std::uint16_t RecordIdOf() const { return 0; }
    // The drawing's next bytes, when the file continued them in CONTINUE
    // records after this object's record instead of a new MSODRAWING: taken
    // out of the object (empty when it has none).
    virtual std::vector<std::uint8_t> TakeDrawingContinuation() { return {}; }
};

} // namespace spreadsheet
