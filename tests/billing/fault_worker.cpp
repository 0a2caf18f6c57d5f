// Operations run as a program of their own, so that the fault-injection tests can preload their
// library into them:
//   fault_worker FOLDER settings      a settings save as the administration form makes it ("Salveaza
//                                     si inchide")
//   fault_worker FOLDER append        two invoices appended in one commit, the folder keeping index
//                                     files for tables of any size (the commit notes beside them)
// Exit 0 once done, 1 with the error on standard error.
#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"
#include "platform/sql/IndexStore.h"

#include <QString>

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    const std::string job = argc == 3 ? argv[2] : "";
    if (job != "settings" && job != "append") {
        std::cerr << "usage: fault_worker FOLDER settings|append\n";
        return 2;
    }
    if (job == "append") {
        platform::IndexStore::setFileThreshold(1);
        try {
            platform::Database db(argv[1]);
            db.execute("INSERT INTO Facturi (IDOM, IDFACT, SERIEF, NRF, TOTAL, DATAF) VALUES "
                       "(1, 10, 'APA', 10, 5, '2026-02-10'), (3, 11, 'APA', 11, 6, '2026-02-10')");
        } catch (const std::exception &error) {
            std::cerr << error.what() << "\n";
            return 1;
        }
        return 0;
    }
    try {
        platform::Database db(argv[1]);
        const QString folder = QString::fromLocal8Bit(argv[1]);
        frame::SettingsStore store(folder, folder);
        store.attach(&db);
        frame::AdminSettings settings;
        frame::LoadSettings(settings, store, QString());
        settings.PretUApa = frame::Money::fromText(QStringLiteral("4.25")).value_or(settings.PretUApa);
        settings.ZiPen = settings.ZiPen + 1;
        settings.Penal = !settings.Penal;
        settings.DenumSoc = QStringLiteral("Apa Satului SRL");
        settings.AbonamentNume = QStringLiteral("Abonament lunar");
        const frame::SaveOutcome outcome = frame::SaveIni(settings, store);
        if (!outcome.ok()) {
            std::cerr << outcome.message.toStdString() << "\n";
            return 1;
        }
    } catch (const std::exception &error) {
        std::cerr << error.what() << "\n";
        return 1;
    }
    return 0;
}
