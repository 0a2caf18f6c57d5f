// The payment letters.
#include "documents/reports/debts/PaymentLetters.h"

#include "billing/Accounts.h"
#include "billing/Rounding.h"
#include "documents/printing/Supplier.h"
#include "documents/reports/debts/DebtWalk.h"
#include "documents/rtf/TRTFReplace.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"
#include "platform/system/FileCase.h"

#include <QDir>

#include <algorithm>

namespace documents {

namespace {

QString money(frame::Money m)
{
    return QString::fromStdString(billing::formatMoney(m));
}
// An invalid date gives empty text, so a letter field without a date prints as nothing.
QString dmy(QDate d)
{
    return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : QString();
}

// The amount the panel shows, read back as it would be read from its text.
frame::Money shown(double value)
{
    // Goes through the formatted text so that the letter works with the same rounded amount the
    // user sees; a text that does not parse counts as zero.
    return frame::Money::fromText(QString::fromStdString(billing::formatMoney(value)))
        .value_or(frame::Money());
}

} // namespace

LetterInfo LetterOf(LetterKind kind)
{
    const auto reminder = [](const char *model) {
        return QStringLiteral("\rCompletati mai intai datele unitatii\rde la butonul Administrare, ") +
               QString::fromLatin1(model) + u'!';
    };
    switch (kind) {
    case LetterKind::Somatie:
        return {QStringLiteral("Somatie.rtf"), QStringLiteral("MODSOM"), QStringLiteral("Somatie"),
                reminder("Model Somatie")};
    case LetterKind::Titlu:
        return {QStringLiteral("Titlu.rtf"), QStringLiteral("MODTIT"), QStringLiteral("Titlu executoriu"),
                reminder("Model Titlu executoriu")};
    // Leaves the switch, so the return below serves this kind and the function returns a value on
    // every path.
    case LetterKind::Instiintare: break;
    }
    return {QStringLiteral("Instiintare.rtf"), QStringLiteral("MODINS"), QStringLiteral("Instiintare"),
            reminder("Model Instiintare")};
}

// With invoices of 40, 50 and 30, a total of 120 and penalties of 20, what is owed is 100:
// [CURENT] is 30, [REST] is 70, and the walk goes 70, 20, -20, so the term comes from the oldest
// invoice. The invoices must be in date order, because the last element is taken as the latest.
LetterFigures ComputeLetterFigures(const frame::AdminSettings &settings, frame::Money total, frame::Money pen,
                                   const std::vector<LetterInvoice> &invoices, QDate today)
{
    LetterFigures f;
    const frame::Money owed = total - pen;
    // stopInvoice keeps its -1 and curent its zero here; the code below needs at least one
    // invoice, since it reads the last element and indexes the list.
    if (invoices.empty()) {
        // The letters name the term inside a sentence ("Termenul de plata a fost ..."), which
        // a "-" in place of the date leaves without sense.
        f.rest = owed;
        f.termen = dmy(ConsumerOpeningDate(settings, QDate(), today).addDays(settings.ZiPen));
        return f;
    }
    // If 80 is owed and the latest invoice is 100, curent is 80 and rest 0. When the payments
    // exceed the charges, owed is negative: curent is held at zero and rest carries the negative
    // amount.
    f.curent = std::max(frame::Money(), std::min(invoices.back().TOTAL, owed));
    f.rest = owed - f.curent;
    // Takes invoices off the debt from the newest back, until one covers what remains: that is the
    // oldest invoice still partly unpaid. An exact match stops too: with 80 owed and invoices of
    // 40, 50 and 30, the walk reaches 0 at the 50 and does not go on to the 40.
    frame::Money x = owed;
    int i = static_cast<int>(invoices.size()) - 1;
    for (; i >= 0; --i) {
        x = x - invoices[static_cast<std::size_t>(i)].TOTAL;
        if (x <= frame::Money())
            break;
    }
    // When the invoices together are less than the debt, the loop runs out with i at -1; the
    // oldest invoice then gives the term.
    f.stopInvoice = std::max(i, 0);
    f.termen = dmy(invoices[static_cast<std::size_t>(f.stopInvoice)].DATAF.addDays(settings.ZiPen));
    return f;
}

std::vector<std::pair<QString, QString>> LetterFields(const LetterConsumer &c, const LetterFigures &f,
                                                      frame::Money total, frame::Money pen, QDate today)
{
    // The blank contract date the tables hold for "none" prints as nothing.
    const QDate contract = c.CONDATA == QDate(1900, 1, 1) ? QDate() : c.CONDATA;
    return {
        {QStringLiteral("[DATA]"), dmy(today)},       {QStringLiteral("[NUMEP]"), c.NUMEP},
        {QStringLiteral("[ADRESA]"), c.ADRESA},       {QStringLiteral("[CNP]"), c.CNP},
        {QStringLiteral("[SERIEC]"), c.SERIEC},       {QStringLiteral("[CONNR]"), c.CONNR},
        {QStringLiteral("[CONDATA]"), dmy(contract)}, {QStringLiteral("[REST]"), money(f.rest)},
        {QStringLiteral("[PEN]"), money(pen)},        {QStringLiteral("[CURENT]"), money(f.curent)},
        {QStringLiteral("[TERMEN]"), f.termen},       {QStringLiteral("[TOTAL]"), money(total)},
    };
}

// The steps run from cheap to costly: find the template, read the consumer, test the amount, and
// only then claim a file and fill it. Every early return sets error and leaves path empty.
LetterResult PrintLetter(platform::Database &db, const frame::AdminSettings &settings,
                         const frame::SettingsStore &store, const frame::Folders &folders, std::int64_t idom,
                         LetterKind kind, QDate today, std::optional<LetterPanel> panel)
{
    const LetterInfo info = LetterOf(kind);
    LetterResult result;
    // Anything but an exact "DA", a missing entry included, asks for the reminder. It is set
    // before the first possible return, and the refusal for a small debt clears it again.
    result.remind = store.ReadSharedIni(QStringLiteral("CONST"), info.key) != QLatin1String("DA");
    const QString source = platform::findFileAnyCase(folders.DataFolder, info.file);
    if (source.isEmpty()) {
        result.error = QStringLiteral("\rNu gasesc modelul ") + info.file + u'!';
        return result;
    }

    LetterConsumer consumer;
    std::vector<LetterInvoice> invoices;
    std::vector<std::int64_t> ids;
    std::optional<billing::Balance> balance;
    // The consumer, his invoices and his balance of one state of the folder, read while other
    // workstations go on committing.
    db.readConsistently([&] {
        // Everything the callback fills is cleared first, so running it again could not add the
        // invoices twice.
        consumer = {};
        invoices.clear();
        ids.clear();
        balance.reset();
        {
            platform::Statement st =
                db.prepare("SELECT NUMEP, ADRESA, CNP, SERIEC, CONNR, CONDATA FROM Oameni WHERE IDOM=?");
            st.bind(1, idom);
            // Without a matching row the consumer keeps his cleared fields, which go into the
            // letter as empty text.
            if (st.step()) {
                const auto text = [&](int c) { return QString::fromStdString(st.toText(c)).trimmed(); };
                consumer = {text(0), text(1),
                            text(2), text(3),
                            text(4), QDate::fromString(QString::fromStdString(st.toText(5)), Qt::ISODate)};
            }
        }
        {
            // The records screen's invoice order.
            platform::Statement st =
                db.prepare("SELECT IDFACT, DATAF, TOTAL FROM Facturi WHERE IDOM=? ORDER BY DATAF, NRF");
            st.bind(1, idom);
            while (st.step()) {
                // ids and invoices grow together, one entry each per row, so an index into one is
                // valid in the other; stopInvoice is turned into an IDFACT this way.
                ids.push_back(st.toInt(0));
                invoices.push_back({QDate::fromString(QString::fromStdString(st.toText(1)), Qt::ISODate),
                                    billing::storedAmount(st.toDouble(2))});
            }
        }
        // A caller that passes its panel has the figures already; otherwise the balance is
        // computed inside the same read, so that it agrees with the invoices just listed.
        if (!panel)
            balance = billing::ConsumerBalance(db, settings, idom, today, today);
    });
    // The computed figures pass through shown(), so they equal what a caller would pass from its
    // panel. With no balance found both stay at zero.
    if (!panel) {
        panel.emplace();
        if (balance) {
            panel->total = shown(balance->restToPay);
            panel->pen = shown(balance->penalties);
        }
    }
    const frame::Money total = panel->total, pen = panel->pen;
    // The test is on the total with penalties, not on the debt alone. No letter follows a refusal,
    // so the reminder about its template is dropped.
    if (!billing::EnforcementAllowed(billing::toDouble(total))) {
        result.remind = false;
        result.error = QStringLiteral("\rConsumatorul are de plata mai putin de 5.00 lei: scrisoarea nu se "
                                      "emite!");
        return result;
    }
    const LetterFigures figures = ComputeLetterFigures(settings, total, pen, invoices, today);
    // Without invoices stopInvoice is -1 and stopIdfact stays 0.
    if (figures.stopInvoice >= 0)
        result.stopIdfact = ids[static_cast<std::size_t>(figures.stopInvoice)];

    TRTFReplace rtf;
    rtf.RTFSursa = source;
    // The destination name is claimed before anything is written; an empty RTFDest afterwards is
    // taken as the temporary folder not being writable.
    rtf.HoldDest(folders.ClaimTempName(QStringLiteral("SomTit"), QStringLiteral(".rtf")));
    if (rtf.RTFDest.isEmpty()) {
        result.error =
            QStringLiteral("\rNu pot scrie in ") + QDir::toNativeSeparators(folders.TempFolder) + u'!';
        return result;
    }
    if (!rtf.BeginDocument()) {
        result.error = QStringLiteral("\r") + rtf.LastError();
        return result;
    }
    // The fields must all be added before ReplaceWhole runs: first the consumer's and the amounts,
    // then the supplier's.
    for (const auto &[name, value] : LetterFields(consumer, figures, total, pen, today))
        rtf.AddField(name, value);
    for (const auto &[name, value] : SupplierRtfFields(SupplierOf(settings, db)))
        rtf.AddField(name, value);
    rtf.ReplaceWhole(QByteArrayLiteral("\\pard"));
    if (!rtf.FinishDocument()) {
        result.error = QStringLiteral("\r") + rtf.LastError();
        return result;
    }
    // Set only once the document has been finished, so a path in the result means a complete
    // letter.
    result.path = rtf.RTFDest;
    return result;
}

} // namespace documents
