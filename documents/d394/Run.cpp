#include "documents/d394/Run.h"
#include "frame/core/ErrorText.h"

#include "billing/VatRates.h"
#include "documents/d394/XmlWriter.h"
#include "frame/core/Templates.h"
#include "platform/sql/Database.h"

#include <QDir>
#include <QFile>

#include <algorithm>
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

QString RateRefusal(platform::Database &db, const Period &period)
{
    const QDate change =
        billing::FirstDayOutside(std::vector<int>(std::begin(kLayoutRates), std::end(kLayoutRates)));
    if (!change.isValid() || !period.to.isValid() || period.to < change)
        return {};
    const std::string from = std::max(period.from, change).toString(Qt::ISODate).toStdString();
    const std::string to = period.to.toString(Qt::ISODate).toStdString();
    bool held = false;
    {
        platform::ReadTransaction tx = db.readTransaction();
        // A table the folder lacks holds nothing; the declaration's run says what is missing.
        for (const auto &[table, sql] :
             {std::pair{"Facturi", "SELECT 1 FROM Facturi WHERE DATAF>=? AND DATAF<=? LIMIT 1"},
              std::pair{"Furniz", "SELECT 1 FROM Furniz WHERE DATAF>=? AND DATAF<=? AND TVAP>0 LIMIT 1"}}) {
            if (!db.hasTable(table))
                continue;
            platform::Statement st = db.prepare(sql);
            st.bind(1, from).bind(2, to);
            held = held || st.step();
        }
        tx.commit();
    }
    if (!held)
        return {};
    const billing::VatRates &rates = billing::VatRatesOn(change);
    // Three short lines: the message form keeps its size.
    return QStringLiteral(
               "\rPerioada cuprinde facturi de la %1 incoace,\rde cand cotele de TVA sunt %2% si %3%."
               "\rFormatul declaratiei 394 nu le cuprinde!")
        .arg(change.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(rates.reduced)
        .arg(rates.standard);
}

bool WriteD394Folder(platform::Database &db, const Period &period, const SalesSource &sales,
                     const Declarant &declarant, const QString &folder, QString *error)
{
    const auto fail = [error](const QString &text) {
        if (error)
            *error = text;
        return false;
    };
    if (!QDir().mkpath(folder))
        return fail(QStringLiteral("Nu pot crea directorul ") + QDir::toNativeSeparators(folder));
    std::vector<SalesRow> rows;
    try {
        rows = sales(period.from, period.to);
    } catch (const std::exception &e) {
        return fail(frame::ErrorText(e));
    }
    // The tool goes first: a run that cannot write it leaves an earlier declaration as it was,
    // and a declaration is written only beside its tool.
    if (!ValidationToolName().isEmpty()) {
        try {
            frame::ExtractResource(toolType, QString::fromLatin1(kToolResourceName),
                                   QDir(folder).filePath(QString::fromLatin1(kToolArchiveFile)));
        } catch (const std::exception &e) {
            return fail(frame::ErrorText(e));
        }
    }
    return WriteD394(db, period.from, period.to, rows, declarant, folder, error);
}

} // namespace d394
