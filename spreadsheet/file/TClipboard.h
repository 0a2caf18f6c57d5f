// The clipboard that copy and paste use: a workbook under the "Biff8" format
// and the same cells as tab-delimited text. The program installs one over the
// desktop's clipboard; until it does, a clipboard of this process keeps them.
#pragma once

#include <cstdint>
#include <vector>

namespace spreadsheet {

class TClipboardService
{
public:
    virtual ~TClipboardService() = default;
    // Replaces what the clipboard holds with both forms.
    virtual void Put(const std::vector<std::uint8_t> &biff8, const std::vector<std::uint8_t> &text) = 0;
    // False when the clipboard holds no such form.
    virtual bool GetBiff8(std::vector<std::uint8_t> &bytes) = 0;
    virtual bool GetText(std::vector<std::uint8_t> &text) = 0;
};

// The one in use.
TClipboardService &Clipboard();
// Installs a clipboard (not owned); null goes back to the process's own.
void SetClipboard(TClipboardService *service);

} // namespace spreadsheet
