/*
 * Finds or extracts a report's template, checks that its rows fit, and keeps the reason when a
 * report must stop. The steps that fail go through Fail and return an empty path or false, so the
 * caller tests the result and then reads message(). Both classes hold the context by reference, so
 * it must outlive them.
 */
#include "documents/reports/ReportRoad.h"

#include "documents/xls/TExportXLSModel.h"
#include "frame/core/Folders.h"
#include "frame/core/Templates.h"
#include "platform/system/FileCase.h"

#include <QFileInfo>

namespace documents {

ProgressGuard::ProgressGuard(const ReportContext &context, const QString &description, int maximum)
    : m_context(context)
{
    if (m_context.progressStart)
        m_context.progressStart(description, maximum);
}

ProgressGuard::~ProgressGuard()
{
    if (m_context.progressStop)
        m_context.progressStop();
}

void ProgressGuard::step() const
{
    if (m_context.progressStep)
        m_context.progressStep();
}

ReportRoad::ReportRoad(const ReportContext &context, NarrowBy narrow) : m_context(context), m_narrow(narrow)
{
}

bool ReportRoad::Fail(const QString &text)
{
    // A later failure does not replace the first reason. The constant false lets a check end with
    // "return Fail(...)".
    if (m_message.isEmpty())
        m_message = text;
    return false;
}

QString ReportRoad::DataFolderTemplate(const QString &file)
{
    const QString found = platform::findFileAnyCase(m_context.folders.DataFolder, file);
    // A folder bearing the template's name is refused like a missing file.
    if (found.isEmpty() || !QFileInfo(found).isFile()) {
        Fail(MissingTemplateText(file));
        return {};
    }
    return found;
}

QString ReportRoad::ResourceTemplate(const QString &type, const QString &name, const QString &prefix)
{
    frame::ClaimedName claimed = m_context.folders.ClaimTempName(prefix, QStringLiteral(".xls"));
    const QString file = claimed.name;
    if (!file.isEmpty()) {
        try {
            frame::ExtractResource(type, name, file);
            if (QFileInfo(file).isFile()) {
                // The report reads it after this: it stays this process's until its next copy.
                frame::KeepName(std::move(claimed));
                return file;
            }
        } catch (const frame::ResourceError &) {
            // Told below as a template that is not there.
        } catch (const std::exception &e) {
            // The template is there but its copy could not be written: the message says why.
            Fail(QStringLiteral("\r") + QString::fromStdString(e.what()));
            return {};
        }
    }
    // Reached when no temporary name could be claimed, the resource was not found, or no file
    // stands there after extraction. Without a claimed name the message falls back to the prefix,
    // such as Soldt.xls.
    Fail(MissingTemplateText(file.isEmpty() ? prefix + QStringLiteral(".xls") : QFileInfo(file).fileName()));
    return {};
}

bool ReportRoad::FitsWorkbook(int templateRows, std::int64_t bandRows)
{
    if (BandFitsWorkbook(templateRows, bandRows))
        return true;
    return Fail(TooManyRows());
}

} // namespace documents
