// The program's start on a program folder, without its windows: the folders prepared and settled
// as the splash's start does them, the tables opened and the missing ones made, and what the
// start settled written to the audit log. Prints those lines, one each; exit 1 on a failure.
//   backup_start_worker PROGRAM
#include "frame/core/DataRecovery.h"
#include "frame/core/Schema.h"
#include "frame/core/Services.h"

#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() != 2)
        return 2;
    try {
        const frame::StartFolders start = frame::PrepareStartFolders(args[1]);
        frame::Services services(start.folders, QStringLiteral("STATIE - test"));
        frame::CreateDatabase(services.db());
        for (const QString &line : start.recovered) {
            services.log().WriteLog(line);
            std::printf("%s\n", line.toUtf8().constData());
        }
    } catch (const std::exception &e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
