// Quenta: water and sewerage billing. The executable only builds the
// application object and hands over to the frame.
#include "DocumentHooks.h"
#include "app/menu/TForm3.h"
#include "backup/forms/FrameBackupHost.h"
#include "backup/forms/TForm21.h"
#include "backup/forms/TNetF.h"
#include "backup/remote/RemoteSettings.h"
#include "backup/service/CloseBackup.h"
#include "billing/forms/TEvidente.h"
#include "billing/forms/TFurniz.h"
#include "billing/forms/TRegCasa.h"
#include "controls/grid/BlobEditor.h"
#include "documents/d394/Journal.h"
#include "documents/d394/forms/TD394.h"
#include "documents/reports/debts/ui/DebtDocuments.h"
#include "documents/reports/forms/Reports.h"
#include "frame/forms/Frame.h"
#include "platform/file/ReplacingDevice.h"
#include "platform/system/EndRequests.h"
#include "platform/system/Machine.h"
#include "platform/system/RomanianQtTexts.h"
#include "platform/system/Shell.h"
#include "platform/system/SingleInstance.h"

#include <QApplication>
#include <QDir>
#include <QPalette>
#include <QToolTip>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Ixo"));
    platform::installRomanianQtTexts();

    // A second start brings the running window forward and ends.
    platform::SingleInstance instance;
    if (!instance.claim())
        return 0;

    // A picture saved from a grid cell goes to disk through the program's checked writer.
    controls::BlobEditor::setFileWriter([](const QString &path, const QByteArray &bytes, QString *error) {
        return platform::replaceFile(path, bytes, error);
    });

    QPalette hints = QToolTip::palette();
    hints.setColor(QPalette::ToolTipBase, Qt::white);
    QToolTip::setPalette(hints);

    frame::Frame frame(platform::programFolder(), QDir::homePath());
    // A document written but not opened: the clerk learns where it is.
    platform::setOpenFailureReporter([&frame](const QString &path) {
        frame.Erori().Mesaj(QStringLiteral("Deschidere document"), platform::openFailureText(path),
                            frame::mkWarning, frame::mbOK);
    });
    auto menu = std::make_unique<frame::TForm3>(frame);
    frame::TForm3 *mainMenu = menu.get();
    frame.SetMainWindow(std::move(menu));

    // The backup and the remote copy, made when first needed: the frame's services exist only
    // once the start-up has run.
    std::unique_ptr<backup::FrameBackupHost> backupHost;
    const auto host = [&]() -> backup::FrameBackupHost & {
        if (!backupHost) {
            backupHost =
                std::make_unique<backup::FrameBackupHost>(*frame.services(), frame.Erori(), frame.Contor());
            backupHost->onCloseDatabase = [&frame] { frame.services()->closeDatabase(); };
            // The request and the reply take names claimed in the program's Temp folder.
            auto remote = backup::remote::RemoteSettings::builtIn(platform::programFolder());
            backup::installRemoteCopy(*backupHost, remote);
        }
        return *backupHost;
    };
    mainMenu->openBackup = [&host, mainMenu] {
        backup::TForm21 form(host(), mainMenu);
        form.exec();
    };
    mainMenu->closeBackup = [&host] {
        return backup::closeTimeBackup(host()) == backup::CloseAnswer::StayOpen ? frame::CloseAnswer::StayOpen
                                                                                : frame::CloseAnswer::Quit;
    };
    // Today as the documents see it: the system's date, read when asked for.
    const frame::Clock clock = frame::Clock::System();
    app::DocumentHooks documentHooks(frame, clock);
    documentHooks.connectMenu(*mainMenu);
    mainMenu->openRecords = [&frame, &documentHooks, clock, mainMenu] {
        billing::RecordsDocuments hooks = documentHooks.recordsDocuments();
        documents::InstallDebtDocuments(hooks, frame, clock);
        billing::TEvidente screen(*frame.services(), billing::FormUi{}, hooks, mainMenu);
        screen.OpenRecords();
    };
    mainMenu->openCashRegister = [&frame, &documentHooks, mainMenu] {
        billing::TRegCasa form(*frame.services(), billing::FormUi{}, documentHooks.recordsDocuments(),
                               mainMenu);
        form.OpenCashRegister();
    };
    mainMenu->openSupplierInvoices = [&frame, mainMenu] {
        billing::TFurniz form(*frame.services(), billing::FormUi{}, mainMenu);
        form.OpenSupplierInvoices();
    };
    // The reports of "Rapoarte", made at the first report and kept to the end.
    std::unique_ptr<documents::Reports> reports;
    const auto report = [&]() -> documents::Reports & {
        if (!reports)
            reports = std::make_unique<documents::Reports>(*frame.services(), documentHooks.dialogs(),
                                                           frame.Erori(), frame.Contor());
        return *reports;
    };
    mainMenu->listBalances = [&report](int mode) { report().ListBalances(mode); };
    mainMenu->listReceipts = [&report](int mode) { report().ListReceipts(mode); };
    mainMenu->salesJournal = [&report] { report().SalesJournal(); };
    mainMenu->analyticBalance = [&report] { report().AnalyticBalance(); };
    mainMenu->syntheticBalance = [&report] { report().SyntheticBalance(); };
    mainMenu->waterBordereau = [&report] { report().WaterBordereau(); };
    // The dialogs need the data folder, open only once the start-up has run.
    const documents::DebtMenuEntries debts = documents::DebtMenu(
        frame, [&documentHooks]() -> documents::SelectionDialogs & { return documentHooks.dialogs(); }, clock);
    mainMenu->unpaidPenalties = debts.unpaidPenalties;
    mainMenu->listToCollect = debts.listToCollect;
    mainMenu->detailedSituation = debts.detailedSituation;
    mainMenu->summarySituation = debts.summarySituation;
    // Created once and reused: its year list is that of the day the program started.
    std::unique_ptr<d394::TD394> declaration394;
    mainMenu->openDeclaration394 = [&frame, &clock, &declaration394, mainMenu] {
        frame::Services &services = *frame.services();
        if (!declaration394)
            declaration394 = std::make_unique<d394::TD394>(services.settings(), clock.today(), mainMenu);
        declaration394->Execute(services.db(), d394::JournalSales(services.db(), services.admin()));
    };
    mainMenu->UpdateEntries();
    QObject::connect(&instance, &platform::SingleInstance::raiseRequested,
                     [&frame] { frame.RaiseMainWindow(); });
    // A logout or shutdown ends the program as "Iesire" does, without its questions: the event
    // loops stop, a job in progress ends its transaction first, then the close is recorded.
    platform::EndRequests endRequests;
    QObject::connect(&endRequests, &platform::EndRequests::endRequested, &app, [] { QCoreApplication::exit(0); });
    frame.Start();
    const int status = app.exec();
    if (endRequests.received())
        mainMenu->LogClose();
    return status;
}
