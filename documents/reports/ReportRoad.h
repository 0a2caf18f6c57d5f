// The road every table report runs: its values come from a dialog, its rows
// from the tables, its template from the data folder or fresh from the
// resources; it is filled, saved as Rap<n>.xls and opened. Every stop on the
// way leaves its message for the caller to show under the dialog's title, and
// the progress window goes away on every way out.
#pragma once

#include "documents/xls/TExportXLSModel.h"
#include "frame/core/AdminSettings.h"
#include "frame/core/Folders.h"

#include <QString>

#include <cstddef>
#include <functional>

namespace platform {
class Database;
}

namespace documents {

// What the reports use of the program. The progress functions may be left unset
// (tools, tests): no progress window.
struct ReportContext
{
    ReportContext(platform::Database &db, const frame::Folders &folders, const frame::AdminSettings &settings)
        : db(db), folders(folders), settings(settings)
    {
    }

    platform::Database &db;
    const frame::Folders &folders;
    const frame::AdminSettings &settings;
    // The progress window: its description and maximum, a step, the stop.
    std::function<void(const QString &description, int maximum)> progressStart;
    std::function<void()> progressStep;
    std::function<void()> progressStop;
    // Opens the written workbook with the desktop's program.
    bool show = true;
};

// Starts the progress window and stops it when it goes out of scope, whatever
// ends the work.
class ProgressGuard
{
public:
    ProgressGuard(const ReportContext &context, const QString &description, int maximum);
    ~ProgressGuard();
    ProgressGuard(const ProgressGuard &) = delete;
    ProgressGuard &operator=(const ProgressGuard &) = delete;
    void step() const;

private:
    const ReportContext &m_context;
};

// A sheet of an Excel 97 workbook holds 65,536 rows.
inline constexpr int SheetRows = SheetRowCount;

class ReportRoad
{
public:
    // `narrow`: what the report's refusal of too many rows advises.
    explicit ReportRoad(const ReportContext &context, NarrowBy narrow = NarrowBy::Period);

    const ReportContext &context() const { return m_context; }

    // The template the user may edit in the data folder (any letter case);
    // empty, with "\rNu gasesc modelul <file>!", when it is not there.
    QString DataFolderTemplate(const QString &file);
    // The program's own template written afresh to Temp/<prefix><n>.xls; empty,
    // with its message, when it could not be written.
    QString ResourceTemplate(const QString &type, const QString &name, const QString &prefix);
    // False, with TooManyRows(), when the band would not fit the workbook.
    bool FitsWorkbook(int templateRows, std::int64_t bandRows);
    // The refusal of too many rows, with what this report can narrow.
    QString TooManyRows() const { return TooManyRowsText(m_narrow); }

    // Keeps `text` as the reason the report stopped (the first one given); returns false.
    bool Fail(const QString &text);
    // Why the report stopped; empty while it goes on.
    const QString &message() const { return m_message; }

private:
    const ReportContext &m_context;
    NarrowBy m_narrow;
    QString m_message;
};

} // namespace documents
