// Fills a spreadsheet template whose markers may stand inside longer cell texts
// ("Total [NUME]"): every occurrence is replaced, and the "#DBF" band row is
// copied once per record before the records are written into it. The work is
// saved under a temporary name in Temp and shown.
#pragma once

#include "documents/xls/TExportXLSModel.h"
#include "spreadsheet/core/ValueTypes.h"

#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace frame {
struct ClaimedName;
struct Folders;
} // namespace frame
namespace spreadsheet {
class TBiffAdapter;
class TZuzImport;
} // namespace spreadsheet

namespace documents {

class TExpXLSOLE
{
public:
    explicit TExpXLSOLE(const frame::Folders &folders);
    ~TExpXLSOLE();
    TExpXLSOLE(const TExpXLSOLE &) = delete;
    TExpXLSOLE &operator=(const TExpXLSOLE &) = delete;

    // Opens the template with sheet 1 active and picks the work file
    // Temp/XLSTmp<n>.xls; false when the template does not exist. A file the
    // engine refuses throws spreadsheet::EExcelException.
    bool OpenTemplate(const QString &fileName, bool UseExcel);
    bool Loaded() const { return m_loaded; }
    // The work file chosen at the open; empty when no temporary name was free.
    const QString &WorkFile() const { return m_workFile; }
    spreadsheet::TZuzImport &Cells() { return *m_cells; }

    // A text cell that is the marker (in any case) takes the value with its type;
    // elsewhere every occurrence of the marker inside a text, in any case, becomes
    // the value's text, in one pass over the cell's own text. An empty marker changes nothing.
    void ReplaceText(const QString &marker, const spreadsheet::Variant &value);
    // Every marker of the list in one pass over each cell's own text, so that a value holding
    // another marker ("[Adresa]" in a name) is never read again. A cell that is a whole
    // marker takes its value with its type.
    using Replacement = std::pair<QString, spreadsheet::Variant>;
    void ReplaceTexts(const std::vector<Replacement> &replacements);
    // Count copies of row `row` inserted at `row`; a count of 0 or less changes nothing.
    void CopyRow(int row, int count);
    // Copies the "#DBF" band row so that there is one row per record, the band row
    // itself the last, and writes the records ("%NRCRT" the running number, "#NAME"
    // the column of that name, a number 0 as an empty cell), past a sheet's room on copies of
    // the sheet. With no record the band row stays, its markers emptied. Returns the records
    // written, or -1, with nothing written, when they would pass the workbook's limits.
    int FillFromDataSet(BandRows &rows);

    // Saves the workbook under the work file, closes it and, when asked, opens it.
    // The file written, or why none was: no free name, an engine error (which
    // leaves no file behind). Nothing at all when no template is loaded.
    using Saved = TExportXLSModel::Saved;
    Saved SaveAndShow(bool show);
    // Closes the workbook unsaved.
    void Close();

private:
    const frame::Folders &m_folders;
    std::unique_ptr<spreadsheet::TBiffAdapter> m_adapter;
    std::unique_ptr<spreadsheet::TZuzImport> m_cells;
    bool m_loaded = false;
    QString m_workFile;
    // The work file's claim, held from the open to the save, then kept on the saved file.
    std::unique_ptr<frame::ClaimedName> m_workClaim;
};

// Opens templatePath in filler; an empty result when it is open, else the message for
// the caller's title, as OpenTemplateMessage of the other filler.
QString OpenTemplateMessage(TExpXLSOLE &filler, const QString &templatePath, bool useExcel);

// One left-to-right pass over `text` replacing every occurrence of `marker`,
// compared without regard to case, by `value`; the text unchanged for an empty marker.
QString ReplaceEveryOccurrence(const QString &text, const QString &marker, const QString &value);

// The same for several markers: at each place the first marker of the list that stands
// there is replaced, and the search goes on after it; empty markers are left out.
QString ReplaceEveryOccurrence(const QString &text, const std::vector<std::pair<QString, QString>> &markers);

} // namespace documents
