/*
 * Connects the e-invoice button of the records screen to the code that writes the XML. A click
 * loads the invoice's rows, wraps the message form and the save dialog as callbacks bound to the
 * clicked screen, and runs XMLBClick with them. The services are held by reference and must
 * outlive the hooks.
 */
#include "app/hooks/EInvoiceHook.h"

#include "documents/einvoice/EInvoice.h"
#include "documents/einvoice/EInvoiceData.h"
#include "frame/core/Services.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>

#include <memory>

namespace app {

namespace {

// The save dialog, opening where the last file went.
SavePathFunction XmlSaveDialog()
{
    // The folder is on the heap because std::function copies its lambda: the copies then share one
    // folder, and the place chosen in one save is offered in the next.
    auto folder = std::make_shared<QString>(QDir::homePath());
    return [folder](QWidget *parent, const QString &proposal) {
        QFileDialog dialog(parent, QStringLiteral("Unde punem XML-ul?"), *folder,
                           QStringLiteral("Fisiere XML (*.xml)"));
        dialog.setAcceptMode(QFileDialog::AcceptSave);
        dialog.setOption(QFileDialog::DontConfirmOverwrite);
        // A name typed without an extension gets one: "factura" is returned as "factura.xml".
        dialog.setDefaultSuffix(QStringLiteral("xml"));
        dialog.selectFile(proposal);
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return QString();
        const QString path = dialog.selectedFiles().constFirst();
        *folder = QFileInfo(path).absolutePath();
        return path;
    };
}

} // namespace

void ConnectEInvoice(billing::RecordsDocuments &hooks, frame::Services &services, billing::FormUi ui,
                     SavePathFunction savePath)
{
    // Both defaults are settled before the hook copies them, so the callback never meets an empty
    // function.
    const billing::FormUi forms = billing::FormUi::withDefaults(std::move(ui));
    if (!savePath)
        savePath = XmlSaveDialog();
    hooks.eInvoiceEnabled = documents::EInvoiceButtonEnabled;
    hooks.eInvoice = [&services, forms, savePath](QWidget *parent, std::int64_t idfact) {
        // The rows are read again at each click, so changes made since the last one are included.
        // Without rows the click ends here and XMLBClick is not run.
        const std::optional<documents::EInvoiceRows> rows =
            documents::LoadEInvoiceRows(services.db(), services.admin(), idfact);
        if (!rows)
            return;
        const QString &title = documents::EInvoiceTitle;
        documents::EInvoiceUi eui;
        // These callbacks refer to this call's own variables, so they are valid only until
        // XMLBClick returns and must not be kept.
        eui.error = [&](const QString &text) {
            forms.tell(parent, title, text, billing::MessageKind::Error);
        };
        eui.information = [&](const QString &text) {
            forms.tell(parent, title, text, billing::MessageKind::Information);
        };
        eui.askWarning = [&](const QString &text) {
            return forms.ask(parent, title, text, billing::MessageKind::Warning);
        };
        eui.askConfirmation = [&](const QString &text) {
            return forms.ask(parent, title, text, billing::MessageKind::Confirmation);
        };
        eui.savePath = [&](const QString &proposal) { return savePath(parent, proposal); };
        documents::XMLBClick(rows->input, eui);
    };
}

} // namespace app
