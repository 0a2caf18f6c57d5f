// Sheets the engine keeps as raw records and writes back unchanged: chart
// sheets (TZuzChart, which may hold embedded substreams) and every other kind
// of sheet (TZuzUnsupportedSheet).
#pragma once

#include "spreadsheet/biff/TBaseRecordList.h"
#include "spreadsheet/workbook/TSheet.h"

namespace spreadsheet {

class TRecordSheet : public TSheet
{
public:
    void Clear() override;
    std::int64_t TotalSize() const override;
    void LoadFromStream(Stream &stream, std::unique_ptr<TBOFRecord> first, TSST &sst) override;
    void SaveToStream(Stream &stream) const override;
    void RelinkRecords() override;

    const TBaseRecordList &Records() const { return records_; }

protected:
    TBaseRecordList &Records() { return records_; }

protected:
    TRecordSheet(TWorkbookGlobals &globals, bool embeddedAllowed)
        : TSheet(globals), embeddedAllowed_(embeddedAllowed)
    {
    }
    void CopyTo(TRecordSheet &copy) const;

private:
    void LoadEmbedded(Stream &stream, TSST &sst);

    TBaseRecordList records_;
    bool embeddedAllowed_;
};

class TZuzChart : public TRecordSheet
{
public:
    explicit TZuzChart(TWorkbookGlobals &globals) : TRecordSheet(globals, true) {}
    std::unique_ptr<TSheet> Clone() const override;
    // Rows or columns of a worksheet changed: the series that plot it follow.
    void ArrangeInsert(std::int32_t rowPosition, std::int32_t rowCount, std::int32_t columnPosition,
                       std::int32_t columnCount, const TSheetInfo &sheetInfo) override;
};

class TZuzUnsupportedSheet : public TRecordSheet
{
public:
    explicit TZuzUnsupportedSheet(TWorkbookGlobals &globals) : TRecordSheet(globals, false) {}
    std::unique_ptr<TSheet> Clone() const override;
};

} // namespace spreadsheet
