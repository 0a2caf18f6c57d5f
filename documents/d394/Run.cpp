#include "documents/d394/Run.h"
#include "frame/core/ErrorText.h"

#include "documents/d394/XmlWriter.h"
#include "frame/core/Templates.h"
#include "platform/sql/Database.h"
#include "platform/system/FolderSwap.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <exception>

namespace d394 {

namespace {

const QString toolType = QString::fromLatin1(kToolResourceType);

} // namespace

Declarant DeclarantOf(const DialogValues &v)
{
    return {QStringLiteral("%1").arg(v.Luna + 1, 2, 10, QLatin1Char('0')),
            v.An,
            TypeLetter(v.Tip_D394),
            v.CUI,
            v.Caen,
            v.Den,
            v.Adresa,
            v.Telefon,
            v.DenR,
            v.Functie_reprez,
            v.adresaR,
            v.tip_intocmit,
            v.den_intocmit,
            v.cif_intocmit,
            v.calitate_intocmit};
}

QString OutputFolder(QString chosen)
{
    while (chosen.size() > 1 && (chosen.endsWith(QLatin1Char('/')) || chosen.endsWith(QLatin1Char('\\'))))
        chosen.chop(1);
    return chosen + QLatin1Char('/') + QString::fromLatin1(kOutputFolder);
}

QString ValidationToolName()
{
    if (!frame::HasTemplateResource(toolType, QString::fromLatin1(kToolResourceName)))
        return {};
    QFile name(frame::TemplateResourcePath(toolType, QString::fromLatin1(kToolNameResource)));
    if (!name.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(name.readAll()).trimmed();
}

QString ValidateMessage()
{
    const QString tool = ValidationToolName();
    if (tool.isEmpty())
        return QStringLiteral("\rValidati si creati PDF-ul din D394.xml cu programul de validare ANAF!\r"
                              "(Programul de validare nu este inclus in aceasta versiune.)");
    return QStringLiteral("\rValidati si creati PDF-ul din D394.xml cu ") + tool + QStringLiteral("!\r(") +
           tool + QStringLiteral("-ul este in arhiva Dist.zip)");
}

bool WriteD394Folder(platform::Database &db, const Period &period, const SalesSource &sales,
                     const Declarant &declarant, const QString &folder, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    const QString cannot = QStringLiteral("Nu pot crea directorul ") + QDir::toNativeSeparators(folder);
    if (!QDir().mkpath(QFileInfo(folder).absolutePath()))
        return fail(cannot);
    // A run killed half way before this one left its folders beside this one.
    platform::recoverFolderSwap(folder);
    std::vector<SalesRow> rows;
    std::vector<SupplierRow> suppliers;
    try {
        // The sales and the purchases of one state of the folder, read while other workstations
        // go on committing; the declaration is made from them after.
        db.readConsistently([&] {
            rows = sales(period.from, period.to);
            suppliers = ReadSupplierRows(db, period.from, period.to);
        });
    } catch (const std::exception &e) {
        return fail(frame::ErrorText(e));
    }
    // The new declaration is made whole beside the earlier one, which it replaces in one
    // swap: a run that fails at any step leaves the earlier declaration as it was. What a run
    // killed half way left beside the folder is settled first.
    platform::recoverFolderSwap(folder);
    platform::SwapStaging staging(folder);
    if (!staging.isValid())
        return fail(cannot);
    if (!ValidationToolName().isEmpty()) {
        try {
            frame::ExtractResource(toolType, QString::fromLatin1(kToolResourceName),
                                   QDir(staging.path()).filePath(QString::fromLatin1(kToolArchiveFile)));
        } catch (const std::exception &e) {
            return fail(frame::ErrorText(e).replace(staging.path(), folder));
        }
    }
    QString written;
    if (!WriteD394Xml(ComputeD394(rows, suppliers, declarant), staging.path(), &written))
        return fail(written.replace(staging.path(), folder));
    platform::SwappedOut previous;
    QString why;
    if (!platform::swapFolderIn(staging.path(), folder, &previous, &why))
        return fail(why);
    staging.keep();
    // The earlier declaration is no longer wanted; should it stay, the next run removes it.
    if (!previous.path.isEmpty())
        platform::keepSwappedOut(previous.path, {});
    return true;
}

} // namespace d394
