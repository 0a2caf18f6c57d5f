// A settings save as the administration form makes it ("Salveaza si inchide"), run as a program
// of its own so that the fault-injection tests can preload their library into it.
//   fault_worker FOLDER settings      exit 0 once saved, 1 with the error on standard error
#include "frame/core/AdminSettings.h"
#include "frame/core/SettingsStore.h"
#include "platform/sql/Database.h"

#include <QString>

#include <exception>
#include <iostream>
#include <string>

int main(int argc, char **argv)
{
    if (argc != 3 || std::string(argv[2]) != "settings") {
        std::cerr << "usage: fault_worker FOLDER settings\n";
        return 2;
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
