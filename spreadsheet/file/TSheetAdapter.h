// The adapters a facade takes its file objects from: TSheetAdapter is the
// abstract kind, TBiffAdapter the one that makes BIFF8 file objects.
#pragma once

#include "spreadsheet/file/TExcelFile.h"

#include <memory>

namespace spreadsheet {

class TTemplateStore;

class TSheetAdapter
{
public:
    virtual ~TSheetAdapter() = default;
    // A new file object bound to this adapter.
    virtual std::unique_ptr<TExcelFile> GetWorkbook() = 0;
};

class TBiffAdapter : public TSheetAdapter
{
public:
    TSaveFormats SaveFormat = SaveFormatBit(TSaveFormat::snXLS);
    // When set, templates are opened from it by name instead of from disk.
    TTemplateStore *TemplateStore = nullptr;
    // Each user of an adapter says whether saving may replace a file.
    bool AllowOverwritingFiles = false;

    std::unique_ptr<TExcelFile> GetWorkbook() override;
};

} // namespace spreadsheet
