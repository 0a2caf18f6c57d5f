// A source of template files held in memory: for a file name it gives the kept
// entries of that template, "Workbook" stream included.
#pragma once

#include "spreadsheet/cfb/TXlsStorageList.h"

#include <string>

namespace spreadsheet {

class TTemplateStore
{
public:
    virtual ~TTemplateStore() = default;

    // The store keeps ownership of the list.
    virtual const TXlsStorageList &GetStorages(const std::string &name) = 0;
};

} // namespace spreadsheet
