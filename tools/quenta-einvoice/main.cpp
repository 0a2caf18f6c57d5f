// quenta-einvoice: writes one invoice of a data folder as the e-invoice "Ro eFactura"
// writes it, with the same checks, from the folder's settings (Ixo.i).
//
//   quenta-einvoice [--yes] DATAFOLDER IDFACT OUT.xml
//
// OUT.xml is replaced without asking. A total that differs from the invoice's stops with
// the question's text unless --yes answers Da. Exit 0 written; 1 refused or failed, with
// the message on standard error; 2 usage.
#include "documents/einvoice/EInvoice.h"
#include "documents/einvoice/EInvoiceData.h"
#include "frame/core/FolderNotices.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

const char *usage = "usage: quenta-einvoice [--yes] DATAFOLDER IDFACT OUT.xml";

struct Refusal
{
    QString text;
};

// The message on one line: its "\r" breaks become blanks.
std::string OneLine(const QString &text)
{
    QString out = text;
    out.replace(QLatin1Char('\r'), QLatin1Char(' ')).replace(QLatin1Char('\n'), QLatin1Char(' '));
    return out.trimmed().toStdString();
}

int Run(bool yes, const std::string &folder, std::int64_t idfact, const QString &out)
{
    platform::Database db(folder);
    const QString dataFolder = QString::fromStdString(folder);
    frame::SettingsStore store(dataFolder, dataFolder);
    frame::TellFolderProblems(db, store, std::cerr, false);
    for (const char *table : {"Oameni", "Facturi", "Conturi"})
        if (!db.hasTable(table))
            throw Refusal{
                QStringLiteral("Baza de date %1 NU este corecta!").arg(QString::fromStdString(folder))};
    frame::AdminSettings settings;
    // No home folder: reading the settings must not make a backup folder.
    frame::LoadSettings(settings, store, QString());

    const std::optional<documents::EInvoiceRows> rows = documents::LoadEInvoiceRows(db, settings, idfact);
    if (!rows)
        throw Refusal{QStringLiteral("Factura %1 nu exista!").arg(idfact)};
    if (!documents::EInvoiceButtonEnabled(true, rows->consumerFound, rows->input.consumer.CNP))
        throw Refusal{QStringLiteral("Consumatorul facturii nu are un cod fiscal valid!")};

    documents::EInvoiceUi ui;
    QString stopped;
    ui.error = [&](const QString &text) { stopped = text; };
    ui.information = [](const QString &) {};
    ui.askWarning = [&](const QString &text) {
        if (!yes)
            stopped = text;
        return yes;
    };
    ui.askConfirmation = [](const QString &) { return true; };
    ui.savePath = [&](const QString &) { return out; };
    if (!documents::XMLBClick(rows->input, ui))
        throw Refusal{stopped};
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    std::vector<std::string> args(argv + 1, argv + argc);
    bool yes = false;
    if (!args.empty() && args.front() == "--yes") {
        yes = true;
        args.erase(args.begin());
    }
    std::int64_t idfact = 0;
    try {
        std::size_t used = 0;
        if (args.size() == 3)
            idfact = std::stoll(args[1], &used);
        if (args.size() != 3 || used != args[1].size() || args[2].empty())
            throw std::invalid_argument("usage");
    } catch (const std::exception &) {
        std::cerr << usage << "\n";
        return 2;
    }
    try {
        return Run(yes, args[0], idfact, QString::fromStdString(args[2]));
    } catch (const Refusal &refusal) {
        std::cerr << OneLine(refusal.text) << "\n";
    } catch (const std::exception &error) {
        std::cerr << OneLine(QString::fromStdString(error.what())) << "\n";
    }
    return 1;
}
